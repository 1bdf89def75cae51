// The window as a screen reader reads it, through Qt's accessibility
// interfaces: what each control is called, what each number counts, what
// the message boxes say, and what is announced while the learner works.
#include "tests/double_click.h"
#include "tests/fake_watch.h"
#include "tests/widget_fixture.h"

#include "app/display.h"
#include "drill/errors.h"
#include "ui/accessibility.h"
#include "ui/boxes.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>

namespace {

void threeQuestions(const QString& folder)
{
    WidgetFixture::writeFile(folder + QStringLiteral("/a.txt"), "Task A\r\nA1\r\n");
    WidgetFixture::writeFile(folder + QStringLiteral("/b.txt"), "Feladat \xe1rv\xedz\r\nb1\r\n");
    WidgetFixture::writeFile(folder + QStringLiteral("/c.txt"), "Task C");
}

QAccessibleInterface* ifaceOf(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QList<QAccessibleInterface*> related(QObject* object, QAccessible::Relation relation)
{
    QList<QAccessibleInterface*> found;
    const auto relations = ifaceOf(object)->relations(relation);
    for (const auto& [iface, kind] : relations)
        found << iface;
    return found;
}

// An update in which a reader hears one of the window's notices said: it
// appears, or, where Qt has announcements, the window announces it.
bool saidAsNotice(QAccessible::Event type, const QObject* object, const QList<const QObject*>& notices)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (type == QAccessible::Announcement)
        return !notices.isEmpty() && object == notices.front()->parent();
#endif
    return type == QAccessible::ObjectShow && notices.contains(object);
}

// The names of the push buttons anywhere under iface, left to right.
QStringList buttonNames(QAccessibleInterface* iface)
{
    QList<QAccessibleInterface*> buttons;
    const std::function<void(QAccessibleInterface*)> collect = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (child->role() == QAccessible::Button)
                buttons << child;
            collect(child);
        }
    };
    collect(iface);
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->rect().x() < b->rect().x(); });
    QStringList names;
    for (auto* button : buttons)
        names << button->text(QAccessible::Name);
    return names;
}

// How Qt has a screen reader say a notice: announced where Qt can (6.8),
// else by the notice's appearing.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
constexpr QAccessible::Event kNoticeSaid = QAccessible::Announcement;
#else
constexpr QAccessible::Event kNoticeSaid = QAccessible::ObjectShow;
#endif

// What an update says: an announcement its message, any other the name of
// what it is about.
QString saidBy(QAccessibleEvent* event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        return static_cast<QAccessibleAnnouncementEvent*>(event)->message();
#endif
    QAccessibleInterface* about = event->accessibleInterface();
    return about != nullptr ? about->text(QAccessible::Name) : QString();
}

// Records what a screen reader hears: every accessibility update, as its
// type, the object it is about and what it says, while accessibility is switched on,
// as a reader switches it on; Qt sends no update while it is off. Qt takes a
// plain function, so the record is kept here; the previous handler and state
// come back when the guard goes.
class HeardUpdates {
public:
    HeardUpdates() : previousHandler_(QAccessible::installUpdateHandler(record)), wasActive_(QAccessible::isActive())
    {
        heard().clear();
        platform()->setActive(true);
    }
    ~HeardUpdates()
    {
        platform()->setActive(wasActive_);
        QAccessible::installUpdateHandler(previousHandler_);
    }
    HeardUpdates(const HeardUpdates&) = delete;
    HeardUpdates& operator=(const HeardUpdates&) = delete;

