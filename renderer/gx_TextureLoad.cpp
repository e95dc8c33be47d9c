// Textures from image files: the TGA/DDS and cube-map loaders, the file-name probing, reload in place, and
// the look-up by path and name.

#include "renderer/gx_Texture.h"

#include "foundation/CommonUtility.h"
#include "foundation/TGAClass.h"
#include "platform/CaseCompare.h"
#include "platform/sw/SwDevice.h"
#include "platform/sw/SwSurface.h"

#include <cstring>
#include <memory>

using namespace bh::sw;

// Nonzero makes the path-and-name gxTCreate hand the new surface to PreLoad at once, provided
// gxvD3DDevice exists.
uint32_t gxvTForcePreload = 0;
// Nonzero makes the same function average the new texture's pixels; at zero avg_color stays
// 0xFFFFFFFF, the value AverageColor also gives on a failed lock.
uint32_t gxvTForceAvgColorUpdate = 0;
char gxvTDefaultPath1[256] = "common";
char gxvTDefaultPath2[256] = "..\\common";
char gxvTDefaultPath3[256] = "..\\..\\common";
char gxvTDefaultPath4[256] = "";
// gxTSetAdditionalPath writes up to 256 bytes through these pointers, so each must keep pointing
// at a writable buffer of that size.
char* gxvTDefaultPath[4] = {gxvTDefaultPath1, gxvTDefaultPath2, gxvTDefaultPath3, gxvTDefaultPath4};

