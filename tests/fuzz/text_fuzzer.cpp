// Feeds arbitrary bytes as text to the bitmap-font measuring and drawing, once up to a NUL and once by a
// count over bytes that have no NUL behind them, in every font: nothing may be read past either end.
#include "renderer/gx_Aux.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = (gxInitFonts(), true);
    (void)prepared;
    // An exact-size copy: a read one byte past the count is caught.
    auto counted = std::make_unique<char[]>(size ? size : 1);
    std::memcpy(counted.get(), data, size);
    auto terminated = std::make_unique<char[]>(size + 1);
    std::memcpy(terminated.get(), data, size);
    terminated[size] = '\0';
    for (uint32_t font = 0; font < GXF_COUNT; ++font) {
        gxTextFont(font);
        gxTextParam(-1, -1, 1);
        volatile float w = gxiGetTextWidth(counted.get(), uint32_t(size));
        w = gxGetTextWidth(terminated.get()) + gxGetTextHeight(terminated.get());
        (void)w;
        gxText(0, 0, counted.get(), uint32_t(size));
        gxText(0, 0, terminated.get(), 0xFFFFFFFF);
    }
    for (size_t i = 0; i < size; ++i) gxiParseMarkup(counted.get() + i, uint32_t(size - i));
    gxTextFont(GXF_8x12);
    return 0;
}
