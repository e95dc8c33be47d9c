#pragma once
// The lighting stage's own state: what one lighting run reads, frozen before the work starts
// (LightingScene), the work buffers of one worker thread (LightingWork) and the texels the run makes until
// the pages take them (LightmapStore).
//
// A run lights the brushes on every core. Everything a worker reads of the scene is copied into the
// LightingScene first, on the user-interface thread: the light entities with their parameters, the answers
// of the material library, the see-through textures' texels, the shadow-casting triangles, the octal tree
// and each brush's cell and ambient light. A worker then writes only into the brush it lights (its layout
// fields and work arrays) and into that brush's slot of the LightmapStore, so the result does not depend on
// how the brushes are spread over the threads: one thread and sixteen give the same bytes.
//
// Files: Lighting_Scene.cpp (the snapshot), Lighting_Shadows.cpp (shadow segments and see-through tint),
// Lighting_Illumination.cpp (the light model, blur, packing), Brush_Lighting.cpp (the per-brush driver and
// the layouts), Lightmap_Pages.cpp (pages), World_Lighting.cpp (the driver of the run), Lighting_Rows.cpp
// (large maps' rows shared among the workers).

#include "compiler/OctalTreeWalk.h"
#include "foundation/SpecialMath.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class Brush;
class World;
class WorldSubdivide;

// The texel size of one lightmap texel at lightmap detail 0, 1 and 2 (world units).
constexpr float LIGHTMAP_TEXEL_LOW = 32.0f;
constexpr float LIGHTMAP_TEXEL_MEDIUM = 16.0f;
constexpr float LIGHTMAP_TEXEL_HIGH = 8.0f;
// Side of the work images and sample arrays; a map never uses more than 256 x 256 samples of them, its rows
// one after another (a row is as long as the map is wide).
constexpr int LIGHTMAP_WORK_SIDE = 512;
constexpr int LIGHTMAP_PAGE_SIDE = 256;
// A lightmap's record after paging where the surface has none.
constexpr uint32_t LIGHTMAP_NONE = 0xFFFFFFFF;
// Shadow segments stop recording see-through hits beyond this many and count as blocked.
constexpr int SEE_THROUGH_HIT_LIMIT = 65536;

// One light prepared for a surface. `spotlight_angle` is the cosine of half the cone angle.
struct LIGHT {
    _D3DVECTOR position;
    COLOR color;
    float intensity;
    float range;
    unsigned char spotlight;
    _D3DVECTOR spotlight_direction;
    float spotlight_angle;
};

// A "POINT_LIGHT" (or any other entity a lamp surface may name) as the run read it.
struct LightEntity {
    uint32_t id = 0xFFFFFFFF;
    bool is_point_light = false;         // type text exactly "POINT_LIGHT"
    bool is_point_light_nocase = false;  // "point_light" ignoring case (lamp surfaces)
    // Every parameter a light needs was present with its type; a light without them adds nothing.
    bool has_parameters = false;
    bool has_color = false;      // "color" present (what a lamp surface shows)
    bool has_intensity = false;  // "intensity" present (a lamp vertex shows colour x intensity)
    bool dynamic = false;
    bool dynamic_lightmap = false;
    bool spotlight = false;
    _D3DVECTOR position = {0.0f, 0.0f, 0.0f};
    COLOR color = {0, 0.0f, 0.0f, 0.0f, 0.0f};
    float intensity = 0.0f;
    float range = 0.0f;
    float spotlight_angle = 0.0f;  // full cone angle, degrees
    _D3DVECTOR spotlight_direction = {0.0f, -0.999f, 0.001f};
    // In the lights' lists: a usable light that is not purely dynamic, with range and cone above 0.
    bool IsListed() const;
    bool IsDynamicWithLightmap() const { return dynamic && dynamic_lightmap; }
};

// A material as the lighting sees it: the library's answers and, for see-through materials, the texels of
// its texture (0xAARRGGBB; alpha 255 for textures of a type without alpha).
struct LightingMaterial {
    bool light_illumination = false;
    float ambient_intensity = 1.0f;
    COLOR self_illumination = {0, 0.0f, 0.0f, 0.0f, 0.0f};
    bool transparent = false;
    bool double_sided = false;
    bool has_texture = false;  // texels could be read
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> texels;
};

