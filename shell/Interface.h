#pragma once
// CInterface: the editor controller, reached through the global `theInterface`.
//
// Only the members that the lower subsystems read so far are here; the controller's states, views, cameras
// and settings join this class with the shell's own code. It is Qt-free and can be constructed without a
// window, so tests set one up directly.

#include "foundation/SpecialMath.h"

#include <cstdint>

class TextureDlg;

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
};

extern CInterface* theInterface;
