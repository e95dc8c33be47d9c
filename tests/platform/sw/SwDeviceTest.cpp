/*
 * Checks the software rendering device through its public calls, mostly by drawing into a small
 * target and reading pixels back. SwTestDevice supplies the device, colour target and depth
 * buffer, and must be created before use. A draw test sets states, clears both buffers, then draws
 * between BeginScene and EndScene, since a draw outside a scene is refused. Around these stand
 * checks of default states, vertex layouts and state blocks, which the drawing depends on.
 */
#include "platform/sw/SwDevice.h"

#include "SwTestSetup.h"
#include "platform/sw/SwVertexBuffer.h"
#include "platform/sw/SwVertexLayout.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace bh::sw {
namespace {

using test::SwTestDevice;

TEST(SwDeviceTest, NewDeviceHoldsTheDefaultsTheRendererReliesOn)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(16, 16));
    struct Row {
        const char* name;
        // Expected values are written as plain numbers, so the test pins the numeric values and
        // not merely the names of the constants.
        uint32_t state;
        uint32_t value;
    };
    // clang-format off
    const Row rows[] = {
        {"cull counter-clockwise", SW_RS_CULLMODE, 3},  {"z compare less-or-equal", SW_RS_ZFUNC, 4},
        {"z test on", SW_RS_ZENABLE, 1},                 {"z write on", SW_RS_ZWRITEENABLE, 1},
        {"lighting off", SW_RS_LIGHTING, 0},             {"fog off", SW_RS_FOGENABLE, 0},
        {"blending off", SW_RS_ALPHABLENDENABLE, 0},     {"source one", SW_RS_SRCBLEND, 2},
        {"destination zero", SW_RS_DESTBLEND, 1},        {"alpha test off", SW_RS_ALPHATESTENABLE, 0},
        {"last pixel drawn", SW_RS_LASTPIXEL, 1},        {"factor white", SW_RS_TEXTUREFACTOR, 0xFFFFFFFF},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A start value found in no row, so a getter that reports success without writing is
        // noticed.
        uint32_t value = 0xDEAD;
        ASSERT_EQ(t.device->GetRenderState(row.state, &value), SW_OK);
        EXPECT_EQ(value, row.value);
    }
    struct StageRow {
        uint32_t stage, type, value;
    };
    // clang-format off
    const StageRow stage_rows[] = {
        {0, SW_TSS_COLOROP, 4}, {0, SW_TSS_COLORARG1, 2}, {0, SW_TSS_COLORARG2, 1}, {0, SW_TSS_ALPHAOP, 2},
        {1, SW_TSS_COLOROP, 1}, {1, SW_TSS_ALPHAOP, 1},   {7, SW_TSS_COLOROP, 1},   {1, SW_TSS_TEXCOORDINDEX, 1},
        {0, SW_TSS_ADDRESSU, 1}, {0, SW_TSS_ADDRESSV, 1}, {0, SW_TSS_MAGFILTER, 1}, {0, SW_TSS_MINFILTER, 1},
        {0, SW_TSS_MIPFILTER, 1},
    };
    // clang-format on
    for (const StageRow& row : stage_rows) {
        SCOPED_TRACE(testing::Message() << "stage " << row.stage << " state " << row.type);
        uint32_t value = 0xDEAD;
        ASSERT_EQ(t.device->GetTextureStageState(row.stage, row.type, &value), SW_OK);
        EXPECT_EQ(value, row.value);
    }
}

TEST(SwDeviceTest, ClearTouchesOnlyTheViewport)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(20, 10));
    // Origin 3,2 and size 5 by 4 cover x from 3 to 7 and y from 2 to 5, which is what the inside
    // test below spells out.
    ASSERT_EQ(t.device->SetViewport(SwViewport{3, 2, 5, 4, 0.0f, 1.0f}), SW_OK);
    // No rectangles are given, so the whole viewport is cleared and nothing more. The colour has
    // alpha 0 but is expected back as 0xFF123456: the target stores opaque alpha.
    ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0x00123456, 0.25f, 0), SW_OK);
    for (uint32_t y = 0; y < 10; ++y) {
        for (uint32_t x = 0; x < 20; ++x) {
            bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
            ASSERT_EQ(t.Pixel(x, y), inside ? 0xFF123456u : 0u) << x << "," << y;
            // The depth values are indexed by the width of 20, without padding between rows.
            // Outside the viewport they keep their initial zero.
            ASSERT_EQ(t.zbuffer->Depth()[y * 20 + x], inside ? 0.25f : 0.0f) << x << "," << y;
        }
    }
}

