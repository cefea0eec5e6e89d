/*
 * Tests RegionObjects, which files a region's contents in maps keyed by id (objects, static,
 * players, large, projectiles, drops, all) and in a grid of cells, each holding lists by group. An
 * object is first inserted, which checks its id and stamps the region id, then placed, which sets
 * its position and files it in a cell or among large objects. Its grid record in GridLocation must
 * match where it is filed. indexesOf turns an id's map membership into one string, so each test
 * can compare filing exactly. regioncheck::isConsistent then confirms that the maps, the grid and
 * each record agree. The container deletes what it owns; players always stay with the caller.
 */
#include "regionobjects.h"

#include "dropitem.h"
#include "logcapture.h"
#include "projectile.h"
#include "regioncheck.h"
#include "worldtestutil.h"

#include <gtest/gtest.h>

#include <functional>

using namespace worldtest;

namespace
{
// The region id handed to the container; every object it accepts is stamped with it.
const short REGION = 7;

class RegionObjectsTest : public ::testing::Test
{
protected:
    /// Every index that names the id, as a word each.
    std::string indexesOf(int id) const
    {
        std::string names;
        // A name is added only when the id is found in that map, with a space before every name
        // after the first, so "objects all" means exactly those two maps.
        auto add = [&names](bool in, const char* name)
        { names += in ? std::string(names.empty() ? "" : " ") + name : ""; };
        add(m_objects.getObjects().count(id) != 0, "objects");
        add(m_objects.getStaticObjects().count(id) != 0, "static");
        add(m_objects.getPlayers().count(id) != 0, "players");
        add(m_objects.getLargeObjects().count(id) != 0, "large");
        add(m_objects.getProjectiles().count(id) != 0, "projectiles");
        add(m_objects.getDropItems().count(id) != 0, "drops");
        add(m_objects.getAllObjects().count(id) != 0, "all");
        return names;
    }

    // 16 by 16 cells. At four units a cell, (10, 10) lies in cell (2, 2), and positions from 0 up
    // to 64 fall inside the grid.
    RegionObjects m_objects{16, 16, REGION};
};

// Each kind of object lands in exactly its indexes, and leaves every one of them again.
TEST_F(RegionObjectsTest, EachKindIsInItsIndexesAndLeavesThemAll)
{
    struct KindCase
    {
        const char* type;
        int state;
        float radius;
        const char* indexes;
        /// Deleted with the region, static or not.
        bool owned;
        bool player;
    };
    // A radius of 20 adds "large". A static fixed object is kept only in "static" (and "large"),
    // never in "objects" or "all". An inactive fixed object is filed like any moving object.
    const KindCase cases[] = {
        {"MONSTER", GameObject::STATE_ACTIVE, 0.5f, "objects all", true, false},
        {"MONSTER", GameObject::STATE_DEAD, 20.0f, "objects large all", true, false},
        {"FIXED_OBJECT", GameObject::STATE_STATIC, 0.5f, "static", true, false},
        {"FIXED_OBJECT", GameObject::STATE_STATIC, 20.0f, "static large", true, false},
        {"FIXED_OBJECT", GameObject::STATE_INACTIVE, 0.5f, "objects all", true, false},
        {"PLAYER", GameObject::STATE_ACTIVE, 0.5f, "objects players all", false, true},
        {"PLAYER", GameObject::STATE_ACTIVE, 20.0f, "objects players large all", false, true},
        // A player is never the region's, whatever state it came in.
        {"PLAYER", GameObject::STATE_STATIC, 0.5f, "objects players all", false, true},
        {"PLAYER", GameObject::STATE_STATIC, 20.0f, "objects players large all", false, true},
        {"PLAYER", GameObject::STATE_REGION_DATA_WAITING, 0.5f, "objects players all", false, true},
    };
    int id = 10;
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " in state " + std::to_string(c.state));
        // Non-players are handed to the container, which owns them. A player stays owned by kept,
        // as the container never deletes players.
        std::unique_ptr<TestObject> kept(new TestObject(++id, c.type, c.radius, GameObject::LAYER_NORMAL, c.state));
        TestObject* object = kept.get();
        ASSERT_TRUE(m_objects.insert(object));
        if (!c.player)
            kept.release();
        ASSERT_TRUE(m_objects.place(object, 30.0f, 30.0f));
        EXPECT_EQ(c.indexes, indexesOf(id));
        EXPECT_EQ(REGION, object->getRegionId());
        EXPECT_EQ(c.owned, m_objects.isOwned(object));
        EXPECT_EQ(c.player, m_objects.isPlayer(object));
        EXPECT_EQ(object, m_objects.getObject(id));
        EXPECT_TRUE(regioncheck::isConsistent(m_objects, REGION));

