#include "drill/file_list.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace drill {
namespace {

unsigned char foldCase(char c) noexcept
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

std::string folded(std::string_view name)
{
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return static_cast<char>(foldCase(c)); });
    return out;
}

// The order of the list, given the names and their folded copies.
bool lessByFoldedThenBytes(std::string_view foldedA, std::string_view foldedB, std::string_view a,
                           std::string_view b) noexcept
{
    const int byFolded = foldedA.compare(foldedB);
    return byFolded != 0 ? byFolded < 0 : a < b;
}

} // namespace

bool isQuestionFileName(std::string_view name) noexcept
{
    constexpr std::string_view kSuffix = ".txt";
    if (name.empty() || name.front() == '.' || name.size() < kSuffix.size())
        return false;
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    return std::equal(tail.begin(), tail.end(), kSuffix.begin(),
                      [](char a, char b) { return foldCase(a) == foldCase(b); });
}

bool fileNameLess(std::string_view a, std::string_view b) noexcept
{
    return lessByFoldedThenBytes(folded(a), folded(b), a, b);
}

std::vector<std::string> listQuestionFiles(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!isQuestionFileName(name))
            continue;
        // Follows links; a directory, FIFO or device named *.txt is no question.
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.emplace_back(name);
    }
    ::closedir(dir);
    // Sorted by folded copies of the names kept in one buffer, so that the
    // sort compares bytes and moves small records, not strings.
    struct Key {
        std::size_t offset;
        std::size_t length;
        std::size_t index;
    };
    std::string buffer;
    std::vector<Key> keys;
    keys.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        keys.push_back({buffer.size(), names[i].size(), i});
        buffer += folded(names[i]);
    }
    const auto view = [&buffer](const Key& k) { return std::string_view(buffer).substr(k.offset, k.length); };
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        return lessByFoldedThenBytes(view(a), view(b), names[a.index], names[b.index]);
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Key& k : keys)
        sorted.push_back(std::move(names[k.index]));
    return sorted;
}

} // namespace drill
