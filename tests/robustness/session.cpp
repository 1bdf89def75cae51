// A whole session of the real program, started as main() starts it and
// driven from inside its event loop: several questions, reveals, judgements,
// the zoom, the countdown and an error box. Run in a folder of question
// files by nothing_written.sh, which watches what it does to the files.
//
// tudod_session --choose FOLDER...: started as the menu starts it, Qt's
// folder chooser is answered with each FOLDER in turn (the box that says a
// folder holds no questions with OK), then with Cancel; a folder of
// questions is drilled as above.
#include "app/application.h"
#include "tests/double_click.h"
#include "ui/tform1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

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

// A click's read may finish after the click, as an event of its own, when
// the machine is busy: the checks look once it has.
bool settled(TForm1* form)
{
    return QTest::qWaitFor([form] { return !form->drill().reading(); });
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
    check(settled(form), "the folder is listed");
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
        check(settled(form), "the task is read");
        check(form->timer()->isActive() && !task->text().isEmpty(), "a question is posed");
        QTest::keyClicks(answer, QStringLiteral("my answer"));
        form->Timer1Timer();
        QTest::mouseClick(child(form, "Button2"), Qt::LeftButton);
        check(settled(form), "the crib is read");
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
    check(settled(form), "the random task is read");
    check(!child<QLabel>(form, "Label15")->text().isEmpty(), "a random question is posed");
    // The countdown runs out on the clock's own ticks.
    check(QTest::qWaitFor([form] { return !form->timer()->isActive(); }, 15000), "the countdown runs out");
    check(child<QLabel>(form, "Label8")->text() == QLatin1String("0"), "the countdown ends at 0");
    QApplication::quit();
}

// The chooser's answers, and where it is to open next.
std::vector<QString> choices;
QString expectedStart;

// Answers the chooser and the box after it until the drill window shows,
// then drives the window.
void answerChooser()
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* chooser = qobject_cast<QFileDialog*>(modal); chooser != nullptr && chooser->isVisible()) {
            check(chooser->directory().absolutePath() == expectedStart, "the chooser opens where it should");
            if (choices.empty()) {
                chooser->reject();
                return;
            }
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            check(name != nullptr, "the chooser takes a typed folder");
            if (name == nullptr)
                return chooser->reject();
            expectedStart = choices.front();
            choices.erase(choices.begin());
            name->setText(expectedStart);
            QTest::keyClick(name, Qt::Key_Return);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            check(box->objectName() == QLatin1String("NoQuestionsBox"), "the box says the folder has no questions");
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        } else if (findWindow() != nullptr) {
            poll->stop();
            drive();
        }
    });
    poll->start();
}

void driveOnceRunning()
{
    QTimer::singleShot(0, choices.empty() && expectedStart.isEmpty() ? drive : answerChooser);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(driveOnceRunning)

int main(int argc, char** argv)
{
    char chooseFolder[] = "--choose-folder";
    char follow[] = "--follow";
    std::vector<char*> arguments(argv, argv + argc);
    if (argc > 1 && std::strcmp(argv[1], "--choose") == 0) {
        for (int i = 2; i < argc; ++i)
            choices.push_back(QDir(QFile::decodeName(argv[i])).absolutePath());
        expectedStart = QDir::homePath();
        // As the menu's entry starts it, following the folder chosen.
        arguments = {argv[0], chooseFolder, follow};
    }
    arguments.push_back(nullptr);
    const int status = tudod::run(static_cast<int>(arguments.size() - 1), arguments.data());
    check(status == 0, "the program ends with status 0");
    if (failures == 0)
        std::printf("session complete\n");
    return failures == 0 ? 0 : 1;
}
