#pragma once
// The renderer layer: C-style free functions over the software graphics device (platform/sw), with all of
// its state in plain globals that subsystems 3 to 7 read and write directly. Prefixes: gx for the interface,
// gxi for internal functions, gxv for globals, GX/Gx for types. This header is the shared interface of the
// layer: the globals, types and numbers below are what brush, scene, shell and compiler code build against,
// so change none of them without changing every user.
//
// Return codes: 0 for success, a small negative step code for failure (each function says which). Texture
// and vertex-buffer handles are unsigned 32-bit indices with 0xFFFFFFFF for none. Switches are unsigned
// 32-bit globals with 0xFFFFFFFF for off.
//
// Matrices are row-vector matrices (p' = p x M) with the translation in the fourth row; a slot operation
// puts its matrix to the left of the slot's matrix, so the operation called last acts first on points.
//
// Everything runs on the one user-interface thread; nothing here is guarded.
//
// The sources are split by topic: gx.cpp (device set-up and release, transparent-face pool), gx_Batch.cpp
// (vertex stream and state caches), gx_Matrix.cpp (matrix slots), gx_Frame.cpp (frames, viewports, clip
// planes, read-back), gx_Aux.cpp (the few auxiliary facilities the frame code needs: render-mode presets,
// the sine and square-root tables, the state-block table, vertex-buffer drawing), gx_Texture.cpp (the
// texture table's set-up and destruction).

#include "foundation/SpecialMath.h"
#include "platform/Types.h"
#include "platform/sw/SwTypes.h"

#include <cstdint>
#include <cstring>

namespace bh::sw {
class SwDirectDraw;
class SwDirect3D;
class SwDevice;
class SwSurface;
class SwVertexBuffer;
}  // namespace bh::sw

using GxDirectDraw = bh::sw::SwDirectDraw;
using GxDirect3D = bh::sw::SwDirect3D;
using GxDevice = bh::sw::SwDevice;
using GxSurface = bh::sw::SwSurface;
using GxVertexBuffer = bh::sw::SwVertexBuffer;

// =========================================================================================================
// Enumerations (values equal the device's where the device has the same item)
// =========================================================================================================

enum PrimType : uint32_t {
    PT_POINT_LIST = 1,
    PT_LINE_LIST = 2,
    PT_LINE_STRIP = 3,
    PT_TRI_LIST = 4,
    PT_TRI_STRIP = 5,
    PT_TRI_FAN = 6,
};

// Vertex format bits.
enum VertexType : uint32_t {
    VT_XYZ = 2,
    VT_XYZRHW = 4,
    VT_NORMAL = 16,
    VT_DIFFUSE = 64,
    VT_DIFF = 64,
    VT_SPECULAR = 128,
    VT_TEX0 = 0,
    VT_TEX1 = 256,
    VT_TEX2 = 512,
    VT_TEX3 = 768,
    VT_TEX1_3 = 65792,  // one texture coordinate set of three floats
    VT_TEXFMT1 = 3,
    VT_TEXFMT2 = 0,
    VT_TEXFMT3 = 1,
    VT_TEXFMT4 = 2,
    VT_BLEND1 = 6,
    VT_BLEND2 = 8,
    VT_BLEND3 = 10,
};

// Index into gxvFvfOffsets.
enum GxOffsets : uint32_t {
    GXO_XYZ = 0,
    GXO_RHW = 1,
    GXO_NORM = 2,
    GXO_DIFF = 3,
    GXO_SPEC = 4,
    GXO_TEX1 = 5,
    GXO_TEX2 = 6,
    GXO_TEX3 = 7,
    GXO_COUNT = 8,
};

// Where the open batch goes.
enum GXDestType : uint32_t {
    GX_RAW_DATA = 0,
    GX_RAW_ALPHA_DATA = 1,
    GX_VB = 2,
    GX_VB_INDEXED = 3,
    GX_RAW_INDEXED = 4,
    GX_DRVB_INDEXED = 5,
};

enum BlendMode : uint32_t {
    BM_NONE = 0,  // blending off
    BM_ZERO = 1,
    BM_ONE = 2,
    BM_SRCCOLOR = 3,
    BM_INVSRCCOLOR = 4,
    BM_SRCALPHA = 5,
    BM_INVSRCALPHA = 6,
    BM_DESTALPHA = 7,
    BM_INVDESTALPHA = 8,
    BM_DESTCOLOR = 9,
    BM_INVDESTCOLOR = 10,
    BM_SRCALPHASAT = 11,
    BM_BOTHSRCALPHA = 12,
    BM_BOTHINVSRCALPHA = 13,
};

