// The window on screens of other device pixel ratios, offscreen screens
// side by side (scaled_screens.json), scaled by 1, 1.25, 1.5 and 2: its
// font, and the focus shown on each control.
#include "tests/drawn_widths.h"
#include "tests/widget_fixture.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>
#include <QWindow>
#include <QtMath>

namespace {

// Liberation Sans is drawn to other widths than the bitmap font; narrowed, it
// comes this close.
constexpr int kTolerance = 2;

QScreen* screenOfRatio(qreal ratio)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (qFuzzyCompare(screen->devicePixelRatio(), ratio))
            return screen;
    return nullptr;
}

// Moves the shown window onto the screen, as a learner drags it there.
bool moveTo(TForm1& form, QScreen* screen)
{
    form.windowHandle()->setScreen(screen);
    form.move(screen->geometry().topLeft() + QPoint(10, 10));
    return QTest::qWaitFor([&] { return form.screen() == screen; });
}

// The labels that miss their drawn widths by more than kTolerance, or are
// not sized to their caption in the font they have now.
QString widthsOff(const WidgetFixture& f)
{
    QString off;
    for (const auto& [name, width] : kDrawnLabelWidths) {
        const auto* label = f.child<QLabel>(name);
        const int got = label->width();
        const int caption = label->fontMetrics().horizontalAdvance(label->text());
        if (qAbs(got - width) > kTolerance || got != caption)
            off +=
                QStringLiteral("%1 %2 for %3, caption %4; ").arg(QLatin1String(name)).arg(got).arg(width).arg(caption);
    }
    return off;
}

// The part of the window's picture where two pictures of it differ, in
// the window's own coordinates.
QRect differing(const QImage& a, const QImage& b, qreal ratio)
{
    QRect found;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                found |= QRect(x, y, 1, 1);
    return QRect(QPoint(qFloor(found.left() / ratio), qFloor(found.top() / ratio)),
                 QPoint(qCeil((found.right() + 1) / ratio) - 1, qCeil((found.bottom() + 1) / ratio) - 1));
}

bool drawnInBitmap(const QWidget* widget)
{
    return QFontInfo(widget->font()).family() == QStringLiteral("MS Sans Serif");
}

bool drawnScalable(const QWidget* widget)
{
    return QFontDatabase::isSmoothlyScalable(QFontInfo(widget->font()).family());
}

} // namespace

class TestScaledFonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        tudod::setUpFonts();
        QVERIFY2(QGuiApplication::screens().size() == 4, "the offscreen screens of scaled_screens.json");
        // The two fonts the rows tell apart: fonts-wine's bitmap strikes and
        // fonts-liberation's outlines.
        QVERIFY2(QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))
                     && !QFontDatabase::isSmoothlyScalable(QStringLiteral("MS Sans Serif")),
                 "fonts-wine's bitmap MS Sans Serif");
        QVERIFY2(QFontDatabase::isSmoothlyScalable(QStringLiteral("Liberation Sans")),
                 "fonts-liberation's Liberation Sans");
    }

    void fontForRatio_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("bitmap");
        QTest::newRow("1: the bitmap font") << 1.0 << true;
        QTest::newRow("1.25: a scalable one") << 1.25 << false;
        QTest::newRow("1.5: a scalable one") << 1.5 << false;
        QTest::newRow("2: a scalable one") << 2.0 << false;
    }

    void fontForRatio()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, bitmap);
        QScreen* screen = screenOfRatio(ratio);
        QVERIFY(screen != nullptr);
        WidgetFixture f;
        f.form().setScreen(screen);
        f.form().move(screen->geometry().topLeft());
        QVERIFY(f.showAndActivate());
        QCOMPARE(f.form().devicePixelRatio(), ratio);
        for (const char* control : {"Label1", "Button1", "FileListBox1", "Edit1"}) {
            QCOMPARE(drawnInBitmap(f.child(control)), bitmap);
            QCOMPARE(drawnScalable(f.child(control)), !bitmap);
        }
        const QString off = widthsOff(f);
        QVERIFY2(off.isEmpty(), qPrintable(off));
    }

    // Dragged from screen to screen, the window takes each one's font, and
    // its labels size themselves to it.
    void aScreenChangeChoosesAgain()
    {
        WidgetFixture f;
        QVERIFY(f.showAndActivate());
        const QFont bitmap = f.form().font();
        const int label5 = f.child("Label5")->width();
        for (const qreal ratio : {2.0, 1.0, 1.5}) {
            QVERIFY(moveTo(f.form(), screenOfRatio(ratio)));
            QCOMPARE(f.form().devicePixelRatio(), ratio);
            QCOMPARE(drawnInBitmap(f.child("Label5")), ratio == 1.0);
            const QString off = widthsOff(f);
            QVERIFY2(off.isEmpty(), qPrintable(off));
        }
        QVERIFY(moveTo(f.form(), screenOfRatio(1.0)));
        QCOMPARE(f.form().font(), bitmap);
        QCOMPARE(f.child("Label5")->width(), label5);
    }

    void focusIsShown_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("names");

        for (const qreal ratio : {1.0, 2.0}) {
            for (const char* control :
                 {"Memo1", "Edit1", "Memo2", "FileListBox1", "Button1", "Button2", "ScrollBar1", "Button3"})
                QTest::addRow("%s at %g", control, ratio) << ratio << QString::fromLatin1(control) << true;
            QTest::addRow("FileListBox1 without names at %g", ratio)
                << ratio << QStringLiteral("FileListBox1") << false;
        }
    }

    // Tabbed to, each control looks otherwise than with the focus on the
    // control before it, and only it and that one change: nothing moves.
    void focusIsShown()
    {
        QFETCH(qreal, ratio);
        QFETCH(QString, control);
        QFETCH(bool, names);
        WidgetFixture f([names](const QString& folder) {
            if (names) {
                WidgetFixture::writeFile(folder + QStringLiteral("/a.txt"), "Task A\r\nA1\r\n");
                WidgetFixture::writeFile(folder + QStringLiteral("/b.txt"), "Task B\r\nB1\r\n");
            }
        });
        QScreen* screen = screenOfRatio(ratio);
        f.form().setScreen(screen);
        f.form().move(screen->geometry().topLeft());
        QVERIFY(f.showAndActivate());
        QWidget* focused = f.child(control.toLatin1().constData());
        QWidget* before = focused->previousInFocusChain();
        while (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible())
            before = before->previousInFocusChain();
        before->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), before);
        const QImage unfocused = f.form().grab().toImage();
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), focused);
        const QImage shown = f.form().grab().toImage();
        QCOMPARE(shown.size(), f.form().size() * ratio);

        const QRect changed = differing(unfocused, shown, ratio);
        QVERIFY2(changed.intersects(focused->geometry()), "the focus is not shown");
        const QRect allowed = focused->geometry() | before->geometry();
        QVERIFY2(allowed.contains(changed),
                 qPrintable(QStringLiteral("changed at %1, %2, %3 x %4")
                                .arg(changed.x())
                                .arg(changed.y())
                                .arg(changed.width())
                                .arg(changed.height())));
        // The scroll bar's outline is its edge, at every scale.
        if (control == QLatin1String("ScrollBar1")) {
            const QRect bar(focused->geometry().topLeft() * ratio, focused->size() * ratio);
            const QRgb outline = focused->palette().color(QPalette::Highlight).darker(125).rgb();
            for (const QPoint& edge : {bar.topLeft(), bar.bottomRight(), QPoint(bar.center().x(), bar.top()),
                                       QPoint(bar.center().x(), bar.bottom())})
                QCOMPARE(shown.pixel(edge), outline);
            QVERIFY(shown.pixel(bar.center()) != outline);
        }
    }
};

int main(int argc, char** argv)
{
    // Qt scales each screen by its factor, as it scales an X11 desktop's
    // screens by their dots per inch. The offscreen platform's own "dpr"
    // reaches the screens but, in Qt 6.8, not the windows on them.
    qputenv("QT_SCREEN_SCALE_FACTORS", "1x=1;1.25x=1.25;1.5x=1.5;2x=2");
    QApplication app(argc, argv);
    TestScaledFonts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_scaled_fonts.moc"
