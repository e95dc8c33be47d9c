#pragma once
// CPerspectiveView (view 3): the perspective camera. It flies its camera itself (mouse-look with the left
// button, sliding with the right, flight with the wheel, an orbit about a centre the scene chooses) and
// forwards the rest to the controller. Qt-free, like the orthographic views.

#include "foundation/SpecialMath.h"
#include "platform/Point.h"
#include "shell/ViewInfo.h"

#include <cstdint>

class ViewWindow;

class CPerspectiveView {
public:
    CPerspectiveView();
    virtual ~CPerspectiveView();

    void OnDraw();
    void OnMouseMove(uint32_t flags, CPoint point);
    // `delta`: wheel steps, positive (or 0) for a forward turn.
    void OnMouseWheel(uint32_t flags, int delta, CPoint point);
    void OnLButtonDown(uint32_t flags, CPoint point);
    void OnLButtonUp(uint32_t flags, CPoint point);
    // The second press of a double click: with Ctrl and without Shift, outside vertex and decal editing, the
    // surface under the point is selected and takes the material page's mapping and material.
    void OnLButtonDblClk(uint32_t flags, CPoint point);
    void OnRButtonDown(uint32_t flags, CPoint point);
    void OnRButtonUp(uint32_t flags, CPoint point);
    void OnSetCursor();

    // Orbit mode (Q) and its steps (arrow keys, only while the orbit is on).
    void OnCameraRotation();
    void OnRotateLeft();
    void OnRotateRight();
    void OnRotateUp();
    void OnRotateDown();

    // Aims the orbit at the scene's orbit centre from the camera's position. A camera standing on the
    // centre keeps the orbit as it was (there is no direction to orbit along).
    void PrepareSpecialRotation();
    // Places the camera on the orbit and turns it towards the centre.
    void RotateCamera();

    VIEWINFO viewinfo;
    unsigned char camera_moving = 0;
    unsigned char camera_rotating = 0;
    unsigned char special_camera_rotation = 0;
    _D3DVECTOR special_rotation = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR rotation_center = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR rotation_vector = {0.0f, 0.0f, 0.0f};
    CPoint oldmouse;
    unsigned char scaling_decals = 0;
    ViewWindow* window = nullptr;  // not owned
};

extern CPerspectiveView* thePerspectiveView;
