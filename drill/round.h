// Drilling in rounds (--round): each task of a round is posed once before
// any is posed again, and the next round holds the tasks not judged solved.
//
// Tasks are kept by name, for as long as the window lives: the folder's
// listings say which names are in the list now, and a name that goes and
// comes back, as a save by rename makes it, keeps its place in the round
// and its judgement. A name never seen before joins the round running, not
// yet posed. Only the names in the list count in what the round shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace drill {

// The round's progress, for the window's title.
struct RoundProgress {
    std::uint64_t number = 1;
    // The round's tasks in the list, and how many of them have been posed.
    std::size_t posed = 0;
    std::size_t size = 0;

    bool operator==(const RoundProgress&) const = default;
};

// What a round came to, told as it ends.
struct RoundEnd {
    // Of the round's tasks in the list, those judged solved.
    std::size_t solved = 0;
    std::size_t size = 0;
    // The next round's tasks in the list.
    std::size_t next = 0;

    bool operator==(const RoundEnd&) const = default;
};

class Round {
public:
    Round() = default;
    // It points into its own tasks.
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

    // The names in the list now, after a listing.
    void listed(const std::vector<std::string>& names);

    // Whether a task of the round in the list is still to pose.
    bool anyLeft() const { return !left_.empty(); }
    // One of those, drawn uniformly; only while anyLeft().
    const std::string& draw(std::mt19937& random) const;

    // The named task has been shown: posed in the round, when it is one of
    // its tasks, and the one a judgement is for.
    void shown(const std::string& name);
    // A judgement of the task shown last; the last one of a task counts.
    void judged(bool solved);

    // Ends the round and starts the next: the tasks not judged solved, or,
    // when every task in the list was, all of them again.
    RoundEnd next();

    RoundProgress progress() const { return {number_, posed_, size_}; }

private:
    struct Task {
        bool inList = false;
        bool inRound = true;
        bool posed = false;
        bool solved = false;
        // Where it stands in left_, while it is there.
        std::optional<std::size_t> left;
        // What it adds to size_ and posed_ now.
        bool counted = false;
        bool countedPosed = false;
    };

    // Brings left_, size_ and posed_ in line with the task's flags; every
    // change of a flag goes through here.
    void account(const std::string& name, Task& task);

    std::unordered_map<std::string, Task> tasks_;
    // The round's tasks in the list still to pose, in no order.
    std::vector<const std::string*> left_;
    std::optional<std::string> shown_;
    std::uint64_t number_ = 1;
    std::size_t size_ = 0;
    std::size_t posed_ = 0;
};

} // namespace drill
