// Empty texture surfaces: the choice of the device format, the mip chain, filling levels from ARGB pixels
// and box filtering the lower levels.

#include "renderer/gx_Texture.h"

#include "platform/sw/SwDirectDraw.h"
#include "platform/sw/SwSurface.h"

#include <bit>
#include <memory>
#include <vector>

using namespace bh::sw;

namespace {

// Bits per channel of a pixel format, used to rank the formats against each other.
struct Widths {
    uint32_t c[4];  // red, green, blue, alpha (bump: du, dv, luminance, fourth)
};

// Counts the set bits of each mask, so the masks 0xF800, 0x07E0 and 0x001F give 5, 6 and 5. An
// absent channel has mask 0 and width 0.
Widths ChannelWidths(const SwPixelFormat& pf)
{
    Widths w{};
    for (int i = 0; i < 4; ++i) w.c[i] = uint32_t(std::popcount(pf.masks[i]));
    return w;
}

// Expects the bare type without GX_TT_CUBE. Plain colour refuses formats with alpha, while the
// alpha type takes any format that has alpha, even one that also carries colour.
bool Qualifies(const SwPixelFormat& pf, uint32_t type)
{
    const bool rgb = (pf.flags & SW_PF_RGB) != 0;
    const bool alpha = (pf.flags & SW_PF_ALPHAPIXELS) != 0;
    switch (type) {
        case GX_TT_COLOR:
            return rgb && !alpha;
        case GX_TT_ALPHA:
            return alpha;
        case GX_TT_COLOR_ALPHA:
            return rgb && alpha;
        case GX_TT_BUMP:
            return (pf.flags & SW_PF_BUMPDUDV) && (pf.flags & SW_PF_BUMPLUMINANCE);
        case GX_TT_TARGET:
            return rgb;
        default:
            return false;
    }
}

// A match ends the search in gxiTChooseFormat, so between two exact layouts the order of the
// format list decides: 4-4-4-4 listed ahead of 8-8-8-8 wins. Only widths are compared, not the
// positions of the channels.
bool IsExactMatch(const Widths& w, uint32_t type)
{
    if (type == GX_TT_COLOR)
        return (w.c[0] == 8 && w.c[1] == 8 && w.c[2] == 8) || (w.c[0] == 5 && w.c[1] == 6 && w.c[2] == 5);
    if (type == GX_TT_COLOR_ALPHA)
        return (w.c[0] == 8 && w.c[1] == 8 && w.c[2] == 8 && w.c[3] == 8) ||
               (w.c[0] == 4 && w.c[1] == 4 && w.c[2] == 4 && w.c[3] == 4);
    return false;
}

// The fallback rule: a candidate wins when any of the compared channels is wider than the best's.
bool IsWider(const Widths& candidate, const Widths& best, uint32_t channels)
{
    // This is no strict ranking: 5-5-6 beats 6-5-5 through blue, and 6-5-5 beats 5-5-6 through
    // red. The later of two such formats in the list is kept.
    for (uint32_t i = 0; i < channels; ++i)
        if (candidate.c[i] > best.c[i]) return true;
    return false;
}

uint32_t ComparedChannels(uint32_t type)
{
    return (type == GX_TT_COLOR_ALPHA || type == GX_TT_BUMP) ? 4 : 3;
}

// Positive s shifts left, negative s shifts right. Distances of 32 or more are undefined for the
// C++ operators, so they are answered with 0 here.
uint32_t ShiftBy(uint32_t value, int32_t s)
{
    if (s >= 32 || s <= -32) return 0;
    return s >= 0 ? value << s : value >> -s;
}

// An occupied or out-of-range request is not an error but falls back to the lowest empty slot.
// Callers must go on with the handle they get back, not the one they asked for.
uint32_t FreeSlot(uint32_t findex)
{
    if (findex < GX_TEXTURE_COUNT && !gxvTTable[findex]) return findex;
    for (uint32_t i = 0; i < GX_TEXTURE_COUNT; ++i)
        if (!gxvTTable[i]) return i;
    return GX_NO_TEXTURE;
}

SwSurfaceDesc SurfaceDesc(const GXTFormat& format, uint32_t w, uint32_t h, uint32_t mips, uint32_t type, bool cube,
                          uint32_t tmu, uint32_t dynamic)
{
    SwSurfaceDesc desc{};
    desc.format = format.pf;
    desc.width = w;
    desc.height = h;
    desc.mipmap_count = mips;
    desc.texture_stage = tmu;
    const uint32_t base = SW_SD_CAPS | SW_SD_HEIGHT | SW_SD_WIDTH | SW_SD_PIXELFORMAT;
    // The cube flags include neither the mip count nor the texture stage, although both fields are
    // filled in above.
    if (cube) {
        desc.flags = base;
        desc.caps.caps = SW_CAPS_TEXTURE | SW_CAPS_MIPMAP | SW_CAPS_COMPLEX;
        desc.caps.caps2 = SW_CAPS2_CUBEMAP | SW_CAPS2_CUBEMAP_ALLFACES;
    } else if (type == GX_TT_TARGET) {
        desc.flags = base | SW_SD_TEXTURESTAGE;
        desc.caps.caps = SW_CAPS_TEXTURE | SW_CAPS_3DDEVICE;
        // Render targets get no mip chain, which is why gxTCreate counts a single level for their
        // size.
        desc.mipmap_count = 0;
    } else {
        desc.flags = base | SW_SD_MIPMAPCOUNT | SW_SD_TEXTURESTAGE;
        desc.caps.caps = SW_CAPS_TEXTURE | SW_CAPS_MIPMAP | SW_CAPS_COMPLEX;
        desc.caps.caps2 = SW_CAPS2_TEXTUREMANAGE;
    }
    desc.caps.caps2 |= dynamic ? SW_CAPS2_HINTDYNAMIC : SW_CAPS2_HINTSTATIC;
    return desc;
}

// The surface of one level (of one face), with a reference the caller releases; an error code otherwise.
int FindLevel(GXTexture& texture, uint32_t mip_level, uint32_t cube_map_flags, SwSurface** out)
{
    SwSurface* level = texture.surface;
    // Takes a reference of its own, so every step below can release the surface it leaves without
    // touching the one the texture holds.
    level->AddRef();
    if (cube_map_flags & GX_CUBE_FACE_FLAG) {
        static constexpr uint32_t FACE_BITS[6] = {SW_CAPS2_CUBEMAP_POSITIVEX, SW_CAPS2_CUBEMAP_NEGATIVEX,
                                                  SW_CAPS2_CUBEMAP_POSITIVEY, SW_CAPS2_CUBEMAP_NEGATIVEY,
                                                  SW_CAPS2_CUBEMAP_POSITIVEZ, SW_CAPS2_CUBEMAP_NEGATIVEZ};
        // The low three bits select the face. Face 0 is the texture's own surface, so only faces 1
        // to 5 are looked up as attachments.
        const uint32_t face = cube_map_flags & 7;
        if (face >= 6) {
            SwRelease(level);
            return -21;
        }
        if (face != 0) {
            SwSurface* attached = nullptr;
            const int rc = level->GetAttachedSurface(SwSurfaceCaps{0, SW_CAPS2_CUBEMAP | FACE_BITS[face]}, &attached);
            SwRelease(level);
            if (rc != SW_OK) return -21;
            level = attached;
        }
    }
    // Levels are reached one attachment at a time; a chain that ends before mip_level gives -2.
    for (uint32_t k = 0; k < mip_level; ++k) {
        SwSurface* next = nullptr;
        const int rc = level->GetAttachedSurface(SwSurfaceCaps{0, SW_CAPS2_MIPMAPSUBLEVEL}, &next);
        SwRelease(level);
        if (rc != SW_OK) return -2;
        level = next;
    }
    *out = level;
    return 0;
}

// Stores the low byte first whatever the host's byte order: the 2-byte value 0xF800 is written as
// 00 F8.
void WritePixel(uint8_t* at, uint32_t value, uint32_t bytes)
{
    for (uint32_t b = 0; b < bytes; ++b) at[b] = uint8_t(value >> (8 * b));
}

uint32_t ReadPixel(const uint8_t* at, uint32_t bytes)
{
    uint32_t value = 0;
    for (uint32_t b = 0; b < bytes; ++b) value |= uint32_t(at[b]) << (8 * b);
    return value;
}

// Averages 2x2 device pixels of `parent` into `child`, channel by channel in the device format.
void HalveLocked(const SwSurfaceDesc& parent, const SwSurfaceDesc& child, const GXTFormat& format)
{
    const uint32_t bytes = format.pixelsize;
    // The second test keeps the 2x2 block inside the parent. From a row of 5 pixels, 2 child
    // pixels are made and the fifth is left out.
    for (uint32_t y = 0; y < child.height && 2 * y + 1 < parent.height; ++y) {
        for (uint32_t x = 0; x < child.width && 2 * x + 1 < parent.width; ++x) {
            uint32_t p[4];
            for (uint32_t i = 0; i < 4; ++i) {
                const uint32_t px = 2 * x + (i & 1), py = 2 * y + (i >> 1);
                p[i] = ReadPixel(parent.bits + size_t(py) * parent.pitch + size_t(px) * bytes, bytes);
            }
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const uint32_t mask = format.pf.masks[c];
                if (!mask) continue;
                uint32_t sum = 0;
                // Each channel is brought down to its 8-bit scale before adding, since four values
                // from the top byte of a pixel would overflow 32 bits.
                for (uint32_t v : p) sum += ShiftBy(v & mask, -format.shift[c]);
                // The mask cuts off the fraction the format cannot hold. With blue mask 0x1F and
                // shift -3, the values 31, 30, 30, 30 add up to 968, average 242 and are stored as
                // 30.
                out |= ShiftBy(sum / 4, format.shift[c]) & mask;
            }
            WritePixel(child.bits + size_t(y) * child.pitch + size_t(x) * bytes, out, bytes);
        }
    }
}

