#include "app/window_icon.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace tudod {

void setUpWindowIcon()
{
    // Read as the PNG it is, by Qt's own reader: a reader that may choose
    // the format loads every image plugin (GIF, ICO, JPEG with its library)
    // to ask each whether it reads the file, and an icon made from a file
    // name looks for an icon engine by its suffix first.
    QImageReader reader(QStringLiteral(":/tudod.png"), "png");
    reader.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(reader.read())));
}

} // namespace tudod
