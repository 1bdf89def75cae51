// A real drill window on the offscreen platform, in a fresh current folder,
// with its errors collected instead of shown unless a test hands in a handler.
#pragma once

#include "app/confinement.h"
#include "app/fonts.h"
#include "drill/state.h"
#include "ui/tform1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

// Confines the test's process as the program confines itself, before Qt
// starts any thread, but for the temporary folder (TMPDIR), where the
// fixtures make their question files. True where it holds for every thread
// (or the kernel has no Landlock).
inline bool confineAsTheProgramDoes()
{
    const QByteArray temporary = QFile::encodeName(QDir::tempPath());
    const tudod::Confinement confinement = tudod::confineToReading(temporary.constData());
    return confinement.abi == 0 || confinement.threads == 1;
}

// Makes a folder the current one, and the previous one current again when
// it goes, however the test ends.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& folder) : previous_(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(previous_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString previous_;
};

class WidgetFixture {
public:
    // Takes a handler's error in place of the collecting default, with the
    // window it came from.
    using ErrorHandler = std::function<void(QWidget* window, const std::exception& error)>;

    explicit WidgetFixture(const std::function<void(const QString& folder)>& populate = {}, ErrorHandler onError = {})
        : onError_(std::move(onError))
    {
        tudod::setUpFonts();
        if (populate)
            populate(folder_.path());
        // The folder is read as the program reads it, on a thread of its own.
        form_ = std::make_unique<TForm1>(
            state_,
            [this](QWidget* window, const std::exception& e) {
                if (onError_)
                    onError_(window, e);
                else
                    errors_ << QString::fromUtf8(e.what());
            },
            drill::readFolderAhead());
        // A click's read finishes inside the click, however busy the machine
        // running the tests, so that a test looks at the window right after
        // it; the tests of slow reads give a grace of their own.
        form_->setReadGrace(std::chrono::seconds(60));
    }

    // Shows the window and waits for drill start.
    bool showAndActivate()
    {
        form_->show();
        form_->activateWindow();
        return QTest::qWaitForWindowActive(form_.get()) && QTest::qWaitFor([this] { return form_->hasActivated(); });
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture file");
        file.write(bytes);
    }

    template <typename T = QWidget>
    T* child(const char* name) const
    {
        return form_->findChild<T*>(QLatin1String(name));
    }

    QString caption(const char* label) const { return child<QLabel>(label)->text(); }

    TForm1& form() { return *form_; }
    drill::DrillState& state() { return state_; }
    QStringList& errors() { return errors_; }
    QString folder() const { return folder_.path(); }

private:
    // In this order, so that the window goes first and the folder last.
    QTemporaryDir folder_;
    CurrentFolder current_{folder_.path()};
    drill::DrillState state_;
    QStringList errors_;
    ErrorHandler onError_;
    std::unique_ptr<TForm1> form_;
};

// Runs inspect on the next modal dialog once trigger has opened it. A dialog
// that inspect leaves open is closed: a failed check returns from inspect
// early, and an open dialog would keep trigger's exec() from ever returning.
inline void withModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& inspect)
{
    bool seen = false;
    bool leftOpen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || seen)
            return;
        seen = true;
        poll.stop();
        const QPointer<QWidget> open(modal);
        inspect(modal);
        const auto closed = [&open] { return open == nullptr || !open->isVisible(); };
        // A button pressed by its shortcut clicks a moment later.
        const bool failed = QTest::currentTestFailed();
        if (failed ? closed() : QTest::qWaitFor(closed))
            return;
        leftOpen = !failed;
        // done() ends exec() even where a message box would refuse close().
        if (auto* dialog = qobject_cast<QDialog*>(open.data()))
            dialog->done(QDialog::Rejected);
        else
            open->close();
    });
    poll.start();
    trigger();
    QVERIFY2(seen, "no modal dialog was shown");
    QVERIFY2(!leftOpen, "the dialog was left open");
}

// A message box's buttons as the learner reads them, left to right.
inline QStringList buttonTexts(const QMessageBox& box)
{
    QList<QAbstractButton*> buttons = box.buttons();
    std::sort(buttons.begin(), buttons.end(),
              [](auto* a, auto* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
    QStringList texts;
    for (auto* button : buttons)
        texts << button->text();
    return texts;
}