TEST(SwDeviceTest, PaddedPitchIsHonouredByLockAndClear)
{
    SwTestDevice t;
    // The third argument adds 12 bytes to each row: 5 pixels of 4 bytes plus 12 give a pitch of
    // 32.
    ASSERT_TRUE(t.Create(5, 3, 12));
    SwSurfaceDesc desc{};
    ASSERT_EQ(t.target->Lock(nullptr, &desc, SW_LOCK_WAIT), SW_OK);
    EXPECT_EQ(desc.pitch, 5 * 4 + 12);
    ASSERT_EQ(t.target->Unlock(nullptr), SW_OK);
    ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET, 0xFFABCDEF, 1.0f, 0), SW_OK);
    for (uint32_t y = 0; y < 3; ++y) {
        const uint8_t* row = t.target->Bits() + y * 32;
        for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(t.Pixel(x, y), 0xFFABCDEFu);
        // Bytes 20 to 31 of a row belong to no pixel. A clear that filled by pitch instead of by
        // width would overwrite them.
        for (uint32_t pad = 20; pad < 32; ++pad) EXPECT_EQ(row[pad], 0) << "padding byte " << pad << " of row " << y;
    }
}

TEST(SwDeviceTest, UserClipPlanesAndInfoAreRefused)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(4, 4));
    const float plane[4] = {1, 0, 0, 0};
    EXPECT_EQ(t.device->SetClipPlane(0, plane), SW_E_UNSUPPORTED);
    EXPECT_EQ(t.device->GetInfo(1, nullptr, 0), SW_E_UNSUPPORTED);
}

TEST(SwDeviceTest, VertexLayoutsPlaceEveryField)
{
    // Offsets are in bytes from the start of the vertex, and -1 means that the field is absent.
    // Fields follow each other without gaps: position 12 and normal 12 put the diffuse at 24, its
    // 4 bytes put the first texture set at 28, 8 more put the second at 36, and the size is 44.
    struct Case {
        const char* name;
        uint32_t fvf;
        int32_t normal, diffuse, specular, tex1, tex2;
        uint32_t size;
    };
    // clang-format off
    const Case cases[] = {
        {"xyz diffuse", SW_FVF_XYZ | SW_FVF_DIFFUSE, -1, 12, -1, -1, -1, 16},
        {"xyzrhw diffuse", SW_FVF_XYZRHW | SW_FVF_DIFFUSE, -1, 16, -1, -1, -1, 20},
        {"xyz diffuse tex1", SW_FVF_XYZ | SW_FVF_DIFFUSE | SW_FVF_TEX1, -1, 12, -1, 16, -1, 24},
        {"xyz normal diffuse tex2", SW_FVF_XYZ | SW_FVF_NORMAL | SW_FVF_DIFFUSE | 0x200, 12, 24, -1, 28, 36, 44},
        {"xyz tex1 of three floats", SW_FVF_XYZ | 0x10100, -1, -1, -1, 12, -1, 24},
        {"screen vertex with specular", SW_FVF_XYZRHW | SW_FVF_DIFFUSE | SW_FVF_SPECULAR | SW_FVF_TEX1, -1, 16, 20, 24, -1, 32},
        {"lit vertex with its reserved word", SW_FVF_XYZ | SW_FVF_RESERVED1 | SW_FVF_DIFFUSE | SW_FVF_SPECULAR | SW_FVF_TEX1, -1, 16, 20, 24, -1, 32},
        {"one blend weight", SW_FVF_XYZB1 | SW_FVF_DIFFUSE, -1, 16, -1, -1, -1, 20},
        {"eight sets", SW_FVF_XYZ | 0x800, -1, -1, -1, 12, 20, 76},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwVertexLayout layout = SwMakeVertexLayout(c.fvf);
        ASSERT_TRUE(layout.is_valid);
        EXPECT_EQ(layout.normal, c.normal);
        EXPECT_EQ(layout.diffuse, c.diffuse);
        EXPECT_EQ(layout.specular, c.specular);
        EXPECT_EQ(layout.texcoord[0], c.tex1);
        EXPECT_EQ(layout.texcoord[1], c.tex2);
        EXPECT_EQ(layout.size, c.size);
    }
    // A layout without a position is invalid, and so is one with nine texture sets, one more than
    // the largest row above.
    EXPECT_FALSE(SwMakeVertexLayout(SW_FVF_DIFFUSE).is_valid);
    EXPECT_FALSE(SwMakeVertexLayout(SW_FVF_XYZ | 0x900).is_valid);
}