// Walks down the chain from the top level, making each level from the one just above it. Running
// out of attached levels is the normal end and returns 0; a negative code tells which lock or
// unlock failed. For a cube map this covers only the chain of the texture's own surface.
int DeriveLevelsOnSurface(GXTexture& texture)
{
    SwSurface* parent = texture.surface;
    parent->AddRef();
    for (;;) {
        SwSurface* child = nullptr;
        if (parent->GetAttachedSurface(SwSurfaceCaps{0, SW_CAPS2_MIPMAPSUBLEVEL}, &child) != SW_OK) {
            SwRelease(parent);
            return 0;
        }
        SwSurfaceDesc pd{}, cd{};
        int rc = 0;
        if (parent->Lock(nullptr, &pd, SW_LOCK_NOSYSLOCK | SW_LOCK_READONLY) != SW_OK)
            rc = -2;
        else if (child->Lock(nullptr, &cd, SW_LOCK_NOSYSLOCK | SW_LOCK_WRITEONLY) != SW_OK) {
            // The parent is already locked at this point and must not stay so when the child
            // cannot be locked.
            parent->Unlock(nullptr);
            rc = -3;
        } else {
            HalveLocked(pd, cd, *texture.actformat);
            if (parent->Unlock(nullptr) != SW_OK) {
                child->Unlock(nullptr);
                rc = -5;
            } else if (child->Unlock(nullptr) != SW_OK)
                rc = -6;
        }
        // Each round drops the parent's reference. The child's is either released on an error or
        // carried into the next round, where the child is the parent.
        SwRelease(parent);
        if (rc != 0) {
            SwRelease(child);
            return rc;
        }
        parent = child;
    }
}

