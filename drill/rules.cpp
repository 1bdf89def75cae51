#include "drill/rules.h"

#include "drill/question_file.h"
#include "drill/text.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace drill {

std::uint32_t millisecondsSinceMidnightUtc()
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(now).count() % (24 * 60 * 60 * 1000));
}

std::uint64_t roundedPercentage(std::uint64_t yes, std::uint64_t total) noexcept
{
    // (100 yes / total + 1/2) rounded down, in whole numbers.
    return (200 * yes + total) / (2 * total);
}

Drill::Opener Drill::openerIn(std::shared_ptr<const QuestionFolder> folder)
{
    return [folder = std::move(folder)]() -> Open {
        // Shared, as a read's function is copied; closed with the read.
        auto own = std::make_shared<Descriptor>(folder->duplicate());
        return [own](const std::string& fileName) -> std::unique_ptr<ByteSource> {
            return std::make_unique<QuestionFile>(fileName, own->get());
        };
    };
}

Drill::Opener Drill::always(Open open)
{
    return [open = std::move(open)] { return open; };
}

Drill::Drill(DrillState& state, WindowOps& window, SeedClock seedClock, Opener opener, Reads* reads, PendingNames names)
    : state_(state), window_(window), seedClock_(std::move(seedClock)),
      opener_(opener ? std::move(opener) : openerIn(std::make_shared<QuestionFolder>(QuestionFolder::Working{}))),
      reads_(reads != nullptr ? *reads : immediateReads_), listings_(window, reads_, std::move(names))
{
    listings_.onNames([this](const std::vector<std::string>& listed) {
        if (!state_.round)
            return;
        state_.round->listed(listed);
        showRoundProgress();
    });
}

void Drill::showRoundProgress()
{
    window_.showRoundProgress(state_.round->progress());
}

void Drill::listFolder()
{
    listings_.listAtStart();
}

void Drill::FormActivate()
{
    random_.seed(seedClock_());
    ScrollBar1Change();
    state_.SavedCribBounds = window_.cribPaneBounds();
    state_.YesCount = 0;
    state_.NoCount = 0;
}

void Drill::ScrollBar1Change()
{
    window_.setCaption(Caption::Label6, std::to_string(window_.scrollBarPosition()));
}

void Drill::feltesz(const std::string& fileName)
{
    pose(fileName, state_.QuestionFileName);
}

void Drill::pose(const std::string& fileName, std::string nameBefore)
{
    if (reads_.pending())
        return;
    nameBeforePose_ = std::move(nameBefore);
    // What is typed from the click on belongs to the new task's answer.
    window_.keepTyped();
    auto firstLine = std::make_shared<std::string>();
    reads_.start([open = opener_(), fileName, firstLine] { *firstLine = readTask(*open(fileName), kTaskBytes); },
                 [this, fileName, firstLine](std::exception_ptr failure) {
                     if (failure) {
                         window_.dropTyped();
                         std::rethrow_exception(failure);
                     }
                     showTask(fileName, *firstLine);
                 },
                 Reads::Kind::Pose);
}

void Drill::showTask(const std::string& fileName, const std::string& firstLine)
{
    window_.setTaskText(decodeLine(withoutByteOrderMark(firstLine)));
    window_.clearPane(Pane::Memo1);
    window_.replayTyped();
    window_.clearPane(Pane::Memo2);
    window_.setCaption(Caption::Label15, fileName);
    state_.SecondsLeft = static_cast<std::uint16_t>(window_.scrollBarPosition());
    // Posed in the round once shown, a countdown or not; told before the
    // task, so that the task is the last thing said.
    if (state_.round) {
        state_.round->shown(fileName);
        showRoundProgress();
    }
    window_.setTimerOn(true);
    // After the timer: a question without a countdown has an error box.
    window_.announceTask();
}

