// Connection lines: link colours and the kind filter, the trigger commands' names, the arrow's shape, the
// lines drawn into the top view, the cable simulations built, kept and rebuilt as their entities change,
// the world point under a pixel and centring the views on the selection.

#include "entities/CableComputer.h"
#include "shell/ConnectionLines.h"
#include "shell/ViewInfo.h"
#include "shell/support/MovieFixture.h"
#include "support/EntityParameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace shelltest {
namespace {

TEST(ConnectionLinesRulesTest, LinkColoursFollowTheTargetsKindAndEyesWin)
{
    struct Case {
        const char* source;  // null: a brush
        const char* target;  // null: a brush
        uint32_t color;
    };
    // clang-format off
    const Case cases[] = {
        {nullptr, nullptr, 0xFFFFD200},           {"DOOR", nullptr, 0xFFFFD200},
        {"DOOR", "POINT_LIGHT", 0xFFFFD200},      {"DOOR", "TARGET_POSITION", 0xFFEA2CB9},
        {nullptr, "TARGET_POSITION", 0xFFEA2CB9}, {"DOOR", "BOX_TRIGGER", 0xFF88B32E},
        {"DOOR", "RADIAL_TRIGGER", 0xFF88B32E},   {"DOOR", "KEY_TRIGGER", 0xFF88B32E},
        {"DOOR", "key_trigger", 0xFFFFD200},      {"DOOR", "target_position", 0xFFFFD200},
        {"VISIBILITY_EYE", "VISIBILITY_EYE", 0xFFFF00FF}, {"DOOR", "VISIBILITY_EYE", 0xFF800080},
        {nullptr, "VISIBILITY_EYE", 0xFFFFD200},  {"VISIBILITY_EYE", "TARGET_POSITION", 0xFFEA2CB9},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.source ? k.source : "brush") + " -> " + (k.target ? k.target : "brush"));
        Entity source, target;
        if (k.source) source.SetStrType(k.source);
        if (k.target) target.SetStrType(k.target);
        EXPECT_EQ(LinkColor(k.source ? &source : nullptr, k.target ? &target : nullptr), k.color);
    }
}

TEST(ConnectionLinesRulesTest, TriggerCommandsNameWordsAndQuotedNamesButNotOnOrOff)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"door1 \"big gate\" off", {"door1", "big gate"}},
        {"  ON Off on2 oFF", {"on2"}},
        {"\"unclosed name", {"unclosed name"}},
        {"\"\" a \"\"", {"a"}},
        {"\tx\r\n y\"z\"", {"x", "y\"z\""}},
        {"lamp\"", {"lamp\""}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(TriggerCommandNames(k.text), k.names);
    }
    EXPECT_TRUE(TriggerCommandNames(nullptr).empty());
    // A token longer than the buffer is cut to it; the rest of the text still counts.
    const std::string long_name(3000, 'n');
    const std::vector<std::string> cut = TriggerCommandNames(("\"" + long_name + "\" next").c_str());
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0], std::string(TRIGGER_TOKEN_MAX, 'n'));
    EXPECT_EQ(cut[1], "next");
}

