#include "drill/file_list.h"

#include "drill/text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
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

std::string collationLocale()
{
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

void sortFileNames(std::vector<std::string>& names, const std::string& locale)
{
    if (names.size() < 2)
        return;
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
    if (U_FAILURE(status))
        collator.reset(); // no collation data: the bytes alone decide

    // A key is the name's sort key, whose only 0 byte ends it, and then the
    // name's bytes, so that comparing keys as bytes is the whole order.
    std::vector<std::pair<std::string, std::size_t>> keys(names.size());
    std::vector<std::uint8_t> sortKey(256);
    std::u16string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string& key = keys[i].first;
        if (collator) {
            decodeFileName(names[i], text);
            const auto getKey = [&] {
                return static_cast<std::size_t>(collator->getSortKey(text.data(), static_cast<std::int32_t>(text.size()),
                                                                     sortKey.data(),
                                                                     static_cast<std::int32_t>(sortKey.size())));
            };
            std::size_t length = getKey();
            if (length > sortKey.size()) {
                sortKey.resize(length);
                getKey();
            }
            key.assign(sortKey.begin(), sortKey.begin() + static_cast<std::ptrdiff_t>(length));
        }
        key += names[i];
        keys[i].second = i;
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(names[key.second]));
    names = std::move(sorted);
}

std::vector<std::string> listQuestionFiles(const std::string& folder, const std::string& locale)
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
    sortFileNames(names, locale);
    return names;
}

} // namespace drill
