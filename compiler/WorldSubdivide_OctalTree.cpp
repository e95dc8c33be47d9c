// The octal tree: a cube around the level cut into eight children per node down to leaves that list the
// brushes touching them, and the walk along a segment that the entity assignment and the lighting's ray
// tests use to find the brushes in its way.
//
// Leaves are numbered depth-first (a node's subtree follows its own entry). The tree never holds more than
// MAX_OCTAL_TREE_SIZE leaves: a leaf splits only while the slots for its eight children are still free
// after those promised to the siblings still to be built along its path; otherwise it stays terminal, and
// the build says once that the tree is full.
#include "compiler/WorldSubdivide.h"

#include "compiler/OctalTreeWalk.h"
#include "compiler/ProgressDlg.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/DialogHost.h"
#include "platform/NumberText.h"
#include "scene/World.h"
#include "shell/Log.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float ROOT_MARGIN = 32.0f;
constexpr float SPLIT_SIZE = 128.0f;  // a leaf splits only when wider than this ...
constexpr size_t SPLIT_BRUSHES = 16;  // ... and touched by more brushes than this
constexpr float FAR_AWAY = 1000000.0f;

// Octant k is high (at or above the centre) on x, y and z as this table says.
// clang-format off
constexpr bool OCTANT_HIGH[8][3] = {
    {false, true,  true }, {true,  true,  true }, {true,  true,  false}, {false, true,  false},
    {false, false, true }, {true,  false, true }, {true,  false, false}, {false, false, false},
};
// clang-format on

void AddProgressText(const char* text)
{
    if (progress_dlg) progress_dlg->AddText(text);
}

bool IsLinkedToEntityOfType(Brush& brush, const char* type)
{
    for (int k = 0; k < brush.GetLinkedObjectsCount(); k++) {
        BaseObject* object = BaseObject::GetObjectFromID(brush.GetLinkedObjectID(k));
        Entity* entity = object ? object->GetEntity() : nullptr;
        if (entity && entity->GetTypeStr() && std::strcmp(entity->GetTypeStr(), type) == 0) return true;
    }
    return false;
}

bool IsTreeBrush(Brush& brush)
{
    if (brush.GetType() == BRUSH_PORTAL || brush.GetType() == BRUSH_OCCLUDER) return false;
    if (brush.GetProperties() & BRUSH_PROP_ENVIRONMENT) return false;
    return !IsLinkedToEntityOfType(brush, "BOX_TRIGGER");
}

void Widen(_D3DVECTOR& lo, _D3DVECTOR& hi, const _D3DVECTOR& p)
{
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
}

// Widens the shorter sides of lo..hi equally at both ends to the longest side's length.
void MakeCube(_D3DVECTOR& lo, _D3DVECTOR& hi)
{
    const float longest = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
    auto widen = [longest](float& a, float& b) {
        const float grow = (longest - (b - a)) * 0.5f;
        if (grow <= 0.0f) return;
        a -= grow;
        b += grow;
    };
    widen(lo.x, hi.x);
    widen(lo.y, hi.y);
    widen(lo.z, hi.z);
}

// The box of octant k of the leaf lo..hi with half size h: a low child spans [lo, hi - h], a high one
// [lo + h, hi] on each axis.
void ChildBox(const _D3DVECTOR& lo, const _D3DVECTOR& hi, float h, int k, _D3DVECTOR& child_lo, _D3DVECTOR& child_hi)
{
    const float l[3] = {lo.x, lo.y, lo.z}, u[3] = {hi.x, hi.y, hi.z};
    float cl[3], cu[3];
    for (int a = 0; a < 3; a++) {
        cl[a] = OCTANT_HIGH[k][a] ? l[a] + h : l[a];
        cu[a] = OCTANT_HIGH[k][a] ? u[a] : u[a] - h;
    }
    child_lo = {cl[0], cl[1], cl[2]};
    child_hi = {cu[0], cu[1], cu[2]};
}

int OctantOf(const _D3DVECTOR& p, const _D3DVECTOR& centre)
{
    const bool high_x = !(p.x < centre.x), high_z = !(p.z < centre.z);
    int k = high_x ? (high_z ? 1 : 2) : (high_z ? 0 : 3);
    if (p.y < centre.y) k += 4;
    return k;
}

bool IsOutside(const _D3DVECTOR& p, const OCTAL_LEAF& root)
{
    return p.x < root.min.x || p.y < root.min.y || p.z < root.min.z || p.x > root.max.x || p.y > root.max.y ||
           p.z > root.max.z;
}

