// The lighting run's threads outside the brushes: work shared by index, the snapshot's shadow triangles
// captured on every thread, the pages placed and filled on every thread, and runs one after another that
// keep the workers' buffers.
#include "compiler/LightingTestSetup.h"
#include "compiler/ProgressDlg.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

using namespace lighting_test;

namespace {

int Cores()
{
    return int(std::max(2u, std::thread::hardware_concurrency()));
}

using LightingThreadsTest = LightingTest;

// The shadow triangles of one surface as the rules give them: every listed triangle whose three corners
// are vertices of the surface, in order.
void PlainSurfaceTriangles(std::vector<ShadowTriangle>& out, const std::vector<_D3DVECTOR>& v,
                           const std::vector<UVVector>& uv, const std::vector<TRIANGLE>& tris, int count, int material)
{
    for (int k = 0; k < count && size_t(k) < tris.size(); k++) {
        const TRIANGLE& t = tris[size_t(k)];
        if (t.i[0] >= v.size() || t.i[1] >= v.size() || t.i[2] >= v.size()) continue;
        ShadowTriangle s{};
        s.p0 = v[t.i[0]], s.p1 = v[t.i[1]], s.p2 = v[t.i[2]];
        s.n = CrossProduct(s.p1 - s.p0, s.p2 - s.p0);
        auto at = [&](uint16_t i) { return i < uv.size() ? uv[i] : UVVector{0.0f, 0.0f}; };
        s.u0 = at(t.i[0]).u, s.v0 = at(t.i[0]).v, s.u1 = at(t.i[1]).u, s.v1 = at(t.i[1]).v;
        s.u2 = at(t.i[2]).u, s.v2 = at(t.i[2]).v;
        s.material = material;
        out.push_back(s);
    }
}

bool SameTriangle(const ShadowTriangle& a, const ShadowTriangle& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST_F(LightingThreadsTest, EveryIndexIsDoneOnceOnAnyNumberOfThreads)
{
    for (int threads : {1, 2, Cores()}) {
        lighting_thread_count = threads;
        for (int count : {0, 1, 3, 1000}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " items");
            std::vector<std::atomic<int>> times(static_cast<size_t>(count));
            std::atomic<bool> outside{false}, other_thread{false};
            const std::thread::id caller = std::this_thread::get_id();
            LightingForEach(count, [&](int k) {
                if (k < 0 || k >= count) {
                    outside = true;
                    return;
                }
                times[size_t(k)]++;
                if (std::this_thread::get_id() != caller) other_thread = true;
                // Long enough that more than one thread takes a share of the larger counts.
                if (count > 100) std::this_thread::sleep_for(std::chrono::microseconds(20));
            });
            EXPECT_FALSE(outside.load());
            for (int k = 0; k < count; k++) ASSERT_EQ(times[size_t(k)].load(), 1) << k;
            if (threads == 1) {
                EXPECT_FALSE(other_thread.load());
            } else if (count == 1000) {
                EXPECT_TRUE(other_thread.load());
            }
        }
    }
}

TEST_F(LightingThreadsTest, TheSnapshotHoldsEveryBrushsTrianglesInBrushOrderOnAnyNumberOfThreads)
{
    AddBox({-512, -16, -512}, {512, 0, 512});
    Brush* cylinder = AddBox({100, 0, 100}, {180, 120, 180}, 1, BRUSH_CYLINDER);
    ASSERT_GT(cylinder->curved_surface_count, 0);
    Brush* silent = AddBox({-300, 0, -300}, {-200, 50, -200});
    silent->properties |= BRUSH_PROP_NO_SHADOWS;
    Brush* broken = AddBox({0, 0, -300}, {60, 40, -240});
    // A triangle naming a vertex the surface does not have is left out; the brush keeps its other ones.
    broken->surface_tri_indices[2][0].i[1] = uint16_t(broken->surface_vertices[2].size());
    AddPolygon({{0, 300, 0}, {0, 300, 64}, {64, 300, 64}, {64, 300, 0}}, {0, -1, 0});
    for (int k = 0; k < 1600; k++)
        AddBox({-400.0f + 20 * k, 0, 300}, {-390.0f + 20 * k, 30.0f + k, 310}, 1, k % 3 ? BRUSH_BOX : BRUSH_CYLINDER);

    // What the snapshot must hold, brush after brush.
    std::vector<ShadowTriangle> plain;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (int i = 0; i < scene->GetBrushCount(); i++) {
        const Brush& b = *scene->GetBrush(i);
        const uint32_t first = uint32_t(plain.size());
        if (!(b.properties & BRUSH_PROP_NO_SHADOWS)) {
            for (int f = 0; f < b.surface_count; f++)
                PlainSurfaceTriangles(plain, b.surface_vertices[size_t(f)], b.surface_uv[size_t(f)],
                                      b.surface_tri_indices[size_t(f)], b.surface_tri_count[size_t(f)],
                                      b.surface_texture[size_t(f)].index);
            for (int c = 0; c < b.curved_surface_count; c++)
                PlainSurfaceTriangles(plain, b.curved_surface_vertices[size_t(c)], b.curved_surface_uv[size_t(c)],
                                      b.curved_surface_tri_indices[size_t(c)], b.curved_surface_tri_count[size_t(c)],
                                      b.curved_surface_texture[size_t(c)].index);
        }
        ranges.emplace_back(first, uint32_t(plain.size()) - first);
    }
    ASSERT_GT(ranges[size_t(scene->GetBrushIndex(broken))].second, 0u);
    // Enough triangles that they are shared among the threads (runs of some thousands).
    ASSERT_GE(plain.size(), 20000u);

    for (int threads : {1, 2, Cores()}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        lighting_thread_count = threads;
        LightingScene s;
        s.Capture(*scene, nullptr);
        ASSERT_EQ(s.triangles.size(), plain.size());
        for (size_t k = 0; k < plain.size(); k++) ASSERT_TRUE(SameTriangle(s.triangles[k], plain[k])) << k;
        ASSERT_EQ(s.brushes.size(), ranges.size());
        for (size_t i = 0; i < ranges.size(); i++) {
            const ShadowBrush& sb = s.brushes[i];
            EXPECT_EQ(sb.first, ranges[i].first) << i;
            EXPECT_EQ(sb.count, ranges[i].second) << i;
            EXPECT_EQ(sb.casts, scene->GetBrush(int(i)) != silent) << i;
            // The brush's box holds every corner of its triangles.
            for (uint32_t k = sb.first; k < sb.first + sb.count; k++)
                for (const _D3DVECTOR& p : {plain[k].p0, plain[k].p1, plain[k].p2}) {
                    EXPECT_TRUE(p.x > sb.lo.x && p.y > sb.lo.y && p.z > sb.lo.z) << i;
                    EXPECT_TRUE(p.x < sb.hi.x && p.y < sb.hi.y && p.z < sb.hi.z) << i;
                }
        }
    }
}

TEST_F(LightingThreadsTest, ThousandsOfMapsOnSeveralFullPagesGoWhereAPlainFirstFitPutsThemOnAnyNumberOfThreads)
{
    // Brushes of many flat surfaces, each with a map of a random size (mostly small, now and then up to a
    // quarter page), random texels and a random material; a few uniform 4 x 4 maps and a few with no map.
    struct Map {
        int brush, surface, w, h;
        bool uniform, none;
        std::vector<uint32_t> texels;
        int material;
    };
    std::vector<Map> maps;
    std::mt19937 random(11);
    const int brushes = 10, surfaces = 300;
    for (int i = 0; i < brushes; i++)
        for (int s = 0; s < surfaces; s++) {
            Map m{i, s, 0, 0, false, false, {}, 1 + int(random() % 3)};
            const bool large = random() % 16 == 0;
            m.w = 4 * int(1 + random() % (large ? 32 : 6)), m.h = 4 * int(1 + random() % (large ? 32 : 6));
            m.uniform = random() % 20 == 0;
            m.none = random() % 25 == 0;
            if (m.uniform) m.w = m.h = 4;
            const uint32_t one = random() & 0xFFFFFF;
            for (int t = 0; t < m.w * m.h; t++) m.texels.push_back(m.uniform ? one : uint32_t(random() & 0xFFFFFF));
            maps.push_back(std::move(m));
        }

    // The plain rule: the maps in a stable order of material, each into the first page (by a search of
    // every sector in reading order) with a free block, else a new page.
    std::vector<size_t> order(maps.size());
    for (size_t k = 0; k < order.size(); k++) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return maps[a].material < maps[b].material; });
    std::vector<std::vector<unsigned char>> grids;
    std::vector<std::pair<int, int>> where(maps.size(), {-1, -1});  // page, sector
    auto fit = [](std::vector<unsigned char>& grid, int w, int h) {
        for (int y = 0; y + h <= 64; y++)
            for (int x = 0; x + w <= 64; x++) {
                bool free = true;
                for (int j = 0; j < h && free; j++)
                    for (int i = 0; i < w && free; i++) free = grid[size_t((y + j) * 64 + x + i)] == 0;
                if (!free) continue;
                for (int j = 0; j < h; j++)
                    for (int i = 0; i < w; i++) grid[size_t((y + j) * 64 + x + i)] = 1;
                return y * 64 + x;
            }
        return -1;
    };
    grids.emplace_back(64 * 64, 0);
    for (size_t k : order) {
        const Map& m = maps[k];
        if (m.none) continue;
        for (size_t p = 0;; p++) {
            if (p == grids.size()) grids.emplace_back(64 * 64, 0);
            const int sector = fit(grids[p], m.w / 4, m.h / 4);
            if (sector >= 0) {
                where[k] = {int(p), sector};
                break;
            }
        }
    }
    ASSERT_GE(grids.size(), 5u) << "several pages, the first ones full";

    for (int threads : {1, 2, Cores()}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        GlobalReset();
        AddMaterial("second");
        AddMaterial("third");
        LightmapStore store;
        std::vector<Brush*> made;
        for (int i = 0; i < brushes; i++) {
            Brush* b = new Brush;
            b->type = BRUSH_BOX;
            b->surface_count = surfaces;
            b->AllocMemoryForBrushData();
            ASSERT_TRUE(scene->AddBrush(b));
            made.push_back(b);
        }
        store.brushes.resize(size_t(brushes));
        for (BrushLightmaps& b : store.brushes)
            b.flat.resize(size_t(surfaces)), b.flat_dynamic.resize(size_t(surfaces));
        for (const Map& m : maps) {
            LIGHTMAP_INFO& info = made[size_t(m.brush)]->surface_lightmap_info[size_t(m.surface)];
            made[size_t(m.brush)]->surface_texture[size_t(m.surface)].index = m.material;
            info.lightmap = m.none ? LIGHTMAP_NONE : 0;
            info.u_size = float(m.w), info.v_size = float(m.h);
            LightmapTexels& t = store.brushes[size_t(m.brush)].flat[size_t(m.surface)];
            t.state = m.none ? LightmapState::NONE : LightmapState::TEXELS;
            t.texels = m.texels;
        }
        lighting_thread_count = threads;
        scene->BatchLightmaps(store);
        ASSERT_EQ(scene->lightmap_count, int(grids.size() + 3) / 4);

        for (size_t k = 0; k < maps.size(); k++) {
            const Map& m = maps[k];
            SCOPED_TRACE(testing::Message() << "map " << k << " (" << m.w << " x " << m.h << ")");
            const LIGHTMAP_INFO& info = made[size_t(m.brush)]->surface_lightmap_info[size_t(m.surface)];
            if (m.none) {
                // No map: the record of four (halved with the others) as the pages leave it.
                ASSERT_EQ(info.u_start, 0.0f);
                ASSERT_EQ(info.u_size, 2.0f);
                ASSERT_EQ(info.v_size, 2.0f);
                continue;
            }
            // The record on the full page, then halved into its quarter of the combined page.
            const int page = where[k].first, x = (where[k].second % 64) * 4, y = (where[k].second / 64) * 4;
            float u = float(x) / 256.0f, v = float(y) / 256.0f, su = float(m.w) / 256.0f, sv = float(m.h) / 256.0f;
            if (m.uniform) u += 1.0f / 256.0f, v += 1.0f / 256.0f, su = sv = 2.0f / 256.0f;
            u *= 0.5f, v *= 0.5f, su *= 0.5f, sv *= 0.5f;
            if (page % 4 == 1 || page % 4 == 3) u += 0.5f;
            if (page % 4 >= 2) v += 0.5f;
            ASSERT_EQ(info.lightmap, uint32_t(page / 4));
            ASSERT_EQ(info.u_start, u);
            ASSERT_EQ(info.v_start, v);
            ASSERT_EQ(info.u_size, su);
            ASSERT_EQ(info.v_size, sv);
            // Each texel of the halved map is the mean of its 2 x 2 block of the map, channel by channel.
            const std::vector<uint32_t>& combined = scene->lightmaps[size_t(page / 4)];
            const int ox = (page % 4 == 1 || page % 4 == 3) ? 128 : 0, oy = page % 4 >= 2 ? 128 : 0;
            for (int j = 0; j < m.h / 2; j++)
                for (int i = 0; i < m.w / 2; i++) {
                    uint32_t want = 0;
                    for (int shift = 0; shift <= 16; shift += 8) {
                        uint32_t sum = 0;
                        for (int dy = 0; dy < 2; dy++)
                            for (int dx = 0; dx < 2; dx++)
                                sum += (m.texels[size_t((2 * j + dy) * m.w + 2 * i + dx)] >> shift) & 0xFF;
                        want |= (sum / 4) << shift;
                    }
                    ASSERT_EQ(combined[size_t(oy + y / 2 + j) * 256 + size_t(ox + x / 2 + i)], want) << i << " " << j;
                }
        }
    }
}

