/*
 * Steps a chain of points linked by springs. The constructor lays the points on a line and
 * InitComp lets them settle; afterwards Compute cuts elapsed time into small steps. Both drive
 * ComputeMovement, which works in place on two parallel arrays of len entries, so len must not
 * change once they are allocated. The bounding box is refreshed by Compute, not by settling.
 */
#include "entities/CableComputer.h"

#include "renderer/gx.h"
#include "renderer/gx_Aux.h"

#include <algorithm>
#include <cmath>

WorkList<CCableComputer*, 32> AllCables;

namespace {

constexpr int SETTLE_STEPS = 2000;
constexpr float SETTLE_STEP = 0.05f;
constexpr float SETTLE_DAMPENING = 1.0f;
constexpr uint32_t CABLE_COLOR = 0xFFFFFFFF;

bool IsPresent(const _D3DVECTOR& v)
{
    // A NaN coordinate fails the comparison, so it counts as missing too.
    return std::fabs(v.x) < CCableComputer::MISSING_END && std::fabs(v.y) < CCableComputer::MISSING_END &&
           std::fabs(v.z) < CCableComputer::MISSING_END;
}

// One segment as the controller's DrawLine3D draws it: a two-vertex line list of position and colour, in
// whatever render state is current.
void DrawLine3D(const _D3DVECTOR& start, const _D3DVECTOR& end, uint32_t start_color, uint32_t end_color)
{
    gxBegin(PT_LINE_LIST, VT_XYZ | VT_DIFFUSE);
    gxiDiffuse(start_color);
    gxXYZ(start.x, start.y, start.z);
    gxiDiffuse(end_color);
    gxXYZ(end.x, end.y, end.z);
    gxEnd(0);
}

}  // namespace

CCableComputer::CCableComputer(CableProperties& p)
    : rigidity(p.rigidity),
      elasticity(p.elasticity),
      dampening(p.dampening),
      gravity(p.gravity),
      lenght(p.lenght),
      size(p.size),
      autokick_strenght(p.autokick_strenght),
      autokick_strenght_dispersion(p.autokick_strenght_dispersion),
      autokick_repeat(p.autokick_repeat),
      autokick_repeat_dispersion(p.autokick_repeat_dispersion),
      texture_repeat_count(p.texture_repeat_count)
{
    // 5 bits give 32 + 2 = 34 points. There are at least 3, so dividing by len - 1 is sound.
    len = (1 << std::clamp(p.bits, 0, MAX_BITS)) + 2;
    const bool has_begin = IsPresent(p.begin), has_end = IsPresent(p.end);
    is_begin = has_begin ? 1.0f : 0.0f;
    is_end = has_end ? 1.0f : 0.0f;
    // A missing end is taken where the other one is, so the rest length and the points stay finite.
    begin = has_begin ? p.begin : (has_end ? p.end : _D3DVECTOR(0.0f));
    // begin already holds a usable point here, whichever end was missing.
    end = has_end ? p.end : begin;
    min_tessel = std::max(p.min_lod, 3);
    // Compared with the raised minimum, which keeps lod_count at 1 or more: limits of 1 and 2
    // become 3 and 3, one level.
    max_tessel = std::max(p.max_lod, min_tessel);
    lod_count = max_tessel - min_tessel + 1;
    tgt_precision = std::min(p.precision, 7);

    positions = new _D3DVECTOR[size_t(len)];
    speeds = new _D3DVECTOR[size_t(len)];
    for (int i = 0; i < len; i++) {
        positions[i] = begin + (end - begin) * (float(i) / float(len - 1));
        speeds[i] = _D3DVECTOR(0.0f);
    }
    act_lod = 0;
    init = 0;
    rend_flag = 0;
    InitComp();
}

CCableComputer::~CCableComputer()
{
    delete[] positions;
    delete[] speeds;
}

void CCableComputer::InitComp()
{
    comp_flag = 1;
    timeout = FRY_TIME;
    // ComputeMovement reads the member, so the cable's own damping is set aside for the settling
    // and put back after it.
    const float kept = dampening;
    dampening = SETTLE_DAMPENING;
    for (int k = 0; k < SETTLE_STEPS; k++) ComputeMovement(SETTLE_STEP);
    dampening = kept;
    for (int i = 0; i < len; i++) speeds[i] = _D3DVECTOR(0.0f);
}

