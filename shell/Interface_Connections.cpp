// Connection lines of the views (links, trigger commands, cables) and the controller's small 3D utilities:
// the world point under a pixel of a flat view and the centring of views on a point or the selection.

#include "shell/ConnectionLines.h"

#include "entities/CableComputer.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/ViewInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Draws arrows from objects to the objects they link to, keeps a simulated cable for linked CABLE
// entities, and converts between pixels and world coordinates in the flat views. A drawing pass
// clears the valid mark of the cables in AllCables, walks the entities' links, where UpdateCable
// finds or builds a cable and marks it, then renders the marked cables and deletes the rest.
// AllCables owns its pointers and outlives the pass, so an unchanged cable is reused by the next
// drawing. Centring a view rests on the same pixel conversion as the mouse position.
bool TypeEquals(const Entity* e, const char* type)
{
    const char* t = e ? e->GetTypeStr() : nullptr;
    return t != nullptr && std::strcmp(t, type) == 0;
}

// A cable parameter as a float: FLOAT and INT parameters both count; absent or non-finite: false.
bool NumberParameter(Entity* e, const char* name, float& value)
{
    // On false `value` is left untouched, so callers can preset a default and ignore the result.
    const EntityParameter* p = e->GetParameterStr(name);
    if (p == nullptr) return false;
    float v;
    if (p->type == EPT_FLOAT)
        v = p->p_float;
    else if (p->type == EPT_INT)
        v = float(p->p_int);
    else
        return false;
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

// A whole-number cable parameter, held to what an int holds.
bool IntParameter(Entity* e, const char* name, int& value)
{
    float v;
    if (!NumberParameter(e, name, v)) return false;
    // Converting a float beyond the range of int is undefined, hence the clamp. The fraction is
    // cut off: 5.9 gives 5.
    value = int(std::clamp(v, -2.0e9f, 2.0e9f));
    return true;
}

// The point count of a cable of `bits` granularity, the bits held to what a cable can take.
int CablePointCount(int bits)
{
    // 5 bits give 32 + 2 = 34 points.
    return (1 << std::clamp(bits, 0, CCableComputer::MAX_BITS)) + 2;
}

// The direction counts: a cable from 1 to 2 is not found as one from 2 to 1.
CCableComputer* FindCable(uint32_t id_1, uint32_t id_2)
{
    for (int i = 0; i < AllCables.Size(); i++)
        if (AllCables[i]->ID_1 == id_1 && AllCables[i]->ID_2 == id_2) return AllCables[i];
    return nullptr;
}

// Brings the simulation of the cable from `source` to `target` up to date, or builds it anew; marks it valid.
void UpdateCable(Entity* source, Entity* target)
{
    // This default must match the one of p.bits below, or a cable without the parameter would be
    // measured against the wrong point count.
    int bits = 5;
    IntParameter(source, "granularity", bits);
    CCableComputer* cable = FindCable(source->GetObjectID(), target->GetObjectID());
    // A cable whose point count no longer fits is not resized: it stays unmarked, a new one is
    // built below, and the sweep ending the pass deletes the old one.
    if (cable != nullptr && cable->len == CablePointCount(bits)) {
        bool changed = false;
        // The limit is on the squared distance, so 0.00001 means a shift of about 0.003 units.
        if (SquareMagnitude(source->GetPosition() - cable->begin) > 0.00001f) {
            cable->begin = source->GetPosition();
            changed = true;
        }
        if (SquareMagnitude(target->GetPosition() - cable->end) > 0.00001f) {
            cable->end = target->GetPosition();
            changed = true;
        }
        const struct {
            const char* name;
            float& field;
        } fields[] = {{"rigidity", cable->rigidity},
                      {"elasticity", cable->elasticity},
                      {"gravity", cable->gravity},
                      {"length", cable->lenght}};
        for (const auto& f : fields) {
            float v;
            if (NumberParameter(source, f.name, v) && v != f.field) {
                f.field = v;
                changed = true;
            }
        }
        // Runs once, after the changed fields are in place, and is skipped for a cable that stayed
        // as it was.
        if (changed) cable->InitComp();
        cable->valid = 1;
        return;
    }
    CableProperties p{};
    // These values stand wherever the source entity lacks a usable parameter.
    p.rigidity = 100.0f, p.elasticity = 30.0f, p.dampening = 0.5f, p.gravity = 320.0f, p.lenght = -1.0f;
    p.size = 10.0f, p.min_lod = 3, p.max_lod = 7, p.bits = 5, p.precision = 2, p.texture_repeat_count = 1;
    p.autokick_strenght = 1.0f, p.autokick_strenght_dispersion = 0.0f, p.autokick_repeat = -1.0f;
    p.autokick_repeat_dispersion = 0.0f;
    NumberParameter(source, "rigidity", p.rigidity);
    NumberParameter(source, "elasticity", p.elasticity);
    NumberParameter(source, "dampening", p.dampening);
    NumberParameter(source, "gravity", p.gravity);
    NumberParameter(source, "size", p.size);
    NumberParameter(source, "length", p.lenght);
    IntParameter(source, "granularity", p.bits);
    p.bits = std::clamp(p.bits, 0, CCableComputer::MAX_BITS);
    IntParameter(source, "texture_repeat_count", p.texture_repeat_count);
    IntParameter(source, "min_lod", p.min_lod);
    IntParameter(source, "max_lod", p.max_lod);
    NumberParameter(source, "noise_period", p.autokick_repeat);
    NumberParameter(source, "noise_strenght", p.autokick_strenght);
    // One parameter sets the spread of both the strength and the repeat time.
    if (NumberParameter(source, "noise_randomness", p.autokick_strenght_dispersion))
        p.autokick_repeat_dispersion = p.autokick_strenght_dispersion;
    p.begin = source->GetPosition();
    p.end = target->GetPosition();
    auto* built = new CCableComputer(p);
    built->ID_1 = source->GetObjectID();
    built->ID_2 = target->GetObjectID();
    built->valid = 1;
    AllCables.Insert(built);
}

// Draws the valid cables; the others are deleted, the last one moving into each free place.
void RenderAndSweepCables()
{
    // The index advances only past a kept cable; after a removal the same place holds the former
    // last cable, which still has to be looked at.
    for (int i = 0; i < AllCables.Size();) {
        CCableComputer* cable = AllCables[i];
        if (cable->valid) {
            cable->Render();
            i++;
            continue;
        }
        delete cable;
        AllCables.RemoveMovingLast(i);
        // With a capacity of 128 this first applies when 64 cables remain. Shrinking by less than
        // the free room keeps slack for new cables.
        if (AllCables.Size() <= AllCables.Capacity() - 64) AllCables.ShrinkBy(32);
    }
}

}  // namespace

