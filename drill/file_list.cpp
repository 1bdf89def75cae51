#include "drill/file_list.h"

#include "drill/text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drill {
namespace {

unsigned char foldCase(char c) noexcept
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

// Follows links; a directory, FIFO or device named *.txt is no question,
// nor a name gone since it was read, or a link that leads nowhere. One that
// cannot be looked up otherwise (EIO, EACCES, a share's time-out) is kept:
// its open then tells the learner why.
bool isQuestionFile(DIR* folder, const dirent& entry)
{
    if (!isQuestionFileName(entry.d_name))
        return false;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_REG;
    struct stat st = {};
    if (::fstatat(::dirfd(folder), entry.d_name, &st, 0) != 0)
        return errno != ENOENT;
    return S_ISREG(st.st_mode);
}

} // namespace

struct FileNameOrder::Collation {
    std::unique_ptr<icu::Collator> collator;
};

FileNameOrder::FileNameOrder(const std::string& locale)
{
    // ICU's own collation data, so that the order does not hang on which
    // locales the C library has installed; "C" and "POSIX" get the root
    // collation, Unicode's default order.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::createCanonical(locale.c_str()), status));
    if (U_SUCCESS(status)) {
        // Secondary strength: accents count, case does not.
        collator->setStrength(icu::Collator::SECONDARY);
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
    if (U_SUCCESS(status))
        collation_ = std::make_unique<Collation>(Collation{std::move(collator)});
}

FileNameOrder::~FileNameOrder() = default;
FileNameOrder::FileNameOrder(FileNameOrder&&) noexcept = default;
FileNameOrder& FileNameOrder::operator=(FileNameOrder&&) noexcept = default;

void FileNameOrder::sort(std::vector<std::string>& names) const
{
    if (names.size() < 2)
        return;
    // Each name's sort key is a span of one buffer for all, sized for names
    // of some twenty letters and grown for longer ones: a fresh page costs
    // more than the work on it, so the keys touch as few as they can.
    struct Key {
        std::size_t offset;
        std::uint32_t length;
        std::uint32_t index;
    };
    std::vector<Key> keys(names.size());
    std::vector<std::uint8_t> bytes;
    if (collation_) {
        const icu::Collator& collator = *collation_->collator;
        bytes.resize(names.size() * 48);
        std::u16string text;
        std::size_t used = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            decodeFileName(names[i], text);
            const auto getKey = [&] {
                return static_cast<std::size_t>(collator.getSortKey(
                    text.data(), static_cast<std::int32_t>(text.size()), bytes.data() + used,
                    static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - used, INT32_MAX))));
            };
            std::size_t length = getKey();
            if (used + length > bytes.size()) {
                bytes.resize(std::max(bytes.size() * 2, used + length));
                length = getKey();
            }
            keys[i] = {used, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(i)};
            used += length;
        }
    } else {
        for (std::size_t i = 0; i < names.size(); ++i)
            keys[i] = {0, 0, static_cast<std::uint32_t>(i)};
    }
    const auto keyOf = [&bytes](const Key& k) {
        return std::string_view(reinterpret_cast<const char*>(bytes.data()) + k.offset, k.length);
    };
    // Equal keys fall back to the names' bytes, so that the order is total.
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int byKey = keyOf(a).compare(keyOf(b));
        return byKey != 0 ? byKey < 0 : names[a.index] < names[b.index];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Key& key : keys)
        sorted.push_back(std::move(names[key.index]));
    names = std::move(sorted);
}

bool isQuestionFileName(std::string_view name) noexcept
{
    constexpr std::string_view kSuffix = ".txt";
    if (name.empty() || name.front() == '.' || name.size() < kSuffix.size())
        return false;
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    return std::equal(tail.begin(), tail.end(), kSuffix.begin(),
                      [](char a, char b) { return foldCase(a) == foldCase(b); });
}

std::string collationLocale()
{
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

Folder openFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr)
        ::close(fd);
    return Folder(dir);
}

QuestionFiles readQuestionFiles(Folder folder, const FileNameOrder& order)
{
    QuestionFiles files;
    if (!folder)
        return files;
    // readdir() tells its end and its failure alike by a null entry; only
    // errno, cleared before each call, tells them apart.
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) {
            files.failure = errno;
            break;
        }
        if (isQuestionFile(folder.get(), *entry))
            files.names.emplace_back(entry->d_name);
    }
    folder.reset();
    if (files.failure != 0)
        files.names.clear();
    else
        order.sort(files.names);
    return files;
}

