// Without fonts-wine's "MS Sans Serif" the window falls back on Liberation
// Sans: a process of its own, as the fonts are set up once per process.
#include "tests/drawn_widths.h"
#include "tests/widget_fixture.h"

#include <QFontDatabase>
#include <QFontInfo>

class TestFontFallback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        tudod::setUpFonts("/nonexistent/ms_sans_serif.ttf");
        // No "MS Sans Serif" anywhere, and the font that stands in for it.
        QVERIFY2(!QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif")), "no other MS Sans Serif installed");
        QVERIFY2(QFontDatabase::isSmoothlyScalable(QStringLiteral("Liberation Sans")),
                 "fonts-liberation's Liberation Sans");
    }

    void liberationSansStandsIn()
    {
        WidgetFixture f;
        for (const char* control : {"Label1", "Button1"})
            QCOMPARE(QFontInfo(f.child(control)->font()).family(), QStringLiteral("Liberation Sans"));
    }

    // Narrowed, it keeps the captions within 2 px of their drawn widths.
    void theCaptionsKeepTheirWidths()
    {
        WidgetFixture f;
        for (const auto& [name, width] : kDrawnLabelWidths)
            QVERIFY2(qAbs(f.child(name)->width() - width) <= 2, name);
    }
};

QTEST_MAIN(TestFontFallback)
#include "test_font_fallback.moc"