// The children still to be built of the nodes on the path from leaf_index up to the root.
int PendingSiblings(const std::vector<OCTAL_LEAF>& octal_tree, int leaf_index)
{
    // Children are built in octant order, so every octant after the one on the path is still to come.
    int pending = 0;
    for (int c = leaf_index, p = octal_tree[size_t(c)].parent; p >= 0; c = p, p = octal_tree[size_t(p)].parent) {
        const OCTAL_LEAF& node = octal_tree[size_t(p)];
        for (int k = 0; k < 8; k++)
            if (node.child[k] == c) {
                pending += 7 - k;
                break;
            }
    }
    return pending;
}

}  // namespace

void WorldSubdivide::BuildOctalTree()
{
    ReleaseOctalTree();
    OCTAL_LEAF root;
    _D3DVECTOR lo = {FAR_AWAY, FAR_AWAY, FAR_AWAY}, hi = {-FAR_AWAY, -FAR_AWAY, -FAR_AWAY};
    const int brush_count = world ? world->GetBrushCount() : 0;
    const int entity_count = world ? world->GetEntityCount() : 0;
    for (int i = 0; i < brush_count; i++) {
        Brush& brush = *world->GetBrush(i);
        if (brush.GetProperties() & BRUSH_PROP_ENVIRONMENT) continue;
        for (const _D3DVECTOR& corner : brush.bbox) Widen(lo, hi, corner);
    }
    for (int i = 0; i < entity_count; i++) Widen(lo, hi, world->GetEntity(i)->GetPosition());
    lo = lo - _D3DVECTOR{ROOT_MARGIN, ROOT_MARGIN, ROOT_MARGIN};
    hi = hi + _D3DVECTOR{ROOT_MARGIN, ROOT_MARGIN, ROOT_MARGIN};
    const float sx = hi.x - lo.x;
    MakeCube(lo, hi);

    root.type = OCTAL_NODE;
    root.min = lo;
    root.max = hi;
    root.size = sx;
    root.half = lo + _D3DVECTOR{sx * 0.5f, sx * 0.5f, sx * 0.5f};
    root.parent = -1;
    for (int i = 0; i < brush_count; i++)
        if (IsTreeBrush(*world->GetBrush(i))) root.brush_list.push_back(i);
    octal_tree.push_back(std::move(root));

    // The root always splits, whatever its size and brush count.
    for (int k = 0; k < 8; k++) {
        _D3DVECTOR child_lo, child_hi;
        ChildBox(lo, hi, sx * 0.5f, k, child_lo, child_hi);
        octal_tree[0].child[k] = GetOctalLeafCount();
        ChildLeafRecursive(0, child_lo, child_hi);
    }

    int empty = 0, terminal = 0;
    bool was_cut = false;
    for (OCTAL_LEAF& leaf : octal_tree) {
        if (leaf.type == OCTAL_NODE) std::vector<int32_t>().swap(leaf.brush_list);
        if (leaf.type == OCTAL_EMPTY) empty++;
        if (leaf.type == OCTAL_TERMINAL) {
            terminal++;
            if (leaf.size > SPLIT_SIZE && leaf.brush_list.size() > SPLIT_BRUSHES) was_cut = true;
        }
    }
    if (was_cut) ShowMessageBox("Octall tree size has exceeded!!!!", "Catastrophic failure", MB_OK | MB_ICONERROR);
    AddProgressText(
        bh::Format("%d Nodes\r\n%d Empty\r\n%d Terminal\r\n\r\n", GetOctalLeafCount(), empty, terminal).c_str());
}

