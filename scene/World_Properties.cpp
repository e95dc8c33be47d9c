// World: collapsing textured surfaces into one brush, and the brush properties dialog.
#include "scene/World.h"

#include "platform/CaseCompare.h"
#include "platform/DialogHost.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "windows/BrushPropertiesDlg.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t WHOLE_NUMBER_MAX = 65535;

bool TakesPart(const Brush* b)
{
    return b->type != BRUSH_PORTAL && b->type != BRUSH_OCCLUDER;
}

// Two nulls are equal, while null and an empty text are not; otherwise case is ignored.
bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) return a == b;
    return bh::EqualsIgnoreCase(a, b);
}

// A whole number the brush record keeps: truncated toward zero and held to 0..65,535 (the record's field is
// 16 bits wide; the low bits alone turned 70,000 into 4,464).
uint16_t WholeNumber(double value)
{
    // The negated test sends NaN to 0 along with zero and negative values, before the conversion
    // to an integer. For example, 1.9 gives 1 and 70,000 gives 65,535.
    if (!(value > 0.0)) return 0;
    return uint16_t(std::min(std::trunc(value), double(WHOLE_NUMBER_MAX)));
}

void CopyFlatSurface(Brush& to, int t, const Brush& from, int s)
{
    to.surface_vertex_count[t] = from.surface_vertex_count[s];
    to.surface_tri_count[t] = from.surface_tri_count[s];
    to.surface_edge_count[t] = from.surface_edge_count[s];
    to.surface_vertices[t] = from.surface_vertices[s];
    to.surface_normal[t] = from.surface_normal[s];
    to.surface_uv[t] = from.surface_uv[s];
    to.surface_diffuse[t] = from.surface_diffuse[s];
    // Lightmap coordinates are not taken over from the source; each vertex starts at zero.
    to.surface_lightmap_uv[t].assign(from.surface_vertices[s].size(), UVVector{0.0f, 0.0f});
    to.surface_tri_indices[t] = from.surface_tri_indices[s];
    to.surface_edge_indices[t] = from.surface_edge_indices[s];
    to.surface_texture[t] = from.surface_texture[s];
}

// A custom brush hands over its finished mesh. From any other brush only the control points are
// copied, and Collapse builds the mesh from them with TesselateCurves.
void CopyCurvedSurface(Brush& to, int t, const Brush& from, int s)
{
    to.curved_surface_texture[t] = from.curved_surface_texture[s];
    if (from.type != BRUSH_CUSTOM) {
        to.curved_surface_cp_count[t] = from.curved_surface_cp_count[s];
        to.curved_surface_cp[t] = from.curved_surface_cp[s];
        return;
    }
    to.curved_surface_cp_count[t] = 1;
    to.curved_surface_vertex_count[t] = from.curved_surface_vertex_count[s];
    to.curved_surface_tri_count[t] = from.curved_surface_tri_count[s];
    to.curved_surface_edge_count[t] = from.curved_surface_edge_count[s];
    // Called with just the slot number, so the counts above have to be in place first; the arrays
    // are filled afterwards.
    to.AllocMemoryForCustomBrush(t);
    to.curved_surface_vertices[t] = from.curved_surface_vertices[s];
    to.curved_surface_normal[t] = from.curved_surface_normal[s];
    to.curved_surface_uv[t] = from.curved_surface_uv[s];
    to.curved_surface_diffuse[t] = from.curved_surface_diffuse[s];
    to.curved_surface_tri_indices[t] = from.curved_surface_tri_indices[s];
    to.curved_surface_edge_indices[t] = from.curved_surface_edge_indices[s];
}

}  // namespace

