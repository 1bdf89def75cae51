// A window for the drill rules that records what they do to it.
#pragma once

#include "drill/errors.h"
#include "drill/window_ops.h"

#include <deque>
#include <map>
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
    void appendCrib(std::string utf8) override
    {
        memo2 += utf8;
        changes.push_back("append crib");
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
