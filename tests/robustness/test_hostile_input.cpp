// Hostile question files and folders, through the real window's handlers:
// every failure is one clear error and leaves the window as it was, and no
// content, name, file type or descriptor shortage crashes or blocks it.
#include "drill/errors.h"
#include "drill/rules.h"
#include "drill/text.h"
#include "tests/as_learner.h"
#include "tests/descriptors.h"
#include "tests/double_click.h"
#include "tests/widget_fixture.h"
#include "ui/tform1.h"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// What the error box would say: the handler's text with its full stop.
QStringList boxTexts(const QStringList& errors)
{
    QStringList texts;
    for (const QString& e : errors)
        texts << QString::fromStdString(drill::withFullStop(e.toStdString()));
    return texts;
}

template <std::size_t N>
QByteArray bytesOf(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

QByteArray pathBytes(const QString& folder, const QByteArray& name)
{
    return QFile::encodeName(folder) + '/' + name;
}

// By the name's bytes: not every name survives a trip through QString.
void writeBytes(const QString& folder, const QByteArray& name, const QByteArray& bytes)
{
    const int fd = ::open(pathBytes(folder, name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) != bytes.size())
        qFatal("cannot write a fixture file");
    ::close(fd);
}

// Everything a failed handler must leave alone.
struct Look {
    QString task, answer, crib, label6, label8, label12, label13, label14, label15;
    bool timerOn;
    std::uint16_t secondsLeft;
    std::uint64_t yes, no;

    static Look of(WidgetFixture& f)
    {
        return {f.child<QLineEdit>("Edit1")->text(),
                f.child<QPlainTextEdit>("Memo1")->toPlainText(),
                f.child<QPlainTextEdit>("Memo2")->toPlainText(),
                f.caption("Label6"),
                f.caption("Label8"),
                f.caption("Label12"),
                f.caption("Label13"),
                f.caption("Label14"),
                f.caption("Label15"),
                f.form().timer()->isActive(),
                f.state().SecondsLeft,
                f.state().YesCount,
                f.state().NoCount};
    }
    bool operator==(const Look&) const = default;
};

// Holds every descriptor the lowered limit leaves, until released.
class DescriptorShortage {
public:
    explicit DescriptorShortage(int spare)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowest = ::fcntl(0, F_DUPFD, 0);
        ::close(lowest);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowest + spare);
        limited_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        for (int fd; limited_ && (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            held_.push_back(fd);
    }
    ~DescriptorShortage()
    {
        release();
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorShortage(const DescriptorShortage&) = delete;
    DescriptorShortage& operator=(const DescriptorShortage&) = delete;

    void release()
    {
        for (const int fd : held_)
            ::close(fd);
        held_.clear();
    }

private:
    rlimit saved_{};
    bool limited_ = false;
    std::vector<int> held_;
};

// The click, and the crib in its pane: a long one comes in steps.
void reveal(WidgetFixture& f)
{
    QTest::mouseClick(f.child("Button2"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!f.form().drill().reading(), 60000);
}

QString task(WidgetFixture& f)
{
    return f.child<QLineEdit>("Edit1")->text();
}

QString crib(WidgetFixture& f)
{
    return f.child<QPlainTextEdit>("Memo2")->toPlainText();
}

void twoQuestions(const QString& folder)
{
    writeBytes(folder, "a.txt", "first\r\nfirst crib\r\n");
    writeBytes(folder, "b.txt", "second\r\nsecond crib\r\n");
}

// A line of the file without a blank, as the crib pane shows it: in lines
// of the most characters that a pane line holds.
QString paneLines(const QByteArray& line)
{
    QString lines;
    for (qsizetype at = 0; at < line.size() || at == 0; at += static_cast<qsizetype>(drill::kLongestCribLine))
        lines += QString::fromLatin1(line.mid(at, static_cast<qsizetype>(drill::kLongestCribLine))) + QLatin1Char('\n');
    return lines;
}

constexpr qsizetype kHugeLine = 20 * 1000 * 1000;
constexpr qsizetype kUnbrokenLine = 8 * 1000 * 1000;

} // namespace

class TestHostileInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void content_data();
    void content();
    void changedAfterStartUp_data();
    void changedAfterStartUp();
    void oddNames_data();
    void oddNames();
    void descriptorsRunOut();
    void hundredThousandFiles();
    void cribOverTheLimitsUnderAnAddressSpaceLimit();
};

void TestHostileInput::content_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("crib");

    // Not UTF-8, so Windows-1250, whose five undefined bytes show as U+FFFD.
    QTest::newRow("binary") << bytesOf("\0A\x81\x83\x88\x90\x98\xff\r\n\0\0\x8a\r\n\x1a\0\r\n")
                            << QStringLiteral(u"\0A\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\u02D9")
                            << QStringLiteral(u"\0\0\u0160\n");
    QTest::newRow("only Ctrl-Z") << QByteArray("\x1a") << QString() << QString();
    QTest::newRow("empty") << QByteArray() << QString() << QString();

    // One line of every byte but CR, LF and Ctrl-Z, over and over.
    QByteArray huge;
    huge.reserve(kHugeLine);
    for (qsizetype i = 0; huge.size() < kHugeLine; ++i) {
        const char c = static_cast<char>(i % 256);
        if (c != '\r' && c != '\n' && c != '\x1a')
            huge += c;
    }
    const QString hugeText = QString::fromStdString(drill::decodeLine(huge.toStdString()));
    const QString notShown = QLatin1Char(' ')
        + QString::fromUtf8(drill::kRestNotShown.data(), static_cast<qsizetype>(drill::kRestNotShown.size()));
    QTest::newRow("task of one 20 MB line") << huge << hugeText.left(drill::kTaskLength) + notShown << QString();
    const QString cut(drill::kTaskLength - 1, QLatin1Char('x'));
    QTest::newRow("task cut before a character it cannot hold whole")
        << cut.toLatin1() + "\xf0\x9f\x98\x80 more" << cut + notShown << QString();
    // UTF-16 is cut as the other files are, by the same box.
    QByteArray utf16("\xff\xfe");
    const QString utf16Task = cut + QStringLiteral(u"\U0001F600 more");
    for (const QChar unit : utf16Task + QStringLiteral(u"\r\n\u00e1\nb")) {
        utf16 += static_cast<char>(unit.unicode() & 0xFF);
        utf16 += static_cast<char>(unit.unicode() >> 8);
    }
    QTest::newRow("utf16 task cut before a character it cannot hold whole")
        << utf16 << cut + notShown << QStringLiteral(u"\u00e1 b\n");
    // A line with no break in it is the hardest for wrapping: the time to
    // lay it out used to grow with the square of its length (hours here).
    const QByteArray unbroken(kUnbrokenLine, 'x');
    QTest::newRow("crib of one 8 MB line without a break")
        << QByteArray("task\r\n") + unbroken << QStringLiteral("task") << paneLines(unbroken);
    // Lines of any length up to the cap, as many as it holds: a length
    // drawn evenly on a log scale, so that short and huge ones both come.
    std::mt19937 random(41);
    std::uniform_real_distribution<double> scale(0, std::log(double(drill::kCribLimits.bytes)));
    QByteArray file("task\r\n");
    QString pane;
    for (int line = 0;; ++line) {
        const auto length = static_cast<qsizetype>(std::exp(scale(random))) - 1;
        if (file.size() + length + 2 > static_cast<qsizetype>(drill::kCribLimits.bytes))
            break;
        const QByteArray bytes(length, static_cast<char>('a' + line % 26));
        file += bytes + "\r\n";
        pane += paneLines(bytes);
    }
    QTest::newRow("crib of lines of random lengths up to the cap") << file << QStringLiteral("task") << pane;
}