std::vector<std::string> listQuestionFiles(Folder folder, const FileNameOrder& order)
{
    QuestionFiles files = readQuestionFiles(std::move(folder), order);
    if (files.failure != 0)
        throw FolderError(files.failure);
    return std::move(files.names);
}

std::vector<std::string> listQuestionFiles(const std::string& folder, const std::string& locale)
{
    return listQuestionFiles(openFolder(folder), FileNameOrder(locale));
}

namespace {

// The folder open and checked, or the errno of its failure.
int openQuestionFolder(int from, const std::string& path, Descriptor& folder)
{
    folder = Descriptor(::openat(from, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return errno;
    // Opened but not searchable (mode 644), its files could not be opened.
    if (::faccessat(folder.get(), ".", X_OK, AT_EACCESS) != 0) {
        const int failure = errno;
        folder = Descriptor();
        return failure;
    }
    return 0;
}

struct FolderJob {
    FolderJob(Descriptor from, std::string path, FileNameOrder order, std::shared_ptr<QuestionFolder> into)
        : from(std::move(from)), path(std::move(path)), order(std::move(order)), into(std::move(into))
    {
    }

    Descriptor from;
    std::string path;
    FileNameOrder order;
    std::shared_ptr<QuestionFolder> into;
    // Whether a folder that cannot be opened lists nothing, rather than
    // failing its names.
    bool failureListsNothing = false;
    std::promise<int> opened;
    std::promise<std::vector<std::string>> names;

    void operator()()
    {
        try {
            Descriptor folder;
            const int failure = openQuestionFolder(from.get(), path, folder);
            from = Descriptor();
            if (failure != 0) {
                opened.set_value(failure);
                if (failureListsNothing)
                    names.set_value({});
                else
                    names.set_exception(std::make_exception_ptr(FolderError(failure)));
                return;
            }
            // The listing reads its own descriptor to its end.
            Folder listed(nullptr);
            if (const int fd = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0); fd >= 0) {
                listed.reset(::fdopendir(fd));
                if (!listed)
                    ::close(fd);
            }
            if (into)
                into->hold(std::move(folder));
            opened.set_value(0);
            names.set_value(listQuestionFiles(std::move(listed), order));
        } catch (...) {
            // Out of memory: told by the names, whichever is still untold.
            const std::exception_ptr failure = std::current_exception();
            try {
                opened.set_value(ENOMEM);
            } catch (const std::future_error&) {
            }
            try {
                names.set_exception(failure);
            } catch (const std::future_error&) {
            }
        }
    }
};

FolderReading startReading(std::shared_ptr<FolderJob> job)
{
    // Its results in promises rather than std::async's, whose future would
    // wait for the thread when it goes: a folder on a share that never
    // answers must not keep the program from ending. The job tells its every
    // failure by them, so its landing only says that they are in.
    std::shared_future<int> opened = job->opened.get_future().share();
    std::future<std::vector<std::string>> names = job->names.get_future();
    std::shared_ptr<Landing> landing = launch([job] { (*job)(); });
    return FolderReading{std::move(opened), PendingNames(std::move(names), std::move(landing))};
}

std::shared_ptr<FolderJob> folderJob(const Descriptor& from, const std::string& path, FileNameOrder order,
                                     std::shared_ptr<QuestionFolder> into)
{
    return std::make_shared<FolderJob>(Descriptor(::fcntl(from.get(), F_DUPFD_CLOEXEC, 0)), path, std::move(order),
                                       std::move(into));
}

} // namespace

PendingNames PendingNames::ready(std::vector<std::string> names)
{
    std::promise<std::vector<std::string>> in;
    in.set_value(std::move(names));
    auto landing = std::make_shared<Landing>();
    landing->land();
    return PendingNames(in.get_future(), std::move(landing));
}

FolderReading readFolderAhead(const Descriptor& from, const std::string& path, FileNameOrder order,
                              std::shared_ptr<QuestionFolder> into)
{
    return startReading(folderJob(from, path, std::move(order), std::move(into)));
}

PendingNames readFolderAhead()
{
    // Here, not on the thread: the collator's making reads the environment
    // and the C library's locale, which QApplication's set-up changes, and
    // "." is the working folder of this moment. One that cannot be read
    // lists nothing.
    auto job = folderJob(workingFolder(), ".", FileNameOrder(collationLocale()), nullptr);
    job->failureListsNothing = true;
    return startReading(std::move(job)).names;
}

} // namespace drill
