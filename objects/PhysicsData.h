#pragma once
// CPhysicsData: the rigid-body description of one brush for the game's physics: mass, centre, inertia,
// the coefficients, and a welded triangle mesh (shared points, edges with the two faces that meet there,
// faces with their points and edges). Every brush owns one.
//
// The mesh is empty except between a Brush::ComputePhysicsData that builds it and the next Clear: the map
// writer reads it in that window. `tainted` records that a triangle could not be placed (a bad vertex
// index, or an edge that already had two faces); it starts set and only Clear clears it.
//
// The point, edge and face records belong to the mesh (one class with its records, as the map writer
// reads them): the mesh owns every one of them, and a point's, edge's or face's pointers to the others are
// references into the same mesh.

#include "foundation/SpecialMath.h"
#include "foundation/WorkList.h"
#include "objects/Brush.h"

class CPhyEdge;
class CPhyFace;

// A welded point. `indexes` holds the numbers of the brush surfaces whose vertices were welded into it, the
// first one given at construction.
class CPhyPoint {
public:
    CPhyPoint(const _D3DVECTOR& pos, int index);
    CPhyPoint(const CPhyPoint&) = delete;
    CPhyPoint& operator=(const CPhyPoint&) = delete;

    void TakeIndexes() {}

    _D3DVECTOR pos;
    WorkList<CPhyEdge*, 32> edges;  // the edges that end here
    WorkList<CPhyFace*, 32> faces;  // the faces that use this point
    WorkList<int, 8> indexes;
    int my_index = -1;
};

// An edge between two points, with the face on each side (null until a face claims it). `left_index` and
// `right_index` are kept for the record but no operation fills them (-1).
class CPhyEdge {
public:
    // Enters the edge into the edge lists of both points.
    CPhyEdge(CPhyPoint* beg, CPhyPoint* end);
    CPhyEdge(const CPhyEdge&) = delete;
    CPhyEdge& operator=(const CPhyEdge&) = delete;

    bool Joins(const CPhyPoint* a, const CPhyPoint* b) const
    {
        return (beg == a && end == b) || (beg == b && end == a);
    }
    void TakeIndexes();

    CPhyPoint* beg;
    CPhyPoint* end;
    CPhyFace* left = nullptr;
    CPhyFace* right = nullptr;
    int beg_index = -1, end_index = -1, left_index = -1, right_index = -1;
    int my_index = -1;
};

// A triangle: e0 joins p1 and p2, e1 joins p2 and p0, e2 joins p0 and p1.
class CPhyFace {
public:
    // Claims the `left` side of each edge whose left is free, else its `right` side, and enters itself into
    // the face lists of its three points. The caller has made sure no edge has both sides taken.
    CPhyFace(CPhyPoint* p0, CPhyPoint* p1, CPhyPoint* p2, CPhyEdge* e0, CPhyEdge* e1, CPhyEdge* e2);
    CPhyFace(const CPhyFace&) = delete;
    CPhyFace& operator=(const CPhyFace&) = delete;

    void TakeIndexes();

    CPhyPoint *p0, *p1, *p2;
    CPhyEdge *e0, *e1, *e2;
    int p0_index = -1, p1_index = -1, p2_index = -1;
    int e0_index = -1, e1_index = -1, e2_index = -1;
    int my_index = -1;
};

class CPhysicsData {
public:
    CPhysicsData() = default;
    virtual ~CPhysicsData();
    CPhysicsData(const CPhysicsData&) = delete;
    CPhysicsData& operator=(const CPhysicsData&) = delete;

    // Welds surface number `index` into the mesh: each of its `point_count` vertices joins the nearest
    // existing point closer than `epsilon` (ties: the earlier point), else becomes a new point; then each of
    // its `face_count` triangles is added in order. A triangle with an index not below `point_count`, or
    // one that would give an edge a third face, is left out and sets `tainted`; a triangle whose corners
    // welded together is left out silently. Null arrays or negative counts weld nothing.
    void InsertSurface(float epsilon, int index, int point_count, const _D3DVECTOR* points, int face_count,
                       const TRIANGLE* faces);
    // The centre of the faces (area-weighted centroids) and the thin-shell inertia about it, scaled by
    // rotation_factor and mass. The points are moved to be relative to the centre. A mesh without area (no
    // faces, or only faces of zero area) keeps its points and inertia and gets the centre (0, 0, 0).
    void ComputeInertiaMomentum();
    // Numbers the points, edges and faces by their positions and fills the index fields from them.
    void TakeIndexes();
    unsigned char CheckConsistency() const { return tainted ? 0 : 1; }
    // Deletes every face, edge and point and clears `tainted`.
    void Clear();

    float GetMass() const { return mass; }
    void SetMass(float m) { mass = m; }
    float GetStaticFriction() const { return static_friction_coef; }
    void SetStaticFriction(float f) { static_friction_coef = f; }
    float GetDynamicFriction() const { return dynamic_friction_coef; }
    void SetDynamicFriction(float f) { dynamic_friction_coef = f; }
    float GetElasticity() const { return elasticity; }
    void SetElasticity(float e) { elasticity = e; }
    float GetTimeScale() const { return time_scale; }
    void SetTimeScale(float t) { time_scale = t; }
    float GetRotationFactor() const { return rotation_factor; }
    void SetRotationFactor(float r) { rotation_factor = r; }
    const _D3DMATRIX& GetInertiaMomentum() const { return I; }

    float mass = 1.0f;
    _D3DVECTOR center = {0.0f, 0.0f, 0.0f};
    _D3DMATRIX I = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float static_friction_coef = 1.1f;
    float dynamic_friction_coef = 1.0f;
    float elasticity = 0.2f;
    float time_scale = 1.0f;
    float rotation_factor = 1.0f;
    WorkList<CPhyPoint*, 32> points;  // owned
    WorkList<CPhyEdge*, 32> edges;    // owned
    WorkList<CPhyFace*, 32> faces;    // owned
    unsigned char tainted = 1;

private:
    CPhyPoint* WeldVertex(float epsilon_squared, int index, const _D3DVECTOR& vertex);
    CPhyEdge* FindOrAddEdge(CPhyPoint* a, CPhyPoint* b);
    void InsertTriangle(CPhyPoint* p0, CPhyPoint* p1, CPhyPoint* p2);
};
