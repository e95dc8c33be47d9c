// The path commands of the main frame: the path clipboard (copy and paste), the timing of a path against
// its target path (checked against the running times worked out plainly here), and new object ids for the
// whole scene with every reference following them.

#include "compiler/WorldSubdivide.h"
#include "shell/PathCommands.h"
#include "shell/support/MovieFixture.h"
#include "windows/SmallDialogs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace shelltest {
namespace {

class PathCommandsTest : public MovieTest {
protected:
    void SelectBrush(Brush* b)
    {
        world->brush_selection.AddItem(world->GetBrushIndex(b));
        b->is_selected = 1;
    }
    void SelectEntity(Entity* e) { world->entity_selection.AddItem(world->GetEntityIndex(e)); }
    std::vector<_D3DVECTOR> Positions(const SimpleList<uint32_t>* ids) const
    {
        std::vector<_D3DVECTOR> out;
        for (int k = 0; k < ids->GetCount(); k++) {
            Entity* e = world->GetEntityFromID(ids->Get(k));
            out.push_back(e ? e->GetPosition() : _D3DVECTOR(-1e9f, 0, 0));
        }
        return out;
    }
    ScriptedDialogHost host;
};

TEST_F(PathCommandsTest, CopiedPathIsPastedOntoEveryReceiverWithNewKeys)
{
    Brush* source = AddBoxBrush(BRUSH_BOX, 0.0f);
    AddKey(source, false, {0, 0, 0});
    AddKey(source, false, {10, 0, 0});
    AddKey(source, true, {5, 5, 5});
    Entity* a = AddFromTemplate("light", {100, 0, 0});
    Entity* b = AddFromTemplate("light", {200, 0, 0});
    Entity* old_key = AddKey(b, false, {7, 7, 7});
    const uint32_t old_key_id = old_key->GetObjectID();

    // A selected brush beats a selected entity as the source.
    SelectBrush(source);
    SelectEntity(a);
    ASSERT_TRUE(frame->OnCommand(32958));
    ASSERT_EQ(frame->m_object_path.GetCount(), 2);
    ASSERT_EQ(frame->m_target_path.GetCount(), 1);
    EXPECT_EQ(frame->m_object_path.Get(1)->GetObjectID(), 0xFFFFFFFEu);
    EXPECT_EQ(frame->m_object_path.Get(1)->GetPosition(), _D3DVECTOR(10, 0, 0));
    const int entities = world->entity_count;
    EXPECT_FALSE(c->project_file_need_save);

    // Both selected entities receive it, not only the first one; b's old key goes.
    world->ClearSelection();
    SelectEntity(a);
    SelectEntity(b);
    ASSERT_TRUE(frame->OnCommand(32959));
    for (Entity* receiver : {a, b}) {
        EXPECT_EQ(Positions(receiver->GetPath()), (std::vector<_D3DVECTOR>{{0, 0, 0}, {10, 0, 0}}));
        EXPECT_EQ(Positions(receiver->GetTargetPath()), (std::vector<_D3DVECTOR>{{5, 5, 5}}));
        EXPECT_EQ(world->GetEntityFromID(receiver->GetPath()->Get(0))->GetPathParent(), receiver->GetObjectID());
    }
    EXPECT_EQ(world->GetEntityFromID(old_key_id), nullptr);
    EXPECT_EQ(world->entity_count, entities - 1 + 6);
    EXPECT_EQ(frame->GetPaneText(7),
              "Brushes: " + std::to_string(world->brush_count) + "   Entities: " + std::to_string(world->entity_count));
    EXPECT_EQ(source->GetPath()->GetCount(), 2) << "the source keeps its own keys";
    EXPECT_NE(a->GetPath()->Get(0), source->GetPath()->Get(0));

    // Copying with a key selected copies its owner's path; with nothing selected the clipboard stays.
    world->ClearSelection();
    SelectEntity(world->GetEntityFromID(b->GetTargetPath()->Get(0)));
    ASSERT_TRUE(frame->OnCommand(32958));
    EXPECT_EQ(frame->m_object_path.GetCount(), 2);
    world->ClearSelection();
    ASSERT_TRUE(frame->OnCommand(32958));
    EXPECT_EQ(frame->m_object_path.GetCount(), 2);

    // An object without paths empties the clipboard; pasting that leaves the receiver without keys.
    world->ClearSelection();
    Entity* bare = AddFromTemplate("light", {0, 0, 300});
    SelectEntity(bare);
    ASSERT_TRUE(frame->OnCommand(32958));
    EXPECT_EQ(frame->m_object_path.GetCount(), 0);
    world->ClearSelection();
    SelectEntity(a);
    ASSERT_TRUE(frame->OnCommand(32959));
    EXPECT_EQ(a->GetPath()->GetCount(), 0);
    EXPECT_EQ(a->GetTargetPath()->GetCount(), 0);
}

// The running times of AlignPaths worked out plainly: the time each path reaches its keys.
std::vector<float> ArrivalTimes(const std::vector<_D3DVECTOR>& p, const std::vector<float>& speed,
                                const std::vector<float>& delay)
{
    const float fallback = speed[0] != 0 ? speed[0] : 100.0f;
    std::vector<float> t = {0.0f};
    for (size_t i = 1; i < p.size(); i++) {
        const float s = speed[i] != 0 ? speed[i] : fallback;
        const _D3DVECTOR d = p[i] - p[i - 1];
        t.push_back(t.back() + delay[i - 1] + std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / s);
    }
    return t;
}

TEST_F(PathCommandsTest, AlignedKeysAreReachedTogetherByObjectAndTarget)
{
    struct Case {
        const char* name;
        float target_first_delay;
        bool select_object_key;
        float expected_speed;  // of the changed key
        bool object_key_changes;
    };
    // Object path 0 -> 100 (speed 0: default 100, 1 s); target 0 -> 50 at speed 25 (2 s).
    // clang-format off
    const Case cases[] = {
        {"equal running times: the target's key is sped up to arrive in 1 s", 0.0f, false, 50.0f, false},
        {"the target waits a second: the object's key slows to 3 s",         1.0f, true, 100.0f / 3.0f, true},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        world->ClearSelection();
        Brush* owner = AddBoxBrush(BRUSH_BOX, 0.0f);
        Entity* p0 = AddKey(owner, false, {0, 0, 0});
        Entity* p1 = AddKey(owner, false, {100, 0, 0});
        Entity* t0 = AddKey(owner, true, {0, 0, 0});
        Entity* t1 = AddKey(owner, true, {0, 50, 0});
        SetFloat(t1, "speed", 25.0f);
        SetFloat(t0, "delay", k.target_first_delay);
        SelectEntity(k.select_object_key ? p1 : t1);
        ASSERT_TRUE(frame->OnCommand(32965));
        Entity* changed = k.object_key_changes ? p1 : t1;
        EXPECT_NEAR(GetFloat(changed, "speed"), k.expected_speed, 1e-4f);
        const auto to = ArrivalTimes({p0->GetPosition(), p1->GetPosition()},
                                     {GetFloat(p0, "speed"), GetFloat(p1, "speed")}, {0, 0});
        const auto tt = ArrivalTimes({t0->GetPosition(), t1->GetPosition()},
                                     {GetFloat(t0, "speed"), GetFloat(t1, "speed")}, {k.target_first_delay, 0});
        EXPECT_NEAR(to[1], tt[1], 1e-4f) << "both reach their second key at the same time";
    }
}

TEST_F(PathCommandsTest, AlignmentOfThreeKeysAgreesAtEverySelectedKey)
{
    Brush* owner = AddBoxBrush(BRUSH_BOX, 0.0f);
    const std::vector<_D3DVECTOR> P = {{0, 0, 0}, {100, 0, 0}, {100, 300, 0}};
    const std::vector<_D3DVECTOR> T = {{0, 0, 0}, {0, 0, 80}, {0, 40, 80}};
    std::vector<Entity*> pk, tk;
    for (const auto& p : P) pk.push_back(AddKey(owner, false, p));
    for (const auto& t : T) tk.push_back(AddKey(owner, true, t));
    SetFloat(pk[0], "speed", 50.0f);
    SetFloat(tk[0], "delay", 0.5f);
    SetFloat(tk[2], "speed", 10.0f);
    SelectEntity(pk[1]);
    SelectEntity(tk[2]);
    frame->OnMovieAligntimeofpoints();
    std::vector<float> ps, ts;
    for (Entity* e : pk) ps.push_back(GetFloat(e, "speed"));
    for (Entity* e : tk) ts.push_back(GetFloat(e, "speed"));
    const auto to = ArrivalTimes(P, ps, {0, 0, 0});
    const auto tt = ArrivalTimes(T, ts, {0.5f, 0, 0});
    EXPECT_NEAR(to[1], tt[1], 1e-4f);
    EXPECT_NEAR(to[2], tt[2], 1e-4f) << "the second alignment counts the first one's new timing";
}

TEST_F(PathCommandsTest, AlignmentLeavesShortPathsAndZeroSegmentsAlone)
{
    Brush* owner = AddBoxBrush(BRUSH_BOX, 0.0f);
    Entity* p0 = AddKey(owner, false, {0, 0, 0});
    SelectBrush(owner);
    frame->OnMovieAligntimeofpoints();  // one key and no target keys: nothing to align, nothing read
    Entity* p1 = AddKey(owner, false, {0, 0, 0});
    Entity* t0 = AddKey(owner, true, {0, 0, 0});
    Entity* t1 = AddKey(owner, true, {0, 0, 0});
    owner->GetPath()->Insert(987654, 1);  // a key that is gone
    SelectEntity(t1);
    AlignPaths(owner->GetPath(), owner->GetTargetPath());
    for (Entity* e : {p0, p1, t0, t1}) {
        EXPECT_EQ(GetFloat(e, "speed"), 0.0f);
        EXPECT_TRUE(std::isfinite(GetFloat(e, "speed")));
    }
}

TEST_F(PathCommandsTest, ReindexRenumbersEntitiesThenBrushesAndEveryReferenceFollows)
{
    // Ids with gaps: ids are taken from 40 on.
    BaseObject::SetLastObjectID(39);
    Entity* e1 = AddFromTemplate("light", {0, 0, 0});
    Entity* e2 = AddFromTemplate("light", {1, 0, 0});
    Brush* brush = AddBoxBrush(BRUSH_BOX, 0.0f);
    Entity* key = AddKey(brush, false, {5, 0, 0});
    Entity* target = AddKey(brush, true, {6, 0, 0});
    brush->AddLinkedObjectID(e1->GetObjectID());
    e2->AddLinkedObjectID(brush->GetObjectID());
    e2->AddLinkedObjectID(12345);  // names nothing: after new ids it would name something else
    SelectEntity(e2);
    world->first_selected_id = e2->GetObjectID();
    traceing_id = e1->GetObjectID();
    world->GetUndoBuffer()->AddAction(c, new CUndoActionCreate);

    ASSERT_TRUE(frame->OnCommand(257));
    // Entities in scene order (e1, e2, key, target), then the brush.
    EXPECT_EQ(e1->GetObjectID(), 1u);
    EXPECT_EQ(e2->GetObjectID(), 2u);
    EXPECT_EQ(key->GetObjectID(), 3u);
    EXPECT_EQ(target->GetObjectID(), 4u);
    EXPECT_EQ(brush->GetObjectID(), 5u);
    EXPECT_EQ(world->GetEntityFromID(brush->GetLinkedObjectID(0)), e1);
    ASSERT_EQ(e2->GetLinkedObjectsCount(), 1);
    EXPECT_EQ(e2->GetLinkedObjectID(0), 5u);
    EXPECT_EQ(brush->GetPath()->Get(0), 3u);
    EXPECT_EQ(brush->GetTargetPath()->Get(0), 4u);
    EXPECT_EQ(key->GetPathParent(), 5u);
    EXPECT_EQ(target->GetPathParent(), 5u);
    EXPECT_EQ(world->first_selected_id, 2u);
    EXPECT_EQ(traceing_id, 1u);
    EXPECT_EQ(world->GetUndoBuffer()->GetActionCount(), 0) << "undo records of the old ids are dropped";
    EXPECT_TRUE(c->project_file_need_save);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text,
              "Reindexing done succesfully. Some external references (e.g. movies) may not function properly after "
              "reindexing.");
    // Every object is found under its new id.
    EXPECT_EQ(BaseObject::GetObjectFromID(5), brush);
    EXPECT_EQ(BaseObject::GetObjectFromID(3), key);
    traceing_id = 0xFFFFFFFF;
}

