/*
 * Parses small definition files against a texture table and checks which textures remain after a
 * faulty template is dropped. Parse writes two images and the definition text to disk, then the
 * tests compare a template's bitmap handle with what gxTExist finds by folder and name. The faulty
 * definition stands after a good one called Lamp, so exactly one template is left each time.
 */
#include "entities/EntityParser.h"

#include <gtest/gtest.h>

#include "renderer/GxTextureSupport.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A definition up to its BITMAP line; `complete` adds the rest, else the text ends inside the image block.
std::string Definition(const std::string& header, const std::string& bitmap, bool complete = true)
{
    const std::string head = "#" + header +
                             "\n#Type <X>\n#TraceType <T>\n#EntityLocation <A>\n#EditorImage\n{\n"
                             "    BITMAP " +
                             bitmap + "\n";
    // Without the rest, the closing brace never comes, so the fault shows only after the BITMAP
    // line has been passed.
    return complete ? head + "}\n#Parameters\n{\n    INT a = 1;\n}\n" : head;
}

// The editor images of definitions on a real texture table: a template dropped by a fault must not take a
// texture that an accepted template still shows.
class EntityParserBitmapTest : public gxtest::GxTextureFixture {
protected:
    std::unique_ptr<EntityParser> Parse(const std::string& text)
    {
        gxtest::WriteTga("entities_textures/lamp.tga", 2, 2, 24, gxtest::Uniform(2, 2, {0x10, 0x20, 0x30}));
        gxtest::WriteTga("entities_textures/solo.tga", 2, 2, 24, gxtest::Uniform(2, 2, {0x30, 0x20, 0x10}));
        std::filesystem::create_directories("Brackenhold");
        std::ofstream("Brackenhold/entities.def", std::ios::binary) << text;
        return std::make_unique<EntityParser>("Brackenhold\\entities.def");
    }

    bh_test::TempDir folder;
};

}  // namespace

TEST_F(EntityParserBitmapTest, ADroppedTemplateKeepsABitmapAnAcceptedOneShows)
{
    struct Case {
        const char* name;
        std::string dropped;
    };
    // Both dropped definitions share Lamp's texture: the first names the same image, the second
    // takes it over from its base through extends.
    const Case CASES[] = {
        {"the same image named again", Definition("Second", "entities_textures\\lamp", false)},
        {"a copy of the base", "#Derived extends Lamp\n#Type <unterminated"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        auto parser = Parse(Definition("Lamp", "entities_textures\\lamp") + c.dropped);
        ASSERT_EQ(parser->GetTemplateCount(), 1);
        const uint32_t handle = parser->GetTemplate(0, 0)->GetBitmap();
        ASSERT_NE(handle, 0xFFFFFFFFu);
        EXPECT_EQ(gxTExist("entities_textures", "lamp"), handle);
        // The handle indexes the table on the next line, so the range is asserted first.
        ASSERT_LT(handle, GX_TEXTURE_COUNT);
        EXPECT_NE(gxvTTable[handle], nullptr);
        // Both cases run in one test, so the table is emptied before lamp is loaded again.
        gxtest::DestroyEveryTexture();
    }
}

TEST_F(EntityParserBitmapTest, ADroppedTemplateReleasesItsOwnBitmap)
{
    auto parser =
        Parse(Definition("Lamp", "entities_textures\\lamp") + Definition("Solo", "entities_textures\\solo", false));
    ASSERT_EQ(parser->GetTemplateCount(), 1);
    EXPECT_NE(gxTExist("entities_textures", "lamp"), 0xFFFFFFFFu);
    EXPECT_EQ(gxTExist("entities_textures", "solo"), 0xFFFFFFFFu);
}
