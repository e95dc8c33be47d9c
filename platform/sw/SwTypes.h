#pragma once
// Shared records, numbers and flags of the software graphics device (namespace bh::sw).
//
// The renderer layer was designed against a DirectDraw/Direct3D style interface and stores the numbers of
// render states, texture-stage states, blend factors, vertex layouts and surface flags in its caches and
// tables. So every number here keeps the value that the renderer's code uses (state 27 is alpha blending,
// blend factor 5 is source alpha, vertex bit 64 is the diffuse colour, ...); the names are our own.
//
// Nothing in platform/ depends on foundation/: the vector and matrix records below are the device's own,
// and the renderer converts to and from them.

#include <cstddef>
#include <cstdint>

namespace bh::sw {

// ---------------------------------------------------------------------------------------------------------
// Results. Every operation returns SW_OK or one of these negative codes; nothing throws.
// ---------------------------------------------------------------------------------------------------------
constexpr int SW_OK = 0;
constexpr int SW_E_FAIL = -1;          // the step failed (also every injected failure, see SwSystem)
constexpr int SW_E_INVALID = -2;       // bad argument: null pointer, bad number, index past a count
constexpr int SW_E_NO_MEMORY = -3;     // the request is too large to allocate
constexpr int SW_E_UNSUPPORTED = -4;   // the device does not offer this (user clip planes, GetInfo, ...)
constexpr int SW_E_SURFACE_LOST = -5;  // the surface must be restored first
constexpr int SW_E_LOCKED = -6;        // the surface or buffer is locked already / still locked
constexpr int SW_E_NOT_LOCKED = -7;    // unlock without a lock
constexpr int SW_E_NOT_FOUND = -8;     // no attached surface of that kind, no such state block
constexpr int SW_E_WRONG_STATE = -9;   // begin scene twice, end scene without begin, ...

// ---------------------------------------------------------------------------------------------------------
// Small records.
// ---------------------------------------------------------------------------------------------------------
struct SwVector3 {
    float x, y, z;
};

// Row-vector matrix: p' = p x M, translation in the fourth row (_41, _42, _43).
struct SwMatrix {
    float _11, _12, _13, _14;
    float _21, _22, _23, _24;
    float _31, _32, _33, _34;
    float _41, _42, _43, _44;
};

constexpr SwMatrix SwIdentityMatrix()
{
    return SwMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// A rectangle of pixels: left and top inside, right and bottom outside.
struct SwRect {
    int32_t left, top, right, bottom;
};

struct SwGuid {
    uint8_t bytes[16];
};

// A window of the editor, as the present host knows it; 0 is no window.
using SwWindowId = uint64_t;

// ---------------------------------------------------------------------------------------------------------
// Pixel formats.
// ---------------------------------------------------------------------------------------------------------
constexpr uint32_t SW_PF_ALPHAPIXELS = 0x1;       // colour format with an alpha mask
constexpr uint32_t SW_PF_ALPHA = 0x2;             // alpha only
constexpr uint32_t SW_PF_RGB = 0x40;              // colour masks are valid
constexpr uint32_t SW_PF_ZBUFFER = 0x400;         // depth format
constexpr uint32_t SW_PF_STENCILBUFFER = 0x4000;  // depth format with stencil bits
constexpr uint32_t SW_PF_LUMINANCE = 0x20000;
constexpr uint32_t SW_PF_BUMPLUMINANCE = 0x40000;  // bump format with a luminance mask
constexpr uint32_t SW_PF_BUMPDUDV = 0x80000;       // bump format: du, dv masks

// A pixel format. Colour formats use masks 0..3 as red, green, blue, alpha; bump formats as du, dv,
// luminance and an unused fourth. Depth formats give their z and stencil depth in bits.
struct SwPixelFormat {
    uint32_t flags;
    uint32_t bit_count;     // bits per pixel (for a depth format: z + stencil bits)
    uint32_t masks[4];      // red/du, green/dv, blue/luminance, alpha
    uint32_t z_bits;        // depth formats only
    uint32_t stencil_bits;  // depth formats only
};

// The formats the default device offers (see SwSystem::DefaultConfiguration for their report order).
SwPixelFormat SwFormatX8R8G8B8();
SwPixelFormat SwFormatA8R8G8B8();
SwPixelFormat SwFormatR8G8B8();
SwPixelFormat SwFormatR5G6B5();
SwPixelFormat SwFormatX1R5G5B5();
SwPixelFormat SwFormatA1R5G5B5();
SwPixelFormat SwFormatA4R4G4B4();
SwPixelFormat SwFormatA8();
SwPixelFormat SwFormatV8U8L8();  // 24-bit bump map: du, dv, luminance bytes
SwPixelFormat SwFormatDepth(uint32_t z_bits, uint32_t stencil_bits);

// ---------------------------------------------------------------------------------------------------------
// Surfaces.
// ---------------------------------------------------------------------------------------------------------
// Which fields of SwSurfaceDesc a caller filled in.
constexpr uint32_t SW_SD_CAPS = 0x1;
constexpr uint32_t SW_SD_HEIGHT = 0x2;
constexpr uint32_t SW_SD_WIDTH = 0x4;
constexpr uint32_t SW_SD_PITCH = 0x8;
constexpr uint32_t SW_SD_BACKBUFFERCOUNT = 0x20;
constexpr uint32_t SW_SD_SURFACE = 0x800;
constexpr uint32_t SW_SD_PIXELFORMAT = 0x1000;
constexpr uint32_t SW_SD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t SW_SD_REFRESHRATE = 0x40000;
constexpr uint32_t SW_SD_TEXTURESTAGE = 0x100000;

// Surface capabilities (caps).
constexpr uint32_t SW_CAPS_BACKBUFFER = 0x4;
constexpr uint32_t SW_CAPS_COMPLEX = 0x8;
constexpr uint32_t SW_CAPS_FLIP = 0x10;
constexpr uint32_t SW_CAPS_FRONTBUFFER = 0x20;
constexpr uint32_t SW_CAPS_OFFSCREENPLAIN = 0x40;
constexpr uint32_t SW_CAPS_PRIMARYSURFACE = 0x200;
constexpr uint32_t SW_CAPS_SYSTEMMEMORY = 0x800;
constexpr uint32_t SW_CAPS_TEXTURE = 0x1000;
constexpr uint32_t SW_CAPS_3DDEVICE = 0x2000;
constexpr uint32_t SW_CAPS_VIDEOMEMORY = 0x4000;
constexpr uint32_t SW_CAPS_ZBUFFER = 0x20000;
constexpr uint32_t SW_CAPS_MIPMAP = 0x400000;

// Surface capabilities (caps2).
constexpr uint32_t SW_CAPS2_HINTDYNAMIC = 0x4;
constexpr uint32_t SW_CAPS2_HINTSTATIC = 0x8;
constexpr uint32_t SW_CAPS2_TEXTUREMANAGE = 0x10;
constexpr uint32_t SW_CAPS2_CUBEMAP = 0x200;
constexpr uint32_t SW_CAPS2_CUBEMAP_POSITIVEX = 0x400;
constexpr uint32_t SW_CAPS2_CUBEMAP_NEGATIVEX = 0x800;
constexpr uint32_t SW_CAPS2_CUBEMAP_POSITIVEY = 0x1000;
constexpr uint32_t SW_CAPS2_CUBEMAP_NEGATIVEY = 0x2000;
constexpr uint32_t SW_CAPS2_CUBEMAP_POSITIVEZ = 0x4000;
constexpr uint32_t SW_CAPS2_CUBEMAP_NEGATIVEZ = 0x8000;
constexpr uint32_t SW_CAPS2_CUBEMAP_ALLFACES = 0xFC00;
constexpr uint32_t SW_CAPS2_MIPMAPSUBLEVEL = 0x10000;

struct SwSurfaceCaps {
    uint32_t caps;
    uint32_t caps2;
};

// Description of a surface: filled by the caller for CreateSurface (flags say which fields count), by
// GetSurfaceDesc and by Lock (which also sets pitch and bits), and handed to the display-mode callback.
struct SwSurfaceDesc {
    uint32_t flags;
    uint32_t width, height;
    int32_t pitch;  // bytes from one row to the next (Lock, GetSurfaceDesc)
    uint32_t backbuffer_count;
    uint32_t mipmap_count;
    uint32_t refresh_rate;  // display modes: Hz, with SW_SD_REFRESHRATE
    uint32_t texture_stage;
    uint8_t* bits;  // Lock: first byte of the locked rectangle; null otherwise
    SwPixelFormat format;
    SwSurfaceCaps caps;
};

// Lock flags.
constexpr uint32_t SW_LOCK_WAIT = 0x1;
constexpr uint32_t SW_LOCK_READONLY = 0x10;
constexpr uint32_t SW_LOCK_WRITEONLY = 0x20;
constexpr uint32_t SW_LOCK_NOSYSLOCK = 0x800;
constexpr uint32_t SW_LOCK_NOOVERWRITE = 0x1000;
constexpr uint32_t SW_LOCK_DISCARDCONTENTS = 0x2000;

// Blt and Flip flags (accepted; the copy always completes before the call returns).
constexpr uint32_t SW_BLT_WAIT = 0x1000000;
constexpr uint32_t SW_FLIP_WAIT = 0x1;

// Cooperative levels.
constexpr uint32_t SW_SCL_FULLSCREEN = 0x1;
constexpr uint32_t SW_SCL_NORMAL = 0x8;
constexpr uint32_t SW_SCL_EXCLUSIVE = 0x10;
constexpr uint32_t SW_SCL_FPUSETUP = 0x200;

// Display-mode enumeration flag (rates are always reported; the flag is accepted).
constexpr uint32_t SW_EDM_REFRESHRATES = 0x1;

// Driver capabilities as GetCaps reports them.
struct SwDriverCaps {
    uint32_t caps;
    uint32_t caps2;
    uint32_t video_memory_total;
    uint32_t video_memory_free;
};

// ---------------------------------------------------------------------------------------------------------
// Device description.
// ---------------------------------------------------------------------------------------------------------
constexpr uint32_t SW_DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr uint32_t SW_TEXCAPS_PERSPECTIVE = 0x1;
constexpr uint32_t SW_TEXCAPS_POW2 = 0x2;
constexpr uint32_t SW_TEXCAPS_ALPHA = 0x4;
constexpr uint32_t SW_TEXCAPS_CUBEMAP = 0x800;

struct SwDeviceDesc {
    uint32_t dev_caps;
    uint32_t tri_texture_caps;  // texture caps of the triangle capabilities
    uint32_t line_texture_caps;
    uint32_t max_texture_width, max_texture_height;
    uint32_t max_texture_blend_stages;
    uint32_t max_simultaneous_textures;
    uint32_t max_user_clip_planes;  // 0: SetClipPlane is refused
    uint32_t max_active_lights;
    uint32_t max_texture_coordinate_sets;
    SwGuid device_guid;
};

// ---------------------------------------------------------------------------------------------------------
// Render states (number = state). Defaults are listed in SwDevice.h.
// ---------------------------------------------------------------------------------------------------------
constexpr uint32_t SW_RS_TEXTUREPERSPECTIVE = 4;
constexpr uint32_t SW_RS_ZENABLE = 7;
constexpr uint32_t SW_RS_FILLMODE = 8;
constexpr uint32_t SW_RS_SHADEMODE = 9;
constexpr uint32_t SW_RS_ZWRITEENABLE = 14;
constexpr uint32_t SW_RS_ALPHATESTENABLE = 15;
constexpr uint32_t SW_RS_LASTPIXEL = 16;
constexpr uint32_t SW_RS_SRCBLEND = 19;
constexpr uint32_t SW_RS_DESTBLEND = 20;
constexpr uint32_t SW_RS_CULLMODE = 22;
constexpr uint32_t SW_RS_ZFUNC = 23;
constexpr uint32_t SW_RS_ALPHAREF = 24;
constexpr uint32_t SW_RS_ALPHAFUNC = 25;
constexpr uint32_t SW_RS_DITHERENABLE = 26;
constexpr uint32_t SW_RS_ALPHABLENDENABLE = 27;
constexpr uint32_t SW_RS_FOGENABLE = 28;
constexpr uint32_t SW_RS_SPECULARENABLE = 29;
constexpr uint32_t SW_RS_FOGCOLOR = 34;
constexpr uint32_t SW_RS_FOGTABLEMODE = 35;
constexpr uint32_t SW_RS_FOGSTART = 36;
constexpr uint32_t SW_RS_FOGEND = 37;
constexpr uint32_t SW_RS_FOGDENSITY = 38;
constexpr uint32_t SW_RS_ZBIAS = 47;
constexpr uint32_t SW_RS_STENCILENABLE = 52;
constexpr uint32_t SW_RS_STENCILFAIL = 53;
constexpr uint32_t SW_RS_STENCILZFAIL = 54;
constexpr uint32_t SW_RS_STENCILPASS = 55;
constexpr uint32_t SW_RS_STENCILFUNC = 56;
constexpr uint32_t SW_RS_STENCILREF = 57;
constexpr uint32_t SW_RS_STENCILMASK = 58;
constexpr uint32_t SW_RS_STENCILWRITEMASK = 59;
constexpr uint32_t SW_RS_TEXTUREFACTOR = 60;
constexpr uint32_t SW_RS_WRAP0 = 128;  // WRAP0..WRAP7 are 128..135
constexpr uint32_t SW_RS_CLIPPING = 136;
constexpr uint32_t SW_RS_LIGHTING = 137;
constexpr uint32_t SW_RS_AMBIENT = 139;
constexpr uint32_t SW_RS_FOGVERTEXMODE = 140;
constexpr uint32_t SW_RS_COLORVERTEX = 141;
constexpr uint32_t SW_RS_LOCALVIEWER = 142;
constexpr uint32_t SW_RS_NORMALIZENORMALS = 143;
constexpr uint32_t SW_RS_DIFFUSEMATERIALSOURCE = 145;
constexpr uint32_t SW_RS_SPECULARMATERIALSOURCE = 146;
constexpr uint32_t SW_RS_AMBIENTMATERIALSOURCE = 147;
constexpr uint32_t SW_RS_EMISSIVEMATERIALSOURCE = 148;
constexpr uint32_t SW_RS_VERTEXBLEND = 151;
constexpr uint32_t SW_RS_CLIPPLANEENABLE = 152;
constexpr uint32_t SW_RS_COUNT = 256;  // states 0..255 are stored; larger numbers are refused

// ---------------------------------------------------------------------------------------------------------
// Texture-stage states (number = state). Stages 0..7.
// ---------------------------------------------------------------------------------------------------------
constexpr uint32_t SW_TSS_COLOROP = 1;
constexpr uint32_t SW_TSS_COLORARG1 = 2;
constexpr uint32_t SW_TSS_COLORARG2 = 3;
constexpr uint32_t SW_TSS_ALPHAOP = 4;
constexpr uint32_t SW_TSS_ALPHAARG1 = 5;
constexpr uint32_t SW_TSS_ALPHAARG2 = 6;
constexpr uint32_t SW_TSS_BUMPENVMAT00 = 7;
constexpr uint32_t SW_TSS_BUMPENVMAT01 = 8;
constexpr uint32_t SW_TSS_BUMPENVMAT10 = 9;
constexpr uint32_t SW_TSS_BUMPENVMAT11 = 10;
constexpr uint32_t SW_TSS_TEXCOORDINDEX = 11;
constexpr uint32_t SW_TSS_ADDRESS = 12;  // sets ADDRESSU and ADDRESSV together
constexpr uint32_t SW_TSS_ADDRESSU = 13;
constexpr uint32_t SW_TSS_ADDRESSV = 14;
constexpr uint32_t SW_TSS_BORDERCOLOR = 15;
constexpr uint32_t SW_TSS_MAGFILTER = 16;
constexpr uint32_t SW_TSS_MINFILTER = 17;
constexpr uint32_t SW_TSS_MIPFILTER = 18;
constexpr uint32_t SW_TSS_MIPMAPLODBIAS = 19;  // float bits
constexpr uint32_t SW_TSS_MAXMIPLEVEL = 20;
constexpr uint32_t SW_TSS_MAXANISOTROPY = 21;
constexpr uint32_t SW_TSS_BUMPENVLSCALE = 22;
constexpr uint32_t SW_TSS_BUMPENVLOFFSET = 23;
constexpr uint32_t SW_TSS_TEXTURETRANSFORMFLAGS = 24;
constexpr uint32_t SW_TSS_COUNT = 32;  // states 0..31 are stored
constexpr uint32_t SW_STAGE_COUNT = 8;

// Stage operations (COLOROP, ALPHAOP).
constexpr uint32_t SW_TOP_DISABLE = 1;
constexpr uint32_t SW_TOP_SELECTARG1 = 2;
constexpr uint32_t SW_TOP_SELECTARG2 = 3;
constexpr uint32_t SW_TOP_MODULATE = 4;
constexpr uint32_t SW_TOP_MODULATE2X = 5;
constexpr uint32_t SW_TOP_MODULATE4X = 6;
constexpr uint32_t SW_TOP_ADD = 7;
constexpr uint32_t SW_TOP_ADDSIGNED = 8;
constexpr uint32_t SW_TOP_ADDSIGNED2X = 9;
constexpr uint32_t SW_TOP_SUBTRACT = 10;
constexpr uint32_t SW_TOP_ADDSMOOTH = 11;
constexpr uint32_t SW_TOP_BLENDDIFFUSEALPHA = 12;
constexpr uint32_t SW_TOP_BLENDTEXTUREALPHA = 13;
constexpr uint32_t SW_TOP_BLENDFACTORALPHA = 14;
constexpr uint32_t SW_TOP_BLENDTEXTUREALPHAPM = 15;
constexpr uint32_t SW_TOP_BLENDCURRENTALPHA = 16;
constexpr uint32_t SW_TOP_PREMODULATE = 17;
constexpr uint32_t SW_TOP_MODULATEALPHA_ADDCOLOR = 18;
constexpr uint32_t SW_TOP_MODULATECOLOR_ADDALPHA = 19;
constexpr uint32_t SW_TOP_MODULATEINVALPHA_ADDCOLOR = 20;
constexpr uint32_t SW_TOP_MODULATEINVCOLOR_ADDALPHA = 21;
constexpr uint32_t SW_TOP_BUMPENVMAP = 22;
constexpr uint32_t SW_TOP_BUMPENVMAPLUMINANCE = 23;
constexpr uint32_t SW_TOP_DOTPRODUCT3 = 24;

// Stage arguments (COLORARG1/2, ALPHAARG1/2) and their modifier bits.
constexpr uint32_t SW_TA_DIFFUSE = 0;
constexpr uint32_t SW_TA_CURRENT = 1;
constexpr uint32_t SW_TA_TEXTURE = 2;
constexpr uint32_t SW_TA_TFACTOR = 3;
constexpr uint32_t SW_TA_SPECULAR = 4;
constexpr uint32_t SW_TA_SELECTMASK = 0xF;
constexpr uint32_t SW_TA_COMPLEMENT = 0x10;
constexpr uint32_t SW_TA_ALPHAREPLICATE = 0x20;

// Texture addressing (ADDRESS, ADDRESSU, ADDRESSV).
constexpr uint32_t SW_TADDRESS_WRAP = 1;
constexpr uint32_t SW_TADDRESS_MIRROR = 2;
constexpr uint32_t SW_TADDRESS_CLAMP = 3;
constexpr uint32_t SW_TADDRESS_BORDER = 4;

// Filters. MAGFILTER: POINT 1, LINEAR 2; MINFILTER: POINT 1, LINEAR 2; MIPFILTER: NONE 1, POINT 2, LINEAR 3.
// Other filter values of those states (cubic, anisotropic) filter as LINEAR.
constexpr uint32_t SW_TFG_POINT = 1;
constexpr uint32_t SW_TFG_LINEAR = 2;
constexpr uint32_t SW_TFN_POINT = 1;
constexpr uint32_t SW_TFN_LINEAR = 2;
constexpr uint32_t SW_TFP_NONE = 1;
constexpr uint32_t SW_TFP_POINT = 2;
constexpr uint32_t SW_TFP_LINEAR = 3;

// Blend factors (SRCBLEND, DESTBLEND).
constexpr uint32_t SW_BLEND_ZERO = 1;
constexpr uint32_t SW_BLEND_ONE = 2;
constexpr uint32_t SW_BLEND_SRCCOLOR = 3;
constexpr uint32_t SW_BLEND_INVSRCCOLOR = 4;
constexpr uint32_t SW_BLEND_SRCALPHA = 5;
constexpr uint32_t SW_BLEND_INVSRCALPHA = 6;
constexpr uint32_t SW_BLEND_DESTALPHA = 7;
constexpr uint32_t SW_BLEND_INVDESTALPHA = 8;
constexpr uint32_t SW_BLEND_DESTCOLOR = 9;
constexpr uint32_t SW_BLEND_INVDESTCOLOR = 10;
constexpr uint32_t SW_BLEND_SRCALPHASAT = 11;
constexpr uint32_t SW_BLEND_BOTHSRCALPHA = 12;     // source SRCALPHA and destination INVSRCALPHA
constexpr uint32_t SW_BLEND_BOTHINVSRCALPHA = 13;  // source INVSRCALPHA and destination SRCALPHA

// Compare functions (ZFUNC, ALPHAFUNC, STENCILFUNC).
constexpr uint32_t SW_CMP_NEVER = 1;
constexpr uint32_t SW_CMP_LESS = 2;
constexpr uint32_t SW_CMP_EQUAL = 3;
constexpr uint32_t SW_CMP_LESSEQUAL = 4;
constexpr uint32_t SW_CMP_GREATER = 5;
constexpr uint32_t SW_CMP_NOTEQUAL = 6;
constexpr uint32_t SW_CMP_GREATEREQUAL = 7;
constexpr uint32_t SW_CMP_ALWAYS = 8;

// Culling (CULLMODE).
constexpr uint32_t SW_CULL_NONE = 1;
constexpr uint32_t SW_CULL_CW = 2;
constexpr uint32_t SW_CULL_CCW = 3;

// Fill and shade modes (stored; see SwDevice.h for what is drawn).
constexpr uint32_t SW_FILL_POINT = 1;
constexpr uint32_t SW_FILL_WIREFRAME = 2;
constexpr uint32_t SW_FILL_SOLID = 3;
constexpr uint32_t SW_SHADE_FLAT = 1;
constexpr uint32_t SW_SHADE_GOURAUD = 2;

// ---------------------------------------------------------------------------------------------------------
// Transforms (SetTransform).
// ---------------------------------------------------------------------------------------------------------
constexpr uint32_t SW_TRANSFORM_WORLD = 1;
constexpr uint32_t SW_TRANSFORM_VIEW = 2;
constexpr uint32_t SW_TRANSFORM_PROJECTION = 3;
constexpr uint32_t SW_TRANSFORM_WORLD1 = 4;
constexpr uint32_t SW_TRANSFORM_WORLD2 = 5;
constexpr uint32_t SW_TRANSFORM_WORLD3 = 6;
constexpr uint32_t SW_TRANSFORM_TEXTURE0 = 16;  // TEXTURE0..TEXTURE7 are 16..23

// ---------------------------------------------------------------------------------------------------------
// Primitives and vertex layouts.
// ---------------------------------------------------------------------------------------------------------
constexpr uint32_t SW_PT_POINTLIST = 1;
constexpr uint32_t SW_PT_LINELIST = 2;
constexpr uint32_t SW_PT_LINESTRIP = 3;
constexpr uint32_t SW_PT_TRIANGLELIST = 4;
constexpr uint32_t SW_PT_TRIANGLESTRIP = 5;
constexpr uint32_t SW_PT_TRIANGLEFAN = 6;

// Vertex layout bits. Fields are laid out in this order, each only when present: position (XYZ 12 bytes;
// XYZRHW 16 bytes; XYZB1..XYZB5 12 bytes plus 1..5 blend weight floats), normal (12), reserved dword (4),
// diffuse ARGB (4), specular ARGB (4), then TEXCOUNT coordinate sets, set i of SW_FVF_TEXCOORDSIZE(i) floats.
constexpr uint32_t SW_FVF_POSITION_MASK = 0xE;
constexpr uint32_t SW_FVF_XYZ = 0x2;
constexpr uint32_t SW_FVF_XYZRHW = 0x4;
constexpr uint32_t SW_FVF_XYZB1 = 0x6;
constexpr uint32_t SW_FVF_XYZB2 = 0x8;
constexpr uint32_t SW_FVF_XYZB3 = 0xA;
constexpr uint32_t SW_FVF_XYZB4 = 0xC;
constexpr uint32_t SW_FVF_XYZB5 = 0xE;
constexpr uint32_t SW_FVF_NORMAL = 0x10;
constexpr uint32_t SW_FVF_RESERVED1 = 0x20;
constexpr uint32_t SW_FVF_DIFFUSE = 0x40;
constexpr uint32_t SW_FVF_SPECULAR = 0x80;
constexpr uint32_t SW_FVF_TEXCOUNT_MASK = 0xF00;
constexpr uint32_t SW_FVF_TEXCOUNT_SHIFT = 8;
constexpr uint32_t SW_FVF_TEX1 = 0x100;  // TEX0..TEX8 are count << 8
// Coordinate-set sizes: code 0 two floats, 1 three, 2 four, 3 one; two bits per set from bit 16.
constexpr uint32_t SW_FVF_TEXCOORDSIZE1(uint32_t set)
{
    return 3u << (set * 2 + 16);
}
constexpr uint32_t SW_FVF_TEXCOORDSIZE2(uint32_t set)
{
    (void)set;
    return 0u;
}
constexpr uint32_t SW_FVF_TEXCOORDSIZE3(uint32_t set)
{
    return 1u << (set * 2 + 16);
}
constexpr uint32_t SW_FVF_TEXCOORDSIZE4(uint32_t set)
{
    return 2u << (set * 2 + 16);
}
constexpr uint32_t SW_MAX_TEXCOORD_SETS = 8;

// Largest vertex or index count of one draw call (the renderer's batches hold at most 65,536 vertices).
constexpr uint32_t SW_MAX_DRAW_VERTICES = 1u << 20;

// Draw flags (accepted and ignored).
constexpr uint32_t SW_DP_WAIT = 0x1;

// Clear flags.
constexpr uint32_t SW_CLEAR_TARGET = 0x1;
constexpr uint32_t SW_CLEAR_ZBUFFER = 0x2;
constexpr uint32_t SW_CLEAR_STENCIL = 0x4;

// Viewport in render-target pixels with its depth range.
struct SwViewport {
    uint32_t x, y, width, height;
    float min_z, max_z;
};

// State-block kinds.
constexpr uint32_t SW_SBT_ALL = 1;
constexpr uint32_t SW_SBT_PIXELSTATE = 2;
constexpr uint32_t SW_SBT_VERTEXSTATE = 3;

// Vertex buffers.
constexpr uint32_t SW_VBCAPS_SYSTEMMEMORY = 0x800;
constexpr uint32_t SW_VBCAPS_WRITEONLY = 0x10000;
constexpr uint32_t SW_VBCAPS_OPTIMIZED = 0x80000000;
constexpr uint32_t SW_MAX_VERTEX_BUFFER_VERTICES = 65536;  // largest vertex count of one buffer

struct SwVertexBufferDesc {
    uint32_t caps;
    uint32_t fvf;
    uint32_t vertex_count;
};

}  // namespace bh::sw
