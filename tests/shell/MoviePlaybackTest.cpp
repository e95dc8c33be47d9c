// Movie playback: a path evaluated at a time (worked out by hand for straight two-key paths, where the
// Kochanek-Bartels tangents are half the segment), the animation clock of the idle handler, and the
// perspective view looking through the selected camera entity in movie editing.

#include "entities/Entity.h"
#include "shell/MoviePath.h"
#include "support/EntityParameters.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace shelltest {
namespace {

using Parameters = std::vector<std::pair<const char*, float>>;

// A key entity of the scene at x on the x axis with float parameters.
Entity* Key(float x, const Parameters& parameters, float z = 0.0f)
{
    auto* e = new Entity;
    e->SetPosition(_D3DVECTOR(x, 0.0f, z));
    for (const auto& [name, value] : parameters) {
        EntityParameter p = bh_test::MakeParameter(name, value);
        e->AddParameter(p, nullptr);
    }
    EXPECT_TRUE(world->AddEntity(e));
    e->GenerateNewObjectID();
    return e;
}

SimpleList<uint32_t> PathOf(std::initializer_list<Entity*> keys)
{
    SimpleList<uint32_t> path;
    for (Entity* k : keys) path.Add(k->GetObjectID());
    return path;
}

class MoviePathTest : public bh_test::GlobalStateTest {};

TEST_F(MoviePathTest, TwoKeysAHundredApartAtSpeedFiftyTakeTwoSecondsInEachPlayMode)
{
    struct Case {
        const char* name;
        float mode, first_delay, time, x;
    };
    // Hermite on a straight segment with both tangents half of it: x(u) = 100 (h2 + (h3 + h4) / 2); at
    // u = 0.25 that is 100 (0.15625 + 0.046875) = 20.3125, at 0.5 it is 50.
    // clang-format off
    const Case cases[] = {
        {"start",                               0, 0, 0.0f, 0.0f},
        {"a quarter of the way in time",        0, 0, 0.5f, 20.3125f},
        {"half way at one second",              0, 0, 1.0f, 50.0f},
        {"held at the end",                     0, 0, 10.0f, 100.0f},
        {"loop: 4.5 plays as 0.5",              1, 0, 4.5f, 20.3125f},
        {"ping-pong: 3.5 plays as 0.5",        -1, 0, 3.5f, 20.3125f},
        {"ping-pong: 2.5 plays as 1.5",        -1, 0, 2.5f, 79.6875f},
        {"waits at the first key's delay",      0, 1, 0.5f, 0.0f},
        {"the delay is not in the length: 2 is half way", 0, 1, 2.0f, 50.0f},
        {"and the end is held there",           0, 1, 10.0f, 50.0f},
        {"time as given: the end at 3",         2, 1, 3.0f, 100.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimpleList<uint32_t> path =
            PathOf({Key(0, {{"ease_to", c.mode}, {"delay", c.first_delay}}), Key(100, {{"speed", 50}})});
        _D3DVECTOR pos(-1, -1, -1);
        float rot = -1, fov = -1;
        ComputePathPos(c.time, &path, pos, rot, fov);
        EXPECT_NEAR(pos.x, c.x, 1e-3f);
        EXPECT_EQ(pos.y, 0.0f);
        EXPECT_EQ(pos.z, 0.0f);
    }
}

TEST_F(MoviePathTest, RollAndFieldOfViewFollowTheKeysAndEasingIsClamped)
{
    SimpleList<uint32_t> path =
        PathOf({Key(0, {{"rotation", 0}, {"fov", 90}}), Key(100, {{"rotation", 90}, {"fov", 60}, {"ease_to", 1}})});
    _D3DVECTOR pos;
    float rot = 0, fov = 0;
    ComputePathPos(0.5f, &path, pos, rot, fov);  // u = 0.5: eased by 1 - (4u - 3)^2 = 0 there
    EXPECT_NEAR(pos.x, 50.0f, 1e-3f);
    EXPECT_NEAR(rot, 45.0f, 1e-3f);
    EXPECT_NEAR(fov, 75.0f, 1e-3f);
    ComputePathPos(0.75f, &path, pos, rot, fov);  // u = 0.75 eases to 1.75, held at 1: at the second key
    EXPECT_NEAR(pos.x, 100.0f, 1e-3f);
    EXPECT_NEAR(rot, 90.0f, 1e-3f);
    EXPECT_NEAR(fov, 60.0f, 1e-3f);
}

TEST_F(MoviePathTest, VanishedKeysAreDroppedAndFewerThanTwoKeysLeaveTheOutputs)
{
    Entity* only = Key(40, {});
    SimpleList<uint32_t> path = PathOf({only});
    path.Add(987654);  // names nothing
    _D3DVECTOR pos(1, 2, 3);
    float rot = 4, fov = 5;
    ComputePathPos(1.0f, &path, pos, rot, fov);
    EXPECT_EQ(path.GetCount(), 1);
    EXPECT_EQ(pos.x, 1.0f);
    EXPECT_EQ(rot, 4.0f);
    EXPECT_EQ(fov, 5.0f);
}

TEST_F(MoviePathTest, TwoKeysAtOnePlaceGiveTheEndAfterTheDelayAndNoNaN)
{
    // Played as given (mode 2): the first key's delay is not in the path's length, which holds would cut.
    SimpleList<uint32_t> path = PathOf({Key(10, {{"delay", 1}, {"ease_to", 2}}), Key(10, {}), Key(110, {})});
    // The last segment takes a second; both its tangents are half of it, as on a straight two-key path.
    const struct {
        float time, x;
    } cases[] = {{0.5f, 10.0f}, {1.0f, 10.0f}, {1.5f, 60.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        _D3DVECTOR pos(-1, -1, -1);
        float rot = 0, fov = 0;
        ComputePathPos(c.time, &path, pos, rot, fov);
        EXPECT_TRUE(std::isfinite(pos.x));
        EXPECT_NEAR(pos.x, c.x, 1e-3f);
    }
}

TEST_F(MoviePathTest, APathWithoutLengthGivesItsKeysPlaceOrNothingInEachPlayModeAndBareKeysTakeTheDefaults)
{
    // Every key at one place: the path's length is 0, which the loop and ping-pong modes divide by. Those
    // modes then take the time as given, like mode 2: at 0 the object is at the keys, later no segment holds
    // the time and nothing is written; mode 0 holds every time at the end.
    for (float mode : {0.0f, 1.0f, -1.0f, 2.0f}) {
        SimpleList<uint32_t> path =
            PathOf({Key(10, {{"ease_to", mode}, {"rotation", 30}, {"fov", 70}}),
                    Key(10, {{"rotation", 30}, {"fov", 70}}), Key(10, {{"rotation", 30}, {"fov", 70}})});
        for (float time : {0.0f, 0.5f, 7.0f}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " time " << time);
            _D3DVECTOR pos(-1, -1, -1);
            float rot = -1, fov = -1;
            ComputePathPos(time, &path, pos, rot, fov);
            if (mode != 0.0f && time > 0.0f) {
                EXPECT_EQ(pos.x, -1.0f);
                EXPECT_EQ(rot, -1.0f);
                EXPECT_EQ(fov, -1.0f);
                continue;
            }
            EXPECT_NEAR(pos.x, 10.0f, 1e-4f);
            EXPECT_NEAR(pos.y, 0.0f, 1e-4f);
            EXPECT_NEAR(rot, 30.0f, 1e-4f);
            EXPECT_NEAR(fov, 70.0f, 1e-4f);
        }
    }
    // Keys made without any of the path's parameters: the default speed 100, no delay, no shape, play mode 0.
    SimpleList<uint32_t> bare = PathOf({Key(0, {}), Key(100, {})});
    const struct {
        float time, x;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 50.0f}, {1.0f, 100.0f}, {3.0f, 100.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        _D3DVECTOR pos(-1, -1, -1);
        float rot = -1, fov = -1;
        ComputePathPos(c.time, &bare, pos, rot, fov);
        EXPECT_NEAR(pos.x, c.x, 1e-3f);
        EXPECT_EQ(rot, 0.0f);
        EXPECT_EQ(fov, 0.0f);
    }
}

uint32_t fake_now = 0;
uint32_t FakeTicks()
{
    return fake_now;
}

class PlaybackTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        saved_ticks = gxvTickCount;
        gxvTickCount = FakeTicks;
    }
    void TearDown() override
    {
        gxvTickCount = saved_ticks;
        movie_editing = 0;
        ShellTest::TearDown();
    }
    uint32_t (*saved_ticks)() = nullptr;
};

