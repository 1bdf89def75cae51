#include "drill/text.h"
#include "tests/double_click.h"
#include "tests/drawn_widths.h"
#include "tests/driven_alarm.h"
#include "tests/widget_fixture.h"
#include "ui/accessibility.h"
#include "ui/alt_f4.h"
#include "ui/box_title.h"
#include "ui/crib_pane.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <deque>
#include <exception>
#include <future>
#include <stdexcept>

namespace {

// In these files the first line is the task and the lines after it are the crib. b.txt is in
// Windows-1250, and c.TXT has an upper-case extension, no line end and no crib. The list shows
// them in the order a, b, c, so row 1 is b.txt in the tests that double-click a row.
void threeQuestions(const QString& folder)
{
    WidgetFixture::writeFile(folder + QStringLiteral("/a.txt"), "Task A\r\nA1\r\nA2\r\n");
    WidgetFixture::writeFile(folder + QStringLiteral("/b.txt"), "Feladat \xe1rv\xedz\r\nb1\r\n");
    WidgetFixture::writeFile(folder + QStringLiteral("/c.TXT"), "Task C");
}

// The crib pane's steps, each run when the test says so.
struct DrivenSteps {
    explicit DrivenSteps(CribPane& pane)
    {
        pane.setLater([this](std::function<void()> step) { waiting.push_back(std::move(step)); });
    }
    void runNext()
    {
        if (waiting.empty())
            return;
        const std::function<void()> step = std::move(waiting.front());
        waiting.pop_front();
        step();
    }
    std::deque<std::function<void()>> waiting;
};

} // namespace

class TestTForm1 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // As the program has it: the offscreen platform has no window manager.
        closeWindowsOnAltF4(*qApp);
    }

    void window();
    void geometry_data();
    void geometry();
    void captions_data();
    void captions();
    void labelWidths_data();
    void labelWidths();
    void scrollBarSetsTheLimit_data();
    void scrollBarSetsTheLimit();
    void panesWrapAndTakeEveryKey_data();
    void panesWrapAndTakeEveryKey();
    void selectionHidesWithoutFocus();
    void aTaskLongerThanItsBoxSaysSo_data();
    void aTaskLongerThanItsBoxSaysSo();
    void fileListSelectsOneNameAndScrollsWhenFull();
    void fonts();
    void startUp();
    void drillStartRunsOnce();
    void tabOrder();
    void fileList();
    void fileListWithoutAThread();
    void folderThreadsErrorGoesToTheHandler();
    void aSlowStartListingIsToldAsTheFoldersAndHoldsThePose();
    void doubleClickPosesThatFile();
    void longTaskShowsItsBeginning();
    void byteOrderMarkIsDropped_data();
    void byteOrderMarkIsDropped();
    void otherButtonsDoubleClickChangesNothing_data();
    void otherButtonsDoubleClickChangesNothing();
    void randomQuestion();
    void roundsShowInTheTitleAndEndInABox();
    void emptyListGivesIndexError();
    void failedReadTouchesNoControl();
    void countdownToRedZero();
    void reposingKeepsTheTimersRhythm();
    void scrollBarChangesLabel6Only();
    void typingAfterAPosesClickIsKept();
    void escLeavesAPendingRead();
    void readingIsToldOnlyOnceAReadHasTaken500ms_data();
    void readingIsToldOnlyOnceAReadHasTaken500ms();
    void reveal();
    void revealShowsAnInnerLineFeedAsABlank();
    void aLongCribIsShownInStepsThatTakeNoTyping();
    void aCribOfAnyShapeGoesInInBoundedSteps_data();
    void aCribOfAnyShapeGoesInInBoundedSteps();
    void aFillEndsAtEscOrAPose_data();
    void aFillEndsAtEscOrAPose();
    void wrapIsChosenOnceForTheWholeCrib_data();
    void wrapIsChosenOnceForTheWholeCrib();
    void posesSendTheFocusToTheAnswerPane_data();
    void posesSendTheFocusToTheAnswerPane();
    void altF4ClosesTheWindow();
    void confirmDialogLooksRight();
    void confirmAnswers_data();
    void confirmAnswers();
    void zoom_data();
    void zoom();
};

void TestTForm1::window()
{
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    TForm1& form = f.form();
    QCOMPARE(form.windowTitle(), QStringLiteral("Tudod a Vartonit?"));
    QCOMPARE(form.size(), QSize(589, 409));
    // The smallest and the largest size both equal the size itself, so the window cannot be
    // resized.
    QCOMPARE(form.minimumSize(), QSize(589, 409));
    QCOMPARE(form.maximumSize(), QSize(589, 409));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Centred once on the screen.
    const QRect screen = form.screen()->geometry();
    // The frame, with title bar and borders, is what is centred, not the client area, and half of
    // an odd rest is rounded down. The screen's own origin is not added, so the sum holds for a
    // screen that starts at 0, 0.
    const QRect frame = form.frameGeometry();
    QCOMPARE(frame.x(), (screen.width() - frame.width()) / 2);
    QCOMPARE(frame.y(), (screen.height() - frame.height()) / 2);
}

void TestTForm1::geometry_data()
{
    QTest::addColumn<QString>("name");
    // A width of -1 is a mark, not a size: geometry() then measures the caption instead.
    QTest::addColumn<QRect>("rect");
    QTest::newRow("Memo1") << QStringLiteral("Memo1") << QRect(8, 176, 281, 225);
    QTest::newRow("Edit1") << QStringLiteral("Edit1") << QRect(8, 136, 577, 21);
    QTest::newRow("FileListBox1") << QStringLiteral("FileListBox1") << QRect(304, 24, 281, 105);
    QTest::newRow("Button1") << QStringLiteral("Button1") << QRect(16, 80, 75, 25);
    QTest::newRow("Button2") << QStringLiteral("Button2") << QRect(112, 80, 75, 25);
    QTest::newRow("ScrollBar1") << QStringLiteral("ScrollBar1") << QRect(24, 32, 153, 16);
    QTest::newRow("Button3") << QStringLiteral("Button3") << QRect(208, 80, 75, 25);
    QTest::newRow("Memo2") << QStringLiteral("Memo2") << QRect(304, 176, 281, 225);
    // Labels: the place; their width follows the caption, 3 when empty.
    QTest::newRow("Label1") << QStringLiteral("Label1") << QRect(8, 120, -1, 13);
    QTest::newRow("Label2") << QStringLiteral("Label2") << QRect(8, 160, -1, 13);
    QTest::newRow("Label3") << QStringLiteral("Label3") << QRect(304, 160, -1, 13);
    QTest::newRow("Label4") << QStringLiteral("Label4") << QRect(304, 8, -1, 13);
    QTest::newRow("Label5") << QStringLiteral("Label5") << QRect(24, 16, -1, 13);
    QTest::newRow("Label6 empty") << QStringLiteral("Label6") << QRect(144, 16, 3, 13);
    QTest::newRow("Label7") << QStringLiteral("Label7") << QRect(24, 56, -1, 13);
    QTest::newRow("Label8 empty") << QStringLiteral("Label8") << QRect(112, 56, 3, 13);
    QTest::newRow("Label9") << QStringLiteral("Label9") << QRect(216, 16, -1, 13);
    QTest::newRow("Label10") << QStringLiteral("Label10") << QRect(216, 32, -1, 13);
    QTest::newRow("Label11") << QStringLiteral("Label11") << QRect(224, 48, -1, 13);
    QTest::newRow("Label12 empty") << QStringLiteral("Label12") << QRect(248, 16, 3, 13);
    QTest::newRow("Label13 empty") << QStringLiteral("Label13") << QRect(248, 32, 3, 13);
    QTest::newRow("Label14 empty") << QStringLiteral("Label14") << QRect(248, 48, 3, 13);
    QTest::newRow("Label15 empty") << QStringLiteral("Label15") << QRect(48, 120, 3, 13);
}

