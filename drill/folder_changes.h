// What turns the list's names into a fresh listing of the folder: rows
// removed and inserted, never the list made anew, so that the current name
// and the view's place stay where they were.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace drill {

struct RowChange {
    enum class Kind { Insert, Remove };
    Kind kind;
    // Where, in the list as the changes before this one have left it.
    std::size_t row;
    // For Remove: how many rows from row on.
    std::size_t count;
    // For Insert: the names that come in at row, in their order.
    std::vector<std::string> names;

    bool operator==(const RowChange&) const = default;
};

// The changes, in the order they apply, that make current into fresh. Both
// are sorted by the same total order (FileNameOrder), so the names they
// share stand in the same order in both and no order is needed here. Where
// names go and others come at one place, the new ones go in after the old
// ones before those are removed: a current name that goes then hands on to
// the next name of the new list, as it would to a kept one.
std::vector<RowChange> rowChanges(const std::vector<std::string>& current, const std::vector<std::string>& fresh);

} // namespace drill
