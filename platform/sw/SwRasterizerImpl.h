#pragma once
// Inside of SwRasterizer, shared by its .cpp files (setup, triangles, lines). Internal to platform/sw.

#include "platform/sw/SwPixelPipeline.h"
#include "platform/sw/SwRasterizer.h"

#include <cstdint>
#include <vector>

namespace bh::sw {

// Floats carried per vertex: diffuse r, g, b, a (0..255), specular r, g, b, a, then up to three texture
// coordinates per stage.
constexpr int32_t SW_VARYING_DIFFUSE = 0;
constexpr int32_t SW_VARYING_SPECULAR = 4;
constexpr int32_t SW_VARYING_TEXTURE = 8;
constexpr int32_t SW_MAX_VARYINGS = SW_VARYING_TEXTURE + 3 * int32_t(SW_STAGE_COUNT);

// A vertex in clip space (XYZ layouts) or already on the screen (XYZRHW: x, y, z as given, w = rhw).
struct SwClipVertex {
    float x, y, z, w;
    float v[SW_MAX_VARYINGS];
};

// A vertex on the screen: snapped position, depth, q = rhw, colours as they are and texture coordinates
// multiplied by q.
struct SwScreenVertex {
    int64_t sx, sy;   // 1/256 pixel
    float x, y;       // sx / 256, sy / 256
    float z, q;
    float v[SW_MAX_VARYINGS];
};

// attribute = (a0 + ay (y - y0)) + ax (x - x0)
struct SwPlane {
    float a0, ax, ay;
};

// Pixels shaded as one run of a triangle row.
constexpr int32_t SW_SPAN = 64;

// What the rows of one triangle need (rule 6).
struct SwTriangleSpan {
    float x0, y0;
    SwPlane z, q;
    SwPlane tex[3 * SW_STAGE_COUNT];
    bool colour_constant;
    int32_t colour_count;
    SwPlane colour[8];
    uint32_t diffuse, specular;   // when constant
};

struct SwRasterizer::Impl {
    // Per draw.
    SwPipelineConfig cfg;
    int32_t varying_count = 0;
    int32_t texture_varyings = 0;          // varyings from SW_VARYING_TEXTURE on
    bool is_transformed = false;
    bool z_enabled = false;
    SwViewport viewport;
    int32_t clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;   // scissor, right/bottom outside
    uint8_t* color_bits = nullptr;
    int32_t color_pitch = 0;
    float* depth = nullptr;
    int32_t depth_pitch = 0;               // floats per row
    uint64_t pixels = 0;
    std::vector<SwClipVertex> vertices;

    void Configure(const SwDrawState& state, const SwVertexLayout& layout);
    void ConfigureStage(const SwDrawState& state, uint32_t s);
    void FetchVertices(const SwDrawState& state, const SwVertexLayout& layout, const uint8_t* data, uint32_t count);
    void Assemble(uint32_t primitive, uint32_t vertex_count, const uint16_t* indices, uint32_t index_count);

    void Triangle(const SwClipVertex& a, const SwClipVertex& b, const SwClipVertex& c);
    void Line(const SwClipVertex& a, const SwClipVertex& b);
    void Point(const SwClipVertex& a);

    bool ToScreen(const SwClipVertex& in, SwScreenVertex& out) const;
    void RasterTriangle(const SwScreenVertex& a, const SwScreenVertex& b, const SwScreenVertex& c);
    void RasterLine(const SwScreenVertex& a, const SwScreenVertex& b);
    void ShadeSpan(const SwTriangleSpan& span, int32_t y, int32_t x, int32_t count);
    void Prefetch(int32_t y, int32_t lo, int32_t hi) const;
    // Depth test, stages, alpha test, blending and the stores for one pixel inside the scissor. `coords`
    // holds three floats per stage, `rho2` one per stage (read only by samplers that use mips).
    void ShadeAndStore(int32_t x, int32_t y, float z, const SwColor& diffuse, const SwColor& specular,
                       const float* coords, const float* rho2);
};

// Stages and specular for one pixel (rule 13).
inline SwColor SwShade(const SwPipelineConfig& cfg, const SwColor& diffuse, const SwColor& specular,
                       const float* coords, const float* rho2)
{
    SwStageInputs in{diffuse, specular, diffuse, SwColor{255, 255, 255, 255}, cfg.factor};
    for (uint32_t s = 0; s < cfg.stage_count; ++s) {
        const SwStageConfig& st = cfg.stages[s];
        if (st.samples && st.has_texture) {
            const float* c = coords + s * 3;
            uint32_t texel = st.sampler.is_cube ? SwSampleCube(st.sampler, c[0], c[1], c[2])
                                                : SwSample2D(st.sampler, c[0], c[1], rho2[s]);
            in.texture = SwUnpack(texel);
        } else {
            in.texture = SwColor{255, 255, 255, 255};
        }
        in.current = SwRunStage(st, in);
    }
    SwColor out = in.current;
    if (cfg.specular) {
        out.r = std::min(255, out.r + specular.r);
        out.g = std::min(255, out.g + specular.g);
        out.b = std::min(255, out.b + specular.b);
    }
    return out;
}

// A colour channel from its interpolated float (rule 6).
inline int32_t SwChannel(float a)
{
    if (!(a >= 0.0f)) return 0;   // also not-a-number
    if (a >= 255.0f) return 255;
    return int32_t(a + 0.5f);
}

}  // namespace bh::sw