void TestTForm1::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    // No showAndActivate here: the places must hold before that call.
    WidgetFixture f;
    const QWidget* control = f.form().findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    const QRect got = control->geometry();
    QCOMPARE(got.topLeft(), rect.topLeft());
    QCOMPARE(got.height(), rect.height());
    // A row with a real width is compared as it stands, which the empty labels need: their width
    // is 3, while the advance of an empty text is 0. For -1 the expected width is measured in the
    // label's own font, so the row needs no number that depends on the font.
    if (rect.width() >= 0) {
        QCOMPARE(got.width(), rect.width());
    } else {
        const auto* label = qobject_cast<const QLabel*>(control);
        QVERIFY(label != nullptr);
        QCOMPARE(got.width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
}

void TestTForm1::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Label1") << QStringLiteral("Label1") << QStringLiteral(u"Feladat:");
    QTest::newRow("Label2") << QStringLiteral("Label2") << QStringLiteral(u"Ide írd a választ:");
    QTest::newRow("Label3") << QStringLiteral("Label3") << QStringLiteral(u"Itt lesz a puska:");
    QTest::newRow("Label4") << QStringLiteral("Label4") << QStringLiteral(u"Filenevek:");
    // The blanks are counted out because they place the "sec" at the end: Label6 has its own fixed
    // place on the same row, at x 144, and one blank more or less would shift the word against it.
    QTest::newRow("Label5 twelve blanks")
        << QStringLiteral("Label5")
        << QStringLiteral(u"Rendellkezésre álló idő:") + QString(12, QLatin1Char(' ')) + QStringLiteral("sec");
    QTest::newRow("Label7") << QStringLiteral("Label7") << QStringLiteral(u"Visszaszámlálás:");
    QTest::newRow("Label9") << QStringLiteral("Label9") << QStringLiteral(u"Igen:");
    QTest::newRow("Label10") << QStringLiteral("Label10") << QStringLiteral(u"Nem:");
    QTest::newRow("Label11") << QStringLiteral("Label11") << QStringLiteral(u"%:");
    QTest::newRow("Button1") << QStringLiteral("Button1") << QStringLiteral(u"Új felcsi");
    QTest::newRow("Button2") << QStringLiteral("Button2") << QStringLiteral(u"Puskázok");
    QTest::newRow("Button3") << QStringLiteral("Button3") << QStringLiteral(u"Megcsináltam");
}

void TestTForm1::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    WidgetFixture f;
    const QObject* control = f.form().findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // QLabel and QAbstractButton have no common base with a text(), so the cast decides which one
    // is asked. A control that is not a label is taken for a button.
    if (const auto* label = qobject_cast<const QLabel*>(control))
        QCOMPARE(label->text(), caption);
    else
        QCOMPARE(qobject_cast<const QAbstractButton*>(control)->text(), caption);
}

void TestTForm1::labelWidths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    // The same table serves the scaled-font tests, so a width changed there changes what both
    // expect.
    for (const auto& [name, width] : kDrawnLabelWidths)
        QTest::newRow(name) << QString::fromLatin1(name) << width;
}

void TestTForm1::labelWidths()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    WidgetFixture f;
    const auto* label = f.form().findChild<QLabel*>(name);
    // One pixel either way is allowed against the drawn width. The message gives the width found,
    // which the bare condition would not show.
    QVERIFY2(qAbs(label->width() - width) <= 1, qPrintable(QString::number(label->width())));
}

void TestTForm1::scrollBarSetsTheLimit_data()
{
    // The inputs are names, not key codes, because the rows mix keys with clicks;
    // scrollBarSetsTheLimit() looks each name up in one of its two tables.
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("to");
    // clang-format off
    QTest::newRow("Right: a second more") << 120 << "Right" << 121;
    QTest::newRow("Left: a second less") << 120 << "Left" << 119;
    // A page is as small as a step here: Page Up goes from 120 to 121, where a page of Qt's
    // default size, 10, would give 130.
    QTest::newRow("Page Up: a page, one second more") << 120 << "PageUp" << 121;
    QTest::newRow("Page Down: a page, one second less") << 120 << "PageDown" << 119;
    QTest::newRow("Home: 0") << 120 << "Home" << 0;
    QTest::newRow("End: 300") << 120 << "End" << 300;
    QTest::newRow("Left at 0 stays") << 0 << "Left" << 0;
    QTest::newRow("Right at 300 stays") << 300 << "Right" << 300;
    QTest::newRow("right arrow button: a second more") << 120 << "click right arrow" << 121;
    QTest::newRow("left arrow button: a second less") << 120 << "click left arrow" << 119;
    QTest::newRow("trough right of the thumb: a second more") << 120 << "click right trough" << 121;
    QTest::newRow("trough left of the thumb: a second less") << 120 << "click left trough" << 119;
    // clang-format on
}

void TestTForm1::scrollBarSetsTheLimit()
{
    QFETCH(int, from);
    QFETCH(QString, input);
    QFETCH(int, to);
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    auto* bar = f.child<QScrollBar>("ScrollBar1");
    bar->setValue(from);
    bar->setFocus();
    const QHash<QString, Qt::Key> keys{
        {QStringLiteral("Right"), Qt::Key_Right},   {QStringLiteral("Left"), Qt::Key_Left},
        {QStringLiteral("PageUp"), Qt::Key_PageUp}, {QStringLiteral("PageDown"), Qt::Key_PageDown},
        {QStringLiteral("Home"), Qt::Key_Home},     {QStringLiteral("End"), Qt::Key_End}};
    // Names found among the keys are typed at the bar; what is left must be one of the clicks
    // below.
    if (keys.contains(input)) {
        QTest::keyClick(bar, keys.value(input));
    } else {
        // The thumb stands in the middle at 120 of 300; arrows at both ends.
        const int y = bar->height() / 2;
        // Counted from the bar's ends: at its width of 153 the clicks land at x 149 and 4 on the
        // arrows, and at 129 and 24 in the trough, on either side of the thumb.
        const QHash<QString, int> xs{{QStringLiteral("click right arrow"), bar->width() - 4},
                                     {QStringLiteral("click left arrow"), 4},
                                     {QStringLiteral("click right trough"), bar->width() - 24},
                                     {QStringLiteral("click left trough"), 24}};
        // A name missing from both tables would make value() return 0 and click at x 0, so a
        // mistyped row stops here instead.
        QVERIFY(xs.contains(input));
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(xs.value(input), y));
    }
    QCOMPARE(f.caption("Label6"), QString::number(to));
    // The next question counts down from there.
    f.form().feltesz("a.txt");
    // The limit is taken over when a question is posed, so this shows that the bar set the number
    // behind Label6 and not just its caption.
    QCOMPARE(f.state().SecondsLeft, to);
}

void TestTForm1::panesWrapAndTakeEveryKey_data()
{
    QTest::addColumn<QString>("pane");
    QTest::newRow("answer pane") << QStringLiteral("Memo1");
    QTest::newRow("crib pane") << QStringLiteral("Memo2");
}

void TestTForm1::panesWrapAndTakeEveryKey()
{
    QFETCH(QString, pane);
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    auto* edit = f.form().findChild<QPlainTextEdit*>(pane);
    edit->setFocus();
    // Typed in freely, Enter a new line.
    QTest::keyClicks(edit, QStringLiteral("ab"));
    // With the Enter between the two words the text must have one line feed; a pane that passed
    // Enter on to the window would give "abcd".
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("cd"));
    QCOMPARE(edit->toPlainText(), QStringLiteral("ab\ncd"));
    // A long line wraps at the right edge, and many lines show no scroll
    // bar either way.
    edit->setPlainText(QStringLiteral("word ").repeated(200) + QStringLiteral("\nline").repeated(100));
    // Lets events still waiting be handled before the lines are counted and the scroll bars looked
    // at.
    QCoreApplication::processEvents();
    // The first block is one paragraph of 1000 characters in a pane 281 pixels wide. More than one
    // layout line inside that block means wrapping, since the line feeds after it start blocks of
    // their own.
    QVERIFY(edit->document()->firstBlock().layout()->lineCount() > 1);
    // isVisible() is false for everything in a hidden window, so these two checks mean something
    // because the window was shown above.
    QVERIFY(!edit->verticalScrollBar()->isVisible());
    QVERIFY(!edit->horizontalScrollBar()->isVisible());
}

void TestTForm1::selectionHidesWithoutFocus()
{
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    for (const char* name : {"Memo1", "Memo2"}) {
        auto* pane = f.child<QPlainTextEdit>(name);
        pane->setPlainText(QStringLiteral("selected text"));
        // Unfocused, without its caret.
        f.child("Button1")->setFocus();
        // The picture to return to: the same text, with neither selection nor caret.
        const QImage plain = pane->grab().toImage();
        pane->setFocus();
        pane->selectAll();
        // Proves that the selection can be seen while the pane has the focus. Without it the last
        // comparison would also pass for a pane that never draws a selection.
        QVERIFY2(pane->grab().toImage() != plain, name);
        f.child("Button1")->setFocus();
        // The selection must still exist, just undrawn; a pane that dropped it on losing the focus
        // would give the same picture.
        QVERIFY(pane->textCursor().hasSelection());
        QVERIFY2(pane->grab().toImage() == plain, name);
    }
}

