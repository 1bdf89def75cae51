// The list following its folder, against a fake watch that the test drives
// and a real folder whose files the test makes and removes.
#include "drill/followed_folder.h"
#include "drill/following.h"
#include "tests/fake_watch.h"
#include "tests/widget_fixture.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <qpa/qwindowsysteminterface.h>

#include <filesystem>

namespace {

QStringList namesOf(const QListView* list)
{
    QStringList names;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        names << list->model()->index(i, 0).data().toString();
    return names;
}

void write(const WidgetFixture& f, const QString& name, const QByteArray& bytes = "task\r\n")
{
    WidgetFixture::writeFile(f.folder() + QLatin1Char('/') + name, bytes);
}

void remove(const WidgetFixture& f, const QString& name)
{
    QFile::remove(f.folder() + QLatin1Char('/') + name);
}

bool followed(WidgetFixture& f)
{
    return QTest::qWaitFor([&f] { return !f.form().drill().listings().pending(); }, 10000);
}

void makeCurrent(QListView* list, const QString& name)
{
    const int row = static_cast<int>(namesOf(list).indexOf(name));
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

} // namespace

class TestFollow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void rowsComeAndGoKeepingTheCurrentName_data();
    void rowsComeAndGoKeepingTheCurrentName();
    void theViewStaysOnItsTopName();
    void theChosenNameStaysInView_data();
    void theChosenNameStaysInView();
    void manyNamesComeInBatches();
    void aListingPendingHoldsTheNextNotTheWindow();
    void aFolderReplacedAtItsPathIsFollowedThere();
    void withoutAWatchTheListFollowsWhenTheLearnerComesBack();
};

void TestFollow::rowsComeAndGoKeepingTheCurrentName_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("currentAfter");
    const auto names = [](const char* spaced) { return QString::fromLatin1(spaced).split(u' ', Qt::SkipEmptyParts); };
    QTest::newRow("added before the current") << names("b.txt d.txt") << "d.txt" << names("a.txt c.txt")
                                              << QStringList() << names("a.txt b.txt c.txt d.txt") << "d.txt";
    QTest::newRow("removed before the current")
        << names("b.txt d.txt f.txt") << "d.txt" << QStringList() << names("b.txt") << names("d.txt f.txt") << "d.txt";
    QTest::newRow("the current removed: the next")
        << names("b.txt d.txt f.txt") << "d.txt" << QStringList() << names("d.txt") << names("b.txt f.txt") << "f.txt";
    QTest::newRow("the current removed at the end: the one before")
        << names("b.txt d.txt f.txt") << "f.txt" << QStringList() << names("f.txt") << names("b.txt d.txt") << "d.txt";
    QTest::newRow("the current renamed: its new name") << names("b.txt d.txt f.txt") << "d.txt" << names("e.txt")
                                                       << names("d.txt") << names("b.txt e.txt f.txt") << "e.txt";
    // Written as a temporary file and renamed over the old one: one name.
    QTest::newRow("a save by rename") << names("b.txt d.txt") << "d.txt" << names("d.txt.tmp d.txt")
                                      << names("d.txt.tmp") << names("b.txt d.txt") << "d.txt";
    QTest::newRow("side files never show")
        << names("b.txt d.txt") << "d.txt" << names(".d.txt.swp d.txt~ #d.txt# .goutputstream-ABC123 notes.md")
        << QStringList() << names("b.txt d.txt") << "d.txt";
}

