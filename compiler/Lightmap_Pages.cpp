// Lightmap pages: every surface's map placed first-fit into 256 x 256 pages (static maps sorted by cell,
// render group and material, then the dynamic-light maps light by light), then every page halved and four
// combined into one, and the pages made textures of the lightmapped view.
#include "compiler/Lighting.h"
#include "compiler/LightingReport.h"

#include "entities/Entity.h"
#include "objects/Brush.h"
#include "renderer/gx.h"
#include "renderer/gx_Texture.h"
#include "scene/World.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int SECTOR_SIDE = 64;  // sectors of 4 x 4 texels per page side
constexpr uint32_t LIGHTMAP_LEVEL = 8;

struct SURFACE_SORT {
    int brush;
    int surface;
    unsigned char curved;
    int cell;
    int render_group;
    int material;
    int lightmap_id;
};

// A strict order of the sort keys; the sorts are stable, so entries with equal keys keep their order.
bool SurfaceSort(const SURFACE_SORT& a, const SURFACE_SORT& b)
{
    if (a.cell != b.cell) return a.cell < b.cell;
    if (a.render_group != b.render_group) return a.render_group < b.render_group;
    return a.material < b.material;
}

bool Packed(const Brush& b)
{
    return b.type != BRUSH_PORTAL && b.type != BRUSH_CUSTOM && b.type != BRUSH_OCCLUDER;
}

struct Page {
    std::vector<unsigned char> sectors = std::vector<unsigned char>(size_t(SECTOR_SIDE) * SECTOR_SIDE, 0);
    std::vector<uint32_t> texels = std::vector<uint32_t>(size_t(LIGHTMAP_PAGE_SIDE) * LIGHTMAP_PAGE_SIDE, 0);
    // Every sector before this one is taken (a block's first sector is free, so no block starts before).
    int first_free = 0;
    // Per block size in sectors (w - 1 + 64 (h - 1)): where the last search for such a block ended, the
    // sector it took or SECTOR_SIDE^2 when none was free. Sectors are only ever taken, so the next search
    // for the same size finds nothing free before there.
    std::vector<int> searched = std::vector<int>(size_t(SECTOR_SIDE) * SECTOR_SIDE, 0);
};

// The first block of sectors in reading order, from sector `start` on, that is free for a map of sx x sy
// texels: taken and marked. A candidate that meets a taken sector j columns to its right can be passed
// over with the j candidates after it, whose blocks hold that sector too.
bool FirstFit(unsigned char* ptr, int sx, int sy, int start, int& sector)
{
    const int w = std::max(sx >> 2, 1), h = std::max(sy >> 2, 1);
    for (int y = start / SECTOR_SIDE; y <= SECTOR_SIDE - h; y++) {
        for (int x = y == start / SECTOR_SIDE ? start % SECTOR_SIDE : 0; x <= SECTOR_SIDE - w;) {
            int taken = -1;
            for (int j = 0; j < h && taken < 0; j++) {
                const unsigned char* row = ptr + (y + j) * SECTOR_SIDE + x;
                for (int i = 0; i < w; i++)
                    if (row[i]) {
                        taken = i;
                        break;
                    }
            }
            if (taken >= 0) {
                x += taken + 1;
                continue;
            }
            for (int j = 0; j < h; j++) std::memset(ptr + (y + j) * SECTOR_SIDE + x, 1, size_t(w));
            sector = y * SECTOR_SIDE + x;
            return true;
        }
    }
    sector = -1;
    return false;
}

LightmapTexels* StoreSlot(LightmapStore& store, int brush, bool curved, int surface, int dynamic)
{
    if (brush < 0 || size_t(brush) >= store.brushes.size()) return nullptr;
    BrushLightmaps& b = store.brushes[size_t(brush)];
    if (dynamic < 0) {
        std::vector<LightmapTexels>& list = curved ? b.curved : b.flat;
        return size_t(surface) < list.size() ? &list[size_t(surface)] : nullptr;
    }
    std::vector<std::vector<LightmapTexels>>& list = curved ? b.curved_dynamic : b.flat_dynamic;
    if (size_t(surface) >= list.size() || size_t(dynamic) >= list[size_t(surface)].size()) return nullptr;
    return &list[size_t(surface)][size_t(dynamic)];
}

// One surface's map on its way into the pages.
struct PageMap {
    LIGHTMAP_INFO* info = nullptr;
    LightmapTexels* slot = nullptr;  // null: no texels to place (the record then says none)
    int w = 0, h = 0;                // texels
    bool curved = false;
    bool uniform = false;  // a 4 x 4 map of one colour
    size_t page = 0;
    int sector = -1;
};

