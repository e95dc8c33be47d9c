#pragma once
// CColorButton: the colour button of the tracklist dialogs and of any other window that lets a colour be
// picked. It shows its colour, framed by the 3-D button highlight on the top and left edges and the 3-D dark
// shadow on the bottom and right edges, the same whether it is pressed or has the focus; a click opens the
// colour dialog on the colour and keeps the choice. The owner sets `m_color` before the dialog it sits in
// opens and reads it after.
//
// Qt-free: the drawing is a list of rectangles (Layout) that windows/ui/ColorButtonWidget paints, and the
// colour dialog goes through the dialog host, so tests script it.

#include <cstdint>
#include <vector>

class CColorButton {
public:
    // What a rectangle of the drawing is filled with.
    enum class Paint { Color, Highlight, DarkShadow };
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        Paint paint = Paint::Color;
    };

    // The rectangles that draw a button of `width` x `height` pixels, in painting order (a later one covers
    // an earlier one): the whole client area in the colour, then one-pixel edges: the highlight along the
    // top (all but the last column) and the left (all but the last row), the dark shadow along the right
    // and the bottom, full length, so the top-right and bottom-left corners are shadow. Nothing for an
    // empty area; no rectangle is empty or reaches outside the area.
    static std::vector<Rect> Layout(int width, int height);

    // A click: the colour dialog, fully open, on `m_color`. On OK the chosen colour is kept and true
    // returned (the caller repaints); on Cancel nothing changes.
    bool OnClicked();

    uint32_t m_color = 0;  // COLORREF 0x00BBGGRR; black until the owner sets it
};