// One triangle of the shadow-casting geometry. `n` is the unnormalised face normal (p1 - p0) x (p2 - p0).
struct ShadowTriangle {
    _D3DVECTOR p0, p1, p2, n;
    float u0, v0, u1, v1, u2, v2;  // texture coordinates
    int32_t material;
};

// One brush of the shadow-casting geometry: its triangles, flat surfaces first, then curved ones.
struct ShadowBrush {
    bool casts = false;  // not a portal or occluder, no "No Shadows" bit, not linked to a trigger volume
    _D3DVECTOR pivot = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR half = {0.0f, 0.0f, 0.0f};
    // The box pivot +- half grown by a rounding margin: a segment whose box misses it crosses none of the
    // brush's triangles.
    _D3DVECTOR lo = {0.0f, 0.0f, 0.0f}, hi = {0.0f, 0.0f, 0.0f};
    uint32_t first = 0, count = 0;
};

// A leaf of the octal tree as the shadow walk needs it.
struct ShadowLeaf {
    // What the descent reads comes first, in one cache line.
    uint32_t type = 0;
    _D3DVECTOR half = {0.0f, 0.0f, 0.0f};
    int32_t child[8] = {};
    _D3DVECTOR min = {0.0f, 0.0f, 0.0f}, max = {0.0f, 0.0f, 0.0f};
    std::vector<int32_t> brushes;
};

// The see-through hits along one shadow segment: parameter t (0 at the light, 1 at the sample; -1 once
// applied) and (T << 24) | (R << 16) | (G << 8) | B with T = 255 - texel alpha.
struct SeeThroughHits {
    std::vector<float> rt_param;
    std::vector<uint32_t> rt_color;
    int rt_count = 0;
    bool overflowed = false;
    void Clear()
    {
        rt_count = 0;
        overflowed = false;
    }
    void Add(float t, uint32_t color);
};

// A worker's scratch of the shadow walk: the leaves met so far and, per brush, the segment that last found
// it neither blocking nor see-through (such a brush is not tested again in a later leaf of that segment).
//
// It also remembers, per light position (a few slots by a hash of it), the brush that last blocked a segment
// from that light: the next sample's segment tries it first. That brush blocking the segment at a point
// well inside a leaf that lists it means the walk would meet that leaf and find the segment blocked there or
// before, so the answer is the same; otherwise the segment is walked as usual. What the slots hold never
// changes an answer, only how soon it is known.
struct ShadowScratch {
    std::vector<OctalWalkPiece> walk_stack;
    std::vector<uint32_t> clear_for;
    uint32_t segment = 0;
    static constexpr int BLOCKER_SLOTS = 64;
    struct LastBlocker {
        uint32_t light[3];  // the light position's bits
        int32_t brush;      // brush index + 1, 0 none
    };
    LastBlocker last_blocker[BLOCKER_SLOTS] = {};
    uint64_t answered_by_last_blocker = 0;  // segments the remembered brush answered (for tests and benches)
    // Segments the brushes' hierarchy answered without the walk: none of their triangles crossed, or one
    // blocking crossing surely met by the walk (for tests and benches).
    uint64_t answered_clear_by_hierarchy = 0, answered_blocked_by_hierarchy = 0;
    // Trace-log lines of walks that did not reach their end leaf; the run writes them in brush order.
    std::vector<std::string> log;
};

class LightingScene {
public:
    // Reads everything a lighting run needs of `scene` and of the compile state `subdivide` (may be null:
    // no cells, no tree). On the user-interface thread, after the curves are tessellated for lighting.
    void Capture(World& scene, WorldSubdivide* subdivide);

    // True when the segment from the light `a` to the sample `b` (`ray` = b - a) is blocked. When it is
    // not, `hits` holds the see-through hits along it. A segment whose sample lies outside the tree's root
    // cube is not blocked.
    bool RayTraceFast(const _D3DVECTOR& b, const _D3DVECTOR& a, const _D3DVECTOR& ray, SeeThroughHits& hits,
                      ShadowScratch& scratch) const;
    // The terminal leaves the segment meets, in order, each once (empty when `end` is outside the root), as
    // WorldSubdivide::TraceOctalTree walks them. RayTraceFast tests each leaf as the walk reaches it.
    void TraceOctalTree(const _D3DVECTOR& start, const _D3DVECTOR& end, std::vector<int>& leaves) const;

