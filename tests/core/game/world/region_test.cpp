/*
 * Tests of Region, built on the WorldFixture helpers that add objects and players to the fixture
 * region m_region and record the triggers it queues. Each test inserts, moves, removes, erases or
 * refiles objects. It then checks the region's id, player and static maps, its grid search through
 * everything(), its queued NetEvents and triggers, and regioncheck::isConsistent, which compares
 * each object's grid record with where it is really filed. The cases cover duplicate ids,
 * positions outside the region, layers kept out of the grid, stale grid records, ownership of
 * players against other objects, NetEvents that change layer, position or type, and named places
 * read directly or from Lua.
 */
#include "region.h"

#include "netevent.h"
#include "party.h"
#include "regioncheck.h"
#include "worldtestutil.h"

#include <lua.hpp>

#include <functional>
#include <memory>
#include <set>

using namespace worldtest;

namespace
{
/// An object that says when it is deleted.
class WatchedObject : public TestObject
{
public:
    // The constructor clears the caller's flag and the destructor sets it, so a test can see
    // whether the region deleted the object; the flag must outlive the object.
    WatchedObject(int id, bool& deleted) : TestObject(id, "MONSTER"), m_deleted(deleted) { m_deleted = false; }
    ~WatchedObject() override { m_deleted = true; }
    // Copying is refused because a copy would share the flag and report its own deletion as that
    // of the watched object.
    WatchedObject(const WatchedObject&) = delete;
    WatchedObject& operator=(const WatchedObject&) = delete;

private:
    bool& m_deleted;
};

// Adds two read-only views of m_region to the World fixture: the ids its grid search returns and
// the types of its queued NetEvents.
class RegionTest : public WorldFixture
{
protected:
    /// The ids found by a search of the whole region in every layer and group.
    std::vector<int> everything()
    {
        // A rectangle centred at 32,32 with extent 40 in both axes, meant to take in every place
        // the tests file objects at.
        Shape all;
        all.m_type = Shape::RECT;
        all.m_center = Vector(32.0f, 32.0f);
        all.m_extent = Vector(40.0f, 40.0f);
        WorldObjectList found;
        // Layer mask 0xFF and GROUP_ALL match every layer and group, so only objects that are not
        // filed in the grid are missing; the ids keep the order the search returns them in, and
        // the tests compare that exact order.
        m_region->getObjectsInShape(&all, &found, 0xFF, WorldObject::GROUP_ALL);
        std::vector<int> ids;
        for (WorldObject* object : found)
            ids.push_back(object->getId());
        return ids;
    }

    std::vector<int> netEventTypes()
    {
        std::vector<int> types;
        // Types in queue order, taken straight from the region's NetEvent list.
        for (const NetEvent& event : m_region->getNetEvents())
            types.push_back(event.m_type);
        return types;
    }
};
} // namespace

TEST_F(RegionTest, ObjectMapsByKind)
{
    // Three kinds go to three places: a creature, a static fixed object and a player.
    TestObject* monster = add(new TestObject(1, "MONSTER"), 10.0f, 10.0f);
    TestObject* wall =
        add(new TestObject(2, "FIXED_OBJECT", 1.0f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC), 20.0f, 20.0f);
    TestObject* player = new TestObject(3, "PLAYER");
    // Party 0 has no members yet, so it counts as complete.
    player->setFraction(0);
    add(player, 30.0f, 30.0f);

    EXPECT_EQ(monster, m_region->getObject(1));
    EXPECT_EQ(monster, m_region->getGameObject(1));
    // A static object is found as object but not among all objects.
    EXPECT_EQ(wall, m_region->getObject(2));
    // getGameObject leaves out the static object, while getObject and getStaticObjects find it.
    EXPECT_EQ(nullptr, m_region->getGameObject(2));
    EXPECT_EQ(1u, m_region->getStaticObjects().size());
    // The player map is keyed by id, so at(3) throws if the player was not filed there.
    EXPECT_EQ(player, m_region->getPlayers().at(3));
    EXPECT_EQ(1, monster->getRegionId());
    // The static wall is found by the grid search as well, so static objects are filed in the
    // grid.
    EXPECT_EQ((std::vector<int>{1, 2, 3}), everything());

    // Players queue no NetEvent; living creatures queue "create_unit".
    EXPECT_EQ((std::vector<int>{NetEvent::OBJECT_CREATED, NetEvent::OBJECT_CREATED}), netEventTypes());
    // Only the monster queues create_unit; the player adds enter_region and, its party being
    // whole, party_complete.
    EXPECT_EQ((std::vector<std::string>{"create_region", "create_unit", "enter_region", "party_complete"}),
              triggerTypes());
}