void TestTForm1::aTaskLongerThanItsBoxSaysSo_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("cut");
    QTest::newRow("as long as the box") << drill::kTaskLength << false;
    QTest::newRow("one longer") << drill::kTaskLength + 1 << true;
}

// Cut where the box ends, as a capped crib is, and not silently.
void TestTForm1::aTaskLongerThanItsBoxSaysSo()
{
    QFETCH(int, length);
    QFETCH(bool, cut);
    const QByteArray task(length, 'x');
    WidgetFixture f([&task](const QString& folder) {
        WidgetFixture::writeFile(folder + QStringLiteral("/long.txt"), task + "\r\n");
    });
    QVERIFY(f.showAndActivate());
    f.form().feltesz("long.txt");
    QString shown(std::min(length, drill::kTaskLength), QLatin1Char('x'));
    if (cut)
        shown += QLatin1Char(' ')
            + QString::fromUtf8(drill::kRestNotShown.data(), static_cast<qsizetype>(drill::kRestNotShown.size()));
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), shown);
}

void TestTForm1::fileListSelectsOneNameAndScrollsWhenFull()
{
    WidgetFixture f([](const QString& folder) {
        // Padded to two digits, q00 to q19, so that the order by name and the order by number are
        // the same.
        for (int i = 0; i < 20; ++i)
            WidgetFixture::writeFile(folder + QStringLiteral("/q%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x");
    });
    QVERIFY(f.showAndActivate());
    auto* list = f.child<QListView>("FileListBox1");
    // visualRect() is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    // In a list that allows several names, Ctrl would add row 1 to row 0 and Shift would then
    // stretch the selection to row 3. Here each click replaces the one before, and row 3 is left
    // alone.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(list->model()->index(1, 0)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      list->visualRect(list->model()->index(3, 0)).center());
    QCOMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList{list->model()->index(3, 0)});
    // Twenty names do not fit: a vertical scroll bar shows, no other.
    QVERIFY(list->verticalScrollBar()->isVisible());
    QVERIFY(!list->horizontalScrollBar()->isVisible());
}

void TestTForm1::fonts()
{
    WidgetFixture f;
    const struct {
        const char* control;
        const char* family;
    } expected[] = {{"Label5", "MS Sans Serif"},
                    {"Button1", "MS Sans Serif"},
                    {"Memo1", "Liberation Mono"},
                    {"Memo2", "Liberation Mono"}};
    for (const auto& e : expected) {
        const QWidget* w = f.child(e.control);
        // QFontInfo tells the family really used, while the font itself holds the one asked for; a
        // missing font that was silently replaced shows up this way.
        QCOMPARE(QFontInfo(w->font()).family(), QLatin1String(e.family));
        QCOMPARE(w->font().pixelSize(), 11);
    }
}

void TestTForm1::startUp()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    // The limit of 120 seconds is there from the start, before the scroll bar is touched.
    QCOMPARE(f.caption("Label6"), QStringLiteral("120"));
    for (const char* empty : {"Label8", "Label12", "Label13", "Label14", "Label15"})
        QCOMPARE(f.caption(empty), QString());
    QCOMPARE(QApplication::focusWidget(), f.child("Memo1"));
    // Showing the window does not start the countdown; posing a question does.
    QVERIFY(!f.form().timer()->isActive());
    // The saved bounds are Memo2's place in geometry_data(), and the rectangle zoom() expects the
    // pane to come back to.
    const drill::CribBounds& saved = f.state().SavedCribBounds;
    QCOMPARE(QRect(saved.Left, saved.Top, saved.Width, saved.Height), QRect(304, 176, 281, 225));
    QVERIFY(f.errors().isEmpty());
}

void TestTForm1::drillStartRunsOnce()
{
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    // A value that a fresh drill does not have: if a second activation ran the start again and
    // reset the count, the 5 would be gone.
    f.state().YesCount = 5;
    // A second window takes the activation away, so that the form can be activated once more.
    QWidget other;
    other.show();
    other.activateWindow();
    // Activation comes from the window system some time after the request. Without the wait the
    // form might not have lost it before it is asked to take it back.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    f.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.form()));
    QCOMPARE(f.state().YesCount, 5u);
}

void TestTForm1::tabOrder()
{
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    QStringList visited;
    // Begins on Memo1, which has the focus at start-up, and sends each Tab to the control that has
    // the focus by then. Eight steps end on Memo1 again, so the ring is closed, and neither text
    // pane keeps the Tab for itself.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited,
             (QStringList{QStringLiteral("Edit1"), QStringLiteral("Memo2"), QStringLiteral("FileListBox1"),
                          QStringLiteral("Button1"), QStringLiteral("Button2"), QStringLiteral("ScrollBar1"),
                          QStringLiteral("Button3"), QStringLiteral("Memo1")}));
}

void TestTForm1::fileList()
{
    WidgetFixture f([](const QString& folder) {
        // Made out of order, upper case among lower: neither the folder's
        // order nor the bytes' order is the list's.
        WidgetFixture::writeFile(folder + QStringLiteral("/E.txt"), "x");
        WidgetFixture::writeFile(folder + QStringLiteral("/D.TXT"), "x");
        threeQuestions(folder);
        // Both stay out of the list: the first begins with a dot, though it ends in .txt, and the
        // second has another extension.
        WidgetFixture::writeFile(folder + QStringLiteral("/.hidden.txt"), "x");
        WidgetFixture::writeFile(folder + QStringLiteral("/notes.md"), "x");
    });
    QVERIFY(f.showAndActivate());
    const auto* list = f.child<QListView>("FileListBox1");
    QStringList names;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        names << list->model()->index(i, 0).data().toString();
    // Upper and lower case sort together: by their bytes, D.TXT and E.txt would come before a.txt.
    QCOMPARE(names,
             (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.TXT"),
                          QStringLiteral("D.TXT"), QStringLiteral("E.txt")}));
    // Five names fit: no scroll bar.
    QVERIFY(!list->verticalScrollBar()->isVisible());
    // Filled once: a file added later never shows up.
    WidgetFixture::writeFile(f.folder() + QStringLiteral("/f.txt"), "x");
    // Hidden and shown again, because a list that was refilled on showing would now have six
    // names.
    f.form().hide();
    f.form().show();
    QCOMPARE(list->model()->rowCount(), 5);
}

void TestTForm1::fileListWithoutAThread()
{
    // No thread to be had: the window reads the folder itself when shown.
    QTemporaryDir folder;
    for (const char* name : {"b.txt", "10.txt", "a.txt", "2.txt"})
        WidgetFixture::writeFile(folder.path() + QLatin1Char('/') + QLatin1String(name), "task\r\n");
    // The form is given no path, so it is the current folder it reads. Declared after the
    // temporary folder, this object is destroyed before it.
    const CurrentFolder inFolder(folder.path());
    drill::DrillState state;
    // Errors are dropped; a failed reading shows in the list of names compared below.
    const auto ignoreErrors = [](QWidget*, const std::exception&) {};
    // A PendingNames made without arguments holds no result to wait for, which is how the form
    // learns that no thread is at work.
    TForm1 form(state, ignoreErrors, drill::PendingNames());
    form.show();
    const auto* list = form.findChild<QListView*>(QStringLiteral("FileListBox1"));
    QStringList names;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        names << list->model()->index(i, 0).data().toString();
    // Numbers in names count by their value: 2.txt comes before 10.txt, where a comparison
    // character by character would put the 1 first.
    QCOMPARE(names,
             (QStringList{QStringLiteral("2.txt"), QStringLiteral("10.txt"), QStringLiteral("a.txt"),
                          QStringLiteral("b.txt")}));
}

void TestTForm1::folderThreadsErrorGoesToTheHandler()
{
    // The thread's exception comes out of its result, taken when the window
    // is first shown: it goes to the error handler, as a handler's does.
    std::promise<std::vector<std::string>> failed;
    // The exception is in place before the form exists, so the result is ready at once and the
    // test needs no thread and no waiting.
    failed.set_exception(std::make_exception_ptr(std::runtime_error("Out of memory")));
    drill::DrillState state;
    QStringList errors;
    // The handler writes to errors by reference; errors is declared before the form and so
    // outlives it.
    TForm1 form(
        state, [&errors](QWidget*, const std::exception& e) { errors << QString::fromUtf8(e.what()); },
        failed.get_future());
    form.show();
    // Exactly one entry: the error is handed on once, and show() returns in spite of it.
    QCOMPARE(errors, QStringList{QStringLiteral("Out of memory")});
    QCOMPARE(form.findChild<QListView*>(QStringLiteral("FileListBox1"))->model()->rowCount(), 0);
}