void TestHostileInput::content()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, task);
    QFETCH(QString, crib);
    WidgetFixture f([&bytes](const QString& folder) { writeBytes(folder, "q.txt", bytes); });
    QVERIFY(f.showAndActivate());
    doubleClickRow(f.form(), 0);
    QCOMPARE(f.errors(), QStringList());
    QCOMPARE(::task(f), task);
    QCOMPARE(f.caption("Label15"), QStringLiteral("q.txt"));
    reveal(f);
    QCOMPARE(f.errors(), QStringList());
    QCOMPARE(::crib(f), crib);
    // Drawn too: laying the text out is where long lines cost.
    f.form().repaint();
}

void TestHostileInput::changedAfterStartUp_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("deleted") << "delete" << "File not found.";
    QTest::newRow("unreadable") << "chmod 000" << "File access denied.";
    // The error table has no entry for these; the system's own numbers say
    // what went wrong: EISDIR, and ENXIO (no reading from such a file).
    QTest::newRow("directory") << "directory" << "I/O error 21.";
    QTest::newRow("FIFO without writer") << "fifo" << "I/O error 6.";
    QTest::newRow("socket") << "socket" << "I/O error 6.";
    QTest::newRow("link to an endless device") << "link to /dev/zero" << "I/O error 6.";
    // clang-format on
}

