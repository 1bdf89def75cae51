// A whole session of the real program, started as main() starts it and
// driven from inside its event loop: several questions, reveals, judgements,
// the zoom, the countdown and an error box. Run in a folder of question
// files by nothing_written.sh, which watches what it does to the files.
#include "app/application.h"
#include "tests/double_click.h"
#include "ui/tform1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

int failures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

TForm1* findWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TForm1*>(widget))
            return form;
    return nullptr;
}

template <typename T = QWidget>
T* child(TForm1* form, const char* name)
{
    return form->findChild<T*>(QLatin1String(name));
}

// Does trigger, which opens a modal dialog, and presses the dialog's button
// once it shows; gives back the dialog's text.
QString answerDialog(const char* dialogName, const std::function<QAbstractButton*(QMessageBox*)>& button,
                     const std::function<void()>& trigger)
{
    QString text;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || seen)
            return;
        seen = true;
        poll.stop();
        check(box->objectName() == QLatin1String(dialogName), "the expected dialog shows");
        text = box->text();
        QTest::mouseClick(button(box), Qt::LeftButton);
    });
    poll.start();
    trigger();
    check(seen, "a dialog was shown");
    return text;
}

void judge(TForm1* form, const char* answer)
{
    answerDialog(
        "ConfirmBox", [answer](QMessageBox* box) { return box->findChild<QAbstractButton*>(QLatin1String(answer)); },
        [form] { QTest::mouseClick(child(form, "Button3"), Qt::LeftButton); });
}

void drive()
{
    TForm1* form = findWindow();
    check(form != nullptr, "the window is there");
    if (form == nullptr) {
        QApplication::exit(1);
        return;
    }
    check(QTest::qWaitFor([form] { return form->hasActivated(); }), "drill start ran");
    auto* task = child<QLineEdit>(form, "Edit1");
    auto* answer = child<QPlainTextEdit>(form, "Memo1");
    auto* crib = child<QPlainTextEdit>(form, "Memo2");
    const int rows = child<QListView>(form, "FileListBox1")->model()->rowCount();
    check(rows >= 3, "the folder's questions are listed");

    // A reveal before the first question: the error box.
    const QString error = answerDialog(
        "ErrorBox", [](QMessageBox* box) { return box->button(QMessageBox::Ok); },
        [form] { QTest::mouseClick(child(form, "Button2"), Qt::LeftButton); });
    check(error == QLatin1String("I/O error 6."), "the error box tells what failed");

    child<QScrollBar>(form, "ScrollBar1")->setValue(1);
    int yes = 0;
    int no = 0;
    for (int row = 0; row < rows; ++row) {
        doubleClickRow(*form, row);
        check(form->timer()->isActive() && !task->text().isEmpty(), "a question is posed");
        QTest::keyClicks(answer, QStringLiteral("my answer"));
        form->Timer1Timer();
        QTest::mouseClick(child(form, "Button2"), Qt::LeftButton);
        check(!form->timer()->isActive() && !crib->toPlainText().isEmpty(), "the reveal shows the crib");
        // Zoom in and out again.
        QTest::mouseDClick(crib->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        check(crib->geometry() == form->rect(), "the crib pane zooms");
        QTest::mouseDClick(crib->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        check(crib->geometry() != form->rect(), "the crib pane goes back");
        const char* verdict = row % 3 == 0 ? "Yes" : row % 3 == 1 ? "No" : "Cancel";
        judge(form, verdict);
        yes += row % 3 == 0;
        no += row % 3 == 1;
    }
    check(child<QLabel>(form, "Label12")->text() == QString::number(yes), "yes answers are tallied");
    check(child<QLabel>(form, "Label13")->text() == QString::number(no), "no answers are tallied");

    QTest::mouseClick(child(form, "Button1"), Qt::LeftButton);
    check(!child<QLabel>(form, "Label15")->text().isEmpty(), "a random question is posed");
    // The countdown runs out on the clock's own ticks.
    check(QTest::qWaitFor([form] { return !form->timer()->isActive(); }, 15000), "the countdown runs out");
    check(child<QLabel>(form, "Label8")->text() == QLatin1String("0"), "the countdown ends at 0");
    QApplication::quit();
}

void driveOnceRunning()
{
    QTimer::singleShot(0, drive);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(driveOnceRunning)

int main(int argc, char** argv)
{
    const int status = tudod::run(argc, argv);
    check(status == 0, "the program ends with status 0");
    if (failures == 0)
        std::printf("session complete\n");
    return failures == 0 ? 0 : 1;
}