void TestFollow::rowsComeAndGoKeepingTheCurrentName()
{
    QFETCH(QStringList, before);
    QFETCH(QString, current);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, after);
    QFETCH(QString, currentAfter);
    WidgetFixture f([&before](const QString& folder) {
        for (const QString& name : before)
            WidgetFixture::writeFile(folder + QLatin1Char('/') + name, "task\r\n");
    });
    FakeWatch* watch = follow(f);
    auto* list = f.child<QListView>("FileListBox1");
    QCOMPARE(namesOf(list), before);
    makeCurrent(list, current);
    QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);

    for (const QString& name : added)
        write(f, name);
    for (const QString& name : removed)
        remove(f, name);
    watch->tell({.changed = true});
    QVERIFY(QTest::qWaitFor([&] { return namesOf(list) == after; }));
    QVERIFY(followed(f));
    QCOMPARE(namesOf(list), after);
    QCOMPARE(list->currentIndex().data().toString(), currentAfter);
    QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));
    QCOMPARE(resets.count(), 0);
    // The drill poses what the list now holds.
    f.form().FileListBox1DblClick();
    QCOMPARE(f.state().QuestionFileName, currentAfter.toStdString());
    QVERIFY(f.errors().isEmpty());
}

void TestFollow::theViewStaysOnItsTopName()
{
    WidgetFixture f([](const QString& folder) {
        for (int i = 10; i < 70; ++i)
            WidgetFixture::writeFile(folder + QStringLiteral("/q%1.txt").arg(i), "task\r\n");
    });
    FakeWatch* watch = follow(f);
    auto* list = f.child<QListView>("FileListBox1");
    list->scrollTo(list->model()->index(30, 0), QAbstractItemView::PositionAtTop);
    const QString top = list->indexAt(QPoint(0, 0)).data().toString();
    QCOMPARE(top, QStringLiteral("q40.txt"));
    // Chosen out of view: the top name holds the view.
    makeCurrent(list, QStringLiteral("q65.txt"));
    list->scrollTo(list->model()->index(30, 0), QAbstractItemView::PositionAtTop);
    QVERIFY(!list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));

    for (const char* name : {"a1.txt", "a2.txt", "a3.txt", "q355.txt"})
        write(f, QString::fromLatin1(name));
    for (const char* name : {"q11.txt", "q12.txt", "q60.txt"})
        remove(f, QString::fromLatin1(name));
    watch->tell({.changed = true});
    QVERIFY(QTest::qWaitFor([&] { return list->model()->rowCount() == 61; }));
    QVERIFY(followed(f));
    QCOMPARE(list->indexAt(QPoint(0, 0)).data().toString(), top);
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("q65.txt"));

    // The top name gone: the next one is at the top.
    remove(f, top);
    watch->tell({.changed = true});
    QVERIFY(QTest::qWaitFor([&] { return list->model()->rowCount() == 60; }));
    QVERIFY(followed(f));
    QCOMPARE(list->indexAt(QPoint(0, 0)).data().toString(), QStringLiteral("q41.txt"));
}

void TestFollow::theChosenNameStaysInView_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    // The name at the top afterwards; none where the chosen name keeps its
    // offset from the top.
    QTest::addColumn<QString>("topAfter");
    const auto run = [](const char* prefix, int from, int to) {
        QStringList names;
        for (int i = from; i < to; ++i)
            names << QStringLiteral("%1%2.txt").arg(QLatin1StringView(prefix)).arg(i, 2, 10, QLatin1Char('0'));
        return names;
    };
    // Names below the chosen one, so that the list's end never holds the
    // view where it is.
    const QStringList am = QStringList{QStringLiteral("a.txt"), QStringLiteral("m.txt")} + run("y", 0, 20);
    QTest::newRow("20 names saved above the chosen one")
        << am << "m.txt" << "a.txt" << run("b", 0, 20) << QStringList() << QString();
    QTest::newRow("2000 names saved above it, in batches")
        << am << "m.txt" << "a.txt" << run("b", 0, 2000) << QStringList() << QString();
    QTest::newRow("names removed above it and above the top")
        << am + run("b", 0, 40) << "m.txt" << "b35.txt" << QStringList() << run("b", 0, 30) + run("b", 36, 38)
        << QString();
    QTest::newRow("names saved and removed about it")
        << am + run("b", 0, 40) << "m.txt" << "b37.txt" << run("c", 0, 30) + run("l", 0, 5) << run("b", 0, 10)
        << QString();
    QTest::newRow("the chosen one out of view: the top name stays")
        << am + run("b", 0, 60) << "m.txt" << "a.txt" << run("0", 0, 5) + run("c", 0, 5) << QStringList() << "a.txt";
}