// Gives null for an empty slot and for an index out of range, so public functions can pass on a
// caller's handle unchecked.
GXTexture* Record(uint32_t index)
{
    return index < GX_TEXTURE_COUNT ? gxvTTable[index] : nullptr;
}

// Textures whose owner writes the top level through a lock (created while gxvTForceMipmap was 0), with the
// top level's version when their lower levels were last derived from it.
struct SelfWritten {
    bool is_self_written = false;
    uint64_t version = 0;
};
// Runs parallel to gxvTTable by slot. A record that changes slots must bring its entry along
// through gxiTMoveMipState, or its lower levels would be refreshed by another texture's state.
SelfWritten self_written[GX_TEXTURE_COUNT];

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Pure helpers

int gxiTChooseFormat(const GXTFormat* formats, uint32_t count, uint32_t type, uint32_t bpp)
{
    int best = -1;
    // Starts at zero widths, so the first qualifying format with a bit in a compared channel
    // becomes the first best.
    Widths best_widths{};
    const uint32_t channels = ComparedChannels(type);
    for (uint32_t i = 0; i < count; ++i) {
        const GXTFormat& f = formats[i];
        // bpp is an upper limit in whole bytes: 24 allows formats of up to 3 bytes and rules out
        // 4-byte ones.
        if (f.pixelsize > bpp / 8 || !Qualifies(f.pf, type)) continue;
        const Widths w = ChannelWidths(f.pf);
        if (IsExactMatch(w, type)) return int(i);
        if (type == GX_TT_ALPHA) {
            // For alpha textures only the alpha width counts, and a tie keeps the earlier format.
            if (w.c[3] > best_widths.c[3]) {
                best = int(i);
                best_widths = w;
            }
        } else if (IsWider(w, best_widths, channels)) {
            best = int(i);
            best_widths = w;
        }
    }
    return best;
}

