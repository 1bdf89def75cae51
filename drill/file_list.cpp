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
#include <future>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace drill {
namespace {

unsigned char foldCase(char c) noexcept
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

// A name's sort key and the name's place in the list.
struct Key {
    const std::uint8_t* bytes;
    std::uint32_t length;
    std::uint32_t index;
};

// The sort keys of the names from first on, in one buffer: a fresh page
// costs more than the work on it, so the keys touch as few as they can.
struct KeyBlock {
    std::size_t first = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<std::size_t, std::uint32_t>> spans; // offset, length
};

KeyBlock makeKeyBlock(const icu::Collator& collator, const std::vector<std::string>& names, std::size_t first,
                      std::size_t last)
{
    KeyBlock block;
    block.first = first;
    block.bytes.resize((last - first) * 48);
    block.spans.reserve(last - first);
    std::u16string text;
    std::size_t used = 0;
    for (std::size_t i = first; i < last; ++i) {
        decodeFileName(names[i], text);
        const auto getKey = [&] {
            return static_cast<std::size_t>(collator.getSortKey(
                text.data(), static_cast<std::int32_t>(text.size()), block.bytes.data() + used,
                static_cast<std::int32_t>(std::min<std::size_t>(block.bytes.size() - used, INT32_MAX))));
        };
        std::size_t length = getKey();
        if (used + length > block.bytes.size()) {
            block.bytes.resize(std::max(block.bytes.size() * 2, used + length));
            length = getKey();
        }
        block.spans.emplace_back(used, static_cast<std::uint32_t>(length));
        used += length;
    }
    return block;
}

// A folder of thousands of names is read while the window is built; its
// keys are made on a few threads at once, so that the list is ready first.
std::vector<KeyBlock> makeKeys(const icu::Collator& collator, const std::vector<std::string>& names)
{
    constexpr std::size_t kNamesPerThread = 2048;
    constexpr std::size_t kMostThreads = 4;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count = std::clamp<std::size_t>(names.size() / kNamesPerThread, 1, std::min(kMostThreads, cores));
    const std::size_t step = (names.size() + count - 1) / count;
    std::vector<std::future<KeyBlock>> others;
    std::vector<KeyBlock> blocks;
    for (std::size_t first = step; first < names.size(); first += step) {
        const std::size_t last = std::min(names.size(), first + step);
        // Each thread has a collator of its own.
        std::shared_ptr<const icu::Collator> own(collator.clone());
        try {
            if (own)
                others.push_back(std::async(
                    std::launch::async, [own, &names, first, last] { return makeKeyBlock(*own, names, first, last); }));
            else
                blocks.push_back(makeKeyBlock(collator, names, first, last));
        } catch (const std::system_error&) {
            // No thread to be had: this one makes them.
            blocks.push_back(makeKeyBlock(collator, names, first, last));
        }
    }
    blocks.push_back(makeKeyBlock(collator, names, 0, std::min(names.size(), step)));
    for (std::future<KeyBlock>& other : others)
        blocks.push_back(other.get());
    return blocks;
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

    std::vector<Key> keys(names.size());
    std::vector<KeyBlock> blocks;
    if (collator) {
        blocks = makeKeys(*collator, names);
        for (const KeyBlock& block : blocks)
            for (std::size_t k = 0; k < block.spans.size(); ++k)
                keys[block.first + k] = {block.bytes.data() + block.spans[k].first, block.spans[k].second,
                                         static_cast<std::uint32_t>(block.first + k)};
    } else {
        for (std::size_t i = 0; i < names.size(); ++i)
            keys[i] = {nullptr, 0, static_cast<std::uint32_t>(i)};
    }
    const auto keyOf = [](const Key& k) { return std::string_view(reinterpret_cast<const char*>(k.bytes), k.length); };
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
