// Bump-map textures made from TGA height images: du/dv/luminance environment bump maps and tangent-space
// normal maps.

#include "renderer/gx_Texture.h"

#include "foundation/TGAClass.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// With this spacing a grey difference of 25 between adjacent pixels makes a 45-degree slope. A
// larger value flattens the normals, a smaller one steepens them.
constexpr float PIXEL_SPACING = 25.0f;  // units between neighbouring pixels; one grey step is one unit
constexpr float DIAGONAL_WEIGHT = 1.41f;

struct Vec3 {
    float x, y, z;
};

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A vector of zero length comes back unchanged, which avoids dividing by zero.
Vec3 Normalized(const Vec3& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len <= 0.0f) return v;
    return {v.x / len, v.y / len, v.z / len};
}

// Maps -1..1 to a byte with 0 at 128. An input of 1.0 gives 128 + 128 = 256, so the upper clamp is
// needed to bring it to 255; -1.0 gives 0.
uint32_t ComponentByte(float c)
{
    const int value = 128 + int(128.0f * c);
    return uint32_t(value > 255 ? 255 : (value < 0 ? 0 : value));
}

// Neighbours in the order north, north-east, east, south-east, south, south-west, west, north-west.
constexpr int NEIGHBOUR_DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int NEIGHBOUR_DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Sums the cross products of successive neighbour directions around the pixel and normalizes the
// total. The neighbour order makes each product of a flat area point to +z, so a flat area gives
// (0, 0, 1), packed as 0x8080FF with x in the highest used byte.
uint32_t NormalAt(const unsigned char* grey, uint32_t w, uint32_t h, uint32_t x, uint32_t y)
{
    Vec3 v[8];
    const float centre = grey[size_t(y) * w + x];
    for (int k = 0; k < 8; ++k) {
        // Signed 64-bit coordinates let x = 0 step to -1 and fail the bounds test instead of
        // wrapping to a huge unsigned value.
        const int64_t nx = int64_t(x) + NEIGHBOUR_DX[k], ny = int64_t(y) + NEIGHBOUR_DY[k];
        if (nx < 0 || ny < 0 || nx >= int64_t(w) || ny >= int64_t(h))
            v[k] = {float(NEIGHBOUR_DX[k]), float(NEIGHBOUR_DY[k]), 0.0f};  // outside: flat towards it
        else
            v[k] = {NEIGHBOUR_DX[k] * PIXEL_SPACING, NEIGHBOUR_DY[k] * PIXEL_SPACING,
                    float(grey[size_t(ny) * w + size_t(nx)]) - centre};
        v[k] = Normalized(v[k]);
    }
    Vec3 n{0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        const Vec3 c = Cross(v[k], v[(k + 1) % 8]);
        const float weight = (k % 2) ? DIAGONAL_WEIGHT : 1.0f;  // products starting at a diagonal neighbour
        n = {n.x + c.x * weight, n.y + c.y * weight, n.z + c.z * weight};
    }
    n = Normalized(n);
    return ComponentByte(n.x) << 16 | ComponentByte(n.y) << 8 | ComponentByte(n.z);
}

void WriteNormalMapTest(const uint32_t* values, uint32_t w, uint32_t h)
{
    TGAHeaderStruct header;
    header.imageType = 2;
    header.width = uint16_t(w);
    header.height = uint16_t(h);
    header.pixel_size = 32;
    header.image_desc = 8;
    TGAClass image;
    image.CreateNewImage(&header);
    if (!image.imgDataPtr) return;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const uint32_t v = values[i];
        unsigned char* p = image.imgDataPtr + i * 4;
        // Low byte first, which is the blue, green, red, alpha order of TGA pixels.
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
    }
    image.SaveImage("Brackenhold\\NormalMapTest.tga");  // a diagnostic copy: failing to write it changes nothing
}

}  // namespace

// Stores central differences of the red channel as du and dv, with green as luminance. Neighbours
// wrap at the edges, so the result tiles. A difference is kept modulo 256 as a signed byte: right
// 10 and left 20 give -10, stored as 0xF6.
void gxiBumpDuDvValues(const unsigned char* bgr, uint32_t w, uint32_t h, uint32_t* out)
{
    auto red = [&](uint32_t x, uint32_t y) { return bgr[(size_t(y) * w + x) * 3 + 2]; };
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t up = (y + h - 1) % h, down = (y + 1) % h;
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t left = (x + w - 1) % w, right = (x + 1) % w;
            const uint32_t du = uint8_t(red(right, y) - red(left, y));
            const uint32_t dv = uint8_t(red(x, down) - red(x, up));
            const uint32_t luminance = bgr[(size_t(y) * w + x) * 3 + 1];
            out[size_t(y) * w + x] = du << 16 | dv << 8 | luminance;
        }
    }
}

void gxiNormalMapValues(const unsigned char* grey, uint32_t w, uint32_t h, uint32_t* out)
{
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) out[size_t(y) * w + x] = NormalAt(grey, w, h, x, y);
}

// Returns the texture handle, or -1 for a bad type, an overlong path or a failed load, -2 for the
// wrong pixel depth, and -3 when no texture could be created.
int gxTCreateBumpmap(const char* path, const char* name, uint32_t level, uint32_t type, uint32_t index)
{
    if (type > 1) return -1;
    std::string file = path ? path : "";
    file += '\\';
    file += name ? name : "";
    file += ".tga";
    TGAClass image;
    if (file.size() > GX_TEXTURE_PATH_MAX || image.LoadImageA(file.c_str()) != TGA_OK || !image.imgDataPtr) return -1;
    const uint32_t w = image.TGA_header.width, h = image.TGA_header.height;
    // The converters index three bytes per pixel for type 0 and one for type 1 without checking,
    // so a shallower image would be read past its end.
    if (image.TGA_header.pixel_size != (type == 0 ? 24 : 8)) return -2;
    const uint32_t handle = gxTCreate(w, h, 32, level, type == 0 ? GX_TT_BUMP : GX_TT_COLOR, 0, 0, index);
    if (handle == GX_NO_TEXTURE) return -3;
    auto values = std::make_unique<uint32_t[]>(size_t(w) * h);
    if (type == 0) {
        gxiBumpDuDvValues(image.imgDataPtr, w, h, values.get());
    } else {
        gxiNormalMapValues(image.imgDataPtr, w, h, values.get());
        WriteNormalMapTest(values.get(), w, h);
    }
    gxiTComputeMipLevels(handle, values.get(), w, h);
    return int(handle);
}
