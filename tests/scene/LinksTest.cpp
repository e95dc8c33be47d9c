// The link commands among selected objects, the selected-path queries and the movie name.
#include "SceneTestSetup.h"

#include "foundation/CommonUtility.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SceneLinksTest : public SceneTest {
protected:
    static std::vector<uint32_t> Links(const BaseObject* o)
    {
        std::vector<uint32_t> v;
        for (int i = 0; i < o->GetLinkedObjectsCount(); i++) v.push_back(o->GetLinkedObjectID(i));
        return v;
    }
};

TEST_F(SceneLinksTest, TheThreeLinkCommandsByTheirSelections)
{
    Brush* b = AddBox(0);
    Brush* b2 = AddBox(40);
    Entity* e1 = AddEntity({0, 0, 0});
    Entity* e2 = AddEntity({1, 0, 0});
    Entity* e3 = AddEntity({2, 0, 0});
    const uint32_t B = b->GetObjectID(), E1 = e1->GetObjectID(), E2 = e2->GetObjectID();

    // "Link First To All": the brush selected first links to both entities; "Link All To First" the reverse.
    Select({0}, {0, 1});
    scene->first_selected_id = B;
    scene->Link(1, 0);
    EXPECT_THAT(Links(b), ElementsAre(E1, E2));
    EXPECT_THAT(Links(e1), IsEmpty());
    b->RemoveAllLinkedObjectsID();
    scene->Link(1, 1);
    EXPECT_THAT(Links(b), IsEmpty());
    EXPECT_THAT(Links(e1), ElementsAre(B));
    EXPECT_THAT(Links(e2), ElementsAre(B));
    e1->RemoveAllLinkedObjectsID();
    e2->RemoveAllLinkedObjectsID();

    // "Link Chain": entities in selection order; one entity and brushes: every brush to the entity.
    Select({}, {2, 0, 1});
    scene->first_selected_id = BH_NONE;
    scene->Link(0, 0);
    EXPECT_THAT(Links(e3), ElementsAre(E1));
    EXPECT_THAT(Links(e1), ElementsAre(E2));
    EXPECT_THAT(Links(e2), IsEmpty());
    Select({0, 1}, {1});
    scene->Link(0, 0);
    EXPECT_THAT(Links(b), ElementsAre(E2));
    EXPECT_THAT(Links(b2), ElementsAre(E2));
    // Two brushes alone: nothing to do.
    Select({0, 1});
    scene->Link(0, 0);
    EXPECT_THAT(Links(b), ElementsAre(E2));
}

TEST_F(SceneLinksTest, UnlinkAndReverseTouchOnlyLinksAmongTheSelection)
{
    Brush* b = AddBox(0);
    Entity* a = AddEntity({0, 0, 0});
    Entity* outside = AddEntity({1, 0, 0});
    b->AddLinkedObjectID(a->GetObjectID());
    b->AddLinkedObjectID(outside->GetObjectID());
    Select({0}, {0});
    scene->Unlink();
    EXPECT_THAT(Links(b), ElementsAre(outside->GetObjectID()));

    // B (the entity) links to A (the brush): afterwards the brush links to the entity, and not back.
    a->AddLinkedObjectID(b->GetObjectID());
    scene->Changelink();
    EXPECT_THAT(Links(a), IsEmpty());
    EXPECT_THAT(Links(b), ElementsAre(outside->GetObjectID(), a->GetObjectID()));
}

TEST_F(SceneLinksTest, PathSelectionDurationAndMovieName)
{
    Brush* owner = AddBox(0);
    Entity* k0 = AddEntity({0, 0, 0});
    Entity* k1 = AddEntity({100, 0, 0});
    Entity* other = AddEntity({0, 50, 0});
    for (Entity* k : {k0, k1}) {
        EntityParameter p;
        p.name = CopyString("speed");
        p.type = EPT_FLOAT;
        p.p_float = 50.0f;
        k->AddParameter(p, nullptr);
        k->SetPathParent(owner->GetObjectID());
    }
    owner->GetPath()->Add(k0->GetObjectID());
    owner->GetPath()->Add(k1->GetObjectID());

    EXPECT_FALSE(scene->IsPathSelected(0x7777777u));
    EXPECT_FALSE(scene->IsPathSelected(owner->GetObjectID()));
    Select({}, {1});
    EXPECT_TRUE(scene->IsPathSelected(owner->GetObjectID()));
    EXPECT_TRUE(scene->IsEntitySelected(k1->GetObjectID()));
    EXPECT_FALSE(scene->IsEntitySelected(k0->GetObjectID()));

    // The key leads to its path's owner; the duration is the owner's (100 units at speed 50).
    const float expected = owner->ComputePathTime(0);
    EXPECT_GT(expected, 0.0f);
    EXPECT_EQ(scene->ComputePathTimeForSelection(), expected);
    Select({0});
    EXPECT_EQ(scene->ComputePathTimeForSelection(), expected);
    Select({}, {2});
    EXPECT_EQ(scene->ComputePathTimeForSelection(), 0.0f);
    (void)other;

    scene->SetMovieName("intro");
    EXPECT_STREQ(scene->GetMovieName(), "intro");
    scene->SetMovieName(nullptr);
    EXPECT_EQ(scene->GetMovieName(), nullptr);
}

}  // namespace
