// The views drawn by the controller into the software device's back buffer and read back.

#include "platform/TextPainter.h"
#include "platform/sw/SwDevice.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shelltest {
namespace {

constexpr uint32_t MINOR = 0x000064, MAJOR = 0x000096, AXIS = 0x0000C8, WHITE = 0xFFFFFF;

// Records the texts it is asked to write, and marks each with one pixel at its corner.
class RecordingPainter : public bh::TextPainter {
public:
    void DrawText(uint8_t* bits, int32_t pitch, int32_t width, int32_t height, int32_t x, int32_t y, const char* text,
                  uint32_t rgb) override
    {
        texts.push_back({x, y, text, rgb});
        if (x >= 0 && y >= 0 && x < width && y < height) {
            const uint32_t pixel = 0xFF000000u | 0x123456u;
            std::memcpy(bits + size_t(y) * size_t(pitch) + size_t(x) * 4, &pixel, 4);
        }
    }
    struct Text {
        int32_t x, y;
        std::string text;
        uint32_t rgb;
    };
    std::vector<Text> texts;
};

class ViewDrawingTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        previous_painter = bh::InstallTextPainter(&painter);
    }
    void TearDown() override
    {
        bh::InstallTextPainter(previous_painter);
        ShellTest::TearDown();
    }
    RecordingPainter painter;
    bh::TextPainter* previous_painter = nullptr;
};

TEST_F(ViewDrawingTest, GridLinesFallWhereThePanOffsetPlusThePixelIsAMultipleOfTheStep)
{
    StartEditor();
    // The top view is at (320, 4) .. (636, 240), centred: view_position (-158, -118), grid 8 at 1:1.
    ASSERT_EQ(top->viewinfo.view_position, CPoint(-158, -118));
    const int y = 101;  // 101 - 4 - 118 = -21: no grid row
    for (int x = 322; x < 634; ++x) {
        SCOPED_TRACE(x);
        const int s = x - 320 - 158;  // world pixel of the column
        const uint32_t expected = s == 0 ? AXIS : s % 64 == 0 ? MAJOR : s % 8 == 0 ? MINOR : 0;
        EXPECT_EQ(BackPixel(x, y), expected);
    }
    // The horizontal axis at t = 0, a major row 64 pixels above it, a minor row 8 above that.
    EXPECT_EQ(BackPixel(400, 4 + 118), AXIS);
    EXPECT_EQ(BackPixel(401, 4 + 118 - 64), MAJOR);
    EXPECT_EQ(BackPixel(401, 4 + 118 - 72), MINOR);
}

TEST_F(ViewDrawingTest, AtOneTo128TheGridStepIsOnePixel)
{
    StartEditor();
    front->viewinfo.zoom_out = 128;
    theInterface->RedrawView(1);
    for (int x = 330; x < 340; ++x) EXPECT_NE(BackPixel(x, 300), 0u) << x;
}

TEST_F(ViewDrawingTest, TheGridShowsWhateverBlendingTheViewDrawnBeforeItLeftOn)
{
    StartEditor();
    // The perspective view ends with see-through brushes: source-alpha blending and an alpha test stay on.
    gxAlphaBlend(BM_SRCALPHA, BM_INVSRCALPHA);
    gxAlphaTest(CF_GREATER, 0x80);
    theInterface->RedrawView(0);
    EXPECT_EQ(BackPixel(400, 4 + 118), AXIS);
    EXPECT_EQ(BackPixel(401, 4 + 118 - 64), MAJOR);
    EXPECT_EQ(BackPixel(401, 4 + 118 - 72), MINOR);
}

