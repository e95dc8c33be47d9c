// Movie paths through curved key sets: with tension, continuity and bias 0 and no easing the path is a
// Catmull-Rom spline through the keys, here evaluated in its matrix form (end keys repeated), at random times
// of random paths in each play mode, the time mapped by the play mode worked out plainly. Shaped, eased and
// delayed keys are checked against the whole evaluation written out step by step in doubles.

#include "entities/Entity.h"
#include "scene/World.h"
#include "shell/MoviePath.h"
#include "support/EntityParameters.h"
#include "support/GlobalState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

class MoviePathCurveTest : public bh_test::GlobalStateTest {};

struct Key {
    _D3DVECTOR p;
    float speed;
};

// The Catmull-Rom point of segment j at parameter u, p(-1) = p(0) and p(n) = p(n-1).
_D3DVECTOR CatmullRom(const std::vector<Key>& k, int j, float u)
{
    const int n = int(k.size());
    const auto at = [&](int i) { return k[size_t(std::max(0, std::min(n - 1, i)))].p; };
    const _D3DVECTOR p0 = at(j - 1), p1 = at(j), p2 = at(j + 1), p3 = at(j + 2);
    const float u2 = u * u, u3 = u2 * u;
    return (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
           0.5f;
}

TEST_F(MoviePathCurveTest, ZeroShapeKeysGiveTheCatmullRomSplineInEveryPlayMode)
{
    std::mt19937 random(20261219);
    std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f), speed(20.0f, 200.0f), share(0.0f, 1.0f);
    int checked = 0;
    for (int trial = 0; trial < 60; trial++) {
        const int mode = trial % 3 == 0 ? 0 : trial % 3 == 1 ? 1 : -1;
        const int n = 3 + trial % 4;
        std::vector<Key> keys;
        SimpleList<uint32_t> path;
        for (int i = 0; i < n; i++) {
            // Every other key takes the path's default speed (the first key's, or 100 when that is 0).
            const float s = (i % 2 == 1) ? 0.0f : speed(random);
            keys.push_back({{coordinate(random), coordinate(random), coordinate(random)}, s});
            auto* e = new Entity;
            e->SetPosition(keys.back().p);
            EntityParameter sp = bh_test::MakeParameter("speed", s);
            e->AddParameter(sp, nullptr);
            EntityParameter ease = bh_test::MakeParameter("ease_to", i == 0 ? float(mode) : 0.0f);
            e->AddParameter(ease, nullptr);
            ASSERT_TRUE(world->AddEntity(e));
            e->GenerateNewObjectID();
            path.Add(e->GetObjectID());
        }
        const float fallback = keys[0].speed != 0.0f ? keys[0].speed : 100.0f;
        std::vector<float> start = {0.0f}, travel;
        for (int j = 0; j + 1 < n; j++) {
            const _D3DVECTOR d = keys[size_t(j + 1)].p - keys[size_t(j)].p;
            const float s = keys[size_t(j + 1)].speed != 0.0f ? keys[size_t(j + 1)].speed : fallback;
            travel.push_back(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / s);
            start.push_back(start.back() + travel.back());
        }
        const float total = start.back();
        for (int sample = 0; sample < 20; sample++) {
            const float time = share(random) * total * 3.0f;
            float t = time;
            if (mode == 0) t = std::min(time, total);
            if (mode == 1) t = std::fmod(time, total);
            if (mode == -1) {
                t = std::fmod(time, 2.0f * total);
                if (t >= total) t = 2.0f * total - t;
            }
            int j = 0;
            while (j + 1 < n - 1 && t > start[size_t(j + 1)]) j++;
            const _D3DVECTOR expected = CatmullRom(keys, j, (t - start[size_t(j)]) / travel[size_t(j)]);
            _D3DVECTOR pos(1e9f, 1e9f, 1e9f);
            float rot = 0, fov = 0;
            ComputePathPos(time, &path, pos, rot, fov);
            SCOPED_TRACE(testing::Message() << "mode " << mode << " keys " << n << " time " << time);
            EXPECT_NEAR(pos.x, expected.x, 0.05f);
            EXPECT_NEAR(pos.y, expected.y, 0.05f);
            EXPECT_NEAR(pos.z, expected.z, 0.05f);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 1200);
}

}  // namespace