void TestFollow::theChosenNameStaysInView()
{
    QFETCH(QStringList, before);
    QFETCH(QString, chosen);
    QFETCH(QString, top);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QFETCH(QString, topAfter);
    WidgetFixture f([&before](const QString& folder) {
        for (const QString& name : before)
            WidgetFixture::writeFile(folder + QLatin1Char('/') + name, "task\r\n");
    });
    FakeWatch* watch = follow(f);
    auto* list = f.child<QListView>("FileListBox1");
    makeCurrent(list, chosen);
    list->scrollTo(list->model()->index(static_cast<int>(namesOf(list).indexOf(top)), 0),
                   QAbstractItemView::PositionAtTop);
    QCOMPARE(list->indexAt(QPoint(0, 0)).data().toString(), top);
    const auto inView = [list] { return list->viewport()->rect().contains(list->visualRect(list->currentIndex())); };
    QCOMPARE(inView(), topAfter.isEmpty());
    const int offset = list->currentIndex().row() - list->indexAt(QPoint(0, 0)).row();

    for (const QString& name : added)
        write(f, name);
    for (const QString& name : removed)
        remove(f, name);
    const int rows = static_cast<int>(before.size() + added.size() - removed.size());
    watch->tell({.changed = true});
    QVERIFY(QTest::qWaitFor([&] { return list->model()->rowCount() == rows; }));
    QVERIFY(followed(f));
    QCOMPARE(list->currentIndex().data().toString(), chosen);
    QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));
    if (topAfter.isEmpty()) {
        QVERIFY(inView());
        QCOMPARE(list->currentIndex().row() - list->indexAt(QPoint(0, 0)).row(), offset);
    } else {
        QCOMPARE(list->indexAt(QPoint(0, 0)).data().toString(), topAfter);
    }
}

void TestFollow::manyNamesComeInBatches()
{
    WidgetFixture f([](const QString& folder) { WidgetFixture::writeFile(folder + QStringLiteral("/m.txt"), "x"); });
    FakeWatch* watch = follow(f);
    auto* list = f.child<QListView>("FileListBox1");
    makeCurrent(list, QStringLiteral("m.txt"));
    for (int i = 0; i < 5000; ++i)
        write(f, QStringLiteral("n%1.txt").arg(i, 4, 10, QLatin1Char('0')));
    QSignalSpy inserts(list->model(), &QAbstractItemModel::rowsInserted);
    const int listings = f.form().drill().listings().followListings();
    // An overflowed queue lists the folder again whole.
    watch->tell({.overflowed = true});
    QVERIFY(followed(f) && QTest::qWaitFor([&] { return list->model()->rowCount() == 5001; }));
    QVERIFY(followed(f));
    QCOMPARE(f.form().drill().listings().followListings(), listings + 1);
    // In pieces, each a step of the loop's own.
    QVERIFY2(inserts.count() >= 5, qPrintable(QString::number(inserts.count())));
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("m.txt"));
}

