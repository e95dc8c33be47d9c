#pragma once
// Text on the back buffer with the window system's font, for the view captions.

#include "platform/TextPainter.h"

namespace bh::qt {

class QtTextPainter : public TextPainter {
public:
    // `pixel_size`: the font's height in device pixels.
    explicit QtTextPainter(int pixel_size) : size(pixel_size) {}
    void DrawText(uint8_t* bits, int32_t pitch, int32_t width, int32_t height, int32_t x, int32_t y, const char* text,
                  uint32_t rgb) override;

private:
    int size;
};

}  // namespace bh::qt
