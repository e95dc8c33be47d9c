// World: drawing the brushes of a view (solid with decals and the far-to-near transparent pass, or wire with
// selected brushes on top), the perspective camera's marker, circles and the spot light's cone.
#include "scene/World.h"

#include "entities/Decal.h"
#include "entities/Entity.h"
#include "platform/CaseCompare.h"
#include "platform/sw/SwRenderQueue.h"
#include "renderer/gx.h"
#include "renderer/gx_Aux.h"
#include "shell/Interface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float TWO_PI = 6.28318530717958647692f;
constexpr uint32_t SELECTED_DECAL = 0x80FFFF00u;
constexpr uint32_t OTHER_DECAL = 0x80FAFAC8u;
constexpr uint32_t CAMERA_MARKER = 0xFFFF4040u;

void Vertex(const _D3DVECTOR& p, uint32_t color)
{
    gxiDiffuse(color);
    gxXYZ(p.x, p.y, p.z);
}

}  // namespace

void World::SetFlatLineState()
{
    gxAlphaBlend(BM_ONE, BM_ZERO);
    gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxColorOp(OP_SELECTARG1, ARG_DIFFUSE, ARG_TEXTURE, 0);
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
}

bool World::BrushSort(const Brush* a, const Brush* b)
{
    return a->GetDistanceFromCamera() > b->GetDistanceFromCamera();
}

void World::DistanceSort(Selection* list)
{
    gxMCurrent(GXM_VIEW);
    const D3DMATRIX view = gxMGet();
    std::vector<int> order;
    order.reserve(size_t(list->GetItemCount()));
    for (int k = 0; k < list->GetItemCount(); k++) {
        const int i = list->GetItem(k);
        if (i < 0 || i >= brush_count) continue;
        brush[i]->ComputeDistanceFromCamera(view);
        order.push_back(i);
    }
    // Far to near; equal depths keep their list order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return BrushSort(brush[a], brush[b]); });
    list->ClearList();
    for (int i : order) list->AddItem(i);
}

void World::RenderDecals(Brush* b)
{
    SimpleList<Decal*>& list = b->GetDecalList();
    for (int k = 0; k < list.GetCount(); k++) {
        Decal* d = list.Get(k);
        d->Render();
        if (decal_selection.TestItem(int(d->GetID())) >= 0)
            d->RenderSelectionMask(SELECTED_DECAL);
        else if (decal_selection.GetItemCount() > 0)
            d->RenderSelectionMask(OTHER_DECAL);
    }
}

bool World::HasSelectedKey(SimpleList<uint32_t>* keys) const
{
    for (int k = 0; k < keys->GetCount(); k++)
        for (int e = 0; e < entity_count; e++)
            if (entity[e]->GetObjectID() == keys->Get(k) && entity_selection.TestItem(e) >= 0) return true;
    return false;
}

namespace {

// What a wire view draws of one brush: its lines or its movie paths (`keys`: whether either path holds
// any). For lines, how many points and indices the brush gathered, or NOT_GATHERED: it draws through
// RenderWire.
struct WireStep {
    static constexpr uint32_t NOT_GATHERED = 0xFFFFFFFF;
    Brush* brush;
    bool paths, keys;
    uint32_t points, indices;
};

// One of the wire views' three groups (unselected brushes with their paths, portals and occluders, selected
// brushes with their paths) of a part of the scene's brushes: its steps in order and their gathered lines.
struct WireGroup {
    std::vector<WireStep> steps;
    WireBatch::Lines lines;
    void Clear()
    {
        steps.clear();
        lines.points.clear();
        lines.indices.clear();
    }
    void AddLines(Brush* b)
    {
        const size_t points = lines.points.size(), indices = lines.indices.size();
        if (b->GatherWire(lines))
            steps.push_back(
                {b, false, false, uint32_t(lines.points.size() - points), uint32_t(lines.indices.size() - indices)});
        else
            steps.push_back({b, false, false, 0, WireStep::NOT_GATHERED});
    }
    void AddPaths(Brush* b)
    {
        steps.push_back({b, true, b->GetPath()->GetCount() > 0 || b->GetTargetPath()->GetCount() > 0, 0, 0});
    }
};

struct WirePart {
    WireGroup groups[3];
};

// A part of the scene's brushes for the solid view: its opaque brushes with their gathered surfaces, and the
// see-through ones, in array order.
struct SolidPart {
    struct Opaque {
        Brush* brush;
        bool decals;  // it has decals to draw after it
    };
    std::vector<Opaque> opaque;
    std::vector<int> deferred;
    SolidBatch::Gathered gathered;
};

// Kept from view to view, so that a redraw reuses their memory. Only the drawing thread uses them.
std::vector<SolidPart>& SolidParts()
{
    static std::vector<SolidPart> parts;
    return parts;
}

std::vector<WirePart>& WireParts()
{
    static std::vector<WirePart> parts;
    return parts;
}

void DrawWireParts(World& world, int view, const std::vector<WirePart>& parts, size_t count);

}  // namespace

