// Curved primitives: elastic box, cone, cylinder, SFT-block and Q-block. Each builder only places control
// points (and the few flat surfaces); tessellation and the derived data come from the common tail.
#include "objects/Brush.h"

#include "objects/Brush_Internal.h"

#include <cmath>

namespace {

// A point of the cross-section, (a, b) in the builder frame.
struct Planar {
    float a, b;
};

// Quarter arc q: from A through the box corner K to B, all at one height.
struct QuarterArc {
    Planar A, K, B;
};

QuarterArc Quarter(const BrushFrame& f, int q)
{
    switch (q) {
        case 0:
            return {{f.pa, f.b1}, {f.a0, f.b1}, {f.a0, f.pb}};
        case 1:
            return {{f.a1, f.pb}, {f.a1, f.b1}, {f.pa, f.b1}};
        case 2:
            return {{f.pa, f.b0}, {f.a1, f.b0}, {f.a1, f.pb}};
        default:
            return {{f.a0, f.pb}, {f.a0, f.b0}, {f.pa, f.b0}};
    }
}

void Put(_D3DVECTOR* cp, const BrushFrame& f, float h, const Planar& p0, const Planar& p1, const Planar& p2)
{
    cp[0] = f.At(p0.a, h, p0.b);
    cp[1] = f.At(p1.a, h, p1.b);
    cp[2] = f.At(p2.a, h, p2.b);
}

float Sign(float offset)
{
    return offset > 0.0f ? 1.0f : (offset < 0.0f ? -1.0f : 0.0f);
}

// A cross-section point drawn towards the axis by the factor `shrink`; the radii are measured from the
// (a0, b1) corner, so an off-centre pivot gives rings centred on the pivot.
Planar Shrunk(const BrushFrame& f, const Planar& p, float shrink)
{
    const float ra = std::fabs(f.a0 - f.pa), rb = std::fabs(f.b1 - f.pb);
    return {f.pa + shrink * Sign(p.a - f.pa) * ra, f.pb + shrink * Sign(p.b - f.pb) * rb};
}

// Heights and shrink factors of the three control rows of every ring, accumulated ring by ring from the
// base: row 0 is a ring's upper row, row 2 its lower one.
struct RingRows {
    float height[3];
    float shrink[3];
};

std::vector<RingRows> Rings(const BrushFrame& f, uint32_t m)
{
    const float step = std::fabs(f.h1 - f.h0) / (2.0f * float(m));
    const float signed_step = f.h1 >= f.h0 ? step : -step;
    const float shrink_step = 1.0f / (2.0f * float(m));
    std::vector<RingRows> rings(m);
    float height = f.h0, shrink = 1.0f;
    for (uint32_t k = 0; k < m; k++) {
        RingRows& ring = rings[k];
        ring.height[2] = height, ring.shrink[2] = shrink;
        ring.height[1] = ring.height[2] + signed_step, ring.shrink[1] = ring.shrink[2] - shrink_step;
        ring.height[0] = ring.height[1] + signed_step, ring.shrink[0] = ring.shrink[1] - shrink_step;
        height = ring.height[0], shrink = ring.shrink[0];
    }
    return rings;
}

void SetCounts(std::vector<int32_t>& cp_count, int first, int count, int32_t points)
{
    for (int s = first; s < first + count; s++) cp_count[s] = points;
}

}  // namespace

void Brush::CreateCone(uint32_t view, uint32_t segment_count)
{
    const BrushFrame f = BrushFrameFor(view, bbox, pivot);
    const uint32_t m = CurveSegments(segment_count);
    curved_surface_count = m == 0 ? 8 : int32_t(4 + 4 * m);
    AllocMemoryForBrushData();
    SetCounts(curved_surface_cp_count, 0, 4, 4);
    SetCounts(curved_surface_cp_count, 4, curved_surface_count - 4, m == 0 ? 6 : 9);
    AllocMemoryForSurfaceData();

    const _D3DVECTOR apex = f.At(f.pa, f.h1, f.pb);
    for (int q = 0; q < 4; q++) {
        const QuarterArc arc = Quarter(f, q);
        _D3DVECTOR* fan = curved_surface_cp[q].data();
        Put(fan, f, f.h0, arc.A, arc.K, arc.B);
        fan[3] = f.At(f.pa, f.h0, f.pb);
        if (m == 0) {
            _D3DVECTOR* strip = curved_surface_cp[4 + q].data();
            Put(strip, f, f.h0, arc.A, arc.K, arc.B);
            strip[3] = strip[4] = strip[5] = apex;
        }
    }
    if (m > 0) {
        const std::vector<RingRows> rings = Rings(f, m);
        for (uint32_t k = 0; k < m; k++) {
            for (int q = 0; q < 4; q++) {
                const QuarterArc arc = Quarter(f, q);
                _D3DVECTOR* cp = curved_surface_cp[4 + 4 * k + q].data();
                for (int r = 0; r < 3; r++) {
                    const float shrink = rings[k].shrink[r];
                    Put(cp + 3 * r, f, rings[k].height[r], Shrunk(f, arc.B, shrink), Shrunk(f, arc.K, shrink),
                        Shrunk(f, arc.A, shrink));
                }
            }
        }
    }
    LoadViewFrame(view);
    RebuildAfter(Change::CURVED_BUILD);
}