void DeleteAllCables()
{
    for (int i = 0; i < AllCables.Size(); i++) delete AllCables[i];
    AllCables.Clear();
}

bool IsTriggerType(const char* type)
{
    if (type == nullptr) return false;
    return std::strcmp(type, "BOX_TRIGGER") == 0 || std::strcmp(type, "RADIAL_TRIGGER") == 0 ||
           std::strcmp(type, "KEY_TRIGGER") == 0;
}

// The order of the tests decides: an eye as target is coloured by whether the source is an eye
// too. Without a source entity, as for links from brushes, an eye gets the plain link colour.
uint32_t LinkColor(const Entity* source, const Entity* target)
{
    if (target == nullptr) return LINK_COLOR;
    if (source != nullptr && TypeEquals(target, "VISIBILITY_EYE"))
        return TypeEquals(source, "VISIBILITY_EYE") ? LINK_EYE_TO_EYE_COLOR : LINK_TO_EYE_COLOR;
    if (TypeEquals(target, "TARGET_POSITION")) return LINK_TARGET_COLOR;
    if (IsTriggerType(target->GetTypeStr())) return LINK_TRIGGER_COLOR;
    return LINK_COLOR;
}

// Splits at blanks, with quotes holding a name of several words together, and drops the words on
// and off in either case. The text: door1 on "big door" OFF gives door1 and big door. An unclosed
// quote runs to the end of the text.
std::vector<std::string> TriggerCommandNames(const char* commands)
{
    std::vector<std::string> names;
    if (commands == nullptr) return names;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    const char* p = commands;
    while (*p) {
        while (*p && blank(*p)) p++;
        if (!*p) break;
        const char* start;
        const char* end;
        if (*p == '"') {
            start = ++p;
            while (*p && *p != '"') p++;
            end = p;
            if (*p == '"') p++;
        } else {
            start = p;
            while (*p && !blank(*p)) p++;
            end = p;
        }
        // The token is cut to TRIGGER_TOKEN_MAX before it is compared or stored.
        std::string token(start, std::min(size_t(end - start), TRIGGER_TOKEN_MAX));
        if (token.empty() || bh::EqualsIgnoreCase(token, "on") || bh::EqualsIgnoreCase(token, "off")) continue;
        names.push_back(std::move(token));
    }
    return names;
}

