#pragma once
// A surface: the primary surface (the screen), an off-screen render target, a flip chain's back buffer, a
// z-buffer, or one level of a texture (with its further mip levels and, for a cube map, its other faces
// attached). Memory is zero-filled when created; rows are `pitch` bytes apart (width x bytes per pixel,
// rounded up to 4, plus the configuration's padding).
//
// Attachments: a mip level holds the next smaller level (GetAttachedSurface with SW_CAPS2_MIPMAPSUBLEVEL);
// a cube map's top surface is the positive-X face and holds the other five faces (SW_CAPS2_CUBEMAP plus the
// face bit), each with its own mip levels; a flip chain's primary holds its back buffer (SW_CAPS_BACKBUFFER);
// a render target holds the z-buffer given to AddAttachedSurface (SW_CAPS_ZBUFFER).
//
// A z-buffer keeps one float depth and one stencil byte per pixel whatever depth its format announces, and
// cannot be locked (SW_E_UNSUPPORTED).

#include "platform/sw/SwObject.h"
#include "platform/sw/SwTypes.h"

#include <cstdint>
#include <vector>

namespace bh::sw {

class SwClipper;
class SwDirectDraw;

class SwSurface : public SwObject {
public:
    // Locks the whole surface (`rect` null) or a rectangle of it and fills `desc` (size, pitch, format,
    // caps; `bits` = the first byte of the rectangle). SW_E_LOCKED when locked already, SW_E_SURFACE_LOST
    // while lost, SW_E_INVALID for a rectangle outside the surface, SW_E_UNSUPPORTED for a z-buffer.
    int Lock(const SwRect* rect, SwSurfaceDesc* desc, uint32_t flags);
    // SW_E_NOT_LOCKED without a lock. Unlocking a texture level makes the device see its new texels.
    int Unlock(const SwRect* rect);
    int GetSurfaceDesc(SwSurfaceDesc* desc) const;
    int GetPixelFormat(SwPixelFormat* format) const;

    // The attached surface whose caps include all bits of `caps` (see above), with a new reference for the
    // caller; SW_E_NOT_FOUND when there is none.
    int GetAttachedSurface(const SwSurfaceCaps& caps, SwSurface** attached);
    // Attaches a z-buffer of the same size to a render target (SW_E_INVALID otherwise; SW_E_LOCKED when one
    // is attached already).
    int AddAttachedSurface(SwSurface* zbuffer);
    int DeleteAttachedSurface(uint32_t flags, SwSurface* zbuffer);

    // Primary surfaces only: the clipper that confines blits (null removes it).
    int SetClipper(SwClipper* clipper);
    int GetClipper(SwClipper** clipper);

    // Copies `src_rect` of `src` (null: whole) to `dst_rect` of this surface (null: whole). Both rectangles
    // must have the same size and the formats the same bytes per pixel (SW_E_UNSUPPORTED otherwise: no
    // stretching or conversion). On a primary surface with a clipper the copy is confined to the clipper's
    // window and the present host is told; SW_E_SURFACE_LOST when either surface is lost.
    int Blt(const SwRect* dst_rect, SwSurface* src, const SwRect* src_rect, uint32_t flags);
    // Flip chain primary: exchanges the front and back memory and presents the whole screen.
    int Flip(SwSurface* target, uint32_t flags);

    // SW_OK, or SW_E_SURFACE_LOST while lost.
    int IsLost() const;
    // Gives a lost surface back its memory (zero-filled, as video memory would come back).
    int Restore();

    // ---- For the device and for tests ----
    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    int32_t Pitch() const { return pitch; }
    const SwPixelFormat& Format() const { return format; }
    const SwSurfaceCaps& Caps() const { return caps; }
    bool IsLocked() const { return is_locked; }
    bool IsLostNow() const { return is_lost; }
    // Raw access; each first runs every queued draw (SwRenderQueue), so what is read is what was drawn.
    uint8_t* Bits();
    const uint8_t* Bits() const;
    float* Depth();
    uint8_t* Stencil();
    // The same memory without flushing, for the device's own drawing.
    uint8_t* RawBits() { return memory.data(); }
    float* RawDepth() { return depth.data(); }
    uint8_t* RawStencil() { return stencil.data(); }
    SwSurface* AttachedZBuffer() const { return zbuffer; }
    SwSurface* NextLevel() const { return next_level; }
    SwSurface* Face(uint32_t face) const;  // 0 this surface (+X), 1..5 -X +Y -Y +Z -Z; null when none
    uint32_t LevelCount() const;           // this level and all smaller ones attached below it
    bool IsCubeMap() const { return (caps.caps2 & SW_CAPS2_CUBEMAP) != 0; }
    void MarkLost() { is_lost = true; }

    // Texels of this level as 0xAARRGGBB, rows top-down, no padding, rebuilt after the level was written
    // through a lock. Channels the format lacks read 255.
    const uint32_t* Texels();
    // Counts every unlock after a write (and every draw or clear into a texture used as a render target), so
    // that samplers can tell new texels from old.
    uint64_t Version() const { return version; }
    void MarkWritten() { ++version; }

private:
    friend class SwDirectDraw;
    SwSurface(SwDirectDraw* owner, const SwSurfaceDesc& desc, uint32_t padding);
    ~SwSurface() override;

    void Allocate();
    void Revive();
    void DecodeTexels();

    SwDirectDraw* owner;
    uint32_t width, height;
    int32_t pitch;
    uint32_t texture_stage;
    SwPixelFormat format;
    SwSurfaceCaps caps;
    uint32_t padding;
    std::vector<uint8_t> memory;
    std::vector<float> depth;
    std::vector<uint8_t> stencil;
    bool is_locked = false;
    bool is_lost = false;
    bool lock_writes = false;
    uint64_t version = 0;
    uint64_t texels_version = ~uint64_t(0);
    std::vector<uint32_t> texels;
    SwSurface* next_level = nullptr;   // owned reference
    SwSurface* faces[5] = {};          // cube map top only: owned references to -X +Y -Y +Z -Z
    SwSurface* back_buffer = nullptr;  // flip chain primary only: owned reference
    SwSurface* zbuffer = nullptr;      // owned reference
    SwClipper* clipper = nullptr;      // owned reference
};

}  // namespace bh::sw
