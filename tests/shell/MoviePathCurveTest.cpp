// Movie paths through curved key sets: with tension, continuity and bias 0 and no easing the path is a
// Catmull-Rom spline through the keys, here evaluated in its matrix form (end keys repeated), at random times
// of random paths in each play mode, the time mapped by the play mode worked out plainly.

#include "entities/Entity.h"
#include "scene/World.h"
#include "shell/MoviePath.h"
#include "support/EntityParameters.h"
#include "support/GlobalState.h"

#include <gtest/gtest.h>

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
