// A real drill window on the offscreen platform, in a fresh current folder,
// with its errors collected instead of shown.
#pragma once

#include "app/fonts.h"
#include "drill/state.h"
#include "ui/tform1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

class WidgetFixture {
public:
    explicit WidgetFixture(const std::function<void(const QString& folder)>& populate = {})
    {
        tudod::setUpFonts();
        previous_ = QDir::currentPath();
        if (populate)
            populate(folder_.path());
        QDir::setCurrent(folder_.path());
        form_ = std::make_unique<TForm1>(state_, [this](const std::exception& e) {
            errors_ << QString::fromUtf8(e.what());
        });
    }
    ~WidgetFixture()
    {
        form_.reset();
        QDir::setCurrent(previous_);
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
    QTemporaryDir folder_;
    QString previous_;
    drill::DrillState state_;
    QStringList errors_;
    std::unique_ptr<TForm1> form_;
};

// Runs inspect on the next modal dialog once trigger has opened it; inspect
// must close it.
inline void withModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& inspect)
{
    bool seen = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || seen)
            return;
        seen = true;
        poll->stop();
        inspect(modal);
    });
    poll->start();
    trigger();
    delete poll;
    QVERIFY2(seen, "no modal dialog was shown");
}
