#include "shell/MoviePath.h"

#include "entities/Entity.h"
#include "objects/BaseObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct PathKey {
    _D3DVECTOR p;
    float delay, speed, tension, continuity, bias, ease_to, ease_from, rotation, fov;
};

// A key's float parameter by name (looked up on each key, so keys made from templates of another parameter
// order read their own values); 0 when it has none or it is not finite.
float Value(Entity* key, const char* name)
{
    const EntityParameter* p = key->GetParameterStr(name);
    if (p == nullptr) return 0.0f;
    if (p->type == EPT_FLOAT) return std::isfinite(p->p_float) ? p->p_float : 0.0f;
    if (p->type == EPT_INT) return float(p->p_int);
    return 0.0f;
}

Entity* KeyEntity(uint32_t id)
{
    BaseObject* object = BaseObject::GetObjectFromID(id);
    return object ? object->GetEntity() : nullptr;
}

float Distance(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    const _D3DVECTOR d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The time the play mode of the first key makes of `time` on a path `total` seconds long.
float PlayTime(float time, float total, int mode)
{
    if (mode == 0) return std::min(time, total);
    if (!(total > 0.0f) || !std::isfinite(total)) return time;  // no length to loop over
    if (mode == 1) {
        const float x = time / total;
        return (x - std::floor(x)) * total;
    }
    if (mode == -1) {
        const float x = time / (2.0f * total);
        const float t = (x - std::floor(x)) * total * 2.0f;
        return t < total ? t : 2.0f * total - t;
    }
    return time;
}

// The eased segment parameter: into the arriving key in the second half, out of the leaving key in the
// first, then held to 0..1.
float Ease(float u, float ease_to, float ease_from)
{
    const float a = 4.0f * u - 3.0f, b = 4.0f * u - 1.0f;
    const float eased = u >= 0.5f ? u + ease_to * (1.0f - a * a) : u - ease_from * (1.0f - b * b);
    return std::clamp(eased, 0.0f, 1.0f);
}

}  // namespace

void ComputePathPos(float time, SimpleList<uint32_t>* path, _D3DVECTOR& pos, float& o_rot, float& o_fov)
{
    if (path == nullptr) return;
    for (int k = path->GetCount() - 1; k >= 0; k--)
        if (KeyEntity(path->Get(k)) == nullptr) path->Remove(k);
    const int n = path->GetCount();
    if (n < 2) return;
    std::vector<PathKey> keys;
    keys.reserve(size_t(n));
    for (int k = 0; k < n; k++) {
        Entity* e = KeyEntity(path->Get(k));
        keys.push_back({e->GetPosition(), Value(e, "delay"), Value(e, "speed"), Value(e, "tension"),
                        Value(e, "continuity"), Value(e, "bias"), Value(e, "ease_to"), Value(e, "ease_from"),
                        Value(e, "rotation"), Value(e, "fov")});
    }
    const float default_speed = keys[0].speed != 0.0f ? keys[0].speed : 100.0f;
    auto speed = [&](int i) { return keys[size_t(i)].speed != 0.0f ? keys[size_t(i)].speed : default_speed; };
    float total = 0.0f;
    for (int i = 1; i < n; i++)
        total += Distance(keys[size_t(i - 1)].p, keys[size_t(i)].p) / speed(i) + keys[size_t(i)].delay;
    const float mode = keys[0].ease_to;
    time = PlayTime(time, total, std::fabs(mode) < 2.147e9f ? int(mode) : 2);

    auto key = [&](int i) -> const PathKey& { return keys[size_t(std::clamp(i, 0, n - 1))]; };
    float start = 0.0f;
    for (int j = 0; j + 1 < n; j++) {
        const float travel = Distance(key(j).p, key(j + 1).p) / speed(j + 1);
        const float end = start + key(j).delay + travel;
        if (!(start <= time && time <= end)) {
            start = end;
            continue;
        }
        // A segment without travel: the object is at its end once the key's delay is over.
        float u = travel > 0.0f ? (time - start - key(j).delay) / travel : (time >= start + key(j).delay ? 1.0f : 0.0f);
        u = std::max(u, 0.0f);
        const float e = Ease(u, key(j + 1).ease_to, key(j).ease_from);
        const float e2 = e * e, e3 = e2 * e;
        const float h1 = 2 * e3 - 3 * e2 + 1, h2 = 3 * e2 - 2 * e3, h3 = e3 - 2 * e2 + e, h4 = e3 - e2;
        const PathKey& a = key(j);
        const PathKey& b = key(j + 1);
        const _D3DVECTOR leaving = (a.p - key(j - 1).p) * ((1 - a.tension) * (1 + a.bias) * (1 + a.continuity) * 0.5f) +
                                   (b.p - a.p) * ((1 - a.tension) * (1 - a.bias) * (1 - a.continuity) * 0.5f);
        const _D3DVECTOR arriving = (b.p - a.p) * ((1 - b.tension) * (1 + b.bias) * (1 - b.continuity) * 0.5f) +
                                    (key(j + 2).p - b.p) * ((1 - b.tension) * (1 - b.bias) * (1 + b.continuity) * 0.5f);
        pos = a.p * h1 + b.p * h2 + leaving * h3 + arriving * h4;
        auto central = [&](int k, float PathKey::*field) { return (key(k + 1).*field - key(k - 1).*field) * 0.5f; };
        o_rot = h1 * a.rotation + h2 * b.rotation + h3 * central(j, &PathKey::rotation) +
                h4 * central(j + 1, &PathKey::rotation);
        o_fov = h1 * a.fov + h2 * b.fov + h3 * central(j, &PathKey::fov) + h4 * central(j + 1, &PathKey::fov);
        return;
    }
}
