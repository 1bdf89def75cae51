// A Hungarian desktop, with Qt's translations loaded as the program loads
// them: Qt's own folder chooser speaks Hungarian, while the confirm box and
// the error box keep the program's English texts and keys.
#include "app/application.h"
#include "app/translations.h"
#include "drill/errors.h"
#include "tests/widget_fixture.h"
#include "ui/boxes.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

class TestHungarianDesktop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void qtsChooserSpeaksHungarian();
    void theConfirmBoxKeepsItsTextsAndKeys();
    void theErrorBoxKeepsItsTexts();
};

void TestHungarianDesktop::initTestCase()
{
    QCOMPARE(QLocale::system().language(), QLocale::Hungarian);
    tudod::loadQtTranslations(*qApp);
    // As the program sets itself up, so that the chooser keeps no history.
    tudod::keepNoSettings();
    // Without Qt's Hungarian texts the rest would prove nothing.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral(u"Mégse"));
}

void TestHungarianDesktop::qtsChooserSpeaksHungarian()
{
    withModal([] { tudod::chooseFolderWithDialog(QDir::tempPath()); },
              [](QWidget* modal) {
                  auto* chooser = qobject_cast<QFileDialog*>(modal);
                  QVERIFY(chooser != nullptr);
                  QCOMPARE(chooser->windowTitle(), QStringLiteral(u"A kérdések mappája"));
                  QCOMPARE(chooser->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(),
                           QStringLiteral(u"Keresés itt:"));
                  auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                  QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral(u"&Kiválasztás"));
                  QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral(u"Mégse"));
                  chooser->reject();
              });
}

void TestHungarianDesktop::theConfirmBoxKeepsItsTextsAndKeys()
{
    WidgetFixture f;
    QVERIFY(f.showAndActivate());
    withModal([&] { QTest::mouseClick(f.child("Button3"), Qt::LeftButton); },
              [&](QWidget* modal) {
                  auto* box = qobject_cast<QMessageBox*>(modal);
                  QVERIFY(box != nullptr);
                  QCOMPARE(box->windowTitle(), QStringLiteral("Confirm"));
                  QCOMPARE(buttonTexts(*box),
                           (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}));
                  QVERIFY(QTest::qWaitForWindowActive(box));
                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y);
              });
    QCOMPARE(f.caption("Label12"), QStringLiteral("1"));
}

void TestHungarianDesktop::theErrorBoxKeepsItsTexts()
{
    QApplication::setApplicationName(QStringLiteral("tudod"));
    QWidget parent;
    parent.show();
    withModal([&] { boxes::showErrorBox(&parent, drill::InOutError(6)); },
              [](QWidget* modal) {
                  auto* box = qobject_cast<QMessageBox*>(modal);
                  QVERIFY(box != nullptr);
                  QCOMPARE(box->windowTitle(), QStringLiteral("tudod"));
                  QCOMPARE(box->text(), QStringLiteral("I/O error 6."));
                  QCOMPARE(box->buttons().size(), 1);
                  QCOMPARE(box->buttons().front()->text(), QStringLiteral("OK"));
                  QTest::keyClick(box, Qt::Key_Return);
              });
}

QTEST_MAIN(TestHungarianDesktop)
#include "test_hungarian_desktop.moc"