    // The window's notices, which a reader hears as notifications. Looked
    // for among the window's objects, not by what was recorded: that may
    // have gone since.
    static QList<const QObject*> noticesOf(const QObject* window)
    {
        QList<const QObject*> notices;
        for (const QObject* child : window->children())
            if (child->inherits("accessibility::Notice"))
                notices << child;
        return notices;
    }
    // What the window said as its own notices since the last clear, in order.
    static QStringList said(const QObject* window)
    {
        const QList<const QObject*> notices = noticesOf(window);
        QStringList texts;
        for (const Update& update : heard())
            if (saidAsNotice(update.type, update.object, notices))
                texts << update.name;
        return texts;
    }
    // The notices' own updates since the last clear: each renaming and
    // each time it was said, by the notice's object name.
    static QStringList noticeUpdates(const QObject* window)
    {
        const QList<const QObject*> notices = noticesOf(window);
        QStringList updates;
        for (const Update& update : heard()) {
            if (!notices.contains(update.object))
                continue;
            const QString notice = update.object->objectName();
            if (update.type == QAccessible::NameChanged)
                updates << QStringLiteral("renamed ") + notice;
            else if (saidAsNotice(update.type, update.object, notices))
                updates << notice + QStringLiteral(": ") + update.name;
        }
        return updates;
    }
    // What was focused and what the window said, in order.
    static QStringList focusAndSaid(const QObject* window)
    {
        const QList<const QObject*> notices = noticesOf(window);
        QStringList heardInOrder;
        for (const Update& update : heard()) {
            if (update.type == QAccessible::Focus)
                heardInOrder << QStringLiteral("focus ") + update.name;
            else if (saidAsNotice(update.type, update.object, notices))
                heardInOrder << QStringLiteral("said ") + update.name;
        }
        return heardInOrder;
    }
    // The name of what the last focus event was about; empty when none came.
    static QString lastFocused()
    {
        for (auto it = heard().crbegin(); it != heard().crend(); ++it)
            if (it->type == QAccessible::Focus)
                return it->name;
        return {};
    }
    // How often obj appeared to the reader (ObjectShow) since the last clear.
    static int shows(const QObject* obj)
    {
        return static_cast<int>(std::count_if(heard().cbegin(), heard().cend(), [obj](const Update& update) {
            return update.type == QAccessible::ObjectShow && update.object == obj;
        }));
    }
    // How often the notice was said to the reader since the last clear.
    static int said(const accessibility::Notice* notice)
    {
        return static_cast<int>(std::count_if(heard().cbegin(), heard().cend(), [notice](const Update& update) {
            return update.type == kNoticeSaid && update.name == notice->text()
                && (update.object == notice || update.object == notice->parent());
        }));
    }
    static void clear() { heard().clear(); }

private:
    // Only the platform's side switches it on: QAccessible::setActive()
    // tells the observers and leaves isActive() false, and Qt 6.8 has no
    // public switch (HACKING.md, "Platform quirks").
    static QPlatformAccessibility* platform() { return QGuiApplicationPrivate::platformIntegration()->accessibility(); }
    struct Update {
        QAccessible::Event type;
        const QObject* object;
        QString name;
    };
    static QList<Update>& heard()
    {
        static QList<Update> updates;
        return updates;
    }
    static void record(QAccessibleEvent* event) { heard().append({event->type(), event->object(), saidBy(event)}); }

    QAccessible::UpdateHandler previousHandler_;
    bool wasActive_;
};

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void windowIsANamedFrame();
    void controls_data();
    void controls();
    void everyFocusableControlIsNamed();
    void scrollBarReadsInSeconds();
    void numbers_data();
    void numbers();
    void messageBoxes_data();
    void messageBoxes();
    void enterOnTheList_data();
    void enterOnTheList();
    void listAnnouncesItsCurrentName();
    void aFollowedListSaysNothingOfItsChanges();
    void aReadersRowPastTheEndIsUnsaid();
    void timeUpNoticeIsANotification();
    void timeUpIsAnnouncedOnce_data();
    void timeUpIsAnnouncedOnce();
    void noticesAreSaidOnce_data();
    void noticesAreSaidOnce();
    void cribIsSaidShort_data();
    void cribIsSaidShort();
    void aNewNoticeReplacesThePreviousText();
};

void TestAccessibility::windowIsANamedFrame()
{
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    QAccessibleInterface* window = ifaceOf(&f.form());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Tudod a Vartonit?"));
    QVERIFY(window->state().active);
}

void TestAccessibility::controls_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    QTest::newRow("task box") << "Edit1" << QAccessible::EditableText << QStringLiteral("Feladat");
    QTest::newRow("answer pane") << "Memo1" << QAccessible::EditableText << QStringLiteral(u"Ide írd a választ");
    QTest::newRow("crib pane") << "Memo2" << QAccessible::EditableText << QStringLiteral("Itt lesz a puska");
    QTest::newRow("file list") << "FileListBox1" << QAccessible::List << QStringLiteral("Filenevek");
    QTest::newRow("time limit") << "ScrollBar1" << QAccessible::ScrollBar
                                << QStringLiteral(u"Rendellkezésre álló idő (sec)");
    QTest::newRow("Button1") << "Button1" << QAccessible::Button << QStringLiteral(u"Új felcsi");
    QTest::newRow("Button2") << "Button2" << QAccessible::Button << QStringLiteral(u"Puskázok");
    QTest::newRow("Button3") << "Button3" << QAccessible::Button << QStringLiteral(u"Megcsináltam");
}

