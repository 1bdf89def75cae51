// The crib pane: a text pane that takes the crib in steps, so that a crib
// of megabytes holds the event loop for a moment at a time, and chooses
// how to wrap it.
#pragma once

#include "ui/text_panes.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class CribPane : public DblClickPane {
    Q_OBJECT

public:
    // About the longest that one step of a fill holds the event loop; the
    // first is shorter, so that the crib's start is on screen at once.
    static constexpr std::chrono::milliseconds kFirstStep{10};
    static constexpr std::chrono::milliseconds kStep{40};
    // And the most bytes that a step puts in, whatever the time: past these
    // it ends at the end of the line it is in.
    static constexpr std::size_t kFirstStepBytes = 256 * 1024;
    static constexpr std::size_t kStepBytes = 1024 * 1024;
    // One insertion of a step, in bytes, about: a few milliseconds' work.
    // It goes on to the end of the line it is in.
    static constexpr std::size_t kPieceBytes = 64 * 1024;

    // Runs a fill's next step: a zero timer, or a test's driven loop.
    using Later = std::function<void(std::function<void()> step)>;

    using DblClickPane::DblClickPane;

    // Test hook: the next steps go to later, and each puts in its bytes
    // whatever time it takes, so that a test sees every step whole.
    void setLater(Later later) { later_ = std::move(later); }

    // Empties the pane, ending a fill; the next crib wraps at word
    // boundaries again.
    void clearCrib();
    // Appends the UTF-8 text: a first step at once, the rest in steps from
    // the event loop. done runs once all of it is in. Meanwhile the pane
    // takes no typing, which would be mixed into the crib.
    void appendCrib(std::string utf8, std::function<void()> done = {});
    bool filling() const { return filling_; }
    // Ends a fill still going, as if the crib had been cut there: what is in
    // stays, followed by lastLine on a line of its own, and done runs.
    void cutFill(std::string_view lastLine);

private:
    void fillStep(bool first);
    void endFill();

    Later later_;

    std::string rest_;
    std::size_t at_ = 0;
    std::function<void()> done_;
    bool filling_ = false;
    bool wasReadOnly_ = false;
    // Tells a step queued for a fill since ended from one of a new fill.
    unsigned fill_ = 0;
};