// Counts the halvings of the shorter side until it reaches 1: 256 x 64 gives 6 levels, the last
// being 8 x 2. A side of 1 gives 0. A cap of 0 or GX_SWITCH_OFF means no limit.
uint32_t gxiTMipCount(uint32_t w, uint32_t h, uint32_t cap)
{
    uint32_t side = std::min(w, h);
    uint32_t n = 0;
    while (side > 1) {
        side >>= 1;
        ++n;
    }
    if (cap != 0 && cap != GX_SWITCH_OFF && n > cap) n = cap;
    return n;
}

// Adds up the levels, with no side going below 1: 4 x 4 with 2 levels of 2-byte pixels is 32 + 8 =
// 40. The total is kept in 64 bits and held at 0xFFFFFFFF if it is larger.
uint32_t gxiTLevelBytes(uint32_t w, uint32_t h, uint32_t levels, uint32_t pixelsize)
{
    uint64_t total = 0;
    for (uint32_t k = 0; k < levels; ++k) {
        total += uint64_t(pixelsize) * w * h;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return uint32_t(std::min<uint64_t>(total, 0xFFFFFFFFu));
}

uint32_t gxiTConvertPixel(uint32_t argb, const GXTFormat& format)
{
    // Bit positions of red, green, blue and alpha within an ARGB value, in the order of the
    // format's masks.
    static constexpr int32_t CHANNEL_OFFSET[4] = {16, 8, 0, 24};
    uint32_t pixel = 0;
    // format.shift moves an 8-bit channel from bit 0 to its place, so subtracting the ARGB
    // position gives one combined shift. With red mask 0xF800 and shift 8, 0xFF804020 moves right
    // by 8 and is masked to 0x8000. The mask also removes the bits of neighbouring channels.
    for (int c = 0; c < 4; ++c) pixel |= ShiftBy(argb, format.shift[c] - CHANNEL_OFFSET[c]) & format.pf.masks[c];
    return pixel;
}

// The reverse of gxiTConvertPixel, except that bits the format dropped come back as zeros: a full
// 5-bit red returns as 0xF8, not 0xFF.
uint32_t gxiTPixelToArgb(uint32_t pixel, const GXTFormat& format, bool has_alpha)
{
    uint32_t ch[4];
    for (int c = 0; c < 4; ++c) ch[c] = ShiftBy(pixel & format.pf.masks[c], -format.shift[c]) & 0xFF;
    if (!has_alpha) ch[3] = 255;
    return ch[3] << 24 | ch[0] << 16 | ch[1] << 8 | ch[2];
}

// `out` needs room for (w / 2) * (h / 2) pixels. An odd last row or column is ignored.
void gxiTHalve(const uint32_t* in, uint32_t w, uint32_t h, uint32_t* out)
{
    const uint32_t ow = w / 2, oh = h / 2;
    for (uint32_t y = 0; y < oh; ++y) {
        const uint32_t* row0 = in + size_t(2 * y) * w;
        const uint32_t* row1 = row0 + w;
        for (uint32_t x = 0; x < ow; ++x) {
            const uint32_t p[4] = {row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]};
            uint32_t value = 0;
            // Channels are summed separately because four times 255 is 1020, which would carry
            // into the next channel of a packed value. The average rounds down.
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t v : p) sum += (v >> shift) & 0xFF;
                value |= (sum / 4) << shift;
            }
            out[size_t(y) * ow + x] = value;
        }
    }
}

// Both sides share one step count, which keeps the proportions: 1024 x 256 with a limit of 256 x
// 256 gives 2 steps. Stopping at 32 keeps the shifts defined.
uint32_t gxiTScaleDownSteps(uint32_t w, uint32_t h, uint32_t max_w, uint32_t max_h)
{
    uint32_t steps = 0;
    while (steps < 32 && ((w >> steps) > max_w || (h >> steps) > max_h)) ++steps;
    return steps;
}

