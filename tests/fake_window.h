// A window for the drill rules that records what they do to it.
#pragma once

#include "drill/errors.h"
#include "drill/window_ops.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class FakeWindow : public drill::WindowOps {
public:
    int position = 120;
    std::map<drill::Caption, std::string> captions;
    std::map<drill::Caption, drill::Colour> colours;
    std::string task;
    std::string memo1 = "typed answer";
    std::string memo2 = "old crib";
    std::vector<std::string> items;
    int current = -1;
    bool timerOn = false;
    // No timer to be had: switching it on fails, as it may on the system.
    bool noTimers = false;
    std::deque<drill::Answer> answers;
    int confirmations = 0;
    drill::CribBounds crib{304, 176, 281, 225};
    // Every change to the window, in order.
    std::vector<std::string> changes;

    int scrollBarPosition() const override { return position; }
    void setCaption(drill::Caption label, std::string_view text) override
    {
        captions[label] = std::string(text);
        changes.push_back("caption " + name(label) + " " + std::string(text));
    }
    void setColour(drill::Caption label, drill::Colour colour) override
    {
        colours[label] = colour;
        changes.push_back("colour " + name(label) + (colour == drill::Colour::Red ? " red" : " btnface"));
    }
    void setTaskText(std::string_view utf8) override
    {
        task = std::string(utf8);
        changes.push_back("task " + task);
    }
    void clearPane(drill::Pane pane) override
    {
        (pane == drill::Pane::Memo1 ? memo1 : memo2).clear();
        changes.push_back(pane == drill::Pane::Memo1 ? "clear Memo1" : "clear Memo2");
    }
    void appendCrib(std::string utf8, std::function<void()> done) override
    {
        memo2 += utf8;
        changes.push_back("append crib");
        done();
    }
    // The learner types into the answer pane.
    void type(const std::string& text)
    {
        memo1 += text;
        if (keeping)
            kept += text;
    }
    bool keeping = false;
    std::string kept;
    void keepTyped() override
    {
        keeping = true;
        kept.clear();
    }
    void replayTyped() override
    {
        memo1 += std::exchange(kept, {});
        keeping = false;
    }
    void dropTyped() override
    {
        kept.clear();
        keeping = false;
    }

    int itemCount() const override { return static_cast<int>(items.size()); }
    int itemIndex() const override { return current; }
    std::string itemName(int index) const override
    {
        if (index < 0 || index >= itemCount())
            throw drill::ListIndexError(index);
        return items[static_cast<std::size_t>(index)];
    }
    void fillList(std::vector<std::string> names) override
    {
        changes.push_back("fill list" + spaced(names));
        items = std::move(names);
    }
    // Rows go in at once; with holdRows, their done waits for rowsIn(), as
    // a window's batches may.
    bool holdRows = false;
    void changeRows(std::vector<drill::RowChange> rows, std::function<void()> done) override
    {
        for (drill::RowChange& row : rows) {
            const auto at = items.begin() + static_cast<std::ptrdiff_t>(row.row);
            const int first = static_cast<int>(row.row);
            if (row.kind == drill::RowChange::Kind::Insert) {
                changes.push_back("insert at " + std::to_string(row.row) + spaced(row.names));
                const int count = static_cast<int>(row.names.size());
                items.insert(at, row.names.begin(), row.names.end());
                if (current >= first)
                    current += count;
                continue;
            }
            changes.push_back("remove " + std::to_string(row.count) + " at " + std::to_string(row.row));
            const int count = static_cast<int>(row.count);
            items.erase(at, at + count);
            // A current name that goes hands on to the next, or the one
            // before it at the end, as a list view's does.
            if (current >= first + count)
                current -= count;
            else if (current >= first)
                current = std::min(first, itemCount() - 1);
        }
        if (holdRows)
            rowsWaiting.push_back(std::move(done));
        else
            done();
    }
    std::vector<std::function<void()>> rowsWaiting;
    void rowsIn()
    {
        for (const std::function<void()>& done : std::exchange(rowsWaiting, {}))
            done();
    }
    void setTimerOn(bool on) override
    {
        if (on && noTimers)
            throw drill::TimerError();
        timerOn = on;
        changes.push_back(on ? "timer on" : "timer off");
    }
    void announceTimeUp() override { changes.push_back("announce time up"); }
    void askForAttention() override { changes.push_back("ask for attention"); }
    void announceTask() override { changes.push_back("announce task"); }
    void announceCrib() override { changes.push_back("announce crib"); }
    void announceTally() override { changes.push_back("announce tally"); }
    drill::Answer confirm() override
    {
        ++confirmations;
        const drill::Answer answer = answers.empty() ? drill::Answer::Cancel : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    drill::CribBounds cribPaneBounds() const override { return crib; }

    // The title's progress as the round shows it last; the round ends told.
    std::optional<drill::RoundProgress> progress;
    std::vector<drill::RoundEnd> ends;
    // Runs while the round's end box is open.
    std::function<void()> whileEndShown;
    void showRoundProgress(const drill::RoundProgress& shown) override
    {
        progress = shown;
        changes.push_back("title " + std::to_string(shown.number) + ". " + std::to_string(shown.posed) + " / "
                          + std::to_string(shown.size));
    }
    void showRoundEnd(const drill::RoundEnd& end) override
    {
        ends.push_back(end);
        changes.push_back("round end " + std::to_string(end.solved) + " / " + std::to_string(end.size) + " next "
                          + std::to_string(end.next));
        if (whileEndShown)
            whileEndShown();
    }

    static std::string spaced(const std::vector<std::string>& names)
    {
        std::string text;
        for (const std::string& name : names)
            text += " " + name;
        return text;
    }

    static std::string name(drill::Caption label)
    {
        switch (label) {
        case drill::Caption::Label6:
            return "Label6";
        case drill::Caption::Label8:
            return "Label8";
        case drill::Caption::Label12:
            return "Label12";
        case drill::Caption::Label13:
            return "Label13";
        case drill::Caption::Label14:
            return "Label14";
        case drill::Caption::Label15:
            return "Label15";
        }
        return "?";
    }
};
