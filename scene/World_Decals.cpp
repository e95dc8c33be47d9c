// World: decals in the scene. Each decal is kept once as a template and shown as pieces, one per brush surface
// it covers, in the brushes' decal lists; every piece carries its template's id.
#include "scene/World.h"

#include "entities/Decal.h"
#include "entities/DecalTemplate.h"
#include "renderer/gx.h"
#include "renderer/gx_Texture.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "windows/TextureDlg.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Brushes of these three types are left out when pieces are projected and when they are removed.
// Both sides must use this same test, or pieces could be left on a brush that RemovePieces is not
// run on.
bool CarriesDecals(const Brush* b)
{
    return b->type != BRUSH_PORTAL && b->type != BRUSH_OCCLUDER && b->type != BRUSH_CUSTOM;
}

// Removes and deletes every piece of template `id` from the brush.
void RemovePieces(Brush* b, uint32_t id)
{
    // The walk runs from the end so that a removal does not shift the entries still to be visited.
    // The pointer is read before Remove because the slot no longer stands for this piece
    // afterwards, and the piece is still to be deleted.
    SimpleList<Decal*>& list = b->GetDecalList();
    for (int k = list.GetCount() - 1; k >= 0; k--)
        if (list.Get(k)->GetID() == id) {
            Decal* piece = list.Get(k);
            list.Remove(k);
            delete piece;
        }
}

bool HoldsPiece(Brush* b, uint32_t id)
{
    SimpleList<Decal*>& list = b->GetDecalList();
    for (int k = 0; k < list.GetCount(); k++)
        if (list.Get(k)->GetID() == id) return true;
    return false;
}

void Redraw()
{
    if (theInterface) theInterface->RedrawView(3);
}

// Without an interface there is no project state to mark, so this does nothing.
void MarkModified()
{
    if (!theInterface) return;
    theInterface->project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
}

}  // namespace

// Casts a ray from the camera through the point and tests the brushes that are neither hidden nor
// outside the view. The last brush whose test succeeds fills the hit. Callers take a negative
// brush index as a miss and must check it before using position or normal.
World::DecalHit World::PickDecalSurface(CPoint point) const
{
    DecalHit hit;
    hit.direction = SpecialMath::GetSelectionRay(point.x, point.y, camera_position);
    PLANE planes[6];
    gxGetClipPlanes(planes);
    // One variable is handed to all the tests, so it also sets how far away a hit may lie at the
    // start.
    float nearest = 1000000.0f;
    for (int i = 0; i < brush_count; i++) {
        Brush* b = brush[i];
        if (b->is_hidden || !b->Visible(planes)) continue;
        _D3DVECTOR position, normal;
        int surface = -1;
        unsigned char curved = 0;
        if (b->TestSolidSelection(camera_position, hit.direction, nearest, &position, &normal, &surface, &curved)) {
            hit.brush = i;
            hit.position = position;
            // The hit gives the triangle's unscaled normal; templates keep (and files store) a unit one.
            const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
            // A zero-length normal is kept as it is, which avoids dividing by zero. For example,
            // (0, 0, 4) becomes (0, 0, 1).
            hit.normal = length > 0.0f ? normal * (1.0f / length) : normal;
        }
    }
    return hit;
}

// Returns null for an unknown id. The pointer is good only until FlushDecalTemplates deletes that
// template, so callers that go on to ReplaceDecal keep the id instead.
DecalTemplate* World::FindDecalTemplate(uint32_t id) const
{
    for (int i = 0; i < decal_template_count; i++)
        if (decal_template[i]->GetID() == id) return decal_template[i];
    return nullptr;
}

// Builds the pieces from the template's present values. It does not look for earlier pieces of the
// same id, so ReplaceDecal removes those first; otherwise they would be doubled.
void World::ProjectDecal(DecalTemplate* dt)
{
    // Half the longer side gives a cube around the position for a cheap rejection of brushes. A 64
    // by 32 decal at x = 100 gives h = 32, so x runs from 68 to 132.
    const float h = std::max(dt->GetXSize(), dt->GetYSize()) * 0.5f;
    const _D3DVECTOR c = dt->GetPosition();
    const _D3DVECTOR lo(c.x - h, c.y - h, c.z - h), hi(c.x + h, c.y + h, c.z + h);
    for (int i = 0; i < brush_count; i++) {
        Brush* b = brush[i];
        if (!CarriesDecals(b) || !SpecialMath::BoxBoxIntersect(lo, hi, b->bbox[7], b->bbox[1])) continue;
        // Pass 0 goes through the flat surfaces and pass 1 through the curved ones. The two are
        // numbered separately, so Create needs the pass to know which kind index s means.
        for (int pass = 0; pass < 2; pass++) {
            const int count = pass == 0 ? b->surface_count : b->curved_surface_count;
            for (int s = 0; s < count; s++) {
                _D3DVECTOR position = dt->GetPosition(), normal = dt->GetNormal();
                Decal* piece = new Decal;
                // Create decides whether the decal covers this surface. A refused piece is deleted
                // here, and an accepted one gets the template's id, by which it is later found,
                // selected and removed.
                if (piece->Create(b, s, uint8_t(pass), dt->GetTexture(), dt->GetColor(), position, normal,
                                  dt->GetXSize(), dt->GetYSize(), dt->GetRotation()))
                    piece->SetID(dt->GetID());
                else
                    delete piece;
            }
        }
    }
}

