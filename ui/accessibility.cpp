#include "ui/accessibility.h"

#include "ui/accessible_controls.h"
#include "ui/boxes.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QLabel>

namespace accessibility {
namespace {

// Qt gives a plain top-level widget the role of a client area, which the
// desktop's bus calls a filler, and a screen reader does not announce it
// (Qt 6.4 and 6.8; HACKING.md, "Platform quirks").
class FrameInterface : public QAccessibleWidget {
public:
    explicit FrameInterface(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// Read as a label, named by its own text; the relation to the caption
// whose buddy it is comes from Qt's base interface.
class NumberInterface : public QAccessibleWidget {
public:
    explicit NumberInterface(NumberLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const NumberLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// The title names the dialog, and the question is its value, as for Qt's
// own message boxes, and its description, which a reader speaks after a
// dialog's name (it skips a dialog's labels of fewer than three words).
// Orca 48 says the description twice, as the dialog's text and again from
// its own cache after it; without one it says no question at all (HACKING.md, "Platform quirks").
class QuestionInterface : public QAccessibleWidget {
public:
    explicit QuestionInterface(QuestionBox* box) : QAccessibleWidget(box, QAccessible::Dialog) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* box = static_cast<const QuestionBox*>(widget());
        switch (t) {
        case QAccessible::Name: {
            const QString title = QAccessibleWidget::text(t);
            return title.isEmpty() ? box->text() : title;
        }
        case QAccessible::Value:
            return box->text();
        case QAccessible::Description: {
            const QString description = QAccessibleWidget::text(t);
            return description.isEmpty() ? box->text() : description;
        }
        case QAccessible::Help:
            return box->informativeText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

// A notification named by its text, a part of the window that holds it.
class NoticeInterface : public QAccessibleObject {
public:
    explicit NoticeInterface(Notice* notice) : QAccessibleObject(notice) {}

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(object()->parent()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<const Notice*>(object())->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
};

// Qt's factories are plain functions, so the window's class waits here.
const QMetaObject* windowClass = nullptr;

QAccessibleInterface* interfaceFor(const QString& className, QObject* object)
{
    if (windowClass != nullptr && className == QLatin1String(windowClass->className()))
        return new FrameInterface(static_cast<QWidget*>(object));
    if (className == QLatin1String(NumberLabel::staticMetaObject.className()))
        return new NumberInterface(static_cast<NumberLabel*>(object));
    if (className == QLatin1String(QuestionBox::staticMetaObject.className()))
        return new QuestionInterface(static_cast<QuestionBox*>(object));
    if (className == QLatin1String(Notice::staticMetaObject.className()))
        return new NoticeInterface(static_cast<Notice*>(object));
    return nullptr;
}

} // namespace

QString spokenCaption(const QString& caption)
{
    const qsizetype colon = caption.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return caption;
    const QString before = caption.left(colon);
    const QString unit = caption.mid(colon + 1).trimmed();
    return unit.isEmpty() ? before : before + QStringLiteral(" (") + unit + QLatin1Char(')');
}

void nameBy(QLabel* caption, QWidget* control)
{
    // Not the caption's buddy as well: a reader prefers a label relation
    // to the name, and would read the caption with its colon and its gap.
    control->setAccessibleName(spokenCaption(caption->text()));
}

void describeBy(QLabel* caption, NumberLabel* number)
{
    // The name stays the number shown, so the reader says the number first.
    number->setAccessibleDescription(spokenCaption(caption->text()));
    caption->setBuddy(number);
}

Notice::Notice(const QString& text, QObject* window) : QObject(window), text_(text) {}

void Notice::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    // A reader keeps the names it has read, and would say the old text.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void Notice::announce()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8 announces a text for the window; Orca 48 says it once, at once.
    QAccessibleAnnouncementEvent said(parent(), text_);
    said.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&said);
#else
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}

void installInterfaces(const QMetaObject& window)
{
    windowClass = &window;
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)installed;
}

} // namespace accessibility