TEST_F(LightingThreadsTest, ARunAfterARunOfAnotherSceneGivesTheBytesOfTheFirst)
{
    // The snapshot and the workers' arrays are kept from run to run; nothing the last run left may show in the
    // next.
    auto small = [&] {
        GlobalReset();
        AddBox({-256, -16, -256}, {256, 0, 256});
        AddBox({-40, 0, -40}, {40, 90, 40});
        AddBox({100, 0, 100}, {160, 60, 160}, 1, BRUSH_CYLINDER);
        LightSpec a;
        a.position = {-150, 120, -100}, a.range = 500;
        AddLight(a);
        LightSpec b;
        b.position = {150, 60, -150}, b.range = 300, b.dynamic = b.dynamic_lightmap = true;
        AddLight(b);
    };
    auto other = [&] {
        GlobalReset();
        AddBox({-900, -16, -900}, {900, 0, 900});
        for (int k = 0; k < 30; k++) {
            const float x = -800.0f + 55.0f * float(k), z = -700.0f + 37.0f * float(k % 7);
            AddBox({x, 0, z}, {x + 30, 40.0f + 9.0f * float(k), z + 25});
        }
        for (int k = 0; k < 4; k++) {
            LightSpec l;
            l.position = {-600.0f + 400.0f * float(k), 150, 200.0f - 100.0f * float(k)}, l.range = 800;
            l.spot = k == 2;
            AddLight(l);
        }
    };
    for (int method : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "method " << method);
        lighting_thread_count = Cores();
        small();
        ASSERT_TRUE(Light(method, 2, 1));
        const std::vector<uint32_t> first = LightingResult(*scene);
        for (int threads : {Cores(), 1}) {
            lighting_thread_count = Cores();
            other();
            ASSERT_TRUE(Light(2, 2, 1));
            lighting_thread_count = threads;
            small();
            ASSERT_TRUE(Light(method, 2, 1));
            EXPECT_TRUE(LightingResult(*scene) == first) << threads << " threads";
        }
    }
}