TEST(SwDeviceTest, DiffuseIsReadFromItsPlaceInEveryLayout)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(8, 8));
    t.FlatColourState();
    // With culling off, the winding of the test triangles does not matter.
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    // The four layouts put the diffuse at 16, 28, 16 and 20, and the texture sets behind it vary
    // the vertex size, so both the offset and the stride are tested.
    const uint32_t layouts[] = {SW_FVF_XYZRHW | SW_FVF_DIFFUSE, SW_FVF_XYZRHW | SW_FVF_NORMAL | SW_FVF_DIFFUSE | 0x300,
                                SW_FVF_XYZRHW | SW_FVF_DIFFUSE | SW_FVF_SPECULAR | 0x10100,
                                SW_FVF_XYZRHW | SW_FVF_RESERVED1 | SW_FVF_DIFFUSE | 0x800};
    for (uint32_t fvf : layouts) {
        SCOPED_TRACE(testing::Message() << "layout 0x" << std::hex << fvf);
        SwVertexLayout layout = SwMakeVertexLayout(fvf);
        // The filler makes a colour read from a wrong place visible, for fields that are not set
        // below would yield 0xEE bytes.
        std::vector<uint8_t> bytes(size_t(layout.size) * 3, 0xEE);
        const float corners[3][2] = {{0, 0}, {8, 0}, {0, 8}};
        for (int k = 0; k < 3; ++k) {
            uint8_t* v = &bytes[size_t(k) * layout.size];
            const float pos[4] = {corners[k][0], corners[k][1], 0.5f, 1.0f};
            // The vertex is raw bytes whose layout is known only at run time, so the fields are
            // copied in rather than written through a typed pointer.
            std::memcpy(v, pos, 16);
            const uint32_t colour = 0xFF13579B;
            std::memcpy(v + layout.diffuse, &colour, 4);
        }
        // Clearing in each round removes the previous triangle, so its colour cannot pass for this
        // one. Depth 1.0 lets the triangle at 0.5 pass the less-or-equal test.
        t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0, 1.0f, 0);
        ASSERT_EQ(t.device->BeginScene(), SW_OK);
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, fvf, bytes.data(), 3, 0), SW_OK);
        ASSERT_EQ(t.device->EndScene(), SW_OK);
        // The triangle has its right angle at 0,0 and legs of 8, so pixel 1,1 lies well inside it.
        EXPECT_EQ(t.Pixel(1, 1), 0xFF13579Bu);
    }
}

