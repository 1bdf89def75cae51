// TForm1, the drill window: its controls with their places, captions and
// fonts, the drill::WindowOps on top of them, and one handler per bound
// event. How it fits with the rest of the program: HACKING.md.
#pragma once

#include "drill/file_list.h"
#include "drill/folder_watch.h"
#include "drill/followed_folder.h"
#include "drill/rules.h"
#include "drill/state.h"
#include "drill/window_ops.h"
#include "ui/background_reads.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>

class CribPane;
class QLabel;
class QShortcut;
class QLineEdit;
class QPlainTextEdit;
class FileListBox;
class FileNameModel;
class FolderFollower;
class NumberLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class TextPane;
namespace notices {
class Queue;
}

class TForm1 : public QWidget, private drill::WindowOps {
    Q_OBJECT

public:
    // Shows a handler's error; the window hands itself in, to own the box.
    using ErrorHandler = std::function<void(QWidget* window, const std::exception& error)>;

    // A folder of thousands of questions is read while Qt starts up, so the
    // application starts the read before it makes the QApplication. names
    // is drill::readFolderAhead()'s, or drill::PendingNames() for the drill
    // to read the current folder itself; the drill lists them when the
    // window is first shown. The question files open in folder, by default
    // in the working folder of each read.
    TForm1(drill::DrillState& state, ErrorHandler onError, drill::PendingNames names,
           std::shared_ptr<const drill::QuestionFolder> folder = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // The event handlers, each bound to one control's event.
    void FormActivate();
    void Button1Click();
    void FileListBox1DblClick();
    void ScrollBar1Change();
    void Timer1Timer();
    void Button2Click();
    void Button3Click();
    void Memo2DblClick();

    void feltesz(const std::string& fileName);
    // Esc while a pose or a reveal reads: the way out of a share that hangs,
    // and of a crib that is still going into its pane.
    void leaveRead();

    // Follows the folder once the start's names are in the list: what
    // changes in it comes into the list. watch may be none, and then the
    // folder is listed again only when the learner comes back to the
    // program. Only once.
    void followFolder(drill::HeldFolder folder, std::unique_ptr<drill::FolderWatch> watch,
                      std::shared_ptr<const drill::FileNameOrder> order);

    // Test hooks: the program itself asks none of them.
    QTimer* timer() const { return Timer1; }
    bool hasActivated() const;
    // How long a click waits for its read before the window goes on.
    void setReadGrace(std::chrono::milliseconds grace) { reads_.setGrace(grace); }
    // The window's reads, for a test to start one that it holds.
    BackgroundReads& reads() { return reads_; }
    // The drill, for what is pending and when the start's names are in:
    // the tests' hooks and the application's.
    drill::Drill& drill() { return drill_; }

Q_SIGNALS:
    // After drill start has run.
    void firstActivated();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tellReading();

    // drill::WindowOps
    int scrollBarPosition() const override;
    void setCaption(drill::Caption label, std::string_view text) override;
    void setColour(drill::Caption label, drill::Colour colour) override;
    void setTaskText(std::string_view utf8) override;
    void clearPane(drill::Pane pane) override;
    void appendCrib(std::string utf8, std::function<void()> done) override;
    void keepTyped() override;
    void replayTyped() override;
    void dropTyped() override;
    int itemCount() const override;
    int itemIndex() const override;
    std::string itemName(int index) const override;
    void fillList(std::vector<std::string> names) override;
    void changeRows(std::vector<drill::RowChange> changes, std::function<void()> done) override;
    void setTimerOn(bool on) override;
    void announceTimeUp() override;
    void askForAttention() override;
    void announceTask() override;
    void announceCrib() override;
    void announceTally() override;
    drill::Answer confirm() override;
    drill::CribBounds cribPaneBounds() const override;
    void showRoundProgress(const drill::RoundProgress& progress) override;
    void showRoundEnd(const drill::RoundEnd& end) override;

    template <typename Handler>
    void guarded(Handler&& handler);
    // A pose by the learner's click or key, which sends the focus on to the
    // answer pane.
    template <typename Handler>
    void pose(Handler&& handler);
    // Ends a crib's fill that is still going, keeping what is in.
    void cutCrib();

    QLabel* label(drill::Caption which) const;
    template <typename Label = QLabel>
    Label* makeLabel(const char* name, int left, int top, const QString& caption);

    // Declared in the order they need each other, so that they go in the
    // reverse: the drill tells through notices_ and reads through reads_,
    // and the follower's connections reach the drill's listings.
    drill::DrillState& state_;
    std::unique_ptr<notices::Queue> notices_;
    BackgroundReads reads_;
    drill::Drill drill_;
    std::unique_ptr<FolderFollower> follower_;
    ErrorHandler onError_;
    bool activated_ = false;
    bool centred_ = false;
    FileNameModel* fileNames_ = nullptr;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    NumberLabel* Label6;
    QLabel* Label7;
    NumberLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    NumberLabel* Label12;
    NumberLabel* Label13;
    NumberLabel* Label14;
    QLabel* Label15;
    TextPane* Memo1;
    QLineEdit* Edit1;
    FileListBox* FileListBox1;
    QPushButton* Button1;
    QPushButton* Button2;
    QScrollBar* ScrollBar1;
    QPushButton* Button3;
    CribPane* Memo2;
    QTimer* Timer1;
    // Enabled only while a read is pending: the program has no shortcut of
    // its own otherwise.
    QShortcut* leaveShortcut_;
    // The crib's start is told once it is all in the pane.
    bool cribToTell_ = false;
};
