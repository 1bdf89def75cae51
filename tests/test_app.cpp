#include "app/application.h"
#include "drill/errors.h"
#include "tests/widget_fixture.h"
#include "ui/boxes.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>

#include <cerrno>

class TestApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void title_data();
    void title();
    void errorBox_data();
    void errorBox();
    void handlerErrorsReachTheBoxAndTheProgramCarriesOn();
    void theExamplesAreFoundBesideTheProgram();
};

void TestApp::title_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // clang-format off
    QTest::newRow("installed") << "/usr/bin/tudod" << "tudod";
    QTest::newRow("upper case -> first kept, rest lowered") << "/opt/QUIZ.EXE" << "Quiz";
    QTest::newRow("cut at the first dot") << "/x/My.Prog.bin" << "My";
    QTest::newRow("dot in a folder name is no cut") << "/a.b/Tudod" << "Tudod";
    QTest::newRow("bare name") << "tUDOD" << "tudod";
    QTest::newRow("non-ASCII") << QStringLiteral(u"/bin/ÁRVÍZ") << QStringLiteral(u"Árvíz");
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestApp::title()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(tudod::applicationTitle(path), title);
}

void TestApp::errorBox_data()
{
    QTest::addColumn<int>("errnoValue");
    QTest::addColumn<QString>("text");
    QTest::newRow("full stop added") << ENOENT << "File not found.";
    QTest::newRow("number gets a full stop") << EIO << "I/O error 5.";
}

void TestApp::errorBox()
{
    QFETCH(int, errnoValue);
    QFETCH(QString, text);
    QApplication::setApplicationName(QStringLiteral("tudod"));
    QWidget parent;
    parent.show();
    withModal([&] { boxes::showErrorBox(&parent, drill::InOutError(errnoValue)); },
              [&](QWidget* modal) {
                  auto* box = qobject_cast<QMessageBox*>(modal);
                  QVERIFY(box != nullptr);
                  QCOMPARE(box->windowTitle(), QStringLiteral("tudod"));
                  QCOMPARE(box->text(), text);
                  QCOMPARE(box->icon(), QMessageBox::Critical);
                  QCOMPARE(box->buttons().size(), 1);
                  QCOMPARE(box->buttons().front()->text(), QStringLiteral("OK"));
                  QTest::keyClick(box, Qt::Key_Return);
              });
}

void TestApp::handlerErrorsReachTheBoxAndTheProgramCarriesOn()
{
    QApplication::setApplicationName(QStringLiteral("tudod"));
    const auto oneQuestion = [](const QString& folder) {
        WidgetFixture::writeFile(folder + QStringLiteral("/a.txt"), "Task\r\ncrib\r\n");
    };
    WidgetFixture f(oneQuestion, boxes::showErrorBox);
    QVERIFY(f.showAndActivate());
    QStringList shown;
    const auto capture = [&](QWidget* modal) {
        QCOMPARE(modal->parentWidget(), &f.form());
        shown << qobject_cast<QMessageBox*>(modal)->text();
        QTest::keyClick(modal, Qt::Key_Escape);
    };
    // Before the first question; then a listed file gone after start-up.
    withModal([&] { f.form().Button2Click(); }, capture);
    QVERIFY(QFile::remove(f.folder() + QStringLiteral("/a.txt")));
    withModal([&] { f.form().Button1Click(); }, capture);
    QCOMPARE(shown, (QStringList{QStringLiteral("I/O error 6."), QStringLiteral("File not found.")}));
    // The next click works normally.
    WidgetFixture::writeFile(f.folder() + QStringLiteral("/a.txt"), "Again\r\n");
    f.form().Button1Click();
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral("Again"));
}

void TestApp::theExamplesAreFoundBesideTheProgram()
{
    const QTemporaryDir prefix;
    const QString examples = prefix.path() + QStringLiteral("/share/doc/tudod/examples");
    QVERIFY(QDir().mkpath(examples));
    QVERIFY(QDir().mkpath(prefix.path() + QStringLiteral("/bin")));
    QCOMPARE(tudod::examplesFolder(prefix.path() + QStringLiteral("/bin")), examples);
    // A build folder has none to name.
    QCOMPARE(tudod::examplesFolder(prefix.path() + QStringLiteral("/build/app")), QString());
    QCOMPARE(tudod::noQuestionsText(QStringLiteral("/home/x"), examples),
             QStringLiteral(u"Ebben a mappában nincs kérdésfájl (.txt):\n/home/x\n\nVálassz egy másik mappát!\n\n"
                            u"Példakérdéseket itt találsz:\n")
                 + examples);
}

QTEST_MAIN(TestApp)
#include "test_app.moc"