enum CullMode : uint32_t {
    CM_NONE = 1,
    CM_CW = 2,
    CM_CCW = 3,
};

enum CmpFunc : uint32_t {
    CF_NONE = 0,  // test off
    CF_NEVER = 1,
    CF_LESS = 2,
    CF_EQUAL = 3,
    CF_LESSEQUAL = 4,
    CF_GREATER = 5,
    CF_NOTEQUAL = 6,
    CF_GREATEREQUAL = 7,
    CF_ALWAYS = 8,
};

enum OpType : uint32_t {
    OP_DISABLE = 1,
    OP_SELECTARG1 = 2,
    OP_SELECTARG2 = 3,
    OP_MODULATE = 4,
    OP_MODULATE2X = 5,
    OP_MODULATE4X = 6,
    OP_ADD = 7,
    OP_ADDSIGNED = 8,
    OP_ADDSIGNED2X = 9,
    OP_SUBTRACT = 10,
    OP_ADDSMOOTH = 11,
    OP_BLENDDIFFUSEALPHA = 12,
    OP_BLENDTEXTUREALPHA = 13,
    OP_BLENDFACTORALPHA = 14,
    OP_BLENDTEXTUREALPHAPM = 15,
    OP_BLENDCURRENTALPHA = 16,
    OP_PREMODULATE = 17,
    OP_MODULATEALPHA_ADDCOLOR = 18,
    OP_MODULATECOLOR_ADDALPHA = 19,
    OP_MODULATEINVALPHA_ADDCOLOR = 20,
    OP_MODULATEINVCOLOR_ADDALPHA = 21,
    OP_BUMPENVMAP = 22,
    OP_BUMPENVMAPLUMINANCE = 23,
    OP_DOTPRODUCT3 = 24,
};

enum ArgType : uint32_t {
    ARG_DIFFUSE = 0,
    ARG_NONE = 0,
    ARG_CURRENT = 1,
    ARG_TEXTURE = 2,
    ARG_TFACTOR = 3,
    FLAG_COMPLEMENT = 16,
    FLAG_ALPHAREPLICATE = 32,
};

// Texture addressing.
enum TAType : uint32_t {
    TA_WRAP = 1,
    TA_MIRROR = 2,
    TA_CLAMP = 3,
    TA_BORDER = 4,
};

// Matrix slots. Slots 0..3 are scratch and never sent to the device.
enum TrType : uint32_t {
    GXM_USER1 = 0,
    GXM_USER2 = 1,
    GXM_USER3 = 2,
    GXM_USER4 = 3,
    GXM_WORLD = 4,
    GXM_VIEW = 5,
    GXM_PROJ = 6,
    GXM_WORLD1 = 7,
    GXM_WORLD2 = 8,
    GXM_WORLD3 = 9,
    GXM_TEX0 = 10,
    GXM_TEX1 = 11,
    GXM_TEX2 = 12,
    GXM_TEX3 = 13,
    GXM_COUNT = 14,
};

enum GXBUF_TYPE : uint32_t {
    BT_BACK = 0,
    BT_FRONT = 1,
};

enum RenderMode : uint32_t {
    RM_NORMAL = 0,
    RM_ALPHA = 1,
    RM_LIGHTMAP = 2,
    RM_TEXT = 3,
    RM_TEX1_MODULATE_TEX2 = 4,
};

// Render-state numbers the layer itself sends (the device's numbering).
constexpr uint32_t GX_RS_ZENABLE = 7;
constexpr uint32_t GX_RS_ZWRITEENABLE = 14;
constexpr uint32_t GX_RS_ALPHATESTENABLE = 15;
constexpr uint32_t GX_RS_SRCBLEND = 19;
constexpr uint32_t GX_RS_DESTBLEND = 20;
constexpr uint32_t GX_RS_CULLMODE = 22;
constexpr uint32_t GX_RS_ALPHAREF = 24;
constexpr uint32_t GX_RS_ALPHAFUNC = 25;
constexpr uint32_t GX_RS_ALPHABLENDENABLE = 27;
constexpr uint32_t GX_RS_FOGENABLE = 28;
constexpr uint32_t GX_RS_SPECULARENABLE = 29;
constexpr uint32_t GX_RS_LIGHTING = 137;
constexpr uint32_t GX_RS_COLORVERTEX = 141;
constexpr uint32_t GX_RS_CLIPPLANEENABLE = 152;

