// The crib pane: a text pane that takes the crib in steps, so that a crib
// of megabytes holds the event loop for a moment at a time, and chooses
// how to wrap it.
#pragma once

#include "ui/controls.h"

#include <chrono>
#include <functional>

class CribPane : public DblClickPane {
    Q_OBJECT

public:
    // About the longest that one step of a fill holds the event loop.
    static constexpr std::chrono::milliseconds kStep{40};

    using DblClickPane::DblClickPane;

    // Empties the pane, ending a fill; the next crib wraps at word
    // boundaries again.
    void clearCrib();
    // Appends the text: a first step at once, the rest in steps from the
    // event loop. done runs once all of it is in. Meanwhile the pane takes
    // no typing, which would be mixed into the crib.
    void appendCrib(const QString& text, std::function<void()> done = {});
    bool filling() const { return filling_; }

private:
    void fillStep();
    void endFill();

    QString rest_;
    qsizetype at_ = 0;
    std::function<void()> done_;
    bool filling_ = false;
    bool wasReadOnly_ = false;
    // Tells a step queued for a fill since ended from one of a new fill.
    unsigned fill_ = 0;
};
