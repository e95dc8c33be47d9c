// View matrices of the four views, the free camera's vectors and the textured outlines of the boxes.

#include "shell/Interface.h"

#include "entities/Entity.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/MoviePath.h"
#include "shell/PerspectiveView.h"
#include "shell/ViewInfo.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float TWO_PI = 6.283185307179586f;
constexpr float FIELD_OF_VIEW = 90.0f;
constexpr float NEAR_PLANE = 10.0f;
constexpr float FAR_PLANE = 10000.0f;
constexpr float BOX_TEXTURE_STEP = 0.125f;  // the outline texture repeats every 8 screen pixels
constexpr float BOX_TEXTURE_ROW = 0.5625f;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;  // the movie camera's roll

// The vector over its length; `fallback` when it has none (shorter than 1e-6, or not finite). A camera
// pitched by a float pi/2 looks up with a horizontal part of 4e-8, which holds no heading.
_D3DVECTOR NormalizeOr(const _D3DVECTOR& a, const _D3DVECTOR& fallback)
{
    const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    if (!(length > 1e-6f) || !std::isfinite(length)) return fallback;
    return _D3DVECTOR(a.x / length, a.y / length, a.z / length);
}

// The view matrix of a camera with right R, up N and direction D at P.
_D3DMATRIX CameraMatrix(const _D3DVECTOR& r, const _D3DVECTOR& n, const _D3DVECTOR& d, const _D3DVECTOR& p)
{
    _D3DMATRIX m;
    m._11 = r.x, m._12 = n.x, m._13 = d.x, m._14 = 0.0f;
    m._21 = r.y, m._22 = n.y, m._23 = d.y, m._24 = 0.0f;
    m._31 = r.z, m._32 = n.z, m._33 = d.z, m._34 = 0.0f;
    m._41 = -DotProduct(r, p), m._42 = -DotProduct(n, p), m._43 = -DotProduct(d, p), m._44 = 1.0f;
    return m;
}

_D3DMATRIX Identity()
{
    _D3DMATRIX m;
    std::memset(&m, 0, sizeof(m));
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// In movie editing the perspective view looks through the first selected entity (in array order) that is a
// "camera" or a key of a camera's path; null when the selection has none.
Entity* SelectedMovieCamera()
{
    if (!world) return nullptr;
    const Selection& selected = *world->GetEntitySelection();
    for (int i = 0; i < world->entity_count; i++) {
        if (selected.TestItem(i) < 0) continue;
        Entity* e = world->entity[i];
        if (e->GetName() && std::strcmp(e->GetName(), "camera") == 0) return e;
        for (int k = 0; k < world->entity_count; k++) {
            Entity* owner = world->entity[k];
            if (owner->GetObjectID() == e->GetPathParent() && owner->GetName() &&
                std::strcmp(owner->GetName(), "camera") == 0)
                return owner;
        }
    }
    return nullptr;
}

}  // namespace

void CInterface::ComputeCameraVectors(_D3DVECTOR position, _D3DVECTOR rotation, _D3DVECTOR& direction,
                                      _D3DVECTOR& normal, _D3DVECTOR& right)
{
    (void)position;
    Quaternion pitch, yaw;
    pitch.from_rotation(_D3DVECTOR(1.0f, 0.0f, 0.0f), rotation.x);
    yaw.from_rotation(_D3DVECTOR(0.0f, 1.0f, 0.0f), rotation.y);
    const Quaternion q = pitch * yaw;
    D3DVECTOR forward;
    gxMTransform(q.to_matrix(), _D3DVECTOR(0.0f, 0.0f, 1.0f), forward);
    direction = NormalizeOr(forward, _D3DVECTOR(0.0f, 0.0f, 1.0f));
    // Looking straight up or down there is no horizontal direction to take the right vector from: keep
    // the last one, so the camera does not lose its heading.
    right = NormalizeOr(_D3DVECTOR(direction.z, 0.0f, -direction.x), last_camera_right);
    last_camera_right = right;
    normal = NormalizeOr(CrossProduct(direction, right), _D3DVECTOR(0.0f, 1.0f, 0.0f));
}

void CInterface::SetCameraMatrix(_D3DVECTOR position, _D3DVECTOR rotation)
{
    _D3DVECTOR d, n, r;
    ComputeCameraVectors(position, rotation, d, n, r);
    gxMCurrent(GXM_VIEW);
    gxMSet(CameraMatrix(r, n, d, position));
}

void CInterface::SetCameraMatrix(_D3DVECTOR position, _D3DVECTOR target, float rotation)
{
    const _D3DVECTOR d = NormalizeOr(target - position, _D3DVECTOR(0.0f, 0.0f, 1.0f));
    const _D3DVECTOR r = NormalizeOr(_D3DVECTOR(d.z, 0.0f, -d.x), last_camera_right);
    last_camera_right = r;
    const _D3DVECTOR n = NormalizeOr(CrossProduct(d, r), _D3DVECTOR(0.0f, 1.0f, 0.0f));
    Quaternion roll;
    roll.from_rotation(_D3DVECTOR(0.0f, 0.0f, 1.0f), rotation);
    gxMCurrent(GXM_VIEW);
    gxMSet(roll.to_matrix());
    gxMMultiply(CameraMatrix(r, n, d, position));
}

