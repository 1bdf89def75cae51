// The question files of a folder: the regular files whose names end in
// ".txt" (any case), dot-files left out, as the file system spells them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace drill {

bool isQuestionFileName(std::string_view name) noexcept;

// The collation locale as the C library picks it: the first of LC_ALL,
// LC_COLLATE and LANG that is set and not empty; "C" when none is.
std::string collationLocale();

// Sorts file names as desktop file managers do: by the locale's collation
// (a POSIX name such as "hu_HU.UTF-8"), case ignored, runs of digits by
// their value; names equal so far by their bytes, so the order is total.
// A name that is not UTF-8 is sorted as the window shows it.
void sortFileNames(std::vector<std::string>& names, const std::string& locale);

// The question-file names of the folder, sorted under the locale (see
// sortFileNames). A folder that cannot be read lists nothing.
std::vector<std::string> listQuestionFiles(const std::string& folder, const std::string& locale);

} // namespace drill
