// Pasting into the window's text boxes against a real X server's clipboard
// and primary selection, as a learner finds them: owned by nobody, by a
// program that has since gone, or by one that offers no text. Run under
// Xvfb (desktop/in_x_session.sh), with keys and clicks through the X
// server; the owners are this program started again with --own.

#include "widget_fixture.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>

#include <cstring>
#include <memory>

namespace {

constexpr char kOwnerText[] = "kept";

enum class Owner { Nobody, Gone, NoText };
enum class Way { CtrlV, ShiftInsert, MiddleButton, MenuPaste };

// Owns the clipboard and the primary selection until killed: with text,
// or with a picture alone.
int own(const char* what)
{
    int argc = 1;
    char name[] = "owner";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        auto* offer = new QMimeData;
        if (std::strcmp(what, "text") == 0)
            offer->setText(QString::fromLatin1(kOwnerText));
        else
            offer->setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
        QGuiApplication::clipboard()->setMimeData(offer, mode);
    }
    std::puts("owning");
    std::fflush(stdout);
    return QGuiApplication::exec();
}

// Another X client owning both selections while it lives.
class ClipboardOwner {
public:
    explicit ClipboardOwner(const char* what)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--own"), QLatin1String(what)});
        started_ = process_.waitForReadyRead(20000) && process_.readAll().startsWith("owning");
    }
    ~ClipboardOwner() { kill(); }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    bool started() const { return started_; }
    // Gone at once, as a program that crashes or is killed goes: the X
    // server drops its selections with its connection.
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
    bool started_ = false;
};

// Nobody owns either selection, as the X server tells it.
bool nobodyOwns()
{
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QMimeData* selection = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
    return (clipboard == nullptr || clipboard->formats().isEmpty())
        && (selection == nullptr || selection->formats().isEmpty());
}

QString textOf(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->text();
    return qobject_cast<QPlainTextEdit*>(box)->toPlainText();
}

// Input through the X server, as a learner's comes, with its time: an
// owner refuses a request older than its ownership.
bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool pointAt(QWidget* box)
{
    const QPoint centre = box->mapToGlobal(box->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
}

// The Paste of the right-click menu that is open.
QAction* openMenusPaste()
{
    QWidget* menu = QApplication::activePopupWidget();
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("&Paste")))
            return action;
    return nullptr;
}

} // namespace

class TestPaste : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(nobodyOwns(), "the X server's selections are owned at the start"); }
    void pasteWithoutText_data();
    void pasteWithoutText();
};

void TestPaste::pasteWithoutText_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<Way>("way");
    QTest::addColumn<Owner>("owner");
    const std::pair<Way, const char*> ways[] = {{Way::CtrlV, "Ctrl+V"},
                                                {Way::ShiftInsert, "Shift+Insert"},
                                                {Way::MiddleButton, "middle button"},
                                                {Way::MenuPaste, "menu's Paste"}};
    const std::pair<Owner, const char*> owners[] = {
        {Owner::Nobody, "no owner"}, {Owner::Gone, "owner gone"}, {Owner::NoText, "owner without text"}};
    for (const char* box : {"Memo1", "Memo2", "Edit1"})
        for (const auto& [way, wayName] : ways)
            for (const auto& [owner, ownerName] : owners)
                QTest::addRow("%s, %s, %s", box, wayName, ownerName) << QString::fromLatin1(box) << way << owner;
}

// Nothing is inserted and the program goes on. With an owner that goes,
// the same way pastes its text first, which shows that the way pastes.
void TestPaste::pasteWithoutText()
{
    QFETCH(QString, box);
    QFETCH(Way, way);
    QFETCH(Owner, owner);
    WidgetFixture fixture;
    QVERIFY(fixture.showAndActivate());
    QWidget* target = fixture.child(box.toLatin1().constData());
    QVERIFY(target != nullptr);
    target->setFocus();

    std::unique_ptr<ClipboardOwner> other;
    if (owner != Owner::Nobody) {
        other = std::make_unique<ClipboardOwner>(owner == Owner::Gone ? "text" : "image");
        QVERIFY2(other->started(), "the other program owns the clipboard");
    }
    const auto paste = [&] {
        switch (way) {
        case Way::CtrlV:
            return xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")});
        case Way::ShiftInsert:
            return xdotool({QStringLiteral("key"), QStringLiteral("shift+Insert")});
        case Way::MiddleButton:
            return pointAt(target) && xdotool({QStringLiteral("click"), QStringLiteral("2")});
        case Way::MenuPaste:
            // Chosen by its letter from the menu opened before, and the
            // menu closed if it refused.
            if (!xdotool({QStringLiteral("key"), QStringLiteral("p")}))
                return false;
            QTest::qWait(200);
            return QApplication::activePopupWidget() == nullptr
                || xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        }
        return false;
    };
    // The menu opens while the owner, if any, still lives.
    if (way == Way::MenuPaste) {
        QVERIFY(pointAt(target) && xdotool({QStringLiteral("click"), QStringLiteral("3")}));
        QTRY_VERIFY(openMenusPaste() != nullptr);
        QCOMPARE(openMenusPaste()->isEnabled(), owner == Owner::Gone);
    }
    if (owner == Owner::Gone) {
        if (way != Way::MenuPaste) {
            QVERIFY(paste());
            QTRY_COMPARE(textOf(target), QString::fromLatin1(kOwnerText));
        }
        other->kill();
        QTRY_VERIFY(nobodyOwns());
    }
    const QString before = textOf(target);
    QVERIFY(paste());
    QTest::qWait(300);
    QCOMPARE(textOf(target), before);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    // Still answering, and still editable.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("x")}));
    QTRY_COMPARE(textOf(target).size(), before.size() + 1);
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--own") == 0)
        return own(argv[2]);
    if (!confineAsTheProgramDoes())
        return 1;
    QApplication app(argc, argv);
    TestPaste test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_paste.moc"