TEST(SwDeviceTest, VertexBufferDrawsMatchDrawsFromMemory)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(16, 16));
    t.FlatColourState();
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    // Four different corner colours make a swapped or shifted vertex change the blended pixels, so
    // equal frames mean that the same vertices were used.
    const test::ScreenVertex quad[4] = {{1, 1, 0.5f, 1, 0xFF0000FF},
                                        {14, 2, 0.5f, 1, 0xFF00FF00},
                                        {13, 15, 0.5f, 1, 0xFFFF0000},
                                        {2, 12, 0.5f, 1, 0xFFFFFFFF}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Runs one draw on freshly cleared buffers and returns a copy of the target, 16 rows of full
    // pitch. The copy is needed because the next frame overwrites the same memory.
    auto frame = [&](auto draw) {
        t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0, 1.0f, 0);
        EXPECT_EQ(t.device->BeginScene(), SW_OK);
        EXPECT_EQ(draw(), SW_OK);
        EXPECT_EQ(t.device->EndScene(), SW_OK);
        return std::vector<uint8_t>(t.target->Bits(), t.target->Bits() + 16 * t.target->Pitch());
    };
    auto from_memory = frame(
        [&] { return t.device->DrawIndexedPrimitive(SW_PT_TRIANGLELIST, test::FVF_SCREEN, quad, 4, indices, 6, 0); });
    SwVertexBuffer* vb = nullptr;
    // Room for six vertices although the quad has four, which leaves two unused ones in front and
    // makes a start offset other than zero possible.
    ASSERT_EQ(t.d3d->CreateVertexBuffer(SwVertexBufferDesc{SW_VBCAPS_WRITEONLY, test::FVF_SCREEN, 6}, &vb, 0), SW_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(SW_LOCK_WAIT, &data, nullptr), SW_OK);
    std::memcpy(static_cast<uint8_t*>(data) + 2 * sizeof(quad[0]), quad, sizeof(quad));  // vertices 2..5
    EXPECT_EQ(t.device->BeginScene(), SW_OK);
    // Drawing from a buffer that is still locked is refused. The call stands inside a scene so
    // that the missing scene is not the reason for the refusal.
    EXPECT_EQ(t.device->DrawPrimitiveVB(SW_PT_TRIANGLELIST, vb, 2, 3, 0), SW_E_LOCKED);
    EXPECT_EQ(t.device->EndScene(), SW_OK);
    ASSERT_EQ(vb->Unlock(), SW_OK);
    // Indices count from the start vertex: with start 2, index 0 means buffer vertex 2 and index 3
    // means vertex 5, the last one.
    EXPECT_EQ(frame([&] { return t.device->DrawIndexedPrimitiveVB(SW_PT_TRIANGLELIST, vb, 2, 4, indices, 6, 0); }),
              from_memory);
    // The index list written out as vertices. Keeping the same triangle order and corners lets the
    // result be compared byte for byte with the indexed draw.
    const test::ScreenVertex listed[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
    ASSERT_EQ(vb->Lock(SW_LOCK_DISCARDCONTENTS, &data, nullptr), SW_OK);
    std::memcpy(data, listed, sizeof(listed));
    ASSERT_EQ(vb->Unlock(), SW_OK);
    EXPECT_EQ(frame([&] { return t.device->DrawPrimitiveVB(SW_PT_TRIANGLELIST, vb, 0, 6, 0); }), from_memory);
    EXPECT_EQ(t.device->BeginScene(), SW_OK);
    // Start 4 plus count 3 reaches 7, but the buffer holds 6 vertices.
    EXPECT_EQ(t.device->DrawPrimitiveVB(SW_PT_TRIANGLELIST, vb, 4, 3, 0), SW_E_INVALID);  // past its end
    EXPECT_EQ(t.device->EndScene(), SW_OK);
    // The test owns the reference it got from CreateVertexBuffer and gives it up here.
    vb->Release();
}

TEST(SwDeviceTest, IndexPastTheVerticesRefusesTheWholeDraw)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(8, 8));
    t.FlatColourState();
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    const test::ScreenVertex tri[3] = {{0, 0, 0, 1, 0xFFFFFFFF}, {8, 0, 0, 1, 0xFFFFFFFF}, {0, 8, 0, 1, 0xFFFFFFFF}};
    // The first triangle is valid and the second uses index 3, although only vertices 0 to 2
    // exist.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(t.device->BeginScene(), SW_OK);
    EXPECT_EQ(t.device->DrawIndexedPrimitive(SW_PT_TRIANGLELIST, test::FVF_SCREEN, tri, 3, indices, 6, 0),
              SW_E_INVALID);
    ASSERT_EQ(t.device->EndScene(), SW_OK);
    // Pixel 1,1 lies in the valid first triangle, so black here shows that the indices are checked
    // before anything is drawn. The mask leaves out the alpha, which a clear stores as opaque.
    EXPECT_EQ(t.Pixel(1, 1) & 0xFFFFFF, 0u);
    // The arguments are the valid ones, so only the missing scene can cause this error.
    EXPECT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, test::FVF_SCREEN, tri, 3, 0), SW_E_WRONG_STATE);
    // A count beyond any batch is refused before a vertex is read.
    ASSERT_EQ(t.device->BeginScene(), SW_OK);
    EXPECT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, test::FVF_SCREEN, tri, 0xFFFFFFFF, 0), SW_E_INVALID);
    ASSERT_EQ(t.device->EndScene(), SW_OK);
}

