/*
 * Keeps a surface's pixels, or its depth and stencil values, in plain vectors and carries out
 * locking, copying, flipping, attaching and restoring on them. Paths that hand out or change
 * pixels first flush the render queues, so that drawing already asked for lands before the caller
 * looks or writes. Writes raise a version counter, and the decoded texel copy is rebuilt when its
 * own version no longer matches. Attached surfaces and the clipper are held by reference and
 * released with the surface. The steps that can be made to fail through SwSystem ask it before
 * they change anything, so a failed call leaves the surface as it was.
 */
#include "platform/sw/SwSurface.h"

#include "platform/sw/SwClipper.h"
#include "platform/sw/SwDirectDraw.h"
#include "platform/sw/SwRenderQueue.h"
#include "platform/sw/SwSystem.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace bh::sw {

namespace {

// Zero stands for a z-buffer, which has no colour bytes; Blt and DecodeTexels test for it.
uint32_t BytesPerPixel(const SwPixelFormat& format)
{
    return (format.flags & SW_PF_ZBUFFER) ? 0 : format.bit_count / 8;
}

// An n-bit channel widened to 8 bits by repeating its bits (31 of 5 bits reads 255, 16 reads 132).
uint32_t Widen(uint32_t value, uint32_t bits)
{
    // Wider channels keep their top 8 bits: 1023 of 10 bits gives 1023 >> 2 = 255.
    if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
    uint32_t wide = value << (8 - bits);
    // For 16 of 5 bits, wide starts at 128 and gains 128 >> 5 = 4, giving 132. A width of 0 would
    // loop forever, so callers must rule it out, as Channel does with its empty mask test.
    for (uint32_t filled = bits; filled < 8; filled += bits) wide |= wide >> filled;
    return wide & 0xFF;
}

// The mask's bits must be contiguous, because its lowest bit gives the shift and its bit count the
// width. Mask 0xF800 gives shift 11 and width 5, so pixel 0x8000 yields 16, widened to 132.
uint32_t Channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0) return 255;
    return Widen((pixel & mask) >> std::countr_zero(mask), uint32_t(std::popcount(mask)));
}

// Empty and inverted rectangles are refused too. The sign and order tests come first, so right and
// bottom are known to be positive when they are cast to unsigned.
bool RectInside(const SwRect& r, uint32_t w, uint32_t h)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= w &&
           uint32_t(r.bottom) <= h;
}

// Cuts r in place and returns whether anything is left; after false, r may be inverted and must
// not be used.
bool Intersect(SwRect& r, const SwRect& with)
{
    r.left = std::max(r.left, with.left);
    r.top = std::max(r.top, with.top);
    r.right = std::min(r.right, with.right);
    r.bottom = std::min(r.bottom, with.bottom);
    return r.left < r.right && r.top < r.bottom;
}

}  // namespace

SwSurface::SwSurface(SwDirectDraw* owner_in, const SwSurfaceDesc& desc, uint32_t padding_in)
    : owner(owner_in),
      width(desc.width),
      height(desc.height),
      pitch(0),
      texture_stage(desc.texture_stage),
      format(desc.format),
      caps(desc.caps),
      padding(padding_in)
{
    owner->AddRef();
    owner->Register(this);
    Allocate();
}

SwSurface::~SwSurface()
{
    SwRelease(next_level);
    for (SwSurface*& face : faces) SwRelease(face);
    SwRelease(back_buffer);
    SwRelease(zbuffer);
    SwRelease(clipper);
    // Unregistering comes before the release, since this may be the last reference keeping the
    // owner alive.
    owner->Unregister(this);
    owner->Release();
}

// A z-buffer gets no colour memory and keeps pitch 0.
void SwSurface::Allocate()
{
    if (format.flags & SW_PF_ZBUFFER) {
        depth.assign(size_t(width) * height, 0.0f);
        stencil.assign(size_t(width) * height, 0);
        return;
    }
    // Rows round up to 4 bytes before padding is added: 3 pixels of 2 bytes take 6, rounded to 8.
    uint32_t row = (width * BytesPerPixel(format) + 3u) & ~3u;
    pitch = int32_t(row + padding);
    memory.assign(size_t(pitch) * height, 0);
}