void TestAccessibility::controls()
{
    QFETCH(QString, object);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    QAccessibleInterface* iface = ifaceOf(f.child(object.toLatin1().constData()));
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    // Each reads as a part of the window.
    QCOMPARE(iface->parent()->object(), &f.form());
}

void TestAccessibility::everyFocusableControlIsNamed()
{
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    int focusable = 0;
    const auto widgets = f.form().findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(&f.form()))
            continue;
        ++focusable;
        QVERIFY2(!ifaceOf(widget)->text(QAccessible::Name).isEmpty(), qPrintable(widget->objectName()));
    }
    QCOMPARE(focusable, 8);
}

void TestAccessibility::scrollBarReadsInSeconds()
{
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    auto* bar = f.child<QScrollBar>("ScrollBar1");
    QAccessibleValueInterface* value = ifaceOf(bar)->valueInterface();
    QVERIFY(value != nullptr);
    QCOMPARE(value->currentValue().toInt(), 120);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 300);
    bar->setValue(45);
    QCOMPARE(value->currentValue().toInt(), 45);
    QCOMPARE(ifaceOf(bar)->text(QAccessible::Value), QStringLiteral("45"));
}

void TestAccessibility::numbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("shown");

    // After a question posed, one tick and the answer Yes.
    // clang-format off
    QTest::newRow("countdown") << "Label8" << "Label7" << QStringLiteral(u"Visszaszámlálás") << "120";
    QTest::newRow("yes tally") << "Label12" << "Label9" << QStringLiteral("Igen") << "1";
    QTest::newRow("no tally") << "Label13" << "Label10" << QStringLiteral("Nem") << "0";
    QTest::newRow("percentage") << "Label14" << "Label11" << QStringLiteral("%") << "100";
    QTest::newRow("time limit") << "Label6" << "Label5" << QStringLiteral(u"Rendellkezésre álló idő (sec)") << "120";
    // clang-format on
}

void TestAccessibility::numbers()
{
    QFETCH(QString, number);
    QFETCH(QString, caption);
    QFETCH(QString, counts);
    QFETCH(QString, shown);
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    f.form().feltesz("a.txt");
    f.form().Timer1Timer();
    withModal([&] { QTest::mouseClick(f.child("Button3"), Qt::LeftButton); },
              [](QWidget* box) { QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("Yes")), Qt::LeftButton); });
    QWidget* numberLabel = f.child(number.toLatin1().constData());
    QWidget* captionLabel = f.child(caption.toLatin1().constData());
    QAccessibleInterface* iface = ifaceOf(numberLabel);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    // The number first, then what it counts.
    QCOMPARE(iface->text(QAccessible::Name), shown);
    QCOMPARE(iface->text(QAccessible::Description), counts);
    QCOMPARE(related(numberLabel, QAccessible::Label), QList<QAccessibleInterface*>{ifaceOf(captionLabel)});
    QCOMPARE(related(captionLabel, QAccessible::Labelled), QList<QAccessibleInterface*>{iface});
}

void TestAccessibility::messageBoxes_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");

    QTest::newRow("confirm box") << true << QAccessible::Dialog << QStringLiteral("Confirm")
                                 << QStringLiteral(u"Hibátlanul megoldottad?")
                                 << QStringList{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};
    QTest::newRow("error box") << false << QAccessible::AlertMessage << QStringLiteral("Tudod")
                               << QStringLiteral("List index out of bounds (-1)") << QStringList{QStringLiteral("OK")};
}

void TestAccessibility::messageBoxes()
{
    QFETCH(bool, confirm);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    const QString applicationName = QApplication::applicationName();
    QApplication::setApplicationName(QStringLiteral("Tudod"));
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    f.form().feltesz("a.txt");
    const auto open = [&] {
        if (confirm)
            QTest::mouseClick(f.child("Button3"), Qt::LeftButton);
        else
            boxes::showErrorBox(&f.form(), drill::ListIndexError(-1));
    };
    withModal(open, [&](QWidget* modal) {
        QAccessibleInterface* box = ifaceOf(modal);
        QCOMPARE(box->role(), role);
        QCOMPARE(box->text(QAccessible::Name), name);
        QCOMPARE(box->text(QAccessible::Value), text);
        QCOMPARE(buttonNames(box), buttons);
        // The dialog's question is its description too, which a reader
        // speaks after the title; an alert's text it reads of itself.
        if (role == QAccessible::Dialog)
            QCOMPARE(box->text(QAccessible::Description), text);
        modal->close();
    });
    QApplication::setApplicationName(applicationName);
}