// The start's names late, as from a share: the folder's notice and the busy
// pointer once it has taken 500 ms, and a pose meanwhile dropped, not failed
// on the empty list.
void TestTForm1::aSlowStartListingIsToldAsTheFoldersAndHoldsThePose()
{
    std::promise<std::vector<std::string>> late;
    drill::DrillState state;
    QStringList errors;
    TForm1 form(
        state, [&errors](QWidget*, const std::exception& e) { errors << QString::fromUtf8(e.what()); },
        late.get_future());
    DrivenAlarm clock;
    form.reads().setAlarm(clock.alarm());
    form.setReadGrace(std::chrono::milliseconds(0));
    form.show();
    clock.advanceTo(std::chrono::milliseconds(600));
    const QCursor* cursor = QApplication::overrideCursor();
    QVERIFY(cursor != nullptr && cursor->shape() == Qt::BusyCursor);
    const auto* notice = form.findChild<accessibility::Notice*>(QStringLiteral("ReadingNotice"));
    QCOMPARE(notice->text(), QStringLiteral(u"Olvasom a mappát…"));
    form.Button1Click();
    QVERIFY(errors.isEmpty());
    QVERIFY(!form.drill().listings().listed());
    late.set_value({"a.txt"});
    QTRY_VERIFY(form.drill().listings().listed());
    QVERIFY(!form.drill().reading());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(form.findChild<QListView*>(QStringLiteral("FileListBox1"))->model()->rowCount(), 1);
    QVERIFY(errors.isEmpty());
}

void TestTForm1::doubleClickPosesThatFile()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    // Something for posing to clear; an empty pane would prove nothing below.
    f.child<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("my answer"));
    doubleClickRow(f.form(), 1);
    QVERIFY(f.errors().isEmpty());
    // The file holds the bytes E1 and ED, which are not valid UTF-8 in this line and so arrive as
    // the Windows-1250 letters.
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral(u"Feladat árvíz"));
    QCOMPARE(f.caption("Label15"), QStringLiteral("b.txt"));
    QCOMPARE(f.child<QPlainTextEdit>("Memo1")->toPlainText(), QString());
    QVERIFY(f.form().timer()->isActive());
    // The name is kept in the state as well as in Label15; the reveal later reads the file by it.
    QCOMPARE(f.state().QuestionFileName, std::string("b.txt"));
}

void TestTForm1::longTaskShowsItsBeginning()
{
    QByteArray task = "Ford\xc3\xadtsd le magyarra:";
    while (task.size() < 2000)
        task += " the quick brown fox jumps over the lazy dog";
    WidgetFixture f([&task](const QString& folder) {
        WidgetFixture::writeFile(folder + QStringLiteral("/long.txt"), task + "\r\ncrib\r\n");
    });
    QVERIFY(f.showAndActivate());
    auto* edit = f.child<QLineEdit>("Edit1");
    // The first pass poses into a fresh box, the second into one where the learner has moved the
    // caret and selected text.
    for (int pose = 0; pose < 2; ++pose) {
        f.form().feltesz("long.txt");
        // Makes sure that the task is far too long for the box. If it fitted, its beginning would
        // show wherever the caret stood.
        QVERIFY(edit->fontMetrics().horizontalAdvance(edit->text()) > 10 * edit->width());
        QCOMPARE(edit->cursorPosition(), 0);
        QVERIFY(!edit->hasSelectedText());
        // The view follows the caret when drawn: the caret at the left edge
        // means the box shows the task's beginning.
        edit->repaint();
        // The caret's rectangle is in the box's own coordinates; less than 8 pixels from the left
        // edge leaves room for the frame and the margin, but not for text scrolled in front of the
        // caret.
        const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(caret.left() < 8, qPrintable(QString::number(caret.left())));
        // A learner who went to the end and selected gets the start again.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        // Leaves the whole task selected, so that the second pass would find the selection still
        // there if posing did not clear it.
        QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        edit->repaint();
    }
    QVERIFY(f.errors().isEmpty());
}

void TestTForm1::byteOrderMarkIsDropped_data()
{
    QTest::addColumn<QByteArray>("firstLine");
    // The mark is in octal because a hex escape would run on into the F and e of "Feladat".
    QTest::newRow("UTF-8 after the mark") << QByteArray("\357\273\277Feladat \xc3\xa1rv\xc3\xadz");
    // The mark must go whatever the encoding after it: E1 and ED make the line invalid as UTF-8,
    // and a mark left on would then be shown as three Windows-1250 characters before the task.
    QTest::newRow("Windows-1250 after the mark") << QByteArray("\357\273\277Feladat \xe1rv\xedz");
}

void TestTForm1::byteOrderMarkIsDropped()
{
    QFETCH(QByteArray, firstLine);
    WidgetFixture f([&firstLine](const QString& folder) {
        WidgetFixture::writeFile(folder + QStringLiteral("/bom.txt"), firstLine + "\r\nmegold\xc3\xa1s\r\n");
    });
    QVERIFY(f.showAndActivate());
    f.form().feltesz("bom.txt");
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral(u"Feladat árvíz"));
}

void TestTForm1::otherButtonsDoubleClickChangesNothing_data()
{
    QTest::addColumn<QString>("control");
    // The button travels as an int and is turned back into Qt::MouseButton where the click is
    // made.
    QTest::addColumn<int>("button");
    QTest::newRow("list, right button") << QStringLiteral("FileListBox1") << int(Qt::RightButton);
    QTest::newRow("list, middle button") << QStringLiteral("FileListBox1") << int(Qt::MiddleButton);
    QTest::newRow("crib pane, right button") << QStringLiteral("Memo2") << int(Qt::RightButton);
}

void TestTForm1::otherButtonsDoubleClickChangesNothing()
{
    QFETCH(QString, control);
    QFETCH(int, button);
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    auto* list = f.child<QListView>("FileListBox1");
    auto* memo2 = f.child<QPlainTextEdit>("Memo2");
    // The crib gets text so that a click which cleared or reloaded it would show.
    memo2->setPlainText(QStringLiteral("crib line\nanother"));
    // Whatever is current before the click must be current after it; the test does not depend on
    // which row that is.
    const QModelIndex current = list->currentIndex();
    if (control == QStringLiteral("FileListBox1")) {
        // The click falls on row 1, b.txt, the row that the left button poses in
        // doubleClickPosesThatFile().
        QTest::mouseDClick(list->viewport(), Qt::MouseButton(button), {},
                           list->visualRect(list->model()->index(1, 0)).center());
    } else {
        QTest::mouseDClick(memo2->viewport(), Qt::MouseButton(button), {}, QPoint(10, 5));
    }
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QString());
    QCOMPARE(f.caption("Label15"), QString());
    QVERIFY(!f.form().timer()->isActive());
    QCOMPARE(f.state().QuestionFileName, std::string());
    QCOMPARE(list->currentIndex(), current);
    // A left double-click here would enlarge the pane to the whole window, as zoom() shows.
    QCOMPARE(memo2->geometry(), QRect(304, 176, 281, 225));
    QCOMPARE(memo2->toPlainText(), QStringLiteral("crib line\nanother"));
    QVERIFY(f.errors().isEmpty());
}

void TestTForm1::randomQuestion()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    QTest::mouseClick(f.child("Button1"), Qt::LeftButton);
    QVERIFY(f.errors().isEmpty());
    const QString name = f.caption("Label15");
    // The draw is random, so all three names are right. Which task stands in Edit1 is left open
    // for the same reason: it must just not be empty, and none of the three files begins with an
    // empty line.
    QVERIFY(name == QStringLiteral("a.txt") || name == QStringLiteral("b.txt") || name == QStringLiteral("c.TXT"));
    QVERIFY(!f.child<QLineEdit>("Edit1")->text().isEmpty());
    QVERIFY(f.form().timer()->isActive());
}

