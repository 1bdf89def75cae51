#include "ui/alt_f4.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

class AltF4Closer final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // A held key closes one window, not the next ones behind it.
        if (key->keyCombination() != QKeyCombination(Qt::AltModifier, Qt::Key_F4) || key->isAutoRepeat())
            return false;
        static_cast<QWidget*>(watched)->window()->close();
        return true;
    }
};

} // namespace

void closeWindowsOnAltF4(QApplication& app)
{
    const QString name = QStringLiteral("AltF4Closer");
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly) != nullptr)
        return;
    auto* closer = new AltF4Closer(&app);
    closer->setObjectName(name);
    app.installEventFilter(closer);
}