int SwSurface::Lock(const SwRect* rect, SwSurfaceDesc* desc, uint32_t flags)
{
    SwRenderQueue::FlushAll();
    if (!desc) return SW_E_INVALID;
    if (format.flags & SW_PF_ZBUFFER) return SW_E_UNSUPPORTED;
    if (is_locked) return SW_E_LOCKED;
    if (is_lost) return SW_E_SURFACE_LOST;
    SwRect whole{0, 0, int32_t(width), int32_t(height)};
    const SwRect& area = rect ? *rect : whole;
    if (!RectInside(area, width, height)) return SW_E_INVALID;
    if (SwSystem::Get().ShouldFail(SwStep::LOCK)) return SW_E_FAIL;
    // This resets the whole descriptor, so the surface flag and the pointer have to be set after
    // it.
    GetSurfaceDesc(desc);
    desc->flags |= SW_SD_SURFACE;
    // With pitch 16 and 2 bytes per pixel, a rectangle at left 2, top 3 starts at byte 3 * 16 + 2
    // * 2 = 52.
    desc->bits = memory.data() + size_t(area.top) * size_t(pitch) + size_t(area.left) * BytesPerPixel(format);
    is_locked = true;
    // Remembered for Unlock, which raises the version only after a lock that could write; a
    // read-only lock thus causes no new decoding.
    lock_writes = (flags & SW_LOCK_READONLY) == 0;
    return SW_OK;
}

int SwSurface::Unlock(const SwRect*)
{
    if (!is_locked) return SW_E_NOT_LOCKED;
    if (SwSystem::Get().ShouldFail(SwStep::UNLOCK)) return SW_E_FAIL;
    is_locked = false;
    if (lock_writes) ++version;
    return SW_OK;
}

int SwSurface::GetSurfaceDesc(SwSurfaceDesc* desc) const
{
    if (!desc) return SW_E_INVALID;
    *desc = SwSurfaceDesc{};
    desc->flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PITCH | SW_SD_PIXELFORMAT;
    desc->width = width;
    desc->height = height;
    desc->pitch = pitch;
    desc->format = format;
    desc->caps = caps;
    desc->texture_stage = texture_stage;
    desc->mipmap_count = LevelCount();
    if (caps.caps & SW_CAPS_MIPMAP) desc->flags |= SW_SD_MIPMAPCOUNT;
    return SW_OK;
}

int SwSurface::GetPixelFormat(SwPixelFormat* out) const
{
    if (!out) return SW_E_INVALID;
    *out = format;
    return SW_OK;
}

int SwSurface::GetAttachedSurface(const SwSurfaceCaps& wanted, SwSurface** attached)
{
    if (!attached) return SW_E_INVALID;
    *attached = nullptr;
    if (SwSystem::Get().ShouldFail(SwStep::GET_ATTACHED_SURFACE)) return SW_E_FAIL;
    // The first match in this order wins, and only direct attachments are searched: a level two
    // steps down is reached through the level between.
    SwSurface* candidates[] = {next_level, faces[0], faces[1], faces[2], faces[3], faces[4], back_buffer, zbuffer};
    for (SwSurface* candidate : candidates) {
        if (!candidate) continue;
        if ((candidate->caps.caps & wanted.caps) != wanted.caps) continue;
        if ((candidate->caps.caps2 & wanted.caps2) != wanted.caps2) continue;
        candidate->AddRef();
        *attached = candidate;
        return SW_OK;
    }
    return SW_E_NOT_FOUND;
}

int SwSurface::AddAttachedSurface(SwSurface* z)
{
    if (!z || !(z->format.flags & SW_PF_ZBUFFER) || z->width != width || z->height != height) return SW_E_INVALID;
    if (!(caps.caps & SW_CAPS_3DDEVICE)) return SW_E_INVALID;
    if (zbuffer) return SW_E_LOCKED;
    if (SwSystem::Get().ShouldFail(SwStep::ADD_ATTACHED_SURFACE)) return SW_E_FAIL;
    z->AddRef();
    zbuffer = z;
    return SW_OK;
}

