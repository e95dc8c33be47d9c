// Drawing of one view into its rectangle of the shared back buffer: background, grid, scene, overlays,
// caption and the frame of the active view, then the copy of that rectangle to the screen.

#include "shell/Interface.h"

#include "platform/TextPainter.h"
#include "platform/sw/SwDevice.h"
#include "platform/sw/SwSurface.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/MainFrame.h"
#include "shell/PerspectiveView.h"
#include "shell/ViewInfo.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t EXTRUDABLE_COLOR = 0x00FF0000;
constexpr uint32_t SELECTION_BOX_COLOR = 0xFFFF0000;
constexpr uint32_t DRAG_BOX_COLOR = 0xFF00FF00;
constexpr uint32_t CORDON_BOX_COLOR = 0xFFFFFF00;
constexpr uint32_t CLIP_BOX_COLOR = 0xFF00FFFF;
constexpr uint32_t CAPTION_COLOR = 0x00FFFFFF;
constexpr uint32_t FRAME_COLOR = 0x00FFFFFF;
constexpr uint32_t ORBIT_FRAME_COLOR = 0x0000FF00;

const char* const CAPTIONS[4] = {"Top (X/Z)", "Front (X/Y)", "Left (Z/Y)", "Perspective"};

void RestoreIfLost(GxSurface* surface)
{
    if (surface && surface->IsLost() != bh::sw::SW_OK) surface->Restore();
}

// The first grid line's offset from the rectangle's edge for a pan offset `position` and a step.
int FirstLineOffset(int position, int step)
{
    int offset = ((position / step) + 1) * step - position;
    if (position < 0) offset -= step;
    return offset;
}

// A one-pixel frame just inside `r` on X8R8G8B8 pixels, clipped to the image.
void FrameRect(uint8_t* bits, int32_t pitch, int32_t width, int32_t height, const RECT& r, uint32_t rgb)
{
    const uint32_t pixel = 0xFF000000u | rgb;
    auto put = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::memcpy(bits + size_t(y) * size_t(pitch) + size_t(x) * 4, &pixel, 4);
    };
    if (r.right <= r.left || r.bottom <= r.top) return;
    for (int32_t x = r.left; x < r.right; ++x) put(x, r.top), put(x, r.bottom - 1);
    for (int32_t y = r.top; y < r.bottom; ++y) put(r.left, y), put(r.right - 1, y);
}

}  // namespace

void CInterface::RedrawAllViews()
{
    for (unsigned long view = 0; view < 4; ++view) RedrawView(view);
}

void CInterface::RedrawOrthoViews()
{
    for (unsigned long view = 0; view < 3; ++view) RedrawView(view);
}

void CInterface::BeginViewUpdate()
{
    ++view_update_depth;
}

void CInterface::EndViewUpdate()
{
    if (view_update_depth == 0 || --view_update_depth > 0) return;
    const unsigned views = views_to_redraw;
    views_to_redraw = 0;
    for (unsigned long view = 0; view < 4; ++view)
        if (views & (1u << view)) RedrawView(view);
}

void CInterface::RedrawView(unsigned long view)
{
    if (view_update_depth > 0) {
        if (view <= 3) views_to_redraw |= 1u << view;
        return;
    }
    if (compilation_active || !world || !gxiGetFrontBuffer() || view > 3) return;
    VIEWINFO* info = GetViewInfo(view);
    ViewWindow* window = GetViewWindow(view);
    if (!info || !window) return;
    GxSurface* front = gxiGetFrontBuffer();
    RestoreIfLost(front);
    RestoreIfLost(gxiGetBackBuffer());
    RestoreIfLost(gxvZBuffer);
    front->SetClipper(clipper[view]);
    info->client_rect = window->GetClientRect();
    info->window_rect = window->GetWindowRect();
    gxBgColor(view == 3 ? bg_color_3D_view : bg_color_vire_view);
    const RECT r = info->window_rect;
    if (r.Width() < 2 || r.Height() < 2) return;

    gxSetViewport(uint32_t(r.left), uint32_t(r.top), uint32_t(r.Width()), uint32_t(r.Height()));
    gxBeginFrame();
    if (view <= 2) {
        gxiSetStateValue(GX_RS_ZENABLE, 0);
        // The grid's colours carry no alpha: blending or alpha testing left on by the last view drawn (the
        // perspective view's see-through brushes) would make every line vanish.
        gxAlphaBlend(BM_ONE, BM_ZERO);
        gxAlphaTest(CF_NONE, 0);
        int step = info->zoom_in == 1 ? grid_size / info->zoom_out : info->zoom_in * grid_size;
        if (step == 0) step = 1;
        gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
        DrawGrid(r, info->view_position, step);
        gxiSetStateValue(GX_RS_ZENABLE, 1);
    }
    SetMatrices(view);
    const float scale = info->zoom_in == 1 ? 1.0f / float(info->zoom_out) : float(info->zoom_in);
    DrawScene(view, scale);
    if (gxvD3DDevice) gxvD3DDevice->EndScene();
    DrawCaptionAndFrame(view, *info);
    // The frame shrank window_rect by one pixel: grown back, it is the view's rectangle again, which a view
    // at the screen's edge must not pass (the blit refuses rectangles outside its surfaces).
    GxSurface* back = gxiGetBackBuffer();
    const bh::sw::SwRect rect{std::max(info->window_rect.left - 1, 0), std::max(info->window_rect.top - 1, 0),
                              std::min(info->window_rect.right + 1, int32_t(back->Width())),
                              std::min(info->window_rect.bottom + 1, int32_t(back->Height()))};
    if (rect.right > rect.left && rect.bottom > rect.top) front->Blt(&rect, back, &rect, bh::sw::SW_BLT_WAIT);
}