void World::RenderBrushes(uint32_t view)
{
    const unsigned char show_brushes = theInterface ? theInterface->show_brushes : 1;
    const unsigned char show_portals = theInterface ? theInterface->show_portals : 1;
    const unsigned char show_occluders = theInterface ? theInterface->show_occluders : 1;
    if (!show_brushes && !show_portals && !show_occluders) return;
    gxMUpdate();
    PLANE planes[6];
    gxGetClipPlanes(planes);
    Selection deferred;

    if (view == VIEW_PERSPECTIVE && render_mode != 0) {
        // The opaque brushes in array order, then the see-through ones far to near. The brushes are sorted
        // and the opaque ones' flat surfaces gathered in parts on the drawing threads; then drawn in order.
        constexpr int BRUSHES_PER_PART = 256;
        const size_t parts = size_t((brush_count + BRUSHES_PER_PART - 1) / BRUSHES_PER_PART);
        std::vector<SolidPart>& sorted = SolidParts();
        if (sorted.size() < parts) sorted.resize(parts);
        bh::sw::SwRenderQueue::RunJobs(parts, [&](size_t part) {
            SolidPart& p = sorted[part];
            p.opaque.clear(), p.deferred.clear(), p.gathered.Clear();
            const int last = std::min(brush_count, int(part + 1) * BRUSHES_PER_PART);
            for (int i = int(part) * BRUSHES_PER_PART; i < last; i++) {
                Brush* b = brush[i];
                if (b->is_hidden || !b->Visible(planes)) continue;
                const bool portal = b->type == BRUSH_PORTAL, occluder = b->type == BRUSH_OCCLUDER;
                const bool transparent = b->IsTransparent();
                if (portal || occluder || transparent) {
                    if ((portal && show_portals) || (occluder && show_occluders) || (show_brushes && transparent))
                        p.deferred.push_back(i);
                    continue;
                }
                if (!show_brushes) continue;
                p.opaque.push_back({b, b->GetDecalList().GetCount() > 0});
                b->GatherSolid(p.gathered);
            }
        });
        // Consecutive surfaces of the same states, also of different brushes, go as one batch until
        // something else is drawn.
        SolidBatch solid;
        for (size_t part = 0; part < parts; part++)
            for (const SolidPart::Opaque& o : sorted[part].opaque) {
                o.brush->RenderSolid(solid, sorted[part].gathered);
                if (o.decals) {
                    solid.Close();
                    RenderDecals(o.brush);
                }
            }
        solid.Close();
        for (size_t part = 0; part < parts; part++)
            for (int i : sorted[part].deferred) deferred.AddItem(i);
        DistanceSort(&deferred);
        for (int k = 0; k < deferred.GetItemCount(); k++) {
            Brush* b = brush[deferred.GetItem(k)];
            b->RenderSolid();
            RenderDecals(b);
        }
        return;
    }

    // The wire views: unselected brushes in array order (a brush's movie paths right after it, where a key
    // of theirs is selected), then portals and occluders, then the selected brushes with their paths. The
    // brushes are sorted into these groups and their lines gathered in parts on the drawing threads, then
    // drawn group by group, part by part.
    constexpr int BRUSHES_PER_PART = 256;
    const size_t parts = size_t((brush_count + BRUSHES_PER_PART - 1) / BRUSHES_PER_PART);
    std::vector<WirePart>& sorted = WireParts();
    if (sorted.size() < parts) sorted.resize(parts);
    bh::sw::SwRenderQueue::RunJobs(parts, [&](size_t part) {
        WireGroup& unselected = sorted[part].groups[0];
        WireGroup& see_through = sorted[part].groups[1];
        WireGroup& selected = sorted[part].groups[2];
        unselected.Clear(), see_through.Clear(), selected.Clear();
        const int last = std::min(brush_count, int(part + 1) * BRUSHES_PER_PART);
        for (int i = int(part) * BRUSHES_PER_PART; i < last; i++) {
            Brush* b = brush[i];
            if (b->is_hidden) continue;
            if (b->is_selected) {
                if (show_brushes) selected.AddLines(b), selected.AddPaths(b);
                continue;
            }
            if (b->type == BRUSH_PORTAL) {
                if (show_portals) see_through.AddLines(b);
            } else if (b->type == BRUSH_OCCLUDER) {
                if (show_occluders) see_through.AddLines(b);
            } else if (show_brushes) {
                unselected.AddLines(b);
            }
            if (HasSelectedKey(b->GetPath()) || HasSelectedKey(b->GetTargetPath())) unselected.AddPaths(b);
        }
    });
    DrawWireParts(*this, int(view), sorted, parts);
}