void TestTForm1::roundsShowInTheTitleAndEndInABox()
{
    const QString window = QStringLiteral("Tudod a Vartonit?");
    const auto progress = [&](int round, int posed) {
        return window + QStringLiteral(u" – %1. kör: %2 / 3").arg(round).arg(posed);
    };
    {
        // A plain start never changes the title.
        WidgetFixture f(threeQuestions);
        QVERIFY(f.showAndActivate());
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(f.child("Button1"), Qt::LeftButton);
        QCOMPARE(f.form().windowTitle(), window);
        QVERIFY(f.errors().isEmpty());
    }
    WidgetFixture f(threeQuestions);
    f.state().round.emplace();
    QVERIFY(f.showAndActivate());
    QTRY_COMPARE(f.form().windowTitle(), progress(1, 0));
    QSet<QString> posed;
    for (int i = 1; i <= 3; ++i) {
        QTest::mouseClick(f.child("Button1"), Qt::LeftButton);
        QCOMPARE(f.form().windowTitle(), progress(1, i));
        posed << f.caption("Label15");
    }
    QCOMPARE(posed.size(), 3);
    withModal([&] { QTest::mouseClick(f.child("Button1"), Qt::LeftButton); },
              [&](QWidget* modal) {
                  auto* box = qobject_cast<QMessageBox*>(modal);
                  QVERIFY(box != nullptr);
                  QCOMPARE(box->windowTitle(), window);
                  QCOMPARE(box->text(), QStringLiteral(u"Kör vége: 0 / 3 megoldva. A következő körben 3 feladat."));
                  QCOMPARE(box->icon(), QMessageBox::Information);
                  QCOMPARE(buttonTexts(*box), QStringList{QStringLiteral("OK")});
                  QVERIFY2(box->width() >= titleRoom(*box), qPrintable(QString::number(box->width())));
                  // The round moves on once the box is closed.
                  QCOMPARE(f.form().windowTitle(), progress(1, 3));
                  QTest::keyClick(box, Qt::Key_Return);
              });
    QCOMPARE(f.form().windowTitle(), progress(2, 1));
    QVERIFY(f.errors().isEmpty());
}

void TestTForm1::emptyListGivesIndexError()
{
    // No function to fill the folder is given, so the list stays empty.
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    QTest::mouseClick(f.child("Button1"), Qt::LeftButton);
    // The number in the message is the index that was tried: 0 for the draw from an empty list.
    QCOMPARE(f.errors(), QStringList{QStringLiteral("List index out of bounds (0)")});
    // A double-click on the empty list has no current item to pose.
    auto* list = f.child<QListView>("FileListBox1");
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // The errors add up in the fixture, so the first is still in front. The second names -1, the
    // row of an item that does not exist.
    QCOMPARE(
        f.errors(),
        (QStringList{QStringLiteral("List index out of bounds (0)"), QStringLiteral("List index out of bounds (-1)")}));
    QVERIFY(!f.form().timer()->isActive());
}

void TestTForm1::failedReadTouchesNoControl()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    // Poses a.txt first, so that there is a task, a name and a running countdown for the failure
    // to leave alone.
    doubleClickRow(f.form(), 0);
    f.child<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("answer"));
    // The list is filled once, so row 1 still names b.txt after the file is gone.
    QVERIFY(QFile::remove(f.folder() + QStringLiteral("/b.txt")));
    doubleClickRow(f.form(), 1);
    QCOMPARE(f.errors(), QStringList{QStringLiteral("File not found")});
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral("Task A"));
    QCOMPARE(f.caption("Label15"), QStringLiteral("a.txt"));
    QCOMPARE(f.child<QPlainTextEdit>("Memo1")->toPlainText(), QStringLiteral("answer"));
    // The name is stored before the file is read: after the failure the state says b.txt while the
    // controls still show a.txt. Code that uses the name must reckon with that.
    QCOMPARE(f.state().QuestionFileName, std::string("b.txt"));
    // The countdown of the question before goes on.
    QVERIFY(f.form().timer()->isActive());
}

void TestTForm1::countdownToRedZero()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    // A limit of 2 reaches zero in three ticks; it must be set before feltesz, which takes it
    // over.
    f.child<QScrollBar>("ScrollBar1")->setValue(2);
    f.form().feltesz("a.txt");
    auto* label8 = f.child<QLabel>("Label8");
    // Both colours are read before the first tick, so the comparisons below hold in any palette.
    const QColor face = f.form().palette().color(QPalette::Window);
    const QColor text = label8->palette().color(QPalette::WindowText);
    QStringList shown;
    for (int tick = 0; tick < 3; ++tick) {
        f.form().Timer1Timer(); // driven, not waited for
        // A tick shows the count first and lowers it afterwards, so the first one shows the full
        // limit: 2, 1, 0. The third turns the background red and stops the timer.
        shown << label8->text();
        QCOMPARE(label8->palette().color(QPalette::Window), tick < 2 ? face : QColor(Qt::red));
    }
    QCOMPARE(shown, (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")}));
    QVERIFY(!f.form().timer()->isActive());
    // Red background, not red text.
    QCOMPARE(label8->palette().color(QPalette::WindowText), text);
    // The label fits its width to the new caption, so the red patch is as wide as the one digit.
    QCOMPARE(label8->width(), label8->fontMetrics().horizontalAdvance(QStringLiteral("0")));
    // The label paints its whole rectangle red on the window, not only its
    // palette; a grab of the label alone would paint its background anyway.
    const QImage window = f.form().grab().toImage();
    // The corner belongs to the background, not to the digit.
    QCOMPARE(window.pixelColor(label8->geometry().bottomRight()), QColor(Qt::red));
}

void TestTForm1::reposingKeepsTheTimersRhythm()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    QTimer* timer = f.form().timer();
    f.form().feltesz("a.txt");
    // The first tick a second after posing, and every tick to the
    // millisecond: a coarse timer may be 5 % off over a countdown.
    const int first = timer->remainingTime();
    // The lower bound leaves a slow machine up to half a second between the start and this
    // reading.
    QVERIFY2(first > 500 && first <= 1000, qPrintable(QString::number(first)));
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    // Part of the second gone, so that a restart would show as time gained.
    QVERIFY(QTest::qWaitFor([timer] { return timer->remainingTime() <= timer->interval() - 10; }));
    // At least 10 ms below the full interval, by the wait above.
    const int left = timer->remainingTime();
    f.form().feltesz("b.txt");
    QVERIFY(timer->isActive());
    // On a timer that runs on, the remaining time can just fall. A restart would put it back to
    // the full interval, at least 10 ms more than left.
    QVERIFY2(timer->remainingTime() <= left, "the next tick comes later than the current second ends");
    // The count begins anew at 120 even though the timer is not restarted.
    QCOMPARE(f.state().SecondsLeft, 120);
}

void TestTForm1::scrollBarChangesLabel6Only()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    f.form().feltesz("a.txt");
    // One tick, so that Label8 has a number that the scroll bar could wrongly change.
    f.form().Timer1Timer();
    auto* bar = f.child<QScrollBar>("ScrollBar1");
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(f.caption("Label6"), QStringLiteral("121"));
    QTest::keyClick(bar, Qt::Key_Left);
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(f.caption("Label6"), QStringLiteral("119"));
    // Label8 and the count are as the tick left them: it showed 120 and then took one off.
    QCOMPARE(f.caption("Label8"), QStringLiteral("120"));
    QCOMPARE(f.state().SecondsLeft, 119);
}

// Whether the read finishes inside the click or later, what is typed after
// it is in the new task's pane, and all that was typed stays when it fails.
void TestTForm1::typingAfterAPosesClickIsKept()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    f.form().setReadGrace(std::chrono::milliseconds(0));
    auto* memo1 = f.child<QPlainTextEdit>("Memo1");
    memo1->setFocus();
    QTest::keyClicks(memo1, QStringLiteral("old answer"));
    doubleClickRow(f.form(), 0);
    QTest::keyClicks(memo1, QStringLiteral("abx"));
    QTest::keyClick(memo1, Qt::Key_Backspace);
    QTest::keyClick(memo1, Qt::Key_C);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral(u"é"));
    QApplication::sendEvent(memo1, &commit);
    QTRY_VERIFY(!f.form().drill().reading());
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral("Task A"));
    QCOMPARE(memo1->toPlainText(), QStringLiteral(u"abcé"));
    QVERIFY(f.errors().isEmpty());

    QVERIFY(QFile::remove(f.folder() + QStringLiteral("/b.txt")));
    doubleClickRow(f.form(), 1);
    QTest::keyClicks(memo1, QStringLiteral(" more"));
    QTRY_VERIFY(!f.form().drill().reading());
    QCOMPARE(f.errors(), QStringList{QStringLiteral("File not found")});
    QCOMPARE(memo1->toPlainText(), QStringLiteral(u"abcé more"));
}

