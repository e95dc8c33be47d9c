/*
 * Builds the square thumbnails of one material class at a time and keeps them in a cache on disk.
 * For each material CreateImageList loads the cached picture or the texture, converts it to a
 * Bitmap, fits it into a cell and saves the cell. The saved file gets the texture's write time,
 * and a later run compares the two times to tell whether the cache still fits. Coloured frames are
 * drawn after saving, so they exist only in memory, where RedrawFrame can repaint them.
 * DestroyImageLists has to drop a list before it can be built anew.
 */
#include "windows/TextureDlg.h"

#include "foundation/FileObject.h"
#include "foundation/TGAClass.h"
#include "platform/Paths.h"
#include "windows/MaterialCache.h"
#include "windows/MaterialName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstring>

namespace {

constexpr int CELL = ThumbnailCell::SIZE;
constexpr uint32_t DARK_GREY = 0x404040;
constexpr uint32_t YELLOW = 0xFFFF00;  // 0x00RRGGBB
constexpr uint32_t RED = 0xFF0000;
// Windows file times count steps of 100 ns from 1601, Unix times count seconds from 1970; these
// two constants convert between them.
constexpr int64_t FILETIME_UNITS_PER_SECOND = 10000000;
constexpr int64_t SECONDS_1601_TO_1970 = 11644473600;

// An image as 0x00RRGGBB pixels, rows top first.
struct Bitmap {
    int width = 0;
    int height = 0;
    // Holds width * height entries; the pixel at (x, y) is pixels[y * width + x].
    std::vector<uint32_t> pixels;
};

uint32_t OverDarkGrey(uint32_t channel, uint32_t alpha)
{
    // Alpha 0 gives the grey 64 and alpha 255 the channel itself; 200 at alpha 128 gives 64 + 136
    // * 128 / 255 = 132. The arithmetic is signed because channels below 64 make the difference
    // negative.
    const int value = 64 + (int(channel) - 64) * int(alpha) / 255;
    return uint32_t(std::clamp(value, 0, 255));
}

// Draws a held image by its pixel size: 8-bit grey, 24-bit BGR, 32-bit BGRA blended over dark grey.
bool ToBitmap(const TGAClass& image, Bitmap& out)
{
    TGAInfoStruct info;
    // Fails as well when the image holds no pixel data, as after a load that did not succeed.
    if (image.GetImageInfo(&info) != TGA_OK || info.imgPtr == nullptr) return false;
    const int bytes = info.pixel_size / 8;
    if (bytes != 1 && bytes != 3 && bytes != 4) return false;
    out.width = info.width;
    out.height = info.height;
    out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
    const unsigned char* p = info.imgPtr;
    for (uint32_t& pixel : out.pixels) {
        uint32_t r = p[0], g = p[0], b = p[0];
        if (bytes >= 3) {
            // Colour pixels are stored blue first, so the bytes are swapped round here; a grey
            // pixel uses its one byte for all three channels.
            b = p[0], g = p[1], r = p[2];
        }
        if (bytes == 4) {
            r = OverDarkGrey(r, p[3]), g = OverDarkGrey(g, p[3]), b = OverDarkGrey(b, p[3]);
        }
        pixel = (r << 16) | (g << 8) | b;
        p += bytes;
    }
    return true;
}

// Area-weighted average of the source over each destination pixel (the halftone stretch of the original).
Bitmap Shrink(const Bitmap& src, int width, int height)
{
    Bitmap dst{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0)};
    // Source pixels per destination pixel. Going from 3 to 2 pixels makes this 1.5: the first
    // result covers source pixel 0 fully and pixel 1 by half, so values 0 and 90 give (0 + 45) /
    // 1.5 = 30.
    const double sx = double(src.width) / width, sy = double(src.height) / height;
    for (int y = 0; y < height; y++) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; x++) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            double sum[3] = {0, 0, 0}, area = 0;
            for (int v = int(y0); v < src.height && v < y1; v++) {
                const double h = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
                for (int u = int(x0); u < src.width && u < x1; u++) {
                    const double w = (std::min<double>(u + 1, x1) - std::max<double>(u, x0)) * h;
                    if (w <= 0) continue;
                    const uint32_t c = src.pixels[size_t(v) * size_t(src.width) + size_t(u)];
                    sum[0] += w * double((c >> 16) & 0xFF);
                    sum[1] += w * double((c >> 8) & 0xFF);
                    sum[2] += w * double(c & 0xFF);
                    area += w;
                }
            }
            uint32_t rgb = 0;
            // The sums are in red, green, blue order, so shifting them in one by one gives
            // 0x00RRGGBB. The added 0.5 rounds to nearest.
            for (double s : sum) rgb = (rgb << 8) | uint32_t(std::clamp(int(s / area + 0.5), 0, 255));
            dst.pixels[size_t(y) * size_t(width) + size_t(x)] = rgb;
        }
    }
    return dst;
}

