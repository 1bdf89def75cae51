// The question files of a folder: the regular files whose names end in
// ".txt" (any case), dot-files left out, as the file system spells them.
//
// The folder is opened and read on a thread the launcher starts
// (readFolderAhead, drill/landing.h),
// while Qt starts or while the window goes on. What that thread may touch
// is its arguments alone: the order and the descriptor the folder's path
// starts from are made on the calling thread, so that the thread reads
// neither the environment nor the working folder.
#pragma once

#include "drill/errors.h"
#include "drill/folder.h"
#include "drill/landing.h"

#include <dirent.h>

#include <chrono>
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

// One read of a folder: its question-file names in the order, or the errno
// of the read that failed, when the names are none. A name that cannot be
// looked up but for being gone is kept: on a share that fails its look-ups
// each name would go.
struct QuestionFiles {
    std::vector<std::string> names;
    // 0 once read to the end.
    int failure = 0;
};

// Reads the folder to its end and closes it; a folder that could not be
// opened (none) lists nothing.
QuestionFiles readQuestionFiles(Folder folder, const FileNameOrder& order);

// The same, a failed read thrown as a FolderError.
std::vector<std::string> listQuestionFiles(Folder folder, const FileNameOrder& order);

// The same, the folder opened and the order made here.
std::vector<std::string> listQuestionFiles(const std::string& folder, const std::string& locale);

// A folder that could not be opened, with the errno of its failure.
class FolderError : public Error {
public:
    explicit FolderError(int errnoValue) : Error(ioErrorText(errnoValue)), errno_(errnoValue) {}
    int number() const noexcept { return errno_; }

private:
    int errno_;
};

// The start's names, read ahead: waited for with a deadline before the
// event loop runs, and handed to it once they are in, by their landing.
// Names of another's making (a test's promise) have none.
class PendingNames {
public:
    PendingNames() = default;
    PendingNames(std::future<std::vector<std::string>> names, std::shared_ptr<Landing> landing = nullptr)
        : names_(std::move(names)), landing_(std::move(landing))
    {
    }
    // Names in already, landed.
    static PendingNames ready(std::vector<std::string> names);

    bool valid() const noexcept { return names_.valid(); }
    // The names, or what their reading threw. Each of these waits for the
    // landing where there is one, which comes once the thread is done with
    // what it held: no part of a failure is then freed on that thread.
    std::vector<std::string> get()
    {
        wait();
        return names_.get();
    }
    void wait() const
    {
        if (landing_)
            landing_->wait();
        names_.wait();
    }
    template <typename Rep, typename Period>
    std::future_status wait_for(const std::chrono::duration<Rep, Period>& timeout) const
    {
        return wait_until(Landing::Clock::now() + timeout);
    }
    std::future_status wait_until(Landing::Clock::time_point deadline) const
    {
        if (landing_ && !landing_->waitUntil(deadline))
            return std::future_status::timeout;
        return names_.wait_until(deadline);
    }
    // Where the thread that reads them lands, once they are in; none for
    // names of another's making.
    const std::shared_ptr<Landing>& landing() const noexcept { return landing_; }

private:
    std::future<std::vector<std::string>> names_;
    std::shared_ptr<Landing> landing_;
};

// What a folder's reading has told so far.
struct FolderReading {
    // 0 once the folder is open and held, or the errno of its failure.
    std::shared_future<int> opened;
    // Its question-file names in the order; a FolderError where it could not
    // be opened.
    PendingNames names;
};

// Opens the folder at path, relative to the folder from, on a thread of its
// own, checks that it may look names up in it, as entering it would, gives
// into a descriptor of it, and lists its question files in the order. The
// calling thread asks the folder's file system nothing, so a share that
// answers late or never holds only that thread; run on the calling thread
// where no thread can be had. Dropping the futures never waits for it; the
// names' landing lands once they are in.
FolderReading readFolderAhead(const Descriptor& from, const std::string& path, FileNameOrder order,
                              std::shared_ptr<QuestionFolder> into);

// The working folder's names, with the order of the collation locale.
PendingNames readFolderAhead();

} // namespace drill