void Brush::CreateCylinder(uint32_t view, uint32_t segment_count)
{
    const BrushFrame f = BrushFrameFor(view, bbox, pivot);
    const uint32_t m = CurveSegments(segment_count);
    curved_surface_count = m == 0 ? 12 : int32_t(8 + 4 * m);
    AllocMemoryForBrushData();
    SetCounts(curved_surface_cp_count, 0, 8, 4);
    SetCounts(curved_surface_cp_count, 8, curved_surface_count - 8, m == 0 ? 6 : 9);
    AllocMemoryForSurfaceData();

    // The two caps run their arcs in opposite directions, so their fans face away from each other.
    for (int q = 0; q < 4; q++) {
        const QuarterArc arc = Quarter(f, q);
        _D3DVECTOR* far_cap = curved_surface_cp[q].data();
        Put(far_cap, f, f.h1, arc.B, arc.K, arc.A);
        far_cap[3] = f.At(f.pa, f.h1, f.pb);
        _D3DVECTOR* base_cap = curved_surface_cp[4 + q].data();
        Put(base_cap, f, f.h0, arc.A, arc.K, arc.B);
        base_cap[3] = f.At(f.pa, f.h0, f.pb);
        if (m == 0) {
            _D3DVECTOR* strip = curved_surface_cp[8 + q].data();
            Put(strip, f, f.h1, arc.B, arc.K, arc.A);
            Put(strip + 3, f, f.h0, arc.B, arc.K, arc.A);
        }
    }
    if (m > 0) {
        const std::vector<RingRows> rings = Rings(f, m);
        for (uint32_t k = 0; k < m; k++) {
            for (int q = 0; q < 4; q++) {
                const QuarterArc arc = Quarter(f, q);
                _D3DVECTOR* cp = curved_surface_cp[8 + 4 * k + q].data();
                for (int r = 0; r < 3; r++) Put(cp + 3 * r, f, rings[k].height[r], arc.B, arc.K, arc.A);
            }
        }
    }
    LoadViewFrame(view);
    RebuildAfter(Change::CURVED_BUILD);
}

namespace {

// One 9-point patch on a box face: the face's axis and value, three row positions on `row_axis` and three
// positions along each row on `col_axis`.
void FacePatch(_D3DVECTOR* cp, int axis, float value, int row_axis, const float (&rows)[3], int col_axis,
               const float (&cols)[3])
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            _D3DVECTOR& p = cp[3 * r + c];
            p[axis] = value;
            p[row_axis] = rows[r];
            p[col_axis] = cols[c];
        }
    }
}

}  // namespace

void Brush::CreateElasticBox(uint32_t view, uint32_t segment_count)
{
    if (segment_count == 0) {
        CreateElasticBoxStrips(view);
        return;
    }
    // Six patches in world axes whatever the view, each face's middle row and column through the pivot.
    curved_surface_count = 6;
    AllocMemoryForBrushData();
    SetCounts(curved_surface_cp_count, 0, 6, 9);
    AllocMemoryForSurfaceData();
    const _D3DVECTOR lo = bbox[7], hi = bbox[1];  // corner 7 holds every minimum, corner 1 every maximum
    const _D3DVECTOR& p = pivot;
    const float x_down[3] = {hi.x, p.x, lo.x}, x_up[3] = {lo.x, p.x, hi.x};
    const float y_down[3] = {hi.y, p.y, lo.y};
    const float z_down[3] = {hi.z, p.z, lo.z}, z_up[3] = {lo.z, p.z, hi.z};
    FacePatch(curved_surface_cp[0].data(), 1, hi.y, 2, z_down, 0, x_down);
    FacePatch(curved_surface_cp[1].data(), 1, lo.y, 2, z_down, 0, x_up);
    FacePatch(curved_surface_cp[2].data(), 2, lo.z, 1, y_down, 0, x_down);
    FacePatch(curved_surface_cp[3].data(), 2, hi.z, 1, y_down, 0, x_up);
    FacePatch(curved_surface_cp[4].data(), 0, hi.x, 1, y_down, 2, z_down);
    FacePatch(curved_surface_cp[5].data(), 0, lo.x, 1, y_down, 2, z_up);
    RebuildAfter(Change::CURVED_BUILD);
}