namespace {

void DrawWireParts(World& world, int view, const std::vector<WirePart>& parts, size_t count)
{
    // The lines go to the device in as few batches as fit, drawn before any path line so that the order of
    // everything on screen stays that of the brushes.
    WireBatch wire;
    bool wire_states = false, paths_last = false;
    for (int group = 0; group < 3; group++)
        for (size_t part = 0; part < count; part++) {
            const WireGroup& g = parts[part].groups[group];
            size_t point = 0, index = 0;
            for (const WireStep& step : g.steps) {
                if (step.paths) {
                    // A brush's paths draw only where they hold keys; without any, drawing them only sets the
                    // flat-line states, which draw wire lines alike.
                    if (step.keys) {
                        wire.Flush();
                        world.RenderObjectPaths(view, step.brush);
                    } else {
                        World::SetFlatLineState();
                    }
                    paths_last = true;
                    continue;
                }
                paths_last = false;
                if (!wire_states) {
                    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
                    gxAlphaBlend(BM_ONE, BM_ZERO);
                    wire_states = true;
                }
                if (step.indices == WireStep::NOT_GATHERED) {
                    step.brush->RenderWire(wire);
                    continue;
                }
                wire.Append(g.lines.points.data() + point, step.points, g.lines.indices.data() + index, step.indices);
                point += step.points;
                index += step.indices;
            }
        }
    // What follows finds the states the last brush or path left, as when each brush drew on its own.
    const bool lines = !wire.Empty();
    wire.Flush();
    if (lines && paths_last) World::SetFlatLineState();
}

}  // namespace

void World::ChangeRenderMode()
{
    render_mode = render_mode + 1 >= 3 ? 0 : render_mode + 1;
}

void World::RenderCameraPosition(int view)
{
    if (theInterface && !theInterface->show_entities) return;
    if (view < 0 || view > 2) return;
    SetFlatLineState();
    const _D3DVECTOR c = camera_position;
    const _D3DVECTOR ends[6] = {c + _D3DVECTOR(-32, 32, 32),   c + _D3DVECTOR(32, -32, -32),
                                c + _D3DVECTOR(-32, -32, -32), c + _D3DVECTOR(32, 32, 32),
                                c + _D3DVECTOR(-32, -32, 32),  c + _D3DVECTOR(32, 32, -32)};
    gxBeginIndexed(VT_XYZ | VT_DIFFUSE, PT_LINE_LIST);
    for (const _D3DVECTOR& p : ends) Vertex(p, CAMERA_MARKER);
    for (uint16_t k = 0; k < 6; k++) gxIndex(k);
    gxEnd(0);
}