void TestHostileInput::changedAfterStartUp()
{
    QFETCH(QString, change);
    QFETCH(QString, text);
    WidgetFixture f(twoQuestions);
    QVERIFY(f.showAndActivate());
    doubleClickRow(f.form(), 0);
    f.form().Timer1Timer();
    f.child<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("answer"));
    f.child<QPlainTextEdit>("Memo2")->setPlainText(QStringLiteral("notes"));
    QCOMPARE(f.errors(), QStringList());
    QCOMPARE(f.caption("Label8"), QStringLiteral("120"));

    const QByteArray b = pathBytes(f.folder(), "b.txt");
    if (change != QLatin1String("chmod 000"))
        QCOMPARE(::unlink(b.constData()), 0);
    std::unique_ptr<WithoutDacOverride> guard;
    if (change == QLatin1String("chmod 000")) {
        QCOMPARE(::chmod(b.constData(), 0), 0);
        guard = std::make_unique<WithoutDacOverride>();
        const int fd = ::open(b.constData(), O_RDONLY);
        if (fd >= 0)
            ::close(fd);
        QVERIFY2(fd < 0 && errno == EACCES, "cannot make a file unreadable for this process");
    } else if (change == QLatin1String("directory")) {
        QCOMPARE(::mkdir(b.constData(), 0700), 0);
    } else if (change == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(b.constData(), 0600), 0);
    } else if (change == QLatin1String("socket")) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "b.txt");
        const int bound = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::close(s);
        QCOMPARE(bound, 0);
    } else if (change == QLatin1String("link to /dev/zero")) {
        QCOMPARE(::symlink("/dev/zero", b.constData()), 0);
    }

    const Look before = Look::of(f);
    const int descriptors = openDescriptorCount();
    doubleClickRow(f.form(), 1);
    QCOMPARE(boxTexts(f.errors()), QStringList{text});
    QVERIFY(Look::of(f) == before);
    QCOMPARE(f.state().QuestionFileName, std::string("b.txt"));

    // The reveal reads the same file: the clock stops, the pane is emptied.
    f.errors().clear();
    reveal(f);
    QCOMPARE(boxTexts(f.errors()), QStringList{text});
    QVERIFY(!f.form().timer()->isActive());
    QCOMPARE(crib(f), QString());
    QCOMPARE(task(f), QStringLiteral("first"));
    QCOMPARE(openDescriptorCount(), descriptors);
}