TEST_F(RegionTest, DuplicateIdIsRefusedBeforeAnyMapTakesIt)
{
    // Each case gives the state of the first object, and the state and type of a second object
    // with the same id.
    struct Case
    {
        const char* name;
        int firstState;
        int secondState;
        const char* secondType;
    };
    const Case cases[] = {
        {"two objects", GameObject::STATE_ACTIVE, GameObject::STATE_ACTIVE, "MONSTER"},
        {"static after object", GameObject::STATE_ACTIVE, GameObject::STATE_STATIC, "FIXED_OBJECT"},
        {"object after static", GameObject::STATE_STATIC, GameObject::STATE_ACTIVE, "MONSTER"},
        {"player after object", GameObject::STATE_ACTIVE, GameObject::STATE_ACTIVE, "PLAYER"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh small region for each case, so a case that wrongly took the second object cannot
        // affect the next.
        Region region(4, 4, 2, "small");
        // The first object is handed to the region; the second stays on the stack, as a refused
        // insertion must leave it unowned.
        TestObject* first = new TestObject(5, "FIXED_OBJECT", 0.5f, GameObject::LAYER_NORMAL, c.firstState);
        ASSERT_TRUE(region.insertObject(first, 2.0f, 2.0f));
        TestObject second(5, c.secondType, 0.5f, GameObject::LAYER_NORMAL, c.secondState);
        // Counts are taken after the first insertion, so only what the refused insertion queues is
        // measured.
        size_t events = region.getNetEvents().size();
        size_t triggers = region.getTriggers().size();

        LogCapture log;
        EXPECT_FALSE(region.insertObject(&second, 9.0f, 9.0f));
        EXPECT_TRUE(log.contains("Object with id 5 already exists"));
        EXPECT_EQ(first, region.getObject(5));
        // The first object is not moved to the refused object's place, 9,9.
        EXPECT_EQ(Vector(2.0f, 2.0f), first->getPosition());
        // -1 shows the refused object was never given the region's id.
        EXPECT_EQ(-1, second.getRegionId());
        // In the player case the second object must not reach the player map even though its type
        // is PLAYER.
        EXPECT_TRUE(region.getPlayers().empty());
        EXPECT_EQ(events, region.getNetEvents().size());
        EXPECT_EQ(triggers, region.getTriggers().size());
        EXPECT_TRUE(regioncheck::isConsistent(region));
    }
}

TEST_F(RegionTest, LayersWithoutGridBitsStayOutOfTheGridWhenMoved)
{
    // Both layers have no grid bits, so objects on them are never filed in a cell.
    for (short layer : {GameObject::LAYER_NOCOLLISION, GameObject::LAYER_SPAWNPOINT})
    {
        SCOPED_TRACE(layer);
        // The id depends on the layer, so the two iterations never share an id.
        TestObject* object = add(new TestObject(40 + layer, "FIXED_OBJECT", 0.5f, layer), 10.0f, 10.0f);
        EXPECT_EQ(WorldObject::GridLocation::NOT_FILED, object->getGridLocation().m_place);
        // The move succeeds and updates the position without filing the object.
        EXPECT_TRUE(m_region->moveObject(object, 30.0f, 30.0f));
        EXPECT_EQ(Vector(30.0f, 30.0f), object->getPosition());
        EXPECT_EQ(WorldObject::GridLocation::NOT_FILED, object->getGridLocation().m_place);
        EXPECT_TRUE(regioncheck::isConsistent(*m_region));
        EXPECT_TRUE(everything().empty());

        // Removed and deleted: nothing in the region may still point at it.
        EXPECT_TRUE(m_region->removeObject(object));
        // removeObject leaves deletion to the caller; the check after it catches any cell or list
        // that still points at the freed object.
        delete object;
        EXPECT_TRUE(regioncheck::isConsistent(*m_region));
        EXPECT_TRUE(everything().empty());
    }
}

TEST_F(RegionTest, PositionOutsideTheRegionKeepsTheObjectInTheMapsOnly)
{
    TestObject* object = new TestObject(7, "MONSTER");
    // Cleared first, so only the triggers of this insertion are compared.
    clearTriggers();
    // An insertion outside the region returns false, yet the object stays in the id map and its
    // create_unit trigger is queued.
    EXPECT_FALSE(m_region->insertObject(object, 70.0f, 10.0f));
    EXPECT_EQ(object, m_region->getObject(7));
    EXPECT_EQ((std::vector<std::string>{"create_unit"}), triggerTypes());
    EXPECT_EQ(WorldObject::GridLocation::NOT_FILED, object->getGridLocation().m_place);
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));

    // Moving it in files it; moving it out again is refused.
    EXPECT_TRUE(m_region->moveObject(object, 10.0f, 10.0f));
    EXPECT_EQ((std::vector<int>{7}), everything());
    // A move to a point outside the region is refused and keeps the old position.
    EXPECT_FALSE(m_region->moveObject(object, -1.0f, 10.0f));
    EXPECT_EQ(Vector(10.0f, 10.0f), object->getPosition());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST_F(RegionTest, RemovalUsesWhereTheObjectWasFiled)
{
    // Grows past radius 4 in its cell, then shrinks back while large.
    TestObject* growing = add(new TestObject(1, "MONSTER", 3.9f), 10.0f, 10.0f);
    TestObject* shrinking = add(new TestObject(2, "MONSTER", 4.5f), 30.0f, 30.0f);
    EXPECT_EQ(WorldObject::GridLocation::CELL, growing->getGridLocation().m_place);
    EXPECT_EQ(WorldObject::GridLocation::LARGE_OBJECTS, shrinking->getGridLocation().m_place);
    // The radii are changed on the shape without telling the region, so each record still names
    // the first place; the check must still pass.
    growing->getShape()->m_radius = 4.5f;
    shrinking->getShape()->m_radius = 1.0f;
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));

    // Dying moves it to the dead list first; the removal finds it there.
    EXPECT_TRUE(m_region->changeObjectGroup(growing, WorldObject::GROUP_DEAD));
    growing->setState(GameObject::STATE_DEAD);
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));

    // Each removal takes the object from the place its record names, not the one its present
    // radius would choose.
    EXPECT_TRUE(m_region->removeObject(growing));
    EXPECT_TRUE(m_region->removeObject(shrinking));
    delete growing;
    delete shrinking;
    // The large objects list must be empty after both are gone.
    EXPECT_TRUE(m_region->getContents().getLargeObjects().empty());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    EXPECT_TRUE(everything().empty());
}

