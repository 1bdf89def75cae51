#include "ui/tform1.h"

#include "drill/errors.h"
#include "drill/file_list.h"
#include "ui/accessibility.h"
#include "ui/accessible_controls.h"
#include "ui/boxes.h"
#include "ui/captions.h"
#include "ui/centring.h"
#include "ui/crib_pane.h"
#include "ui/file_list_box.h"
#include "ui/folder_follower.h"
#include "ui/notices.h"
#include "ui/text_panes.h"
#include "ui/window_font.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr int kClientWidth = 589;
constexpr int kClientHeight = 409;
constexpr int kTextHeight = 13;
constexpr int kEmptyLabelWidth = 3;

// Labels size themselves to their caption, keeping their left edge.
void setLabelText(QLabel* label, const QString& text)
{
    label->setText(text);
    const int width = text.isEmpty() ? kEmptyLabelWidth : label->fontMetrics().horizontalAdvance(text);
    label->resize(width, kTextHeight);
}

// A pane hides its selection while it has no focus.
void hideSelectionWithoutFocus(QPlainTextEdit* pane)
{
    QPalette palette = pane->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Inactive, QPalette::Base));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText, palette.brush(QPalette::Inactive, QPalette::Text));
    pane->setPalette(palette);
}

void setUpPane(QPlainTextEdit* pane, const char* name, const QString& family)
{
    pane->setObjectName(QLatin1String(name));
    pane->setGeometry(0, 0, 281, 225);
    pane->setFont(pixelFont(family));
    pane->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setTabChangesFocus(true);
    hideSelectionWithoutFocus(pane);
}

QPushButton* makeButton(QWidget* parent, const char* name, int left, int top, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, 75, 25);
    // Enter presses the focused button, as Space does.
    button->setAutoDefault(true);
    return button;
}

} // namespace