// A read that a test holds, as a hung share would.
struct HeldRead {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    drill::Reads::Read read() const
    {
        return [released = released] { released.wait(); };
    }
};

void TestTForm1::escLeavesAPendingRead()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    f.form().setReadGrace(std::chrono::milliseconds(0));
    auto* memo1 = f.child<QPlainTextEdit>("Memo1");
    memo1->setFocus();
    // No shortcut of the program's own while nothing is read.
    for (const QShortcut* shortcut : f.form().findChildren<QShortcut*>())
        QVERIFY(!shortcut->isEnabled());
    HeldRead held;
    bool finished = false;
    f.form().reads().start(
        held.read(), [&finished](std::exception_ptr) { finished = true; }, drill::Reads::Kind::Reveal);
    QVERIFY(f.form().drill().reading());
    QTest::keyClick(memo1, Qt::Key_Escape);
    QVERIFY(!f.form().drill().reading());
    for (const QShortcut* shortcut : f.form().findChildren<QShortcut*>())
        QVERIFY(!shortcut->isEnabled());
    held.release.set_value();
    QTRY_COMPARE(f.form().reads().leftBehind(), std::size_t{0});
    QVERIFY(!finished);
    QVERIFY(f.errors().isEmpty());
}

void TestTForm1::readingIsToldOnlyOnceAReadHasTaken500ms_data()
{
    QTest::addColumn<int>("took");
    QTest::addColumn<bool>("told");
    QTest::newRow("100 ms") << 100 << false;
    QTest::newRow("600 ms") << 600 << true;
}

void TestTForm1::readingIsToldOnlyOnceAReadHasTaken500ms()
{
    QFETCH(int, took);
    QFETCH(bool, told);
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    DrivenAlarm clock;
    f.form().reads().setAlarm(clock.alarm());
    f.form().setReadGrace(std::chrono::milliseconds(0));
    auto* notice = f.form().findChild<accessibility::Notice*>(QStringLiteral("ReadingNotice"));
    QVERIFY(notice != nullptr);
    HeldRead held;
    f.form().reads().start(held.read(), [](std::exception_ptr) {}, drill::Reads::Kind::Pose);
    clock.advanceTo(std::chrono::milliseconds(took));
    const QCursor* cursor = QApplication::overrideCursor();
    QCOMPARE(cursor != nullptr && cursor->shape() == Qt::BusyCursor, told);
    QCOMPARE(notice->text(), told ? QStringLiteral(u"Olvasom a fájlt… Esc: mégse") : QString());
    held.release.set_value();
    QTRY_VERIFY(!f.form().drill().reading());
    clock.advanceTo(std::chrono::seconds(1));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(notice->text(), told ? QStringLiteral(u"Olvasom a fájlt… Esc: mégse") : QString());
}

void TestTForm1::reveal()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    // Before the first question there is nothing to read.
    QTest::mouseClick(f.child("Button2"), Qt::LeftButton);
    // Button2 pressed with no file to read ends as an error for the handler, and the window stays
    // usable.
    QCOMPARE(f.errors(), QStringList{QStringLiteral("I/O error 6")});
    // Cleared so that the check after the next reveal sees new errors alone.
    f.errors().clear();
    // Posed by a double-click, which also stores the file's name for the reveal.
    doubleClickRow(f.form(), 0);
    f.form().Timer1Timer();
    QTest::mouseClick(f.child("Button2"), Qt::LeftButton);
    QVERIFY(f.errors().isEmpty());
    // Looking at the crib ends the countdown, and Label8 keeps the last number it showed.
    QVERIFY(!f.form().timer()->isActive());
    QCOMPARE(f.caption("Label8"), QStringLiteral("120"));
    // The task line is left out, and each crib line ends with a line feed, the last one too.
    QCOMPARE(f.child<QPlainTextEdit>("Memo2")->toPlainText(), QStringLiteral("A1\nA2\n"));
    // A second reveal replaces the text; if it appended, A1 and A2 would stand there twice.
    QTest::mouseClick(f.child("Button2"), Qt::LeftButton);
    QCOMPARE(f.child<QPlainTextEdit>("Memo2")->toPlainText(), QStringLiteral("A1\nA2\n"));
}

void TestTForm1::revealShowsAnInnerLineFeedAsABlank()
{
    WidgetFixture f([](const QString& folder) {
        // The line feed after "one" has no carriage return before it, so it does not end the line.
        WidgetFixture::writeFile(folder + QStringLiteral("/w.txt"), "Task\r\none\ntwo\r\nthree\r\n");
    });
    QVERIFY(f.showAndActivate());
    f.form().feltesz("w.txt");
    // Set by hand: feltesz is called directly, so no double-click has stored the name that
    // Button2Click reads by.
    f.state().QuestionFileName = "w.txt";
    f.form().Button2Click();
    QVERIFY(f.errors().isEmpty());
    const auto* memo2 = f.child<QPlainTextEdit>("Memo2");
    QCOMPARE(memo2->toPlainText(), QStringLiteral("one two\nthree\n"));
    // Three blocks: "one two", "three" and the empty one after the last line feed. Had the inner
    // line feed split the line, there would be four.
    QCOMPARE(memo2->document()->blockCount(), 3);
}

void TestTForm1::posesSendTheFocusToTheAnswerPane_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QStringList>("errors");
    const QStringList none;
    QTest::newRow("a click on Új felcsi") << "click" << none;
    QTest::newRow("Space on Új felcsi") << "space" << none;
    QTest::newRow("Enter on Új felcsi") << "enter" << none;
    QTest::newRow("a double-click on a name") << "double-click" << none;
    QTest::newRow("Enter on a name") << "list enter" << none;
    QTest::newRow("a name gone") << "gone" << QStringList{QStringLiteral("File not found")};
    QTest::newRow("Enter with no name current")
        << "none current" << QStringList{QStringLiteral("List index out of bounds (-1)")};
}

void TestTForm1::posesSendTheFocusToTheAnswerPane()
{
    QFETCH(QString, way);
    QFETCH(QStringList, errors);
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    auto* button = f.child("Button1");
    auto* list = f.child<QListView>("FileListBox1");
    auto* answer = f.child<QPlainTextEdit>("Memo1");
    if (way == QLatin1String("click")) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (way == QLatin1String("space") || way == QLatin1String("enter")) {
        button->setFocus();
        QTest::keyClick(button, way == QLatin1String("space") ? Qt::Key_Space : Qt::Key_Return);
    } else if (way == QLatin1String("double-click")) {
        doubleClickRow(f.form(), 1);
    } else if (way == QLatin1String("gone")) {
        QVERIFY(QFile::remove(f.folder() + QStringLiteral("/b.txt")));
        doubleClickRow(f.form(), 1);
    } else {
        list->setFocus();
        list->setCurrentIndex(way == QLatin1String("list enter") ? list->model()->index(1, 0) : QModelIndex());
        QTest::keyClick(list, Qt::Key_Return);
    }
    QCOMPARE(f.errors(), errors);
    QCOMPARE(QApplication::focusWidget(), answer);
    // The answer typed at once, its Space a space and not another pose.
    const QString task = f.child<QLineEdit>("Edit1")->text();
    f.state().SecondsLeft = 7;
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5 mol"));
    QCOMPARE(answer->toPlainText(), QStringLiteral("5 mol"));
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), task);
    QCOMPARE(f.state().SecondsLeft, 7);
}

void TestTForm1::altF4ClosesTheWindow()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    // A held key closes nothing more than its first press did.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier, QString(), true);
    QApplication::sendEvent(f.child("Memo1"), &repeated);
    QVERIFY(f.form().isVisible());
    QTest::keyClick(f.child("Memo1"), Qt::Key_F4, Qt::AltModifier);
    QVERIFY(!f.form().isVisible());
}

