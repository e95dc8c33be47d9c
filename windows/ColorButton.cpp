/*
 * Builds the button's drawing as overlapping rectangles and lets a click replace its colour
 * through a modal dialog.
 */
#include "windows/ColorButton.h"

#include "platform/ColorDialog.h"

std::vector<CColorButton::Rect> CColorButton::Layout(int width, int height)
{
    std::vector<Rect> rects;
    if (width <= 0 || height <= 0) return rects;
    const auto add = [&](int x, int y, int w, int h, Paint paint) {
        // At a width or height of 1 a highlight edge has length 0 and is dropped: a 1 x 1 button
        // gets the colour and two shadow edges.
        if (w > 0 && h > 0) rects.push_back({x, y, w, h, paint});
    };
    add(0, 0, width, height, Paint::Color);
    add(0, 0, width - 1, 1, Paint::Highlight);
    add(0, 0, 1, height - 1, Paint::Highlight);
    add(width - 1, 0, 1, height, Paint::DarkShadow);
    add(0, height - 1, width, 1, Paint::DarkShadow);
    return rects;
}

bool CColorButton::OnClicked()
{
    ColorDialogModel dialog;
    dialog.color = m_color & 0x00FFFFFF;
    dialog.full_open = true;
    if (DoModal(dialog) != IDOK) return false;
    m_color = dialog.color & 0x00FFFFFF;
    return true;
}