// Texture-stage-state numbers.
constexpr uint32_t GX_TSS_COLOROP = 1;
constexpr uint32_t GX_TSS_COLORARG1 = 2;
constexpr uint32_t GX_TSS_COLORARG2 = 3;
constexpr uint32_t GX_TSS_ALPHAOP = 4;
constexpr uint32_t GX_TSS_ALPHAARG1 = 5;
constexpr uint32_t GX_TSS_ALPHAARG2 = 6;
constexpr uint32_t GX_TSS_TEXCOORDINDEX = 11;
constexpr uint32_t GX_TSS_ADDRESSU = 13;
constexpr uint32_t GX_TSS_ADDRESSV = 14;

// Sizes of the layer's fixed tables.
constexpr uint32_t GX_STATE_COUNT = 256;           // render states cached
constexpr uint32_t GX_STAGE_COUNT = 8;             // texture stages cached
constexpr uint32_t GX_STAGE_STATE_COUNT = 32;      // texture-stage states cached per stage
constexpr uint32_t GX_STATE_UNKNOWN = 0xFEFEFEFE;  // cache entry whose device value is not known
constexpr uint32_t GX_DRAW_BUFFER_SIZE = 1048576;  // bytes of the raw-batch vertex buffer
constexpr uint32_t GX_INDEX_BUFFER_SIZE = 65536;   // entries of the raw-batch index buffer
constexpr uint32_t GX_MATRIX_STACK_SIZE = 64;
constexpr uint32_t GX_TEXTURE_COUNT = 2048;
constexpr uint32_t GX_VB_COUNT = 8192;
constexpr uint32_t GX_STATE_BLOCK_COUNT = 1024;
constexpr uint32_t GX_TF_DATA_STEP = 262144;    // growth of the transparent pool's vertex bytes
constexpr uint32_t GX_TF_BATCH_MARGIN = 65536;  // room the pool keeps free for an open transparent batch
constexpr uint32_t GX_TF_RECORD_STEP = 512;     // growth of the transparent pool's records
// Slack past the end of every vertex area the layer owns, so that the field writers of one vertex past the
// last counted one stay in owned memory (see gxXYZ).
constexpr uint32_t GX_VERTEX_GUARD = 256;

// =========================================================================================================
// Device tree (set-up)
// =========================================================================================================
// Every list is singly linked with new nodes put at its head, so each list holds its entries in the reverse
// of the device's report order; gxSetMode's z-buffer choice depends on that order.

struct GX_D3DDevice;
struct GX_DDDevice;

struct GX_RenderDepth {
    uint32_t bpp;
    GX_RenderDepth* next;
};

struct GX_Refresh {
    uint32_t n;  // Hz; 0 when the mode reported no rate
    GX_Refresh* next;
};

struct GX_DisplayMode {
    uint32_t w, h;
    GX_RenderDepth* depth;  // colour depths seen at this size
    GX_Refresh* refresh;    // refresh rates seen at this size
    GX_DisplayMode* next;
    GX_D3DDevice* top;
};

struct GX_ZBufferDepth {
    bh::sw::SwPixelFormat format;
    GX_ZBufferDepth* next;
};

struct GX_TextureFormat {
    bh::sw::SwPixelFormat format;
    GX_TextureFormat* next;
};

// One device type of a driver.
struct GX_D3DDevice {
    GX_ZBufferDepth* zbuffer_formats;
    GX_TextureFormat* texture_formats;
    GX_DisplayMode* modes;
    bh::sw::SwDeviceDesc device;  // as enumerated; device.device_guid names the type for CreateDevice
    GX_D3DDevice* next;
    GX_DDDevice* top;
    char name[256];  // e.g. "Direct3D T&L HAL"; the shell selects devices by this exact text
    char desc[256];
};

// One display driver.
struct GX_DDDevice {
    GX_D3DDevice* devices;
    GX_DDDevice* next;
    bh::sw::SwGuid guid;        // all zero when the driver reported none
    bh::sw::SwGuid* guid_ptr;   // &guid, or null for the primary display driver
    bh::sw::SwDriverCaps caps;  // zero until gxSetMode fills it for the chosen driver
    char name[256];
    char desc[256];
};