void TestTForm1::confirmDialogLooksRight()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    f.form().feltesz("a.txt");
    // Away from the centre, where a box centred on its window would show.
    f.form().move(0, 0);
    QCOMPARE(f.form().frameGeometry().topLeft(), QPoint(0, 0));
    withModal([&] { QTest::mouseClick(f.child("Button3"), Qt::LeftButton); },
              [&](QWidget* modal) {
                  auto* box = qobject_cast<QMessageBox*>(modal);
                  QVERIFY(box != nullptr);
                  QCOMPARE(box->windowTitle(), QStringLiteral("Confirm"));
                  QCOMPARE(box->text(), QStringLiteral(u"Hibátlanul megoldottad?"));
                  QCOMPARE(box->icon(), QMessageBox::Question);
                  QCOMPARE(buttonTexts(*box),
                           (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}));
                  QCOMPARE(box->defaultButton()->text(), QStringLiteral("&Yes"));
                  // The box takes the focus once it is activated, which a
                  // slow run may see a moment after the box is shown.
                  QTRY_COMPARE(QApplication::focusWidget(), box->defaultButton());
                  // Room for its title beside a window manager's buttons.
                  QVERIFY2(box->width() >= titleRoom(*box), qPrintable(QString::number(box->width())));
                  // Centred on the screen; the countdown goes on meanwhile.
                  const QRect screen = box->screen()->geometry();
                  QVERIFY(qAbs(box->frameGeometry().center().x() - screen.center().x()) <= 1);
                  QVERIFY(qAbs(box->frameGeometry().center().y() - screen.center().y()) <= 1);
                  QVERIFY(f.form().timer()->isActive());
                  box->close();
              });
    QCOMPARE(f.caption("Label12"), QStringLiteral("0"));
}

void TestTForm1::confirmAnswers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("percent");
    // clang-format off
    QTest::newRow("Enter presses the focused Yes") << int(Qt::Key_Return) << 0 << "1" << "0" << "100";
    QTest::newRow("Esc is Cancel") << int(Qt::Key_Escape) << 0 << "0" << "0" << "";
    QTest::newRow("Y is Yes") << int(Qt::Key_Y) << 0 << "1" << "0" << "100";
    QTest::newRow("N is No") << int(Qt::Key_N) << 0 << "0" << "1" << "0";
    QTest::newRow("Alt+Y is Yes") << int(Qt::Key_Y) << int(Qt::AltModifier) << "1" << "0" << "100";
    QTest::newRow("Alt+N is No") << int(Qt::Key_N) << int(Qt::AltModifier) << "0" << "1" << "0";
    QTest::newRow("close box is Cancel") << 0 << 0 << "0" << "0" << "";
    QTest::newRow("Alt+F4 is Cancel") << int(Qt::Key_F4) << int(Qt::AltModifier) << "0" << "0" << "";
    // clang-format on
}

void TestTForm1::confirmAnswers()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    QFETCH(QString, percent);
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    withModal([&] { QTest::mouseClick(f.child("Button3"), Qt::LeftButton); },
              [&](QWidget* box) {
                  QVERIFY(QTest::qWaitForWindowActive(box));
                  if (key == 0)
                      box->close();
                  else
                      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                  // Closed by the key itself, not by withModal (a mnemonic
                  // presses its button a moment later).
                  if (key == Qt::Key_F4)
                      QVERIFY(!box->isVisible());
              });
    QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    QCOMPARE(f.caption("Label12"), yes);
    QCOMPARE(f.caption("Label13"), no);
    QCOMPARE(f.caption("Label14"), percent);
}

void TestTForm1::zoom_data()
{
    // What happens between the two double-clicks, as a word that zoom() compares; the empty one
    // means nothing.
    QTest::addColumn<QString>("between");
    QTest::newRow("nothing between the double-clicks") << QString();
    QTest::newRow("posing while enlarged") << QStringLiteral("pose");
    QTest::newRow("revealing while enlarged") << QStringLiteral("reveal");
}