// What the region ends leaves it wholly and is deleted, also when its record no longer names the
// cell it stands in; a removal is refused only for an object the region does not hold.
TEST_F(RegionTest, AnObjectTheRegionEndsIsDeletedWhateverItsRecordSays)
{
    // A neighbour close by that must survive the erasure.
    add(new TestObject(4, "MONSTER"), 10.0f, 10.0f);
    bool deleted = false;
    WatchedObject* object = new WatchedObject(5, deleted);
    add(object, 10.5f, 10.5f);
    // The record now names the next cell in x, while the object is still filed in its real cell.
    object->getGridLocation().m_x += 1;
    // Captures error-level messages, where the mismatch is reported.
    LogCapture log(LOGLEVEL_ERROR);
    // eraseObject removes and deletes the object in spite of the wrong record, as the flag below
    // shows.
    m_region->eraseObject(object);
    EXPECT_TRUE(deleted);
    // On failure the captured text is printed for diagnosis.
    EXPECT_TRUE(log.contains("object 5 was not filed where its record says")) << log.text();
    EXPECT_EQ(nullptr, m_region->getObject(5));
    EXPECT_EQ(std::vector<int>{4}, everything());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));

    // A stack object the region never held; its removal is refused and the region is left
    // unchanged.
    TestObject stranger(6, "MONSTER");
    EXPECT_FALSE(m_region->removeObject(&stranger));
    EXPECT_EQ(std::vector<int>{4}, everything());
}

