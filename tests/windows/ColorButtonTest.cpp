// The colour button's drawing as rectangles, checked pixel by pixel against the 3-D frame drawn plainly here,
// and its click through a scripted colour dialog.

#include "windows/ColorButton.h"

#include "platform/ColorDialog.h"
#include "platform/DialogHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Paint = CColorButton::Paint;

// What each pixel of a w x h button shows: the right column and bottom row in the dark shadow, the rest of
// the top row and left column in the highlight, the inside in the colour.
Paint Expected(int x, int y, int w, int h)
{
    if (x == w - 1 || y == h - 1) return Paint::DarkShadow;
    if (x == 0 || y == 0) return Paint::Highlight;
    return Paint::Color;
}

TEST(ColorButtonTest, TheLayoutFillsTheButtonAndFramesItWithHighlightAboveLeftAndShadowBelowRight)
{
    const int sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 3}, {75, 23}, {40, 60}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // Paint the rectangles in their order; a pixel none of them reaches stays unset.
        std::vector<int> pixel(size_t(w * h), -1);
        for (const CColorButton::Rect& r : CColorButton::Layout(w, h)) {
            ASSERT_GT(r.width, 0);
            ASSERT_GT(r.height, 0);
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            ASSERT_LE(r.x + r.width, w);
            ASSERT_LE(r.y + r.height, h);
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) pixel[size_t(y * w + x)] = int(r.paint);
        }
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pixel[size_t(y * w + x)] != int(Expected(x, y, w, h)) && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << pixel[size_t(y * w + x)];
        EXPECT_EQ(wrong, 0);
    }
    for (const auto& empty : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, 4}, std::pair{4, -3}})
        EXPECT_TRUE(CColorButton::Layout(empty.first, empty.second).empty()) << empty.first << "x" << empty.second;
}

TEST(ColorButtonTest, AClickOpensTheFullColourDialogOnTheColourAndKeepsTheChoiceOnlyOnOK)
{
    ScriptedDialogHost host;
    CColorButton button;
    EXPECT_EQ(button.m_color, 0u) << "black until its owner sets it";
    button.m_color = 0x00204080;
    host.QueueDialogAnswer(IDOK, [](DialogModel& model) {
        auto* dialog = dynamic_cast<ColorDialogModel*>(&model);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->color, 0x00204080u);
        EXPECT_TRUE(dialog->full_open);
        dialog->color = 0x0000FF00;
    });
    EXPECT_TRUE(button.OnClicked());
    EXPECT_EQ(button.m_color, 0x0000FF00u);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].caption, "ColorDialog");

    // Cancel keeps the colour, whatever the dialog held when it closed.
    host.QueueDialogAnswer(IDCANCEL, [](DialogModel& model) { static_cast<ColorDialogModel&>(model).color = 0xFF; });
    EXPECT_FALSE(button.OnClicked());
    EXPECT_EQ(button.m_color, 0x0000FF00u);

    // Only the colour's three bytes go to the dialog and come back from it.
    button.m_color = 0xFF112233;
    host.QueueDialogAnswer(IDOK, [](DialogModel& model) {
        auto& dialog = static_cast<ColorDialogModel&>(model);
        EXPECT_EQ(dialog.color, 0x00112233u);
        dialog.color = 0xAB445566;
    });
    EXPECT_TRUE(button.OnClicked());
    EXPECT_EQ(button.m_color, 0x00445566u);
}

}  // namespace
