// The question files of a folder: the regular files whose names end in
// ".txt" (any case), dot-files left out, as the file system spells them.
//
// The folder is read on a thread of its own (readFolderAhead), while Qt
// starts or while the window goes on. What that thread may touch is its
// arguments alone: the order and the open folder are made on the calling
// thread, so that the thread reads neither the environment nor the working
// folder.
#pragma once

#include <dirent.h>

#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace drill {

bool isQuestionFileName(std::string_view name) noexcept;

// The collation locale as the C library picks it: the first of LC_ALL,
// LC_COLLATE and LANG that is set and not empty; "C" when none is.
std::string collationLocale();

// File names in the order desktop file managers sort them: by the locale's
// collation (a POSIX name such as "hu_HU.UTF-8"), case ignored, runs of
// digits by their value; names equal so far by their bytes, so the order is
// total. A name that is not UTF-8 is sorted as the window shows it.
//
// Making one is ICU's first use, which reads the environment and the C
// library's locale (getenv, setlocale(..., NULL)); QApplication's set-up
// changes both, and glibc does not make the two safe together, so make it
// before. Once made it reads neither, and may be handed to another thread.
class FileNameOrder {
public:
    explicit FileNameOrder(const std::string& locale);
    ~FileNameOrder();
    FileNameOrder(FileNameOrder&&) noexcept;
    FileNameOrder& operator=(FileNameOrder&&) noexcept;

    void sort(std::vector<std::string>& names) const;

private:
    // ICU's collator; none when ICU has no collation data, and then the
    // bytes alone decide.
    struct Collation;
    std::unique_ptr<Collation> collation_;
};

struct FolderCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
// An open folder, closed when it goes.
using Folder = std::unique_ptr<DIR, FolderCloser>;

// Opens the folder, a relative path from the working folder of this moment;
// none when it cannot be read.
Folder openFolder(const std::string& path);

// The question-file names of the folder, in the order; a folder that could
// not be opened lists nothing. Reads the folder to its end and closes it.
std::vector<std::string> listQuestionFiles(Folder folder, const FileNameOrder& order);

// The same, the folder opened and the order made here.
std::vector<std::string> listQuestionFiles(const std::string& folder, const std::string& locale);

// The working folder's question-file names, read on a thread of its own,
// with the order of the collation locale; read at once, on the calling
// thread, when no thread could be had. Dropping it never waits for the
// thread.
using PendingNames = std::future<std::vector<std::string>>;
PendingNames readFolderAhead();

} // namespace drill
