#pragma once
// The three orthographic views: CTopView (view 0, X/Z), CFrontView (view 1, X/Y), CLeftView (view 2, Z/Y).
// Each holds its navigation record and forwards the mouse and keys of its window to the controller; the
// three behave alike and differ only in their view number. Qt-free: the view widget calls these handlers
// with client positions in device pixels and the mouse flags of platform/KeyState.h.

#include "platform/Point.h"
#include "shell/ViewInfo.h"

#include <cstdint>

class ViewWindow;

class COrthoView {
public:
    // `w` x `h`: the initial pane size; the editor re-centres every view at start-up.
    COrthoView(unsigned long view, int w, int h);
    virtual ~COrthoView() = default;

    unsigned long ViewNumber() const { return view_number; }

    void OnDraw();
    void OnMouseMove(uint32_t flags, CPoint point);
    // `delta`: wheel steps, positive for a forward turn.
    void OnMouseWheel(uint32_t flags, int delta, CPoint point);
    void OnLButtonDown(uint32_t flags, CPoint point);
    void OnLButtonUp(uint32_t flags, CPoint point);
    void OnMButtonDown(uint32_t flags, CPoint point);
    void OnMButtonUp(uint32_t flags, CPoint point);
    void OnRButtonDown(uint32_t flags, CPoint point);
    void OnRButtonUp(uint32_t flags, CPoint point);
    void OnSetCursor();
    void OnKeyDown(int vk);

    VIEWINFO viewinfo;
    ViewWindow* window = nullptr;  // not owned; null until the widget exists

private:
    unsigned long view_number;
};

class CTopView : public COrthoView {
public:
    CTopView(int w, int h);
    ~CTopView() override;
};

class CFrontView : public COrthoView {
public:
    CFrontView(int w, int h);
    ~CFrontView() override;
};

class CLeftView : public COrthoView {
public:
    CLeftView(int w, int h);
    ~CLeftView() override;
};

extern CTopView* theTopView;
extern CFrontView* theFrontView;
extern CLeftView* theLeftView;
