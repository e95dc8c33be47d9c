#pragma once
// The walk of a segment through the octal tree, shared by the compiler's tree and the lighting's frozen
// copy of it.
//
// A node sends a point to the child of its octant relative to the node's centre (at or above the centre
// is high), so the leaves cut space into convex pieces, each inside its leaf's box. The walk follows the
// segment start + dir x t, 0 <= t <= 1, down the tree: at a node it splits the node's piece of the
// segment at the centre's three planes, and visits the children whose piece has a length, nearest the
// start first. Every leaf the segment passes through therefore comes out once, in the order the segment
// meets it; none is skipped, however close to a corner the segment passes (a walk that jumps from leaf to
// leaf by points a little beyond each exit face misses the leaves it cuts across within that step). Only
// the part of the segment inside the root's box is walked: outside it no brush lies.
//
// The tree is read through an adapter with `bool IsNode(int)`, `_D3DVECTOR Half(int)` and `int Child(int
// node, int octant)` (-1 for a child that is missing); a child is descended into only when its index is
// above its node's, as depth-first numbering makes it, so a damaged tree cannot make the walk go round.
#include "foundation/SpecialMath.h"

#include <cmath>
#include <cstdint>
#include <vector>

struct OctalWalkPiece {
    int32_t leaf;
    float t0, t1;  // the segment's piece in the leaf
};

template <class Tree>
class OctalSegmentWalk {
public:
    // The part of the segment inside the root's box (`root_min`, `root_max`) is walked. `stack` is the
    // caller's, reused from walk to walk.
    OctalSegmentWalk(const Tree& tree, const _D3DVECTOR& root_min, const _D3DVECTOR& root_max, const _D3DVECTOR& start,
                     const _D3DVECTOR& end, std::vector<OctalWalkPiece>& stack)
        : tree_(tree), stack_(stack)
    {
        const _D3DVECTOR dir = end - start;
        const float s[3] = {start.x, start.y, start.z}, d[3] = {dir.x, dir.y, dir.z};
        const float lo[3] = {root_min.x, root_min.y, root_min.z}, hi[3] = {root_max.x, root_max.y, root_max.z};
        float t0 = 0.0f, t1 = 1.0f;
        for (int a = 0; a < 3; a++) {
            from_[a] = s[a];
            const float inv = d[a] == 0.0f ? INFINITY : 1.0f / d[a];
            // An axis the segment does not move along (or too little for its inverse) keeps one side.
            moves_[a] = std::isfinite(inv);
            inv_[a] = moves_[a] ? inv : 0.0f;
            if (!moves_[a]) {
                if (!(s[a] >= lo[a] && s[a] <= hi[a])) t1 = -1.0f;
                continue;
            }
            const float ta = (lo[a] - s[a]) * inv, tb = (hi[a] - s[a]) * inv;
            const float enter = ta < tb ? ta : tb, leave = ta < tb ? tb : ta;
            if (enter > t0) t0 = enter;
            if (leave < t1) t1 = leave;
        }
        stack_.clear();
        if (t0 <= t1) stack_.push_back({0, t0, t1});
    }

    // The next leaf (a tree entry that is no node) the segment passes through, or -1 at the end.
    int Next()
    {
        while (!stack_.empty()) {
            const OctalWalkPiece piece = stack_.back();
            stack_.pop_back();
            if (!tree_.IsNode(piece.leaf)) return piece.leaf;
            Split(piece);
        }
        return -1;
    }

private:
    // Octant k is high (at or above the centre) on x, y and z as this table says.
    static constexpr bool HIGH[8][3] = {
        {false, true, true},  {true, true, true},  {true, true, false},  {false, true, false},
        {false, false, true}, {true, false, true}, {true, false, false}, {false, false, false},
    };

    void Split(const OctalWalkPiece& node)
    {
        const _D3DVECTOR centre = tree_.Half(node.leaf);
        const float c[3] = {centre.x, centre.y, centre.z};
        // Per axis the piece of the node's part of the segment on the low side and on the high side of the
        // centre plane; a side the segment does not reach gets an empty piece.
        float lo[3][2], hi[3][2];
        for (int a = 0; a < 3; a++) {
            if (!moves_[a]) {
                const bool high = !(from_[a] < c[a]);
                lo[a][high] = node.t0, hi[a][high] = node.t1;
                lo[a][!high] = 1.0f, hi[a][!high] = 0.0f;
                continue;
            }
            const float cross = (c[a] - from_[a]) * inv_[a];
            // Moving up the axis the segment is low before the crossing and high after it.
            const int before = inv_[a] > 0.0f ? 0 : 1;
            lo[a][before] = node.t0, hi[a][before] = cross < node.t1 ? cross : node.t1;
            lo[a][!before] = cross > node.t0 ? cross : node.t0, hi[a][!before] = node.t1;
        }
        OctalWalkPiece pieces[8];
        int count = 0;
        for (int k = 0; k < 8; k++) {
            const int x = HIGH[k][0], y = HIGH[k][1], z = HIGH[k][2];
            float t0 = lo[0][x], t1 = hi[0][x];
            if (lo[1][y] > t0) t0 = lo[1][y];
            if (lo[2][z] > t0) t0 = lo[2][z];
            if (hi[1][y] < t1) t1 = hi[1][y];
            if (hi[2][z] < t1) t1 = hi[2][z];
            // A piece without length only touches the child where other children meet; their boxes hold
            // the touching point. (A segment without length moves along no axis and keeps 0..1.)
            if (!(t0 < t1)) continue;
            const int child = tree_.Child(node.leaf, k);
            if (child <= node.leaf) continue;
            // Insertion in order of entry; equal entries keep octant order.
            int at = count++;
            while (at > 0 && pieces[at - 1].t0 > t0) {
                pieces[at] = pieces[at - 1];
                at--;
            }
            pieces[at] = {child, t0, t1};
        }
        for (int i = count - 1; i >= 0; i--) stack_.push_back(pieces[i]);
    }

    const Tree& tree_;
    std::vector<OctalWalkPiece>& stack_;
    float from_[3] = {}, inv_[3] = {};
    bool moves_[3] = {};
};
