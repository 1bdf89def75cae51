// The crib pane: a text pane that takes the crib in steps, so that a crib
// of megabytes holds the event loop for a moment at a time, and chooses
// how to wrap it.
#pragma once

#include "ui/text_panes.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

class CribPane : public DblClickPane {
    Q_OBJECT

public:
    // About the longest that one step of a fill holds the event loop; the
    // first is shorter, so that the crib's start is on screen at once.
    static constexpr std::chrono::milliseconds kFirstStep{10};
    static constexpr std::chrono::milliseconds kStep{40};

    using DblClickPane::DblClickPane;

    // Empties the pane, ending a fill; the next crib wraps at word
    // boundaries again.
    void clearCrib();
    // Appends the UTF-8 text: a first step at once, the rest in steps from
    // the event loop. done runs once all of it is in. Meanwhile the pane
    // takes no typing, which would be mixed into the crib.
    void appendCrib(std::string utf8, std::function<void()> done = {});
    bool filling() const { return filling_; }

private:
    void fillStep(std::chrono::milliseconds budget);
    void endFill();

    std::string rest_;
    std::size_t at_ = 0;
    std::function<void()> done_;
    bool filling_ = false;
    bool wasReadOnly_ = false;
    // Tells a step queued for a fill since ended from one of a new fill.
    unsigned fill_ = 0;
};