void WorldSubdivide::ChildLeafRecursive(int parent, _D3DVECTOR& min, _D3DVECTOR& max)
{
    if (parent < 0 || parent >= GetOctalLeafCount() || GetOctalLeafCount() >= MAX_OCTAL_TREE_SIZE) return;
    OCTAL_LEAF leaf;
    leaf.min = min;
    leaf.max = max;
    leaf.size = std::fabs(max.x - min.x);
    leaf.half = min + _D3DVECTOR{leaf.size * 0.5f, leaf.size * 0.5f, leaf.size * 0.5f};
    leaf.parent = parent;
    for (int32_t b : octal_tree[size_t(parent)].brush_list)
        if (world->GetBrush(b)->IsInVoxel(leaf.min, leaf.max)) leaf.brush_list.push_back(b);
    const bool is_empty = leaf.brush_list.empty();
    const bool wants_split =
        leaf.size > SPLIT_SIZE && std::isfinite(leaf.size) && leaf.brush_list.size() > SPLIT_BRUSHES;
    const int n = GetOctalLeafCount();
    octal_tree.push_back(std::move(leaf));

    if (is_empty) {
        octal_tree[size_t(n)].type = OCTAL_EMPTY;
        return;
    }
    if (!wants_split || n + 1 + PendingSiblings(octal_tree, n) + 8 > MAX_OCTAL_TREE_SIZE) {
        octal_tree[size_t(n)].type = OCTAL_TERMINAL;
        return;
    }
    // Copies: the leaf array grows while the children are built.
    const _D3DVECTOR lo = octal_tree[size_t(n)].min, hi = octal_tree[size_t(n)].max;
    const float h = octal_tree[size_t(n)].size * 0.5f;
    for (int k = 0; k < 8; k++) {
        _D3DVECTOR child_lo, child_hi;
        ChildBox(lo, hi, h, k, child_lo, child_hi);
        octal_tree[size_t(n)].child[k] = GetOctalLeafCount();
        ChildLeafRecursive(n, child_lo, child_hi);
    }
}

int WorldSubdivide::FindLeafRecursive(_D3DVECTOR& point, int parent)
{
    if (parent < 0 || parent >= GetOctalLeafCount()) return -1;
    int leaf = parent;
    while (octal_tree[size_t(leaf)].type == OCTAL_NODE) {
        const OCTAL_LEAF& node = octal_tree[size_t(leaf)];
        leaf = node.child[OctantOf(point, node.half)];
    }
    return leaf;
}

float WorldSubdivide::ProjectVectorInOctalLeaf(const _D3DVECTOR& from, const _D3DVECTOR& inv_dir, float eps,
                                               int octal_leaf)
{
    const OCTAL_LEAF& leaf = octal_tree[size_t(octal_leaf)];
    const float f[3] = {from.x, from.y, from.z}, inv[3] = {inv_dir.x, inv_dir.y, inv_dir.z};
    const float lo[3] = {leaf.min.x, leaf.min.y, leaf.min.z}, hi[3] = {leaf.max.x, leaf.max.y, leaf.max.z};
    // A NaN (a start exactly on a grown face along an axis the segment does not move on) never wins.
    float best = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; a++) {
        float t = FAR_AWAY;
        if (inv[a] > 0.0f) t = (hi[a] + eps - f[a]) * inv[a];
        if (inv[a] < 0.0f) t = (lo[a] - eps - f[a]) * inv[a];
        if (t < best) best = t;
    }
    return best;
}

namespace {

// The compiler's tree as the segment walk reads it.
struct CompilerTree {
    const std::vector<OCTAL_LEAF>& leaves;
    bool IsNode(int i) const { return leaves[size_t(i)].type == OCTAL_NODE; }
    bool IsEmpty(int i) const { return leaves[size_t(i)].type == OCTAL_EMPTY; }
    _D3DVECTOR Half(int i) const { return leaves[size_t(i)].half; }
    int Child(int i, int k) const
    {
        const int c = leaves[size_t(i)].child[k];
        return c > 0 && c < int(leaves.size()) ? c : -1;
    }
};

}  // namespace

Selection* WorldSubdivide::TraceOctalTree(_D3DVECTOR& start, _D3DVECTOR& end)
{
    node_selection.ClearListCount();
    if (octal_tree.empty() || IsOutside(end, octal_tree[0])) return &node_selection;
    const CompilerTree tree{octal_tree};
    OctalSegmentWalk<CompilerTree> walk(tree, octal_tree[0].min, octal_tree[0].max, start, end, walk_stack);
    for (int leaf = walk.Next(); leaf >= 0; leaf = walk.Next()) {
        if (octal_tree[size_t(leaf)].type != OCTAL_TERMINAL) continue;
        if (node_selection.GetItemCount() == NODE_SELECTION_SIZE) {
            // The list is full: the leaves beyond are not listed.
            LOG("Endless loop: s.x = %.3f, s.y = %.3f, s.z = %.3f, e.x = %.3f, e.y = %.3f, e.z = %.3f", start.x,
                start.y, start.z, end.x, end.y, end.z);
            break;
        }
        node_selection.AddItemStatic(leaf);
    }
    return &node_selection;
}

void WorldSubdivide::ReleaseOctalTree()
{
    std::vector<OCTAL_LEAF>().swap(octal_tree);
}