float Distance(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    const _D3DVECTOR d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

TEST(ConnectionLinesRulesTest, ArrowHeadSitsBeforeTheMiddleAndItsBarbsOpenBackwards)
{
    const struct {
        _D3DVECTOR to, from;
    } cases[] = {{{0, 0, 0}, {100, 0, 0}},
                 {{10, 20, 30}, {10, -70, 30}},
                 {{0, 0, 0}, {3, 4, 200}},
                 {{-5, 7, 1}, {60, 80, -90}},
                 {{0, 0, 0}, {40, 0, 0}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(Distance(k.to, k.from));
        _D3DVECTOR lines[5][2];
        ArrowLines(k.to, k.from, lines);
        EXPECT_EQ(lines[4][0], k.from);
        EXPECT_EQ(lines[4][1], k.to);
        const float length = Distance(k.to, k.from);
        const _D3DVECTOR back = (k.from - k.to) / length;
        const _D3DVECTOR tip = lines[0][0];
        // The tip lies on the shaft, 20 units before the middle on the side of `to`.
        EXPECT_NEAR(Distance(tip, k.to), std::fabs(length / 2 - 20), 1e-3f);
        EXPECT_NEAR(Distance(tip, k.to) + Distance(tip, k.from), length, 1e-3f);
        _D3DVECTOR sideways[4];
        for (int b = 0; b < 4; b++) {
            EXPECT_EQ(lines[b][0], tip);
            const _D3DVECTOR barb = lines[b][1] - tip;
            // Each barb goes 10 units back along the shaft and sideways by 10 times the sine between the
            // shaft and the helper axis of its largest component: 10 for a shaft along an axis, never under
            // 10 x sqrt(2/3).
            EXPECT_NEAR(DotProduct(barb, back), 10.0f, 1e-3f);
            sideways[b] = barb - back * 10.0f;
            EXPECT_NEAR(DotProduct(sideways[b], back), 0.0f, 1e-3f);
            EXPECT_GE(Magnitude(sideways[b]), 10.0f * std::sqrt(2.0f / 3.0f) - 1e-3f);
            EXPECT_LE(Magnitude(sideways[b]), 10.0f + 1e-3f);
            EXPECT_NEAR(Magnitude(sideways[b]), Magnitude(sideways[0]), 1e-3f);
        }
        const int on_axis = (back.x == 0) + (back.y == 0) + (back.z == 0);
        if (on_axis == 2) {
            EXPECT_NEAR(Magnitude(sideways[0]), 10.0f, 1e-4f);
        }
        // Two opposite pairs, at right angles to each other.
        EXPECT_NEAR(Magnitude(sideways[0] + sideways[1]), 0.0f, 1e-3f);
        EXPECT_NEAR(Magnitude(sideways[2] + sideways[3]), 0.0f, 1e-3f);
        EXPECT_NEAR(DotProduct(sideways[0], sideways[2]), 0.0f, 1e-2f);
    }
    // 40 units apart the tip is at the shaft's end; an arrow without length has no NaN.
    _D3DVECTOR lines[5][2];
    ArrowLines({0, 0, 0}, {40, 0, 0}, lines);
    EXPECT_EQ(lines[0][0], _D3DVECTOR(0, 0, 0));
    ArrowLines({1, 2, 3}, {1, 2, 3}, lines);
    for (auto& line : lines)
        for (auto& p : line) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

class ConnectionLinesTest : public MovieTest {
protected:
    void TearDown() override
    {
        DeleteAllCables();
        show_links = 1;
        MovieTest::TearDown();
    }
    Entity* Add(const char* type, const _D3DVECTOR& p)
    {
        auto* e = new Entity;
        e->SetStrType(type);
        e->SetPosition(p);
        EXPECT_TRUE(world->NewEntityCreated(e, 0));
        return e;
    }
    // The top view's pixel of world (x, z) as 0xRRGGBB (zoom 1, centred: the origin at (158, 118)).
    uint32_t Top(float x, float z) { return BackPixel(320 + 158 + int(x), 4 + 118 - int(z)); }
    void DrawTop()
    {
        world->ClearSelection();
        c->RedrawView(0);
    }
};

TEST_F(ConnectionLinesTest, LinksAreDrawnAsArrowsInTheirColourWhileLinksAreShown)
{
    Entity* a = Add("DOOR", {100, 0, 0});
    Entity* b = Add("TARGET_POSITION", {-100, 0, 0});
    a->AddLinkedObjectID(b->GetObjectID());
    DrawTop();
    EXPECT_EQ(Top(-50, 0), 0xEA2CB9u) << "the shaft";
    // The head: tip 20 before the middle on b's side, at x = -20; a barb ends 10 back and 10 across.
    EXPECT_EQ(Top(-10, 10), 0xEA2CB9u);
    EXPECT_EQ(Top(-10, -10), 0xEA2CB9u);
    EXPECT_NE(Top(-30, 10), 0xEA2CB9u) << "the barbs open towards the source";

    // A brush target is reached at its pivot in the plain link colour.
    Brush* brush = AddBoxBrush(BRUSH_BOX, 0.0f, 16.0f);  // pivot (8, 8, 8)
    Entity* far_one = Add("DOOR", {8, 0, -100});
    far_one->AddLinkedObjectID(brush->GetObjectID());
    DrawTop();
    EXPECT_EQ(Top(8, -60), 0xFFD200u);

    // Links hidden: nothing of it.
    show_links = 0;
    DrawTop();
    EXPECT_NE(Top(-50, 0), 0xEA2CB9u);
    EXPECT_NE(Top(8, -60), 0xFFD200u);
    show_links = 1;

    // The kind filter: a light hidden by its switch takes its arrows with it.
    Entity* lamp = Add("POINT_LIGHT", {-100, 0, 60});
    Entity* switch_ = Add("DOOR", {100, 0, 60});
    switch_->AddLinkedObjectID(lamp->GetObjectID());
    c->show_lights = 0;
    DrawTop();
    EXPECT_NE(Top(0, 60), 0xFFD200u);
    c->show_lights = 1;
    DrawTop();
    EXPECT_EQ(Top(0, 60), 0xFFD200u);
    // A hidden target draws no arrow either.
    lamp->Hide(1);
    DrawTop();
    EXPECT_NE(Top(0, 60), 0xFFD200u);
}

TEST_F(ConnectionLinesTest, ASelectedTriggerPointsAtWhatItsCommandsName)
{
    Entity* trigger = Add("BOX_TRIGGER", {0, 0, -100});
    EntityParameter commands = bh_test::MakeParameter("commands", EPT_STRING, "door1 \"big gate\" off");
    trigger->AddParameter(commands, nullptr);
    Entity* gate = Add("DOOR", {100, 0, -100});
    gate->SetVariableName("Big Gate");
    Entity* off = Add("DOOR", {-100, 0, -100});
    off->SetVariableName("off");
    Brush* door = AddBoxBrush(BRUSH_BOX, -8.0f, 16.0f);  // pivot (0, 8, 8)
    door->SetName("DOOR1");
    world->entity_selection.AddItem(world->GetEntityIndex(trigger));
    c->RedrawView(0);
    EXPECT_EQ(Top(60, -100), 0x88B32Eu) << "the quoted name, ignoring case";
    EXPECT_EQ(Top(0, -60), 0x88B32Eu) << "the brush named by the word";
    EXPECT_NE(Top(-60, -100), 0x88B32Eu) << "off is no name";
    // Unselected, the trigger points at nothing.
    DrawTop();
    EXPECT_NE(Top(60, -100), 0x88B32Eu);
}

TEST_F(ConnectionLinesTest, CablesAreBuiltPerLinkKeptWhileTheyMatchAndRebuiltOnANewGranularity)
{
    Entity* a = AddFromTemplate("cable", {-64, 0, 0});
    Entity* b = AddFromTemplate("cable", {64, 0, 0});
    a->AddLinkedObjectID(b->GetObjectID());
    DrawTop();
    ASSERT_EQ(AllCables.Size(), 1);
    CCableComputer* first = AllCables[0];
    EXPECT_EQ(first->len, (1 << 3) + 2);
    EXPECT_EQ(first->ID_1, a->GetObjectID());
    EXPECT_EQ(first->ID_2, b->GetObjectID());

    // Linked both ways: one simulation per direction.
    b->AddLinkedObjectID(a->GetObjectID());
    DrawTop();
    ASSERT_EQ(AllCables.Size(), 2);
    b->RemoveAllLinkedObjectsID();
    DrawTop();
    ASSERT_EQ(AllCables.Size(), 1);
    EXPECT_EQ(AllCables[0], first);

    // A new size alone keeps the rope; a moved end or new rigidity settles it again in place.
    a->GetParameterStr("size")->p_float = 40.0f;
    DrawTop();
    EXPECT_EQ(AllCables[0], first);
    EXPECT_EQ(first->size, 10.0f);
    b->SetPosition({64, 0, 32});
    a->GetParameterStr("rigidity")->p_float = 150.0f;
    DrawTop();
    EXPECT_EQ(AllCables[0], first);
    EXPECT_EQ(first->end, _D3DVECTOR(64, 0, 32));
    EXPECT_EQ(first->rigidity, 150.0f);

    // A new granularity rebuilds it with the new point count and the current values.
    a->GetParameterStr("granularity")->p_int = 4;
    DrawTop();
    ASSERT_EQ(AllCables.Size(), 1);
    EXPECT_EQ(AllCables[0]->len, (1 << 4) + 2);
    EXPECT_EQ(AllCables[0]->size, 40.0f);
    // A granularity beyond what a cable takes is held to it.
    a->GetParameterStr("granularity")->p_int = 99;
    DrawTop();
    ASSERT_EQ(AllCables.Size(), 1);
    EXPECT_EQ(AllCables[0]->len, (1 << CCableComputer::MAX_BITS) + 2);
    DrawTop();
    EXPECT_EQ(AllCables[0]->len, (1 << CCableComputer::MAX_BITS) + 2) << "and is not rebuilt at every drawing";

    // With links hidden the cables are neither drawn nor updated; unlinked they go.
    show_links = 0;
    a->GetParameterStr("granularity")->p_int = 2;
    DrawTop();
    EXPECT_EQ(AllCables[0]->len, (1 << CCableComputer::MAX_BITS) + 2);
    show_links = 1;
    a->RemoveAllLinkedObjectsID();
    DrawTop();
    EXPECT_EQ(AllCables.Size(), 0);
}

TEST_F(ConnectionLinesTest, WorldPointsOfPixelsAndCentringOnTheSelection)
{
    VIEWINFO& info = top->viewinfo;
    info.view_position = CPoint(-158, -118);
    EXPECT_EQ(c->GetWorldPositionAtPoint(0, 158 + 13, 118 - 7), _D3DVECTOR(13, 0, 7)) << "not snapped to the grid";
    info.zoom_in = 4;
    EXPECT_EQ(c->GetWorldPositionAtPoint(0, -158 + 10, 0), _D3DVECTOR(-76.5f, 0, 29.5f));
    info.zoom_in = 1, info.zoom_out = 2;
    EXPECT_EQ(c->GetWorldPositionAtPoint(0, 158 + 10, 118), _D3DVECTOR(20, 0, 0));
    EXPECT_EQ(c->GetWorldPositionAtPoint(3, 10, 10), _D3DVECTOR(0, 0, 0));
    info.zoom_out = 1;

    // Centring: the middle pixel of each flat view shows the selection's centre afterwards.
    Brush* b = AddBrush({100, 40, -300}, {164, 104, -236});  // centre (132, 72, -268)
    (void)b;
    c->CenterToSelection();
    const _D3DVECTOR centre(132, 72, -268);
    for (unsigned long v = 0; v < 3; v++) {
        SCOPED_TRACE(v);
        const RECT r = windows[v]->GetWindowRect();
        const _D3DVECTOR mid = c->GetWorldPositionAtPoint(v, r.Width() / 2, r.Height() / 2);
        const float h = v == 2 ? mid.z : mid.x, vv = v == 0 ? mid.z : mid.y;
        const float eh = v == 2 ? centre.z : centre.x, ev = v == 0 ? centre.z : centre.y;
        EXPECT_NEAR(h, eh, 1.0f);
        EXPECT_NEAR(vv, ev, 1.0f);
    }
    // A view without width or height is left where it is.
    windows[2]->Place(RECT{0, 244, 0, 244});
    const CPoint before = left->viewinfo.view_position;
    _D3DVECTOR far_point(5000, 5000, 5000);
    c->CenterViewToPoint(far_point, 2);
    EXPECT_EQ(left->viewinfo.view_position.x, before.x);
    EXPECT_EQ(left->viewinfo.view_position.y, before.y);
    LayOut();
    // Through the command table as well.
    info.view_position = CPoint(0, 0);
    ASSERT_TRUE(frame->OnCommand(32914));
    EXPECT_NEAR(c->GetWorldPositionAtPoint(0, 158, 118).x, 132.0f, 1.0f);
}

}  // namespace
}  // namespace shelltest