void TestTForm1::zoom()
{
    QFETCH(QString, between);
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    f.form().feltesz("a.txt");
    // Needed by Button2Click, since posing through feltesz alone is no double-click on the list.
    f.state().QuestionFileName = "a.txt";
    f.form().Button2Click();
    auto* memo2 = f.child<QPlainTextEdit>("Memo2");
    // Block 1 is "A2". Two pixels to the right of the caret's place before it lies the word
    // itself, where a double-click in a Qt text pane selects the word.
    const QPoint onWord =
        memo2->cursorRect(QTextCursor(memo2->document()->findBlockByNumber(1))).center() + QPoint(2, 0);

    QTest::mouseDClick(memo2->viewport(), Qt::LeftButton, {}, onWord);
    // The whole client area, the 589 by 409 that window() checks.
    QCOMPARE(memo2->geometry(), QRect(0, 0, 589, 409));
    // The double-click's usual effect must not remain: no word selected, and the caret at the
    // beginning of the text.
    QVERIFY(!memo2->textCursor().hasSelection());
    QCOMPARE(memo2->textCursor().position(), 0);
    // Above every other control.
    for (const char* other : {"Button1", "Edit1", "FileListBox1", "Memo1", "ScrollBar1"}) {
        const QWidget* w = f.child(other);
        // childAt() gives the innermost widget under the point, which for the enlarged pane is
        // mostly its viewport; that is why a child of memo2 counts as well.
        const QWidget* top = f.form().childAt(w->geometry().center());
        QVERIFY2(top == memo2 || memo2->isAncestorOf(top), other);
    }

    if (between == QStringLiteral("pose")) {
        // Posing empties the crib, but the pane stays enlarged.
        f.form().feltesz("b.txt");
        QCOMPARE(memo2->toPlainText(), QString());
    } else if (between == QStringLiteral("reveal")) {
        // The same file is read again, so the text is the same and the size is untouched.
        f.form().Button2Click();
        QCOMPARE(memo2->toPlainText(), QStringLiteral("A1\nA2\n"));
    }
    QCOMPARE(memo2->geometry(), QRect(0, 0, 589, 409));

    // A fixed point in the corner, because after posing the pane has no text to aim at.
    QTest::mouseDClick(memo2->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // Back to the bounds saved at start-up, whatever was done in between.
    QCOMPARE(memo2->geometry(), QRect(304, 176, 281, 225));
    QVERIFY(!memo2->textCursor().hasSelection());
    QCOMPARE(memo2->textCursor().position(), 0);
    QCOMPARE(f.child("Button1")->geometry(), QRect(16, 80, 75, 25));
    QVERIFY(f.errors().isEmpty());
}

// A crib of megabytes comes in steps: clicks stay dropped and the pane takes
// no typing until all of it is in, and its start is told once, then.
void TestTForm1::aLongCribIsShownInStepsThatTakeNoTyping()
{
    QByteArray crib;
    for (int line = 0; line < 200000; ++line)
        crib += "line " + QByteArray::number(line) + " of a long crib\r\n";
    WidgetFixture f([&crib](const QString& folder) {
        WidgetFixture::writeFile(folder + QStringLiteral("/long.txt"), "Task\r\n" + crib);
    });
    QVERIFY(f.showAndActivate());
    auto* memo2 = f.child<QPlainTextEdit>("Memo2");
    auto* notice = f.form().findChild<accessibility::Notice*>(QStringLiteral("CribNotice"));
    doubleClickRow(f.form(), 0);
    QTest::mouseClick(f.child("Button2"), Qt::LeftButton);
    QVERIFY(f.form().drill().reading());
    QVERIFY(!memo2->toPlainText().isEmpty());
    QCOMPARE(notice->text(), QString());
    memo2->setFocus();
    QTest::keyClicks(memo2, QStringLiteral("typed"));
    // Dropped: no confirm box opens.
    QTest::mouseClick(f.child("Button3"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!f.form().drill().reading(), 30000);
    QString whole = QString::fromLatin1(crib);
    whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(memo2->toPlainText(), whole);
    QVERIFY(notice->text().startsWith(QStringLiteral("Itt lesz a puska: line 0 of a long crib")));
    QVERIFY(!memo2->isReadOnly());
    QVERIFY(f.errors().isEmpty());
}

void TestTForm1::aCribOfAnyShapeGoesInInBoundedSteps_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    const QByteArray words = "\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91 t\xc3\xbck\xc3\xb6rf\xc3\xbar\xc3\xb3g\xc3\xa9p ";
    QTest::newRow("one line of 3 MB") << QByteArrayList{words.repeated(3'000'000 / words.size())};
    // A run without a blank, a line of characters of two UTF-16 units, and
    // one of exactly the most characters that stays one pane line.
    QTest::newRow("a few long lines") << QByteArrayList{QByteArray(700'000, 'x'),
                                                        "short",
                                                        words.repeated(20'000),
                                                        QByteArray("\xf0\x9f\x98\x80").repeated(100'000),
                                                        QByteArray(drill::kLongestCribLine, 'y'),
                                                        ""};
    QByteArrayList ordinary;
    for (int line = 0; line < 100'000; ++line)
        ordinary << "line " + QByteArray::number(line) + " of an ordinary crib";
    QTest::newRow("ordinary lines") << ordinary;
}

// Driven step by step: each puts in no more than its bytes and the line it
// ends in, no pane line is longer than the most, and the lines of the file
// come back whole from the pane's lines, as each is cut only when longer.
void TestTForm1::aCribOfAnyShapeGoesInInBoundedSteps()
{
    QFETCH(QByteArrayList, lines);
    WidgetFixture f([&lines](const QString& folder) {
        WidgetFixture::writeFile(folder + QStringLiteral("/q.txt"), "Task\r\n" + lines.join("\r\n") + "\r\n");
    });
    QVERIFY(f.showAndActivate());
    auto* memo2 = f.form().findChild<CribPane*>(QStringLiteral("Memo2"));
    auto* notice = f.form().findChild<accessibility::Notice*>(QStringLiteral("CribNotice"));
    DrivenSteps steps(*memo2);
    doubleClickRow(f.form(), 0);
    QTest::mouseClick(f.child("Button2"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!steps.waiting.empty(), 30000);
    const QTextDocument& pane = *memo2->document();
    const int longestBlock = static_cast<int>(drill::kLongestCribLine) + 1;
    // An empty document holds its last block's separator.
    qsizetype before = 1;
    QTextBlock unchecked = pane.firstBlock();
    int step = 0;
    for (;; ++step) {
        const std::size_t most = step == 0 ? CribPane::kFirstStepBytes : CribPane::kStepBytes;
        const qsizetype in = pane.characterCount();
        QVERIFY2(in - before <= static_cast<qsizetype>(most + CribPane::kPieceBytes + 3 * drill::kLongestCribLine),
                 qPrintable(QStringLiteral("step %1 put in %2").arg(step).arg(in - before)));
        for (QTextBlock block = unchecked; block.isValid(); block = block.next())
            QVERIFY2(block.length() <= longestBlock, qPrintable(QString::number(block.length())));
        before = in;
        unchecked = pane.lastBlock();
        if (!memo2->filling())
            break;
        QVERIFY(memo2->isReadOnly());
        QVERIFY(f.form().drill().reading());
        QCOMPARE(notice->text(), QString());
        QCOMPARE(steps.waiting.size(), std::size_t{1});
        steps.runNext();
    }
    QVERIFY(step >= 2);
    QVERIFY(steps.waiting.empty());
    QVERIFY(!f.form().drill().reading());
    QVERIFY(!memo2->isReadOnly());
    QVERIFY(notice->text().startsWith(QStringLiteral("Itt lesz a puska:")));

    QTextBlock block = pane.firstBlock();
    for (const QByteArray& bytes : lines) {
        const QString line = QString::fromUtf8(bytes);
        QString joined;
        do {
            QVERIFY(block.isValid());
            // A pane line of a longer line is half the most at least.
            if (!joined.isEmpty())
                QVERIFY(block.previous().length() > longestBlock / 2);
            joined += block.text();
            block = block.next();
        } while (joined.size() < line.size());
        QCOMPARE(joined, line);
    }
    // The empty one after the last line break.
    QCOMPARE(block, pane.lastBlock());
    QCOMPARE(block.length(), 1);
    QVERIFY(f.errors().isEmpty());
}

void TestTForm1::aFillEndsAtEscOrAPose_data()
{
    QTest::addColumn<bool>("atLastStep");
    QTest::addColumn<bool>("pose");
    QTest::newRow("Esc at the first step") << false << false;
    QTest::newRow("Esc at the last step") << true << false;
    QTest::newRow("a pose at the first step") << false << true;
    QTest::newRow("a pose at the last step") << true << true;
}

// Esc keeps what is in, with the line of a capped crib after it, and ends
// the reveal; a pose is taken at once, and empties the pane for its task.
void TestTForm1::aFillEndsAtEscOrAPose()
{
    QFETCH(bool, atLastStep);
    QFETCH(bool, pose);
    QByteArray crib;
    for (int line = 0; line < 100'000; ++line)
        crib += "line " + QByteArray::number(line) + " of a crib that goes in in steps\r\n";
    WidgetFixture f([&crib](const QString& folder) {
        WidgetFixture::writeFile(folder + QStringLiteral("/q.txt"), "Task\r\n" + crib);
    });
    QVERIFY(f.showAndActivate());
    auto* memo2 = f.form().findChild<CribPane*>(QStringLiteral("Memo2"));
    auto* notice = f.form().findChild<accessibility::Notice*>(QStringLiteral("CribNotice"));
    DrivenSteps steps(*memo2);
    doubleClickRow(f.form(), 0);
    f.form().timer()->stop();
    f.child<QLineEdit>("Edit1")->setText(QStringLiteral("changed"));
    QTest::mouseClick(f.child("Button2"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!steps.waiting.empty(), 30000);
    const qsizetype whole = crib.size() - crib.count('\r');
    if (atLastStep) {
        // A driven step puts its bytes in whatever the time: the next is the
        // last once no more than those are left.
        while (whole - memo2->document()->characterCount() + 1 > static_cast<qsizetype>(CribPane::kStepBytes))
            steps.runNext();
    }
    QCOMPARE(steps.waiting.size(), std::size_t{1});
    const QString in = memo2->toPlainText();
    QVERIFY(in.size() < whole);
    QVERIFY(in.endsWith(QLatin1Char('\n')));
    if (pose)
        QTest::mouseClick(f.child("Button1"), Qt::LeftButton);
    else
        QTest::keyClick(f.child("Memo1"), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!f.form().drill().reading(), 30000);
    QVERIFY(!memo2->filling());
    QVERIFY(!memo2->isReadOnly());
    // A step still queued finds its fill ended.
    steps.runNext();
    if (pose) {
        QCOMPARE(memo2->toPlainText(), QString());
        QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral("Task"));
        QVERIFY(f.form().timer()->isActive());
        QCOMPARE(QApplication::focusWidget(), f.child("Memo1"));
    } else {
        const QString notShown =
            QString::fromUtf8(drill::kRestNotShown.data(), static_cast<qsizetype>(drill::kRestNotShown.size()));
        QCOMPARE(memo2->toPlainText(), in + notShown + QLatin1Char('\n'));
        QVERIFY(notice->text().startsWith(QStringLiteral("Itt lesz a puska: line 0 of a crib")));
        QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral("changed"));
        QVERIFY(!f.form().timer()->isActive());
    }
    for (const QShortcut* shortcut : f.form().findChildren<QShortcut*>())
        QVERIFY(!shortcut->isEnabled());
    QVERIFY(f.errors().isEmpty());
}

void TestTForm1::wrapIsChosenOnceForTheWholeCrib_data()
{
    QTest::addColumn<QByteArray>("lastLine");
    QTest::addColumn<bool>("anywhere");
    const QByteArray run(300, 'x');
    QTest::newRow("words") << QByteArray("short words only") << false;
    QTest::newRow("a run of 300") << run << true;
    QTest::newRow("300 with a no-break space") << run.left(150) + "\xc2\xa0" + run.left(150) << true;
    QTest::newRow("300 with an em space") << run.left(150) + "\xe2\x80\x83" + run.left(150) << false;
    // 200 characters in 400 bytes: a run is counted in characters.
    QTest::newRow("200 accented") << QByteArray("\xc3\xa1").repeated(200) << false;
}

// Chosen before the first step, for what the last step brings too.
void TestTForm1::wrapIsChosenOnceForTheWholeCrib()
{
    QFETCH(QByteArray, lastLine);
    QFETCH(bool, anywhere);
    const QByteArray words = QByteArray("a few words on a line\r\n").repeated(100000);
    WidgetFixture f([&](const QString& folder) {
        WidgetFixture::writeFile(folder + QStringLiteral("/q.txt"), "Task\r\n" + words + lastLine + "\r\n");
    });
    QVERIFY(f.showAndActivate());
    auto* memo2 = f.child<QPlainTextEdit>("Memo2");
    doubleClickRow(f.form(), 0);
    QTest::mouseClick(f.child("Button2"), Qt::LeftButton);
    QVERIFY(f.form().drill().reading());
    const QTextOption::WrapMode mode = anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    QCOMPARE(memo2->wordWrapMode(), mode);
    QTRY_VERIFY_WITH_TIMEOUT(!f.form().drill().reading(), 30000);
    QCOMPARE(memo2->wordWrapMode(), mode);
    // The pane's last line is the empty one after the last line break.
    QCOMPARE(memo2->document()->lastBlock().previous().text(), QString::fromUtf8(lastLine));
}

// Makes the QApplication that the widgets need before it runs the slots. The moc output is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestTForm1)
#include "test_tform1.moc"