void TestAccessibility::enterOnTheList_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QStringList>("errors");

    const QString b = QStringLiteral(u"Feladat árvíz");
    const QStringList none;
    const QStringList outOfBounds{QStringLiteral("List index out of bounds (-1)")};
    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1 << b << none;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1 << b << none;
    QTest::newRow("Enter, none current") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << -1 << QString()
                                         << outOfBounds;
    QTest::newRow("keypad Enter, none current")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << -1 << QString() << outOfBounds;
    QTest::newRow("Ctrl+Enter is not Enter")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << QString() << none;
}

void TestAccessibility::enterOnTheList()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, current);
    QFETCH(QString, task);
    QFETCH(QStringList, errors);
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    auto* list = f.child<QListView>("FileListBox1");
    list->setFocus();
    list->setCurrentIndex(current < 0 ? QModelIndex() : list->model()->index(current, 0));
    QTest::keyClick(list, Qt::Key(key), modifiers);
    // As a double-click on the list does.
    QCOMPARE(f.errors(), errors);
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), task);
    QCOMPARE(f.caption("Label15"), task.isEmpty() ? QString() : QStringLiteral("b.txt"));
    QCOMPARE(f.form().timer()->isActive(), !task.isEmpty());
}

// A screen reader hears nothing of the names that come and go, unless its
// focus is on the list and the current name is the one that went: then it
// hears the name that is current now.
void TestAccessibility::aFollowedListSaysNothingOfItsChanges()
{
    WidgetFixture f(threeQuestions);
    FakeWatch* watch = follow(f);
    auto* list = f.child<QListView>("FileListBox1");
    const auto followed = [&f] { return QTest::qWaitFor([&f] { return !f.form().drill().listings().pending(); }); };
    const auto shows = [list](const char* first, int count) {
        return QTest::qWaitFor([=] {
            return list->model()->rowCount() == count
                && list->model()->index(0, 0).data().toString() == QLatin1String(first);
        });
    };
    list->setCurrentIndex(list->model()->index(1, 0));
    f.child("Memo1")->setFocus();
    const HeardUpdates reader;
    // b.txt, the current name, goes while the focus is in the answer pane.
    WidgetFixture::writeFile(f.folder() + QStringLiteral("/0.txt"), "x");
    QFile::remove(f.folder() + QStringLiteral("/b.txt"));
    watch->tell({.changed = true});
    QVERIFY(shows("0.txt", 3) && followed());
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("c.txt"));
    QTest::qWait(100);
    QCOMPARE(HeardUpdates::focusAndSaid(&f.form()), QStringList());

    // On the list, a name that comes says nothing either.
    list->setFocus();
    QTRY_COMPARE(HeardUpdates::lastFocused(), QStringLiteral("c.txt"));
    HeardUpdates::clear();
    WidgetFixture::writeFile(f.folder() + QStringLiteral("/d.txt"), "x");
    watch->tell({.changed = true});
    QVERIFY(shows("0.txt", 4) && followed());
    QTest::qWait(100);
    QCOMPARE(HeardUpdates::focusAndSaid(&f.form()), QStringList());

    // The current name going is heard, as the name now current.
    QFile::remove(f.folder() + QStringLiteral("/c.txt"));
    watch->tell({.changed = true});
    QVERIFY(shows("0.txt", 3) && followed());
    QTRY_COMPARE(HeardUpdates::focusAndSaid(&f.form()), QStringList{QStringLiteral("focus d.txt")});
}

namespace {

QStringList& printed()
{
    static QStringList lines;
    return lines;
}

void print(QtMsgType, const QMessageLogContext&, const QString& text)
{
    printed() << text;
}

} // namespace