// The check of the tests and fuzzers tells an object owned twice, or a player nobody owns, that each
// region alone cannot see.
TEST_F(RegionTest, TheRegionCheckTellsObjectsOwnedTwiceOrNotAtAll)
{
    World* world = World::getWorld();
    // A second region, id 2, in the same World, so that an object can be filed in two regions at
    // once.
    Region* other = world->insertRegion(2, std::make_unique<Region>(16, 16, 2, "other"));
    ASSERT_NE(nullptr, other);
    // Out of the grid, so that a second region files it in its maps only.
    TestObject* monster = add(new TestObject(1, "MONSTER", 0.5f, GameObject::LAYER_NOCOLLISION), 10.0f, 10.0f);
    Player* player = newPlayer(2);
    // The World takes ownership of the player through the unique_ptr.
    ASSERT_NE(nullptr, world->insertPlayer(std::unique_ptr<Player>(player), World::NO_SLOT));
    TestObject* standIn = new TestObject(3, "PLAYER");
    keepStandIn(standIn);
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
    };
    // Each case first spoils the World in one way and then mends it, so every case starts from a
    // consistent World.
    const Case cases[] = {
        {"a monster in two regions", [&] { other->insertObject(monster, 20.0f, 20.0f); },
         [&]
         {
             other->removeObject(monster);
             // The region id is set back to 1 after the removal from the other region, as the
             // mended state needs.
             monster->setRegionId(1);
         }},
        {"a player of the World the region owns",
         [&]
         {
             // As a monster, the player is filed among the objects the region owns, though the
             // World already owns it.
             player->setType("MONSTER");
             m_region->insertObject(player, 30.0f, 30.0f);
         },
         [&]
         {
             m_region->removeObject(player);
             // The type is set back only after the removal, so the region removes it as it filed
             // it.
             player->setType("PLAYER");
         }},
        {"a player of the region the World does not know", [&] { m_region->insertObject(standIn, 40.0f, 40.0f); },
         [&] { m_region->removeObject(standIn); }},
    };
    // The World must be consistent before any case spoils it.
    EXPECT_TRUE(regioncheck::isConsistent(*world));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.spoil();
        EXPECT_FALSE(regioncheck::isConsistent(*world));
        c.mend();
        EXPECT_TRUE(regioncheck::isConsistent(*world));
    }
}

TEST_F(RegionTest, CellListsStayConsistentWhenEntriesLeave)
{
    std::vector<TestObject*> objects;
    // Four monsters 0.5 apart along y 5, at x 5, 5.5, 6 and 6.5.
    for (int i = 0; i < 4; ++i)
        objects.push_back(add(new TestObject(10 + i, "MONSTER"), 5.0f + 0.5f * i, 5.0f));
    // The last, then the first, then across cells.
    for (int index : {3, 0})
    {
        EXPECT_TRUE(m_region->removeObject(objects[index]));
        delete objects[index];
        EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    }
    // A move to a farther place, followed by a short move near it, each checked on its own.
    EXPECT_TRUE(m_region->moveObject(objects[1], 9.0f, 5.0f));
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    EXPECT_TRUE(m_region->moveObject(objects[1], 9.5f, 5.5f));
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    // The two objects left, in the order the grid search returns them.
    EXPECT_EQ((std::vector<int>{12, 11}), everything());
    // The object is freed by the test after deleteObject took it out by id.
    EXPECT_TRUE(m_region->deleteObject(11));
    delete objects[1];
    LogCapture log;
    // A second deletion of the same id is refused and logged.
    EXPECT_FALSE(m_region->deleteObject(11));
    EXPECT_TRUE(log.contains("no object with id 11"));
}

TEST_F(RegionTest, StaticObjectsDoNotMove)
{
    TestObject* wall =
        add(new TestObject(3, "FIXED_OBJECT", 1.0f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC), 20.0f, 20.0f);
    LogCapture log;
    // A static object is never moved: the call fails, is logged under the object's name, and keeps
    // its position.
    EXPECT_FALSE(m_region->moveObject(wall, 30.0f, 30.0f));
    EXPECT_TRUE(log.contains("Cant move static object test:3"));
    EXPECT_EQ(Vector(20.0f, 20.0f), wall->getPosition());
}

