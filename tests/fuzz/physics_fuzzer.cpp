// Welds arbitrary surfaces into a physics mesh and checks what a clean mesh promises: every edge has at most
// two faces, every face three different points joined by its own edges, no two points closer than the weld
// distance, and every index within its list; a rejected triangle must have tainted the mesh.
//
// Input, little-endian: repeated surfaces of u8 vertex count, u8 triangle count, f32 epsilon, then the
// vertices (3 f32 each) and triangles (3 u16 each); a short last surface is cut to what is there.
#include "objects/PhysicsData.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

bool ReadSurface(bh::ByteCursor& in, float& epsilon, std::vector<_D3DVECTOR>& v, std::vector<TRIANGLE>& t)
{
    uint8_t nv = 0, nt = 0;
    if (!in.ReadU8(nv) || !in.ReadU8(nt) || !in.ReadF32(epsilon)) return false;
    v.clear(), t.clear();
    for (int k = 0; k < nv; k++) {
        _D3DVECTOR p;
        if (!in.ReadF32(p.x) || !in.ReadF32(p.y) || !in.ReadF32(p.z)) break;
        v.push_back(p);
    }
    for (int k = 0; k < nt; k++) {
        TRIANGLE tri;
        if (!in.ReadU16(tri.i[0]) || !in.ReadU16(tri.i[1]) || !in.ReadU16(tri.i[2])) break;
        t.push_back(tri);
    }
    return true;
}

void CheckMesh(const CPhysicsData& p, float smallest_epsilon_squared)
{
    for (int i = 0; i < p.points.Size(); i++) {
        Check(p.points[i]->my_index == i);
        for (int j = 0; j < i; j++) {
            const float d = SquareMagnitude(p.points[i]->pos - p.points[j]->pos);
            Check(!(d < smallest_epsilon_squared));
        }
    }
    for (int e = 0; e < p.edges.Size(); e++) {
        const CPhyEdge& edge = *p.edges[e];
        Check(edge.beg != edge.end);
        Check(edge.beg_index >= 0 && edge.beg_index < p.points.Size());
        Check(edge.end_index >= 0 && edge.end_index < p.points.Size());
        Check(!edge.right || edge.left);
    }
    for (int f = 0; f < p.faces.Size(); f++) {
        const CPhyFace& face = *p.faces[f];
        Check(face.p0 != face.p1 && face.p1 != face.p2 && face.p2 != face.p0);
        Check(face.e0->Joins(face.p1, face.p2) && face.e1->Joins(face.p2, face.p0) && face.e2->Joins(face.p0, face.p1));
        for (const CPhyEdge* e : {face.e0, face.e1, face.e2}) Check(e->left == &face || e->right == &face);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bh::ByteCursor in(data, size);
    CPhysicsData p;
    p.Clear();
    float smallest = INFINITY;
    int surface = 0;
    float epsilon = 0.0f;
    std::vector<_D3DVECTOR> v;
    std::vector<TRIANGLE> t;
    while (surface < 8 && ReadSurface(in, epsilon, v, t)) {
        // Points stay apart by the smallest weld distance in use; the nearest-point search starts at 1e19, so
        // no larger distance is ever seen. A NaN distance welds nothing and promises nothing.
        const float e2 = std::min(epsilon * epsilon, 1e19f);
        if (std::isnan(e2) || e2 < smallest) smallest = e2;
        bool bad_index = false;
        for (const TRIANGLE& tri : t)
            for (uint16_t k : tri.i) bad_index = bad_index || k >= v.size();
        p.InsertSurface(epsilon, surface++, int(v.size()), v.data(), int(t.size()), t.data());
        if (bad_index) Check(p.tainted);
    }
    p.TakeIndexes();
    if (!std::isnan(smallest)) CheckMesh(p, smallest);
    p.ComputeInertiaMomentum();
    return 0;
}
