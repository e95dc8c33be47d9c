#pragma once
// ColorButtonWidget: a push button drawn as a CColorButton (its colour framed by the palette's light and
// shadow colours, the 3-D highlight and dark shadow of a button); a click, by mouse or keyboard, opens the
// colour dialog through the dialog host and repaints with the choice. The text only names the button (for
// the keyboard and accessibility); it is not drawn.

#include <QPushButton>

#include "windows/ColorButton.h"

#include <cstdint>

namespace bh::ui {

class ColorButtonWidget : public QPushButton {
public:
    explicit ColorButtonWidget(const QString& text = QString(), QWidget* parent = nullptr);

    uint32_t Color() const { return button.m_color; }
    // Sets the colour (COLORREF) shown and repaints.
    void SetColor(uint32_t color);
    CColorButton& Button() { return button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CColorButton button;
};

}  // namespace bh::ui