// Fills four strokes of an arrow head and, last, the shaft. Equal end points leave `d` zero, which
// collapses the strokes to points instead of dividing by zero.
void ArrowLines(const _D3DVECTOR& to, const _D3DVECTOR& from, _D3DVECTOR lines[5][2])
{
    _D3DVECTOR d = from - to;
    const float length = Magnitude(d);
    if (length != 0.0f) d = d / length;
    _D3DVECTOR axis(0.0f, 1.0f, 0.0f);
    // The helper axis is chosen away from the dominant direction of `d`; a parallel one would make
    // the cross product zero and flatten the head.
    if (std::fabs(d.z) > std::fabs(d.x) && std::fabs(d.z) > std::fabs(d.y))
        axis = _D3DVECTOR(1.0f, 0.0f, 0.0f);
    else if (std::fabs(d.y) > std::fabs(d.x))
        axis = _D3DVECTOR(0.0f, 0.0f, 1.0f);
    const _D3DVECTOR u = CrossProduct(d, axis);
    const _D3DVECTOR w = CrossProduct(u, d);
    // The tip sits 20 units from the middle towards `to`, and the strokes run 10 units back
    // towards `from`. For a length of 100 the tip is 30 units from `to` and the stroke ends are 40
    // along the shaft.
    const _D3DVECTOR m = to + d * (length / 2.0f - 20.0f);
    const _D3DVECTOR ends[4] = {m + d * 10.0f + w * 10.0f, m + d * 10.0f - w * 10.0f, m + u * 10.0f + d * 10.0f,
                                m - u * 10.0f + d * 10.0f};
    for (int k = 0; k < 4; k++) lines[k][0] = m, lines[k][1] = ends[k];
    lines[4][0] = from, lines[4][1] = to;
}

void DrawArrow(_D3DVECTOR to, _D3DVECTOR from, unsigned long color)
{
    if (theInterface == nullptr) return;
    _D3DVECTOR lines[5][2];
    ArrowLines(to, from, lines);
    for (auto& line : lines) theInterface->DrawLine3D(line[0], line[1], color, color);
}

// Types without a switch of their own, and a null entity, count as shown.
bool CInterface::EntityKindShown(const Entity* e) const
{
    if (TypeEquals(e, "POINT_LIGHT") || TypeEquals(e, "CORONA")) return show_lights != 0;
    if (TypeEquals(e, "VISIBILITY_EYE")) return show_eyes != 0;
    if (TypeEquals(e, "PARTICLE")) return show_particles != 0;
    return true;
}

// An id is tried as an entity first, then as a brush; links to hidden or absent objects draw
// nothing. `source_entity` is null when the source is a brush, which rules out cables.
void CInterface::DrawLinksOf(BaseObject* source, const _D3DVECTOR& from, const Entity* source_entity)
{
    for (int k = 0; k < source->GetLinkedObjectsCount(); k++) {
        const uint32_t id = source->GetLinkedObjectID(k);
        Entity* target = world->GetEntityFromID(id);
        if (target != nullptr && !target->IsHidden() && EntityKindShown(target)) {
            if (source_entity != nullptr && TypeEquals(source_entity, "CABLE") && TypeEquals(target, "CABLE"))
                UpdateCable(const_cast<Entity*>(source_entity), target);
            DrawArrow(target->GetPosition(), from, LinkColor(source_entity, target));
        } else if (Brush* b = world->GetBrushFromID(id); b != nullptr && !b->is_hidden) {
            DrawArrow(b->pivot, from, LINK_COLOR);
        }
    }
}

void CInterface::RenderConnectionLines()
{
    if (!show_links || world == nullptr) return;
    World& w = *world;
    World::SetFlatLineState();
    for (int i = 0; i < w.brush_count; i++) {
        Brush* b = w.brush[i];
        if (b->is_hidden) continue;
        const bool shown = b->type == 11 ? show_portals : b->type == 13 ? show_occluders : show_brushes;
        if (!shown) continue;
        DrawLinksOf(b, b->pivot, nullptr);
    }
    if (show_entities) {
        // The marks must be cleared before the links are walked: whatever is still unmarked
        // afterwards has lost its link or has an end that is not shown, and is swept.
        for (int i = 0; i < AllCables.Size(); i++) AllCables[i]->valid = 0;
        for (int i = 0; i < w.entity_count; i++) {
            Entity* e = w.entity[i];
            if (e->IsHidden() || !EntityKindShown(e)) continue;
            DrawLinksOf(e, e->GetPosition(), e);
        }
        RenderAndSweepCables();
    }
    // Selected triggers name their targets in text, so names are matched against the whole scene,
    // and several objects sharing a name get an arrow each. The show switches and hidden states
    // are not consulted here.
    for (int k = 0; k < w.entity_selection.GetItemCount(); k++) {
        Entity* trigger = w.entity[w.entity_selection.GetItem(k)];
        if (!IsTriggerType(trigger->GetTypeStr())) continue;
        const EntityParameter* commands = trigger->GetParameterStr("commands");
        if (commands == nullptr || !commands->IsText() || commands->p_string == nullptr) continue;
        for (const std::string& name : TriggerCommandNames(commands->p_string)) {
            for (int i = 0; i < w.brush_count; i++) {
                const char* brush_name = w.brush[i]->GetName();
                if (brush_name && bh::EqualsIgnoreCase(brush_name, name))
                    DrawArrow(w.brush[i]->pivot, trigger->GetPosition(), LINK_TRIGGER_COLOR);
            }
            for (int i = 0; i < w.entity_count; i++) {
                const char* variable = w.entity[i]->GetVariableName();
                if (variable && bh::EqualsIgnoreCase(variable, name))
                    DrawArrow(w.entity[i]->GetPosition(), trigger->GetPosition(), LINK_TRIGGER_COLOR);
            }
        }
    }
}

