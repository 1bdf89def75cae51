#include "ui/window_font.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

constexpr int kFontPixels = 11;

// Liberation Sans at 11 px is 2 to 6 px wider a caption than the window was
// drawn for, at 10 px up to 10 px narrower, and Qt rounds a font's size to
// whole pixels. Narrowed to 93 % with 0.15 px between letters, every caption
// is within 2 px of its drawn width.
constexpr int kFallbackStretch = 93;
constexpr qreal kFallbackLetterSpacing = 0.15;

const QString& bitmapFamily()
{
    static const QString family = QStringLiteral("MS Sans Serif");
    return family;
}

// Picks the font again whenever the window's ratio may have changed. Qt 6.6
// tells a widget of a new ratio, whether it moved to another screen or its
// screen changed. Qt 6.4 tells it of a new screen (ScreenChangeInternal) but
// not of a new ratio on the same screen: that comes from the screen's own
// signals (HACKING.md, "Platform quirks").
class RatioWatcher : public QObject {
public:
    explicit RatioWatcher(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

    void choose()
    {
        const QFont wanted = windowFont(window_->devicePixelRatio());
        if (window_->font() != wanted)
            window_->setFont(wanted);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        if (event->type() == QEvent::DevicePixelRatioChange || event->type() == QEvent::Show)
            choose();
#else
        if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show) {
            watchScreen(window_->screen());
            choose();
        }
#endif
        return false;
    }

private:
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
    void watchScreen(QScreen* screen)
    {
        if (screen == screen_)
            return;
        if (screen_ != nullptr)
            disconnect(screen_, nullptr, this, nullptr);
        screen_ = screen;
        if (screen == nullptr)
            return;
        // A screen's ratio follows its dots per inch; Qt 6.4 has no signal of
        // the ratio itself.
        connect(screen, &QScreen::physicalDotsPerInchChanged, this, &RatioWatcher::choose);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &RatioWatcher::choose);
    }

    QPointer<QScreen> screen_;
#endif
    QWidget* window_;
};

} // namespace

QFont pixelFont(const QString& family)
{
    QFont font(family);
    font.setPixelSize(kFontPixels);
    return font;
}

QFont windowFont(qreal devicePixelRatio)
{
    if (QFontDatabase::hasFamily(bitmapFamily())
        && (qFuzzyCompare(devicePixelRatio, 1.0) || QFontDatabase::isSmoothlyScalable(bitmapFamily())))
        return pixelFont(bitmapFamily());
    QFont font = pixelFont(QStringLiteral("Liberation Sans"));
    font.setStretch(kFallbackStretch);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kFallbackLetterSpacing);
    return font;
}

void keepFontForRatio(QWidget* window)
{
    (new RatioWatcher(window))->choose();
}