// The cell of an image: centred on dark grey, shrunk to fit 64 x 64 keeping its proportions.
ThumbnailCell BuildCell(const Bitmap& image)
{
    ThumbnailCell cell;
    Bitmap fitted = image;
    if (image.width > CELL || image.height > CELL) {
        // The longer side decides the scale. With a 64-pixel cell, 256 x 128 has scale 4 and
        // becomes 64 x 32. For 1000 x 10 the height would come to 0, so each side is kept at 1 or
        // more.
        const double s = double(std::max(image.width, image.height)) / CELL;
        fitted = Shrink(image, std::max(1, int(image.width / s)), std::max(1, int(image.height / s)));
    }
    // Smaller images are not enlarged: 16 x 16 sits at offset 24 on both axes.
    const int left = std::max(0, (CELL - fitted.width) / 2), top = std::max(0, (CELL - fitted.height) / 2);
    for (int y = 0; y < fitted.height && top + y < CELL; y++)
        for (int x = 0; x < fitted.width && left + x < CELL; x++)
            cell.pixels[size_t(top + y) * CELL + size_t(left + x)] =
                fitted.pixels[size_t(y) * size_t(fitted.width) + size_t(x)];
    return cell;
}

// Overwrites the outermost ring of pixels, so a new frame fully replaces an older one.
void DrawFrame(ThumbnailCell& cell, uint32_t colour)
{
    for (int k = 0; k < CELL; k++) {
        cell.pixels[size_t(k)] = cell.pixels[size_t(CELL - 1) * CELL + size_t(k)] = colour;
        cell.pixels[size_t(k) * CELL] = cell.pixels[size_t(k) * CELL + CELL - 1] = colour;
    }
}

bool SaveCell(const ThumbnailCell& cell, const std::string& path)
{
    TGAHeaderStruct header;
    // TGA type 2 is uncompressed true colour. Together with 24 bits and the top-first flag it
    // describes the bytes written below: blue, green, red, in the cell's own row order.
    header.imageType = 2;
    header.width = CELL;
    header.height = CELL;
    header.pixel_size = 24;
    header.image_desc = TGA_DESC_TOP_FIRST;
    TGAClass image;
    image.CreateNewImage(&header);
    // This pointer is how a failed CreateNewImage is noticed.
    if (image.imgDataPtr == nullptr) return false;
    unsigned char* p = image.imgDataPtr;
    for (uint32_t c : cell.pixels) {
        *p++ = uint8_t(c), *p++ = uint8_t(c >> 8), *p++ = uint8_t(c >> 16);
    }
    return image.SaveImage(path.c_str()) == TGA_OK;
}

void SetWriteTime(const std::string& path, const bh::FileTime& time)
{
    const int64_t units = int64_t(time.Value());
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time alone; only the write time is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = units / FILETIME_UNITS_PER_SECOND - SECONDS_1601_TO_1970;
    // The remainder is in 100 ns steps, so 5000000 of them become 500000000 ns. If the call fails,
    // the file keeps the time of its saving, and IsCurrent then rejects it unless the texture's
    // time is close to that.
    times[1].tv_nsec = long(units % FILETIME_UNITS_PER_SECOND) * 100;
    ::utimensat(AT_FDCWD, bh::ResolvePath(path).c_str(), times, 0);
}

// The texture's last-write time through the file layer, trying ".tga" then ".dds"; false when neither opens.
bool FindTexture(const std::string& base, std::string& path, bh::FileTime& time)
{
    // When both files exist, the ".tga" one wins.
    for (const char* extension : {".tga", ".dds"}) {
        path = base + extension;
        FileObject file(path.c_str(), FO_Open);
        if (!file.IsValid()) continue;
        file.GetFileTime(nullptr, nullptr, &time);
        return true;
    }
    path = base + ".tga";
    return false;
}

bool IsCurrent(const bh::FileTime& texture, const bh::FileTime& thumbnail)
{
    // Some file systems store times coarsely, so small differences pass. Division drops the
    // fraction, which lets anything under 3 seconds through either way. A texture replaced by an
    // older file also fails the test, as a plain "newer than" would not notice.
    const int64_t seconds = (int64_t(thumbnail.Value()) - int64_t(texture.Value())) / FILETIME_UNITS_PER_SECOND;
    return seconds >= -2 && seconds <= 2;
}

}  // namespace