TEST_F(PathCommandsTest, SelectByIdAddsTheObjectToTheSelectionAndTheColourCommandColoursIt)
{
    Brush* brush = AddBoxBrush(BRUSH_BOX, 0.0f);
    Entity* lamp = AddFromTemplate("light", {0, 0, 0});
    Entity* other = AddFromTemplate("light", {50, 0, 0});
    SelectEntity(other);
    const auto ask = [&](const std::string& typed, int answer = IDOK) {
        host.QueueDialogAnswer(answer, [typed](DialogModel& m) { static_cast<DlgObjectID&>(m).m_obj_id = typed; });
    };
    ask(std::to_string(lamp->GetObjectID()));
    ASSERT_TRUE(frame->OnCommand(33007));
    EXPECT_EQ(host.asked.back().caption, "DlgObjectID");
    EXPECT_EQ(world->entity_selection.GetItemCount(), 2) << "added to what was selected";
    EXPECT_GE(world->entity_selection.TestItem(world->GetEntityIndex(lamp)), 0);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    ask(std::to_string(brush->GetObjectID()));
    ASSERT_TRUE(frame->OnCommand(33007));
    EXPECT_TRUE(brush->is_selected);
    EXPECT_EQ(world->brush_selection.GetItemCount(), 1);
    // Again, an id nobody has, or Cancel: nothing changes.
    ask(std::to_string(brush->GetObjectID()));
    ASSERT_TRUE(frame->OnCommand(33007));
    EXPECT_EQ(world->brush_selection.GetItemCount(), 1);
    c->editor_state = ES_NONE;
    ask("999999");
    ASSERT_TRUE(frame->OnCommand(33007));
    ask(std::to_string(other->GetObjectID()), IDCANCEL);
    ASSERT_TRUE(frame->OnCommand(33007));
    EXPECT_EQ(c->editor_state, ES_NONE);
    EXPECT_EQ(world->entity_selection.GetItemCount(), 2);
    // Alt+F11 sets the traced entity.
    ask("77");
    ASSERT_TRUE(frame->OnCommand(33010));
    EXPECT_EQ(traceing_id, 77u);
    traceing_id = 0xFFFFFFFF;

    // The colour dialog starts at the current colour and colours the selected brushes with the chosen one.
    c->active_brush_color = {1.0f, 0.5f, 0.0f, 1.0f};
    const uint32_t chosen = 0x00332211;  // GDI order: red 0x11, green 0x22, blue 0x33
    frame_host.chosen = &chosen;
    ASSERT_TRUE(frame->OnCommand(32812));
    EXPECT_EQ(frame_host.offered, 0x00007FFFu);
    EXPECT_FLOAT_EQ(c->active_brush_color.r, 0x11 / 255.0f);
    EXPECT_FLOAT_EQ(c->active_brush_color.b, 0x33 / 255.0f);
    EXPECT_EQ(brush->GetColor() & 0x00FFFFFF, 0x00112233u);
    EXPECT_TRUE(c->project_file_need_save);
    // In decal mode it is the decal colour.
    c->editor_state = ES_DECAL;
    ASSERT_TRUE(frame->OnCommand(32812));
    EXPECT_EQ(world->GetCurrentDecalColor().dw_color, 0x00112233u);
    EXPECT_FLOAT_EQ(world->GetCurrentDecalColor().g, 0x22 / 255.0f);
    EXPECT_EQ(world->GetCurrentDecalColor().a, 0.0f);
    c->editor_state = ES_NONE;
    frame_host.chosen = nullptr;
}

}  // namespace
}  // namespace shelltest