// A reader asks for rows that a followed folder's change has just taken
// away: Qt warns of each on the terminal while the quirk applies.
void TestAccessibility::aReadersRowPastTheEndIsUnsaid()
{
    WidgetFixture f(threeQuestions);
    FakeWatch* watch = follow(f);
    auto* list = f.child<QListView>("FileListBox1");
    const HeardUpdates reader;
    QAccessibleInterface* view = ifaceOf(list);
    QCOMPARE(view->childCount(), 3);
    const QtMessageHandler before = qInstallMessageHandler(print);
    printed().clear();
    {
        // The start-up's handler, as the program has it once the window
        // stands.
        tudod::WindowOpening opening;
        opening.opened();
        const tudod::ReadersRowsPastTheEndUnsaid unsaid([list] { return list->model()->rowCount(); });
        QFile::remove(f.folder() + QStringLiteral("/b.txt"));
        QFile::remove(f.folder() + QStringLiteral("/c.txt"));
        watch->tell({.changed = true});
        QVERIFY(QTest::qWaitFor([&] { return list->model()->rowCount() == 1; }));
        QVERIFY(QTest::qWaitFor([&f] { return !f.form().drill().listings().pending(); }));
        // The rows the reader last heard of, one of them still there.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(view->child(row) != nullptr, row == 0);
        QCOMPARE(printed(), QStringList());
        // Anything else is said.
        qWarning("QAccessibleList::child: Invalid index at: 0 1");
        qWarning("QAccessibleTable::child: Invalid index at: 0 1");
        qWarning("another warning");
        QCOMPARE(printed(),
                 QStringList({QStringLiteral("QAccessibleList::child: Invalid index at: 0 1"),
                              QStringLiteral("QAccessibleTable::child: Invalid index at: 0 1"),
                              QStringLiteral("another warning")}));
        printed().clear();
    }
    // The quirk still applies: without the handler's care, Qt warns.
    QVERIFY(view->child(2) == nullptr);
    qInstallMessageHandler(before);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QCOMPARE(printed(), QStringList{QStringLiteral("QAccessibleList::child: Invalid index at: 2 0")});
#else
    QCOMPARE(printed(), QStringList{QStringLiteral("QAccessibleTable::child: Invalid index at: 2 0")});
#endif
}

void TestAccessibility::listAnnouncesItsCurrentName()
{
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    const HeardUpdates reader;
    auto* list = f.child<QListView>("FileListBox1");
    auto* memo2 = f.child("Memo2");
    const auto focusedItem = [&] {
        QAccessibleInterface* view = ifaceOf(list);
        for (int i = 0; i < view->childCount(); ++i) {
            QAccessibleInterface* item = view->child(i);
            if (item->state().focused)
                return item->role() == QAccessible::ListItem ? item->text(QAccessible::Name) : QString();
        }
        return QString();
    };
    // Tabbed into, the list's first name is current; the arrows move on.
    // Qt announces the list itself after its own focus handler: the reader
    // must hear the current name last.
    memo2->setFocus();
    QTest::keyClick(memo2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(focusedItem(), QStringLiteral("a.txt"));
    QTRY_COMPARE(HeardUpdates::lastFocused(), QStringLiteral("a.txt"));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(focusedItem(), QStringLiteral("b.txt"));
    QTRY_COMPARE(HeardUpdates::lastFocused(), QStringLiteral("b.txt"));
    // Coming back to a list that has a current name already.
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.child("Button1"));
    HeardUpdates::clear();
    QTest::keyClick(f.child("Button1"), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), list);
    QTRY_COMPARE(HeardUpdates::lastFocused(), QStringLiteral("b.txt"));
}

void TestAccessibility::timeUpNoticeIsANotification()
{
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    auto* notice = f.form().findChild<QObject*>(QStringLiteral("TimeUpNotice"));
    QVERIFY(notice != nullptr);
    QAccessibleInterface* iface = ifaceOf(notice);
    QVERIFY(iface != nullptr);
    QCOMPARE(iface->role(), QAccessible::Notification);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral(u"Lejárt az idő"));
    QCOMPARE(iface->parent()->object(), &f.form());
    // Nothing on screen: no widget, and no part of the window's review.
    QVERIFY(!notice->isWidgetType());
    QAccessibleInterface* window = ifaceOf(&f.form());
    for (int i = 0; i < window->childCount(); ++i)
        QVERIFY(window->child(i)->object() != notice);
}

void TestAccessibility::timeUpIsAnnouncedOnce_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("steps");
    // How often the notice was said at each step.
    QTest::addColumn<QString>("shows");

    QTest::newRow("limit 2: at the red 0 of the third tick") << 2 << "pose tick tick tick"
                                                             << "0 0 0 1";
    QTest::newRow("limit 0: at the first tick") << 0 << "pose tick"
                                                << "0 1";
    QTest::newRow("posed again mid-countdown") << 1 << "pose tick pose tick tick"
                                               << "0 0 0 0 1";
    QTest::newRow("revealed, then posed") << 1 << "pose tick reveal pose tick tick"
                                          << "0 0 0 0 0 1";
    QTest::newRow("every time-up") << 0 << "pose tick pose tick"
                                   << "0 1 0 1";
}