        // Removal returns the object to the caller and clears every index. A second removal of the
        // same pointer is refused.
        ASSERT_TRUE(m_objects.remove(object));
        EXPECT_EQ("", indexesOf(id));
        EXPECT_FALSE(m_objects.holds(object));
        EXPECT_TRUE(regioncheck::isConsistent(m_objects, REGION));
        EXPECT_FALSE(m_objects.remove(object));
        if (!c.player)
            kept.reset(object);
    }
}

// An id is one object's: whatever kind holds it, another kind is refused and nothing changes.
TEST_F(RegionObjectsTest, ATakenIdIsRefusedByEveryKind)
{
    // Id 5 is now held, and every kind of insertion below must refuse it.
    ASSERT_TRUE(m_objects.insert(new TestObject(5, "MONSTER")));
    ASSERT_TRUE(m_objects.place(m_objects.getObject(5), 10.0f, 10.0f));
    TestObject twin(5, "MONSTER");
    EXPECT_FALSE(m_objects.insert(&twin));
    std::unique_ptr<Projectile> arrow(new Projectile(projectileKind("ARROW", "arrow", 1000.0f), 5));
    EXPECT_FALSE(m_objects.insertProjectile(arrow.get()));
    EXPECT_FALSE(m_objects.insertDropItem(std::unique_ptr<DropItem>(new DropItem(5)), 12));
    // A refused drop does not take the place key it asked for.
    EXPECT_FALSE(m_objects.isDropPlaceTaken(12));

    // A static object has no entry among all objects, so a drop may take its id; an object may not.
    ASSERT_TRUE(
        m_objects.insert(new TestObject(6, "FIXED_OBJECT", 0.5f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC)));
    ASSERT_TRUE(m_objects.place(m_objects.getObject(6), 20.0f, 20.0f));
    TestObject mover(6, "MONSTER");
    EXPECT_FALSE(m_objects.insert(&mover));

    // The refused attempts changed nothing: id 5 is still filed as the monster alone.
    EXPECT_EQ("objects all", indexesOf(5));
    // A refused object is not stamped with the region id.
    EXPECT_NE(REGION, twin.getRegionId());
    EXPECT_TRUE(regioncheck::isConsistent(m_objects, REGION));
}