void TestFollow::aListingPendingHoldsTheNextNotTheWindow()
{
    WidgetFixture f(
        [](const QString& folder) { WidgetFixture::writeFile(folder + QStringLiteral("/a.txt"), "Task A"); });
    // The first listing hangs in its watch, as on a share.
    FakeWatch* watch = follow(f, true);
    auto* list = f.child<QListView>("FileListBox1");
    QVERIFY(QTest::qWaitFor([watch] { return watch->watches() == 1; }));
    QVERIFY(f.form().drill().listings().pending());
    write(f, QStringLiteral("b.txt"));
    for (int i = 0; i < 5; ++i) {
        watch->tell({.changed = true});
        QTest::qWait(50);
    }
    QTest::qWait(static_cast<int>(drill::Following::kLongest.count()) + 200);
    QCOMPARE(f.form().drill().listings().followListings(), 1);
    // Poses go on meanwhile, and no click is dropped.
    QVERIFY(!f.form().drill().reading());
    f.form().Button1Click();
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral("Task A"));
    // Once it is in, one listing more for what came meanwhile.
    watch->hold(false);
    QVERIFY(QTest::qWaitFor(
        [&] { return namesOf(list) == QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}); }));
    QVERIFY(QTest::qWaitFor([&f] { return f.form().drill().listings().followListings() == 2; }));
    QVERIFY(followed(f));
    QCOMPARE(f.form().drill().listings().followListings(), 2);
    QVERIFY(f.errors().isEmpty());
}

void TestFollow::aFolderReplacedAtItsPathIsFollowedThere()
{
    WidgetFixture f([](const QString& folder) { WidgetFixture::writeFile(folder + QStringLiteral("/old.txt"), "x"); });
    FakeWatch* watch = follow(f);
    auto* list = f.child<QListView>("FileListBox1");
    const std::filesystem::path folder = QFile::encodeName(f.folder()).toStdString();
    std::filesystem::rename(folder, folder.string() + ".old");
    std::filesystem::create_directory(folder);
    write(f, QStringLiteral("new.txt"), "Task new\r\n");
    std::filesystem::remove_all(folder.string() + ".old");
    watch->tell({.folderGone = true});
    QVERIFY(QTest::qWaitFor([&] { return namesOf(list) == QStringList{QStringLiteral("new.txt")}; }));
    QVERIFY(followed(f));
    // Watched again there, and its names open there.
    QCOMPARE(watch->watches(), 2);
    f.form().Button1Click();
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral("Task new"));
    // Removed and made again, twice: the kernel tells only of the names
    // removed, as the folder is still held.
    for (const QString& name : {QStringLiteral("again.txt"), QStringLiteral("third.txt")}) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        write(f, name, "Task " + name.toLatin1() + "\r\n");
        watch->tell({.changed = true});
        QVERIFY(QTest::qWaitFor([&] { return namesOf(list) == QStringList{name}; }));
        QVERIFY(followed(f));
        f.form().Button1Click();
        QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral("Task ") + name);
    }
    QVERIFY(f.errors().isEmpty());
}

void TestFollow::withoutAWatchTheListFollowsWhenTheLearnerComesBack()
{
    WidgetFixture f([](const QString& folder) { WidgetFixture::writeFile(folder + QStringLiteral("/a.txt"), "x"); });
    auto watch = std::make_unique<FakeWatch>();
    watch->grant(false);
    f.form().followFolder(drill::HeldFolder::working(), std::move(watch),
                          std::make_shared<const drill::FileNameOrder>("C"));
    QVERIFY(f.showAndActivate());
    QVERIFY(followed(f));
    auto* list = f.child<QListView>("FileListBox1");
    write(f, QStringLiteral("b.txt"));
    QTest::qWait(static_cast<int>(drill::Following::kLongest.count()) + 200);
    QCOMPARE(namesOf(list), QStringList{QStringLiteral("a.txt")});
    // Away to another program and back.
    QWindowSystemInterface::handleApplicationStateChanged(Qt::ApplicationInactive);
    QWindowSystemInterface::flushWindowSystemEvents();
    QWindowSystemInterface::handleApplicationStateChanged(Qt::ApplicationActive);
    QWindowSystemInterface::flushWindowSystemEvents();
    QVERIFY(QTest::qWaitFor(
        [&] { return namesOf(list) == QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}); }));
}

QTEST_MAIN(TestFollow)
#include "test_follow.moc"