TEST_F(ViewDrawingTest, OnlyTheActiveViewHasATwoPixelFrameAndEveryViewItsCaption)
{
    StartEditor();
    ASSERT_EQ(theInterface->active_view, 3u);
    EXPECT_EQ(BackPixel(0, 4), WHITE);
    EXPECT_EQ(BackPixel(1, 5), WHITE);
    EXPECT_EQ(BackPixel(315, 239), WHITE);
    EXPECT_EQ(BackPixel(314, 238), WHITE);
    EXPECT_EQ(BackPixel(2, 100), 0u);
    EXPECT_NE(BackPixel(320, 100), WHITE);  // the top view is not active

    top->OnMouseMove(0, CPoint(10, 10));  // the frame follows the mouse into the top view
    EXPECT_EQ(BackPixel(320, 100), WHITE);
    EXPECT_EQ(BackPixel(321, 100), WHITE);
    EXPECT_EQ(BackPixel(0, 100), 0u);

    std::vector<std::string> captions;
    for (const auto& t : painter.texts) captions.push_back(t.text);
    for (const char* c : {"Top (X/Z)", "Front (X/Y)", "Left (Z/Y)", "Perspective"})
        EXPECT_NE(std::find(captions.begin(), captions.end(), c), captions.end()) << c;
    const auto& last = painter.texts.back();
    EXPECT_EQ(last.text, "Top (X/Z)");
    EXPECT_EQ(last.x, 323);
    EXPECT_EQ(last.y, 6);
    EXPECT_EQ(last.rgb, WHITE);
}

TEST_F(ViewDrawingTest, TheOrbitFramesThePerspectiveViewInGreen)
{
    StartEditor();
    perspective->OnCameraRotation();
    EXPECT_EQ(BackPixel(0, 100), 0x00FF00u);
}

TEST_F(ViewDrawingTest, EveryViewShowsTheSelectionBoxButOnlyTheActiveOneTheDragBox)
{
    StartEditor();
    theInterface->selection_box_active = 1;  // the +-32 cube
    theInterface->drag_box_active = 1;
    for (int i = 0; i < 8; ++i) theInterface->drag_box[i] = theInterface->selection_box[i] * 2.0f;  // a +-64 cube
    theInterface->active_view = 1;
    theInterface->RedrawAllViews();
    // Top view: origin at (478, 122); the box's far edge z = +32 is 32 pixels up.
    EXPECT_EQ(BackPixel(478, 122 - 32), 0xFF0000u);
    EXPECT_EQ(BackPixel(478, 122 - 64), AXIS);  // no drag box here
    // Front view at (320, 244): origin at (478, 362); the drag box's top y = +64.
    EXPECT_EQ(BackPixel(478, 362 - 32), 0xFF0000u);
    EXPECT_EQ(BackPixel(478, 362 - 64), 0x00FF00u);
}

TEST_F(ViewDrawingTest, AViewOfUnderTwoPixelsAndAnyViewDuringACompileIsNotDrawn)
{
    StartEditor();
    windows[0]->Place(RECT{320, 4, 321, 240});
    recording.Clear();
    const uint64_t draws = gxvD3DDevice->Stats().draw_calls;
    theInterface->RedrawView(0);
    EXPECT_TRUE(recording.Presents().empty());
    EXPECT_EQ(gxvD3DDevice->Stats().draw_calls, draws);

    theInterface->compilation_active = 1;
    theInterface->RedrawAllViews();
    EXPECT_TRUE(recording.Presents().empty());
    theInterface->compilation_active = 0;
}

TEST_F(ViewDrawingTest, EachRedrawShowsExactlyItsViewsRectangle)
{
    StartEditor();
    recording.Clear();
    theInterface->RedrawView(2);
    ASSERT_EQ(recording.Presents().size(), 1u);
    const auto& shown = recording.Presents()[0];
    EXPECT_EQ(shown.window, 13u);
    EXPECT_EQ(shown.rect.left, 0);
    EXPECT_EQ(shown.rect.top, 244);
    EXPECT_EQ(shown.rect.right, 316);
    EXPECT_EQ(shown.rect.bottom, 480);
    // The presented pixels are the back buffer's.
    EXPECT_EQ(shown.pixels[size_t(100) * 316 + 200] & 0xFFFFFF, BackPixel(200, 344));
}

TEST_F(ViewDrawingTest, BackgroundColoursComeFromTheSettings)
{
    theInterface->bg_color_3D_view = 0x203040;
    theInterface->bg_color_vire_view = 0x102030;
    StartEditor();
    EXPECT_EQ(BackPixel(100, 100), 0x203040u);
    EXPECT_EQ(BackPixel(327, 101), 0x102030u);
}

}  // namespace
}  // namespace shelltest