TEST_F(PlaybackTest, TheIdleHandlerAdvancesTheClockOverTheTickWrapAndRedrawsOnlyWhilePlaying)
{
    StartEditor();
    theInterface->last_tick = 0xFFFFFF00u;
    fake_now = 0x100;  // 512 ms later, across the wrap
    recording.Clear();
    CBrackenhold2App::OnIdle();
    EXPECT_EQ(theInterface->anim_time, 0.0f) << "not playing";
    EXPECT_TRUE(recording.Presents().empty());

    theInterface->playing = 1;
    CBrackenhold2App::OnIdle();
    EXPECT_NEAR(theInterface->anim_time, 0.512f, 1e-6f);
    EXPECT_EQ(theInterface->last_tick, 0x100u);
    EXPECT_EQ(recording.Presents().size(), 4u) << "every view once";
}

TEST_F(PlaybackTest, InMovieEditingThePerspectiveViewLooksThroughTheSelectedCameraOnItsPath)
{
    StartEditor();
    // The camera moves from (0, 0, -200) to (200, 0, -200) in two seconds; its target stays at (100, 0, 0);
    // the second key narrows the view to 60 degrees.
    auto* camera = new Entity;
    camera->SetName("camera");
    ASSERT_TRUE(world->AddEntity(camera));
    camera->GenerateNewObjectID();
    for (Entity* k : {Key(0, {{"fov", 60}}, -200), Key(200, {{"fov", 60}}, -200)})
        camera->GetPath()->Add(k->GetObjectID());
    for (Entity* k : {Key(100, {}), Key(100, {})}) camera->GetTargetPath()->Add(k->GetObjectID());
    const int key_index = world->entity_count - 3;  // a key of the camera's path selects it too
    world->entity[key_index]->SetPathParent(camera->GetObjectID());
    world->GetEntitySelection()->AddItem(key_index);
    movie_editing = 1;
    theInterface->anim_time = 1.0f;

    theInterface->SetMatrices(3);
    gxMCurrent(GXM_VIEW);
    const D3DMATRIX view = gxMGet();
    D3DVECTOR seen;
    gxMTransform(view, D3DVECTOR(100, 0, 0), seen);  // from (100, 0, -200) the target is straight ahead
    EXPECT_NEAR(seen.x, 0.0f, 1e-3f);
    EXPECT_NEAR(seen.y, 0.0f, 1e-3f);
    EXPECT_NEAR(seen.z, 200.0f, 1e-3f);
    gxMCurrent(GXM_PROJ);
    const float narrow = gxMGet()._22;

    world->GetEntitySelection()->ClearList();  // nothing selected: the view's own camera at 90 degrees
    theInterface->SetMatrices(3);
    gxMCurrent(GXM_PROJ);
    EXPECT_NEAR(narrow / gxMGet()._22, std::sqrt(3.0f), 1e-4f) << "cot 30 over cot 45";
    gxMCurrent(GXM_VIEW);
    gxMTransform(gxMGet(), perspective->viewinfo.camera_position, seen);
    EXPECT_NEAR(seen.z, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace shelltest
