// The question files of a folder: the regular files whose names end in
// ".txt" (any case), dot-files left out, as the file system spells them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace drill {

bool isQuestionFileName(std::string_view name) noexcept;

// Alphabetical without regard to ASCII case; names that differ only in case
// keep a fixed order by their bytes.
bool fileNameLess(std::string_view a, std::string_view b) noexcept;

// The sorted question-file names of the folder. A folder that cannot be read
// lists nothing.
std::vector<std::string> listQuestionFiles(const std::string& folder = ".");

} // namespace drill
