// The texture table's life around the device: the format table of the chosen device, and destroying
// textures singly and by group. Creating, filling and loading textures build on these.

#include "renderer/gx.h"

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwSurface.h"

GXTexture* gxvTTable[GX_TEXTURE_COUNT] = {};
GXTFormat* gxvTFormats = nullptr;
uint32_t gxvTFormatCount = 0;
uint32_t gxvTForceMipmap = 0xFFFFFFFF;
uint32_t gxvTForceType = 0xFFFFFFFF;
uint32_t gxvTForceBpp = 0xFFFFFFFF;
uint32_t gxvTForceScaleDown = 0xFFFFFFFF;

namespace {

// Trailing zero bits plus the run of one bits above them, less 8; 0 for an empty mask.
int32_t FormatShift(uint32_t mask)
{
    if (mask == 0)
        return 0;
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
    for (GXTexture*& slot : gxvTTable)
        slot = nullptr;
    delete[] gxvTFormats;
    gxvTFormats = nullptr;
    gxvTFormatCount = 0;
    if (!gxvCurD3DDevice)
        return;
    uint32_t count = 0;
    for (const GX_TextureFormat* f = gxvCurD3DDevice->texture_formats; f; f = f->next)
        ++count;
    gxvTFormats = new GXTFormat[count]();
    for (const GX_TextureFormat* f = gxvCurD3DDevice->texture_formats; f; f = f->next) {
        GXTFormat& entry = gxvTFormats[gxvTFormatCount++];
        entry.pf = f->format;
        entry.pixelsize = f->format.bit_count / 8;
        for (int c = 0; c < 4; ++c)
            entry.shift[c] = FormatShift(f->format.masks[c]);
    }
}

int gxTDestroy(uint32_t index)
{
    if (index >= GX_TEXTURE_COUNT || !gxvTTable[index])
        return -1;
    GXTexture* texture = gxvTTable[index];
    // A stage still bound to the surface would keep drawing it, and the stage cache would compare against a
    // freed surface.
    for (uint32_t stage = 0; stage < GX_STAGE_COUNT; ++stage) {
        if (texture->surface && gxvLastTextures[stage] == texture->surface) {
            if (gxvD3DDevice)
                gxvD3DDevice->SetTexture(stage, nullptr);
            gxvLastTextures[stage] = nullptr;
        }
    }
    bh::sw::SwRelease(texture->surface);
    delete[] texture->name;
    delete[] texture->path;
    delete texture;
    gxvTTable[index] = nullptr;
    return 0;
}

uint32_t gxTDestroyAll(uint32_t level)
{
    uint32_t destroyed = 0;
    for (uint32_t i = 0; i < GX_TEXTURE_COUNT; ++i)
        if (gxvTTable[i] && (gxvTTable[i]->level & level) && gxTDestroy(i) == 0)
            ++destroyed;
    return destroyed;
}

void gxiTDestroy()
{
    for (uint32_t i = 0; i < GX_TEXTURE_COUNT; ++i)
        if (gxvTTable[i] && gxvTTable[i]->level != 0)
            gxTDestroy(i);
    delete[] gxvTFormats;
    gxvTFormats = nullptr;
    gxvTFormatCount = 0;
}
