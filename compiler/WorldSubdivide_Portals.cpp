// Portals and occluders of the compile.
#include "compiler/WorldSubdivide.h"

#include "objects/Brush.h"

namespace {

constexpr int BOX_FACES = 6;

// A portal or occluder is built from the six flat faces of a box, four corners and a normal each.
bool IsSixFaceBox(const Brush& b)
{
    if (b.surface_count != BOX_FACES || b.curved_surface_count != 0) return false;
    if (b.surface_vertices.size() < BOX_FACES || b.surface_normal.size() < BOX_FACES) return false;
    if (b.surface_vertex_count.size() < BOX_FACES) return false;
    for (int s = 0; s < BOX_FACES; s++) {
        if (b.surface_vertex_count[size_t(s)] != 4) return false;
        if (b.surface_vertices[size_t(s)].size() < 4 || b.surface_normal[size_t(s)].empty()) return false;
    }
    return true;
}

}  // namespace

bool WorldSubdivide::CreateNewPortal(Brush* brush, int owner)
{
    if (!brush || !IsSixFaceBox(*brush)) {
        ReportBadBrushShape(brush, "Portal");
        return false;
    }
    // The cell renders carry portal numbers in 22 bits (the scene's brush capacity stays far below).
    if (GetPortalCount() >= PORTAL_NUMBER_LIMIT) {
        AddText("There are too many portals; the portal brushes after the first 4194304 were left out.\r\n");
        return false;
    }
    PORTAL p;
    p.portalowner = owner;
    const Brush& b = *brush;
    // The largest of faces 0..2 (ties keep the lower face) and the face opposite it.
    int chosen = 0;
    float best = -1.0f;
    for (int s = 0; s < 3; s++) {
        const std::vector<_D3DVECTOR>& v = b.surface_vertices[size_t(s)];
        const float measure = Magnitude(v[1] - v[0]) * Magnitude(v[1] - v[2]);
        if (measure > best) best = measure, chosen = s;
    }
    const std::vector<_D3DVECTOR>& face = b.surface_vertices[size_t(chosen)];
    const std::vector<_D3DVECTOR>& opposite = b.surface_vertices[size_t(chosen + 3)];
    p.normal[0] = b.surface_normal[size_t(chosen)][0];
    p.normal[1] = -p.normal[0];
    // The quad lies halfway between the chosen face and its opposite.
    const _D3DVECTOR half = (opposite[3] - face[0]) * 0.5f;
    for (int k = 0; k < 4; k++) p.bounds[k] = face[size_t(k)] + half;
    p.pivot = b.pivot;
    portal.push_back(p);
    return true;
}

bool WorldSubdivide::CreateNewOccluder(Brush* brush, int owner)
{
    if (!brush || !IsSixFaceBox(*brush)) {
        ReportBadBrushShape(brush, "Occluder");
        return false;
    }
    for (int s = 0; s < BOX_FACES; s++) {
        const std::vector<_D3DVECTOR>& v = brush->surface_vertices[size_t(s)];
        OCCLUDER o;
        o.owner = owner;
        for (int k = 0; k < 4; k++) o.bounds[k] = v[size_t(k)];
        const _D3DVECTOR& n = brush->surface_normal[size_t(s)][0];
        o.plane = PLANE(v[0], n);
        occluder.push_back(o);
    }
    return true;
}

int WorldSubdivide::GetPortalCell(int portal_number, int side) const
{
    for (size_t c = 0; c < cell.size(); c++) {
        const CELL& cl = cell[c];
        for (size_t k = 0; k < cl.portals.size() && k < cl.portalside.size(); k++) {
            if (cl.portals[k] != portal_number) continue;
            if (side == -1 || cl.portalside[k] == side) return int(c);
        }
    }
    return -1;
}

void WorldSubdivide::PortalVisibility(int index, int side)
{
    PORTAL* p = GetPortal(index);
    if (!p || side < 0 || side > 1) return;
    const int c = GetPortalCell(index, side);
    p->cell[side] = c;
    leaf.clear();
    for (int other = 0; other < GetPortalCount(); other++) {
        if (other == index) continue;
        if (GetPortalCell(other, 0) == c || GetPortalCell(other, 1) == c) {
            PORTALLEAF entry;
            entry.portal = other;
            leaf.push_back(entry);
        }
    }
    p->PVP[side] = leaf;
}