// ---------------------------------------------------------------------------------------------------------
// Creating

uint32_t gxTCreate(uint32_t w, uint32_t h, uint32_t bpp, uint32_t level, uint32_t dtype, uint32_t tmu, uint32_t dynamic,
                   uint32_t findex)
{
    const bool cube = (dtype & GX_TT_CUBE) != 0;
    uint32_t type = dtype & 0xFF;
    // For cube maps h arrives as the height of the whole six-face strip; from here on it is the
    // height of one face.
    if (cube) h /= 6;
    const uint32_t slot = FreeSlot(findex);
    if (slot == GX_NO_TEXTURE || !gxvDDraw || w == 0 || h == 0) return GX_NO_TEXTURE;
    if (gxvTForceBpp != GX_SWITCH_OFF) bpp = gxvTForceBpp;
    // A forced type replaces only the base type. The cube property was taken from dtype before and
    // is kept.
    if (gxvTForceType != GX_SWITCH_OFF) type = gxvTForceType;
    if (type >= 5) return GX_NO_TEXTURE;
    const int f = gxiTChooseFormat(gxvTFormats, gxvTFormatCount, type, bpp);
    if (f < 0) return GX_NO_TEXTURE;
    GXTFormat& format = gxvTFormats[f];
    const uint32_t mips = gxiTMipCount(w, h, gxvTForceMipmap);
    SwSurface* surface = nullptr;
    // Nothing has been entered in the table yet, so a failed surface leaves the slot free.
    if (gxvDDraw->CreateSurface(SurfaceDesc(format, w, h, mips, type, cube, tmu, dynamic), &surface) != SW_OK)
        return GX_NO_TEXTURE;
    auto* record = new GXTexture{};
    // Points into gxvTFormats rather than at a copy, so that table must not be rearranged while
    // textures exist.
    record->actformat = &format;
    record->width = w;
    record->height = h;
    record->type = type | (cube ? GX_TT_CUBE : 0);
    record->level = level;
    record->tmu = tmu;
    record->size = gxiTLevelBytes(w, h, type == GX_TT_TARGET ? 1 : mips, format.pixelsize) * (cube ? 6 : 1);
    record->avg_color = 0xFFFFFFFF;
    record->surface = surface;
    gxvTTable[slot] = record;
    gxiTSetOwner(slot, level);
    // Written for every new texture, so nothing from an earlier user of the slot survives. Only a
    // non-cube texture with more than one level, made while gxvTForceMipmap is 0, is marked for
    // refreshing.
    self_written[slot] = SelfWritten{gxvTForceMipmap == 0 && !cube && mips > 1, surface->Version()};
    return slot;
}

// ---------------------------------------------------------------------------------------------------------
// Filling

