#pragma once
// A game folder of the texture page's tests and writers of small textures and scripts.

#include "scene/World.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace material_test {

// An uncompressed TGA (type 2, or 3 for 8 bits), top row first, every pixel `bgra` (as many bytes as the
// pixel has) unless `pixels` gives them all.
inline std::string Tga(int width, int height, int bits, const std::vector<uint8_t>& pixels = {}, uint8_t alpha_bits = 0)
{
    std::string b(18, '\0');
    b[2] = char(bits == 8 ? 3 : 2);
    b[12] = char(width & 0xFF), b[13] = char(width >> 8);
    b[14] = char(height & 0xFF), b[15] = char(height >> 8);
    b[16] = char(bits);
    b[17] = char(0x20 | alpha_bits);
    const size_t size = size_t(width) * size_t(height) * size_t(bits / 8);
    if (pixels.empty())
        b.append(size, char(0x80));
    else
        b.append(pixels.begin(), pixels.end());
    return b;
}

// Fresh globals (GlobalState), the working directory in a temporary folder, and the page on the
// controller.
class MaterialTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override { globals.Controller().texture_dlg = &page; }

    bh_test::TempDir dir;
    World& scene = globals.Scene();
    TextureDlg page;
};

}  // namespace material_test
