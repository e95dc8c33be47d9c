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
// The tree is read through an adapter with `bool IsNode(int)`, `bool IsEmpty(int)` (a leaf without brushes,
// which the walk passes over), `_D3DVECTOR Half(int)` and `int Child(int node, int octant)` (-1 for a child
// that is missing); a child is descended into only when its index is above its node's, as depth-first
// numbering makes it, so a damaged tree cannot make the walk go round.
#include "foundation/SpecialMath.h"

#include <cmath>
#include <cstdint>
#include <vector>

// The octant of the sides (high: at or above the centre, or not) on x, y and z.
inline int OctalOctant(bool hx, bool hy, bool hz)
{
    const int k = hx ? (hz ? 1 : 2) : (hz ? 0 : 3);
    return hy ? k : k + 4;
}

struct OctalWalkPiece {
    int32_t leaf;
    float t0, t1;  // the segment's piece in the leaf
};

// A segment start + dir x t, 0 <= t <= 1, as the walk reads it: its start and inverse direction per axis
// (0 on an axis it does not move along, or too little or too much for its inverse: such an axis keeps one
// side) and the piece [t0, t1] of it inside the root's box (none when t0 > t1).
struct OctalSegmentAxes {
    float from[3], inv[3];
    bool moves[3];
    float t0 = 0.0f, t1 = 1.0f;
    OctalSegmentAxes(const _D3DVECTOR& root_min, const _D3DVECTOR& root_max, const _D3DVECTOR& start,
                     const _D3DVECTOR& end)
    {
        const _D3DVECTOR dir = end - start;
        const float s[3] = {start.x, start.y, start.z}, d[3] = {dir.x, dir.y, dir.z};
        const float lo[3] = {root_min.x, root_min.y, root_min.z}, hi[3] = {root_max.x, root_max.y, root_max.z};
        for (int a = 0; a < 3; a++) {
            from[a] = s[a];
            const float i = d[a] == 0.0f ? INFINITY : 1.0f / d[a];
            moves[a] = std::isfinite(i) && i != 0.0f;
            inv[a] = moves[a] ? i : 0.0f;
            if (!moves[a]) {
                if (!(s[a] >= lo[a] && s[a] <= hi[a])) t1 = -1.0f;
                continue;
            }
            const float ta = (lo[a] - s[a]) * i, tb = (hi[a] - s[a]) * i;
            const float enter = ta < tb ? ta : tb, leave = ta < tb ? tb : ta;
            if (enter > t0) t0 = enter;
            if (leave < t1) t1 = leave;
        }
    }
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
        const OctalSegmentAxes axes(root_min, root_max, start, end);
        for (int a = 0; a < 3; a++) from_[a] = axes.from[a], inv_[a] = axes.inv[a], moves_[a] = axes.moves[a];
        stack_.clear();
        if (axes.t0 <= axes.t1) stack_.push_back({0, axes.t0, axes.t1});
    }

    // The next leaf (a tree entry that is no node) the segment passes through, or -1 at the end.
    int Next()
    {
        while (!stack_.empty()) {
            OctalWalkPiece piece = stack_.back();
            stack_.pop_back();
            // Down the nearest child of each node at once; the farther ones wait on the stack.
            while (tree_.IsNode(piece.leaf))
                if (!Split(piece, piece)) break;
            if (!tree_.IsNode(piece.leaf)) return piece.leaf;
        }
        return -1;
    }

private:
    // Cuts the node's piece at the centre's planes: the segment starts in the octant of the piece's start
    // and moves into the next one at each plane it crosses inside the piece, nearest first.
    // The nearest child piece goes to `first` (false when the node has none); the others on the stack.
    bool Split(const OctalWalkPiece node, OctalWalkPiece& first)
    {
        const _D3DVECTOR centre = tree_.Half(node.leaf);
        const float c[3] = {centre.x, centre.y, centre.z};
        bool high[3];
        float cross[3];
        int axis[3], crossings = 0;
        for (int a = 0; a < 3; a++) {
            if (!moves_[a]) {
                high[a] = !(from_[a] < c[a]);
                continue;
            }
            const float t = (c[a] - from_[a]) * inv_[a];
            // Moving up the axis the segment is low before the crossing and high from it on.
            high[a] = inv_[a] > 0.0f ? !(t > node.t0) : t > node.t0;
            if (t > node.t0 && t < node.t1) {
                int at = crossings++;
                while (at > 0 && cross[at - 1] > t) {
                    cross[at] = cross[at - 1], axis[at] = axis[at - 1];
                    at--;
                }
                cross[at] = t, axis[at] = a;
            }
        }
        OctalWalkPiece pieces[4];
        int count = 0;
        float from = node.t0;
        for (int i = 0; i <= crossings; i++) {
            const float to = i < crossings ? cross[i] : node.t1;
            // Planes crossed at the same parameter leave no piece between them.
            if (from < to) {
                const int child = tree_.Child(node.leaf, OctalOctant(high[0], high[1], high[2]));
                if (child > node.leaf && !tree_.IsEmpty(child)) pieces[count++] = {child, from, to};
            }
            if (i < crossings) high[axis[i]] = !high[axis[i]];
            from = to;
        }
        for (int i = count - 1; i >= 1; i--) stack_.push_back(pieces[i]);
        if (count == 0) return false;
        first = pieces[0];
        return true;
    }

    const Tree& tree_;
    std::vector<OctalWalkPiece>& stack_;
    float from_[3] = {}, inv_[3] = {};
    bool moves_[3] = {};
};
