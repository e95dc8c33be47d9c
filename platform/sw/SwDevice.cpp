/*
 * Holds a rendering device's state and the scene bracket around its draws. Setters check their
 * arguments and store the values, which the getters read back; those for render states, stage
 * states, textures and transforms count the call even when they refuse it. The parent object,
 * target, z-buffer and bound textures are kept alive by references that the destructor releases.
 * Draws may wait in a queue, which is flushed at the end of a scene, before statistics are read or
 * reset, and before the references go.
 */
#include "platform/sw/SwDevice.h"

#include "platform/sw/SwDirect3D.h"
#include "platform/sw/SwDirectDraw.h"
#include "platform/sw/SwRasterizer.h"
#include "platform/sw/SwRenderQueue.h"
#include "platform/sw/SwSurface.h"
#include "platform/sw/SwSystem.h"

#include <algorithm>
#include <bit>

namespace bh::sw {

namespace {

// The type is used directly as an index into the 24 transforms, so this check also keeps
// SetTransform and GetTransform inside the array. The entries between the two ranges are never
// reached through them.
bool IsTransformType(uint32_t type)
{
    return (type >= SW_TRANSFORM_WORLD && type <= SW_TRANSFORM_WORLD3) ||
           (type >= SW_TRANSFORM_TEXTURE0 && type < SW_TRANSFORM_TEXTURE0 + SW_STAGE_COUNT);
}

// Render states are 32-bit words, so a float state is stored as its bit pattern: 1.0f becomes
// 0x3F800000.
uint32_t FloatBits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

}  // namespace

// The z-buffer is looked up once, here, so one attached to the target later is not picked up. The
// queue receives the address of stats.pixels_written, so stats must stay declared before queue and
// must be reset in place, never moved.
SwDevice::SwDevice(SwDirect3D* d3d_in, uint32_t device_index_in, SwSurface* target_in)
    : d3d(d3d_in),
      device_index(device_index_in),
      target(target_in),
      zbuffer(target_in->AttachedZBuffer()),
      rasterizer(std::make_unique<SwRasterizer>()),
      queue(std::make_unique<SwRenderQueue>(target_in, &stats.pixels_written))
{
    d3d->AddRef();
    target->AddRef();
    if (zbuffer) zbuffer->AddRef();
    SetDefaults();
}

SwDevice::~SwDevice()
{
    queue.reset();  // runs what is queued while the target and textures are still held
    // Each state block holds texture references of its own, apart from the bound ones; deleted
    // blocks are null entries.
    for (auto& block : blocks)
        if (block)
            for (SwSurface*& texture : block->textures) SwRelease(texture);
    for (SwSurface*& texture : textures) SwRelease(texture);
    SwRelease(zbuffer);
    SwRelease(target);
    SwRelease(d3d);
}

void SwDevice::SetDefaults()
{
    // Everything starts at zero, so the table below lists only the states whose default is
    // something else.
    std::fill(std::begin(render), std::end(render), 0u);
    const uint32_t defaults[][2] = {
        {SW_RS_TEXTUREPERSPECTIVE, 1},
        {SW_RS_ZENABLE, 1},
        {SW_RS_FILLMODE, SW_FILL_SOLID},
        {SW_RS_SHADEMODE, SW_SHADE_GOURAUD},
        {SW_RS_ZWRITEENABLE, 1},
        {SW_RS_LASTPIXEL, 1},
        {SW_RS_SRCBLEND, SW_BLEND_ONE},
        {SW_RS_DESTBLEND, SW_BLEND_ZERO},
        {SW_RS_CULLMODE, SW_CULL_CCW},
        {SW_RS_ZFUNC, SW_CMP_LESSEQUAL},
        {SW_RS_ALPHAFUNC, SW_CMP_ALWAYS},
        {SW_RS_FOGEND, FloatBits(1.0f)},
        {SW_RS_FOGDENSITY, FloatBits(1.0f)},
        {SW_RS_STENCILFAIL, 1},
        {SW_RS_STENCILZFAIL, 1},
        {SW_RS_STENCILPASS, 1},
        {SW_RS_STENCILFUNC, SW_CMP_ALWAYS},
        {SW_RS_STENCILMASK, 0xFFFFFFFFu},
        {SW_RS_STENCILWRITEMASK, 0xFFFFFFFFu},
        {SW_RS_TEXTUREFACTOR, 0xFFFFFFFFu},
        {SW_RS_CLIPPING, 1},
        {SW_RS_COLORVERTEX, 1},
        {SW_RS_LOCALVIEWER, 1},
        {SW_RS_DIFFUSEMATERIALSOURCE, 1},
        {SW_RS_SPECULARMATERIALSOURCE, 2},
    };
    for (const auto& entry : defaults) render[entry[0]] = entry[1];
    for (uint32_t s = 0; s < SW_STAGE_COUNT; ++s) {
        std::fill(std::begin(stage[s]), std::end(stage[s]), 0u);
        stage[s][SW_TSS_COLOROP] = s == 0 ? SW_TOP_MODULATE : SW_TOP_DISABLE;
        stage[s][SW_TSS_COLORARG1] = SW_TA_TEXTURE;
        stage[s][SW_TSS_COLORARG2] = SW_TA_CURRENT;
        stage[s][SW_TSS_ALPHAOP] = s == 0 ? SW_TOP_SELECTARG1 : SW_TOP_DISABLE;
        stage[s][SW_TSS_ALPHAARG1] = SW_TA_TEXTURE;
        stage[s][SW_TSS_ALPHAARG2] = SW_TA_CURRENT;
        stage[s][SW_TSS_TEXCOORDINDEX] = s;
        stage[s][SW_TSS_ADDRESS] = stage[s][SW_TSS_ADDRESSU] = stage[s][SW_TSS_ADDRESSV] = SW_TADDRESS_WRAP;
        stage[s][SW_TSS_MAGFILTER] = SW_TFG_POINT;
        stage[s][SW_TSS_MINFILTER] = SW_TFN_POINT;
        stage[s][SW_TSS_MIPFILTER] = SW_TFP_NONE;
        stage[s][SW_TSS_MAXANISOTROPY] = 1;
    }
    for (SwMatrix& m : transforms) m = SwIdentityMatrix();
    viewport = SwViewport{0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
}

int SwDevice::SetRenderState(uint32_t state, uint32_t value)
{
    ++stats.set_render_state_calls;
    if (state >= SW_RS_COUNT) return SW_E_INVALID;
    render[state] = value;
    return SW_OK;
}

int SwDevice::GetRenderState(uint32_t state, uint32_t* value) const
{
    if (state >= SW_RS_COUNT || !value) return SW_E_INVALID;
    *value = render[state];
    return SW_OK;
}

int SwDevice::SetTextureStageState(uint32_t s, uint32_t type, uint32_t value)
{
    ++stats.set_stage_state_calls;
    if (s >= SW_STAGE_COUNT || type >= SW_TSS_COUNT) return SW_E_INVALID;
    stage[s][type] = value;
    // ADDRESS is a shorthand that overwrites both axes. A later write to ADDRESSU or ADDRESSV
    // changes that axis alone, and ADDRESS then still reads back its old value.
    if (type == SW_TSS_ADDRESS) stage[s][SW_TSS_ADDRESSU] = stage[s][SW_TSS_ADDRESSV] = value;
    return SW_OK;
}

int SwDevice::GetTextureStageState(uint32_t s, uint32_t type, uint32_t* value) const
{
    if (s >= SW_STAGE_COUNT || type >= SW_TSS_COUNT || !value) return SW_E_INVALID;
    *value = stage[s][type];
    return SW_OK;
}

int SwDevice::SetTexture(uint32_t s, SwSurface* texture)
{
    ++stats.set_texture_calls;
    if (s >= SW_STAGE_COUNT) return SW_E_INVALID;
    if (texture && !(texture->Caps().caps & SW_CAPS_TEXTURE)) return SW_E_INVALID;
    // The new reference is taken before the old one is released, so binding the texture that is
    // already bound cannot drop its last reference.
    if (texture) texture->AddRef();
    SwRelease(textures[s]);
    textures[s] = texture;
    return SW_OK;
}

int SwDevice::GetTexture(uint32_t s, SwSurface** texture) const
{
    if (s >= SW_STAGE_COUNT || !texture) return SW_E_INVALID;
    *texture = textures[s];
    // The caller receives a reference of its own and must release it.
    if (*texture) (*texture)->AddRef();
    return SW_OK;
}

int SwDevice::PreLoad(SwSurface* texture)
{
    return texture ? SW_OK : SW_E_INVALID;
}

int SwDevice::SetTransform(uint32_t type, const SwMatrix& matrix)
{
    ++stats.set_transform_calls;
    if (!IsTransformType(type)) return SW_E_INVALID;
    transforms[type] = matrix;
    return SW_OK;
}

int SwDevice::GetTransform(uint32_t type, SwMatrix* matrix) const
{
    if (!IsTransformType(type) || !matrix) return SW_E_INVALID;
    *matrix = transforms[type];
    return SW_OK;
}

int SwDevice::SetViewport(const SwViewport& vp)
{
    // The size is compared with the room left instead of adding it to the origin, so a huge value
    // cannot overflow the sum. On a target 640 wide, x = 600 allows widths 1 to 40, and x = 640
    // allows none.
    bool inside = vp.width > 0 && vp.height > 0 && vp.x <= target->Width() && vp.y <= target->Height() &&
                  vp.width <= target->Width() - vp.x && vp.height <= target->Height() - vp.y;
    // The depth test is a negated "all true", so a NaN in min_z or max_z is refused as well.
    if (!inside || !(vp.min_z >= 0.0f && vp.max_z <= 1.0f && vp.min_z <= vp.max_z)) return SW_E_INVALID;
    viewport = vp;
    return SW_OK;
}

int SwDevice::GetViewport(SwViewport* out) const
{
    if (!out) return SW_E_INVALID;
    *out = viewport;
    return SW_OK;
}

int SwDevice::BeginScene()
{
    if (in_scene) return SW_E_WRONG_STATE;
    if (SwSystem::Get().ShouldFail(SwStep::BEGIN_SCENE)) return SW_E_FAIL;
    in_scene = true;
    return SW_OK;
}

int SwDevice::EndScene()
{
    if (!in_scene) return SW_E_WRONG_STATE;
    // A failure here leaves the scene open and the queue unflushed, so EndScene can be called
    // again.
    if (SwSystem::Get().ShouldFail(SwStep::END_SCENE)) return SW_E_FAIL;
    in_scene = false;
    queue->Flush();
    return SW_OK;
}

const SwDeviceStats& SwDevice::Stats() const
{
    // Queued draws add to pixels_written only as they run. The returned reference is to the live
    // counters, so copy it to compare two moments.
    queue->Flush();
    return stats;
}

void SwDevice::ResetStats()
{
    queue->Flush();
    stats = SwDeviceStats{};
}

int SwDevice::SetClipPlane(uint32_t, const float*)
{
    return SW_E_UNSUPPORTED;
}

int SwDevice::GetInfo(uint32_t, void*, uint32_t)
{
    return SW_E_UNSUPPORTED;
}

int SwDevice::GetCaps(SwDeviceDesc* desc) const
{
    if (!desc) return SW_E_INVALID;
    *desc = d3d->Owner()->Driver().devices[device_index].desc;
    return SW_OK;
}

int SwDevice::EnumTextureFormats(int (*callback)(const SwPixelFormat*, void*), void* context)
{
    if (!callback) return SW_E_INVALID;
    // A callback that returns 0 ends the enumeration early, which still counts as success.
    for (const SwPixelFormat& format : d3d->Owner()->Driver().devices[device_index].texture_formats)
        if (!callback(&format, context)) break;
    return SW_OK;
}

}  // namespace bh::sw
