// The brush's side of its physics mesh: the coefficients and mass it hands over, and the welding of its
// textured surfaces into the mesh.
#include "objects/Brush.h"

#include "objects/PhysicsData.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float PHYSICS_WELD_DISTANCE = 0.01f;
constexpr float STATIC_BRUSH_MASS = 1000000000.0f;

int BoundedCount(int32_t count, size_t available)
{
    if (count <= 0) return 0;
    return int(std::min(size_t(count), available));
}

}  // namespace

void Brush::ComputePhysicsData(unsigned char compute)
{
    CPhysicsData& p = *physics_data;
    p.Clear();
    p.SetStaticFriction(static_friction);
    p.SetDynamicFriction(dynamic_friction);
    p.SetElasticity(elasticity);
    p.SetTimeScale(time_scale);
    p.SetRotationFactor(rotation_factor);

    // The inertia follows the mass by their ratio. After a mass of 0 there is no ratio: the (zero) inertia
    // is kept rather than made NaN; the mesh computation below gives it anew.
    const float new_mass = (properties & BRUSH_PROP_DYNAMIC) ? mass : STATIC_BRUSH_MASS;
    if (p.mass != 0.0f && std::isfinite(p.mass)) {
        const float ratio = new_mass / p.mass;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) p.I(r, c) *= ratio;
    }
    p.mass = new_mass;

    if (type == BRUSH_PORTAL || type == BRUSH_OCCLUDER || !compute) return;
    WeldTexturedSurfaces();
    p.ComputeInertiaMomentum();
    p.TakeIndexes();
}

unsigned char Brush::CheckPhysics()
{
    CPhysicsData& p = *physics_data;
    p.Clear();
    if (type == BRUSH_PORTAL || type == BRUSH_OCCLUDER) return 1;
    WeldTexturedSurfaces();
    p.TakeIndexes();
    const unsigned char consistent = p.CheckConsistency();
    p.Clear();
    return consistent;
}

// Flat, then curved surfaces that carry a material, at the curved surfaces' current tessellation. Counts
// are bounded by the arrays actually held, so a damaged count welds no memory beyond them.
void Brush::WeldTexturedSurfaces()
{
    CPhysicsData& p = *physics_data;
    for (int s = 0; s < surface_count; s++) {
        if (surface_texture[s].index == 0) continue;
        p.InsertSurface(PHYSICS_WELD_DISTANCE, s, BoundedCount(surface_vertex_count[s], surface_vertices[s].size()),
                        surface_vertices[s].data(), BoundedCount(surface_tri_count[s], surface_tri_indices[s].size()),
                        surface_tri_indices[s].data());
    }
    for (int s = 0; s < curved_surface_count; s++) {
        if (curved_surface_texture[s].index == 0) continue;
        const std::vector<_D3DVECTOR>& v = curved_surface_vertices[s];
        const std::vector<TRIANGLE>& t = curved_surface_tri_indices[s];
        p.InsertSurface(PHYSICS_WELD_DISTANCE, s, BoundedCount(curved_surface_vertex_count[s], v.size()), v.data(),
                        BoundedCount(curved_surface_tri_count[s], t.size()), t.data());
    }
}