TForm1::TForm1(drill::DrillState& state, ErrorHandler onError, drill::PendingNames names,
               std::shared_ptr<const drill::QuestionFolder> folder, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      state_(state), reads_([this](const std::function<void()>& step) { guarded(step); }),
      drill_(state, *this, drill::millisecondsSinceMidnightUtc,
             folder ? drill::Drill::openerIn(std::move(folder)) : drill::Drill::Opener(), &reads_, std::move(names)),
      onError_(std::move(onError))
{
    // Before anything that Qt tells a screen reader of: Qt 6.8 makes and
    // keeps the window's interface at its first change (the title), even
    // with no reader listening, and one made then would not be a frame
    // (HACKING.md, "Platform quirks").
    accessibility::installInterfaces(staticMetaObject);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(captions::kWindow);
    keepFontForRatio(this);
    setFixedSize(kClientWidth, kClientHeight);

    // Created in this order, which is also the stacking order: the crib pane,
    // made last, lies above everything when it is enlarged.
    Label1 = makeLabel("Label1", 8, 120, captions::kLabel1);
    Label2 = makeLabel("Label2", 8, 160, captions::kLabel2);
    Label3 = makeLabel("Label3", 304, 160, captions::kLabel3);
    Label4 = makeLabel("Label4", 304, 8, captions::kLabel4);
    Label5 = makeLabel("Label5", 24, 16, captions::kLabel5);
    Label6 = makeLabel<NumberLabel>("Label6", 144, 16, QString());
    Label7 = makeLabel("Label7", 24, 56, captions::kLabel7);
    Label8 = makeLabel<NumberLabel>("Label8", 112, 56, QString());
    Label9 = makeLabel("Label9", 216, 16, captions::kLabel9);
    Label10 = makeLabel("Label10", 216, 32, captions::kLabel10);
    Label11 = makeLabel("Label11", 224, 48, captions::kLabel11);
    Label12 = makeLabel<NumberLabel>("Label12", 248, 16, QString());
    Label13 = makeLabel<NumberLabel>("Label13", 248, 32, QString());
    Label14 = makeLabel<NumberLabel>("Label14", 248, 48, QString());
    Label15 = makeLabel("Label15", 48, 120, QString());

    Memo1 = new TextPane(this);
    setUpPane(Memo1, "Memo1", QStringLiteral("Courier"));
    Memo1->move(8, 176);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 136, 577, 21);
    // A task line has no length limit; Qt's default would cut it at 32767.
    // What a file puts in is cut at drill::kTaskLength (setTaskText).
    Edit1->setMaxLength(std::numeric_limits<int>::max());

    FileListBox1 = new FileListBox(this);
    FileListBox1->setModel(fileNames_ = new FileNameModel(FileListBox1));
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setGeometry(304, 24, 281, 105);
    FileListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    FileListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FileListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FileListBox1->setTextElideMode(Qt::ElideNone);
    FileListBox1->setUniformItemSizes(true);
    FileListBox1->setItemDelegate(new FileNameDelegate(FileListBox1));

    Button1 = makeButton(this, "Button1", 16, 80, captions::kButton1);
    Button2 = makeButton(this, "Button2", 112, 80, captions::kButton2);

    ScrollBar1 = new FocusFramedScrollBar(Qt::Horizontal, this);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setGeometry(24, 32, 153, 16);
    ScrollBar1->setRange(0, 300);
    ScrollBar1->setValue(120);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(1);
    ScrollBar1->setFocusPolicy(Qt::StrongFocus);
    // Qt inverts a scroll bar's keys, so that Right would lower the limit.
    ScrollBar1->setInvertedControls(false);

    Button3 = makeButton(this, "Button3", 208, 80, captions::kButton3);

    Memo2 = new CribPane(this);
    setUpPane(Memo2, "Memo2", QStringLiteral("Courier New"));
    Memo2->move(304, 176);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // Qt's default coarse timer may be 5 % off; 300 ticks should take 300 s.
    Timer1->setTimerType(Qt::PreciseTimer);

    notices_ = std::make_unique<notices::Queue>(this);
    accessibility::nameBy(Label1, Edit1);
    accessibility::nameBy(Label2, Memo1);
    accessibility::nameBy(Label3, Memo2);
    accessibility::nameBy(Label4, FileListBox1);
    accessibility::nameBy(Label5, ScrollBar1);
    // The time limit stands in the gap of the caption that names the bar.
    accessibility::describeBy(Label5, Label6);
    accessibility::describeBy(Label7, Label8);
    accessibility::describeBy(Label9, Label12);
    accessibility::describeBy(Label10, Label13);
    accessibility::describeBy(Label11, Label14);

    setTabOrder(Memo1, Edit1);
    setTabOrder(Edit1, Memo2);
    setTabOrder(Memo2, FileListBox1);
    setTabOrder(FileListBox1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, ScrollBar1);
    setTabOrder(ScrollBar1, Button3);
    Memo1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(FileListBox1, &FileListBox::doubleClickedAnywhere, this, &TForm1::FileListBox1DblClick);
    connect(FileListBox1, &FileListBox::enterPressed, this, &TForm1::FileListBox1DblClick);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TForm1::ScrollBar1Change);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Memo2, &CribPane::doubleClicked, this, &TForm1::Memo2DblClick);
    connect(&reads_, &BackgroundReads::slow, this, &TForm1::tellReading);
    leaveShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    leaveShortcut_->setContext(Qt::WindowShortcut);
    leaveShortcut_->setEnabled(false);
    connect(leaveShortcut_, &QShortcut::activated, this, &TForm1::leaveRead);
    connect(&reads_, &BackgroundReads::pendingChanged, leaveShortcut_, &QShortcut::setEnabled);
    // Read by now: a notice still waiting for the window would be stale.
    connect(&reads_, &BackgroundReads::settled, this, [this] { notices_->dropReading(); });
}

bool TForm1::hasActivated() const
{
    return activated_;
}

TForm1::~TForm1() = default;

template <typename Label>
Label* TForm1::makeLabel(const char* name, int left, int top, const QString& caption)
{
    auto* label = new Label(this);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(true);
    label->move(left, top);
    setLabelText(label, caption);
    return label;
}

template <typename Handler>
void TForm1::guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        onError_(this, error);
    }
}

void TForm1::FormActivate()
{
    guarded([this] { drill_.FormActivate(); });
}

template <typename Handler>
void TForm1::pose(Handler&& handler)
{
    // The learner's next act is to type the answer: the focus goes to the
    // pane at the click, so that a Space is a space and not another pose.
    // First, so that a screen reader, which stops what it says when the
    // focus moves, hears the task after the move; a pose that finishes
    // later leaves the focus where the learner has put it meanwhile. A
    // click while a read is pending does nothing, and moves nothing; but a
    // crib still going into its pane ends first, as the new task empties
    // the pane anyway, and with it its reveal.
    cutCrib();
    if (!reads_.pending())
        Memo1->setFocus(Qt::OtherFocusReason);
    guarded(handler);
}