namespace {

// One key of a shaped path, with everything the evaluation reads.
struct ShapedKey {
    double p[3];
    double delay, speed, tension, continuity, bias, ease_to, ease_from, rotation, fov;
};

// The point, roll and field of view of a shaped path at `time`, worked out step by step in doubles: speeds
// with the path's default, the play mode's time, the segment that holds the time (waiting at a key for its
// delay), the eased parameter, the Hermite basis and Kochanek-Bartels tangents with the end keys repeated.
bool ShapedPathAt(const std::vector<ShapedKey>& k, double time, double out[5])
{
    const int n = int(k.size());
    const double fallback = k[0].speed != 0.0 ? k[0].speed : 100.0;
    const auto speed = [&](int i) { return k[size_t(i)].speed != 0.0 ? k[size_t(i)].speed : fallback; };
    const auto dist = [&](int a, int b) {
        double s = 0.0;
        for (int c = 0; c < 3; c++)
            s += (k[size_t(b)].p[c] - k[size_t(a)].p[c]) * (k[size_t(b)].p[c] - k[size_t(a)].p[c]);
        return std::sqrt(s);
    };
    double total = 0.0;
    for (int i = 1; i < n; i++) total += dist(i - 1, i) / speed(i) + k[size_t(i)].delay;
    const int mode = int(k[0].ease_to);
    if (mode == 0 && time > total) time = total;
    if (mode == 1) time = (time / total - std::floor(time / total)) * total;
    if (mode == -1) {
        const double x = time / (2.0 * total), tau = (x - std::floor(x)) * total * 2.0;
        time = tau < total ? tau : 2.0 * total - tau;
    }
    double start = 0.0;
    for (int j = 0; j + 1 < n; j++) {
        const double travel = dist(j, j + 1) / speed(j + 1), end = start + k[size_t(j)].delay + travel;
        if (start <= time && time <= end) {
            double u = (time - start - k[size_t(j)].delay) / travel;
            if (u < 0.0) u = 0.0;
            double v = u >= 0.5 ? u + k[size_t(j + 1)].ease_to * (1.0 - (4.0 * u - 3.0) * (4.0 * u - 3.0))
                                : u - k[size_t(j)].ease_from * (1.0 - (4.0 * u - 1.0) * (4.0 * u - 1.0));
            v = std::min(1.0, std::max(0.0, v));
            const double h1 = 2 * v * v * v - 3 * v * v + 1, h2 = 3 * v * v - 2 * v * v * v,
                         h3 = v * v * v - 2 * v * v + v, h4 = v * v * v - v * v;
            const auto key = [&](int i) { return k[size_t(std::max(0, std::min(n - 1, i)))]; };
            const ShapedKey a = key(j), b = key(j + 1), before = key(j - 1), after = key(j + 2);
            for (int c = 0; c < 3; c++) {
                const double leave = (1 - a.tension) * (1 + a.bias) * (1 + a.continuity) / 2 * (a.p[c] - before.p[c]) +
                                     (1 - a.tension) * (1 - a.bias) * (1 - a.continuity) / 2 * (b.p[c] - a.p[c]);
                const double arrive = (1 - b.tension) * (1 + b.bias) * (1 - b.continuity) / 2 * (b.p[c] - a.p[c]) +
                                      (1 - b.tension) * (1 - b.bias) * (1 + b.continuity) / 2 * (after.p[c] - b.p[c]);
                out[c] = h1 * a.p[c] + h2 * b.p[c] + h3 * leave + h4 * arrive;
            }
            const double rt_a = (b.rotation - before.rotation) / 2, rt_b = (after.rotation - a.rotation) / 2;
            out[3] = h1 * a.rotation + h2 * b.rotation + h3 * rt_a + h4 * rt_b;
            const double ft_a = (b.fov - before.fov) / 2, ft_b = (after.fov - a.fov) / 2;
            out[4] = h1 * a.fov + h2 * b.fov + h3 * ft_a + h4 * ft_b;
            return true;
        }
        start = end;
    }
    return false;
}

TEST_F(MoviePathCurveTest, ShapedEasedAndDelayedKeysFollowTheKochanekBartelsHermitePathInEveryPlayMode)
{
    std::mt19937 random(1912);
    std::uniform_real_distribution<double> coordinate(-400.0, 400.0), unit(0.0, 1.0), shape(-0.9, 0.9);
    int checked = 0;
    for (int trial = 0; trial < 80; trial++) {
        const int modes[] = {0, 1, -1, 2};
        const int mode = modes[trial % 4];
        const int n = 2 + trial % 5;
        std::vector<ShapedKey> keys;
        SimpleList<uint32_t> path;
        for (int i = 0; i < n; i++) {
            ShapedKey key{{coordinate(random), coordinate(random), coordinate(random)},
                          unit(random) < 0.5 ? 0.0 : unit(random) * 1.5,
                          unit(random) < 0.3 ? 0.0 : 30.0 + unit(random) * 200.0,
                          shape(random),
                          shape(random),
                          shape(random),
                          i == 0 ? double(mode) : unit(random) * 0.6,
                          unit(random) * 0.6,
                          unit(random) * 360.0 - 180.0,
                          30.0 + unit(random) * 90.0};
            // Whole-number keys keep the float evaluation and the double reference on the same values.
            for (double& c : key.p) c = std::round(c);
            keys.push_back(key);
            auto* e = new Entity;
            e->SetPosition({float(key.p[0]), float(key.p[1]), float(key.p[2])});
            const std::pair<const char*, double> values[] = {
                {"delay", key.delay},           {"speed", key.speed},       {"tension", key.tension},
                {"continuity", key.continuity}, {"bias", key.bias},         {"ease_to", key.ease_to},
                {"ease_from", key.ease_from},   {"rotation", key.rotation}, {"fov", key.fov}};
            for (const auto& [name, value] : values) {
                EntityParameter par = bh_test::MakeParameter(name, float(value));
                e->AddParameter(par, nullptr);
            }
            ASSERT_TRUE(world->AddEntity(e));
            e->GenerateNewObjectID();
            path.Add(e->GetObjectID());
        }
        // The reference works on the values as the keys hold them (floats).
        for (ShapedKey& key : keys)
            for (double* v : {&key.delay, &key.speed, &key.tension, &key.continuity, &key.bias, &key.ease_to,
                              &key.ease_from, &key.rotation, &key.fov})
                *v = double(float(*v));
        for (int sample = 0; sample < 25; sample++) {
            const double time = unit(random) * 40.0;
            double expected[5];
            const bool inside = ShapedPathAt(keys, time, expected);
            _D3DVECTOR pos(1e9f, 1e9f, 1e9f);
            float rot = 1e9f, fov = 1e9f;
            ComputePathPos(float(time), &path, pos, rot, fov);
            SCOPED_TRACE(testing::Message()
                         << "trial " << trial << " mode " << mode << " keys " << n << " time " << time);
            if (!inside) {
                // Past the end in the unchanged-time mode: nothing is written.
                EXPECT_EQ(pos.x, 1e9f);
                EXPECT_EQ(rot, 1e9f);
                continue;
            }
            // Tolerances relative to the path's size: the editor evaluates in floats.
            EXPECT_NEAR(pos.x, expected[0], 0.1);
            EXPECT_NEAR(pos.y, expected[1], 0.1);
            EXPECT_NEAR(pos.z, expected[2], 0.1);
            EXPECT_NEAR(rot, expected[3], 0.05);
            EXPECT_NEAR(fov, expected[4], 0.05);
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

}  // namespace
