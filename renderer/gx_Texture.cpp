// The texture table's life around the device: the format table of the chosen device, and destroying
// textures singly and by group. Creating, filling and loading textures build on these.

#include "renderer/gx.h"

#include "renderer/gx_Texture.h"

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwSurface.h"

#include <algorithm>
#include <vector>

GXTexture* gxvTTable[GX_TEXTURE_COUNT] = {};
GXTFormat* gxvTFormats = nullptr;
uint32_t gxvTFormatCount = 0;
uint32_t gxvTForceMipmap = 0xFFFFFFFF;
uint32_t gxvTForceType = 0xFFFFFFFF;
uint32_t gxvTForceBpp = 0xFFFFFFFF;
uint32_t gxvTForceScaleDown = 0xFFFFFFFF;

namespace {

// The distinct levels of each slot's owners (see gx_Texture.h).
std::vector<uint32_t> owners[GX_TEXTURE_COUNT];

uint32_t OwnerLevels(uint32_t index)
{
    uint32_t level = 0;
    for (uint32_t owner : owners[index]) level |= owner;
    return level;
}

// Trailing zero bits plus the run of one bits above them, less 8; 0 for an empty mask.
int32_t FormatShift(uint32_t mask)
{
    if (mask == 0) return 0;
    int32_t bits = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++bits;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++bits;
    }
    return bits - 8;
}

}  // namespace

void gxiTInit()
{
    for (uint32_t i = 0; i < GX_TEXTURE_COUNT; ++i) {
        gxvTTable[i] = nullptr;
        owners[i].clear();
    }
    delete[] gxvTFormats;
    gxvTFormats = nullptr;
    gxvTFormatCount = 0;
    if (!gxvCurD3DDevice) return;
    uint32_t count = 0;
    for (const GX_TextureFormat* f = gxvCurD3DDevice->texture_formats; f; f = f->next) ++count;
    gxvTFormats = new GXTFormat[count]();
    for (const GX_TextureFormat* f = gxvCurD3DDevice->texture_formats; f; f = f->next) {
        GXTFormat& entry = gxvTFormats[gxvTFormatCount++];
        entry.pf = f->format;
        entry.pixelsize = f->format.bit_count / 8;
        for (int c = 0; c < 4; ++c) entry.shift[c] = FormatShift(f->format.masks[c]);
    }
}

void gxiTSetOwner(uint32_t index, uint32_t level)
{
    if (index < GX_TEXTURE_COUNT) owners[index].assign(1, level);
}

void gxiTAddOwner(uint32_t index, uint32_t level)
{
    if (index >= GX_TEXTURE_COUNT || !gxvTTable[index]) return;
    std::vector<uint32_t>& list = owners[index];
    if (std::find(list.begin(), list.end(), level) == list.end()) list.push_back(level);
}

uint32_t gxiTOwnerCount(uint32_t index)
{
    return (index < GX_TEXTURE_COUNT && gxvTTable[index]) ? uint32_t(owners[index].size()) : 0;
}

void gxiTReleaseRecord(GXTexture* texture)
{
    // A stage still bound to the surface would keep drawing it, and the stage cache would compare against a
    // freed surface.
    // The device is asked as well as the cache: a state block may have bound the surface behind the cache.
    for (uint32_t stage = 0; stage < GX_STAGE_COUNT && texture->surface; ++stage) {
        bh::sw::SwSurface* bound = nullptr;
        if (gxvD3DDevice) gxvD3DDevice->GetTexture(stage, &bound);
        if (bound == texture->surface || gxvLastTextures[stage] == texture->surface) {
            if (gxvD3DDevice) gxvD3DDevice->SetTexture(stage, nullptr);
            gxvLastTextures[stage] = nullptr;
        }
        bh::sw::SwRelease(bound);
    }
    bh::sw::SwRelease(texture->surface);
    delete[] texture->name;
    delete[] texture->path;
    delete texture;
}

void gxiTMoveRecord(uint32_t from, uint32_t to)
{
    if (from >= GX_TEXTURE_COUNT || to >= GX_TEXTURE_COUNT || from == to || !gxvTTable[from]) return;
    if (gxvTTable[to])
        gxiTReleaseRecord(gxvTTable[to]);
    else
        owners[to] = owners[from];
    gxvTTable[to] = gxvTTable[from];
    gxvTTable[to]->level = owners[to].empty() ? gxvTTable[to]->level : OwnerLevels(to);
    gxvTTable[from] = nullptr;
    owners[from].clear();
    gxiTMoveMipState(from, to);
}

int gxTDestroy(uint32_t index)
{
    if (index >= GX_TEXTURE_COUNT || !gxvTTable[index]) return -1;
    gxiTReleaseRecord(gxvTTable[index]);
    gxvTTable[index] = nullptr;
    owners[index].clear();
    return 0;
}

namespace {

// Drops the owners for which `matches` holds: 0 destroyed, 1 kept by other owners, 2 no such owner.
template <typename Match>
int ReleaseOwners(uint32_t index, Match matches)
{
    GXTexture* texture = gxvTTable[index];
    std::vector<uint32_t>& list = owners[index];
    if (list.empty()) list.push_back(texture->level);  // placed into the table without an owner: its level owns it
    const auto released = std::remove_if(list.begin(), list.end(), matches);
    if (released == list.end()) return 2;
    list.erase(released, list.end());
    if (!list.empty()) {
        texture->level = OwnerLevels(index);
        return 1;
    }
    gxTDestroy(index);
    return 0;
}

}  // namespace

int gxTRelease(uint32_t index, uint32_t level)
{
    if (index >= GX_TEXTURE_COUNT || !gxvTTable[index]) return -1;
    const int rc = ReleaseOwners(index, [&](uint32_t o) { return o == level; });
    return rc == 2 ? (gxiTOwnerCount(index) > 0 ? 1 : 0) : rc;
}

uint32_t gxTDestroyAll(uint32_t level)
{
    uint32_t destroyed = 0;
    if (level == 0) return 0;
    for (uint32_t i = 0; i < GX_TEXTURE_COUNT; ++i)
        if (gxvTTable[i] && ReleaseOwners(i, [&](uint32_t o) { return (o & level) != 0; }) == 0) ++destroyed;
    return destroyed;
}

void gxiTDestroy()
{
    // Level-0 textures too: their surfaces belong to the renderer that goes, and the next gxiTInit clears
    // every slot, so a texture kept here would never be released.
    for (uint32_t i = 0; i < GX_TEXTURE_COUNT; ++i)
        if (gxvTTable[i]) gxTDestroy(i);
    delete[] gxvTFormats;
    gxvTFormats = nullptr;
    gxvTFormatCount = 0;
}