namespace {

// Presses the stop button when the run reports its `after`-th brush.
class StopAfterBrushes : public ProgressHost {
public:
    explicit StopAfterBrushes(int after) : after(after) { previous = InstallProgressHost(this); }
    ~StopAfterBrushes() override { InstallProgressHost(previous); }

    void WindowCreated(CProgressDlg&) override {}
    void TextAppended(CProgressDlg&, const std::string&) override {}
    void ProgressChanged(CProgressDlg& dlg, bool new_range) override
    {
        if (!new_range && ++reported == after) dlg.OnStopCompilation();
    }
    void StateChanged(CProgressDlg&) override {}
    void Beep() override {}
    void PumpMessages(CProgressDlg&) override {}
    void WindowDestroyed(CProgressDlg&) override {}

    int reported = 0;

private:
    int after;
    ProgressHost* previous = nullptr;
};

}  // namespace

TEST_F(LightingThreadsTest, ARunStoppedHalfWayLeavesNothingInTheNextRun)
{
    // Rows of every large map shared among the workers, so that the stop finds brushes and rows under way.
    struct RowCost {
        ~RowCost() { lighting_row_item_cost = LIGHTMAP_ROW_ITEM_COST; }
    } restore;
    lighting_row_item_cost = 4096;
    AddBox({-700, -16, -700}, {700, 0, 700});
    for (int k = 0; k < 40; k++) {
        const float x = -650.0f + 32.0f * float(k), z = -600.0f + 41.0f * float(k % 9);
        AddBox({x, 0, z}, {x + 24, 30.0f + 7.0f * float(k % 11), z + 28}, 1, k % 5 == 0 ? BRUSH_CYLINDER : BRUSH_BOX);
    }
    for (int k = 0; k < 3; k++) {
        LightSpec l;
        l.position = {-400.0f + 400.0f * float(k), 140, 100.0f - 150.0f * float(k)}, l.range = 900;
        l.spot = k == 1;
        l.dynamic = l.dynamic_lightmap = k == 2;
        AddLight(l);
    }
    lighting_thread_count = Cores();
    ASSERT_TRUE(Light(2, 2, 1));
    const std::vector<uint32_t> whole = LightingResult(*scene);
    for (const int after : {1, 4, 20}) {
        SCOPED_TRACE(testing::Message() << "stopped at brush " << after);
        {
            StopAfterBrushes host(after);
            CProgressDlg dlg;
            EXPECT_FALSE(Light(2, 2, 1));
            EXPECT_EQ(host.reported, after) << "no brush is reported after the stop";
        }
        // The next compile, as the editor starts it once the stopped one's window has gone.
        for (const int threads : {Cores(), 3, 1}) {
            lighting_thread_count = threads;
            ASSERT_TRUE(Light(2, 2, 1));
            EXPECT_TRUE(LightingResult(*scene) == whole) << threads << " threads";
        }
        lighting_thread_count = Cores();
    }
}
