#include "drill/round.h"

namespace drill {

void Round::listed(const std::vector<std::string>& names)
{
    for (auto& [name, task] : tasks_)
        task.inList = false;
    for (const std::string& name : names)
        tasks_[name].inList = true;
    for (auto& [name, task] : tasks_)
        account(name, task);
}

const std::string& Round::draw(std::mt19937& random) const
{
    return *left_[std::uniform_int_distribution<std::size_t>(0, left_.size() - 1)(random)];
}

void Round::shown(const std::string& name)
{
    shown_ = name;
    const auto found = tasks_.find(name);
    // A name outside the round, posed by name, changes nothing of it.
    if (found == tasks_.end() || !found->second.inRound)
        return;
    found->second.posed = true;
    account(found->first, found->second);
}

void Round::judged(bool solved)
{
    if (!shown_)
        return;
    const auto found = tasks_.find(*shown_);
    if (found != tasks_.end() && found->second.inRound)
        found->second.solved = solved;
}

RoundEnd Round::next()
{
    RoundEnd end{.solved = 0, .size = size_, .next = 0};
    bool unsolvedInList = false;
    for (const auto& [name, task] : tasks_) {
        if (task.inRound && task.inList && task.solved)
            ++end.solved;
        unsolvedInList = unsolvedInList || (task.inRound && task.inList && !task.solved);
    }
    for (auto& [name, task] : tasks_) {
        // Those gone from the list go by their judgement too, for when
        // they come back.
        task.inRound = !unsolvedInList || (task.inRound && !task.solved);
        task.posed = false;
        task.solved = false;
        account(name, task);
    }
    ++number_;
    end.next = size_;
    return end;
}

void Round::account(const std::string& name, Task& task)
{
    const bool counted = task.inList && task.inRound;
    const bool countedPosed = counted && task.posed;
    const bool left = counted && !task.posed;
    if (counted && !task.counted)
        ++size_;
    else if (!counted && task.counted)
        --size_;
    if (countedPosed && !task.countedPosed)
        ++posed_;
    else if (!countedPosed && task.countedPosed)
        --posed_;
    task.counted = counted;
    task.countedPosed = countedPosed;
    if (left && !task.left) {
        task.left = left_.size();
        left_.push_back(&name);
    } else if (!left && task.left) {
        // The last one takes its place.
        const std::size_t at = *task.left;
        left_[at] = left_.back();
        tasks_.at(*left_[at]).left = at;
        left_.pop_back();
        task.left.reset();
    }
}

} // namespace drill
