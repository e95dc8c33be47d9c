// World: drawing movie paths as Kochanek-Bartels splines with their direction arrows and the marker of the
// controller's playback time.
#include "scene/World.h"

#include "entities/Entity.h"
#include "renderer/gx.h"
#include "renderer/gx_Aux.h"
#include "shell/Interface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t MARKER_RED = 0xFFFF0000u;
constexpr uint32_t PATH_COLOR = 0xFFFFF040u;
constexpr uint32_t TARGET_PATH_COLOR = 0xFF40FF40u;
// Points of one line strip batch; a longer curve goes on in the next batch from its last point.
constexpr int STRIP_POINTS = 4096;

float Length(const _D3DVECTOR& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A zero vector stays zero instead of dividing by zero, so coincident points give no direction
// rather than invalid coordinates.
_D3DVECTOR Unit(const _D3DVECTOR& v)
{
    const float l = Length(v);
    return l > 0.0f ? v * (1.0f / l) : _D3DVECTOR(0, 0, 0);
}

_D3DVECTOR Cross(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Gives a at u = 0 and b at u = 1, with na and nb as the tangents there. At u = 0.5 the weights
// are 0.5, 0.5, 0.125 and -0.125. Values slightly below 0 also work, which the marker's direction
// below depends on.
_D3DVECTOR Hermite(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& na, const _D3DVECTOR& nb, float u)
{
    const float u2 = u * u, u3 = u2 * u;
    return a * (2 * u3 - 3 * u2 + 1) + b * ((3 - 2 * u) * u2) + na * (u3 - 2 * u2 + u) + nb * (u3 - u2);
}

// The depth axis of a flat view.
_D3DVECTOR ViewAxis(int view)
{
    return view == 0 ? _D3DVECTOR(0, 1, 0) : view == 1 ? _D3DVECTOR(0, 0, 1) : _D3DVECTOR(1, 0, 0);
}

// A key's float parameter, looked up on that key; `fallback` when it has none.
float KeyValue(Entity* key, const char* name, float fallback)
{
    const EntityParameter* p = key->GetParameterStr(name);
    if (p == nullptr) return fallback;
    // A value that is not finite is replaced here, as it would otherwise spread through the path's
    // total time and every later segment.
    if (p->type == EPT_FLOAT) return std::isfinite(p->p_float) ? p->p_float : fallback;
    if (p->type == EPT_INT) return float(p->p_int);
    return fallback;
}

// The values of one path key, read once per draw. `delay` is the wait at this key before leaving,
// `speed` applies to the travel arriving at it, and ease_from and ease_to shape the departure and
// the arrival.
struct Key {
    _D3DVECTOR p;
    float delay, speed, tension, continuity, bias, ease_to, ease_from;
    bool hidden;
};

}  // namespace

void World::DrawLine3D(const _D3DVECTOR& a, const _D3DVECTOR& b, uint32_t color_a, uint32_t color_b)
{
    gxBegin(PT_LINE_LIST, VT_XYZ | VT_DIFFUSE);
    gxiDiffuse(color_a);
    gxXYZ(a.x, a.y, a.z);
    gxiDiffuse(color_b);
    gxXYZ(b.x, b.y, b.z);
    gxEnd(0);
}

void World::DrawHermitSegment(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& na, const _D3DVECTOR& nb,
                              uint32_t color)
{
    // One step for every ten units of straight distance: 95 units give 9 steps, and anything under
    // 10 units is not drawn.
    const float steps = Length(b - a) * 0.1f;
    // Written as a negated comparison so that NaN is rejected too.
    if (!(steps >= 1.0f) || !std::isfinite(steps)) return;
    const int n = int(std::min(steps, 1.0e7f));
    // Batches advance by 4095 and share a point: 5000 steps are drawn as points 0 to 4095 and then
    // 4095 to 5000, leaving no gap.
    for (int first = 0; first < n; first += STRIP_POINTS - 1) {
        const int last = std::min(n, first + STRIP_POINTS - 1);
        gxBegin(PT_LINE_STRIP, VT_XYZ | VT_DIFFUSE);
        for (int i = first; i <= last; i++) {
            const _D3DVECTOR p = Hermite(a, b, na, nb, float(i) / float(n));
            gxiDiffuse(color);
            gxXYZ(p.x, p.y, p.z);
        }
        gxEnd(0);
    }
}

// Draws the path and returns the position of the playback marker on it. Drawing also edits the
// list: IDs whose entity no longer exists are removed, from the back so that no index is skipped.
// An empty path returns the origin.
_D3DVECTOR World::RenderPath(int view, SimpleList<uint32_t>* path, uint32_t color)
{
    for (int k = path->GetCount() - 1; k >= 0; k--)
        if (GetEntityFromID(path->Get(k)) == nullptr) path->Remove(k);
    if (path->GetCount() == 0) return {0.0f, 0.0f, 0.0f};

    std::vector<Key> keys;
    keys.reserve(size_t(path->GetCount()));
    for (int k = 0; k < path->GetCount(); k++) {
        Entity* e = GetEntityFromID(path->Get(k));
        keys.push_back({e->GetPosition(), KeyValue(e, "delay", 0), KeyValue(e, "speed", 0), KeyValue(e, "tension", 0),
                        KeyValue(e, "continuity", 0), KeyValue(e, "bias", 0), KeyValue(e, "ease_to", 0),
                        KeyValue(e, "ease_from", 0), e->IsHidden()});
    }
    const float default_speed = keys[0].speed != 0.0f ? keys[0].speed : 100.0f;
    auto speed = [&](const Key& k) { return k.speed != 0.0f ? k.speed : default_speed; };

    // Travel times plus the delays of all keys, the last one included. Two keys 200 units apart at
    // speed 100, with a delay of 1 on the first, give 3.
    float total = keys[0].delay;
    for (size_t k = 1; k < keys.size(); k++)
        total += Length(keys[k].p - keys[k - 1].p) / speed(keys[k]) + keys[k].delay;

    float t = theInterface ? theInterface->anim_time : 0.0f;
    // The first key's ease_to is free to select the mode, since easing only reads ease_to from the
    // key a segment arrives at. For a total of 3 and a time of 4, mode 0 stops at 3, mode 1 wraps
    // to 1, and mode -1 runs back to 2.
    const int mode = int(keys[0].ease_to);
    if (mode == 0) {
        t = std::min(t, total);
    } else if (total > 0.0f && std::isfinite(total)) {
        if (mode == 1) {
            t = (t / total - std::floor(t / total)) * total;
        } else if (mode == -1) {
            t = (t / (2 * total) - std::floor(t / (2 * total))) * 2 * total;
            if (t >= total) t = 2 * total - t;
        }
    }

    _D3DVECTOR result = keys[0].p;
    float start = 0.0f;
    for (size_t k = 0; k + 1 < keys.size(); k++) {
        const Key& A = keys[k];
        const Key& B = keys[k + 1];
        // The end keys have no outer neighbour and stand in for it themselves, which makes that
        // half of the tangent zero.
        const Key& before = keys[k > 0 ? k - 1 : k];
        const Key& after = keys[k + 2 < keys.size() ? k + 2 : k + 1];
        // With tension, continuity and bias at 0 this is half the vector from the key before A to
        // B. A tension of 1 makes the tangent zero.
        const _D3DVECTOR ta = (A.p - before.p) * ((1 - A.tension) * (1 + A.continuity) * (1 + A.bias) * 0.5f) +
                              (B.p - A.p) * ((1 - A.tension) * (1 - A.continuity) * (1 - A.bias) * 0.5f);
        const _D3DVECTOR tb = (B.p - A.p) * ((1 - B.tension) * (1 - B.continuity) * (1 + B.bias) * 0.5f) +
                              (after.p - B.p) * ((1 - B.tension) * (1 + B.continuity) * (1 - B.bias) * 0.5f);
        const float travel = Length(B.p - A.p) / speed(B);
        const float end = start + travel;
        uint32_t segment_color = color;
        // Open at the start and closed at the end, so a time on the border of two segments belongs
        // to the earlier one.
        if (start < t && t <= end + A.delay) {
            // A segment without travel has its marker at its end once the delay is over.
            float u = travel > 0.0f ? (t - start - A.delay) / travel : (t - start >= A.delay ? 1.0f : 0.0f);
            // During A's delay u is negative; holding it at 0 keeps the marker waiting at A.
            if (u < 0.0f) u = 0.0f;
            // The easing term is zero at u = 0, 0.5 and 1, so the halves join without a jump. With
            // ease_from = 1, u = 0.25 moves ahead to 0.35.
            float s = u < 0.5f ? u + 0.1f * (1 - (4 * u - 1) * (4 * u - 1)) * A.ease_from
                               : u + 0.1f * (1 - (4 * u - 3) * (4 * u - 3)) * B.ease_to;
            s = std::clamp(s, 0.0f, 1.0f);
            const _D3DVECTOR p = Hermite(A.p, B.p, ta, tb, s);
            result = p;
            segment_color = MARKER_RED;
            if (view >= 0 && view <= 2) {
                const _D3DVECTOR d = Unit(p - Hermite(A.p, B.p, ta, tb, s - 0.01f));
                const _D3DVECTOR across = Cross(ViewAxis(view), d) * 20.0f;
                DrawLine3D(p - across, p + across, MARKER_RED, MARKER_RED);
            }
        }
        // Hidden keys suppress only the curve and its arrow; the marker and the returned position
        // were already handled above.
        if (!A.hidden && !B.hidden) {
            DrawHermitSegment(A.p, B.p, ta, tb, segment_color);
            const _D3DVECTOR m = Hermite(A.p, B.p, ta, tb, 0.5f);
            const _D3DVECTOR nm = Hermite(A.p, B.p, ta, tb, 0.49f);
            const _D3DVECTOR d = Unit(m - nm);
            if (view >= 0 && view <= 2) {
                const _D3DVECTOR s = Cross(ViewAxis(view), d);
                DrawLine3D(m + d * 20.0f, m + s * 20.0f, segment_color, segment_color);
                DrawLine3D(m + d * 20.0f, m - s * 20.0f, segment_color, segment_color);
            } else if (view == 3) {
                // `e` is a coordinate axis along which d is not largest, so the cross product
                // below cannot vanish for a nonzero direction.
                const _D3DVECTOR e = std::fabs(d.z) > std::fabs(d.x) && std::fabs(d.z) > std::fabs(d.y)
                                         ? _D3DVECTOR(1, 0, 0)
                                     : std::fabs(d.y) > std::fabs(d.x) ? _D3DVECTOR(0, 0, 1)
                                                                       : _D3DVECTOR(0, 1, 0);
                const _D3DVECTOR s1 = Cross(d, e), s2 = Cross(s1, d);
                const _D3DVECTOR tip = nm + d * 20.0f;
                for (const _D3DVECTOR& end_point : {nm + s2 * 20.0f, nm - s2 * 20.0f, nm + s1 * 20.0f, nm - s1 * 20.0f})
                    DrawLine3D(tip, end_point, segment_color, segment_color);
            }
        }
        start = end + A.delay;
    }
    return result;
}

void World::RenderObjectPaths(int view, BaseObject* object)
{
    if (object == nullptr) return;
    SetFlatLineState();
    const _D3DVECTOR a = RenderPath(view, object->GetPath(), PATH_COLOR);
    const _D3DVECTOR b = RenderPath(view, object->GetTargetPath(), TARGET_PATH_COLOR);
    // The count is read after RenderPath, which may have emptied the list by removing dead IDs.
    // Without a target path, b is just the origin and no connecting line is drawn.
    if (object->GetTargetPath()->GetCount() > 0) DrawLine3D(a, b, MARKER_RED, MARKER_RED);
}
