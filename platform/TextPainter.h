#pragma once
// Text on a surface's pixels, standing in for a device context's text output: the view captions are
// written into the back buffer with it. The editor installs a painter that uses the window system's font;
// without one (batch runs, most tests) no text is written. Qt-free.

#include <cstdint>

namespace bh {

class TextPainter {
public:
    virtual ~TextPainter() = default;
    // Writes `text` (Latin-1) with its cell's top-left corner at (x, y) of an X8R8G8B8 image of `width` x
    // `height` pixels at `bits` (`pitch` bytes a row), in colour 0x00RRGGBB on a transparent background,
    // clipped to the image.
    virtual void DrawText(uint8_t* bits, int32_t pitch, int32_t width, int32_t height, int32_t x, int32_t y,
                          const char* text, uint32_t rgb) = 0;
};

// Installs `painter` (not owned; null: none) and returns the one installed before.
TextPainter* InstallTextPainter(TextPainter* painter);
// The installed painter, or null.
TextPainter* GetTextPainter();

}  // namespace bh