void TextureDlg::CreatePath(const std::string& sub_path)
{
    const size_t last = sub_path.find_last_of('\\');
    // The part after the last backslash is the file name and gets no folder. If the deepest folder
    // exists, there is nothing to make.
    if (last == std::string::npos || bh::IsDirectory(bh::ResolvePath(sub_path.substr(0, last)))) return;
    // Goes from the outermost folder inwards, since a folder can only be made in one that exists:
    // "A\B\c.tga" makes "A", then "A\B".
    for (size_t slash = sub_path.find('\\'); slash != std::string::npos; slash = sub_path.find('\\', slash + 1)) {
        const std::string folder = sub_path.substr(0, slash);
        if (!folder.empty() && !bh::IsDirectory(bh::ResolvePath(folder))) bh::MakeDirectory(folder);
    }
}

void TextureDlg::CreateImageList(int selected_class)
{
    const ChangeNote note{this};
    if (selected_class < 0 || selected_class >= material_class_count) return;
    MaterialClass& mclass = classes[size_t(selected_class)];
    // A list already built is kept as it is, even if materials have changed since.
    if (mclass.texture_imagelist || mclass.materials.empty()) return;
    // Cell m belongs to material m; RedrawFrame depends on this pairing.
    std::vector<ThumbnailCell> cells(mclass.materials.size());
    for (size_t m = 0; m < mclass.materials.size(); m++) {
        LibraryMaterial& material = mclass.materials[m];
        material.texture_size = {};
        ThumbnailCell& cell = cells[m];
        // Names come from scripts: only a plain file name may become part of a path that is written.
        const bool is_named =
            IsSingleNameComponent(material.texture_class) && IsSingleNameComponent(material.texture_name);
        const std::string thumbnail =
            "Brackenhold\\Cache\\" + material.texture_class + "\\" + material.texture_name + ".tga";
        std::string texture;
        bh::FileTime texture_time, thumbnail_time;
        const bool has_texture =
            is_named &&
            FindTexture("Textures\\" + material.texture_class + "\\" + material.texture_name, texture, texture_time);
        if (is_named) CreatePath(thumbnail);
        // Needs the texture too: without its time there is nothing to compare the thumbnail with.
        const bool is_current =
            has_texture && GetDiskFileWriteTime(thumbnail, thumbnail_time) && IsCurrent(texture_time, thumbnail_time);
        TGAClass image;
        Bitmap bitmap;
        bool is_loaded = has_texture && image.LoadImageA((is_current ? thumbnail : texture).c_str()) == TGA_OK &&
                         ToBitmap(image, bitmap);
        if (is_loaded) {
            TGAInfoStruct info;
            // The size comes from the texture file even when the picture came from the cache,
            // because a thumbnail only knows its own size.
            if (TGAClass::GetImageInfo(texture.c_str(), &info) == TGA_OK)
                material.texture_size = {info.width, info.height};
        }
        // A current thumbnail of exactly the cell's size is used as it is, with no fitting and no
        // new file.
        if (is_current && is_loaded && bitmap.width == CELL && bitmap.height == CELL) {
            cell.pixels = bitmap.pixels;
            continue;
        }
        if (is_current && !is_loaded && has_texture) {
            // A damaged thumbnail is drawn again from the texture.
            is_loaded = image.LoadImageA(texture.c_str()) == TGA_OK && ToBitmap(image, bitmap);
        }
        if (is_loaded) cell = BuildCell(bitmap);
        // The stamp must follow the save, because saving gives the file a new write time. The
        // frame must wait until after both, or the border would become part of the cached picture.
        // A material without a texture still gets its blank cell saved, but no stamp.
        if (is_named && SaveCell(cell, thumbnail) && has_texture) SetWriteTime(thumbnail, texture_time);
        DrawFrame(cell, material.default_material ? DARK_GREY : YELLOW);
        if (material.used_material) DrawFrame(cell, RED);
    }
    mclass.texture_imagelist = std::move(cells);
}

void TextureDlg::RedrawFrame(int mc, int mn)
{
    if (mc < 0 || mc >= material_class_count) return;
    MaterialClass& mclass = classes[size_t(mc)];
    // The index is checked against the thumbnails and then used for the materials too, so the two
    // must still match in number.
    if (!mclass.texture_imagelist || mn < 0 || mn >= int(mclass.texture_imagelist->size())) return;
    const LibraryMaterial& material = mclass.materials[size_t(mn)];
    // Being in use outranks being a default material, the same order of precedence as in
    // CreateImageList.
    DrawFrame((*mclass.texture_imagelist)[size_t(mn)], material.used_material      ? RED
                                                       : material.default_material ? DARK_GREY
                                                                                   : YELLOW);
}

void TextureDlg::DestroyImageLists()
{
    const ChangeNote note{this};
    for (MaterialClass& mclass : classes) mclass.texture_imagelist.reset();
    used_materials_imagelist.clear();
}