void TestHostileInput::oddNames_data()
{
    // Each name's bytes, then its text as the list shows it, in the list's
    // order. "4 ..." is 255 bytes, the longest name there can be.
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("odd names") << QList<QByteArray>{"1 with  spaces .txt", "2 line\nbreak.txt", "3 \xff.txt",
                                                    "3 \xfe.txt", "4 " + QByteArray(251 - 2, 'n') + ".txt"}
                               << QStringList{QStringLiteral("1 with  spaces .txt"),
                                              QStringLiteral("2 line\nbreak.txt"), QStringLiteral(u"3 \u02d9.txt"),
                                              QStringLiteral(u"3 \u0163.txt"),
                                              QStringLiteral("4 ") + QString(251 - 2, QLatin1Char('n'))
                                                  + QStringLiteral(".txt")};
    // As unpacked from an archive made on a Hungarian Windows, beside UTF-8
    // names: sorted by the text shown, not by the bytes.
    QTest::newRow("Windows-1250 names")
        << QList<QByteArray>{"alma.txt", "\xe1rv\xedzt\xfbr\xf5 t\xfck\xf6rf\xfar\xf3g\xe9p.txt", "b\xc3\xa9ka.txt",
                             "\xd6t \x8a\xe1rga.txt", "zene.txt"}
        << QStringList{QStringLiteral("alma.txt"), QStringLiteral(u"árvíztűrő tükörfúrógép.txt"),
                       QStringLiteral(u"béka.txt"), QStringLiteral(u"Öt \u0160árga.txt"), QStringLiteral("zene.txt")};
}

void TestHostileInput::oddNames()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QStringList, shown);
    // Written in another order than the list's, so that the list sorts them.
    WidgetFixture f([&names](const QString& folder) {
        for (auto name = names.crbegin(); name != names.crend(); ++name)
            writeBytes(folder, *name, "task of " + name->toHex() + "\r\ncrib\r\n");
    });
    // Removed by their bytes: the folder's own clean-up goes through QString.
    struct RemoveByBytes {
        const WidgetFixture& f;
        const QList<QByteArray>& names;
        ~RemoveByBytes()
        {
            for (const QByteArray& name : names)
                ::unlink(pathBytes(f.folder(), name).constData());
        }
    } removeByBytes{f, names};
    QVERIFY(f.showAndActivate());
    const QAbstractItemModel* model = f.child<QListView>("FileListBox1")->model();
    QCOMPARE(model->rowCount(), static_cast<int>(names.size()));
    for (int row = 0; row < model->rowCount(); ++row) {
        const QByteArray& name = names[row];
        QCOMPARE(model->index(row, 0).data().toString(), shown[row]);
        doubleClickRow(f.form(), row);
        QCOMPARE(f.errors(), QStringList());
        QCOMPARE(task(f), QString::fromLatin1("task of " + name.toHex()));
        QCOMPARE(f.caption("Label15"), shown[row]);
        QCOMPARE(f.state().QuestionFileName, name.toStdString());
        reveal(f);
        QCOMPARE(f.errors(), QStringList());
        QCOMPARE(crib(f), QStringLiteral("crib\n"));
    }
}

void TestHostileInput::descriptorsRunOut()
{
    WidgetFixture f(twoQuestions);
    QVERIFY(f.showAndActivate());
    doubleClickRow(f.form(), 0);
    f.form().Timer1Timer();
    f.child<QPlainTextEdit>("Memo2")->setPlainText(QStringLiteral("notes"));
    QCOMPARE(f.errors(), QStringList());
    {
        DescriptorShortage shortage(4);
        const int fd = ::open("b.txt", O_RDONLY);
        if (fd >= 0)
            ::close(fd);
        QVERIFY2(fd < 0 && errno == EMFILE, "cannot use up the descriptors");

        const Look before = Look::of(f);
        doubleClickRow(f.form(), 1);
        QCOMPARE(boxTexts(f.errors()), QStringList{QStringLiteral("Too many open files.")});
        QVERIFY(Look::of(f) == before);
        f.errors().clear();
        reveal(f);
        QCOMPARE(boxTexts(f.errors()), QStringList{QStringLiteral("Too many open files.")});
        QCOMPARE(crib(f), QString());

        // Descriptors free again: everything works, under the same limit.
        shortage.release();
        f.errors().clear();
        doubleClickRow(f.form(), 1);
        reveal(f);
        QCOMPARE(f.errors(), QStringList());
        QCOMPARE(task(f), QStringLiteral("second"));
        QCOMPARE(crib(f), QStringLiteral("second crib\n"));
    }
}

