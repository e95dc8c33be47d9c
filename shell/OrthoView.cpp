/*
 * Translates the window events of the three orthographic panes into calls on the shared
 * controller, theInterface. The base class does all the work and passes on its view number, 0, 1
 * or 2, which the derived classes supply while registering themselves in a global pointer. Moving
 * the mouse over a pane makes it the active view before the movement is forwarded. Without a
 * controller the events do nothing.
 */
#include "shell/OrthoView.h"

#include "platform/KeyState.h"
#include "shell/Interface.h"
#include "shell/ViewWindow.h"

// Set by each view's constructor and cleared by its destructor; they do not own the views.
CTopView* theTopView = nullptr;
CFrontView* theFrontView = nullptr;
CLeftView* theLeftView = nullptr;

namespace {
constexpr float TWO_PI = 6.283185307179586f;
}

COrthoView::COrthoView(unsigned long view, int w, int h) : view_number(view)
{
    // Integer arithmetic: a pane of 800 by 600 starts at (-500, -300), an eighth of the width
    // beyond the centred position.
    viewinfo.view_position = CPoint(-w / 2 - w / 8, -h / 2);
}

void COrthoView::OnDraw()
{
    if (theInterface) theInterface->RedrawView(view_number);
}

void COrthoView::OnMouseMove(uint32_t flags, CPoint point)
{
    if (!theInterface) return;
    if (theInterface->active_view != view_number) {
        const unsigned long previous = theInterface->active_view;
        theInterface->SetActiveView(view_number);
        // The pane just left is redrawn too, since it is no longer the active one.
        theInterface->RedrawView(previous);
        theInterface->RedrawView(view_number);
    }
    theInterface->MouseMove(flags, point);
}

void COrthoView::OnMouseWheel(uint32_t flags, int delta, CPoint point)
{
    (void)point;
    if (!theInterface) return;
    // Ctrl is tested first, so Ctrl with Shift rotates by 90 degrees and does not change the grid.
    if (flags & MK_CONTROL) {
        const int degrees = (flags & MK_SHIFT) ? 90 : theInterface->rotation_angle;
        const float angle = TWO_PI / 360.0f * float(degrees);
        theInterface->RotateBrush(delta < 0 ? -angle : angle);
    } else if (flags & MK_SHIFT) {
        theInterface->GridSize(delta);
    } else {
        theInterface->ZoomView(delta);
    }
}

void COrthoView::OnLButtonDown(uint32_t flags, CPoint point)
{
    if (!theInterface) return;
    // Capture keeps the drag's events coming when the pointer leaves the pane.
    if (window) window->SetCapture();
    theInterface->MouseLeftButtonDown(flags, point);
    OnSetCursor();
}

void COrthoView::OnLButtonUp(uint32_t flags, CPoint point)
{
    if (!theInterface) return;
    // Read before the controller handles the release, which could change the flag.
    if (window && theInterface->mouse_release) window->ReleaseCapture();
    theInterface->MouseLeftButtonUp(flags, point);
    OnSetCursor();
}

void COrthoView::OnMButtonDown(uint32_t flags, CPoint point)
{
    if (!theInterface) return;
    if (flags & MK_CONTROL) {
        theInterface->FlipHorizontally();
        return;
    }
    if (window) window->SetCapture();
    theInterface->MouseMiddleButtonDown(flags, point);
    OnSetCursor();
}

void COrthoView::OnMButtonUp(uint32_t flags, CPoint point)
{
    if (!theInterface || (flags & MK_CONTROL)) return;
    theInterface->MouseMiddleButtonUp(flags, point);
    if (window) window->ReleaseCapture();
    OnSetCursor();
}

void COrthoView::OnRButtonDown(uint32_t flags, CPoint point)
{
    if (theInterface) theInterface->MouseRightButtonDown(flags, point);
}

void COrthoView::OnRButtonUp(uint32_t flags, CPoint point)
{
    if (theInterface) theInterface->MouseRightButtonUp(flags, point);
}

void COrthoView::OnSetCursor()
{
    if (theInterface && window) window->SetCursor(theInterface->GetCursor());
}

void COrthoView::OnKeyDown(int vk)
{
    if (vk == VK_SPACE && theInterface) theInterface->Clone();
}

CTopView::CTopView(int w, int h) : COrthoView(0, w, h)
{
    theTopView = this;
}

CTopView::~CTopView()
{
    // If a newer view has registered meanwhile, its pointer must survive.
    if (theTopView == this) theTopView = nullptr;
}

CFrontView::CFrontView(int w, int h) : COrthoView(1, w, h)
{
    theFrontView = this;
}

CFrontView::~CFrontView()
{
    if (theFrontView == this) theFrontView = nullptr;
}

CLeftView::CLeftView(int w, int h) : COrthoView(2, w, h)
{
    theLeftView = this;
}

CLeftView::~CLeftView()
{
    if (theLeftView == this) theLeftView = nullptr;
}