namespace {

// An image converted to one 0xAARRGGBB value per pixel, with the texture type its pixel size gives.
struct ArgbImage {
    std::unique_ptr<uint32_t[]> pixels;
    uint32_t width = 0, height = 0;
    uint32_t bpp = 0;
    uint32_t type = 0;
};

// On an unsupported size *type is left untouched, so callers must test the result before they use
// it.
bool TypeForPixelSize(uint32_t bpp, uint32_t* type)
{
    switch (bpp) {
        case 8:
            *type = GX_TT_ALPHA;
            return true;
        case 24:
            *type = GX_TT_COLOR;
            return true;
        case 32:
            *type = GX_TT_COLOR_ALPHA;
            return true;
        default:
            return false;  // no texture type belongs to other pixel sizes
    }
}

uint32_t ArgbOf(const unsigned char* p, uint32_t bpp)
{
    // An 8-bit pixel becomes the alpha of a white pixel: 0x80 gives 0x80FFFFFF.
    if (bpp == 8) return uint32_t(p[0]) << 24 | 0x00FFFFFFu;
    // Bytes are stored blue first, and 24-bit pixels become opaque: the bytes 10 20 30 (hex) give
    // 0xFF302010.
    const uint32_t a = bpp == 32 ? p[3] : 0xFF;
    return a << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The image is built in a local and moved to `out` at the very end, so a failed load leaves `out`
// as it was.
bool LoadArgb(const char* file, ArgbImage& out)
{
    TGAClass image;
    if (image.LoadImageA(file) != TGA_OK || !image.imgDataPtr) return false;
    const TGAHeaderStruct& header = image.TGA_header;
    ArgbImage result;
    result.width = header.width;
    result.height = header.height;
    result.bpp = header.pixel_size;
    if (!TypeForPixelSize(result.bpp, &result.type) || result.width == 0 || result.height == 0) return false;
    // Widened before multiplying so that the pixel count of a large image is not cut to 32 bits.
    const size_t count = size_t(result.width) * result.height;
    const uint32_t bytes = result.bpp / 8;
    result.pixels = std::make_unique<uint32_t[]>(count);
    for (size_t i = 0; i < count; ++i) result.pixels[i] = ArgbOf(image.imgDataPtr + i * bytes, result.bpp);
    out = std::move(result);
    return true;
}

bool SupportsCubeMaps()
{
    return gxvCurD3DDevice && (gxvCurD3DDevice->device.tri_texture_caps & SW_TEXCAPS_CUBEMAP) != 0;
}

bool EndsWith(const std::string& file, const char* ext)
{
    // The length test must come first: without it size() - 4 could wrap around for a very short
    // name.
    return file.size() > 5 && bh::EqualsIgnoreCase(std::string_view(file).substr(file.size() - 4), ext);
}

// The texture of one file name, or 0xFFFFFFFF; a name longer than the system allows is never tried.
uint32_t LoadOne(const std::string& file, bool cube, uint32_t level, uint32_t index)
{
    if (file.size() > GX_TEXTURE_PATH_MAX) return GX_NO_TEXTURE;
    return cube ? gxTCreateEnv(file.c_str(), level, index) : gxTCreateTga(file.c_str(), level, index);
}

// A name ending in .tga or .dds gets exactly one attempt. Other names are probed with .env (only
// if the device has cube maps), then .tga, then .dds, and the first success wins. Without cube
// maps "sky.env" also falls through to the probing, as "sky.env.tga" and "sky.env.dds".
uint32_t LoadFile(const std::string& file, uint32_t level, uint32_t index)
{
    if (EndsWith(file, ".tga") || EndsWith(file, ".dds")) return LoadOne(file, false, level, index);
    const bool cube = SupportsCubeMaps();
    if (EndsWith(file, ".env") && cube) return LoadOne(file, true, level, index);
    uint32_t handle = cube ? LoadOne(file + ".env", true, level, index) : GX_NO_TEXTURE;
    if (handle == GX_NO_TEXTURE) handle = LoadOne(file + ".tga", false, level, index);
    if (handle == GX_NO_TEXTURE) handle = LoadOne(file + ".dds", false, level, index);
    return handle;
}

// The average of the top level's device pixels, or 0xFFFFFFFF when the surface cannot be locked.
uint32_t AverageColor(GXTexture& texture)
{
    SwSurfaceDesc desc{};
    if (!texture.surface || texture.surface->Lock(nullptr, &desc, 0) != SW_OK) return 0xFFFFFFFF;
    texture.lock_ptr = desc.bits;
    texture.lock_pitch = uint32_t(desc.pitch);
    const GXTFormat& format = *texture.actformat;
    const uint32_t type = texture.type & 0xFF;
    const bool has_alpha = type == GX_TT_ALPHA || type == GX_TT_COLOR_ALPHA;
    // 64-bit sums, because an 8192 x 8192 white image adds up to 17112760320 per channel, more
    // than 32 bits hold.
    uint64_t sum[4] = {};
    for (uint32_t y = 0; y < desc.height; ++y) {
        const uint8_t* row = desc.bits + size_t(y) * desc.pitch;
        for (uint32_t x = 0; x < desc.width; ++x) {
            uint32_t pixel = 0;
            // Puts the pixel together from its lowest byte up, matching the order in which
            // WritePixel stores it.
            for (uint32_t b = 0; b < format.pixelsize; ++b)
                pixel |= uint32_t(row[size_t(x) * format.pixelsize + b]) << (8 * b);
            const uint32_t argb = gxiTPixelToArgb(pixel, format, has_alpha);
            for (int c = 0; c < 4; ++c) sum[c] += (argb >> (8 * c)) & 0xFF;
        }
    }
    // The lock fields are cleared only after a successful unlock; while lock_ptr is set,
    // gxiTRefreshMipLevels leaves the texture alone.
    if (texture.surface->Unlock(nullptr) == SW_OK) {
        texture.lock_ptr = nullptr;
        texture.lock_pitch = 0;
    }
    const uint64_t count = uint64_t(desc.width) * desc.height;
    uint32_t result = 0;
    for (int c = 0; c < 4; ++c) result |= uint32_t(count ? sum[c] / count : 0) << (8 * c);
    return result;
}

}  // namespace

// A null path counts as empty, and a null or empty name adds no backslash, so a whole file name
// can be passed as the path alone.
std::string gxiTFileName(const char* path, const char* name)
{
    std::string file = path ? path : "";
    if (name && *name) {
        file += '\\';
        file += name;
    }
    return file;
}

uint32_t gxTCreateTga(const char* path, uint32_t level, uint32_t index)
{
    ArgbImage image;
    if (!path || !gxvDDraw || !LoadArgb(path, image)) return GX_NO_TEXTURE;
    // Other code reads gxvTForceScaleDown too, so the value raised below is temporary. There must
    // be no return between here and the line that restores it.
    const uint32_t saved = gxvTForceScaleDown;
    if (gxvCurD3DDevice) {
        const SwDeviceDesc& d = gxvCurD3DDevice->device;
        const uint32_t steps = gxiTScaleDownSteps(image.width, image.height, d.max_texture_width, d.max_texture_height);
        // The larger of the caller's steps and the device's need applies: a 1024 x 512 image on a
        // device limited to 256 x 256 needs 2 steps and becomes 256 x 128.
        if (steps > 0 && (saved == GX_SWITCH_OFF || saved < steps)) gxvTForceScaleDown = steps;
    }
    const uint32_t s = gxvTForceScaleDown;
    uint32_t w = image.width, h = image.height;
    if (s != GX_SWITCH_OFF) {
        // Shifting a 32-bit value by 32 or more is undefined in C++, so such a step count gives
        // size 0, which creates no texture.
        w = s < 32 ? w >> s : 0;
        h = s < 32 ? h >> s : 0;
    }
    uint32_t handle = GX_NO_TEXTURE;
    if (w != 0 && h != 0) handle = gxTCreate(w, h, image.bpp, level, image.type, 0, 0, index);
    // The pixels go in at full size, and gxiTComputeMipLevels halves them itself by reading
    // gxvTForceScaleDown. The global must therefore still hold the raised value here.
    if (handle != GX_NO_TEXTURE) gxiTComputeMipLevels(handle, image.pixels.get(), image.width, image.height);
    gxvTForceScaleDown = saved;
    return handle;
}

uint32_t gxTCreateDds(const char* path, uint32_t level, uint32_t index)
{
    return gxTCreateTga(path, level, index);
}

uint32_t gxTCreateEnv(const char* path, uint32_t level, uint32_t index)
{
    ArgbImage image;
    if (!path || !gxvDDraw || !LoadArgb(path, image)) return GX_NO_TEXTURE;
    // A cube map is six square faces stacked in one column, for instance 64 x 384. The 64-bit
    // product keeps a huge width from wrapping into a false match.
    if (uint64_t(image.height) != uint64_t(image.width) * 6) return GX_NO_TEXTURE;
    const uint32_t handle =
        gxTCreate(image.width, image.height, image.bpp, level, image.type | GX_TT_CUBE, 0, 0, index);
    if (handle != GX_NO_TEXTURE) gxiTComputeMipLevels(handle, image.pixels.get(), image.width, image.height);
    return handle;
}

uint32_t gxTCreateFxt(const char* /*path*/, uint32_t /*level*/, uint32_t /*index*/)
{
    return GX_NO_TEXTURE;
}

// Loads the file under the joined name, then stores path and name separately in the record.
// gxTExist skips records without both strings, so this step is what lets later gxTGet calls share
// the texture.
uint32_t gxTCreate(const char* path, const char* name, uint32_t level, uint32_t index)
{
    if (!gxvDDraw) return GX_NO_TEXTURE;
    const uint32_t handle = LoadFile(gxiTFileName(path, name), level, index);
    if (handle == GX_NO_TEXTURE) return GX_NO_TEXTURE;
    GXTexture& texture = *gxvTTable[handle];
    texture.path = CopyString(path ? path : "");
    texture.name = CopyString(name ? name : "");
    if (gxvTForcePreload && gxvD3DDevice) gxvD3DDevice->PreLoad(texture.surface);
    texture.avg_color = gxvTForceAvgColorUpdate ? AverageColor(texture) : 0xFFFFFFFF;
    return handle;
}

// Path and name are compared one by one, ignoring case, so the same file split differently between
// the two is not found. If several slots match, the lowest is returned.
uint32_t gxTExist(const char* path, const char* name)
{
    const char* p = path ? path : "";
    const char* n = name ? name : "";
    for (uint32_t i = 0; i < GX_TEXTURE_COUNT; ++i) {
        const GXTexture* t = gxvTTable[i];
        if (t && t->path && t->name && bh::StrICmp(t->name, n) == 0 && bh::StrICmp(t->path, p) == 0) return i;
    }
    return GX_NO_TEXTURE;
}

uint32_t gxTGet(const char* path, const char* name, uint32_t level)
{
    if (!gxvDDraw) return GX_NO_TEXTURE;
    const uint32_t found = gxTExist(path, name);
    if (found != GX_NO_TEXTURE) {
        // A texture already loaded is shared: the asking level is added as an owner instead of
        // loading the file again.
        gxiTAddOwner(found, level);
        return found;
    }
    return gxTCreate(path, name, level, GX_NO_TEXTURE);
}

int gxTLoad(uint32_t index, const char* path, const char* name)
{
    if (index >= GX_TEXTURE_COUNT || !gxvTTable[index]) return -1;
    // Load aside first: a file that fails to load must not cost the texture every holder of the handle uses.
    const uint32_t loaded = gxTCreate(path, name, gxvTTable[index]->level, GX_NO_TEXTURE);
    if (loaded == GX_NO_TEXTURE) return -1;
    // Old and new texture exist side by side until this point, so a reload needs a free slot; with
    // a full table it returns -1 and the old texture stays.
    gxiTMoveRecord(loaded, index);
    return int(index);
}

void gxTSetAdditionalPath(const char* p, uint32_t i)
{
    if (i >= 4 || !p) return;
    // Longer paths are cut to 255 characters. strncpy writes no terminator when it cuts, hence the
    // explicit one in the last byte.
    std::strncpy(gxvTDefaultPath[i], p, 255);
    gxvTDefaultPath[i][255] = '\0';
}