// =========================================================================================================
// Transparent-face pool
// =========================================================================================================

struct GXTFRec {
    uint32_t prim_data;  // byte offset into gxvTFData; 0xFFFFFFFF for a vertex-buffer record
    D3DMATRIX wmat;      // GXM_WORLD when the record was made
    uint32_t prim;       // PrimType; 0xFFFFFFFF for a vertex-buffer record
    uint32_t fvf;        // 0xFFFFFFFF for a vertex-buffer record
    uint32_t vertc;      // 0xFFFFFFFF for a vertex-buffer record
    float sqr_dist;      // squared distance from the camera: the sort key
    uint32_t tex;        // texture handle
    uint32_t vb;         // vertex-buffer handle, 0xFFFFFFFF for pool vertices
    BlendMode src_bm, dst_bm;
    CullMode cm;
};

// =========================================================================================================
// Vertex buffers (the records the batching's GX_VB destinations use; the rest of the facility is built with
// the auxiliary drawing functions)
// =========================================================================================================

struct GXVB {
    uint32_t fvf;
    uint32_t vertex_count : 16;
    uint32_t is_lost : 1;    // set by a surface restore: contents must be written again
    uint32_t dr_start : 16;  // first free vertex when the buffer is part of a ring
    uint32_t primitive_type;
    uint32_t max_ic;  // capacity of index
    uint32_t ic;      // indices in use
    uint16_t* index;  // max_ic entries, or null
    GxVertexBuffer* vb;
};

// =========================================================================================================
// Texture table (its records; creation, loading and look-up belong to the texture manager)
// =========================================================================================================

struct GXTFormat {
    uint32_t pixelsize;  // bytes per pixel
    int32_t shift[4];    // red, green, blue, alpha: highest mask bit + 1 - 8; 0 for an empty mask
    bh::sw::SwPixelFormat pf;
};

struct GXTexture {
    GXTFormat* actformat;
    char* path;  // new[] copies, null for a texture created empty
    char* name;
    uint32_t width, height;  // top level; one face of a cube map
    uint32_t type;           // bits 0-7 the type, 0x100 a cube map
    uint32_t level;          // owner's group bits
    uint32_t tmu;
    uint32_t size;
    uint32_t avg_color;  // 0xAARRGGBB, or 0xFFFFFFFF when none was computed
    GxSurface* surface;
    unsigned char* lock_ptr;  // while a user holds the surface locked
    uint32_t lock_pitch;
};

// =========================================================================================================
// Globals
// =========================================================================================================

// --- device (all zero or null before gxInit)
extern bh::sw::SwWindowId gxvHWnd;
extern GX_DDDevice* gxvRootDevices;
extern GX_DDDevice* gxvCurDDDevice;
extern GX_D3DDevice* gxvCurD3DDevice;
extern GxDirectDraw* gxvDDraw;  // the shell creates its view clippers with it
extern GxDirect3D* gxvD3D;
extern GxDevice* gxvD3DDevice;  // other subsystems end scenes on it directly
extern GxSurface* gxvFrontBuffer;
extern GxSurface* gxvBackBuffer;  // the render target
extern GxSurface* gxvZBuffer;     // the shell restores it directly when it is lost
extern uint32_t gxvWindowed;
extern uint32_t gxvScrWidth, gxvScrHeight;
extern uint32_t gxvStencilBits;
// The viewport as applied to the device, in back-buffer pixels; picking and selection read it.
extern uint32_t gxvViewportX, gxvViewportY, gxvViewportW, gxvViewportH;
extern uint32_t gxvTryRestore;    // set by the shell: the next frame start restores every surface first
extern GxDirectDraw* tmp_device;  // enumeration scratch, released before each enumeration step ends
extern GxDirect3D* tmp_d3d;

// --- transparent-face pool
extern GXTFRec* gxvTFBuffer;
extern uint32_t* gxvTFIndices;  // parallel to gxvTFBuffer: the sort permutation
extern uint32_t gxvTFCount, gxvTFMaxCount;
extern unsigned char* gxvTFData;
extern uint32_t gxvTFDataUsed, gxvTFDataSize;

