#include "shell/PerspectiveView.h"

#include "platform/KeyState.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/ViewWindow.h"
#include "windows/TerrainDlg.h"
#include "windows/TextureDlg.h"

#include <algorithm>
#include <cmath>

CPerspectiveView* thePerspectiveView = nullptr;

namespace {

constexpr float TWO_PI = 6.283185307179586f;
constexpr float PI = 3.14159265358979f;
constexpr float LOOK_LIMIT = 0.24722222f * TWO_PI;        // 89 degrees of mouse-look pitch
constexpr float ORBIT_LIMIT = PI / 2.0f * 89.0f / 90.0f;  // 89 degrees of orbit pitch
constexpr float TURN_PER_PIXEL = 0.005f;
constexpr float SLIDE_PER_PIXEL = 1.5f;
constexpr float FLIGHT_STEP = 64.0f;
constexpr float ORBIT_STEP = 2.0f * TWO_PI / 360.0f;
constexpr int ES_DECAL_STATE = 13;
constexpr int ES_TERRAIN_STATE = 14;

bool AltDown()
{
    return GetAsyncKeyState(VK_MENU) != 0;
}

float SafeAcos(float c)
{
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

float Length(const _D3DVECTOR& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// The scene's orbit centre: the selected surface's brush, the selection, else the world origin.
_D3DVECTOR OrbitCentre()
{
    return world ? world->GetSpecialRotationCenter() : _D3DVECTOR(0.0f, 0.0f, 0.0f);
}

// Pitch (x) and yaw (y) that look along unit vector n, in the orbit's and the camera's common rule; false
// (nothing written) when n is vertical and has no heading.
bool HeadingOf(const _D3DVECTOR& n, float& pitch, float& yaw)
{
    const float flat = std::sqrt(n.x * n.x + n.z * n.z);
    if (!(flat > 1e-6f)) return false;
    const _D3DVECTOR h(n.x / flat, 0.0f, n.z / flat);
    yaw = SafeAcos(h.z);
    if (h.x < 0.0f) yaw = -yaw;
    pitch = SafeAcos(DotProduct(h, n));
    if (n.y < 0.0f) pitch = -pitch;
    return true;
}

}  // namespace

CPerspectiveView::CPerspectiveView()
{
    viewinfo.camera_position = _D3DVECTOR(0.0f, 0.0f, -500.0f);
    viewinfo.camera_rotation = _D3DVECTOR(0.0f, 0.0f, 0.0f);
    thePerspectiveView = this;
}

CPerspectiveView::~CPerspectiveView()
{
    if (thePerspectiveView == this) thePerspectiveView = nullptr;
}

void CPerspectiveView::OnDraw()
{
    if (theInterface) theInterface->RedrawView(3);
}

void CPerspectiveView::OnMouseMove(uint32_t flags, CPoint point)
{
    CInterface* c = theInterface;
    if (!c) return;
    if (scaling_decals) {
        if (world) world->ScaleDecal(float(point.x - oldmouse.x), float(point.y - oldmouse.y));
        oldmouse = point;
        return;
    }
    if (c->active_view != 3) {
        const unsigned long previous = c->active_view;
        c->SetActiveView(3);
        c->RedrawView(previous);
        c->RedrawView(3);
    }
    if ((!camera_moving && !camera_rotating) || c->selected_cross_vertex != -1) {
        c->MouseMove(flags, point);
        return;
    }
    const int dx = point.x - oldmouse.x;
    const int dy = point.y - oldmouse.y;
    _D3DVECTOR& rotation = viewinfo.camera_rotation;
    if (camera_moving) {
        if (special_camera_rotation) return;
        _D3DVECTOR direction, up, right;
        c->ComputeCameraVectors(viewinfo.camera_position, rotation, direction, up, right);
        if (dy != 0) viewinfo.camera_position = viewinfo.camera_position - up * (float(dy) * SLIDE_PER_PIXEL);
        if (dx != 0) viewinfo.camera_position = viewinfo.camera_position + right * (float(dx) * SLIDE_PER_PIXEL);
        oldmouse = point;
        c->RedrawView(3);
        c->SetPositionText(point);
        return;
    }
    if (!special_camera_rotation) {
        rotation.x = std::clamp(rotation.x - float(dy) * TURN_PER_PIXEL, -LOOK_LIMIT, LOOK_LIMIT);
        rotation.y -= float(dx) * TURN_PER_PIXEL;
        if (rotation.y > TWO_PI) rotation.y -= TWO_PI;
        if (rotation.y < -TWO_PI) rotation.y += TWO_PI;
        c->RedrawView(3);
    } else {
        special_rotation.x += float(dy) * TURN_PER_PIXEL;
        if (special_rotation.x > PI / 2.0f) special_rotation.x = ORBIT_LIMIT;
        if (special_rotation.x < -PI / 2.0f) special_rotation.x = -ORBIT_LIMIT;
        special_rotation.y += float(dx) * TURN_PER_PIXEL;
        if (special_rotation.y > PI) special_rotation.y -= TWO_PI;
        if (special_rotation.y < -PI) special_rotation.y += TWO_PI;
        RotateCamera();
    }
    oldmouse = point;
    c->SetPositionText(point);
}

void CPerspectiveView::OnMouseWheel(uint32_t flags, int delta, CPoint point)
{
    CInterface* c = theInterface;
    if (!c) return;
    const bool forward = delta >= 0;
    if (c->editor_state == ES_DECAL_STATE && AltDown()) {
        if (world) world->RotateDecal(forward ? -5.0f : 5.0f);
        return;
    }
    if (c->editor_state == ES_TERRAIN_STATE && AltDown()) {
        TERRAIN_MODIFIER& t = c->terrain_modifier;
        if (flags & MK_CONTROL)
            t.intensity = std::max(1.0f, t.intensity + (forward ? 1.0f : -1.0f));
        else
            t.radius = std::max(8.0f, t.radius + (forward ? 8.0f : -8.0f));
        if (c->terrain_modifier_dlg) c->terrain_modifier_dlg->SetCurrentParameters();
        c->RedrawView(3);
        return;
    }
    const float factor = (flags & MK_CONTROL) ? 0.25f : (flags & MK_SHIFT) ? 2.0f : 1.0f;
    _D3DVECTOR direction, up, right;
    c->ComputeCameraVectors(viewinfo.camera_position, viewinfo.camera_rotation, direction, up, right);
    const _D3DVECTOR step = direction * (FLIGHT_STEP * factor);
    viewinfo.camera_position = forward ? viewinfo.camera_position + step : viewinfo.camera_position - step;
    if (special_camera_rotation) PrepareSpecialRotation();
    c->RedrawView(3);
    c->SetPositionText(point);
}

void CPerspectiveView::OnLButtonDown(uint32_t flags, CPoint point)
{
    CInterface* c = theInterface;
    if (!c) return;
    const bool to_controller = (flags & MK_SHIFT) || c->editor_state == ES_PICK_TEXTURE ||
                               ((flags & MK_CONTROL) && c->editor_state != ES_VERTEX) ||
                               c->selected_cross_vertex != -1 || (AltDown() && c->editor_state == ES_DECAL);
    if (to_controller) {
        c->MouseLeftButtonDown(flags, point);
    } else {
        camera_rotating = 1;
        oldmouse = point;
    }
    if (window) window->SetCapture();
}

void CPerspectiveView::OnLButtonUp(uint32_t flags, CPoint point)
{
    CInterface* c = theInterface;
    if (!c) return;
    c->MouseLeftButtonUp(flags, point);
    if (c->selected_cross_vertex == -1) {
        camera_rotating = 0;
        if (window) window->ReleaseCapture();
    } else if (c->mouse_release && window) {
        window->ReleaseCapture();
    }
}

void CPerspectiveView::OnLButtonDblClk(uint32_t flags, CPoint point)
{
    CInterface* c = theInterface;
    if (!c || !(flags & MK_CONTROL) || (flags & MK_SHIFT)) return;
    if (c->editor_state == ES_VERTEX || c->editor_state == ES_DECAL) return;
    c->SelectSurface(point);
    if (c->texture_dlg) c->texture_dlg->RemapSurface(1, 1);
    c->shearing = 0;
    c->RedrawOrthoViews();
}

void CPerspectiveView::OnRButtonDown(uint32_t flags, CPoint point)
{
    CInterface* c = theInterface;
    if (!c) return;
    if (AltDown() && c->editor_state == ES_DECAL) {
        scaling_decals = 1;
        oldmouse = point;
        if (window) window->SetCapture();
    } else if (flags & MK_SHIFT) {
        c->MouseRightButtonDown(flags, point);
    } else if (flags & MK_CONTROL) {
        // The pick ray starts at this view's camera through its own matrices.
        c->SetPickViewport(3);
        if (world) world->CopySurfaceTexture(point);
    } else {
        camera_moving = 1;
        oldmouse = point;
        if (window) window->SetCapture();
    }
}

void CPerspectiveView::OnRButtonUp(uint32_t flags, CPoint point)
{
    if (theInterface) theInterface->MouseRightButtonUp(flags, point);
    camera_moving = 0;
    scaling_decals = 0;
    if (window) window->ReleaseCapture();
}

void CPerspectiveView::OnSetCursor()
{
    if (theInterface && window) window->SetCursor(theInterface->GetCursor());
}

void CPerspectiveView::OnCameraRotation()
{
    special_camera_rotation = !special_camera_rotation;
    if (special_camera_rotation) {
        PrepareSpecialRotation();
        RotateCamera();
    } else if (theInterface) {
        theInterface->RedrawView(3);
    }
}

void CPerspectiveView::PrepareSpecialRotation()
{
    rotation_center = OrbitCentre();
    const _D3DVECTOR d = viewinfo.camera_position - rotation_center;
    const float distance = Length(d);
    // A camera on the centre has no direction to orbit along: the orbit keeps its distance and angles.
    if (!(distance > 1e-6f)) return;
    rotation_vector = _D3DVECTOR(0.0f, 0.0f, distance);
    const _D3DVECTOR n = d * (1.0f / distance);
    float pitch = special_rotation.x, yaw = special_rotation.y;
    if (HeadingOf(n, pitch, yaw)) special_rotation.x = pitch, special_rotation.y = yaw;
}

void CPerspectiveView::RotateCamera()
{
    Quaternion pitch, yaw;
    pitch.from_rotation(_D3DVECTOR(1.0f, 0.0f, 0.0f), special_rotation.x);
    yaw.from_rotation(_D3DVECTOR(0.0f, -1.0f, 0.0f), special_rotation.y);
    _D3DMATRIX m;
    gxMMultiply(pitch.to_matrix(), yaw.to_matrix(), m);
    m._41 = rotation_center.x, m._42 = rotation_center.y, m._43 = rotation_center.z;
    D3DVECTOR position;
    gxMTransform(m, rotation_vector, position);
    viewinfo.camera_position = position;

    const _D3DVECTOR towards = rotation_center - position;
    const float length = Length(towards);
    if (length > 1e-6f) {
        float look_pitch = 0.0f, look_yaw = 0.0f;
        if (HeadingOf(towards * (1.0f / length), look_pitch, look_yaw)) {
            // The camera's yaw turns the other way round from the orbit's heading.
            viewinfo.camera_rotation.y = -look_yaw;
            viewinfo.camera_rotation.x = look_pitch;
        }
    }
    if (theInterface) theInterface->RedrawView(3);
}

void CPerspectiveView::OnRotateLeft()
{
    if (!special_camera_rotation) return;
    special_rotation.y += ORBIT_STEP;
    if (special_rotation.y > PI) special_rotation.y -= TWO_PI;
    RotateCamera();
}

void CPerspectiveView::OnRotateRight()
{
    if (!special_camera_rotation) return;
    special_rotation.y -= ORBIT_STEP;
    if (special_rotation.y < -PI) special_rotation.y += TWO_PI;
    RotateCamera();
}

void CPerspectiveView::OnRotateUp()
{
    if (!special_camera_rotation) return;
    special_rotation.x += ORBIT_STEP;
    if (special_rotation.x >= PI / 2.0f) special_rotation.x = ORBIT_LIMIT;
    RotateCamera();
}

void CPerspectiveView::OnRotateDown()
{
    if (!special_camera_rotation) return;
    special_rotation.x -= ORBIT_STEP;
    if (special_rotation.x <= -PI / 2.0f) special_rotation.x = -ORBIT_LIMIT;
    RotateCamera();
}