float CCableComputer::RestLength() const
{
    // The percentage form is reached only at 0 or below, so it never shortens the span: -20 gives
    // 1.2 times the distance between the ends.
    return lenght > 0.0f ? lenght : (1.0f - lenght * 0.01f) * Magnitude(end - begin);
}

void CCableComputer::ComputeMovement(float dt)
{
    const int n = len;
    _D3DVECTOR* p = positions;
    _D3DVECTOR* v = speeds;
    const float s = RestLength() / float(n - 1);
    // Written as a negated test so that NaN is caught as well.
    if (!(s > 0.0f) || !std::isfinite(s)) {
        // No rest length: no spring can be at rest, so the cable is the straight line between its ends.
        for (int i = 0; i < n; i++) {
            p[i] = begin + (end - begin) * (float(i) / float(n - 1));
            v[i] = _D3DVECTOR(0.0f);
        }
        return;
    }
    const float damp = -dt * dampening;
    const _D3DVECTOR fall(0.0f, -dt * gravity, 0.0f);
    const float max_length = 2.0f * s;
    const float stretch = rigidity * 10.0f, compress = elasticity * 20.0f;
    _D3DVECTOR prev_d(0.0f);
    float prev_f = 0.0f;
    float last_length = 0.0f;
    for (int i = 0; i + 1 < n; i++) {
        const _D3DVECTOR d = p[i + 1] - p[i];
        const float length = std::min(Magnitude(d), max_length);
        if (length > 0.0f) {
            // Positive when stretched, negative when compressed, zero at rest. With s = 2, a
            // length of 4 gives 0.25 and a length of 1 gives -0.5. Multiplied by d, which is not
            // normalised, the 0.25 becomes a strain of 1.
            const float x = 1.0f / s - 1.0f / length;
            const float f = x > 0.0f ? stretch * x : compress * x;
            // The point is pulled along its own segment and, with the opposite sign, along the
            // previous one, so each spring acts equally on both its points. The first point has a
            // zero prev_d and feels one spring.
            v[i] += damp * v[i] + fall + dt * f * d - dt * prev_f * prev_d;
            prev_f = f;
        }
        prev_d = d;
        last_length = length;
    }
    // The last point has no segment after it, so it takes only the pull of the one before.
    if (last_length > 0.0f) v[n - 1] += damp * v[n - 1] + fall - dt * prev_f * prev_d;
    for (int i = 0; i < n; i++) p[i] += v[i] * dt;
    // Held ends are integrated like the others, then overwritten, so this must follow the position
    // update.
    if (is_begin != 0.0f) p[0] = begin;
    if (is_end != 0.0f) p[n - 1] = end;
}

void CCableComputer::Compute(float dt)
{
    if (dt < 0.001f) return;
    dt = std::min(dt, 0.05f);
    // A dt of 0.016 gives 2 steps of 0.008.
    const int steps = int(std::ceil(dt * 100.0f));  // in float: 0.05 gives 5 steps, not 6
    for (int k = 0; k < steps; k++) ComputeMovement(dt / float(steps));
    ComputeBBox();
}

void CCableComputer::ComputeBBox()
{
    // Starts inside out, so the first point sets both bounds.
    vmin = _D3DVECTOR(1e16f);
    vmax = _D3DVECTOR(-1e16f);
    for (int i = 0; i < len; i++)
        for (int k = 0; k < 3; k++) {
            vmin[k] = std::min(vmin[k], positions[i][k]);
            vmax[k] = std::max(vmax[k], positions[i][k]);
        }
    vmin -= _D3DVECTOR(2.0f * size);
    vmax += _D3DVECTOR(2.0f * size);
}

void CCableComputer::Render()
{
    rend_flag = 1;
    for (int i = 0; i + 1 < len; i++) DrawLine3D(positions[i], positions[i + 1], CABLE_COLOR, CABLE_COLOR);
}
