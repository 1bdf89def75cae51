#include "drill/file_list.h"

#include "drill/text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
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

    // Every sort key in one buffer: a fresh page costs more than the work
    // on it, so the sort touches as little new memory as it can.
    struct Key {
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t index;
    };
    std::vector<Key> keys(names.size());
    std::vector<std::uint8_t> buffer;
    std::u16string text;
    if (collator) {
        buffer.resize(names.size() * 48);
        std::size_t used = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            decodeFileName(names[i], text);
            const auto getKey = [&] {
                return static_cast<std::size_t>(collator->getSortKey(
                    text.data(), static_cast<std::int32_t>(text.size()), buffer.data() + used,
                    static_cast<std::int32_t>(std::min<std::size_t>(buffer.size() - used, INT32_MAX))));
            };
            std::size_t length = getKey();
            if (used + length > buffer.size()) {
                buffer.resize(std::max(buffer.size() * 2, used + length));
                length = getKey();
            }
            keys[i] = {static_cast<std::uint32_t>(used), static_cast<std::uint32_t>(length),
                       static_cast<std::uint32_t>(i)};
            used += length;
        }
    } else {
        for (std::size_t i = 0; i < names.size(); ++i)
            keys[i] = {0, 0, static_cast<std::uint32_t>(i)};
    }
    const auto keyOf = [&buffer](const Key& k) {
        return std::string_view(reinterpret_cast<const char*>(buffer.data()) + k.offset, k.length);
    };
    // Equal keys fall back to the names' bytes, so that the order is total.
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int byKey = keyOf(a).compare(keyOf(b));
        return byKey != 0 ? byKey < 0 : names[a.index] < names[b.index];
    });
    // Into place by following the permutation's cycles, without a second
    // vector of names.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].index == i)
            continue;
        std::string held = std::move(names[i]);
        std::size_t at = i;
        while (keys[at].index != i) {
            const std::size_t from = keys[at].index;
            names[at] = std::move(names[from]);
            keys[at].index = static_cast<std::uint32_t>(at);
            at = from;
        }
        names[at] = std::move(held);
        keys[at].index = static_cast<std::uint32_t>(at);
    }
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