void World::DrawCircle(_D3DVECTOR center, float radius, int segments, uint32_t color, int view)
{
    // A circle lies in the plane of a flat view; other views and no segments draw nothing.
    if (view < 0 || view > 2 || segments <= 0) return;
    std::vector<_D3DVECTOR> points(size_t(segments) + 1);
    const float delta = TWO_PI / float(segments);
    float a = 0.0f;
    for (int k = 0; k < segments; k++, a += delta) {
        const float cs = radius * std::cos(a), sn = radius * std::sin(a);
        if (view == 0) points[size_t(k)] = {center.x + cs, 0.0f, center.z + sn};
        if (view == 1) points[size_t(k)] = {center.x + cs, center.y + sn, 0.0f};
        if (view == 2) points[size_t(k)] = {0.0f, center.y + sn, center.z + cs};
    }
    points[size_t(segments)] = points[0];
    gxBegin(PT_LINE_STRIP, VT_XYZ | VT_DIFFUSE);
    gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    for (const _D3DVECTOR& p : points) Vertex(p, color);
    gxEnd(0);
}

void World::DrawSpotlight(Entity* spot, uint32_t color, int /*view*/)
{
    if (spot == nullptr) return;
    _D3DVECTOR d(0.0f, -0.999f, 0.001f);
    for (int k = 0; k < spot->GetLinkedObjectsCount(); k++) {
        BaseObject* o = BaseObject::GetObjectFromID(spot->GetLinkedObjectID(k));
        Entity* target = o && o->GetGroupID() == 2 ? o->GetEntity() : nullptr;
        if (target == nullptr || target->GetTypeStr() == nullptr ||
            !bh::EqualsIgnoreCase(target->GetTypeStr(), "TARGET_POSITION"))
            continue;
        const _D3DVECTOR to = target->GetPosition() - spot->GetPosition();
        const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        if (length > 0.0f) d = to * (1.0f / length);  // a target on the light itself keeps the default
        break;
    }
    const EntityParameter* range_p = spot->GetParameterStr("range");
    const float range = range_p && range_p->type == EPT_FLOAT ? range_p->p_float : 256.0f;
    const EntityParameter* angle_p = spot->GetParameterStr("spotlight_angle");
    const float angle = angle_p && angle_p->type == EPT_FLOAT ? angle_p->p_float : 45.0f;
    const float half = angle * 0.5f * (1.0f / 360.0f) * TWO_PI;
    const float r = std::tan(half) * range;
    const float step = TWO_PI * 0.015625f;
    std::vector<_D3DVECTOR> base(65);
    for (int k = 0; k < 64; k++)
        base[size_t(k)] = {r * std::cos(float(k) * step), -range, r * std::sin(float(k) * step)};
    base[64] = base[0];

    // Side axis: across the direction; straight up or down any horizontal axis serves.
    _D3DVECTOR s(d.z, 0.0f, -d.x);
    float sl = std::sqrt(s.x * s.x + s.z * s.z);
    if (sl < 1e-6f) s = {1.0f, 0.0f, 0.0f}, sl = 1.0f;
    s = s * (1.0f / sl);
    _D3DVECTOR u(d.y * s.z - d.z * s.y, d.z * s.x - d.x * s.z, d.x * s.y - d.y * s.x);
    const float ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (ul > 0.0f) u = u * (1.0f / ul);
    const _D3DVECTOR p = spot->GetPosition();
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxMMultiply(D3DMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1));
    gxMMultiply(D3DMATRIX(s.x, s.y, s.z, 0, u.x, u.y, u.z, 0, d.x, d.y, d.z, 0, 0, 0, 0, 1));
    gxMMultiply(D3DMATRIX(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1));
    gxMFlush();
    gxBegin(PT_LINE_STRIP, VT_XYZ | VT_DIFFUSE);
    gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    for (const _D3DVECTOR& q : base) Vertex(q, color);
    gxEnd(0);
    gxBegin(PT_LINE_LIST, VT_XYZ | VT_DIFFUSE);
    for (int k : {0, 16, 32, 48}) {
        Vertex(_D3DVECTOR(0, 0, 0), color);
        Vertex(base[size_t(k)], color);
    }
    gxEnd(0);
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxMFlush();
}