void TestHostileInput::hundredThousandFiles()
{
    constexpr int kFiles = 100000;
    const auto name = [](int i) { return QStringLiteral("q%1.txt").arg(i, 6, 10, QLatin1Char('0')); };
    WidgetFixture f([&name](const QString& folder) {
        for (int i = 0; i < kFiles; ++i)
            writeBytes(folder, name(i).toLatin1(),
                       "task " + QByteArray::number(i) + "\r\ncrib " + QByteArray::number(i));
    });
    QVERIFY(f.showAndActivate());
    const QAbstractItemModel* model = f.child<QListView>("FileListBox1")->model();
    QCOMPARE(model->rowCount(), kFiles);
    QCOMPARE(model->index(0, 0).data().toString(), name(0));
    QCOMPARE(model->index(kFiles - 1, 0).data().toString(), name(kFiles - 1));

    doubleClickRow(f.form(), kFiles - 1);
    QCOMPARE(task(f), QStringLiteral("task 99999"));
    QTest::mouseClick(f.child("Button1"), Qt::LeftButton);
    QCOMPARE(f.errors(), QStringList());
    const QString picked = f.caption("Label15");
    QVERIFY(picked.startsWith(QLatin1Char('q')));
    QCOMPARE(task(f), QStringLiteral("task ") + QString::number(picked.mid(1, 6).toInt()));
    reveal(f);
    QCOMPARE(crib(f), QStringLiteral("crib ") + QString::number(picked.mid(1, 6).toInt()) + QLatin1Char('\n'));
}

QTEST_MAIN(TestHostileInput)
// A crib of 70 MB, more than a reveal shows, in a process of at most 1 GB
// of address space, of which the window takes some 450 MB with Qt 6.4: shown
// up to the limit with the line that says so, and no "std::bad_alloc." or
// crash. Where the window already takes more (Qt 6.8 starts more threads,
// each with its stack and malloc's arena), the reveal is given the same
// room beyond it. The sanitizers' shadow memory fits no such limit.
namespace {

// The process's address space now, in bytes, from /proc.
rlim_t addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    return 0;
}

} // namespace

void TestHostileInput::cribOverTheLimitsUnderAnAddressSpaceLimit()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizers reserve more address space than the limit");
#endif
    WidgetFixture f([](const QString& folder) {
        QByteArray line("\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91 t\xc3\xbck\xc3\xb6rf\xc3\xbar\xc3\xb3g\xc3\xa9p sor");
        line = line.leftJustified(48, '.') + "\r\n";
        QByteArray bytes("Feladat\r\n");
        bytes.reserve(71'000'000);
        while (bytes.size() < 70'000'000)
            bytes += line;
        writeBytes(folder, "q.txt", bytes);
    });
    QVERIFY(f.showAndActivate());
    doubleClickRow(f.form(), 0);
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_AS, &before), 0);
    // The soft limit alone, so that it can be lifted again.
    const rlimit limit{std::max<rlim_t>(1'000'000'000, addressSpaceInUse() + 550'000'000), before.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_AS, &limit), 0);
    reveal(f);
    f.form().repaint();
    QCOMPARE(::setrlimit(RLIMIT_AS, &before), 0);
    QCOMPARE(f.errors(), QStringList());
    const QString shown = ::crib(f);
    QVERIFY(shown.endsWith(
        QString::fromUtf8(drill::kRestNotShown.data(), static_cast<qsizetype>(drill::kRestNotShown.size()))
        + QLatin1Char('\n')));
    // 32 MiB of the file, in characters, of which a good part are accented.
    QVERIFY(shown.size() > 25'000'000);
}

#include "test_hostile_input.moc"