// The coordinate along the view's depth is returned as 0, and the perspective view gives the
// origin. With view_position (100, 40), pixel (20, 10) and zoom_out 2, view 0 yields x = 240 and z
// = -100.
_D3DVECTOR CInterface::GetWorldPositionAtPoint(unsigned long view, int point_x, int point_y)
{
    const VIEWINFO* info = GetViewInfo(view);
    if (info == nullptr || view > 2) return _D3DVECTOR(0.0f, 0.0f, 0.0f);
    float h = float(info->view_position.x + point_x), v = float(info->view_position.y + point_y);
    if (info->zoom_out != 1) {
        h *= float(info->zoom_out);
        v *= float(info->zoom_out);
    } else if (info->zoom_in != 0) {
        h /= float(info->zoom_in);
        v /= float(info->zoom_in);
    }
    // Pixel rows grow downwards while the world's vertical axis grows upwards.
    v = -v;
    switch (view) {
        case 0:
            return _D3DVECTOR(h, 0.0f, v);
        case 1:
            return _D3DVECTOR(h, v, 0.0f);
        default:
            return _D3DVECTOR(0.0f, v, h);
    }
}

_D3DVECTOR CInterface::GetWorldMousePosition()
{
    return GetWorldPositionAtPoint(active_view, last_position.x, last_position.y);
}

// Moves the pan offset so that `center` falls on the middle pixel, without redrawing. With half
// width 200, offset 0 and no zoom, a point at 350 gives step 350, so the offset grows by 150 and
// pixel 200 shows 150 + 200 = 350.
void CInterface::CenterViewToPoint(_D3DVECTOR& center, unsigned long view)
{
    VIEWINFO* info = GetViewInfo(view);
    if (info == nullptr || view > 2) return;
    // The rectangles are refreshed first, as the halves below depend on the window's present size.
    if (ViewWindow* window = GetViewWindow(view)) {
        info->client_rect = window->GetClientRect();
        info->window_rect = window->GetWindowRect();
    }
    const int hw = info->window_rect.Width() / 2, hh = info->window_rect.Height() / 2;
    const _D3DVECTOR p1 = GetWorldPositionAtPoint(view, hw, hh);
    const _D3DVECTOR p0 = GetWorldPositionAtPoint(view, 0, 0);
    const auto horizontal = [view](const _D3DVECTOR& p) { return view == 2 ? p.z : p.x; };
    const auto vertical = [view](const _D3DVECTOR& p) { return view == 0 ? p.z : p.y; };
    // A view without width or height has no scale to centre by.
    const float dh = horizontal(p1) - horizontal(p0), dv = vertical(p0) - vertical(p1);
    if (dh != 0.0f) {
        const float step = std::trunc(float(hw) * (horizontal(center) - horizontal(p0)) / dh);
        // The bound keeps the conversion to int defined.
        if (std::isfinite(step) && std::fabs(step) < 1.0e9f) info->view_position.x += int(step) - hw;
    }
    if (dv != 0.0f) {
        const float step = std::trunc(float(hh) * (vertical(p0) - vertical(center)) / dv);
        if (std::isfinite(step) && std::fabs(step) < 1.0e9f) info->view_position.y += int(step) - hh;
    }
}

void CInterface::CenterToSelection()
{
    if (world == nullptr || !world->IsSomethingSelected()) return;
    _D3DVECTOR box[8];
    world->ComputeSelectionBox(box);
    // Corners 7 and 1 are the lowest and highest of the box, so this is its middle.
    _D3DVECTOR center = box[7] + (box[1] - box[7]) * 0.5f;
    CenterViewToPoint(center, 0);
    CenterViewToPoint(center, 2);
    CenterViewToPoint(center, 1);
    RedrawAllViews();
}