// The grid follows the object through moves, layer changes and positions outside.
TEST_F(RegionObjectsTest, TheGridFollowsMovesAndLayers)
{
    TestObject* object = new TestObject(3, "MONSTER");
    ASSERT_TRUE(m_objects.insert(object));
    // Placing outside the grid fails, yet the object stays inserted and unfiled until a later move
    // succeeds.
    EXPECT_FALSE(m_objects.place(object, -5.0f, 10.0f));
    EXPECT_EQ(WorldObject::GridLocation::NOT_FILED, object->getGridLocation().m_place);
    EXPECT_TRUE(regioncheck::isConsistent(m_objects, REGION));

    EXPECT_TRUE(m_objects.move(object, 10.0f, 10.0f));
    EXPECT_EQ(WorldObject::GridLocation::CELL, object->getGridLocation().m_place);
    // A nonzero count means cell (2, 2) holds the object; after the move to x = 50 the cell is
    // empty again.
    EXPECT_NE(0, m_objects.getCellLists(2, 2));
    EXPECT_TRUE(m_objects.move(object, 50.0f, 10.0f));
    EXPECT_EQ(0, m_objects.getCellLists(2, 2));
    // x = 70 lies beyond 64, so the move is refused and the position is not changed.
    EXPECT_FALSE(m_objects.move(object, 70.0f, 10.0f));
    EXPECT_EQ(Vector(50.0f, 10.0f), object->getPosition());
    EXPECT_TRUE(regioncheck::isConsistent(m_objects, REGION));

    // changeLayer is given the new layer before the object's own layer is set. The no-collision
    // layer takes it out of the grid, and the base layer puts it back into a cell.
    ASSERT_TRUE(m_objects.changeLayer(object, GameObject::LAYER_NOCOLLISION));
    object->setLayer(GameObject::LAYER_NOCOLLISION);
    EXPECT_EQ(WorldObject::GridLocation::NOT_FILED, object->getGridLocation().m_place);
    EXPECT_TRUE(regioncheck::isConsistent(m_objects, REGION));
    ASSERT_TRUE(m_objects.changeLayer(object, GameObject::LAYER_BASE));
    object->setLayer(GameObject::LAYER_BASE);
    EXPECT_EQ(WorldObject::GridLocation::CELL, object->getGridLocation().m_place);

    WorldObjectList found;
    m_objects.getObjectsInShape(circle(50.0f, 10.0f, 1.0f), &found, GameObject::LAYER_BASE, WorldObject::GROUP_ALL,
                                nullptr, false);
    EXPECT_EQ(WorldObjectList{object}, found);
    EXPECT_TRUE(regioncheck::isConsistent(m_objects, REGION));
}

// The region files the layer of an object it holds only, as it moves only those: an object on its way
// in (its region id set already) gets its grid place when it is placed, once.
TEST_F(RegionObjectsTest, ALayerChangeOfAnObjectNotHeldFilesNothing)
{
    // The region id is set and the position given, but the container does not hold this object, so
    // a layer change must not file it.
    TestObject coming(4, "PLAYER", 0.5f, GameObject::LAYER_NOCOLLISION);
    coming.setRegionId(REGION);
    coming.setPosition(10.0f, 10.0f);
    EXPECT_FALSE(m_objects.changeLayer(&coming, GameObject::LAYER_NORMAL));
    coming.setLayer(GameObject::LAYER_NORMAL);
    EXPECT_EQ(0, m_objects.getCellLists(2, 2));
    EXPECT_TRUE(regioncheck::isConsistent(m_objects, REGION));

    // Only insert and place file it, once, in the creature list of cell (2, 2).
    ASSERT_TRUE(m_objects.insert(&coming));
    ASSERT_TRUE(m_objects.place(&coming, 10.0f, 10.0f));
    EXPECT_EQ(1u, m_objects.getGridunit(2, 2).getList(Gridunit::CREATURE_LIST).size());
    EXPECT_TRUE(regioncheck::isConsistent(m_objects, REGION));
    // The object lives on the stack; removal leaves it there for the test to destroy.
    ASSERT_TRUE(m_objects.remove(&coming));
    EXPECT_EQ(0, m_objects.getCellLists(2, 2));
    EXPECT_TRUE(regioncheck::isConsistent(m_objects, REGION));
}