// --- vertex stream
extern unsigned char gxvDrawBuffer[GX_DRAW_BUFFER_SIZE + GX_VERTEX_GUARD];
extern uint16_t gxvIndexBuffer[GX_INDEX_BUFFER_SIZE];
extern unsigned char* gxvPtr;     // start of the vertex being written; null when no batch is open
extern unsigned char* gxvPtrEnd;  // no vertex of the open batch may end past this byte; set by every opener
extern uint16_t* gxvIPtr;         // next free index of a raw indexed batch
extern uint32_t gxvVertexCount;   // vertices finished in the open batch
extern uint32_t gxvPrim;
extern uint32_t gxvFvf;
extern uint32_t gxvLastFvf;                // format the offsets were last computed for (0 at start)
extern uint32_t gxvFvfOffsets[GXO_COUNT];  // byte offset of each field; 0 for absent fields
extern uint32_t gxvFvfSize;                // bytes per vertex
extern uint32_t gxvBatchOverflow;          // non-zero: a writer of the open batch ran out of room; gxEnd drops it
extern GXDestType gxDestType;
extern float depth_2d;  // z written by gxXY; 0.5 at start
extern float gxvTBufDelta;
extern BlendMode gxvAlphaSrc, gxvAlphaDst;
extern uint32_t gxvAlphaTexture;
extern CullMode gxvAlphaCullMode;
extern uint32_t gxvStatVerts, gxvStatFaces;
extern uint32_t gxvVB;  // vertex-buffer handle of an open GX_VB* / GX_DRVB_INDEXED batch
extern GXVB* gxvVBPtr;
extern GXVB* gxvVBTable[GX_VB_COUNT];

// --- state caches (GX_STATE_UNKNOWN: the next request reaches the device)
extern uint32_t gxvLastStateValues[GX_STATE_COUNT];
extern uint32_t gxvLastStageValues[GX_STAGE_COUNT][GX_STAGE_STATE_COUNT];
extern GxSurface* gxvLastTextures[GX_STAGE_COUNT];

// --- matrix slots
extern D3DMATRIX gxvMatrices[GXM_COUNT];
extern uint32_t gxvMatrixDirty;                                    // bit i: slot i changed since it was last sent
extern const uint32_t gxvDeviceTransforms[GXM_COUNT - GXM_WORLD];  // the device transform of slots GXM_WORLD..
extern uint32_t cur_matrix;
extern D3DMATRIX stack[GX_MATRIX_STACK_SIZE];
extern uint32_t istack;
extern D3DMATRIX gxi3DSIdentity;  // exchanges Y and Z
extern D3DVECTOR gxvViewFrom;     // camera position (from the last gxMUpdate)
extern D3DVECTOR gxvVRight, gxvVUp, gxvVFront;
extern float gxvZn, gxvZf;
extern float gxvHVW, gxvHVH;  // half extents of the visible rectangle at the near distance
extern D3DVECTOR gxvVBase, gxvVU, gxvVV;
// Non-zero when the projection of the last gxMUpdate is orthographic (its _34 is 0): the view volume is then
// a box, Zn is 0 and HVW/HVH are the half extents 1/_11 and 1/_22.
extern uint32_t gxvViewIsOrtho;

// --- frames
extern uint32_t gxvBgColor;
extern uint32_t gxvBgErase;
extern uint32_t gxvRenderEnabled;
extern float gxvFps;
extern uint32_t gxvDwFps;
extern uint32_t gxvFpsFrames;
extern uint32_t gxvLastFpsOldTime;
extern uint32_t gxvD3DTextureInfoEnable;
// Milliseconds of a steady clock, as the frame-rate count reads them; tests may point it elsewhere.
extern uint32_t (*gxvTickCount)();
extern char gxvD3DTextureInfo[1024];

// --- read-back (valid while the back buffer is locked)
extern uint32_t gxvLockBufferPixelSize;  // 0: nothing locked
extern unsigned char* gxvLockBufferPtr;
extern uint32_t gxvLockBufferPitch;
extern uint32_t gxvLockBufferWidth, gxvLockBufferHeight;  // pixels of the locked surface
extern uint32_t gxvLockBufferMask[3];
extern int gxvLockBufferShift[3];

// --- auxiliary tables
extern float gxvTrigTable[1024];
extern float gxvSqrtTable[1025];
extern uint32_t gxvStateBlockTable[GX_STATE_BLOCK_COUNT];

// --- texture table
extern GXTexture* gxvTTable[GX_TEXTURE_COUNT];
extern GXTFormat* gxvTFormats;
extern uint32_t gxvTFormatCount;
extern uint32_t gxvTForceMipmap, gxvTForceType, gxvTForceBpp, gxvTForceScaleDown;