int gxTFillTexture(uint32_t index, const uint32_t* data, uint32_t mip_level, uint32_t cube_map_flags)
{
    GXTexture* texture = Record(index);
    if (!texture || !data || !texture->surface) return -1;
    SwSurface* level = nullptr;
    // Errors pass straight through: -2 for a missing level, -21 for a missing or invalid face.
    const int rc = FindLevel(*texture, mip_level, cube_map_flags, &level);
    if (rc != 0) return rc;
    SwSurfaceDesc desc{};
    if (level->Lock(nullptr, &desc, SW_LOCK_NOSYSLOCK | SW_LOCK_WRITEONLY) != SW_OK) {
        SwRelease(level);
        return -3;
    }
    // Each pixel goes straight to its place in the locked rows: no intermediate row buffer to outgrow.
    const GXTFormat& format = *texture->actformat;
    // Size and pitch come from the locked level, not from the record, which describes the top
    // level only. `data` must hold width times height pixels of that level, packed without
    // padding.
    for (uint32_t y = 0; y < desc.height; ++y) {
        uint8_t* row = desc.bits + size_t(y) * desc.pitch;
        for (uint32_t x = 0; x < desc.width; ++x)
            WritePixel(row + size_t(x) * format.pixelsize, gxiTConvertPixel(*data++, format), format.pixelsize);
    }
    level->Unlock(nullptr);
    SwRelease(level);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Mip chains

int gxTComputeMipLevels(uint32_t index, uint32_t* data)
{
    GXTexture* texture = Record(index);
    if (!texture) return -1;
    const uint32_t s = gxvTForceScaleDown;
    const bool cube = (texture->type & GX_TT_CUBE) != 0;
    // The record keeps the height of one face, while the data for a cube map is the whole strip.
    uint32_t w = texture->width, h = cube ? texture->height * 6 : texture->height;
    // With a forced scale-down, `data` is taken to have the size before scaling: a 64 x 64 texture
    // and 2 steps mean 256 x 256 pixels.
    if (!cube && s != GX_SWITCH_OFF && s < 32) {
        w <<= s;
        h <<= s;
    }
    return gxiTComputeMipLevels(index, data, w, h);
}

int gxiTComputeMipLevels(uint32_t index, uint32_t* data, uint32_t data_w, uint32_t data_h)
{
    GXTexture* texture = Record(index);
    if (!texture || !texture->surface) return -1;
    // Without data the lower levels are derived from what the top level holds now.
    if (!data) return DeriveLevelsOnSurface(*texture);
    const bool cube = (texture->type & GX_TT_CUBE) != 0;
    const uint32_t s = gxvTForceScaleDown;
    // The two buffers swap roles after each halving, so the caller's `data` is overwritten. A
    // halved image needs at most a quarter of the pixels, which this size covers.
    std::vector<uint32_t> scratch(size_t(data_w) * data_h / 2 + 1);
    uint32_t* cur = data;
    uint32_t* other = scratch.data();
    uint32_t w = data_w, h = data_h;
    if (!cube && s != GX_SWITCH_OFF) {
        // Never below the top level: data that has its size already (a bump map made while a caller forces a
        // scale-down) would otherwise hold fewer pixels than the level reads.
        for (uint32_t k = 0; k < s && w / 2 >= texture->width && h / 2 >= texture->height; ++k) {
            gxiTHalve(cur, w, h, other);
            std::swap(cur, other);
            w /= 2;
            h /= 2;
        }
    }
    // The top level is always filled, even when a side is 1 and the chain has no smaller level.
    for (uint32_t k = 0; k == 0 || (w > 1 && h > 1); ++k) {
        if (cube) {
            const uint32_t face_h = h / 6;
            for (uint32_t face = 0; face < 6; ++face)
                if (gxTFillTexture(index, cur + size_t(face) * w * face_h, k, face | GX_CUBE_FACE_FLAG) != 0) return 0;
        } else {
            // The result is ignored on purpose of the loop's range: a capped chain has fewer
            // levels than are visited here, and the surplus ones just return -2.
            gxTFillTexture(index, cur, k, 0);
        }
        if (w < 2 || h < 2) break;
        gxiTHalve(cur, w, h, other);
        std::swap(cur, other);
        w /= 2;
        h /= 2;
    }
    // The device gives cube faces their whole chain down to 1 x 1; that last level gets its pixels too, so
    // no face level is ever left blank.
    if (cube && w == 1 && h == 6) {
        for (uint32_t face = 0; face < 6; ++face)
            gxTFillTexture(index, cur + face, gxiTMipCount(texture->width, texture->width, 0),
                           face | GX_CUBE_FACE_FLAG);
    }
    // Every level now holds the box filter of the pixels in ARGB; a refresh at the next bind would
    // replace it by the coarser average of the device pixels.
    if (self_written[index].is_self_written) self_written[index].version = texture->surface->Version();
    return 0;
}

void gxiTMoveMipState(uint32_t from, uint32_t to)
{
    if (from >= GX_TEXTURE_COUNT || to >= GX_TEXTURE_COUNT || from == to) return;
    // The early return for equal slots matters: the entry would otherwise be copied onto itself
    // and then wiped by the next line.
    self_written[to] = self_written[from];
    self_written[from] = SelfWritten{};
}

void gxiTRefreshMipLevels(uint32_t index)
{
    GXTexture* texture = Record(index);
    // A set lock_ptr means the top level is still locked, so deriving waits for a later call.
    if (!texture || !texture->surface || !self_written[index].is_self_written || texture->lock_ptr) return;
    const uint64_t version = texture->surface->Version();
    if (version == self_written[index].version) return;
    DeriveLevelsOnSurface(*texture);
    // The version is read again after deriving, so if locking the top level changes it, that is
    // not mistaken for a new write by the owner.
    self_written[index].version = texture->surface->Version();
}