void World::PlaceDecal(CPoint point)
{
    const DecalHit hit = PickDecalSurface(point);
    // The limit is checked before anything is allocated, so the append below always has a free
    // slot.
    if (hit.brush < 0 || decal_template_count >= MAX_DECAL_TEMPLATES) return;
    uint32_t texture = GX_NO_TEXTURE;
    if (TextureDlg* page = theInterface ? theInterface->texture_dlg : nullptr) {
        // Both indexes are checked against the present lists, as either may be negative or past
        // the end. In that case the texture stays GX_NO_TEXTURE.
        const int mc = page->active_material_class, mn = page->active_material;
        if (mc >= 0 && mc < int(page->classes.size()) && mn >= 0 &&
            mn < int(page->classes[size_t(mc)].materials.size())) {
            const MaterialClass& cls = page->classes[size_t(mc)];
            const LibraryMaterial& m = cls.materials[size_t(mn)];
            // The material's own texture; a material without one names its texture itself.
            const bool own = !m.texture_name.empty();
            const std::string folder = "Textures\\" + (own ? m.texture_class : cls.material_class);
            texture = gxTGet(folder.c_str(), own ? m.texture_name.c_str() : m.material_name.c_str(), 4);
        }
    }
    float xs = 0.0f, ys = 0.0f, rotation = 0.0f;
    // The range test must come first, because it guards the table index. A 256 by 128 texture
    // gives a decal of 128 by 64.
    if (texture < GX_TEXTURE_COUNT && gxvTTable[texture]) {
        xs = float(gxvTTable[texture]->width) * 0.5f;
        ys = float(gxvTTable[texture]->height) * 0.5f;
    }
    // The first selected decal, if any, overrides size, rotation and the current colour, but not
    // the texture.
    if (decal_selection.GetItemCount() > 0)
        if (const DecalTemplate* selected = FindDecalTemplate(uint32_t(decal_selection.GetItem(0)))) {
            xs = selected->GetXSize();
            ys = selected->GetYSize();
            rotation = selected->GetRotation();
            decal_color = selected->GetColor();
        }
    _D3DVECTOR position = hit.position, normal = hit.normal;
    auto* dt = new DecalTemplate(texture, decal_color, position, normal, xs, ys, rotation);
    dt->SetID(++last_decal_id);
    decal_template[decal_template_count++] = dt;
    ProjectDecal(dt);
    decal_selection.ClearList();
    decal_selection.AddItem(int(dt->GetID()));
    Redraw();
}

// Rebuilds a decal after its template changed. The flush at the end deletes the template if no
// surface took a piece, so template pointers held by a caller may be dangling after this call.
void World::ReplaceDecal(uint32_t id)
{
    DecalTemplate* dt = FindDecalTemplate(id);
    if (dt == nullptr) return;
    for (int i = 0; i < brush_count; i++)
        if (CarriesDecals(brush[i])) RemovePieces(brush[i], id);
    ProjectDecal(dt);
    FlushDecalTemplates();
}

void World::FlushDecalTemplates()
{
    // Kept templates move down over the deleted ones in their old order. With ids 4, 5, 6 and no
    // piece of 5, slots 0 and 1 hold 4 and 6, slot 2 becomes null and the count is 2.
    int kept = 0;
    for (int t = 0; t < decal_template_count; t++) {
        DecalTemplate* dt = decal_template[t];
        bool shown = false;
        for (int i = 0; i < brush_count && !shown; i++) shown = HoldsPiece(brush[i], dt->GetID());
        if (shown) {
            decal_template[kept++] = dt;
            continue;
        }
        // A template that is gone cannot stay selected.
        decal_selection.RemoveItem(int(dt->GetID()));
        delete dt;
    }
    for (int t = kept; t < decal_template_count; t++) decal_template[t] = nullptr;
    decal_template_count = kept;
}

// Takes ownership of the template, which must already carry its id. When the table is full the
// template is deleted, so the caller may not use its pointer afterwards.
void World::AddNewDecal(DecalTemplate* dt)
{
    if (dt == nullptr) return;
    if (decal_template_count >= MAX_DECAL_TEMPLATES) {
        delete dt;
        return;
    }
    decal_template[decal_template_count++] = dt;
    // Ids only grow: a loaded template with a smaller id must not make the next new id one in use.
    last_decal_id = std::max(last_decal_id, dt->GetID());
    ProjectDecal(dt);
}