TEST(SwDeviceTest, StageWithoutTextureSamplesWhiteSoTheDefaultModulateShowsTheDiffuse)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(8, 8));
    // FlatColourState is left out on purpose here, because the default texture stage is what the
    // test is about.
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    const test::ScreenVertex tri[3] = {{0, 0, 0, 1, 0xFF806040}, {8, 0, 0, 1, 0xFF806040}, {0, 8, 0, 1, 0xFF806040}};
    t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(t.device->BeginScene(), SW_OK);
    ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, test::FVF_SCREEN, tri, 3, 0), SW_OK);
    ASSERT_EQ(t.device->EndScene(), SW_OK);
    // Modulate multiplies texture by diffuse. With white as the texture the product is the diffuse
    // colour unchanged; black would have given a black pixel.
    EXPECT_EQ(t.Pixel(1, 1), 0xFF806040u);
}

TEST(SwDeviceTest, StateBlocksRestoreWhatTheyRecorded)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(8, 8));
    SwMatrix world = SwIdentityMatrix();
    // The identity has 0 in this element, so 5 tells the recorded matrix from the one set later.
    world._41 = 5;
    t.device->SetTransform(SW_TRANSFORM_WORLD, world);
    t.device->SetRenderState(SW_RS_ALPHABLENDENABLE, 1);
    uint32_t all = 0, pixel = 0;
    // Both blocks are made while blending is on and the matrix is moved, so they hold those values
    // and not the ones set afterwards.
    ASSERT_EQ(t.device->CreateStateBlock(SW_SBT_ALL, &all), SW_OK);
    ASSERT_EQ(t.device->CreateStateBlock(SW_SBT_PIXELSTATE, &pixel), SW_OK);
    EXPECT_NE(all, pixel);
    // Three states are changed after recording. Two of them belong to the pixel block; the
    // transform belongs only to the full one.
    t.device->SetRenderState(SW_RS_ALPHABLENDENABLE, 0);
    t.device->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_ADD);
    t.device->SetTransform(SW_TRANSFORM_WORLD, SwIdentityMatrix());
    // The pixel block has to be applied first. After the full block the matrix would already be
    // restored, and the check that pixel blocks leave it alone would say nothing.
    ASSERT_EQ(t.device->ApplyStateBlock(pixel), SW_OK);
    uint32_t value = 0;
    SwMatrix m{};
    t.device->GetRenderState(SW_RS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 1u);
    t.device->GetTextureStageState(0, SW_TSS_COLOROP, &value);
    EXPECT_EQ(value, SW_TOP_MODULATE);
    t.device->GetTransform(SW_TRANSFORM_WORLD, &m);
    EXPECT_EQ(m._41, 0.0f) << "a pixel block leaves transforms alone";
    ASSERT_EQ(t.device->ApplyStateBlock(all), SW_OK);
    t.device->GetTransform(SW_TRANSFORM_WORLD, &m);
    EXPECT_EQ(m._41, 5.0f);
    ASSERT_EQ(t.device->DeleteStateBlock(all), SW_OK);
    // A deleted handle is no longer found by either call, and 0 does not name a block.
    EXPECT_EQ(t.device->ApplyStateBlock(all), SW_E_NOT_FOUND);
    EXPECT_EQ(t.device->DeleteStateBlock(all), SW_E_NOT_FOUND);
    EXPECT_EQ(t.device->ApplyStateBlock(0), SW_E_NOT_FOUND);
}

}  // namespace
}  // namespace bh::sw