// =========================================================================================================
// Set-up and release
// =========================================================================================================

// Enumerates drivers, devices, modes and formats into the tree and fills the lookup tables. Always 0.
int gxInit(bh::sw::SwWindowId hwnd);
GX_DDDevice* gxGetRootDevice();  // null when nothing was found
// Chooses the driver and device type for the next gxSetMode; destroys every texture and rebuilds the
// texture format table for d3d. Always 0.
int gxiSetRenderer(GX_DDDevice* dd, GX_D3DDevice* d3d);
// Opens the device: 0, or -1 (no z format fits zbpp/stbpp), -4 cooperative level, -5 primary surface,
// -6 back buffer, -7 clipper, -8 clipper window, -9 clipper attach, -10 display mode, -11 flip chain,
// -12 attached back buffer, -14 z-buffer, -15 z-buffer attach, -16 device. A failed call releases
// everything it created, so the caller can try again with other depths.
int gxSetMode(uint32_t w, uint32_t h, uint32_t bpp, uint32_t zbpp, uint32_t stbpp, uint32_t refresh, uint32_t windowed);
unsigned char gxIsWindowed();
GxSurface* gxiGetBackBuffer();
GxSurface* gxiGetFrontBuffer();
int gxRelease();  // always 0
// Frees the tree; the chosen driver and device, nodes of it, become null (choose again with gxiSetRenderer).
void gxiFreeRootDevices();
int gxiCheckDriversAndModes();  // re-enumerates the tree only; always 0

GXTFRec* gxiGetTFRec();                 // a fresh record at the end of the pool, fields the caller's to fill
uint32_t gxiGetTFData(uint32_t bytes);  // offset of `bytes` fresh vertex bytes
void gxiReallocTFData(uint32_t n);
void gxiTransparentFacesFree();

// =========================================================================================================
// Vertex stream and state caches
// =========================================================================================================
// A batch is opened, its vertices written at gxvPtr (fields at their gxvFvfOffsets, the position last, which
// advances gxvPtr by gxvFvfSize and counts the vertex), and closed by gxEnd. Opening a batch while one is open
// closes (draws or records) the open one first.
//
// Callers that know how many vertices and indices they will write call gxReserve before writing; counts that
// come from files must be reserved, because code that writes vertices inline is not bounds-checked.

void gxBegin(PrimType pt, uint32_t fvf);
void gxBeginIndexed(uint32_t fvf, PrimType pt);
void gxBeginAlpha(BlendMode src, BlendMode dst, PrimType pt, uint32_t fvf, uint32_t tex, CullMode cm);
// Room for `vertices` more vertices and `indices` more indices in the open batch, from the current write
// position: 0 when they fit (a transparent batch grows its pool to make them fit), -1 when they do not or no
// batch is open (logged; the caller must then write nothing).
int gxReserve(uint32_t vertices, uint32_t indices);
void gxIndex(uint16_t a);
void gxIndexFace(uint16_t a, uint16_t b, uint16_t c);
// `count` indices at once, as that many gxIndex calls.
void gxIndices(const uint16_t* indices, uint32_t count);
// `count` whole vertices already laid out in the open batch's format (gxvFvfSize bytes each, every field at
// its gxvFvfOffsets), as that many vertices written field by field.
void gxiWriteVertices(const void* vertices, uint32_t count);
// Closes the open batch; non-zero use_tbuf draws it six times moved by +-gxvTBufDelta on each axis.
void gxEnd(uint32_t use_tbuf);
void gxUpdateTBufferDelta(const D3DVECTOR& pt, float R);
void gxiTransparentObjectDraw(uint32_t vb, uint32_t tex, BlendMode src, BlendMode dst, CullMode cm);
void gxiMakeFVFOffsets(uint32_t fvf);

// The vertex at gxvPtr is complete: count it and move to the next one, unless it ends past gxvPtrEnd (then it
// is not counted, the batch is marked overflowed and gxEnd drops it). So gxvPtr never passes gxvPtrEnd, and
// the memory behind gxvPtrEnd holds one more vertex (GX_VERTEX_GUARD) for the field writers.
inline void gxiFinishVertex()
{
    if (gxvPtr + gxvFvfSize > gxvPtrEnd) {
        gxvBatchOverflow = 1;
        return;
    }
    gxvPtr += gxvFvfSize;
    ++gxvVertexCount;
}

