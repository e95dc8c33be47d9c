#include "platform/sw/SwRasterizer.h"

namespace bh::sw {

struct SwRasterizer::Impl {
};

SwRasterizer::SwRasterizer() : impl(std::make_unique<Impl>()) {}

SwRasterizer::~SwRasterizer() = default;

uint64_t SwRasterizer::Draw(const SwDrawState&, uint32_t, const SwVertexLayout&, const uint8_t*, uint32_t,
                            const uint16_t*, uint32_t)
{
    return 0;
}

}  // namespace bh::sw