// Where the maps go: each map, in order, into the first page with a free block for it (first fit), a new
// page when none has one.
class Packer {
public:
    explicit Packer(std::vector<Page>& pages) : pages(pages) {}

    void Place(PageMap& map)
    {
        const int w = map.w, h = map.h;
        const size_t size = size_t(std::clamp(w >> 2, 1, SECTOR_SIDE) - 1) +
                            size_t(SECTOR_SIDE) * size_t(std::clamp(h >> 2, 1, SECTOR_SIDE) - 1);
        size_t page = 0;
        for (; page < pages.size(); page++) {
            Page& p = pages[page];
            const bool fits = FirstFit(p.sectors.data(), w, h, std::max(p.first_free, p.searched[size]), map.sector);
            p.searched[size] = fits ? map.sector : SECTOR_SIDE * SECTOR_SIDE;
            if (fits) break;
        }
        if (page == pages.size()) {
            pages.emplace_back();
            FirstFit(pages[page].sectors.data(), w, h, 0, map.sector);
            pages[page].searched[size] = map.sector;
        }
        Page& in = pages[page];
        while (in.first_free < SECTOR_SIDE * SECTOR_SIDE && in.sectors[size_t(in.first_free)]) in.first_free++;
        map.page = page;
    }

private:
    std::vector<Page>& pages;
};

// The map's record, and its texels copied into its block of the page.
void Finish(PageMap& map, std::vector<Page>& pages)
{
    LIGHTMAP_INFO& info = *map.info;
    if (!map.slot) {
        info.u_start = info.v_start = 0.0f;
        info.u_size = info.v_size = 4.0f;
        if (info.lightmap != LIGHTMAP_NONE) info.lightmap = LIGHTMAP_NONE;
        return;
    }
    const int w = map.w, h = map.h;
    info.u_size = float(w) / 256.0f, info.v_size = float(h) / 256.0f;
    const int x = (map.sector % SECTOR_SIDE) * 4, y = (map.sector / SECTOR_SIDE) * 4;
    info.u_start = float(x) / 256.0f, info.v_start = float(y) / 256.0f;
    const std::vector<uint32_t>& t = map.slot->texels;
    uint32_t* dst = pages[map.page].texels.data();
    for (int r = 0; r < h && r + y < LIGHTMAP_PAGE_SIDE; r++)
        for (int c = 0; c < w && c + x < LIGHTMAP_PAGE_SIDE; c++)
            if (size_t(r) * size_t(w) + size_t(c) < t.size())
                dst[size_t(y + r) * LIGHTMAP_PAGE_SIDE + size_t(x + c)] = t[size_t(r) * size_t(w) + size_t(c)];
    if (map.uniform) {
        if (map.curved) {
            info.u_start += 1.0f / 1024.0f, info.v_start += 1.0f / 1024.0f;
            info.u_size = info.v_size = 3.0f / 256.0f;
        } else {
            info.u_start += 1.0f / 256.0f, info.v_start += 1.0f / 256.0f;
            info.u_size = info.v_size = 2.0f / 256.0f;
        }
    }
    map.slot->state = LightmapState::PAGE;
    info.lightmap = uint32_t(map.page);
}

}  // namespace

unsigned char World::FindFreeLightmapSector(unsigned char* ptr, int sx, int sy, int& sector)
{
    return FirstFit(ptr, sx, sy, 0, sector) ? 1 : 0;
}

