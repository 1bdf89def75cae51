// What the drill rules need of the window, and nothing more, so that they
// run against a fake window in tests.
//
// Texts: captions and item names are in the file system's bytes (the window
// decodes them as a question file's line); the task and the crib are UTF-8,
// already decoded from the question file.
#pragma once

#include "drill/folder_changes.h"
#include "drill/round.h"
#include "drill/state.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace drill {

enum class Caption { Label6, Label8, Label12, Label13, Label14, Label15 };
enum class Colour { BtnFace, Red };
enum class Pane { Memo1, Memo2 };
enum class Answer { Yes, No, Cancel };

class WindowOps {
public:
    virtual ~WindowOps() = default;

    virtual int scrollBarPosition() const = 0;
    virtual void setCaption(Caption label, std::string_view text) = 0;
    virtual void setColour(Caption label, Colour colour) = 0;
    virtual void setTaskText(std::string_view utf8) = 0;
    virtual void clearPane(Pane pane) = 0;
    // Appends the text to the crib pane, handed over whole: a window may
    // show a long one in steps. done runs once it is all in.
    virtual void appendCrib(std::string utf8, std::function<void()> done) = 0;

    // What the learner types while a task is read: from keepTyped() on,
    // what reaches the answer pane is also kept, in order. replayTyped()
    // puts it into the answer pane again, once emptied for the new task;
    // dropTyped() forgets it, leaving the pane as typed. Either ends the
    // keeping.
    virtual void keepTyped() = 0;
    virtual void replayTyped() = 0;
    virtual void dropTyped() = 0;

    virtual int itemCount() const = 0;
    // The current item of the file list; -1 when there is none.
    virtual int itemIndex() const = 0;
    // Throws ListIndexError when index names no item.
    virtual std::string itemName(int index) const = 0;
    // The start's names, the list's first: in one go, as the list is empty.
    virtual void fillList(std::vector<std::string> names) = 0;
    // A later listing's changes, in the order they apply: rows inserted and
    // removed, never the list made anew, so that the current name and the
    // view's place stay. A window may take many rows in steps of the event
    // loop's own; done runs once all are in, and the drill hands in no
    // more changes before.
    virtual void changeRows(std::vector<RowChange> changes, std::function<void()> done) = 0;

    // Switching a running timer on again keeps its rhythm.
    virtual void setTimerOn(bool on) = 0;

    // Time is up, for a learner who is not looking at the countdown: a
    // screen reader is told once, and a window that is not the active one
    // asks the desktop for attention. Nothing shown changes, nothing takes
    // the focus.
    virtual void announceTimeUp() = 0;
    virtual void askForAttention() = 0;

    // What a handler has just shown, told once to a screen reader in the
    // same way: the task posed, the start of the crib, the tallies judged.
    // Each is asked for only once the handler has done all it shows without
    // an error, so that a failure is told by its error box alone.
    virtual void announceTask() = 0;
    virtual void announceCrib() = 0;
    virtual void announceTally() = 0;

    // Asks whether the task was solved flawlessly.
    virtual Answer confirm() = 0;

    // Drilling in rounds only. The round's progress beside the window's
    // caption; and a round's end, in a box that returns once it is closed.
    virtual void showRoundProgress(const RoundProgress& progress) = 0;
    virtual void showRoundEnd(const RoundEnd& end) = 0;

    virtual CribBounds cribPaneBounds() const = 0;
};

} // namespace drill
