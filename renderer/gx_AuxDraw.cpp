// Small drawing helpers (screen rectangles, the axis cross, particles), the lighting function, sphere tests,
// state blocks, user clip planes, the fog table and the test textures.

#include "renderer/gx_Aux.h"

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace bh::sw;

unsigned char gxvFogTable[256] = {};
float gxvFogEnd = 0.0f;
float gxvFogTabInv = 0.0f;
uint32_t gxvTestTex = GX_NO_TEXTURE;
uint32_t gxvTestATex = GX_NO_TEXTURE;

namespace {

void ScreenVertex(float x, float y, uint32_t c)
{
    gxiDiffuse(c);
    gxXY(x, y);
}

void WorldVertex(const D3DVECTOR& p, uint32_t c)
{
    gxiDiffuse(c);
    gxXYZ(p.x, p.y, p.z);
}

// A screen-space fan of four corners: a and b in `first`, c and d in `second`.
void Fan4(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy, uint32_t first,
          uint32_t second)
{
    gxBegin(PT_TRI_FAN, VT_XYZRHW | VT_DIFFUSE);
    ScreenVertex(ax, ay, first);
    ScreenVertex(bx, by, first);
    ScreenVertex(cx, cy, second);
    ScreenVertex(dx, dy, second);
    gxEnd(0);
}

}  // namespace

void gxRect(float x1, float x2, float y1, float y2, uint32_t c)
{
    Fan4(x1, y1, x2, y1, x2, y2, x1, y2, c, c);
}

void gxWireRect(float x1, float x2, float y1, float y2, uint32_t c, float tspace)
{
    const float t = tspace < 0.0f ? (x2 - x1) / 2.0f : tspace;
    gxBegin(PT_LINE_STRIP, VT_XYZRHW | VT_DIFFUSE);
    ScreenVertex(x2 - t, y1, c);
    ScreenVertex(x2, y1, c);
    ScreenVertex(x2, y2, c);
    ScreenVertex(x1, y2, c);
    ScreenVertex(x1, y1, c);
    ScreenVertex(x1 + t, y1, c);
    gxEnd(0);
}

void gx3DRect(float x1, float x2, float y1, float y2, float b, uint32_t col_top, uint32_t col_sh, uint32_t col_hi)
{
    const float ix1 = x1 + b, ix2 = x2 - b, iy1 = y1 + b, iy2 = y2 - b;
    gxRect(ix1, ix2, iy1, iy2, col_top);
    // Each bevel joins an outer edge (highlight or shadow) to the inner edge (panel colour).
    Fan4(x1, y1, x2, y1, ix2, iy1, ix1, iy1, col_hi, col_top);  // top
    Fan4(x1, y2, x1, y1, ix1, iy1, ix1, iy2, col_hi, col_top);  // left
    Fan4(x2, y1, x2, y2, ix2, iy2, ix2, iy1, col_sh, col_top);  // right
    Fan4(x2, y2, x1, y2, ix1, iy2, ix2, iy2, col_sh, col_top);  // bottom
}

void gxBox(const D3DVECTOR& /*pt*/, const D3DVECTOR& /*size*/) {}

