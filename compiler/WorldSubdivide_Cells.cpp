// Cells: the eye groups, the index renders of a cell and the one cell of a compile without subdivision.
#include "compiler/WorldSubdivide.h"

#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "platform/sw/SwDevice.h"
#include "renderer/gx.h"
#include "scene/World.h"

#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

namespace {

constexpr float CELL_FOV = 2.0f * 3.14159265358979f * 0.25f;
constexpr float CELL_NEAR = 1.0f;
constexpr float CELL_FAR = 16384.0f;
constexpr int BACKGROUND_THRESHOLD = 1024;  // background pixels in one view that show the outside
constexpr uint32_t SKIPPED_FOR_CELLS =
    BRUSH_PROP_PLAYER_CLIP | BRUSH_PROP_LADDER | BRUSH_PROP_ENVIRONMENT | BRUSH_PROP_BOT_CLIP;

// The six views of an eye: looking direction, right and up axes.
struct CubeFace {
    _D3DVECTOR look, right, up;
};
const CubeFace CUBE_FACES[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
};

bool IsEye(const Entity* e)
{
    return e && e->GetTypeStr() && bh::StrICmp(e->GetTypeStr(), "VISIBILITY_EYE") == 0;
}

bool HasType(const Entity* e, const char* type)
{
    return e && e->GetTypeStr() && std::strcmp(e->GetTypeStr(), type) == 0;
}

Entity* LinkedEntity(const BaseObject& object, int k)
{
    BaseObject* target = BaseObject::GetObjectFromID(object.GetLinkedObjectID(k));
    return target ? target->GetEntity() : nullptr;
}

// What the links of a brush make of it in a cell: drawn, left out, or judged like a door.
enum class LinkRole { NONE, SKIP, DOOR };

bool IsLinkedTo(const Brush& b, const char* type)
{
    for (int k = 0; k < b.GetLinkedObjectsCount(); k++)
        if (HasType(LinkedEntity(b, k), type)) return true;
    return false;
}

LinkRole BrushLinkRole(const Brush& b)
{
    for (int k = 0; k < b.GetLinkedObjectsCount(); k++) {
        const Entity* e = LinkedEntity(b, k);
        if (HasType(e, "ENVIRONMENT") || HasType(e, "BOX_TRIGGER")) return LinkRole::SKIP;
        if (HasType(e, "BASIC_DOOR")) return LinkRole::DOOR;
    }
    return LinkRole::NONE;
}

// The left-handed look-at matrix of an eye at p with the given axes.
D3DMATRIX EyeViewMatrix(const _D3DVECTOR& p, const CubeFace& f)
{
    const _D3DVECTOR& r = f.right;
    const _D3DVECTOR& u = f.up;
    const _D3DVECTOR& l = f.look;
    return D3DMATRIX(r.x, u.x, l.x, 0.0f, r.y, u.y, l.y, 0.0f, r.z, u.z, l.z, 0.0f, -DotProduct(p, r),
                     -DotProduct(p, u), -DotProduct(p, l), 1.0f);
}

// Every state the index renders rely on, whatever the device had: flat untextured colour written
// exactly (no blending, alpha test, fog, lighting, dither or stencil), depth tested less-or-equal and
// written, counter-clockwise faces culled so that each portal side shows only from its front.
void SetCellRenderStates()
{
    gxiSetStateValue(GX_RS_CULLMODE, CM_CCW);
    gxiSetStateValue(GX_RS_ZENABLE, 1);
    gxiSetStateValue(GX_RS_ZWRITEENABLE, 1);
    gxiSetStateValue(bh::sw::SW_RS_ZFUNC, CF_LESSEQUAL);
    gxiSetStateValue(bh::sw::SW_RS_FILLMODE, 3);
    gxiSetStateValue(GX_RS_ALPHABLENDENABLE, 0);
    gxiSetStateValue(GX_RS_ALPHATESTENABLE, 0);
    gxiSetStateValue(GX_RS_FOGENABLE, 0);
    gxiSetStateValue(GX_RS_SPECULARENABLE, 0);
    gxiSetStateValue(GX_RS_LIGHTING, 0);
    gxiSetStateValue(bh::sw::SW_RS_DITHERENABLE, 0);
    gxiSetStateValue(bh::sw::SW_RS_STENCILENABLE, 0);
    gxiSetStateValue(GX_RS_CLIPPLANEENABLE, 0);
    gxAlphaBlend(BM_ONE, BM_ZERO);
    gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxAlphaOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    gxTexture(0xFFFFFFFF, 0);
}

void SetCellProjection()
{
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxMCurrent(GXM_PROJ);
    gxMSetIdentity();
    gxMProj(CELL_FOV, 1.0f, CELL_NEAR, CELL_FAR);
    for (uint32_t slot = GXM_WORLD1; slot <= GXM_TEX3; slot++) {
        gxMCurrent(slot);
        gxMSetIdentity();
    }
}

// The off-screen target of one cell's renders; released on every way out.
class CellTarget {
public:
    explicit CellTarget(int side) : code(gxBeginOffscreen(uint32_t(side), uint32_t(side))) {}
    ~CellTarget()
    {
        if (code == 0) gxEndOffscreen();
    }
    CellTarget(const CellTarget&) = delete;
    CellTarget& operator=(const CellTarget&) = delete;
    const int code;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Eye groups

void WorldSubdivide::PrepareCellEyes()
{
    cell.clear();
    cell_eye.clear();
    if (!world) return;
    const int n = world->entity_count;
    std::unordered_map<uint32_t, int> index_of;
    std::vector<int> eyes;  // every entity whose type names an eye, in any case
    for (int i = 0; i < n; i++) {
        Entity* e = world->entity[i];
        if (!e) continue;
        index_of.emplace(e->GetObjectID(), i);
        if (IsEye(e)) eyes.push_back(i);
    }
    const bool clip = settings.clip_box_compilation != 0;
    std::vector<char> grouped(size_t(n), 0);
    for (int i = 0; i < n; i++) {
        Entity* seed = world->entity[i];
        if (!seed || grouped[size_t(i)] || !HasType(seed, "VISIBILITY_EYE")) continue;
        if (clip && IsEntityOutsideClipBox(*seed)) continue;
        Selection group, tested;
        std::deque<int> work{i};
        auto queue = [&](int j) {
            if (group.TestItem(j) < 0 && tested.TestItem(j) < 0) work.push_back(j);
        };
        while (!work.empty()) {
            const int k = work.front();
            work.pop_front();
            if (group.TestItem(k) >= 0 || tested.TestItem(k) >= 0) continue;
            Entity* ek = world->entity[k];
            const bool inside = !clip || (ek && !IsEntityOutsideClipBox(*ek));
            if (inside && IsEye(ek))
                group.AddItem(k);
            else
                tested.AddItem(k);
            if (!ek) continue;
            for (int l = 0; l < ek->GetLinkedObjectsCount(); l++) {
                const auto found = index_of.find(ek->GetLinkedObjectID(l));
                if (found != index_of.end() && IsEye(world->entity[found->second])) queue(found->second);
            }
            for (int j : eyes)
                if (world->entity[j]->HasLinkedObjectID(ek->GetObjectID())) queue(j);
        }
        for (int g = 0; g < group.GetItemCount(); g++) grouped[size_t(group.GetItem(g))] = 1;
        cell_eye.push_back(group);
    }
    cell.resize(cell_eye.size());
}

// ---------------------------------------------------------------------------------------------------------
// Cell renders

// One eye's six views into `listed` (brush indices and portal colour codes, each once in the order first
// seen); false when a render or the read-back failed.
bool WorldSubdivide::RenderEye(int c, int eye, Selection& listed, bool& sees_outside)
{
    Entity* eye_entity = world->entity[eye];
    const _D3DVECTOR p = eye_entity->GetPosition();
    const int brush_count = world->brush_count;
    const int side = int(BUFFER_SIZE);
    for (int b = 0; b < brush_count; b++) world->brush[b]->ResetEyeCounter();
    std::vector<char> reported(size_t(brush_count), 0);
    for (int f = 0; f < 6; f++) {
        gxMCurrent(GXM_VIEW);
        gxMSet(EyeViewMatrix(p, CUBE_FACES[f]));
        gxMUpdate();
        gxMCurrent(GXM_WORLD);
        PLANE planes[6];
        gxGetClipPlanes(planes);
        if (gxBeginFrame() != 0) return false;
        SetCellRenderStates();
        for (int b = 0; b < brush_count; b++) DrawForCell(b, p, f, planes, listed);
        gxEnd(0);
        if (gxvD3DDevice->EndScene() != bh::sw::SW_OK) return false;
        if (gxLockBuffer(BT_BACK) != 0) return false;
        std::fill(reported.begin(), reported.end(), 0);
        int background = 0;
        for (int y = 0; y < side; y++) {
            for (int x = 0; x < side; x++) {
                unsigned char r, g, bl;
                gxGetBuffer(uint32_t(x), uint32_t(y), r, g, bl);
                const uint32_t colour = (uint32_t(r) << 16) | (uint32_t(g) << 8) | bl;
                if (colour == BACKGROUND_COLOR) {
                    background++;
                } else if (colour & PORTAL_COLOR_FLAG) {
                    CountPortalPixel(c, eye_entity->GetObjectID(), colour, listed, reported);
                } else if (colour < uint32_t(brush_count)) {
                    if (world->brush[colour]->IncrementEyeCounter()) listed.AddItem(int(colour));
                }
            }
        }
        if (gxUnlockBuffer() != 0) return false;
        if (background > BACKGROUND_THRESHOLD) sees_outside = true;
    }
    return true;
}

// Brush b in one view of an eye at p: drawn in its index colour, listed by a geometric test, or left out.
void WorldSubdivide::DrawForCell(int b, const _D3DVECTOR& p, int view, PLANE* planes, Selection& listed)
{
    Brush* brush = world->brush[b];
    if (settings.clip_box_compilation && IsBrushOutsideClipBox(*brush)) {
        removed_brush_list.AddItem(b);
        return;
    }
    if (brush->properties & SKIPPED_FOR_CELLS) return;
    const LinkRole role = BrushLinkRole(*brush);
    if (role == LinkRole::SKIP) return;
    if (role == LinkRole::DOOR) {
        if (listed.TestItem(b) < 0 && brush->TestEyeVisibility(p)) listed.AddItem(b);
        return;
    }
    if (brush->properties & BRUSH_PROP_SEE_THROUGH) {
        if (view == 0 && listed.TestItem(b) < 0 && brush->TestEyeVisibility(p)) listed.AddItem(b);
        return;
    }
    if (brush->type == BRUSH_OCCLUDER) return;
    if (brush->Visible(planes)) brush->RenderIndex(b);
}

// A pixel of a portal colour: counts for the portal's brush; past its limit the code is listed and, once
// per view and portal brush, what the eye saw goes to the problem solver.
void WorldSubdivide::CountPortalPixel(int c, uint32_t eye_id, uint32_t colour, Selection& listed,
                                      std::vector<char>& reported)
{
    const int number = int(colour & PORTAL_NUMBER_MASK);
    const PORTAL* pt = GetPortal(number);
    if (!pt || pt->portalowner < 0 || pt->portalowner >= world->brush_count) return;
    Brush* owner = world->brush[pt->portalowner];
    if (!owner->IncrementEyeCounter()) return;
    listed.AddItem(int(colour));
    if (reported[size_t(pt->portalowner)]) return;
    reported[size_t(pt->portalowner)] = 1;
    ReportPortalSeen(owner->GetObjectID(), (colour & PORTAL_SIDE1_FLAG) ? 1 : 0, c, eye_id);
}

bool WorldSubdivide::CreateCell(int c)
{
    if (!world || c < 0 || c >= GetCellCount() || c >= int(cell_eye.size())) return false;
    CELL& cl = cell[size_t(c)];
    cl = CELL{};
    const int side = int(BUFFER_SIZE);
    for (int b = 0; b < world->brush_count; b++) world->brush[b]->ComputeEyeCounterLimit(side);

    const uint32_t render_start = gxvTickCount();
    Selection listed;
    bool sees_outside = false;
    bool rendered = false;
    {
        CellTarget target(side);
        if (target.code == 0) {
            gxBgColor(BACKGROUND_COLOR);
            SetCellProjection();
            rendered = true;
            const Selection& eyes = cell_eye[size_t(c)];
            for (int k = 0; k < eyes.GetItemCount() && rendered; k++)
                rendered = RenderEye(c, eyes.GetItem(k), listed, sees_outside);
        }
    }
    brush_detection_ms += gxvTickCount() - render_start;
    if (!rendered) {
        AddText(
            ("\r\n!!!! Error !!!! The renders of cell " + std::to_string(c) + " could not be made or read back.\r\n")
                .c_str());
        return false;
    }
    cl.can_see_outside = sees_outside ? 1 : 0;
    SplitListed(listed, cl);

    const uint32_t entity_start = gxvTickCount();
    Selection entity_list;
    GetEntitiesForCell(entity_list, c);
    entity_detection_ms += gxvTickCount() - entity_start;
    cl.entities.assign(entity_list.list, entity_list.list + entity_list.count);
    cl.occluders = OccludersOfCell(c);

    CheckMessages();
    return !IsStopRequested();
}

// The listed values become the cell's portals (with the side first seen) and, the rest, its brushes.
void WorldSubdivide::SplitListed(const Selection& listed, CELL& cl) const
{
    for (int k = 0; k < listed.GetItemCount(); k++) {
        const uint32_t value = uint32_t(listed.GetItem(k));
        if (!(value & PORTAL_COLOR_FLAG)) {
            cl.objects.push_back(int32_t(value));
            continue;
        }
        const int32_t number = int32_t(value & PORTAL_NUMBER_MASK);
        bool known = false;
        for (int32_t p : cl.portals) known = known || p == number;
        if (known) continue;
        cl.portals.push_back(number);
        cl.portalside.push_back((value & PORTAL_SIDE1_FLAG) ? 1 : 0);
    }
}

// The occluder faces whose brush is linked to one of the cell's eyes, each once, by eye then face order.
std::vector<int32_t> WorldSubdivide::OccludersOfCell(int c) const
{
    std::vector<int32_t> out;
    std::vector<char> taken(occluder.size(), 0);
    const Selection& eyes = cell_eye[size_t(c)];
    for (int k = 0; k < eyes.GetItemCount(); k++) {
        const uint32_t eye_id = world->entity[eyes.GetItem(k)]->GetObjectID();
        for (size_t o = 0; o < occluder.size(); o++) {
            const int owner = occluder[o].owner;
            if (taken[o] || owner < 0 || owner >= world->brush_count) continue;
            if (!world->brush[owner]->HasLinkedObjectID(eye_id)) continue;
            taken[o] = 1;
            out.push_back(int32_t(o));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// One cell of everything

void WorldSubdivide::CreateWorldCell()
{
    portal.clear();
    occluder.clear();
    cell_eye.clear();
    cell.assign(1, CELL{});
    CELL& cl = cell[0];
    cl.can_see_outside = 1;
    if (!world) return;
    const bool clip = settings.clip_box_compilation != 0;
    for (int b = 0; b < world->brush_count; b++) {
        Brush* brush = world->brush[b];
        if (clip && IsBrushOutsideClipBox(*brush)) {
            removed_brush_list.AddItem(b);
            continue;
        }
        if (brush->type == BRUSH_PORTAL || brush->type == BRUSH_OCCLUDER) continue;
        if (brush->properties & (BRUSH_PROP_PLAYER_CLIP | BRUSH_PROP_LADDER | BRUSH_PROP_ENVIRONMENT)) continue;
        if (IsLinkedTo(*brush, "ENVIRONMENT") || IsLinkedTo(*brush, "BOX_TRIGGER")) continue;
        cl.objects.push_back(b);
    }
    for (int i = 0; i < world->entity_count; i++) {
        Entity* e = world->entity[i];
        if (!e || HasType(e, "VISIBILITY_EYE")) continue;
        e->SetCell(0);
        if (clip && IsEntityOutsideClipBox(*e))
            removed_entity_list.AddItem(i);
        else
            cl.entities.push_back(i);
    }
}

int WorldSubdivide::GetBrushCell(int brush_index) const
{
    for (size_t c = 0; c < cell.size(); c++)
        for (int32_t b : cell[c].objects)
            if (b == brush_index) return int(c);
    return -1;
}