void World::SelectDecal(CPoint point, unsigned char additive)
{
    if (!additive) decal_selection.ClearList();
    const DecalHit hit = PickDecalSurface(point);
    if (hit.brush >= 0) {
        SimpleList<Decal*>& list = brush[hit.brush]->GetDecalList();
        _D3DVECTOR origin = camera_position, ray = hit.direction;
        for (int k = 0; k < list.GetCount(); k++) {
            Decal* piece = list.Get(k);
            // The first piece in list order that the ray meets is taken, so one click changes at
            // most one decal.
            if (!piece->TestSelection(origin, ray)) continue;
            const int id = int(piece->GetID());
            // An additive click toggles: with 3 and 5 selected, clicking 5 leaves 3, and clicking
            // 8 adds it.
            if (additive && decal_selection.TestItem(id) >= 0)
                decal_selection.RemoveItem(id);
            else
                decal_selection.AddItem(id);
            decal_color = piece->GetColor();
            break;
        }
    }
    Redraw();
}

void World::DeleteDecalSelection()
{
    // The selection is read by index here, so it must stay unchanged until the loop ends. Only
    // then is it cleared, and the flush deletes the templates that have lost their pieces.
    for (int k = 0; k < decal_selection.GetItemCount(); k++)
        for (int i = 0; i < brush_count; i++)
            if (CarriesDecals(brush[i])) RemovePieces(brush[i], uint32_t(decal_selection.GetItem(k)));
    decal_selection.ClearList();
    FlushDecalTemplates();
}

// Returns a copy, because ReplaceDecal can drop an id from the selection through its flush, which
// would upset a loop over the live list.
std::vector<uint32_t> World::SelectedDecalIds() const
{
    std::vector<uint32_t> ids;
    for (int k = 0; k < decal_selection.GetItemCount(); k++) ids.push_back(uint32_t(decal_selection.GetItem(k)));
    return ids;
}

// The colour is also kept as the current one, which PlaceDecal uses when no decal is selected.
void World::SetDecalColor(COLOR c)
{
    decal_color = c;
    for (uint32_t id : SelectedDecalIds()) {
        if (DecalTemplate* dt = FindDecalTemplate(id)) dt->SetColor(decal_color);
        ReplaceDecal(id);
    }
    MarkModified();
    Redraw();
}

void World::MoveDecal(CPoint point)
{
    // Only a single decal can be moved, since several would all land on the same point.
    if (decal_selection.GetItemCount() != 1) return;
    const DecalHit hit = PickDecalSurface(point);
    if (hit.brush >= 0) {
        for (uint32_t id : SelectedDecalIds()) {
            if (DecalTemplate* dt = FindDecalTemplate(id)) {
                dt->SetPosition(hit.position);
                dt->SetNormal(hit.normal);
            }
            ReplaceDecal(id);
        }
        Redraw();
    }
    MarkModified();
}

void World::RotateDecal(float rotation)
{
    if (decal_selection.GetItemCount() == 0) return;
    for (uint32_t id : SelectedDecalIds()) {
        // The angle is added to the stored one: 30 followed by 15 gives 45.
        if (DecalTemplate* dt = FindDecalTemplate(id)) dt->SetRotation(dt->GetRotation() + rotation);
        ReplaceDecal(id);
    }
    MarkModified();
    Redraw();
}

void World::ScaleDecal(float xs, float ys)
{
    if (decal_selection.GetItemCount() == 0) return;
    for (uint32_t id : SelectedDecalIds()) {
        if (DecalTemplate* dt = FindDecalTemplate(id)) {
            // The arguments are amounts to add, not factors, and each side stops at zero: 64 with
            // -80 gives 0.
            dt->SetXSize(std::max(0.0f, dt->GetXSize() + xs));
            dt->SetYSize(std::max(0.0f, dt->GetYSize() + ys));
        }
        ReplaceDecal(id);
    }
    MarkModified();
    Redraw();
}

void World::CopyDecal(CPoint point)
{
    if (decal_selection.GetItemCount() != 1) return;
    const DecalHit hit = PickDecalSurface(point);
    if (hit.brush < 0) {
        MarkModified();
        return;
    }
    if (const DecalTemplate* source = FindDecalTemplate(uint32_t(decal_selection.GetItem(0)))) {
        _D3DVECTOR position = hit.position, normal = hit.normal;
        auto* dt = new DecalTemplate(source->GetTexture(), source->GetColor(), position, normal, source->GetXSize(),
                                     source->GetYSize(), source->GetRotation());
        dt->SetID(++last_decal_id);
        // The id is read before AddNewDecal, which may delete the template. Looking it up
        // afterwards shows whether the copy was taken in, and only then does the selection move
        // from the source to it.
        const uint32_t id = dt->GetID();
        AddNewDecal(dt);
        if (FindDecalTemplate(id)) {
            decal_selection.ClearList();
            decal_selection.AddItem(int(id));
        }
    }
    Redraw();
    MarkModified();
}
