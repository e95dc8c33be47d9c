#pragma once
// CInterface: the editor controller, reached through the global `theInterface`.
//
// Only the members that the lower subsystems read so far are here; the controller's states, views, cameras
// and settings join this class with the shell's own code. It is Qt-free and can be constructed without a
// window, so tests set one up directly.

#include "foundation/SpecialMath.h"

#include <cstdint>

class TextureDlg;
class EntityDlg;
class EntityParser;

class CInterface {
public:
    CInterface() = default;
    virtual ~CInterface() = default;

    // The editor's global texture lock: when set, Brush::Move and Brush::Rotate treat every textured
    // surface as texture-locked.
    unsigned char texture_lock = 0;
    // The texture window (material library); null until the tool windows exist.
    TextureDlg* texture_dlg = nullptr;
    // Where the last entity was put (Entity::SetPosition writes it).
    _D3DVECTOR last_entity_position = {0.0f, 0.0f, 0.0f};
    // Set while the clip box is active: entities hidden by it count as hidden only then.
    unsigned char clip_active = 0;
    // When set, the solid view draws `border_texture` over every textured surface.
    unsigned char show_texture_border = 0;
    uint32_t border_texture = 0xFFFFFFFF;

    // ----- read and written by the scene -----------------------------------------------------------------
    // The box around the selection (corner order of Brush::bbox) and whether the user is editing it.
    _D3DVECTOR selection_box[8] = {};
    unsigned char selection_box_active = 0;
    // Centre of rotations and flips of the selection.
    _D3DVECTOR selection_pivot = {0.0f, 0.0f, 0.0f};
    // The entity window; null until the tool windows exist.
    EntityDlg* entity_dlg = nullptr;
    // The entity definitions the entity page shows; null until the controller reads them.
    EntityParser* entity_parser = nullptr;
    // The editor state and its two predecessors; undo pushes them down and sets 0 or 3.
    uint32_t editor_state = 0;
    uint32_t old_editor_state = 0;
    uint32_t older_editor_state = 0;
    // Picking and cloning leave groups out while set.
    unsigned char ignore_groups = 0;
    int selected_cross_vertex = -1;
    unsigned char show_brushes = 1;
    unsigned char show_portals = 1;
    unsigned char show_occluders = 1;
    unsigned char project_file_need_save = 0;
    // The undo bound ("UndoStates"): a buffer holds at most undo_states + 1 actions.
    int undo_states = 20;
    _D3DVECTOR clip_box[8] = {};

    // Called after every change of the undo buffers; nothing to do until an undo list is shown.
    virtual void UpdateUndoBuffer() {}
    // The active view shows the cursor of the current editor state again.
    virtual void ChangeCursor() {}
    virtual void RedrawAllViews() {}
    // The status bar's "Brushes: n   Entities: m" pane.
    virtual void SetCountText() {}
    // Sets show_portals and hides (or shows) every portal brush.
    void ShowPortals(unsigned char show);
};

extern CInterface* theInterface;
// Set while the shared vertices of the selection are shown: picking then rebuilds the shared-vertex lists.
extern unsigned char show_sel_wire;