// Segment count 0: the faces at h1 and h0 flat, the four sides strips through the pivot's height.
void Brush::CreateElasticBoxStrips(uint32_t view)
{
    const BrushFrame f = BrushFrameFor(view, bbox, pivot);
    surface_count = 2;
    curved_surface_count = 4;
    AllocMemoryForBrushData();
    SetSurfaceCounts(0, 4, 2, 4);
    SetSurfaceCounts(1, 4, 2, 4);
    SetCounts(curved_surface_cp_count, 0, 4, 6);
    AllocMemoryForSurfaceData();
    SetQuadSurface(0, f.At(f.a0, f.h1, f.b1), f.At(f.a1, f.h1, f.b1), f.At(f.a1, f.h1, f.b0), f.At(f.a0, f.h1, f.b0));
    SetQuadSurface(1, f.At(f.a0, f.h0, f.b0), f.At(f.a1, f.h0, f.b0), f.At(f.a1, f.h0, f.b1), f.At(f.a0, f.h0, f.b1));
    // Each strip row runs along h at fixed (a, b).
    auto row = [&f](_D3DVECTOR* cp, float a, float b, bool from_far_end) {
        const float first = from_far_end ? f.h1 : f.h0, last = from_far_end ? f.h0 : f.h1;
        cp[0] = f.At(a, first, b), cp[1] = f.At(a, f.ph, b), cp[2] = f.At(a, last, b);
    };
    _D3DVECTOR* s0 = curved_surface_cp[0].data();
    row(s0, f.a0, f.b0, true), row(s0 + 3, f.a1, f.b0, true);
    _D3DVECTOR* s1 = curved_surface_cp[1].data();
    row(s1, f.a0, f.b1, false), row(s1 + 3, f.a1, f.b1, false);
    _D3DVECTOR* s2 = curved_surface_cp[2].data();
    row(s2, f.a1, f.b0, true), row(s2 + 3, f.a1, f.b1, true);
    _D3DVECTOR* s3 = curved_surface_cp[3].data();
    row(s3, f.a0, f.b0, false), row(s3 + 3, f.a0, f.b1, false);
    LoadViewFrame(view);
    RebuildAfter(Change::CURVED_BUILD);
}

// The SFT-block and the Q-block fill the quarter of the box around its edge at (a0, b1): two flat walls
// meet there, two fans close the ends and a strip joins the walls' free edges. `bulge` is the arcs' middle
// control point: the common edge itself for the SFT-block (a concave fillet), the opposite corner (a1, b0)
// for the Q-block (a quarter cylinder).
void Brush::CreateQuarterBlock(uint32_t view, bool bulge)
{
    const BrushFrame f = BrushFrameFor(view, bbox, pivot);
    surface_count = 2;
    curved_surface_count = 3;
    AllocMemoryForBrushData();
    SetSurfaceCounts(0, 4, 2, 4);
    SetSurfaceCounts(1, 4, 2, 4);
    curved_surface_cp_count[0] = 4, curved_surface_cp_count[1] = 4, curved_surface_cp_count[2] = 6;
    AllocMemoryForSurfaceData();
    SetQuadSurface(0, f.At(f.a0, f.h0, f.b0), f.At(f.a0, f.h0, f.b1), f.At(f.a0, f.h1, f.b1), f.At(f.a0, f.h1, f.b0));
    SetQuadSurface(1, f.At(f.a0, f.h0, f.b1), f.At(f.a1, f.h0, f.b1), f.At(f.a1, f.h1, f.b1), f.At(f.a0, f.h1, f.b1));

    const Planar end_b1 = {f.a1, f.b1}, end_a0 = {f.a0, f.b0};
    const Planar first_mid = bulge ? Planar{f.a1, f.b0} : Planar{f.a0, f.b1};
    _D3DVECTOR* far_fan = curved_surface_cp[0].data();
    Put(far_fan, f, f.h1, end_b1, first_mid, end_a0);
    far_fan[3] = f.At(f.a0, f.h1, f.b1);
    _D3DVECTOR* base_fan = curved_surface_cp[1].data();
    Put(base_fan, f, f.h0, end_a0, first_mid, end_b1);
    base_fan[3] = f.At(f.a0, f.h0, f.b1);
    _D3DVECTOR* strip = curved_surface_cp[2].data();
    Put(strip, f, f.h1, end_b1, first_mid, end_a0);
    Put(strip + 3, f, f.h0, end_b1, first_mid, end_a0);
    LoadViewFrame(view);
    RebuildAfter(Change::CURVED_BUILD);
}

void Brush::CreateSFTBlock(uint32_t view)
{
    CreateQuarterBlock(view, false);
}

void Brush::CreateQCylinder(uint32_t view)
{
    CreateQuarterBlock(view, true);
}
