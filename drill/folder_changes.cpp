#include "drill/folder_changes.h"

#include <string_view>
#include <unordered_set>

namespace drill {

std::vector<RowChange> rowChanges(const std::vector<std::string>& current, const std::vector<std::string>& fresh)
{
    // The usual case, a listing with nothing new, in one comparison.
    if (current == fresh)
        return {};
    const std::unordered_set<std::string_view> inFresh(fresh.begin(), fresh.end());
    const std::unordered_set<std::string_view> inCurrent(current.begin(), current.end());
    std::vector<RowChange> changes;
    std::size_t i = 0;
    std::size_t j = 0;
    // The row of the list, as changed so far, that current[i] stands in.
    std::size_t row = 0;
    while (i < current.size() || j < fresh.size()) {
        std::size_t gone = 0;
        while (i + gone < current.size() && !inFresh.contains(current[i + gone]))
            ++gone;
        std::vector<std::string> come;
        while (j < fresh.size() && !inCurrent.contains(fresh[j]))
            come.push_back(fresh[j++]);
        if (!come.empty()) {
            const std::size_t count = come.size();
            changes.push_back({RowChange::Kind::Insert, row + gone, 0, std::move(come)});
            if (gone > 0)
                changes.push_back({RowChange::Kind::Remove, row, gone, {}});
            row += count;
        } else if (gone > 0) {
            changes.push_back({RowChange::Kind::Remove, row, gone, {}});
        }
        i += gone;
        // A name both hold, the same one in both by their common order;
        // two lists in orders of their own are replaced whole.
        if (i < current.size() && j < fresh.size()) {
            if (current[i] != fresh[j])
                return {{RowChange::Kind::Insert, current.size(), 0, fresh},
                        {RowChange::Kind::Remove, 0, current.size(), {}}};
            ++i;
            ++j;
            ++row;
        }
    }
    return changes;
}

} // namespace drill
