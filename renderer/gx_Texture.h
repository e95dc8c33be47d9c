#pragma once
// The texture manager: empty texture surfaces with their device format and mip chain, filling levels from
// 32-bit ARGB pixels (0xAARRGGBB, rows top-down, no padding), loading TGA and DDS files, looking textures up
// by path and name, and bump maps. The table itself, its records and destruction are declared in gx.h.
//
// Handles are slots 0..2047 of gxvTTable; 0xFFFFFFFF means no texture and is what every creating operation
// returns when it fails.
//
// Shared textures. gxTGet hands an already loaded texture to whoever asks for the same path and name, so one
// texture can have owners of several level groups (a material texture of group 4 also used by an entity
// preview of level 0). Every slot therefore keeps the distinct levels of its owners. gxTDestroyAll(mask)
// drops the owners whose level shares a bit with `mask` and destroys only the textures that no owner holds
// any more; a texture that stays gets the OR of its remaining owners' levels as its `level`. A texture with
// one owner behaves exactly as without sharing. gxTDestroy always destroys: it is for owners of the handle
// alone (the scene's own textures, render targets, lightmap pages); an owner that got a texture through
// gxTGet and gives up that one handle calls gxTRelease with its level instead.
//
// Everything runs on the one user-interface thread.

#include "renderer/gx.h"

#include <cstdint>
#include <string>

// Texture types (bits 0-7 of `type`); GX_TT_CUBE marks a cube map.
constexpr uint32_t GX_TT_COLOR = 0;
constexpr uint32_t GX_TT_ALPHA = 1;
constexpr uint32_t GX_TT_COLOR_ALPHA = 2;
constexpr uint32_t GX_TT_BUMP = 3;
constexpr uint32_t GX_TT_TARGET = 4;
constexpr uint32_t GX_TT_CUBE = 0x100;

constexpr uint32_t GX_NO_TEXTURE = 0xFFFFFFFF;
constexpr uint32_t GX_SWITCH_OFF = 0xFFFFFFFF;
// Longest file name a load tries, probed extension included (the terminator not counted).
constexpr size_t GX_TEXTURE_PATH_MAX = 259;
// gxTFillTexture: bit 16 of cube_map_flags selects a cube face by bits 0-2.
constexpr uint32_t GX_CUBE_FACE_FLAG = 0x10000;

// Owners of a slot (see above): a new texture has its creator's level as its one owner; gxiTAddOwner adds a
// level (nothing when it is there already or the slot is free); gxiTOwnerCount gives the number of distinct
// owner levels (0 for a free slot).
void gxiTSetOwner(uint32_t index, uint32_t level);
void gxiTAddOwner(uint32_t index, uint32_t level);
uint32_t gxiTOwnerCount(uint32_t index);
// Gives up the hold of the owners of `level` on one texture: 0 when that destroyed it (no owner is left),
// 1 when other owners keep it (its level becomes theirs), -1 for an invalid handle or a free slot.
int gxTRelease(uint32_t index, uint32_t level);
// Unbinds a record's surface from every stage (clearing the stage cache entries that held it), releases the
// surface and frees the record with its names; the caller clears any slot that pointed at it.
void gxiTReleaseRecord(GXTexture* texture);
// Puts the record of slot `from` into slot `to`, releasing the record `to` held (its owners stay with the
// slot), and frees `from`.
void gxiTMoveRecord(uint32_t from, uint32_t to);

// Loading switches: non-zero preloads every file texture / computes its average colour. 0 at start.
extern uint32_t gxvTForcePreload;
extern uint32_t gxvTForceAvgColorUpdate;
// Search paths (written by gxTSetAdditionalPath; no loader consults them).
extern char gxvTDefaultPath1[256], gxvTDefaultPath2[256], gxvTDefaultPath3[256], gxvTDefaultPath4[256];
extern char* gxvTDefaultPath[4];

// =========================================================================================================
// Empty textures, filling, mip chains
// =========================================================================================================

// Creates an empty texture of w x h (a cube map, dtype | GX_TT_CUBE: h is six faces high) in the best device
// format of at most `bpp` bits for the type, with the group bits `level`, for stage `tmu`, in slot `findex`
// when that is below 2048 and free, else the lowest free slot. The handle, or 0xFFFFFFFF (no free slot, type
// 5 or more, no qualifying format, no device, the device refused); the table is unchanged on failure.
uint32_t gxTCreate(uint32_t w, uint32_t h, uint32_t bpp, uint32_t level, uint32_t dtype, uint32_t tmu, uint32_t dynamic,
                   uint32_t findex);

// Writes level `mip_level` (of cube face cube_map_flags & 7 when GX_CUBE_FACE_FLAG is set) from `data`, which
// holds that level's width x height ARGB values. 0; -1 invalid handle, free slot or null data; -21 no such
// cube face; -2 no such mip level; -3 the lock failed.
int gxTFillTexture(uint32_t index, const uint32_t* data, uint32_t mip_level, uint32_t cube_map_flags);

// With data: fills the top level and every smaller one by 2x2 box filtering. `data` holds the top level's
// width x height pixels (a cube map: six faces one below the other, +X -X +Y -Y +Z -Z), or, while
// gxvTForceScaleDown = s is on, (width << s) x (height << s) pixels that are halved s times first; it is
// used as scratch and left changed. Without data: derives every smaller level from the level above it on the
// surface. 0; -1 invalid handle or free slot; without data -2, -3, -5, -6 (parent lock, child lock, parent
// unlock, child unlock failed).
int gxTComputeMipLevels(uint32_t index, uint32_t* data);