int SwSurface::DeleteAttachedSurface(uint32_t, SwSurface* z)
{
    // A null z detaches whichever z-buffer is attached.
    if (!zbuffer || (z && z != zbuffer)) return SW_E_NOT_FOUND;
    SwRelease(zbuffer);
    return SW_OK;
}

int SwSurface::SetClipper(SwClipper* new_clipper)
{
    if (!(caps.caps & SW_CAPS_PRIMARYSURFACE)) return SW_E_INVALID;
    if (SwSystem::Get().ShouldFail(SwStep::SET_CLIPPER)) return SW_E_FAIL;
    // The new reference is taken before the old one is dropped, so setting the same clipper again
    // cannot destroy it in between.
    if (new_clipper) new_clipper->AddRef();
    SwRelease(clipper);
    clipper = new_clipper;
    return SW_OK;
}

int SwSurface::GetClipper(SwClipper** out)
{
    if (!out) return SW_E_INVALID;
    *out = clipper;
    if (!clipper) return SW_E_NOT_FOUND;
    clipper->AddRef();
    return SW_OK;
}

int SwSurface::Blt(const SwRect* dst_rect, SwSurface* src, const SwRect* src_rect, uint32_t)
{
    SwRenderQueue::FlushAll();
    if (!src || src == this) return SW_E_INVALID;
    if (is_lost || src->is_lost) return SW_E_SURFACE_LOST;
    if (is_locked || src->is_locked) return SW_E_LOCKED;
    uint32_t bpp = BytesPerPixel(format);
    if (bpp == 0 || bpp != BytesPerPixel(src->format)) return SW_E_UNSUPPORTED;
    SwRect src_area = src_rect ? *src_rect : SwRect{0, 0, int32_t(src->width), int32_t(src->height)};
    SwRect dst_area = dst_rect ? *dst_rect : SwRect{0, 0, int32_t(width), int32_t(height)};
    // Equal sizes, with the source checked to be non-empty and inside its surface, let the
    // destination hang over the edges: it is clipped below, not refused.
    if (src_area.right - src_area.left != dst_area.right - dst_area.left ||
        src_area.bottom - src_area.top != dst_area.bottom - dst_area.top)
        return SW_E_UNSUPPORTED;
    if (!RectInside(src_area, src->width, src->height)) return SW_E_INVALID;
    if (SwSystem::Get().ShouldFail(SwStep::BLT)) return SW_E_FAIL;
    // Confine the copy to the surface and, through the clipper, to its window; move the source along.
    SwRect clipped = dst_area;
    SwPresentHost* host = SwSystem::Get().PresentHost();
    SwWindowId window = clipper ? clipper->Window() : 0;
    SwRect window_rect;
    bool inside = Intersect(clipped, SwRect{0, 0, int32_t(width), int32_t(height)});
    if (inside && host && window && host->WindowRect(window, window_rect)) inside = Intersect(clipped, window_rect);
    // A copy that is wholly clipped away succeeds without raising the version or presenting.
    if (!inside) return SW_OK;
    // Offset from destination to source. A destination at left -10 with the source at left 0 gives
    // dx = 10, so the first visible column 0 reads source column 10.
    int32_t dx = src_area.left - dst_area.left, dy = src_area.top - dst_area.top;
    for (int32_t y = clipped.top; y < clipped.bottom; ++y)
        std::memcpy(memory.data() + size_t(y) * pitch + size_t(clipped.left) * bpp,
                    src->memory.data() + size_t(y + dy) * src->pitch + size_t(clipped.left + dx) * bpp,
                    size_t(clipped.right - clipped.left) * bpp);
    ++version;
    if ((caps.caps & SW_CAPS_PRIMARYSURFACE) && host && bpp == 4)
        host->Present(window, clipped, memory.data() + size_t(clipped.top) * pitch + size_t(clipped.left) * 4, pitch);
    return SW_OK;
}

