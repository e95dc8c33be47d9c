/*
 * Pins down how objects get their ids and how the process-wide table finds an object by id, along
 * with linked ids and copying. An object enters the table through SetObjectID, GenerateNewObjectID
 * or CreateFromCopy and leaves it when it is renumbered or destroyed. Ids with the high bit set
 * are kept by the object but not entered. Because table and counter are shared by the whole
 * process, the objects are locals or smart pointers whose lifetimes are part of what is tested.
 */
#include "objects/BaseObject.h"

#include <gtest/gtest.h>

#include "support/GlobalState.h"

#include <memory>
#include <vector>

namespace {

// The id table and its counter are process-wide: every test starts with the counter at 0 (GlobalState) and
// leaves no object behind.
class BaseObjectTest : public bh_test::GlobalStateTest {};

// Flattens the list so that one comparison covers length, values and order.
std::vector<uint32_t> Ids(const SimpleList<uint32_t>& list)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.Get(i));
    return out;
}

// The same for linked ids, read through the count and index accessors.
std::vector<uint32_t> Links(const BaseObject& object)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < object.GetLinkedObjectsCount(); ++i) out.push_back(object.GetLinkedObjectID(i));
    return out;
}

// 0xFFFFFFFF stands for "no id". Looking it up must give null even while an object without an id
// exists.
TEST_F(BaseObjectTest, NewObjectsHaveNoIdAndAreNotInTheTable)
{
    BaseObject object;
    EXPECT_EQ(object.GetObjectID(), 0xFFFFFFFFu);
    EXPECT_EQ(object.GetGroupID(), 0u);
    EXPECT_EQ(BaseObject::GetObjectFromID(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(object.GetBrush(), nullptr);
    EXPECT_EQ(object.GetEntity(), nullptr);
}

// Ids from 0 to 0x7FFFFFFF can be looked up. From 0x80000000 on the object still reports the
// number it was given, but the table does not know it.
TEST_F(BaseObjectTest, OnlyIdsBelowTheHighBitAreEntered)
{
    struct Case {
        const char* name;
        uint32_t id;
        bool entered;
    };
    const Case CASES[] = {
        {"zero", 0u, true},
        {"one", 1u, true},
        {"highest", 0x7FFFFFFFu, true},
        {"high bit", 0x80000000u, false},
        {"detached path key", 0xFFFFFFFEu, false},
        {"no id", 0xFFFFFFFFu, false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        BaseObject object;
        object.SetObjectID(c.id);
        EXPECT_EQ(object.GetObjectID(), c.id);
        EXPECT_EQ(BaseObject::GetObjectFromID(c.id), c.entered ? &object : nullptr);
    }
    // The objects above were destroyed at the end of their loop passes, so none of the ids may
    // still lead anywhere.
    for (const Case& c : CASES) EXPECT_EQ(BaseObject::GetObjectFromID(c.id), nullptr) << c.name;
}

// Giving up an id removes its entry without creating one for 0xFFFFFFFF, even when several objects
// share that value.
TEST_F(BaseObjectTest, TwoObjectsWithoutIdLeaveNoIdUnregistered)
{
    BaseObject first, second;
    first.SetObjectID(4);
    first.SetObjectID(0xFFFFFFFFu);
    second.SetObjectID(0xFFFFFFFFu);
    EXPECT_EQ(BaseObject::GetObjectFromID(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(BaseObject::GetObjectFromID(4), nullptr);
}

TEST_F(BaseObjectTest, GeneratedIdsSkipIdsThatLiveObjectsHold)
{
    BaseObject a, b, c, from_file, d, e;
    a.SetObjectID(1);
    b.SetObjectID(2);
    c.SetObjectID(3);
    from_file.SetObjectID(5);
    // The counter is at 0 because SetObjectID does not move it. The search passes 1, 2 and 3,
    // which are held, and stops at 4; the next one passes 5 and stops at 6.
    d.GenerateNewObjectID();
    EXPECT_EQ(d.GetObjectID(), 4u);
    EXPECT_EQ(BaseObject::GetLastObjectID(), 4u);
    EXPECT_EQ(BaseObject::GetObjectFromID(4), &d);
    e.GenerateNewObjectID();
    EXPECT_EQ(e.GetObjectID(), 6u);

    // Finding a free id advances the counter but registers nothing, so 7 is used up although no
    // object answers to it.
    EXPECT_EQ(BaseObject::FindFreeObjectID(), 7u);
    EXPECT_EQ(BaseObject::GetLastObjectID(), 7u);
    EXPECT_EQ(BaseObject::GetObjectFromID(7), nullptr);
}

// The search for a free id stays within 1 to 0x7FFFFFFF, whatever the counter holds.
TEST_F(BaseObjectTest, GeneratedIdsNeverReachTheHighBit)
{
    BaseObject one, top, next, after_bad_counter;
    one.SetObjectID(1);
    BaseObject::SetLastObjectID(0x7FFFFFFEu);
    top.GenerateNewObjectID();
    EXPECT_EQ(top.GetObjectID(), 0x7FFFFFFFu);
    next.GenerateNewObjectID();  // wraps to the bottom, where 1 is taken
    // The id 0 is free as well, yet the search starts over at 1.
    EXPECT_EQ(next.GetObjectID(), 2u);
    EXPECT_EQ(BaseObject::GetObjectFromID(2), &next);
    // A counter already beyond the valid range also restarts at the bottom, where 1 and 2 are now
    // held.
    BaseObject::SetLastObjectID(0xFFFFFFF0u);
    after_bad_counter.GenerateNewObjectID();
    EXPECT_EQ(after_bad_counter.GetObjectID(), 3u);
}

// Renumbering takes the old entry out before the new id counts. With an id above the limit the
// object ends up with no entry at all.
TEST_F(BaseObjectTest, SetObjectIDMovesTheEntry)
{
    BaseObject object;
    object.SetObjectID(5);
    object.SetObjectID(6);
    EXPECT_EQ(BaseObject::GetObjectFromID(5), nullptr);
    EXPECT_EQ(BaseObject::GetObjectFromID(6), &object);
    object.SetObjectID(0xFFFFFFFEu);
    EXPECT_EQ(BaseObject::GetObjectFromID(6), nullptr);
    EXPECT_EQ(BaseObject::GetObjectFromID(0xFFFFFFFEu), nullptr);
}

// When two objects carry the same id, the table leads to the one registered last. The earlier one
// may remove an entry only if that entry points to itself; otherwise its end would make the live
// object unreachable.
TEST_F(BaseObjectTest, AStaleDuplicateNeverUnregistersTheLiveObject)
{
    struct Case {
        const char* name;
        bool destroy_stale;  // otherwise renumber it
    };
    for (const Case& c : {Case{"destroyed", true}, Case{"renumbered", false}}) {
        SCOPED_TRACE(c.name);
        // Held by pointer so that it can be destroyed while the live object still exists.
        auto stale = std::make_unique<BaseObject>();
        BaseObject live;
        stale->SetObjectID(5);
        live.SetObjectID(5);  // the table now maps 5 to the later one
        EXPECT_EQ(BaseObject::GetObjectFromID(5), &live);
        if (c.destroy_stale) {
            stale.reset();
        } else {
            stale->SetObjectID(6);
            EXPECT_EQ(BaseObject::GetObjectFromID(6), stale.get());
        }
        EXPECT_EQ(BaseObject::GetObjectFromID(5), &live);
    }
    EXPECT_EQ(BaseObject::GetObjectFromID(5), nullptr);  // the live one removed its entry when it went
}

// The reverse case: when the registered object goes, the lookup gives null and does not fall back
// to the older object that still carries 9.
TEST_F(BaseObjectTest, DestroyingTheLiveHolderRemovesTheEntry)
{
    BaseObject stale;
    stale.SetObjectID(9);
    {
        BaseObject live;
        live.SetObjectID(9);
    }
    EXPECT_EQ(BaseObject::GetObjectFromID(9), nullptr);
}

// 3 and 8195 leave the same remainder modulo 8192. Both must be found, and removing one must leave
// the other in place.
TEST_F(BaseObjectTest, IdsThatShareABucketAreBothFound)
{
    BaseObject low, high;
    low.SetObjectID(3);
    high.SetObjectID(3 + 8192);
    EXPECT_EQ(BaseObject::GetObjectFromID(3), &low);
    EXPECT_EQ(BaseObject::GetObjectFromID(3 + 8192), &high);
    low.SetObjectID(0xFFFFFFFFu);
    EXPECT_EQ(BaseObject::GetObjectFromID(3 + 8192), &high);
    EXPECT_EQ(BaseObject::GetObjectFromID(3), nullptr);
}

// Adding an id that is already linked changes nothing and returns false, as does removing one that
// is not linked. Removal closes the gap: {5, 8, 2} without 5 becomes {8, 2}.
TEST_F(BaseObjectTest, LinksAreUniqueAndKeepTheirOrder)
{
    BaseObject object;
    EXPECT_TRUE(object.AddLinkedObjectID(5));
    EXPECT_FALSE(object.AddLinkedObjectID(5));
    EXPECT_TRUE(object.AddLinkedObjectID(8));
    EXPECT_TRUE(object.AddLinkedObjectID(2));
    EXPECT_EQ(Links(object), (std::vector<uint32_t>{5, 8, 2}));
    EXPECT_FALSE(object.RemoveLinkedObjectID(9));
    EXPECT_TRUE(object.HasLinkedObjectID(8));
    EXPECT_TRUE(object.RemoveLinkedObjectID(5));
    EXPECT_EQ(Links(object), (std::vector<uint32_t>{8, 2}));
    object.SetLinkedObjectID(1, 11);
    object.SetLinkedObjectID(7, 12);  // bad index: ignored
    EXPECT_EQ(Links(object), (std::vector<uint32_t>{8, 11}));
    object.RemoveLinkedObjectIDAtIndex(0);
    EXPECT_EQ(Links(object), std::vector<uint32_t>{11});
    object.RemoveAllLinkedObjectsID();
    EXPECT_EQ(object.GetLinkedObjectsCount(), 0);
    EXPECT_FALSE(object.HasLinkedObjectID(11));
    // Reading past the end gives the "no id" value instead of failing.
    EXPECT_EQ(object.GetLinkedObjectID(0), 0xFFFFFFFFu);
}

// A world object of its own kind, to show that the copy protocol reaches the subclass.
class Marker : public BaseObject {
public:
    Marker() { group_id = 7; }
    Marker(const Marker&) = default;
    // The caller owns the new object. The default copy constructor brings the payload along with
    // the base class contents.
    BaseObject* GetCopy() override { return new Marker(*this); }
    int payload = 0;
};

// Compares two ways to copy: GetCopy, which keeps the subclass, and the BaseObject copy
// constructor, which takes just the base part of a Marker. Both carry class, links and key lists,
// and neither takes over the id.
TEST_F(BaseObjectTest, CopiesCarryContentsButNoId)
{
    Marker source;
    source.SetClassID(42);
    source.SetObjectID(3);
    source.AddLinkedObjectID(10);
    source.GetPath()->Add(20);
    source.GetPath()->Add(21);
    source.GetTargetPath()->Add(30);
    source.payload = 99;

    std::unique_ptr<BaseObject> detached(source.GetCopy());
    BaseObject constructed(source);
    for (BaseObject* copy : {detached.get(), &constructed}) {
        EXPECT_EQ(copy->GetObjectID(), 0xFFFFFFFFu);
        EXPECT_EQ(copy->GetClassID(), 42u);
        EXPECT_EQ(Links(*copy), std::vector<uint32_t>{10});
        EXPECT_EQ(Ids(*copy->GetPath()), (std::vector<uint32_t>{20, 21}));
        EXPECT_EQ(Ids(*copy->GetTargetPath()), std::vector<uint32_t>{30});
    }
    EXPECT_EQ(detached->GetGroupID(), 7u);
    EXPECT_EQ(static_cast<Marker*>(detached.get())->payload, 99);
    EXPECT_EQ(BaseObject::GetObjectFromID(3), &source);

    // Here 7 is an object id and has nothing to do with the marker's group id. CreateFromCopy
    // registers the new object under it.
    std::unique_ptr<BaseObject> restored(detached->CreateFromCopy(7));
    EXPECT_EQ(BaseObject::GetObjectFromID(7), restored.get());
    EXPECT_EQ(static_cast<Marker*>(restored.get())->payload, 99);  // CreateFromCopy copies through GetCopy
    restored.reset();
    EXPECT_EQ(BaseObject::GetObjectFromID(7), nullptr);
}

// Unlike a copy, InitFromCopy takes over the source's id as well. The target gives up its own
// entry, but the table goes on leading to the source.
TEST_F(BaseObjectTest, InitFromCopyTakesTheIdButLeavesTheTableToTheCaller)
{
    BaseObject source;
    source.SetObjectID(9);
    source.SetGroupID(2);
    source.AddLinkedObjectID(4);
    {
        BaseObject target;
        target.SetObjectID(3);
        target.InitFromCopy(source);
        EXPECT_EQ(target.GetObjectID(), 9u);
        EXPECT_EQ(target.GetGroupID(), 2u);
        EXPECT_EQ(Links(target), std::vector<uint32_t>{4});
        EXPECT_EQ(BaseObject::GetObjectFromID(9), &source);
        EXPECT_EQ(BaseObject::GetObjectFromID(3), nullptr);  // no entry left to dangle after target goes
    }
    // The target went away carrying the same id 9, and that must not have removed the source's
    // entry.
    EXPECT_EQ(BaseObject::GetObjectFromID(9), &source);

    BaseObject unnamed, keeps_id;
    keeps_id.SetObjectID(12);
    // A source without an id leaves the target's id and entry alone. Copying an object onto itself
    // must not drop the entry either.
    keeps_id.InitFromCopy(unnamed);
    EXPECT_EQ(keeps_id.GetObjectID(), 12u);
    EXPECT_EQ(BaseObject::GetObjectFromID(12), &keeps_id);
    keeps_id.InitFromCopy(keeps_id);
    EXPECT_EQ(BaseObject::GetObjectFromID(12), &keeps_id);
}

}  // namespace
