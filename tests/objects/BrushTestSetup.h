#pragma once
// Shared set-up of the brush tests: a scene and a controller without any window, and small helpers that
// build brushes from a creation box the way the scene does.

#include <gtest/gtest.h>

#include "objects/Brush.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"

#include <cmath>
#include <functional>
#include <memory>

namespace brush_test {

// The eight corners of the box lo..hi in the bbox order.
inline void BoxCorners(const _D3DVECTOR& lo, const _D3DVECTOR& hi, _D3DVECTOR* c)
{
    c[0] = {lo.x, hi.y, hi.z};
    c[1] = {hi.x, hi.y, hi.z};
    c[2] = {hi.x, hi.y, lo.z};
    c[3] = {lo.x, hi.y, lo.z};
    c[4] = {lo.x, lo.y, hi.z};
    c[5] = {hi.x, lo.y, hi.z};
    c[6] = {hi.x, lo.y, lo.z};
    c[7] = {lo.x, lo.y, lo.z};
}

inline std::unique_ptr<Brush> MakeBrush(uint32_t type, _D3DVECTOR lo, _D3DVECTOR hi, _D3DVECTOR pivot,
                                        uint32_t segments = 0, uint32_t view = VIEW_TOP,
                                        _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f})
{
    _D3DVECTOR box[8];
    BoxCorners(lo, hi, box);
    return std::make_unique<Brush>(type, box, pivot, color, segments, view, nullptr, nullptr, nullptr, 0, 0.0f,
                                   nullptr);
}

inline _D3DVECTOR Centre(_D3DVECTOR lo, _D3DVECTOR hi)
{
    return (lo + hi) * 0.5f;
}

// Calls f(a, b, c) for every triangle of every flat, then every curved surface.
inline void ForEachTriangle(const Brush& b,
                            const std::function<void(const _D3DVECTOR&, const _D3DVECTOR&, const _D3DVECTOR&)>& f)
{
    for (int s = 0; s < b.surface_count; s++)
        for (int t = 0; t < b.surface_tri_count[s]; t++) {
            const TRIANGLE& tri = b.surface_tri_indices[s][t];
            f(b.surface_vertices[s][tri.i[0]], b.surface_vertices[s][tri.i[1]], b.surface_vertices[s][tri.i[2]]);
        }
    for (int s = 0; s < b.curved_surface_count; s++)
        for (int t = 0; t < b.curved_surface_tri_count[s]; t++) {
            const TRIANGLE& tri = b.curved_surface_tri_indices[s][t];
            const std::vector<_D3DVECTOR>& v = b.curved_surface_vertices[s];
            f(v[tri.i[0]], v[tri.i[1]], v[tri.i[2]]);
        }
}

// Every non-degenerate triangle's (b - a) x (c - a) points away from `inside`; returns how many did not.
inline int CountInwardTriangles(const Brush& b, const _D3DVECTOR& inside)
{
    int inward = 0;
    ForEachTriangle(b, [&](const _D3DVECTOR& p0, const _D3DVECTOR& p1, const _D3DVECTOR& p2) {
        const _D3DVECTOR face = CrossProduct(p1 - p0, p2 - p0);
        if (SquareMagnitude(face) < 1e-6f) return;  // a collapsed triangle (cone apex) has no direction
        const _D3DVECTOR centroid = (p0 + p1 + p2) * (1.0f / 3.0f);
        if (DotProduct(face, centroid - inside) <= 0.0f) inward++;
    });
    return inward;
}

inline int TotalTriangles(const Brush& b)
{
    int n = 0;
    ForEachTriangle(b, [&](const _D3DVECTOR&, const _D3DVECTOR&, const _D3DVECTOR&) { n++; });
    return n;
}

inline void ExpectNear(const _D3DVECTOR& got, const _D3DVECTOR& want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

inline void ExpectBox(const Brush& b, _D3DVECTOR lo, _D3DVECTOR hi, float tolerance = 1e-4f)
{
    _D3DVECTOR want[8];
    BoxCorners(lo, hi, want);
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        ExpectNear(b.bbox[i], want[i], tolerance);
    }
}

}  // namespace brush_test

// A scene and a controller for the duration of one test, so brushes find their upward services.
class BrushTest : public bh_test::GlobalStateTest {
protected:
    // The tests turn the controller's global texture lock on where they need it.
    BrushTest() { controller.texture_lock = 0; }

    World& scene = globals.Scene();
    CInterface& controller = globals.Controller();
};