// An object whose record does not name its grid entry still leaves wholly: out of every map and
// every cell, handed to the caller; the entries of the others stay right.
TEST_F(RegionObjectsTest, AnObjectLeavesWhollyWhateverItsRecordSays)
{
    struct Spoiled
    {
        const char* name;
        float radius;
        std::function<void(WorldObject::GridLocation&)> spoil;
    };
    // Each case damages the record in one way: the cell, a coordinate, the list or the kind of
    // place.
    const Spoiled cases[] = {
        {"another cell", 0.5f, [](WorldObject::GridLocation& at) { at.m_x += 1; }},
        {"a cell outside", 0.5f, [](WorldObject::GridLocation& at) { at.m_y = -3; }},
        {"another list", 0.5f, [](WorldObject::GridLocation& at) { at.m_list = Gridunit::DEAD_LIST; }},
        {"a cell for a large object", 20.0f,
         [](WorldObject::GridLocation& at) { at.m_place = WorldObject::GridLocation::CELL; }},
        {"the large objects for one in a cell", 0.5f,
         [](WorldObject::GridLocation& at) { at.m_place = WorldObject::GridLocation::LARGE_OBJECTS; }},
    };
    // A bystander that must still be found, and found alone, after each spoiled removal.
    ASSERT_TRUE(m_objects.insert(new TestObject(1, "MONSTER")));
    ASSERT_TRUE(m_objects.place(m_objects.getObject(1), 10.0f, 10.0f));
    int id = 10;
    for (const Spoiled& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestObject* object = new TestObject(++id, "MONSTER", c.radius);
        ASSERT_TRUE(m_objects.insert(object));
        ASSERT_TRUE(m_objects.place(object, 10.5f, 10.5f));
        // The record is changed after placement, so the real entry and the record no longer agree.
        c.spoil(object->getGridLocation());
        LogCapture log;
        EXPECT_TRUE(m_objects.remove(object));
        // Removal handed the object back, so the test now owns it and deletes it.
        std::unique_ptr<TestObject> handedBack(object);
        EXPECT_TRUE(log.contains("was not filed where its record says"));
        EXPECT_EQ("", indexesOf(id));
        EXPECT_EQ(WorldObject::GridLocation::NOT_FILED, object->getGridLocation().m_place);
        EXPECT_TRUE(regioncheck::isConsistent(m_objects, REGION));
        WorldObjectList found;
        m_objects.getObjectsInShape(circle(10.0f, 10.0f, 30.0f), &found, GameObject::LAYER_NORMAL,
                                    WorldObject::GROUP_ALL, nullptr, false);
        // A wide search finds only the bystander: no stale grid entry of the removed object
        // remains.
        EXPECT_EQ(WorldObjectList{m_objects.getObject(1)}, found);
    }
}

// A drop place holds one item until the item leaves; clearing forgets every place.
TEST_F(RegionObjectsTest, DropItemsKeepTheirPlaces)
{
    std::unique_ptr<DropItem> first(new DropItem(20));
    first->setPosition(3.0f, 4.0f);
    // The place key comes from the drop's position and is passed along with the drop.
    int key = first->getLocationId();
    ASSERT_TRUE(m_objects.insertDropItem(std::move(first), key));
    EXPECT_TRUE(m_objects.isDropPlaceTaken(key));
    EXPECT_EQ("drops all", indexesOf(20));
    EXPECT_EQ(REGION, m_objects.getDropItem(20)->getRegionId());

    // Removing a drop returns its ownership and frees its place key; a second removal yields null.
    std::unique_ptr<DropItem> taken = m_objects.removeDropItem(20);
    ASSERT_NE(nullptr, taken);
    EXPECT_FALSE(m_objects.isDropPlaceTaken(key));
    EXPECT_EQ(nullptr, m_objects.removeDropItem(20));

    // The freed key can be taken again.
    ASSERT_TRUE(m_objects.insertDropItem(std::move(taken), key));
    ASSERT_TRUE(m_objects.insertDropItem(std::unique_ptr<DropItem>(new DropItem(21)), key + 1));
    m_objects.clearDropItems();
    EXPECT_TRUE(m_objects.getDropPlaces().empty());
    EXPECT_TRUE(m_objects.getAllObjects().empty());
}

// The end of the region deletes what it owns and leaves the players to their owner.
TEST_F(RegionObjectsTest, DeleteAllLetsThePlayersGo)
{
    // The test owns the player, and the container only refers to it.
    std::unique_ptr<TestObject> player(new TestObject(1, "PLAYER"));
    ASSERT_TRUE(m_objects.insert(player.get()));
    ASSERT_TRUE(m_objects.place(player.get(), 8.0f, 8.0f));
    ASSERT_TRUE(m_objects.insert(new TestObject(2, "MONSTER")));
    ASSERT_TRUE(m_objects.insertProjectile(new Projectile(projectileKind("ARROW", "arrow", 1000.0f), 3)));
    m_objects.deleteAll();
    EXPECT_TRUE(m_objects.getAllObjects().empty());
    EXPECT_TRUE(m_objects.getPlayers().empty());
    // deleteAll deleted the monster and the projectile but not the player, so reading its id still
    // touches live memory.
    EXPECT_EQ(1, player->getId());
}
} // namespace
