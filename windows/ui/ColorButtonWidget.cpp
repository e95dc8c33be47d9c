/*
 * Paints a CColorButton's rectangles in place of the normal button face and hands clicks to it,
 * repainting only when OnClicked reports true.
 */
#include "windows/ui/ColorButtonWidget.h"

#include <QPainter>

#include "platform/qt/QtColorDialog.h"

namespace bh::ui {

ColorButtonWidget::ColorButtonWidget(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    if (!text.isEmpty()) setAccessibleName(text);
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (button.OnClicked()) update();
    });
}

void ColorButtonWidget::SetColor(uint32_t color)
{
    button.m_color = color;
    update();
}

void ColorButtonWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A rectangle's paint value indexes this array, so the order must stay own colour, light,
    // shadow.
    const QColor shown[3] = {qt::FromColorRef(button.m_color), palette().color(QPalette::Light),
                             palette().color(QPalette::Shadow)};
    for (const CColorButton::Rect& r : CColorButton::Layout(width(), height()))
        painter.fillRect(r.x, r.y, r.width, r.height, shown[int(r.paint)]);
}

}  // namespace bh::ui
