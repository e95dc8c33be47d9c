// State blocks of SwDevice.
#include "platform/sw/SwDevice.h"

#include "platform/sw/SwSurface.h"
#include "platform/sw/SwSystem.h"

#include <algorithm>

namespace bh::sw {

namespace {

constexpr uint32_t PIXEL_RENDER_STATES[] = {SW_RS_TEXTUREPERSPECTIVE,
                                            SW_RS_ZENABLE,
                                            SW_RS_FILLMODE,
                                            SW_RS_SHADEMODE,
                                            SW_RS_ZWRITEENABLE,
                                            SW_RS_ALPHATESTENABLE,
                                            SW_RS_LASTPIXEL,
                                            SW_RS_SRCBLEND,
                                            SW_RS_DESTBLEND,
                                            SW_RS_ZFUNC,
                                            SW_RS_ALPHAREF,
                                            SW_RS_ALPHAFUNC,
                                            SW_RS_DITHERENABLE,
                                            SW_RS_ALPHABLENDENABLE,
                                            SW_RS_FOGSTART,
                                            SW_RS_FOGEND,
                                            SW_RS_FOGDENSITY,
                                            SW_RS_ZBIAS,
                                            SW_RS_STENCILENABLE,
                                            SW_RS_STENCILFAIL,
                                            SW_RS_STENCILZFAIL,
                                            SW_RS_STENCILPASS,
                                            SW_RS_STENCILFUNC,
                                            SW_RS_STENCILREF,
                                            SW_RS_STENCILMASK,
                                            SW_RS_STENCILWRITEMASK,
                                            SW_RS_TEXTUREFACTOR,
                                            128,
                                            129,
                                            130,
                                            131,
                                            132,
                                            133,
                                            134,
                                            135};

bool IsVertexStageState(uint32_t type)
{
    return type == SW_TSS_TEXCOORDINDEX || type == SW_TSS_TEXTURETRANSFORMFLAGS;
}

}  // namespace

bool SwDevice::IsPixelRenderState(uint32_t state)
{
    return std::find(std::begin(PIXEL_RENDER_STATES), std::end(PIXEL_RENDER_STATES), state) !=
           std::end(PIXEL_RENDER_STATES);
}

void SwDevice::Capture(StateBlock& block) const
{
    bool pixel = block.type != SW_SBT_VERTEXSTATE;
    bool vertex = block.type != SW_SBT_PIXELSTATE;
    for (uint32_t s = 0; s < SW_RS_COUNT; ++s)
        if (IsPixelRenderState(s) ? pixel : vertex) block.render[s] = render[s];
    for (uint32_t s = 0; s < SW_STAGE_COUNT; ++s)
        for (uint32_t t = 0; t < SW_TSS_COUNT; ++t)
            if (IsVertexStageState(t) ? vertex : pixel) block.stage[s][t] = stage[s][t];
    if (pixel) {
        for (uint32_t s = 0; s < SW_STAGE_COUNT; ++s) {
            if (textures[s]) textures[s]->AddRef();
            SwRelease(block.textures[s]);
            block.textures[s] = textures[s];
        }
    }
    if (vertex) {
        std::copy(std::begin(transforms), std::end(transforms), block.transforms);
        block.viewport = viewport;
    }
}

void SwDevice::Apply(const StateBlock& block)
{
    bool pixel = block.type != SW_SBT_VERTEXSTATE;
    bool vertex = block.type != SW_SBT_PIXELSTATE;
    for (uint32_t s = 0; s < SW_RS_COUNT; ++s)
        if (IsPixelRenderState(s) ? pixel : vertex) render[s] = block.render[s];
    for (uint32_t s = 0; s < SW_STAGE_COUNT; ++s)
        for (uint32_t t = 0; t < SW_TSS_COUNT; ++t)
            if (IsVertexStageState(t) ? vertex : pixel) stage[s][t] = block.stage[s][t];
    if (pixel) {
        for (uint32_t s = 0; s < SW_STAGE_COUNT; ++s) {
            if (block.textures[s]) block.textures[s]->AddRef();
            SwRelease(textures[s]);
            textures[s] = block.textures[s];
        }
    }
    if (vertex) {
        std::copy(std::begin(block.transforms), std::end(block.transforms), transforms);
        viewport = block.viewport;
    }
}

int SwDevice::CreateStateBlock(uint32_t type, uint32_t* handle)
{
    if (!handle || type < SW_SBT_ALL || type > SW_SBT_VERTEXSTATE) return SW_E_INVALID;
    *handle = 0;
    if (SwSystem::Get().ShouldFail(SwStep::CREATE_STATE_BLOCK)) return SW_E_FAIL;
    auto block = std::make_unique<StateBlock>();
    *block = StateBlock{};
    block->type = type;
    Capture(*block);
    blocks.push_back(std::move(block));
    *handle = uint32_t(blocks.size());
    return SW_OK;
}

int SwDevice::CaptureStateBlock(uint32_t handle)
{
    if (handle == 0 || handle > blocks.size() || !blocks[handle - 1]) return SW_E_NOT_FOUND;
    Capture(*blocks[handle - 1]);
    return SW_OK;
}

int SwDevice::ApplyStateBlock(uint32_t handle)
{
    if (handle == 0 || handle > blocks.size() || !blocks[handle - 1]) return SW_E_NOT_FOUND;
    if (SwSystem::Get().ShouldFail(SwStep::APPLY_STATE_BLOCK)) return SW_E_FAIL;
    Apply(*blocks[handle - 1]);
    return SW_OK;
}

int SwDevice::DeleteStateBlock(uint32_t handle)
{
    if (handle == 0 || handle > blocks.size() || !blocks[handle - 1]) return SW_E_NOT_FOUND;
    if (SwSystem::Get().ShouldFail(SwStep::DELETE_STATE_BLOCK)) return SW_E_FAIL;
    for (SwSurface*& texture : blocks[handle - 1]->textures) SwRelease(texture);
    blocks[handle - 1].reset();
    return SW_OK;
}

}  // namespace bh::sw