void CInterface::SetMatrices(unsigned long view)
{
    VIEWINFO* info = GetViewInfo(view);
    if (!info) return;
    if (ViewWindow* window = GetViewWindow(view)) {
        info->client_rect = window->GetClientRect();
        info->window_rect = window->GetWindowRect();
    }
    // The scene draws the camera marker and starts its perspective picks at the perspective camera.
    if (world && thePerspectiveView) world->camera_position = thePerspectiveView->viewinfo.camera_position;
    const RECT& w = info->window_rect;
    gxSetViewport(uint32_t(w.left), uint32_t(w.top), uint32_t(w.Width()), uint32_t(w.Height()));
    if (view <= 2) {
        const float s = info->zoom_out == 1 ? float(info->zoom_in) : 1.0f / float(info->zoom_out);
        _D3DMATRIX m = Identity();
        if (view == 0) m._11 = s, m._22 = 0.0f, m._23 = 1.0f, m._32 = s, m._33 = 1.0f;
        if (view == 1) m._11 = s, m._22 = s;
        if (view == 2) m._11 = 0.0f, m._13 = 1.0f, m._22 = s, m._31 = s, m._33 = 0.0f;
        gxMCurrent(GXM_VIEW);
        gxMSet(m);
        const float width = float(std::max(w.Width(), 1));
        const float height = float(std::max(w.Height(), 1));
        _D3DMATRIX p = Identity();
        p._11 = 2.0f / width, p._22 = 2.0f / height, p._33 = 0.0f;
        p._41 = -1.0f - 2.0f * float(info->view_position.x) / width;
        p._42 = 1.0f + 2.0f * float(info->view_position.y) / height;
        gxMCurrent(GXM_PROJ);
        gxMSet(p);
        return;
    }
    float fov = FIELD_OF_VIEW;
    if (Entity* camera = movie_editing ? SelectedMovieCamera() : nullptr) {
        _D3DVECTOR position(0.0f, 0.0f, 0.0f), target(0.0f, 0.0f, 0.0f);
        float roll = 0.0f, unused_roll = 0.0f, unused_fov = 0.0f;
        ComputePathPos(anim_time, camera->GetPath(), position, roll, fov);
        ComputePathPos(anim_time, camera->GetTargetPath(), target, unused_roll, unused_fov);
        SetCameraMatrix(position, target, roll * DEGREES_TO_RADIANS);
    } else {
        SetCameraMatrix(info->camera_position, info->camera_rotation);
    }
    // A client area without width keeps the aspect of the last one that had a size.
    if (info->client_rect.right > 0 && info->client_rect.bottom > 0)
        last_aspect = float(info->client_rect.bottom) / float(info->client_rect.right);
    gxMCurrent(GXM_PROJ);
    gxMSetIdentity();
    gxMProj(fov * (1.0f / 360.0f) * TWO_PI, last_aspect, NEAR_PLANE, FAR_PLANE);
}

void CInterface::RenderDragBox(unsigned long view, float scale, unsigned long color, _D3DVECTOR* box)
{
    if (view > 2 || !box) return;
    gxiSetStateValue(GX_RS_ALPHABLENDENABLE, 1);
    gxiSetStateValue(GX_RS_SRCBLEND, BM_SRCALPHA);
    gxiSetStateValue(GX_RS_DESTBLEND, BM_INVSRCALPHA);
    gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxAlphaOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxiSetStageValue(1, GX_TSS_COLOROP, OP_DISABLE);
    gxTexture(brush_texture, 0);

    const float ex = std::fabs(box[1].x - box[0].x);
    const float ey = std::fabs(box[4].y - box[0].y);
    const float ez = std::fabs(box[3].z - box[0].z);
    struct Edge {
        int from, to;
        float extent;
    };
    // clang-format off
    const Edge top[4] = {{0, 1, ex}, {1, 2, ez}, {2, 3, ex}, {3, 0, ez}};
    const Edge front[4] = {{3, 2, ex}, {2, 6, ey}, {6, 7, ex}, {7, 3, ey}};
    const Edge left[4] = {{2, 1, ez}, {1, 5, ey}, {5, 6, ez}, {6, 2, ey}};
    // clang-format on
    const Edge* edges = view == 0 ? top : view == 1 ? front : left;

    gxBeginIndexed(VT_XYZ | VT_DIFFUSE | VT_TEX1, PT_LINE_LIST);
    if (gxReserve(8, 8) == 0) {
        const uint32_t c = uint32_t(color);
        for (int i = 0; i < 4; ++i) {
            const _D3DVECTOR& a = box[edges[i].from];
            const _D3DVECTOR& b = box[edges[i].to];
            std::memcpy(gxvPtr + gxvFvfOffsets[GXO_DIFF], &c, 4);
            gxUV(0.0f, BOX_TEXTURE_ROW);
            gxXYZ(a.x, a.y, a.z);
            std::memcpy(gxvPtr + gxvFvfOffsets[GXO_DIFF], &c, 4);
            gxUV(edges[i].extent * BOX_TEXTURE_STEP * scale, BOX_TEXTURE_ROW);
            gxXYZ(b.x, b.y, b.z);
        }
        for (uint16_t i = 0; i < 8; ++i) gxIndex(i);
    }
    gxEnd(0);
    gxiSetStateValue(GX_RS_ALPHABLENDENABLE, 0);
    gxiSetStateValue(GX_RS_SRCBLEND, BM_ONE);
    gxiSetStateValue(GX_RS_DESTBLEND, BM_ZERO);
}

void CInterface::DrawLine3D(_D3DVECTOR start, _D3DVECTOR end, unsigned long start_color, unsigned long end_color)
{
    gxBegin(PT_LINE_LIST, VT_XYZ | VT_DIFFUSE);
    const uint32_t c0 = uint32_t(start_color), c1 = uint32_t(end_color);
    std::memcpy(gxvPtr + gxvFvfOffsets[GXO_DIFF], &c0, 4);
    gxXYZ(start.x, start.y, start.z);
    std::memcpy(gxvPtr + gxvFvfOffsets[GXO_DIFF], &c1, 4);
    gxXYZ(end.x, end.y, end.z);
    gxEnd(0);
}