void World::BatchLightmaps(LightmapStore& store)
{
    const LightingClock clock;
    int n = 0;
    for (int i = 0; i < brush_count; i++)
        if (Packed(*brush[i])) n += brush[i]->surface_count + brush[i]->curved_surface_count;
    std::vector<SURFACE_SORT> entries;
    entries.reserve(size_t(n));
    for (int i = 0; i < brush_count; i++) {
        const Brush& b = *brush[i];
        if (!Packed(b)) continue;
        const int cell = LightingCell(i);
        for (int s = 0; s < b.surface_count; s++)
            entries.push_back({i, s, 0, cell, b.render_group, b.surface_texture[size_t(s)].index, 0});
        for (int s = 0; s < b.curved_surface_count; s++)
            entries.push_back({i, s, 1, cell, b.render_group, b.curved_surface_texture[size_t(s)].index, 0});
    }
    LightingInitProgress(n + 3 * n / 100 + entity_count / 100);
    std::stable_sort(entries.begin(), entries.end(), SurfaceSort);
    LightingIncrementProgress(3 * (n / 100));

    // The static maps in that order, then for each point light its dynamic maps in the same order.
    const size_t static_count = entries.size();
    for (int light = 0; light < entity_count; light++) {
        const Entity& ent = *entity[light];
        if (!ent.str_type || std::strcmp(ent.str_type, "POINT_LIGHT") != 0) continue;
        const size_t first = entries.size();
        for (int i = 0; i < brush_count; i++) {
            const Brush& b = *brush[i];
            if (!Packed(b)) continue;
            const int cell = LightingCell(i);
            for (int curved = 0; curved < 2; curved++) {
                const int count = curved ? b.curved_surface_count : b.surface_count;
                for (int s = 0; s < count; s++) {
                    const std::vector<LIGHTMAP_INFO>& list =
                        curved ? b.curved_dynamic_lightmap_info[size_t(s)] : b.dynamic_lightmap_info[size_t(s)];
                    const int material =
                        curved ? b.curved_surface_texture[size_t(s)].index : b.surface_texture[size_t(s)].index;
                    for (size_t k = 0; k < list.size(); k++)
                        if (list[k].light_index == light)
                            entries.push_back({i, s, (unsigned char)curved, cell, b.render_group, material, int(k)});
                }
            }
        }
        std::stable_sort(entries.begin() + std::ptrdiff_t(first), entries.end(), SurfaceSort);
    }

    // Where each map goes is decided in order; then the records are written and the texels copied, on every
    // thread of the run when there are many maps: the blocks of maps whose sides are whole sectors never
    // overlap. A map whose sides are not could reach into a later map's block, so then every copy is made in
    // order. (Reading the maps and freeing their texels on several threads was tried: no faster, and slower
    // on a busy machine.)
    std::vector<PageMap> maps(entries.size());
    std::vector<Page> pages(1);
    Packer packer(pages);
    bool whole_sectors = true;
    for (size_t k = 0; k < maps.size(); k++) {
        const SURFACE_SORT& e = entries[k];
        Brush& b = *brush[e.brush];
        PageMap& map = maps[k];
        const bool dynamic = k >= static_count;
        map.curved = e.curved != 0;
        if (!dynamic)
            map.info = e.curved ? &b.curved_surface_lightmap_info[size_t(e.surface)]
                                : &b.surface_lightmap_info[size_t(e.surface)];
        else
            map.info = e.curved ? &b.curved_dynamic_lightmap_info[size_t(e.surface)][size_t(e.lightmap_id)]
                                : &b.dynamic_lightmap_info[size_t(e.surface)][size_t(e.lightmap_id)];
        if (k < static_count) LightingIncrementProgress(1);
        LightmapTexels* slot = StoreSlot(store, e.brush, map.curved, e.surface, dynamic ? e.lightmap_id : -1);
        if (!slot || slot->state != LightmapState::TEXELS || map.info->lightmap == LIGHTMAP_NONE) continue;
        map.slot = slot;
        map.w = int(map.info->u_size), map.h = int(map.info->v_size);
        const std::vector<uint32_t>& t = slot->texels;
        map.uniform = map.w == 4 && map.h == 4 && t.size() == 16 &&
                      std::all_of(t.begin(), t.end(), [&](uint32_t v) { return v == t[0]; });
        if (map.w % 4 != 0 || map.h % 4 != 0 || map.w <= 0 || map.h <= 0) whole_sectors = false;
        packer.Place(map);
    }
    constexpr size_t SHARED_FROM = 1024, PER_ITEM = 64;
    if (whole_sectors && maps.size() >= SHARED_FROM)
        LightingForEach(int((maps.size() + PER_ITEM - 1) / PER_ITEM), [&](int item) {
            const size_t first = size_t(item) * PER_ITEM, end = std::min(maps.size(), first + PER_ITEM);
            for (size_t k = first; k < end; k++) Finish(maps[k], pages);
        });
    else
        for (PageMap& map : maps) Finish(map, pages);
    LightingIncrementProgress(entity_count / 100);
    // The run's texels are freed on a thread of the run while this one goes on.
    auto texels = std::make_shared<std::vector<BrushLightmaps>>(std::move(store.brushes));
    store.brushes.clear();
    LightingAfterRun([texels] { texels->clear(); });

    lightmaps.clear();
    for (Page& p : pages) lightmaps.push_back(std::move(p.texels));
    lightmap_count = int(lightmaps.size());
    RescaleLightmapPages();
    UploadLightmapPages();

    char line[96];
    LightingTimeLine("\t\t", clock);
    std::snprintf(line, sizeof line, "\r\n%.2f MB Lightmaps in %d page(s)\r\n\r\n", double(lightmap_count) * 0.25,
                  lightmap_count);
    LightingAddText(line);
}