void TForm1::cutCrib()
{
    // Ends as a capped crib does, and so ends the reveal.
    Memo2->cutFill(drill::kRestNotShown);
}

void TForm1::Button1Click()
{
    pose([this] { drill_.Button1Click(); });
}

void TForm1::FileListBox1DblClick()
{
    pose([this] { drill_.FileListBox1DblClick(); });
}

void TForm1::ScrollBar1Change()
{
    guarded([this] { drill_.ScrollBar1Change(); });
}

void TForm1::Timer1Timer()
{
    guarded([this] { drill_.Timer1Timer(); });
}

void TForm1::Button2Click()
{
    guarded([this] { drill_.Button2Click(); });
}

void TForm1::Button3Click()
{
    guarded([this] { drill_.Button3Click(); });
}

void TForm1::feltesz(const std::string& fileName)
{
    guarded([this, &fileName] { drill_.feltesz(fileName); });
}

void TForm1::leaveRead()
{
    // A crib still going into its pane is a reveal pending too.
    if (Memo2->filling()) {
        cutCrib();
        return;
    }
    guarded([this] { drill_.leaveRead(); });
}

void TForm1::Memo2DblClick()
{
    // The pane's left edge tells whether it is enlarged. Enlarged, it covers
    // exactly the client area, so that the whole of a long crib can be read.
    if (Memo2->x() != 0) {
        Memo2->setGeometry(0, 0, width(), height());
    } else {
        const drill::CribBounds& saved = state_.SavedCribBounds;
        Memo2->setGeometry(saved.Left, saved.Top, saved.Width, saved.Height);
    }
    // Caret to the start, the double-clicked word deselected, but no scroll:
    // setTextCursor would scroll to the caret, so keep the scroll position.
    QScrollBar* vertical = Memo2->verticalScrollBar();
    QScrollBar* horizontal = Memo2->horizontalScrollBar();
    const int top = vertical->value();
    const int left = horizontal->value();
    QTextCursor cursor = Memo2->textCursor();
    cursor.setPosition(0);
    Memo2->setTextCursor(cursor);
    vertical->setValue(top);
    horizontal->setValue(left);
}

void TForm1::followFolder(drill::HeldFolder folder, std::unique_ptr<drill::FolderWatch> watch,
                          std::shared_ptr<const drill::FileNameOrder> order)
{
    if (follower_)
        return;
    follower_ =
        std::make_unique<FolderFollower>(drill_.listings(), std::move(folder), std::move(watch), std::move(order));
}

void TForm1::tellReading()
{
    notices_->tellReading(reads_.pendingKind() == drill::Reads::Kind::Listing);
}

void TForm1::showEvent(QShowEvent* event)
{
    // Once only; the folder thread's exception comes out here, from its
    // result, when it has one already.
    guarded([this] { drill_.listFolder(); });
    if (!centred_) {
        centred_ = true;
        centreNowAndWhenFramed(this);
    }
    QWidget::showEvent(event);
}

void TForm1::changeEvent(QEvent* event)
{
    // A new font (another screen's ratio) sizes the labels to their captions
    // again.
    if (event->type() == QEvent::FontChange) {
        for (QLabel* caption : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            setLabelText(caption, caption->text());
    }
    // After the window's focus has come back, and a reader has told it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        notices_->windowActivated();
    // Drill start runs on the first activation only: not when a dialog
    // closes, nor when the window comes back from another program or from
    // being minimized.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
        activated_ = true;
        FormActivate();
        Q_EMIT firstActivated();
    }
    QWidget::changeEvent(event);
}

// --- drill::WindowOps ---

QLabel* TForm1::label(drill::Caption which) const
{
    switch (which) {
    case drill::Caption::Label6:
        return Label6;
    case drill::Caption::Label8:
        return Label8;
    case drill::Caption::Label12:
        return Label12;
    case drill::Caption::Label13:
        return Label13;
    case drill::Caption::Label14:
        return Label14;
    case drill::Caption::Label15:
        return Label15;
    }
    return Label15;
}

int TForm1::scrollBarPosition() const
{
    return ScrollBar1->value();
}

void TForm1::setCaption(drill::Caption which, std::string_view text)
{
    setLabelText(label(which), systemText(text));
}