// The same with the data's real size given: images whose sides are not multiples of 2^s keep their own row
// stride while they are halved. The halvings stop at the top level's size, so data that has it already is
// taken as it is; data_w x data_h must be at least that size.
int gxiTComputeMipLevels(uint32_t index, uint32_t* data, uint32_t data_w, uint32_t data_h);

// Derives the lower levels of a texture whose top level its owner writes through a lock (textures created
// while gxvTForceMipmap is 0: lightmap pages, the scene's darkmap) when the top level changed since the last
// time; gxTexture calls it before binding, so no unfilled level is ever sampled.
void gxiTRefreshMipLevels(uint32_t index);
// Hands that rule and its record of the top level to slot `to` along with the record moved there from `from`.
void gxiTMoveMipState(uint32_t from, uint32_t to);

// =========================================================================================================
// Pure helpers (exposed for the loaders and for tests)
// =========================================================================================================

// Index into gxvTFormats of the format gxTCreate takes for `type` and `bpp`, or -1 when none qualifies.
int gxiTChooseFormat(const GXTFormat* formats, uint32_t count, uint32_t type, uint32_t bpp);
// Mip levels of a w x h texture: the halvings of the smaller side down to 2, capped by a cap other than 0
// and 0xFFFFFFFF.
uint32_t gxiTMipCount(uint32_t w, uint32_t h, uint32_t cap);
// Bytes of `levels` levels of w x h pixels of `pixelsize` bytes, halving each side (never below 1).
uint32_t gxiTLevelBytes(uint32_t w, uint32_t h, uint32_t levels, uint32_t pixelsize);
// An ARGB value in a device format (its shifts and masks): no rounding, the low bits that do not fit drop.
uint32_t gxiTConvertPixel(uint32_t argb, const GXTFormat& format);
// A device pixel back to 0xAARRGGBB channels aligned at their top bit (alpha 255 when `has_alpha` is false).
uint32_t gxiTPixelToArgb(uint32_t pixel, const GXTFormat& format, bool has_alpha);
// Halves a w x h ARGB image into (w / 2) x (h / 2) by the 2x2 box filter (each channel the sum of four,
// divided by 4, rounded down), reading rows `w` pixels apart. `out` may not overlap `in`.
void gxiTHalve(const uint32_t* in, uint32_t w, uint32_t h, uint32_t* out);
// Fewest halvings that bring w x h within max_w x max_h (0 when it fits already).
uint32_t gxiTScaleDownSteps(uint32_t w, uint32_t h, uint32_t max_w, uint32_t max_h);

// =========================================================================================================
// Loading and look-up (paths are the system's relative backslash paths)
// =========================================================================================================

// The texture of `path` and `name` (compared ignoring case), loaded into any free slot when it is not in
// the table yet; the caller's level joins the texture's owners. 0xFFFFFFFF when it cannot be had.
uint32_t gxTGet(const char* path, const char* name, uint32_t level);
// The loaded texture of `path` and `name`, or 0xFFFFFFFF; never loads.
uint32_t gxTExist(const char* path, const char* name);
// Loads path\name (name may be empty; without a ".tga", ".dds" or ".env" ending the extensions ".env" (with
// cube support), ".tga" and ".dds" are tried in turn) into slot `index` (0xFFFFFFFF: any free slot) with the
// group bits `level`. A file name longer than GX_TEXTURE_PATH_MAX is never tried. The handle or 0xFFFFFFFF.
uint32_t gxTCreate(const char* path, const char* name, uint32_t level, uint32_t index);
// One TGA or DDS file by its full name: 8-bit grey becomes an alpha texture, 24-bit opaque colour, 32-bit
// colour with alpha; an image beyond the device's largest texture is halved until it fits.
uint32_t gxTCreateTga(const char* path, uint32_t level, uint32_t index);
uint32_t gxTCreateDds(const char* path, uint32_t level, uint32_t index);
// A cube map from one image of six square faces stacked vertically (height exactly six times the width).
uint32_t gxTCreateEnv(const char* path, uint32_t level, uint32_t index);
uint32_t gxTCreateFxt(const char* path, uint32_t level, uint32_t index);  // always 0xFFFFFFFF
// Reloads slot `index` from path\name keeping its level and owners: the new image is loaded aside and takes
// the slot only when it loaded, so a failed reload leaves the old texture in place. The index, or -1 (a
// free slot, an index of 2048 or more, or the load failed).
int gxTLoad(uint32_t index, const char* path, const char* name);
// For i below 4: copies at most 255 characters of p into search path i.
void gxTSetAdditionalPath(const char* p, uint32_t i);

// path\name as a load builds it ("path" alone when name is empty; null counts as empty).
std::string gxiTFileName(const char* path, const char* name);

// =========================================================================================================
// Bump maps
// =========================================================================================================

// From the TGA path\name.tga: type 0 a du/dv/luminance bump map from a 24-bit image, type 1 a normal map
// (opaque colour) from an 8-bit height image (also written to "Brackenhold\NormalMapTest.tga"). The handle;
// -1 the image does not load or another type; -2 the pixel size does not fit the type; -3 no texture.
int gxTCreateBumpmap(const char* path, const char* name, uint32_t level, uint32_t type, uint32_t index);

// The 32-bit values of the two kinds, row by row from the top (exposed for tests). `bgr` holds w x h pixels
// of blue, green, red bytes; `grey` w x h height bytes.
void gxiBumpDuDvValues(const unsigned char* bgr, uint32_t w, uint32_t h, uint32_t* out);
void gxiNormalMapValues(const unsigned char* grey, uint32_t w, uint32_t h, uint32_t* out);