void gxAxis(const D3DVECTOR& pt, float s)
{
    gxTexture(GX_NO_TEXTURE, 0);
    gxBegin(PT_LINE_LIST, VT_XYZ | VT_DIFFUSE);
    const D3DVECTOR axes[3] = {D3DVECTOR(s, 0, 0), D3DVECTOR(0, s, 0), D3DVECTOR(0, 0, s)};
    const uint32_t bright[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    const uint32_t dark[3] = {0xFF800000, 0xFF008000, 0xFF000080};
    for (int i = 0; i < 3; ++i) {
        WorldVertex(pt + axes[i], bright[i]);
        WorldVertex(pt - axes[i], dark[i]);
    }
    gxEnd(0);
}

void gxComputeLight(uint32_t* res, const uint32_t* amb, const uint32_t* diff, float mul)
{
    // Any multiplier from 257 up already takes every lit channel to the cap; limiting it there keeps the
    // product within 32 bits for any value a caller passes.
    const uint32_t m = mul > 0.0f ? uint32_t(std::min(mul, 257.0f) * 255.0f) : 0;
    for (int c = 0; c < 3; ++c) {
        const uint64_t value = mul > 0.0f ? uint64_t(amb[c]) + uint64_t(diff[c]) * m / 256 : amb[c];
        res[c] = uint32_t(std::min<uint64_t>(value, 255));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Sphere tests

int gxSphereInside(const D3DVECTOR& center, float r, const PLANE& plane)
{
    const float n2 = DotProduct(plane.normal, plane.normal);
    const float q = n2 <= 1e-35f ? 0.0f : (DotProduct(plane.normal, center) + plane.D) / n2;
    return q <= r ? 1 : 0;
}

int gxSphereIntersects(const D3DVECTOR& center, float r, const D3DVECTOR& from, const D3DVECTOR& dir, float& t1,
                       float& t2)
{
    const D3DVECTOR m = from - center;
    const float b = DotProduct(m, dir);
    const float a = DotProduct(dir, dir);
    const float disc = b * b - (DotProduct(m, m) - r * r) * a;
    if (disc < 0.0f || a == 0.0f) return 0;
    const float root = std::sqrt(disc);
    t1 = (-b - root) / a;
    t2 = (-b + root) / a;
    return 1;
}

int gxSphereIntersects(const D3DVECTOR& center, float r, const D3DVECTOR& from, const D3DVECTOR& dir, float& t1)
{
    float t2 = 0.0f;
    return gxSphereIntersects(center, r, from, dir, t1, t2);
}

// ---------------------------------------------------------------------------------------------------------
// State blocks and clip planes

int gxStateBlockCreate()
{
    uint32_t i = 0;
    while (i < GX_STATE_BLOCK_COUNT && gxvStateBlockTable[i]) ++i;
    if (i == GX_STATE_BLOCK_COUNT) return -1;
    uint32_t handle = 0;
    if (!gxvD3DDevice || gxvD3DDevice->CreateStateBlock(SW_SBT_ALL, &handle) != SW_OK || handle == 0) return -2;
    gxvStateBlockTable[i] = handle;
    return int(i);
}

int gxStateBlockApply(uint32_t i)
{
    if (i >= GX_STATE_BLOCK_COUNT || !gxvStateBlockTable[i]) return -1;
    if (!gxvD3DDevice || gxvD3DDevice->ApplyStateBlock(gxvStateBlockTable[i]) != SW_OK) return -2;
    // The device's states and textures changed behind the caches: let the next request of each state reach
    // the device, and take the stage textures from the device.
    gxiResetStateCaches();
    for (uint32_t stage = 0; stage < GX_STAGE_COUNT; ++stage) {
        SwSurface* bound = nullptr;
        gxvD3DDevice->GetTexture(stage, &bound);
        gxvLastTextures[stage] = bound;
        SwRelease(bound);  // the cache compares pointers and holds no reference
    }
    return 0;
}

int gxStateBlockDestroy(uint32_t i)
{
    if (i >= GX_STATE_BLOCK_COUNT || !gxvStateBlockTable[i]) return -1;
    if (!gxvD3DDevice || gxvD3DDevice->DeleteStateBlock(gxvStateBlockTable[i]) != SW_OK) return -2;
    gxvStateBlockTable[i] = 0;
    return 0;
}

int gxClipPlaneSet(uint32_t i, const PLANE& p)
{
    const float plane[4] = {p.normal.x, p.normal.y, p.normal.z, p.D};
    return gxvD3DDevice && gxvD3DDevice->SetClipPlane(i, plane) == SW_OK ? 0 : -1;
}

int gxClipPlaneEnable(uint32_t mask)
{
    if (!gxvD3DDevice || gxvD3DDevice->SetRenderState(GX_RS_CLIPPLANEENABLE, mask) != SW_OK) return -1;
    gxvLastStateValues[GX_RS_CLIPPLANEENABLE] = mask;  // keep the cache true to the device
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Tables, random numbers, test textures

void gxFogTablePow(float density)
{
    // A density of 0 or below (or not a number) has no fog curve: its entries would leave 0..255, so they
    // are held at the nearest end instead of wrapping.
    for (int i = 0; i < 256; ++i) {
        const float value = (1.0f - std::pow(float(i) / 256.0f, density)) * 255.0f;
        gxvFogTable[i] = (unsigned char)(value > 0.0f ? std::min(value, 255.0f) : 0.0f);
    }
}

float gxfrand()
{
    return float(std::rand());
}

void math_test()
{
    for (int i = 0; i < 10000; ++i) std::rand();
}

void gxTestInit()
{
    if (!gxvDDraw) {
        gxvTestTex = gxvTestATex = GX_NO_TEXTURE;
        return;
    }
    gxvTestTex = gxTGet("data", "test", 0x80000000);
    gxvTestATex = gxTGet("data", "atest.tga", 0x80000000);
}

// ---------------------------------------------------------------------------------------------------------
// Particles

namespace {

// The colour after distance attenuation, or false when nothing is left to draw.
bool AttenuatedColor(const D3DVECTOR& pos, uint32_t& color, BlendMode bm_src)
{
    const float d = Magnitude(pos - gxvViewFrom);
    uint32_t a = 0;
    if (d <= gxvFogEnd) {
        const float index = d * gxvFogTabInv;
        a = gxvFogTable[std::clamp(int(index), 0, 255)];  // a fog range set beyond the table reads its end
    }
    if (bm_src == BM_SRCALPHA) {
        const uint32_t alpha = std::min(color >> 24, a);
        color = (color & 0x00FFFFFF) | alpha << 24;
        return alpha != 0;
    }
    uint32_t out = color & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) out |= ((((color >> shift) & 0xFF) * a / 256) & 0xFF) << shift;
    color = out;
    return (color & 0x00FFFFFF) != 0;
}

void Quad(const D3DVECTOR& pos, const D3DVECTOR& u, const D3DVECTOR& v, uint32_t tex, uint32_t color, BlendMode src,
          BlendMode dst)
{
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxMMove(pos);
    gxBeginAlpha(src, dst, PT_TRI_FAN, VT_XYZ | VT_DIFFUSE | VT_TEX1, tex, CM_CCW);
    const D3DVECTOR corners[4] = {-u + v, u + v, u - v, -u - v};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        gxiDiffuse(color);
        gxUV(uv[k][0], uv[k][1]);
        gxXYZ(corners[k].x, corners[k].y, corners[k].z);
    }
    gxEnd(0);
}

}  // namespace

void gxDrawParticle(const D3DVECTOR& pos, float width, float height, uint32_t tex, uint32_t color, float rot,
                    BlendMode bm_src, BlendMode bm_dst)
{
    if (!AttenuatedColor(pos, color, bm_src)) return;
    const float turns = rot * 1024.0f / 6.2831855f * 0.5f;
    const int index = int(turns) & 1023;
    const float s = gxvTrigTable[index], c = gxvTrigTable[(index + 256) & 1023];
    const D3DVECTOR right = gxvVRight * (width * 0.5f), up = gxvVUp * (height * 0.5f);
    Quad(pos, right * c + up * s, up * c - right * s, tex, color, bm_src, bm_dst);
}

void gxDrawVertParticle(const D3DVECTOR& pos, float width, float height, uint32_t tex, uint32_t color, BlendMode bm_src,
                        BlendMode bm_dst)
{
    if (!AttenuatedColor(pos, color, bm_src)) return;
    Quad(pos, gxvVRight * (width * 0.5f), D3DVECTOR(0, height * 0.5f, 0), tex, color, bm_src, bm_dst);
}

void gxDrawDirParticle(const D3DVECTOR& pos, float width, float height, uint32_t tex, uint32_t color,
                       const D3DVECTOR& p_dir, BlendMode bm_src, BlendMode bm_dst)
{
    const float len = Magnitude(p_dir);
    if (len <= 0.0f) return;
    const D3DVECTOR dir = p_dir / len;
    if (std::fabs(DotProduct(dir, gxvVFront)) > 0.999f || !AttenuatedColor(pos, color, bm_src)) return;
    const D3DVECTOR across = Normalize(CrossProduct(dir, gxvVFront));
    Quad(pos, across * (width * 0.5f), dir * (height * 0.5f), tex, color, bm_src, bm_dst);
}
