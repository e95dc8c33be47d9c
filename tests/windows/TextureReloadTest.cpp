/*
 * Checks that a reload reads textures again from their files into the table entries they already
 * have, so handles held elsewhere stay usable.
 */
#include "windows/TextureDlg.h"

#include "MaterialTestSetup.h"
#include "renderer/GxFixture.h"
#include "renderer/gx_Texture.h"

#include <gtest/gtest.h>

namespace {

using bh_test::WriteBytes;
using material_test::Tga;

class TextureReloadTest : public gxtest::GxRunningTest {
protected:
    bh_test::TempDir dir;
    TextureDlg page;
};

TEST_F(TextureReloadTest, TexturesLoadAgainFromTheirFilesAtTheirHandles)
{
    WriteBytes("Textures/wall/a.tga", Tga(2, 2, 24));
    WriteBytes("Textures/wall/b.tga", Tga(2, 2, 24));
    const uint32_t a = gxTGet("Textures\\wall", "a", 4);
    const uint32_t b = gxTGet("Textures\\wall", "b", 4);
    ASSERT_NE(a, GX_NO_TEXTURE);
    ASSERT_NE(b, GX_NO_TEXTURE);
    // One reload meets both outcomes: a grows from 2x2 to 8x4, while b can no longer be read and
    // stays 2 wide.
    WriteBytes("Textures/wall/a.tga", Tga(8, 4, 24));
    WriteBytes("Textures/wall/b.tga", "broken");
    page.OnReloadTextures();
    ASSERT_NE(gxvTTable[a], nullptr);
    EXPECT_EQ(gxvTTable[a]->width, 8u);
    EXPECT_EQ(gxvTTable[a]->height, 4u);
    EXPECT_STREQ(gxvTTable[a]->name, "a");
    ASSERT_NE(gxvTTable[b], nullptr) << "a file that no longer loads keeps its texture";
    EXPECT_EQ(gxvTTable[b]->width, 2u);
    // Looking the name up again gives the old handle, so no second entry was made.
    EXPECT_EQ(gxTExist("Textures\\wall", "a"), a);
}

}  // namespace