void World::RescaleLightmapPages()
{
    const int m = (lightmap_count + 3) / 4;
    std::vector<std::vector<uint32_t>> combined(
        size_t(m), std::vector<uint32_t>(size_t(LIGHTMAP_PAGE_SIDE) * LIGHTMAP_PAGE_SIDE, 0));
    // Each page into its quarter of the combined page; from four pages on, the pages on every thread of the run.
    auto halve = [&](int i) {
        const std::vector<uint32_t>& src = lightmaps[size_t(i)];
        std::vector<uint32_t>& dst = combined[size_t(i / 4)];
        const int ox = (i % 4 == 1 || i % 4 == 3) ? 128 : 0, oy = i % 4 >= 2 ? 128 : 0;
        for (int y = 0; y < 128; y++) {
            for (int x = 0; x < 128; x++) {
                const uint32_t q[4] = {
                    src[size_t(2 * y) * 256 + size_t(2 * x)], src[size_t(2 * y) * 256 + size_t(2 * x + 1)],
                    src[size_t(2 * y + 1) * 256 + size_t(2 * x)], src[size_t(2 * y + 1) * 256 + size_t(2 * x + 1)]};
                uint32_t out = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    uint32_t sum = 0;
                    for (const uint32_t t : q) sum += (t >> shift) & 0xFF;
                    out |= (sum >> 2) << shift;
                }
                dst[size_t(oy + y) * 256 + size_t(ox + x)] = out;
            }
        }
    };
    if (lightmap_count >= 4)
        LightingForEach(lightmap_count, halve);
    else
        for (int i = 0; i < lightmap_count; i++) halve(i);
    lightmaps = std::move(combined);
    lightmap_count = m;
    auto rescale = [](LIGHTMAP_INFO& info) {
        const int32_t page = int32_t(info.lightmap);
        const int32_t q = page % 4;
        info.lightmap = uint32_t(page / 4);
        info.u_start *= 0.5f, info.v_start *= 0.5f, info.u_size *= 0.5f, info.v_size *= 0.5f;
        if (q == 1 || q == 3) info.u_start += 0.5f;
        if (q == 2 || q == 3) info.v_start += 0.5f;
    };
    for (int i = 0; i < brush_count; i++) {
        Brush& b = *brush[i];
        if (b.type == BRUSH_CUSTOM) continue;
        for (LIGHTMAP_INFO& info : b.surface_lightmap_info) rescale(info);
        for (LIGHTMAP_INFO& info : b.curved_surface_lightmap_info) rescale(info);
        for (std::vector<LIGHTMAP_INFO>& list : b.dynamic_lightmap_info)
            for (LIGHTMAP_INFO& info : list) rescale(info);
        for (std::vector<LIGHTMAP_INFO>& list : b.curved_dynamic_lightmap_info)
            for (LIGHTMAP_INFO& info : list) rescale(info);
    }
}

void World::UploadLightmapPages()
{
    lightmap_index.assign(size_t(lightmap_count), GX_NO_TEXTURE);
    gxvTForceMipmap = 0;
    for (int i = 0; i < lightmap_count; i++) {
        const uint32_t handle = gxTCreate(256, 256, 32, LIGHTMAP_LEVEL, GX_TT_COLOR, 1, 0, 0xFFFFFFFF);
        lightmap_index[size_t(i)] = handle;
        if (handle >= GX_TEXTURE_COUNT || !gxvTTable[handle]) continue;
        // The texels carry no alpha: 0x00RRGGBB is the pixel with its alpha bits 0.
        gxTFillTexture(handle, lightmaps[size_t(i)].data(), 0, 0);
    }
    gxvTForceMipmap = 0xFFFFFFFF;
}

void World::GetLightmapData(int i, unsigned char* ptr)
{
    if (i < 0 || i >= lightmap_count || size_t(i) >= lightmaps.size()) return;
    const std::vector<uint32_t>& page = lightmaps[size_t(i)];
    for (size_t t = 0; t < page.size(); t++) {
        ptr[3 * t] = uint8_t(page[t]);
        ptr[3 * t + 1] = uint8_t(page[t] >> 8);
        ptr[3 * t + 2] = uint8_t(page[t] >> 16);
    }
}