// Copies the textured surfaces of the selected brushes into one new brush, deletes the selection
// and leaves the new brush selected. Apart from clearing the surface selection, it changes nothing
// if no surface has a material or if custom and other brushes are mixed.
void World::Collapse()
{
    if (brush_selection.GetItemCount() == 0) return;
    // A selected surface would make the delete below remove only that surface's material and keep the
    // sources beside their merged copy.
    if (selected_surface_brush >= 0 && selected_surface_brush < brush_count) {
        brush[selected_surface_brush]->selected_surface = -1;
        brush[selected_surface_brush]->selected_surface_curved = 0;
    }
    selected_surface_brush = -1;
    // These counts size the merged brush's arrays. The copying loops below must use the same
    // filters, or f and c would run past the allocated slots.
    int flat = 0, curved = 0;
    bool any_custom = false, all_custom = true;
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        const Brush* b = brush[brush_selection.GetItem(i)];
        if (!TakesPart(b)) continue;
        for (int s = 0; s < b->surface_count; s++) flat += b->surface_texture[s].index != 0;
        for (int s = 0; s < b->curved_surface_count; s++) curved += b->curved_surface_texture[s].index != 0;
        any_custom |= b->type == BRUSH_CUSTOM;
    }
    // Checks the whole selection, portals and occluders included, so a custom brush selected
    // together with a portal also prevents the merge.
    for (int i = 0; i < brush_selection.GetItemCount(); i++)
        all_custom &= brush[brush_selection.GetItem(i)]->type == BRUSH_CUSTOM;
    if (flat + curved == 0 || (any_custom && !all_custom)) return;
    // The merged brush replaces at least one selected brush, so the array always has room for it.
    Brush* merged = new Brush;
    merged->type = any_custom ? BRUSH_CUSTOM : BRUSH_BOX;
    merged->surface_count = flat;
    merged->curved_surface_count = curved;
    merged->AllocMemoryForBrushData();
    int f = 0, c = 0;
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        const Brush* b = brush[brush_selection.GetItem(i)];
        if (!TakesPart(b)) continue;
        for (int s = 0; s < b->surface_count; s++)
            if (b->surface_texture[s].index != 0) CopyFlatSurface(*merged, f++, *b, s);
        for (int s = 0; s < b->curved_surface_count; s++)
            if (b->curved_surface_texture[s].index != 0) CopyCurvedSurface(*merged, c++, *b, s);
    }
    merged->GenerateNewObjectID();
    merged->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    // Curves copied as control points get their vertices here, ahead of the steps that work on the
    // finished geometry.
    merged->TesselateCurves();
    merged->RecalcBBox();
    merged->ComputeNormals();
    merged->SurfaceLight();
    merged->GenerateTextureSpaces();
    // Emptied first so that DeleteSelection does not take selected entities along with the source
    // brushes. The surfaces have been copied by this point, so the sources are no longer needed.
    entity_selection.ClearList();
    DeleteSelection();
    merged->is_selected = 1;
    AddBrush(merged);
    // The index is taken after AddBrush, because the deletion has changed brush_count and the new
    // brush is now the last one.
    brush_selection.AddItem(brush_count - 1);
    if (theInterface) theInterface->SetCountText();
}

