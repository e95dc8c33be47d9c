#pragma once
// A running renderer on the software device plus a scene, a controller and a texture window, for the tests
// that draw or pick brushes in real views. Two cameras, both on a 256 x 256 viewport:
//   perspective: eye at the origin looking along +z, y up, 90-degree field of view, near 1, far 100; a point
//                (x, y, z) lands on pixel ((x / z + 1) 128, (1 - y / z) 128);
//   front (orthographic, as the wire views): x right, y up, one world unit per pixel; (x, y, z) lands on
//                pixel (128 + x, 128 - y) whatever z is.
// Pixel centres are at whole numbers, so an edge at a half pixel covers exactly the centres on its inside.

#include "objects/BrushTestSetup.h"
#include "renderer/GxFixture.h"
#include "renderer/gx_Texture.h"
#include "windows/TextureDlg.h"

#include <vector>

namespace brush_render {

// World x and y of screen pixel coordinates at depth z in the perspective view.
inline float WorldX(float screen_x, float z)
{
    return (screen_x / 128.0f - 1.0f) * z;
}
inline float WorldY(float screen_y, float z)
{
    return (1.0f - screen_y / 128.0f) * z;
}

// A box whose front face (at depth z0, facing the camera) covers pixels left+1..right, top+1..bottom.
inline void BoxOnScreen(float left, float right, float top, float bottom, float z0, float z1, _D3DVECTOR& lo,
                        _D3DVECTOR& hi)
{
    lo = _D3DVECTOR(WorldX(left + 0.5f, z0), WorldY(bottom + 0.5f, z0), z0);
    hi = _D3DVECTOR(WorldX(right + 0.5f, z0), WorldY(top + 0.5f, z0), z1);
}

// Depth 0 everywhere, as the flat views draw.
inline void SetFrontCamera()
{
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxMCurrent(GXM_VIEW);
    gxMSetIdentity();
    gxMCurrent(GXM_PROJ);
    gxMSet(D3DMATRIX(1.0f / 128, 0, 0, 0, 0, 1.0f / 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1));
    gxMUpdate();
    gxMCurrent(GXM_WORLD);
}

// A 4 x 4 texture of one ARGB texel. The device may store it in a format of fewer bits per channel, so the
// tests use channels of 0 and 255, which every format keeps exactly.
inline uint32_t SolidTexture(uint32_t type, uint32_t argb, uint32_t level = 4)
{
    const uint32_t t = gxTCreate(4, 4, 32, level, type, 0, 0, 2047);
    EXPECT_NE(t, GX_NO_TEXTURE);
    std::vector<uint32_t> texels(16, argb);
    EXPECT_EQ(gxTComputeMipLevels(t, texels.data()), 0);
    return t;
}

using gxtest::ColourAt;
using gxtest::CountColours;

// The renderer running, and the scene, controller and texture window the brushes reach upwards.
class BrushRenderTest : public gxtest::GxRunningTest {
protected:
    void SetUp() override
    {
        GxRunningTest::SetUp();
        globals.CreateDarkmap();
        controller.texture_dlg = &texture_dlg;
    }

    // Starts a new frame on the given background (0xRRGGBB) with the camera set.
    void BeginFrame(bool perspective, uint32_t background = 0)
    {
        gxvD3DDevice->EndScene();
        if (perspective)
            gxtest::SetCameraAlongZ();
        else
            SetFrontCamera();
        gxBgColor(background);
        ASSERT_EQ(gxBeginFrame(), 0);
    }
    void EndFrame()
    {
        gxvD3DDevice->EndScene();
        gxvD3DDevice->BeginScene();
    }

    World& scene = globals.Scene();
    CInterface& controller = globals.Controller();
    TextureDlg texture_dlg;
};

}  // namespace brush_render