TEST_F(RegionTest, AnObjectTheRegionDoesNotHoldIsNotMovedIntoItsGrid)
{
    // A player taken out (a client's region check, a region change) but still naming the region,
    // and one of another region's id.
    Player* left = addPlayer(8, 20.0f, 20.0f);
    // After the removal the player still names region 1, which the move below must not take as
    // proof that the region holds it.
    ASSERT_TRUE(m_region->removeObject(left));
    ASSERT_EQ(1, left->getRegionId());
    // A player the World holds but no region ever filed.
    Player* stranger = newPlayer(9);
    ASSERT_TRUE(World::getWorld()->insertPlayer(std::unique_ptr<Player>(stranger), World::NO_SLOT));
    TestObject* monster = new TestObject(10, "MONSTER");
    // The monster is owned by the test; it names region 1 but was never inserted.
    std::unique_ptr<TestObject> owned(monster);
    monster->setRegionId(1);
    // The player's own move is refused as well, as the region does not hold it.
    EXPECT_FALSE(left->moveTo(31.0f, 31.0f, true));
    for (WorldObject* object : std::vector<WorldObject*>{left, stranger, monster})
    {
        SCOPED_TRACE(object->getId());
        EXPECT_FALSE(m_region->moveObject(object, 30.0f, 30.0f));
        // A refused move must not change the object's position.
        EXPECT_NE(Vector(30.0f, 30.0f), object->getPosition());
        EXPECT_TRUE(everything().empty());
        EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    }
    // Filed again by its insertion, and out of every cell once it leaves.
    ASSERT_TRUE(m_region->insertObject(left, 12.0f, 12.0f));
    EXPECT_TRUE(m_region->moveObject(left, 30.0f, 30.0f));
    EXPECT_EQ(std::vector<int>{8}, everything());
    ASSERT_TRUE(m_region->removeObject(left));
    // The player is deleted through the World once the region has let it go.
    World::getWorld()->deletePlayer(left);
    EXPECT_TRUE(everything().empty());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST_F(RegionTest, LayerChangesFileAndUnfile)
{
    TestObject* object = add(new TestObject(1, "MONSTER"), 10.0f, 10.0f);
    // setValue reads the new layer from the top of this Lua stack.
    lua_State* L = EventSystem::getLuaState();
    struct Step
    {
        const char* layer;
        short value;
        bool inGrid;
    };
    const Step steps[] = {
        {"nocollision", GameObject::LAYER_NOCOLLISION, false},
        {"air", GameObject::LAYER_AIR, true},
        {"dead", GameObject::LAYER_DEAD, true},
        {"nocollision", GameObject::LAYER_NOCOLLISION, false},
        {"base", GameObject::LAYER_BASE, true},
    };
    for (const Step& step : steps)
    {
        // The layer name is pushed so that setValue("layer") takes it as the value.
        lua_pushstring(L, step.layer);
        EXPECT_TRUE(object->setValue("layer"));
        EXPECT_EQ(step.value, object->getLayer());
        EXPECT_TRUE(regioncheck::isConsistent(*m_region)) << step.layer;
        // Layers with grid bits are found by the search; nocollision is not, and switching back
        // files the object again.
        EXPECT_EQ(step.inGrid, !everything().empty()) << step.layer;
    }

    // A spawnpoint layer set directly is still taken out of the grid by the next move.
    object->setLayer(GameObject::LAYER_SPAWNPOINT);
    EXPECT_TRUE(m_region->moveObject(object, 11.0f, 11.0f));
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    EXPECT_TRUE(everything().empty());
}

TEST_F(RegionTest, NetEventsRefileLayerAndPosition)
{
    TestObject* object = add(new TestObject(1, "MONSTER"), 10.0f, 10.0f);
    // A second object with the same id that only writes the event, so its layer and position
    // become the fields sent.
    TestObject source(1, "MONSTER", 0.5f, GameObject::LAYER_NOCOLLISION);
    NetEvent event(NetEvent::OBJECT_CHANGED, GameObject::NETEVENT_SHAPE, 1);
    struct Step
    {
        short layer;
        Vector position;
        bool inGrid;
    };
    const Step steps[] = {
        {GameObject::LAYER_NOCOLLISION, Vector(10.0f, 10.0f), false},
        {GameObject::LAYER_NORMAL, Vector(30.0f, 40.0f), true},
        {GameObject::LAYER_NORMAL, Vector(50.0f, 2.0f), true},
    };
    for (const Step& step : steps)
    {
        source.setLayer(step.layer);
        source.setPosition(step.position.m_x, step.position.m_y);
        PacketRoundTrip packet;
        source.writeNetEvent(&event, &packet.out());
        // Read back into the filed object, each event must refile it for its new layer and
        // position together.
        object->processNetEvent(&event, &packet.in());
        EXPECT_EQ(step.position, object->getPosition());
        EXPECT_TRUE(regioncheck::isConsistent(*m_region));
        // getObjectAt finds the object at its new position only when it is filed there.
        EXPECT_EQ(step.inGrid,
                  m_region->getObjectAt(step.position.m_x, step.position.m_y, 0xFF, WorldObject::GROUP_ALL) == object);
    }
}

TEST_F(RegionTest, OwnershipFollowsHowAnObjectWasFiledNotItsLaterType)
{
    Player* player = addPlayer(8, 10.0f, 10.0f);
    TestObject* monster = add(new TestObject(7, "MONSTER"), 20.0f, 20.0f);
    // A player belongs to the World, any other object to the region.
    EXPECT_FALSE(m_region->isOwned(player));
    EXPECT_TRUE(m_region->isOwned(monster));
    // Code may still set another type (a NetEvent cannot): the region keeps to how it filed each.
    player->setType("MONSTER");
    monster->setType("PLAYER");
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    EXPECT_FALSE(m_region->isOwned(player));
    EXPECT_TRUE(m_region->isOwned(monster));

    clearTriggers();
    // Erasing the player only takes it out of the region: leave_region is queued and the World
    // still holds it.
    m_region->eraseObject(player);
    EXPECT_EQ((std::vector<std::string>{"leave_region"}), triggerTypes());
    EXPECT_EQ(player, World::getWorld()->getPlayer(8));
    // Deleted here, as the region owned it (the sanitizer build sees it go once).
    m_region->eraseObject(monster);
    EXPECT_EQ(nullptr, m_region->getObject(7));
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST_F(RegionTest, ANetEventCannotChangeTheKindOfAnObjectInTheRegion)
{
    // The region holds the player in its player map, the monster in the creatures'.
    Player* player = addPlayer(1, 10.0f, 10.0f);
    TestObject* monster = add(new TestObject(2, "MONSTER"), 20.0f, 20.0f);
    // A type event for id 0, sent by a source object that has the target's id.
    NetEvent event(NetEvent::OBJECT_CHANGED, GameObject::NETEVENT_TYPE, 0);
    struct Case
    {
        WorldObject* object;
        const char* type;
        const char* subtype;
        const char* typeAfter;
        const char* subtypeAfter;
    };
    // A change to another kind is refused and keeps both type and subtype; only a change within
    // the same kind takes the new subtype.
    const Case cases[] = {
        {player, "MONSTER", "goblin", "PLAYER", TEST_PLAYER_CLASS},
        {monster, "PLAYER", "warrior", "MONSTER", "test"},
        {monster, "FIXED_OBJECT", "tree", "MONSTER", "test"},
        // The same kind with another subtype, as a creature that changes its form.
        {monster, "MONSTER", "goblin_chief", "MONSTER", "goblin_chief"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.subtype);
        // The source carries the new type and subtype into the packet.
        TestObject source(c.object->getId(), c.type);
        source.setSubtype(c.subtype);
        PacketRoundTrip packet;
        source.writeNetEvent(&event, &packet.out());
        c.object->processNetEvent(&event, &packet.in());
        EXPECT_EQ(c.typeAfter, c.object->getType());
        EXPECT_EQ(c.subtypeAfter, c.object->getSubtype());
        EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    }
}

TEST_F(RegionTest, PlayersCompleteTheirParty)
{
    // The one-party World puts both players into party 0.
    Player* first = newPlayer(21);
    Player* second = newPlayer(22);
    World::getWorld()->insertPlayer(std::unique_ptr<Player>(first), World::NO_SLOT);
    World::getWorld()->insertPlayer(std::unique_ptr<Player>(second), World::NO_SLOT);
    // Both are members before either enters the region.
    ASSERT_EQ((std::set<int>{21, 22}), World::getWorld()->getParty(0)->getMembers());
    clearTriggers();

    ASSERT_TRUE(m_region->insertObject(first, 5.0f, 5.0f));
    // party_complete waits until every member is in the region.
    EXPECT_EQ((std::vector<std::string>{"enter_region"}), triggerTypes());
    ASSERT_TRUE(m_region->insertObject(second, 6.0f, 5.0f));
    EXPECT_EQ((std::vector<std::string>{"enter_region", "enter_region", "party_complete"}), triggerTypes());
    // Players queue no NetEvents, whether entering or, below, leaving.
    EXPECT_TRUE(m_region->getNetEvents().empty());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));

    clearTriggers();
    // Deleting a player through the World also takes it out of the region, queuing leave_region.
    World::getWorld()->deletePlayer(first);
    EXPECT_EQ((std::vector<std::string>{"leave_region"}), triggerTypes());
    EXPECT_TRUE(m_region->getPlayers().count(21) == 0);
    EXPECT_TRUE(m_region->getNetEvents().empty());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST_F(RegionTest, CollisionDetectionPlacesTheObjectOnAFreePlace)
{
    // A static obstacle of radius 2 at the very place the next object is inserted.
    add(new TestObject(1, "FIXED_OBJECT", 2.0f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC), 20.0f, 20.0f);
    TestObject* object = new TestObject(2, "MONSTER", 0.5f);
    object->setInteractionFlags(WorldObject::COLLISION_DETECTION);
    add(object, 20.0f, 20.0f);
    // 2.5 is the sum of the radii, 2 + 0.5, so the placed object does not overlap the obstacle.
    EXPECT_GE(object->getPosition().distanceTo(Vector(20.0f, 20.0f)), 2.5f);
}

TEST_F(RegionTest, NamedPlaces)
{
    LogCapture log;
    m_region->addLocation("entry", Vector(4.0f, 5.0f));
    // A second addLocation with a used name is ignored; only setLocation replaces the place.
    m_region->addLocation("entry", Vector(9.0f, 9.0f));
    EXPECT_EQ(Vector(4.0f, 5.0f), m_region->getLocation("entry"));
    m_region->setLocation("entry", Vector(9.0f, 9.0f));
    EXPECT_EQ(Vector(9.0f, 9.0f), m_region->getLocation("entry"));
    // A missing location reads as -1,-1, with a warning logged.
    EXPECT_EQ(Vector(-1.0f, -1.0f), m_region->getLocation("nowhere"));
    EXPECT_TRUE(log.contains("[W]"));
    EXPECT_TRUE(log.contains("Location nowhere does not exist"));

    m_region->addArea("pond", circle(3.0f, 3.0f, 2.0f));
    // A repeated area name also keeps the first area.
    m_region->addArea("pond", circle(8.0f, 8.0f, 1.0f));
    EXPECT_EQ(2.0f, m_region->getArea("pond").m_radius);
    // A missing area is an empty circle of radius 0.
    Shape none = m_region->getArea("desert");
    EXPECT_EQ(Shape::CIRCLE, none.m_type);
    EXPECT_EQ(0.0f, none.m_radius);

    RegionExit exit;
    exit.m_exitname = "entry";
    exit.m_shape = circle(0.0f, 0.0f, 2.0f);
    // The exit named "entry" is moved to that location: its centre becomes 9,9 in place of the 0,0
    // it was given.
    m_region->addExit(exit);
    EXPECT_EQ(Vector(9.0f, 9.0f), m_region->getExits().front().m_shape.m_center);

    m_region->insertPlayerTeleport(3, RegionLocation{"town", "well"});
    // A second teleport for the same player id keeps the first.
    m_region->insertPlayerTeleport(3, RegionLocation{"cave", "entry"});
    EXPECT_EQ("town", m_region->getPlayerTeleports().at(3).m_region);

    m_region->setNameRef("boss", 17);
    EXPECT_EQ(17, m_region->getIdByNameRef("boss"));
    // An unknown name reference reads as id 0.
    EXPECT_EQ(0, m_region->getIdByNameRef("nobody"));
}

TEST_F(RegionTest, ScriptsNamePlacesOfTheRegionTheyRunIn)
{
    LogCapture log;
    m_region->addLocation("gate", Vector(7.0f, 8.0f));
    m_region->addArea("pond", circle(5.0f, 6.0f, 2.0f));
    lua_State* L = EventSystem::getLuaState();
    // The run object is set up before the region and kept for the whole script.
    EventSystem::ScriptRun run;
    // Names in scripts are looked up in the region given here.
    EventSystem::setRegion(m_region);
    EventSystem::doString("return 'gate', 'pond', 'nowhere'");
    // The three results lie at stack indices -3 to -1; names are taken as places of that region.
    EXPECT_EQ(Vector(7.0f, 8.0f), EventSystem::getVector(L, -3));
    Shape pond = EventSystem::getArea(L, -2);
    EXPECT_EQ(Vector(5.0f, 6.0f), pond.m_center);
    EXPECT_EQ(2.0f, pond.m_radius);
    // An unknown name gives -1,-1, as in a direct lookup.
    EXPECT_EQ(Vector(-1.0f, -1.0f), EventSystem::getVector(L, -1));
    EXPECT_TRUE(log.contains("Location nowhere does not exist"));
}