void Drill::Button1Click()
{
    if (reads_.pending())
        return;
    const int count = window_.itemCount();
    std::string name;
    // An empty list fails as it does without rounds.
    if (state_.round && count > 0) {
        name = drawInRound();
    } else {
        int index = 0;
        if (count > 0)
            index = std::uniform_int_distribution<int>(0, count - 1)(random_);
        name = window_.itemName(index);
    }
    std::string nameBefore = std::exchange(state_.QuestionFileName, std::move(name));
    pose(state_.QuestionFileName, std::move(nameBefore));
}

std::string Drill::drawInRound()
{
    Round& round = *state_.round;
    if (!round.anyLeft()) {
        const RoundEnd end = round.next();
        window_.showRoundEnd(end);
        showRoundProgress();
    }
    // The list's rows may still be on their way to a folder emptied
    // meanwhile, or one emptied while the box was open.
    if (!round.anyLeft())
        throw ListIndexError(0);
    return round.draw(random_);
}

void Drill::FileListBox1DblClick()
{
    if (reads_.pending())
        return;
    std::string nameBefore = std::exchange(state_.QuestionFileName, window_.itemName(window_.itemIndex()));
    pose(state_.QuestionFileName, std::move(nameBefore));
}

void Drill::Timer1Timer()
{
    if (state_.SecondsLeft != 0) {
        window_.setColour(Caption::Label8, Colour::BtnFace);
        window_.setCaption(Caption::Label8, std::to_string(state_.SecondsLeft));
        --state_.SecondsLeft;
    } else {
        window_.setTimerOn(false);
        window_.setColour(Caption::Label8, Colour::Red);
        window_.setCaption(Caption::Label8, "0");
        // Told once the red "0" is shown, so that both say the same.
        window_.announceTimeUp();
        window_.askForAttention();
    }
}

void Drill::Button2Click()
{
    if (reads_.pending())
        return;
    window_.setTimerOn(false);
    window_.clearPane(Pane::Memo2);
    // Gathered and handed over in one piece: one edit of the pane is far
    // faster than one per line, and nothing repaints in between anyway.
    struct Read {
        std::string crib;
        bool whole = false;
    };
    auto read = std::make_shared<Read>();
    reads_.start(
        [open = opener_(), fileName = state_.QuestionFileName, read] {
            read->whole = readCrib(
                *open(fileName), [&crib = read->crib](std::string_view line) { appendCribLine(crib, line); },
                kCribLimits);
        },
        [this, read](std::exception_ptr failure, const Reads::Filled& filled) {
            if (!read->whole && !failure)
                read->crib.append(kRestNotShown).append(1, '\n');
            // Filling until the crib is in: the busy pointer stays and clicks
            // are dropped, as while it was read. The lines read before a
            // failure are shown before its error.
            const ReadState end = failure ? ReadState::Failed : ReadState::Done;
            if (!read->crib.empty())
                window_.appendCrib(std::move(read->crib), [filled, end] { filled(end); });
            if (failure)
                std::rethrow_exception(failure);
            window_.announceCrib();
        },
        Reads::Kind::Reveal);
}

void Drill::leaveRead()
{
    const std::optional<Reads::Kind> left = reads_.leave();
    if (left != Reads::Kind::Pose)
        return;
    state_.QuestionFileName = std::move(nameBeforePose_);
    window_.dropTyped();
}

void Drill::Button3Click()
{
    if (reads_.pending())
        return;
    const Answer answer = window_.confirm();
    switch (answer) {
    case Answer::Yes:
        ++state_.YesCount;
        break;
    case Answer::No:
        ++state_.NoCount;
        break;
    case Answer::Cancel:
        break;
    }
    // The tallies stay tied to no task; the round notes the one shown.
    if (state_.round && answer != Answer::Cancel)
        state_.round->judged(answer == Answer::Yes);
    window_.setCaption(Caption::Label12, std::to_string(state_.YesCount));
    window_.setCaption(Caption::Label13, std::to_string(state_.NoCount));
    const std::uint64_t total = state_.YesCount + state_.NoCount;
    if (total == 0)
        return;
    window_.setCaption(Caption::Label14, std::to_string(roundedPercentage(state_.YesCount, total)));
    // Cancel counted nothing, so there is nothing new to tell.
    if (answer != Answer::Cancel)
        window_.announceTally();
}

} // namespace drill