// Shows the first selected brush's values in a dialog, each with a flag telling whether the whole
// selection agrees, and writes only the fields the user changed back to every selected brush.
// Fields left alone keep their differing values.
void World::BrushProperties()
{
    if (brush_selection.GetItemCount() == 0) return;
    const Brush* first = brush[brush_selection.GetItem(0)];
    unsigned char eq_name = 1, eq_death = 1, eq_energy = 1, eq_mass = 1, eq_el = 1, eq_sf = 1, eq_df = 1;
    unsigned char eq_cd = 1, eq_td = 1, eq_ts = 1, eq_rf = 1;
    int link_action = first->link_action;
    unsigned char bits[32];
    // Each property bit is shown as 0, 1 or 2, where 2 means the brushes differ. Once a bit is 2
    // it stays so, even if later brushes agree with the first.
    for (int k = 0; k < 32; k++) bits[k] = (first->properties >> k) & 1;
    for (int i = 1; i < brush_selection.GetItemCount(); i++) {
        const Brush* b = brush[brush_selection.GetItem(i)];
        eq_name &= SameText(first->name, b->name);
        eq_death &= SameText(first->death_particle, b->death_particle);
        eq_energy &= first->energy == b->energy;
        eq_mass &= first->mass == b->mass;
        eq_el &= first->elasticity == b->elasticity;
        eq_sf &= first->static_friction == b->static_friction;
        eq_df &= first->dynamic_friction == b->dynamic_friction;
        eq_cd &= first->coll_dmg == b->coll_dmg;
        eq_td &= first->touch_dmg == b->touch_dmg;
        eq_ts &= first->time_scale == b->time_scale;
        eq_rf &= first->rotation_factor == b->rotation_factor;
        // -1 stands for differing link actions. The comparison is with the first brush, not the
        // running value, so a later match does not undo it.
        if (b->link_action != first->link_action) link_action = -1;
        for (int k = 0; k < 32; k++)
            if (bits[k] != 2 && bits[k] != ((b->properties >> k) & 1)) bits[k] = 2;
    }
    BrushPropertiesDlg dlg;
    dlg.SetBrushName(first->name, eq_name);
    dlg.SetDeathParticle(first->death_particle, eq_death);
    dlg.SetBrushEnergy(first->energy, eq_energy);
    // The dialog shows a whole number: a mass of 12.7 appears as 12. The fraction survives in the
    // brush unless the mass is changed there.
    dlg.SetBrushMass(WholeNumber(first->mass), eq_mass);
    dlg.SetBrushElasticity(first->elasticity, eq_el);
    dlg.SetBrushStaticFriction(first->static_friction, eq_sf);
    dlg.SetBrushDynamicFriction(first->dynamic_friction, eq_df);
    dlg.SetBrushCollDmg(first->coll_dmg, eq_cd);
    dlg.SetBrushTouchDmg(first->touch_dmg, eq_td);
    dlg.SetBrushTimeScale(first->time_scale, eq_ts);
    dlg.SetBrushRotationFactor(first->rotation_factor, eq_rf);
    dlg.SetBrushProperties(bits);
    dlg.SetLinkAction(link_action);
    // Cancelling leaves the brushes and the save flag untouched.
    if (DoModal(dlg) != IDOK) return;
    if (theInterface) {
        theInterface->project_file_need_save = 1;
        CBrackenhold2Doc::MarkFileAsDirty(true);
    }
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        Brush* b = brush[brush_selection.GetItem(i)];
        if (dlg.death_part_changed)
            b->SetDeathParticle(dlg.brush_death_particle.empty() ? nullptr : dlg.brush_death_particle.c_str());
        if (dlg.brush_name_changed) b->SetName(dlg.brush_name.empty() ? nullptr : dlg.brush_name.c_str());
        // Takes changed bits from the dialog and the rest from the brush. With brush bits 0110,
        // dialog bits 0001 and change mask 0011, the result is 0101.
        b->properties = (dlg.brush_properties & dlg.props_changed) | (b->properties & ~dlg.props_changed);
        if (dlg.energy_changed) b->energy = WholeNumber(dlg.brush_energy);
        if (dlg.mass_changed) b->mass = float(WholeNumber(dlg.brush_mass));
        if (dlg.elasticity_changed) b->elasticity = dlg.brush_elasticity;
        if (dlg.sfriction_changed) b->static_friction = dlg.brush_static_friction;
        if (dlg.dfriction_changed) b->dynamic_friction = dlg.brush_dynamic_friction;
        if (dlg.col_damage_changed) b->coll_dmg = dlg.brush_coll_dmg;
        if (dlg.touch_damage_changed) b->touch_dmg = dlg.brush_touch_dmg;
        if (dlg.time_scale_changed) b->time_scale = dlg.brush_time_scale;
        if (dlg.rot_fact_changed) b->rotation_factor = dlg.brush_rotation_factor;
        if (dlg.link_action_changed) b->link_action = dlg.link_action_id;
    }
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        Brush* b = brush[brush_selection.GetItem(i)];
        _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
        // Later tests override earlier ones: a brush with both the player clip and bot clip bits
        // gets the bot clip colour. With none of the three bits it returns to white, so clearing a
        // property also resets the colour.
        if (b->properties & BRUSH_PROP_PLAYER_CLIP) color = {0.0f, 0.0f, 1.0f, 1.0f};
        if (b->properties & BRUSH_PROP_LADDER) color = {0.5f, 0.25f, 0.0f, 1.0f};
        if (b->properties & BRUSH_PROP_BOT_CLIP) color = {74.0f / 255.0f, 149.0f / 255.0f, 72.0f / 255.0f, 1.0f};
        b->SetColor(color);
        b->SurfaceLight();
    }
}