    std::vector<LightEntity> entities;        // by entity index
    std::vector<LightingMaterial> materials;  // by material index
    std::vector<ShadowBrush> brushes;         // by brush index
    std::vector<ShadowTriangle> triangles;
    std::vector<ShadowLeaf> tree;  // leaf 0 the root; empty: no tree
    // The controller's cordon (brushes wholly outside it are lit with method 0).
    bool cordon_active = false;
    _D3DVECTOR cordon_min = {0.0f, 0.0f, 0.0f}, cordon_max = {0.0f, 0.0f, 0.0f};
    // Per brush index: its first cell (-1 none) and the ambient light of its cell.
    std::vector<int> brush_cell;
    std::vector<bool> has_ambient;
    std::vector<_D3DCOLORVALUE> ambient;  // "color" x "intensity" of the cell's "AMBIENT_LIGHT"
    // Object id -> entity index of every entity (sorted by id) for linked-object look-ups.
    std::vector<std::pair<uint32_t, int>> entity_by_id;
    int EntityIndexFromID(uint32_t id) const;
    const LightingMaterial& Material(int index) const;

    // Only the light entities (what the light lists need).
    void CaptureLights(World& scene);
    // Derives the walk's compact copy of the tree, each leaf's list of shadow-casting brushes with their
    // boxes, the brushes' triangles lane by lane and the hierarchy of the listed brushes' boxes; Capture
    // calls it, and whoever changes `tree`, `triangles` or a brush's box, triangles or casting afterwards.
    void PrepareTree();
    // Whether a segment may be answered from the hierarchy of brush boxes before the walk (the answers,
    // hits and log are the same either way; tests turn it off to compare).
    bool use_brush_hierarchy = true;
    // Whether a brush with many triangles tests only the blocks of them whose boxes the segment meets (the
    // answers, hits and log are the same either way; tests turn it off to compare).
    bool use_triangle_hierarchy = true;

private:
    friend class TreeWalk;
    friend class ShadowSegmentWalk;
    void CaptureMaterials(World& scene);
    void CaptureGeometry(World& scene);
    void CaptureCompileState(World& scene, WorldSubdivide* subdivide);
    LightingMaterial default_material;
    // Per tree entry, in one cache line: its centre, whether it is a node, an empty leaf or a leaf with
    // brushes, its children by the sides of the centre they lie on (index x + 2 y + 4 z, 1 for the high
    // side; -1 missing or empty: the walk passes over empty leaves), its first block of casting brushes in
    // `leaf_blocks` and how many brushes.
    struct alignas(64) WalkNode {
        float hx = 0.0f, hy = 0.0f, hz = 0.0f, hw = 0.0f;  // hw: 0, so that the centre loads as four floats
        bool node = false, terminal = false;
        int32_t child[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        uint32_t first = 0, count = 0;
    };
    // Four brushes of a leaf's list as the shadow segments test them, lane by lane: the box the segment's
    // box must meet (ShadowBrush::lo, hi) and the box the line must meet (pivot +- half), so that the
    // brushes a segment misses are told four at a time without reading them. Brushes that cast no shadow
    // or whose index is out of range are left out (they can never block or tint); lanes past a leaf's
    // count are never taken.
    struct LeafBlock {
        float lo[3][4], hi[3][4], centre[3][4], radius[3][4];
        int32_t index[4];
        // Brush `index` (`b`) into lane `lane`.
        void Put(uint32_t lane, const ShadowBrush& b, int32_t index)
        {
            const _D3DVECTOR* from[4] = {&b.lo, &b.hi, &b.pivot, &b.half};
            float(*to[4])[4] = {lo, hi, centre, radius};
            for (int f = 0; f < 4; f++) {
                to[f][0][lane] = from[f]->x;
                to[f][1][lane] = from[f]->y;
                to[f][2][lane] = from[f]->z;
            }
            this->index[lane] = index;
        }
    };
    // Four triangles of a brush as the segment tests them, lane by lane (a brush's triangles start a new
    // block; lanes past its count are never taken), and per brush its first block with the triangles it was
    // laid out from: a brush whose `first` or `count` no longer match is tested from `triangles` directly.
    struct TriangleBlock {
        float p0[3][4], p1[3][4], p2[3][4], n[3][4];
        int32_t material[4];
    };
    struct BrushTriangleBlocks {
        uint32_t block = 0, first = 0, count = 0;
        int32_t root = -1;  // its hierarchy of blocks in `triangle_nodes`, -1 none
    };
    class SegmentBoxes;
    class SegmentTriangles;
    // A node of the hierarchy of the brushes the tree lists, four children at once: their boxes lane by
    // lane (`box[0]` low, `box[1]` high corners), grown by 2^-14 of `hierarchy_reach` against the rounding of the
    // brushes' own box tests; a child >= 0 is a node, < 0 the block ~child of `hierarchy_blocks` (four
    // brushes with the boxes of a leaf's block; lanes without a brush hold an empty box). Lanes without a
    // child hold an empty box as well, which no segment meets.
    struct alignas(16) HierarchyNode {
        float box[2][3][4];
        int32_t child[4];
        uint32_t nodes;    // bit i: child i is a node
        uint8_t order[8];  // per sign of the direction, the lanes (2 bits each) to push one after the other
        // A node of no children: empty boxes in every lane.
        static HierarchyNode Empty();
    };
    // Builds the hierarchy of the brushes `leaf_blocks` list (binned surface-area splits, four ways).
    void BuildBrushHierarchy();
    enum class HierarchyAnswer { CLEAR, BLOCKED, WALK };
    // What the hierarchy tells of the segment: no triangle of a listed brush crossed (CLEAR), a blocking
    // crossing of brush `blocker` the walk surely meets (BLOCKED), or only the walk can tell (WALK).
    HierarchyAnswer AskHierarchy(const _D3DVECTOR& b, const _D3DVECTOR& a, const _D3DVECTOR& ray,
                                 const SegmentBoxes& segment, int32_t& blocker) const;
    std::vector<HierarchyNode> hierarchy_nodes;  // the root first; empty: no hierarchy
    std::vector<LeafBlock> hierarchy_blocks;
    // Every coordinate of the brushes' boxes and of the root is within +- hierarchy_reach; a segment with
    // an end beyond it is walked.
    float hierarchy_reach = 0.0f;
    // Per brush up to four boxes of tree leaves listing it, lane by lane (empty lanes hold an empty box):
    // each the region of points the descent by the nodes' centres sends to that leaf (bounded by every
    // centre plane on the way and the root's faces). A point inside one by more than WalkSurelyMeets'
    // margin for every plane is one WalkSurelyMeets accepts for that brush, without the descent.
    struct SureRegions {
        float lo[3][4], hi[3][4];
    };
    std::vector<SureRegions> sure_regions;  // by brush index
    float plane_reach = 0.0f;               // |coordinate| of the root's faces and of every node's centre at most
    // Per brush of many triangles, a hierarchy of its triangle blocks (HierarchyNode, a child < 0 the brush's
    // block ~child, counted from its first), each block's box the box of its triangles grown by
    // 2^-10 of `triangle_reach`; a block holding a triangle whose crossings that box may not bound (one with
    // an angle under 2^-5 radians, a normal far from its corners' plane, a coordinate not finite) has an
    // infinite box. A segment with an end beyond the reach tests every block.
    std::vector<HierarchyNode> triangle_nodes;
    float triangle_reach = 0.0f;
    void BuildTriangleHierarchies();
    // The blocks of brush `laid` whose boxes the segment meets, appended to `met` in no particular order;
    // false (and `met` of no use) when the brush has no hierarchy, the segment reaches beyond it or more
    // than `room` blocks are met.
    bool MetTriangleBlocks(const BrushTriangleBlocks& laid, const _D3DVECTOR& a, const _D3DVECTOR& ray, uint32_t* met,
                           uint32_t room, uint32_t& count) const;
    // The regions of the tree entries and, per brush, its four largest leaf regions.
    void PrepareSureRegions();
    // WalkSurelyMeets' answer, told first by the brush's regions (a point well inside one needs no descent).
    bool SurelyMet(int index, const _D3DVECTOR& at, const _D3DVECTOR& a, const _D3DVECTOR& ray) const;
    std::vector<WalkNode> walk_nodes;
    std::vector<LeafBlock> leaf_blocks;
    std::vector<TriangleBlock> triangle_blocks;
    std::vector<BrushTriangleBlocks> brush_triangle_blocks;  // by brush index
    size_t laid_out_triangles = 0;                           // the size of `triangles` they were made from
    // The most pieces the walk's stack can hold at once: three waiting siblings for each level of nodes.
    size_t walk_stack_size = 0;
    // The tests of IntersectAt after the segment has met the brush's box; when it blocks, `at` is the
    // point of the triangle crossed that blocked it.
    bool IntersectTriangles(int index, const _D3DVECTOR& b, const _D3DVECTOR& position, const _D3DVECTOR& direction,
                            SeeThroughHits& hits, _D3DVECTOR& at) const;
    // A triangle the segment crosses at `pt` (parameter t), away from the sample: true when it blocks;
    // otherwise its see-through hit, if any, is recorded.
    bool Crossed(const ShadowTriangle& tri, const _D3DVECTOR& pt, float t, SeeThroughHits& hits) const;
    // Whether brush `index` blocks the segment from `position` to `position + direction` that ends at the
    // sample `b`, giving the blocking point; appends its see-through hits.
    bool IntersectAt(int index, const _D3DVECTOR& b, const _D3DVECTOR& position, const _D3DVECTOR& direction,
                     SeeThroughHits& hits, _D3DVECTOR& at) const;
    // Whether the walk of the segment from `a` along `ray` surely meets a leaf listing brush `index` around
    // the point `at` of the segment (see ShadowScratch).
    bool WalkSurelyMeets(int index, const _D3DVECTOR& at, const _D3DVECTOR& a, const _D3DVECTOR& ray) const;
    // No walk of this tree can be cut short by the walk's leaf limit (it has no more terminal leaves).
    bool walk_never_cut = false;
};

// The state of a lightmap slot of a surface.
enum class LightmapState : uint8_t {
    NONE,    // no lightmap (no material, or not lit)
    TEXELS,  // texels made by the run, waiting for the pages
    PAGE,    // copied into a page; the record holds the page number
};

struct LightmapTexels {
    LightmapState state = LightmapState::NONE;
    std::vector<uint32_t> texels;  // 0x00RRGGBB, u_size x v_size texels, row by row
};

// The texels of one brush: per flat and curved surface the static map and the dynamic maps in the order
// of the surface's dynamic lightmap records.
struct BrushLightmaps {
    std::vector<LightmapTexels> flat, curved;
    std::vector<std::string> log;  // trace-log lines of this brush
    std::vector<std::vector<LightmapTexels>> flat_dynamic, curved_dynamic;
};

// Everything the run made, by brush index, until the pages take it.
struct LightmapStore {
    std::vector<BrushLightmaps> brushes;
};

// Zeroed memory of `bytes` bytes straight from the system (anonymous pages, made zero and real only when
// first touched); freed with ReleaseZeroedPages of the same size. calloc would do the same only while the
// allocator hands such sizes to the system: once a run has freed a worker's arrays it keeps blocks of that
// size for itself and calloc then clears every byte of the next run's arrays (some 200 MB for fifteen
// workers, ahead of any work).
void* TakeZeroedPages(size_t bytes);
void ReleaseZeroedPages(void* pointer, size_t bytes) noexcept;

// Storage of a worker's large work arrays: zeroed pages taken from the system as they are, whose elements
// are left as they are when the vector is made. A worker's arrays hold room for the largest map (megabytes)
// while most brushes use a corner of them, so only the pages a worker writes are ever touched. Reads of what
// was never written give zeros, as a value-initialised vector's would.
template <class T>
struct ZeroedPages {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    using value_type = T;
    ZeroedPages() = default;
    template <class U>
    ZeroedPages(const ZeroedPages<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(TakeZeroedPages(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { ReleaseZeroedPages(p, n * sizeof(T)); }
    // A made element keeps the zeros it was allocated with; elements given a value are constructed as usual.
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U>
    bool operator==(const ZeroedPages<U>&) const noexcept
    {
        return true;
    }
};
template <class T>
using WorkArray = std::vector<T, ZeroedPages<T>>;

// The large work arrays of one worker (LIGHTMAP_WORK_SIDE x LIGHTMAP_WORK_SIDE each). A run's workers take
// them from a pool of the process and give them back when they end, so that the next run finds the pages
// its workers wrote before already there: making and unmapping them at every run costs page faults and,
// with every core's worker unmapping at the same moment, a queue on the process's memory map (several
// milliseconds at the end of each run). What a set holds when taken is whatever its last worker left; every
// element is written before it is read.
struct LightingWorkArrays {
    LightingWorkArrays();
    WorkArray<_D3DCOLORVALUE> lm_color, blur_color;
    WorkArray<_D3DVECTOR> texelpoints, texelnormals;
};
std::unique_ptr<LightingWorkArrays> TakeLightingWorkArrays();
// A set waiting in the pool, or null when none is (never a new one).
std::unique_ptr<LightingWorkArrays> TakeWaitingLightingWorkArrays();
void GiveBackLightingWorkArrays(std::unique_ptr<LightingWorkArrays> arrays) noexcept;

class LightingWork;

// The rows of large maps waiting for a worker of a run. A worker lighting a brush posts the row ranges of a
// large map as items (LightingWork::ForRowRanges) and works through them itself; the other workers take
// items before they take their next brush, and once the brushes are all taken wait for items until no worker
// lights a brush any more. Items are handed out in the order they were posted.
class LightingRowBoard {
public:
    // `workers`: how many workers share the board, each ending with HelpToTheEnd; `stop`: set when the run
    // is stopped (the rows not started yet are then passed over: a stopped run keeps no map).
    LightingRowBoard(int workers, const std::atomic<bool>& stop);

    struct Job {
        const std::function<void(int, int, LightingWork&)>* rows = nullptr;
        int count = 0, per_item = 1, items = 0;
        int next = 0;                                // under the board's lock
        std::atomic<int> done{0};                    // counted under the board's lock, read without it
        std::vector<std::vector<std::string>> logs;  // trace-log lines per item
    };
    // The owner's side: posts the job, runs its items while some are left and waits for the others.
    void Run(Job& job, LightingWork& owner);
    // A worker between brushes: runs one waiting item; false when there is none.
    bool HelpOnce(LightingWork& w);
    // A worker that takes no more brushes: runs items until no worker lights a brush any more.
    void HelpToTheEnd(LightingWork& w);
    // Every brush of the run is taken: the maps lit from now on are shared in smaller items (ItemCost), since
    // the workers that find no brush left would otherwise wait for the last brushes idle.
    void BrushesAllTaken() { all_taken.store(true, std::memory_order_relaxed); }
    // The work of one item for a map of `total` work: lighting_row_item_cost, or once every brush is taken
    // about a share of the map for each worker, down to LIGHTMAP_TAIL_ITEM_COST.
    int64_t ItemCost(int64_t total) const;

    const int workers;

private:
    int Take(Job& job);
    void RunItem(Job& job, int item, LightingWork& w);

    // Wakes the workers waiting in HelpToTheEnd: items were posted, or a worker stopped lighting brushes.
    void WakeWaiting();

    std::mutex mutex;
    std::condition_variable finished;
    std::vector<Job*> jobs;          // jobs with items not taken yet, in posting order
    std::atomic<int> lighting;       // workers that may still take a brush
    std::atomic<uint32_t> posts{0};  // counts the wake-ups of the waiting workers
    std::atomic<bool> all_taken{false};
    const std::atomic<bool>& stop;
};

// The rows of a map are shared among the workers of a run when its work is at least two items of
// `lighting_row_item_cost`, in ranges of rows of about that cost. A sample costs 1, plus 1 for each light it
// is lit by, or with shadows LIGHTMAP_SEGMENT_COST and the triangles of its own brush (which the segments
// from its surface usually cross the box of) for each light; a unit is about a nanosecond. Items are kept
// near a millisecond: a map's worker waits for the last of its rows, so smaller items mostly add waiting on
// a busy machine. Only the spread of the work depends on this, never a result.
constexpr int64_t LIGHTMAP_ROW_ITEM_COST = int64_t(1) << 20;
constexpr int64_t LIGHTMAP_SEGMENT_COST = 64;
// The smallest item once every brush of the run is taken (a few tens of microseconds): the last maps of a
// run are then cut among the workers that have nothing else left.
constexpr int64_t LIGHTMAP_TAIL_ITEM_COST = int64_t(1) << 15;
inline int64_t LightmapSampleCost(size_t lights, bool raytrace, uint32_t own_triangles = 0)
{
    return 1 + int64_t(lights) * (raytrace ? LIGHTMAP_SEGMENT_COST + int64_t(own_triangles) : 1);
}

// The work buffers of one worker thread. A brush is lit by one worker from start to end; only the rows of
// its large maps may be handed to other workers of the run (ForRowRanges).
class LightingWork {
public:
    explicit LightingWork(const LightingScene& s);
    ~LightingWork();
    LightingWork(const LightingWork&) = delete;
    LightingWork& operator=(const LightingWork&) = delete;
    // Calls rows(first, end, w) for consecutive ranges of the rows 0..count-1 of a map `width` samples wide,
    // each sample of cost `sample_cost` (LightmapSampleCost), all done when it returns. With a board of several
    // workers and a map of enough work, the ranges go to whichever workers are free; w is then the buffers of the
    // worker running the range (its hits, shadow scratch, hit order), and what a range writes into this worker's arrays
    // must be its own rows. Trace-log lines of the ranges join this worker's in row order, so the log is that of one
    // worker doing every row.
    void ForRowRanges(int count, int width, int64_t sample_cost,
                      const std::function<void(int, int, LightingWork&)>& rows);
    // Blurs the sx x sy samples of lm_color (rows of sx samples) in place, through blur_color; each interior sample
    // becomes the mean of its four edge neighbours, each channel at most 1.0; borders stay.
    void FilterLightmap(_D3DCOLORVALUE* ptr, int sx, int sy);
    // Blends the colour with every see-through hit of the last segment, from the light towards the sample.
    void CalculateFilteredColor(float& fr, float& fg, float& fb);

    const LightingScene& scene;

private:
    std::unique_ptr<LightingWorkArrays> arrays;

public:
    // The arrays of `arrays`: the map being lit, row after row (LIGHTMAP_WORK_SIDE x LIGHTMAP_WORK_SIDE room).
    WorkArray<_D3DCOLORVALUE>& lm_color;
    WorkArray<_D3DCOLORVALUE>& blur_color;
    WorkArray<_D3DVECTOR>& texelpoints;
    WorkArray<_D3DVECTOR>& texelnormals;
    SeeThroughHits hits;
    ShadowScratch shadow;
    std::vector<int> hit_order;
    std::vector<LIGHT> light;       // the lights prepared for one surface
    BrushLightmaps* out = nullptr;  // the slot of the brush being lit
    int method = 0;
    LightingRowBoard* board = nullptr;  // the run's shared rows; null: every row on this worker
};

// Worker threads of a lighting run; 0 (the default) uses every core.
extern int lighting_thread_count;
// Calls each(k) for k = 0..count-1 on the lighting run's threads (lighting_thread_count of them, the calling
// thread among them), in no set order; returns when every call has returned. Not from a lighting worker.
void LightingForEach(int count, const std::function<void(int)>& each);
// Runs `job` on a thread of the lighting runs without waiting for it (what a run leaves to free).
void LightingAfterRun(std::function<void()> job);
// The work of one shared range of rows (LIGHTMAP_ROW_ITEM_COST; tests lower it to share small maps).
extern int64_t lighting_row_item_cost;

// Channel value 0..1 to a byte: NaN and negatives give 0, above 1 gives 255.
uint32_t LightmapChannel(float value);
// 0x00RRGGBB of a colour, each channel held to 0..1.
uint32_t PackLightmapTexel(float r, float g, float b);
// The lightmap size along one side for an extent of `ext` world units at lightmap `detail`: a multiple of 4
// from 4 to 128.
int LightmapSize(float ext, int detail);