inline void gxiWriteFloats(uint32_t offset, const float* values, size_t count)
{
    std::memcpy(gxvPtr + offset, values, count * sizeof(float));
}

// Writes the position and finishes the vertex.
inline void gxXYZ(float x, float y, float z)
{
    const float p[3] = {x, y, z};
    gxiWriteFloats(gxvFvfOffsets[GXO_XYZ], p, 3);
    gxiFinishVertex();
}

// First texture coordinate pair; does not finish the vertex.
inline void gxUV(float u, float v)
{
    const float t[2] = {u, v};
    gxiWriteFloats(gxvFvfOffsets[GXO_TEX1], t, 2);
}

inline void gxRHW(float rhw)
{
    gxiWriteFloats(gxvFvfOffsets[GXO_RHW], &rhw, 1);
}

// Pre-transformed vertex at (x, y, depth_2d) with rhw 1; finishes the vertex.
inline void gxXY(float x, float y)
{
    gxRHW(1.0f);
    const float p[3] = {x, y, depth_2d};
    gxiWriteFloats(gxvFvfOffsets[GXO_XYZ], p, 3);
    gxiFinishVertex();
}

inline void gxSet2DDepth(float z)
{
    depth_2d = z;
}

// Cached state setters: the device is called only when the value differs from the cache.
void gxiSetStateValue(uint32_t state, uint32_t value);
void gxiSetStageValue(uint32_t stage, uint32_t type, uint32_t value);
void gxAlphaBlend(BlendMode src, BlendMode dst);
void gxAlphaTest(CmpFunc func, uint32_t refval);
void gxColorOp(OpType op, ArgType arg1, ArgType arg2, uint32_t stage);
void gxAlphaOp(OpType op, ArgType arg1, ArgType arg2, uint32_t stage);
void gxTextureAddress(TAType tau, TAType tav, uint32_t stage);
// Fills both state caches with GX_STATE_UNKNOWN.
void gxiResetStateCaches();

// =========================================================================================================
// Matrix slots
// =========================================================================================================
// A current-slot operation does nothing when cur_matrix is 14 or more; reads then use slot 0.

uint32_t gxMCurrent(uint32_t i);  // returns the slot that was current
const D3DMATRIX& gxMGet();
D3DVECTOR gxMGetRow(uint32_t i);  // first three elements of row i (0..3); zero for another i
D3DVECTOR gxMGetCol(uint32_t i);  // first three elements of column i (0..3); zero for another i
D3DVECTOR gxMGetRow(const D3DMATRIX& m, uint32_t i);
D3DVECTOR gxMGetCol(const D3DMATRIX& m, uint32_t i);

void gxMSet(const D3DMATRIX& m);
void gxMSetIdentity();
void gxMMultiply(const D3DMATRIX& m);  // slot = m x slot
void gxMMultiply(uint32_t i);          // slot = slot i x slot
void gxMScale(const D3DVECTOR& s);
void gxMMove(const D3DVECTOR& t);
void gxMRot(const Quaternion& q);
void gxM3DS();
void gxMClip();  // viewport matrix: projected coordinates to viewport pixels, y downwards
// fov: horizontal angle in radians; aspect: height / width, a negative one takes the screen's.
void gxMProj(float fov, float aspect, float minz, float maxz);
// Look-at matrix; 0, or -1 when no matrix can be built (the slot is then unchanged). roll is not used.
int gxMViewTo(const D3DVECTOR& cam, const D3DVECTOR& cam_tgt, const D3DVECTOR& up, float roll);
void gxMInverse();  // keeps the slot when the inversion fails
void gxMInverse3();
// Copies the current slot onto the 64-deep stack; refused (and logged) when the stack is full.
void gxMPush();
// Pops the stack into the current slot; refused (and logged) when the stack is empty.
void gxMPop();

void gxMFlush();
void gxZProjBias(float delta, D3DMATRIX* proj_bkp);
void gxMUpdate();
void gxGetViewVectors(D3DVECTOR& up, D3DVECTOR& right, D3DVECTOR& front);
void gxGetScreenVectors(D3DVECTOR& base, D3DVECTOR& u, D3DVECTOR& v);

void gxMMultiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& c);  // c = a x b
void gxMTransform(const D3DMATRIX& m, const D3DVECTOR& in, D3DVECTOR& out);
void gxMTransform(const D3DVECTOR& in, D3DVECTOR& out);
void gxMTransform3(const D3DMATRIX& m, const D3DVECTOR& in, D3DVECTOR& out);
void gxMTransform3(const D3DVECTOR& in, D3DVECTOR& out);
void gxMTransform4(const D3DMATRIX& m, const D3DVECTOR& in, D3DVECTOR& out, float& w);
void gxMTransform4(const D3DVECTOR& in, D3DVECTOR& out, float& w);
// Inverse of an affine matrix: 0, -1 (_44 is not 1), -2 (a projective fourth column) or -3 (singular 3x3
// part); q is written only on success.
int gxMInverse(const D3DMATRIX& a, D3DMATRIX& q);
// Inverse of the 3x3 part (fourth row and column 0): 0, or -1 when singular (ret unwritten).
int gxMInverse3(const D3DMATRIX& m, D3DMATRIX& ret);
void adrt(int i, int& i1, int& i2);

// =========================================================================================================
// Frames, viewports, clip planes, read-back
// =========================================================================================================

void gxBgColor(uint32_t color);
// 0, or -1 (rendering disabled or restore failed), -3 (clear failed), -5 (scene start failed).
int gxBeginFrame();
void gxEndFrame();
void gxiUpdateWindow();
int gxiSurfaceLost();  // 0 or -1
float gxGetFps();
uint32_t gxGetDwFps();
void gxD3DTextureInfoEnable(uint32_t enable);
const char* gxiGetD3DTextureInfo();
void gxTexture(uint32_t tex, uint32_t stage);
// x = 0xFFFFFFFF: the whole target. The globals keep the rectangle the device accepted.
void gxSetViewport(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
void gxGetViewport(uint32_t& x, uint32_t& y, uint32_t& w, uint32_t& h);
// p[0..5]: near, far, left, right, top, bottom, normals pointing into the view volume.
void gxGetClipPlanes(PLANE* p);
int gxiTransparentFacesDraw();
int gxiTransparentFacesReset();
int gxiTransparentFacesSort(const void* e1, const void* e2);
// 0, -1 (already locked) or -2 (lock failed).
int gxLockBuffer(GXBUF_TYPE t);
// Pixel (x, y) of the locked buffer; (255, 0, 0) when nothing is locked or (x, y) lies outside it.
void gxGetBuffer(uint32_t x, uint32_t y, unsigned char& r, unsigned char& g, unsigned char& b);
// Writes nothing when nothing is locked or (x, y) lies outside the buffer.
void gxSetBuffer(uint32_t x, uint32_t y, unsigned char r, unsigned char g, unsigned char b);
int gxUnlockBuffer();  // 0, -1 (nothing locked) or -2 (unlock failed)

// Off-screen rendering (the compiler's cell renders). gxBeginOffscreen makes a w x h target with a depth
// buffer and a device of its own stand in for the back buffer and device: frames clear it, draws go to it,
// gxLockBuffer(BT_BACK) reads it and nothing is presented; its device starts with the default states, the
// window device's transforms and a viewport of the whole target. gxEndOffscreen releases it and puts back the window's
// device, buffers, viewport, background colour, matrix slots and state caches as they were. gxBeginOffscreen: 0, or -1
// (no renderer, a size of 0, or one already open), -2 (target), -3 (depth buffer), -4 (device); on failure nothing
// changed.
int gxBeginOffscreen(uint32_t w, uint32_t h);
void gxEndOffscreen();
bool gxIsOffscreen();

// =========================================================================================================
// Auxiliary facilities used by the frame code
// =========================================================================================================

void gxPresetMode(RenderMode rm);
void gxiInitSin();
void gxiInitSqrt();
void gxiStateBlockTableInit();
// Draws len vertices (or indices) of buffer h from start; invalid handles and len 0 draw nothing.
void gxVBDraw(uint32_t h, uint32_t start, uint32_t len);

// =========================================================================================================
// Texture table
// =========================================================================================================

// Clears all slots (releasing nothing) and builds gxvTFormats from gxvCurD3DDevice's texture formats.
void gxiTInit();
// Destroys every texture, level 0 included (a texture only an entity preview still holds), and frees the
// format table: the renderer that owns their surfaces is going.
void gxiTDestroy();
int gxTDestroy(uint32_t index);          // 0, or -1 for an invalid handle or a free slot
uint32_t gxTDestroyAll(uint32_t level);  // number destroyed

// The texture manager and the auxiliary facilities build on the declarations above.
#include "renderer/gx_Texture.h"