void TestAccessibility::timeUpIsAnnouncedOnce()
{
    QFETCH(int, limit);
    QFETCH(QString, steps);
    QFETCH(QString, shows);
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    f.child<QScrollBar>("ScrollBar1")->setValue(limit);
    // The test's calls are the ticks.
    f.form().timer()->blockSignals(true);
    auto* answer = f.child<QPlainTextEdit>("Memo1");
    const auto* notice = f.form().findChild<accessibility::Notice*>(QStringLiteral("TimeUpNotice"));
    QVERIFY(notice != nullptr);
    HeardUpdates heard;
    QVERIFY(QAccessible::isActive());
    const auto learnerState = [&] {
        const QTextCursor cursor = answer->textCursor();
        return QStringList{QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                           answer->toPlainText(), QString::number(cursor.anchor()), QString::number(cursor.position())};
    };
    QStringList seen;
    const QStringList stepList = steps.split(QLatin1Char(' '));
    for (const QString& step : stepList) {
        if (step == QLatin1String("pose")) {
            f.form().Button1Click();
            // The learner types and selects the last word.
            answer->setFocus();
            QTest::keyClicks(answer, QStringLiteral("my answer"));
            QTest::keyClick(answer, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
        } else if (step == QLatin1String("reveal")) {
            f.form().Button2Click();
        } else {
            const QStringList before = learnerState();
            f.form().Timer1Timer();
            QCOMPARE(learnerState(), before);
        }
        seen << QString::number(HeardUpdates::said(notice));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Announced only: a notice that also appeared would be said twice.
        QCOMPARE(HeardUpdates::shows(notice), 0);
#endif
        HeardUpdates::clear();
    }
    QCOMPARE(seen.join(QLatin1Char(' ')), shows);
    QCOMPARE(f.caption("Label8"), QStringLiteral("0"));
    QCOMPARE(answer->textCursor().selectedText(), QStringLiteral("answer"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(QApplication::activeWindow(), &f.form());
    QCOMPARE(f.errors(), QStringList());
}

void TestAccessibility::noticesAreSaidOnce_data()
{
    QTest::addColumn<QString>("steps");
    // What was said at each step, one "|" between steps, "-" for nothing;
    // $task stands for the task box's text.
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("errors");

    const QStringList none;
    QTest::newRow("posed by Új felcsi, then ticks") << "new tick tick"
                                                    << "Feladat: $task|-|-" << none;
    QTest::newRow("posed by a double-click") << "click:1" << QStringLiteral(u"Feladat: Feladat árvíz") << none;
    QTest::newRow("posed by Enter on the list") << "enter:2"
                                                << "Feladat: Task C" << none;
    QTest::newRow("the crib revealed") << "click:0 tick reveal reveal"
                                       << "Feladat: Task A|-|Itt lesz a puska: A1|Itt lesz a puska: A1" << none;
    QTest::newRow("an empty crib") << "enter:2 reveal" << QStringLiteral(u"Feladat: Task C|Itt lesz a puska: üres")
                                   << none;
    QTest::newRow("judged") << "yes no cancel yes"
                            << "Igen: 1, Nem: 0, %: 100|Igen: 1, Nem: 1, %: 50|-|Igen: 2, Nem: 1, %: 67" << none;
    QTest::newRow("a first Cancel") << "cancel"
                                    << "-" << none;
    QTest::newRow("a reveal before any question") << "reveal"
                                                  << "-" << QStringList{QStringLiteral("I/O error 6")};
    QTest::newRow("a file gone, posed and revealed")
        << "click:1 gone:0 reveal" << QStringLiteral(u"Feladat: Feladat árvíz|-|-")
        << QStringList{QStringLiteral("File not found"), QStringLiteral("File not found")};
    QTest::newRow("Enter with no name current") << "enter:-1"
                                                << "-" << QStringList{QStringLiteral("List index out of bounds (-1)")};
}

void TestAccessibility::noticesAreSaidOnce()
{
    QFETCH(QString, steps);
    QFETCH(QString, said);
    QFETCH(QStringList, errors);
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    // The test's calls are the ticks.
    f.form().timer()->blockSignals(true);
    auto* list = f.child<QListView>("FileListBox1");
    HeardUpdates heard;
    QStringList saidAtEach;
    const QStringList stepList = steps.split(QLatin1Char(' '));
    for (const QString& step : stepList) {
        const QString action = step.section(QLatin1Char(':'), 0, 0);
        const int row = step.section(QLatin1Char(':'), 1).toInt();
        // A pose sends the focus to the answer pane before the task is said;
        // else the control the learner used keeps it: a notice takes none.
        QWidget* used = nullptr;
        QWidget* answerPane = f.child("Memo1");
        bool posed = true;
        if (action == QLatin1String("new")) {
            QTest::mouseClick(f.child("Button1"), Qt::LeftButton);
        } else if (action == QLatin1String("click")) {
            doubleClickRow(f.form(), row);
        } else if (action == QLatin1String("gone")) {
            QVERIFY(QFile::remove(f.folder() + QLatin1Char('/') + list->model()->index(row, 0).data().toString()));
            doubleClickRow(f.form(), row);
        } else if (action == QLatin1String("enter")) {
            list->setFocus();
            list->setCurrentIndex(list->model()->index(row, 0));
            QTest::keyClick(list, Qt::Key_Return);
        } else if (action == QLatin1String("reveal")) {
            posed = false;
            QTest::mouseClick(used = f.child("Button2"), Qt::LeftButton);
        } else if (action == QLatin1String("tick")) {
            posed = false;
            f.form().Timer1Timer();
        } else {
            posed = false;
            const QString button = action == QLatin1String("yes") ? QStringLiteral("Yes")
                : action == QLatin1String("no")                   ? QStringLiteral("No")
                                                                  : QStringLiteral("Cancel");
            withModal([&] { QTest::mouseClick(f.child("Button3"), Qt::LeftButton); },
                      [&](QWidget* box) { QTest::mouseClick(box->findChild<QWidget*>(button), Qt::LeftButton); });
            // Said once the window is active again, when a reader has
            // announced it: the offscreen platform leaves that to the test.
            QCOMPARE(HeardUpdates::said(&f.form()), QStringList());
            f.form().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f.form()));
            QCoreApplication::processEvents();
            // After the focus that a reader tells as the window comes back.
            const QStringList inOrder = HeardUpdates::focusAndSaid(&f.form());
            if (!HeardUpdates::said(&f.form()).isEmpty())
                QCOMPARE(inOrder.mid(inOrder.size() - 2, 1), QStringList{QStringLiteral(u"focus Megcsináltam")});
            used = f.child("Button3");
        }
        if (posed) {
            used = answerPane;
            // A reader stops what it is saying when the focus moves: the
            // task comes after the move, not before it.
            const QStringList inOrder = HeardUpdates::focusAndSaid(&f.form());
            const qsizetype moved = inOrder.lastIndexOf(QStringLiteral("focus Ide írd a választ"));
            QVERIFY2(moved >= 0, qPrintable(inOrder.join(QStringLiteral(", "))));
            QVERIFY2(std::none_of(inOrder.cbegin(), inOrder.cbegin() + moved,
                                  [](const QString& heard) { return heard.startsWith(QStringLiteral("said")); }),
                     qPrintable(inOrder.join(QStringLiteral(", "))));
        }
        if (used != nullptr)
            QCOMPARE(QApplication::focusWidget(), used);
        const QStringList now = HeardUpdates::said(&f.form());
        saidAtEach << (now.isEmpty() ? QStringLiteral("-") : now.join(QStringLiteral(" + ")));
        HeardUpdates::clear();
    }
    QCOMPARE(saidAtEach.join(QLatin1Char('|')),
             QString(said).replace(QStringLiteral("$task"), f.child<QLineEdit>("Edit1")->text()));
    QCOMPARE(f.errors(), errors);
}

void TestAccessibility::cribIsSaidShort_data()
{
    QTest::addColumn<QByteArray>("crib");
    QTest::addColumn<QString>("said");

    const QString rest = QStringLiteral(u"\nA folytatást a panelen olvashatod.");
    const QByteArray line60 = QByteArray("word ").repeated(11) + "last.";
    const QString said60 = QString::fromLatin1(line60);
    QTest::newRow("a few lines, whole") << QByteArray("7 * 8 = 56\r\n\r\nmert 7 * 8 = 56\r\n")
                                        << QStringLiteral("Itt lesz a puska: 7 * 8 = 56\n\nmert 7 * 8 = 56");
    // Five lines of 60 and their four breaks are 304 characters.
    QTest::newRow("the lines that fit, then the rest")
        << (line60 + "\r\n").repeated(5)
        << QStringLiteral("Itt lesz a puska: ") + (said60 + QLatin1Char('\n')).repeated(3) + said60 + rest;
    QTest::newRow("exactly the lines that fit") << (line60 + "\r\n").repeated(4)
            + "\r\n\r\n" << QStringLiteral("Itt lesz a puska: ") + (said60 + QLatin1Char('\n')).repeated(3) + said60;
    // 61 words of five make 305 characters: 59 and a half of them are said.
    QTest::newRow("one long line, cut at a blank") << QByteArray("szo1 ").repeated(61) + "\r\nmore\r\n"
                                                   << QStringLiteral("Itt lesz a puska: ")
            + QStringLiteral("szo1 ").repeated(59) + QStringLiteral(u"szo1…") + rest;
    QTest::newRow("one long word, cut where it must be")
        << QByteArray(400, 'x')
        << QStringLiteral("Itt lesz a puska: ") + QString(300, QLatin1Char('x')) + QStringLiteral(u"…") + rest;
    QTest::newRow("blank lines only") << QByteArray("\r\n  \r\n") << QStringLiteral(u"Itt lesz a puska: üres");
    // Nothing follows what is said: no word of a rest.
    QTest::newRow("one line of exactly 300, whole") << QByteArray(300, 'x')
            + "\r\n" << QStringLiteral("Itt lesz a puska: ") + QString(300, QLatin1Char('x'));
    QTest::newRow("lines of exactly 300 with their breaks, whole")
        << QByteArray(149, 'x') + "\r\n" + QByteArray(150, 'y') + "\r\n\r\n"
        << QStringLiteral("Itt lesz a puska: ") + QString(149, QLatin1Char('x')) + QLatin1Char('\n')
            + QString(150, QLatin1Char('y'));
    // The last blank before the limit decides where a long first line ends,
    // if it is past the line's first half.
    QTest::newRow("one long line, its last blank well before the limit")
        << QByteArray(200, 'a') + ' ' + QByteArray(150, 'b')
        << QStringLiteral("Itt lesz a puska: ") + QString(200, QLatin1Char('a')) + QStringLiteral(u"…") + rest;
    QTest::newRow("one long line, its only blank in the first half")
        << QByteArray(100, 'a') + ' ' + QByteArray(300, 'b')
        << QStringLiteral("Itt lesz a puska: ") + QString(100, QLatin1Char('a')) + QLatin1Char(' ')
            + QString(199, QLatin1Char('b')) + QStringLiteral(u"…") + rest;
}

void TestAccessibility::cribIsSaidShort()
{
    QFETCH(QByteArray, crib);
    QFETCH(QString, said);
    WidgetFixture f([&crib](const QString& folder) {
        WidgetFixture::writeFile(folder + QStringLiteral("/q.txt"), "Task\r\n" + crib);
    });
    QVERIFY(f.showAndActivate());
    doubleClickRow(f.form(), 0);
    HeardUpdates heard;
    f.form().Button2Click();
    QCOMPARE(HeardUpdates::said(&f.form()), QStringList{said});
    QCOMPARE(f.errors(), QStringList());
}

void TestAccessibility::aNewNoticeReplacesThePreviousText()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QSKIP("Qt 6.8's announcement carries its own text: no name for a reader to keep");
#endif
    WidgetFixture f(threeQuestions);
    QVERIFY(f.showAndActivate());
    HeardUpdates heard;
    doubleClickRow(f.form(), 0);
    doubleClickRow(f.form(), 1);
    // The same task again needs no new name.
    doubleClickRow(f.form(), 1);
    f.form().Button2Click();
    // A reader that has read a notice's name keeps it, unless told that it
    // changed: each new text is announced as a new name before it is shown.
    QCOMPARE(HeardUpdates::noticeUpdates(&f.form()),
             (QStringList{
                 QStringLiteral("renamed TaskNotice"),
                 QStringLiteral("TaskNotice: Feladat: Task A"),
                 QStringLiteral("renamed TaskNotice"),
                 QStringLiteral(u"TaskNotice: Feladat: Feladat árvíz"),
                 QStringLiteral(u"TaskNotice: Feladat: Feladat árvíz"),
                 QStringLiteral("renamed CribNotice"),
                 QStringLiteral("CribNotice: Itt lesz a puska: b1"),
             }));
}

int main(int argc, char** argv)
{
    if (!confineAsTheProgramDoes())
        return 1;
    QApplication app(argc, argv);
    TestAccessibility test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_accessibility.moc"