void TForm1::setColour(drill::Caption which, drill::Colour colour)
{
    QLabel* target = label(which);
    QPalette palette = target->palette();
    palette.setColor(QPalette::Window,
                     colour == drill::Colour::Red ? QColor(Qt::red) : this->palette().color(QPalette::Window));
    target->setPalette(palette);
}

void TForm1::setTaskText(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (text.size() > drill::kTaskLength) {
        // Never half a surrogate pair; said to be cut, as a capped crib is.
        text.truncate(text.at(drill::kTaskLength - 1).isHighSurrogate() ? drill::kTaskLength - 1 : drill::kTaskLength);
        text += QLatin1Char(' ')
            + QString::fromUtf8(drill::kRestNotShown.data(), static_cast<qsizetype>(drill::kRestNotShown.size()));
    }
    Edit1->setText(text);
    // The task's beginning in view: setText leaves the caret, and the view,
    // at the end.
    Edit1->setCursorPosition(0);
    Edit1->deselect();
}

void TForm1::clearPane(drill::Pane pane)
{
    if (pane == drill::Pane::Memo1)
        Memo1->clear();
    else
        Memo2->clearCrib();
}

void TForm1::appendCrib(std::string utf8, std::function<void()> done)
{
    Memo2->appendCrib(std::move(utf8), [this, done = std::move(done)] {
        if (std::exchange(cribToTell_, false))
            announceCrib();
        done();
    });
}

void TForm1::keepTyped()
{
    Memo1->keepTyped();
}

void TForm1::replayTyped()
{
    Memo1->replayTyped();
}

void TForm1::dropTyped()
{
    Memo1->dropTyped();
}

int TForm1::itemCount() const
{
    return fileNames_->rowCount();
}

int TForm1::itemIndex() const
{
    const QModelIndex current = FileListBox1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

std::string TForm1::itemName(int index) const
{
    // The exact bytes open the file, whatever the name decodes to.
    const std::vector<std::string>& names = fileNames_->names();
    if (index < 0 || static_cast<std::size_t>(index) >= names.size())
        throw drill::ListIndexError(index);
    return names[static_cast<std::size_t>(index)];
}

void TForm1::fillList(std::vector<std::string> names)
{
    fileNames_->setNames(std::move(names));
}

void TForm1::changeRows(std::vector<drill::RowChange> changes, std::function<void()> done)
{
    FileListBox1->changeRowsInBatches(std::move(changes), std::move(done));
}

void TForm1::setTimerOn(bool on)
{
    if (!on) {
        Timer1->stop();
        return;
    }
    // start() on a running timer would restart it; a running countdown
    // keeps its rhythm.
    if (Timer1->isActive())
        return;
    Timer1->start();
    if (!Timer1->isActive())
        throw drill::TimerError();
}

void TForm1::announceTimeUp()
{
    notices_->sayTimeUp();
}

void TForm1::announceTask()
{
    notices_->tellTask(Edit1->text());
}

void TForm1::announceCrib()
{
    if (Memo2->filling()) {
        cribToTell_ = true;
        return;
    }
    notices_->tellCrib(*Memo2->document());
}

void TForm1::announceTally()
{
    notices_->tellTally(Label12->text(), Label13->text(), Label14->text());
}

void TForm1::askForAttention()
{
    // Qt marks only a window that is not the active one, and takes the mark
    // off when the window is activated again.
    QApplication::alert(this);
}

drill::Answer TForm1::confirm()
{
    return boxes::confirm(this);
}

drill::CribBounds TForm1::cribPaneBounds() const
{
    // Unsigned 16 bits, as the bounds are kept; no window's pane lies outside.
    const auto narrow = [](int value) { return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF)); };
    const QRect bounds = Memo2->geometry();
    return {narrow(bounds.x()), narrow(bounds.y()), narrow(bounds.width()), narrow(bounds.height())};
}

void TForm1::showRoundProgress(const drill::RoundProgress& progress)
{
    // A round of no task, in a folder with none, has no progress to show.
    if (progress.size == 0) {
        setWindowTitle(captions::kWindow);
        return;
    }
    setWindowTitle(captions::kRoundProgress.arg(captions::kWindow, QString::number(progress.number),
                                                QString::number(progress.posed), QString::number(progress.size)));
}

void TForm1::showRoundEnd(const drill::RoundEnd& end)
{
    boxes::showRoundEnd(this, end);
}