void CInterface::DrawScene(unsigned long view, float scale)
{
    // Entities and their connection lines first: the brushes drawn after them cover what lies behind walls
    // in the perspective view, and the flat views show wire over wire in this order.
    world->RenderEntities(int(view));
    RenderConnectionLines();
    world->RenderBrushes(uint32_t(view));
    world->RenderCameraPosition(int(view));
    if (editor_state == ES_EXTRUDABLE && ex_point_count > 0) {
        gxBegin(PT_LINE_STRIP, VT_XYZ | VT_DIFFUSE);
        const int count = std::min(ex_point_count, 256);
        if (gxReserve(uint32_t(count), 0) == 0) {
            for (int i = 0; i < count; ++i) {
                std::memcpy(gxvPtr + gxvFvfOffsets[GXO_DIFF], &EXTRUDABLE_COLOR, 4);
                gxXYZ(ex_point[i].x, ex_point[i].y, ex_point[i].z);
            }
        }
        gxEnd(0);
    }
    RenderSOVertices(view, scale);
    if (selection_box_active && editor_state != ES_VERTEX && editor_state != ES_VERTEX_MOVE)
        RenderDragBox(view, scale, SELECTION_BOX_COLOR, selection_box);
    if (drag_box_active && view == active_view) RenderDragBox(view, scale, DRAG_BOX_COLOR, drag_box);
    if (cordon_active) RenderDragBox(view, scale, CORDON_BOX_COLOR, cordon_box);
    if (clip_active) RenderDragBox(view, scale, CLIP_BOX_COLOR, clip_box);
    if (view == 3 && editor_state == ES_TERRAIN) world->RenderTerrainBrush(terrain_modifier, last_position);
}

void CInterface::DrawCaptionAndFrame(unsigned long view, VIEWINFO& info)
{
    GxSurface* back = gxiGetBackBuffer();
    if (!back) return;
    bh::sw::SwSurfaceDesc desc{};
    if (back->Lock(nullptr, &desc, bh::sw::SW_LOCK_WAIT) != bh::sw::SW_OK) return;
    const int32_t width = int32_t(back->Width()), height = int32_t(back->Height());
    if (bh::TextPainter* painter = bh::GetTextPainter())
        painter->DrawText(desc.bits, desc.pitch, width, height, info.window_rect.left + 3, info.window_rect.top + 2,
                          CAPTIONS[view], CAPTION_COLOR);
    if (view == active_view) {
        const bool orbit = view == 3 && thePerspectiveView && thePerspectiveView->special_camera_rotation;
        const uint32_t colour = orbit ? ORBIT_FRAME_COLOR : FRAME_COLOR;
        FrameRect(desc.bits, desc.pitch, width, height, info.window_rect, colour);
        info.window_rect = RECT{info.window_rect.left + 1, info.window_rect.top + 1, info.window_rect.right - 1,
                                info.window_rect.bottom - 1};
        FrameRect(desc.bits, desc.pitch, width, height, info.window_rect, colour);
    }
    back->Unlock(nullptr);
}

void CInterface::DrawOrthoLine(float x0, float y0, float x1, float y1, uint32_t color)
{
    // One line of the open grid batch: two pre-transformed vertices at depth 0 with reciprocal w 0.5.
    for (int i = 0; i < 2; ++i) {
        std::memcpy(gxvPtr + gxvFvfOffsets[GXO_DIFF], &color, 4);
        gxUV(0.0f, 0.0f);
        gxRHW(0.5f);
        gxXYZ(i == 0 ? x0 : x1, i == 0 ? y0 : y1, 0.0f);
    }
}

void CInterface::DrawGrid(RECT rectangle, CPoint position, int step)
{
    if (step <= 0) return;
    const RECT& r = rectangle;
    // The lines of each colour go to the device as one line list, in the order they are drawn one by one:
    // lines are independent, so the pixels are those of one batch per line, at a fraction of the calls.
    const int steps[2] = {step, step * 8};
    for (int pass = 0; pass < 2; ++pass) {
        const int s = steps[pass];
        const uint32_t colour = view_grid_color[pass];
        const int first_x = r.left + FirstLineOffset(position.x, s);
        const int first_y = r.top + FirstLineOffset(position.y, s);
        const int columns = first_x < r.right ? (r.right - first_x + s - 1) / s : 0;
        const int rows = first_y < r.bottom ? (r.bottom - first_y + s - 1) / s : 0;
        gxBegin(PT_LINE_LIST, VT_XYZRHW | VT_DIFFUSE | VT_TEX1);
        if (gxReserve(uint32_t(2 * (columns + rows)), 0) == 0) {
            for (int x = first_x; x < r.right; x += s)
                DrawOrthoLine(float(x), float(r.top), float(x), float(r.bottom), colour);
            for (int y = first_y; y < r.bottom; y += s)
                DrawOrthoLine(float(r.left), float(y), float(r.right), float(y), colour);
        }
        gxEnd(0);
    }
    gxBegin(PT_LINE_LIST, VT_XYZRHW | VT_DIFFUSE | VT_TEX1);
    if (gxReserve(4, 0) == 0) {
        if (-position.x >= 0 && -position.x <= r.right)
            DrawOrthoLine(float(r.left - position.x), float(r.top), float(r.left - position.x), float(r.bottom),
                          view_grid_color[2]);
        if (-position.y >= 0 && -position.y <= r.bottom)
            DrawOrthoLine(float(r.left), float(r.top - position.y), float(r.right), float(r.top - position.y),
                          view_grid_color[2]);
    }
    gxEnd(0);
}

void CInterface::SetActiveView(unsigned long view)
{
    active_view = view;
    if (theMainFrame) theMainFrame->SetActivePaneOfView(view);
    SetInfoText();
}
