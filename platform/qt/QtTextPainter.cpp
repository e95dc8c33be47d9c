#include "platform/qt/QtTextPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace bh::qt {

void QtTextPainter::DrawText(uint8_t* bits, int32_t pitch, int32_t width, int32_t height, int32_t x, int32_t y,
                             const char* text, uint32_t rgb)
{
    if (!bits || !text || width <= 0 || height <= 0) return;
    QImage image(bits, width, height, pitch, QImage::Format_RGB32);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(QColor(QRgb(0xFF000000u | rgb)));
    // (x, y) is the text cell's top-left corner, as a device context places text.
    const QFontMetrics metrics(font);
    painter.drawText(QPoint(x, y + metrics.ascent()), QString::fromLatin1(text));
}

}  // namespace bh::qt