int SwSurface::Flip(SwSurface*, uint32_t)
{
    SwRenderQueue::FlushAll();
    if (!back_buffer) return SW_E_INVALID;
    if (is_lost || back_buffer->is_lost) return SW_E_SURFACE_LOST;
    if (is_locked || back_buffer->is_locked) return SW_E_LOCKED;
    if (SwSystem::Get().ShouldFail(SwStep::FLIP)) return SW_E_FAIL;
    // Swapping the vectors copies no pixels, but pointers taken earlier now address the other
    // surface's memory. Pitch is not exchanged, so both surfaces must share one layout.
    memory.swap(back_buffer->memory);
    ++version;
    ++back_buffer->version;
    SwPresentHost* host = SwSystem::Get().PresentHost();
    if (host && BytesPerPixel(format) == 4)
        host->Present(owner->Window(), SwRect{0, 0, int32_t(width), int32_t(height)}, memory.data(), pitch);
    return SW_OK;
}

uint8_t* SwSurface::Bits()
{
    SwRenderQueue::FlushAll();
    return memory.data();
}

const uint8_t* SwSurface::Bits() const
{
    SwRenderQueue::FlushAll();
    return memory.data();
}

float* SwSurface::Depth()
{
    SwRenderQueue::FlushAll();
    return depth.data();
}

uint8_t* SwSurface::Stencil()
{
    SwRenderQueue::FlushAll();
    return stencil.data();
}

int SwSurface::IsLost() const
{
    return is_lost ? SW_E_SURFACE_LOST : SW_OK;
}

int SwSurface::Restore()
{
    if (!is_lost) return SW_OK;
    if (SwSystem::Get().ShouldFail(SwStep::RESTORE)) return SW_E_FAIL;
    Revive();
    return SW_OK;
}

void SwSurface::Revive()
{
    // Flushed before the fill, so that earlier queued drawing cannot land on the zeroed memory.
    SwRenderQueue::FlushAll();
    if (!is_lost) return;
    // Filling in place keeps sizes and pointers valid; the vectors this kind of surface does not
    // use are empty and stay so.
    std::fill(memory.begin(), memory.end(), uint8_t(0));
    std::fill(depth.begin(), depth.end(), 0.0f);
    std::fill(stencil.begin(), stencil.end(), uint8_t(0));
    is_lost = false;
    ++version;
}

SwSurface* SwSurface::Face(uint32_t face) const
{
    if (face == 0) return const_cast<SwSurface*>(this);
    return face < 6 ? faces[face - 1] : nullptr;
}

uint32_t SwSurface::LevelCount() const
{
    uint32_t count = 1;
    for (const SwSurface* level = next_level; level; level = level->next_level) ++count;
    return count;
}

// The stored version starts at the largest 64-bit value, so the first call decodes. The returned
// pointer holds until a later decode, which may overwrite the texels.
const uint32_t* SwSurface::Texels()
{
    if (texels_version != version) DecodeTexels();
    return texels.data();
}

void SwSurface::DecodeTexels()
{
    texels_version = version;
    // A z-buffer stops after this fill and reads as opaque white.
    texels.assign(size_t(width) * height, 0xFFFFFFFFu);
    uint32_t bpp = BytesPerPixel(format);
    if (bpp == 0) return;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = memory.data() + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            // Bytes are joined lowest first, which handles 3-byte pixels and rows left unaligned
            // by the padding. With red mask 0xF800, green 0x07E0, blue 0x001F and no alpha, bytes
            // 00 F8 form 0xF800 and decode to 0xFFFF0000.
            for (uint32_t b = 0; b < bpp; ++b) pixel |= uint32_t(row[x * bpp + b]) << (8 * b);
            uint32_t a = Channel(pixel, format.masks[3]);
            uint32_t r = Channel(pixel, format.masks[0]);
            uint32_t g = Channel(pixel, format.masks[1]);
            uint32_t bl = Channel(pixel, format.masks[2]);
            texels[size_t(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | bl;
        }
    }
}

}  // namespace bh::sw
