// Coverage and colour interpolation against Mesa's software rasterizer (OSMesa), an implementation nobody
// here wrote. GL samples pixels at half-integer centres with y up, the device at integer centres with y down:
// a device vertex (x, y) is drawn in GL at (x + 0.5, y + 0.5) under an orthographic y-down projection, so
// both sample the same points. The vertices lie on a 1/16 grid. Tolerance: coverage must agree on every
// pixel whose centre lies farther than 1/64 pixel from every edge (on and next to an edge the fill
// conventions and Mesa's own transform may differ); colours, interpolated affinely by both, within 1 per
// channel on pixels at least one pixel inside all edges.
#include "platform/sw/SwDevice.h"

#include "SwTestSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#ifdef BH_HAVE_OSMESA
#include <GL/osmesa.h>
#endif

namespace bh::sw {
namespace {

using test::ScreenVertex;
using test::SwTestDevice;

constexpr int W = 96, H = 80;
// Mesa takes the vertices through its own float transform, which moves them by a few millionths of a pixel
// and may move an edge across a centre lying that close to it; centres nearer than this are edge pixels.
constexpr double EDGE_TOLERANCE = 1.0 / 64.0;

#ifdef BH_HAVE_OSMESA
struct MesaTarget {
    OSMesaContext context = nullptr;
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(W) * H * 4);

    bool Open()
    {
        context = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
        if (!context || !OSMesaMakeCurrent(context, rgba.data(), GL_UNSIGNED_BYTE, W, H)) return false;
        OSMesaPixelStore(OSMESA_Y_UP, 0);  // rows top-down, as the device stores them
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, W, H, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DITHER);
        glDisable(GL_CULL_FACE);
        glShadeModel(GL_SMOOTH);
        return true;
    }

    void Draw(const ScreenVertex* v)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < 3; ++k) {
            uint32_t c = v[k].diffuse;
            glColor4ub(GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c), 255);
            glVertex2f(v[k].x + 0.5f, v[k].y + 0.5f);
        }
        glEnd();
        glFinish();
    }

    uint32_t Pixel(int x, int y) const  // 0xRRGGBB
    {
        const uint8_t* p = &rgba[(size_t(y) * W + x) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    ~MesaTarget()
    {
        if (context) OSMesaDestroyContext(context);
    }
};
#endif

// Edge function at pixel (x, y) in 1/16 units: > 0 inside for a clockwise (y-down) triangle.
int64_t EdgeAt(const int64_t* ax, const int64_t* ay, int e, int x, int y)
{
    int b = (e + 1) % 3;
    return (ax[b] - ax[e]) * (y * 16 - ay[e]) - (ay[b] - ay[e]) * (x * 16 - ax[e]);
}

TEST(SwMesaReferenceTest, CoverageAndColoursAgreeWithMesa)
{
#ifndef BH_HAVE_OSMESA
    GTEST_SKIP() << "OSMesa (libosmesa6-dev) is not installed";
#else
    MesaTarget mesa;
    ASSERT_TRUE(mesa.Open());
    SwTestDevice t;
    ASSERT_TRUE(t.Create(W, H));
    t.FlatColourState();
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> px(-8 * 16, (W + 8) * 16), py(-8 * 16, (H + 8) * 16);
    std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF);
    int compared = 0, interior = 0, on_edge = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        int64_t gx[3], gy[3];
        ScreenVertex tri[3];
        for (int k = 0; k < 3; ++k) {
            gx[k] = px(random), gy[k] = py(random);
            tri[k] = ScreenVertex{gx[k] / 16.0f, gy[k] / 16.0f, 0.5f, 1.0f, 0xFF000000u | colour(random)};
        }
        int64_t area = (gx[1] - gx[0]) * (gy[2] - gy[0]) - (gy[1] - gy[0]) * (gx[2] - gx[0]);
        if (area == 0) continue;
        if (area < 0) std::swap(gx[1], gx[2]), std::swap(gy[1], gy[2]);
        ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET, 0, 1.0f, 0), SW_OK);
        ASSERT_EQ(t.device->BeginScene(), SW_OK);
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, test::FVF_SCREEN, tri, 3, 0), SW_OK);
        ASSERT_EQ(t.device->EndScene(), SW_OK);
        mesa.Draw(tri);
        // Edge lengths in 1/16 units, to tell pixels a whole pixel inside every edge.
        double length[3];
        for (int e = 0; e < 3; ++e) {
            int b = (e + 1) % 3;
            length[e] = std::hypot(double(gx[b] - gx[e]), double(gy[b] - gy[e]));
        }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                bool edge = false, deep = true;
                for (int e = 0; e < 3; ++e) {
                    double distance = double(EdgeAt(gx, gy, e, x, y)) / length[e] / 16.0;  // pixels
                    edge = edge || std::fabs(distance) < EDGE_TOLERANCE;
                    deep = deep && distance >= 1.0;
                }
                uint32_t ours = t.Pixel(x, y) & 0xFFFFFF, theirs = mesa.Pixel(x, y);
                if (edge) {
                    ++on_edge;
                    continue;
                }
                ++compared;
                ASSERT_EQ(ours != 0, theirs != 0) << "coverage differs at " << x << "," << y;
                if (!deep) continue;
                ++interior;
                for (int shift : {16, 8, 0})
                    ASSERT_LE(std::abs(int((ours >> shift) & 0xFF) - int((theirs >> shift) & 0xFF)), 1)
                        << "colour differs at " << x << "," << y << ": " << std::hex << ours << " vs " << theirs;
            }
    }
    EXPECT_GT(interior, 10000);
    RecordProperty("compared", compared);
    RecordProperty("on_edge", on_edge);
#endif
}

}  // namespace
}  // namespace bh::sw
