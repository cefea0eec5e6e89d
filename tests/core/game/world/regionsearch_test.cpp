/*
 * Tests the region's searches: objects in a shape, on a line or at a point; free places for a new
 * shape; drop places for items; and the size limits a world accepts. RegionSearchTest places
 * objects that each touch (8, 8), the corner of cells (1, 1), (1, 2), (2, 1) and (2, 2), on
 * different layers and in different groups. It adds one large fixed object and one far monster.
 * at() searches a circle of radius 0 at that corner and returns ids in the order they were found,
 * so the tests fix that order along with the group, layer, omit and stop filters. The later tests
 * give positions near, on or far beyond the edge, infinite or not a number, and expect each to be
 * refused without a trace left in the region.
 */
#include "region.h"

#include "dropitem.h"
#include "item.h"
#include "netevent.h"
#include "regioncheck.h"
#include "worldtestutil.h"

#include <cmath>
#include <limits>

using namespace worldtest;

namespace
{
// Keeps the found order, since the tests compare sequences.
std::vector<int> ids(const WorldObjectList& objects)
{
    std::vector<int> result;
    for (WorldObject* object : objects)
        result.push_back(object->getId());
    return result;
}

/// Objects around the point (8, 8), each touching it, in several cells and lists.
class RegionSearchTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Object 6 alone flies, in the air layer.
        add(new TestObject(6, "MONSTER", 1.0f), 8.5f, 7.5f)->setLayer(GameObject::LAYER_AIR);
        add(new TestObject(1, "MONSTER", 1.0f), 7.5f, 7.5f);
        add(new TestObject(2, "FIXED_OBJECT", 1.0f), 7.5f, 8.5f);
        add(new TestObject(3, "MONSTER", 1.0f), 7.6f, 8.4f);
        add(new TestObject(4, "MONSTER", 1.0f, GameObject::LAYER_DEAD, GameObject::STATE_DEAD), 7.4f, 8.6f);
        add(new TestObject(5, "PLAYER", 1.0f), 8.5f, 7.6f);
        add(new TestObject(9, "PLAYER", 1.0f, GameObject::LAYER_DEAD), 8.5f, 8.5f);
        // A radius of 5 files it among the large objects.
        add(new TestObject(7, "FIXED_OBJECT", 5.0f), 11.0f, 11.0f);
        // Far from (8, 8); only the diagonal line search reaches it.
        add(new TestObject(8, "MONSTER", 1.0f), 30.0f, 30.0f);
    }

    // Also checks that the search itself reports success.
    std::vector<int> at(short layer, short group, bool stop = false, WorldObject* omit = nullptr)
    {
        Shape point = circle(8.0f, 8.0f, 0.0f);
        WorldObjectList found;
        EXPECT_TRUE(m_region->getObjectsInShape(&point, &found, layer, group, omit, stop));
        return ids(found);
    }
};
} // namespace

TEST_F(RegionSearchTest, CellsByXThenYListsByGroupLargeObjectsLast)
{
    // Cell (1, 1): 1; cell (1, 2): dead 4, fixed 2, creatures 3; cell (2, 1): 6, 5; cell (2, 2): 9; large: 7.
    EXPECT_EQ((std::vector<int>{1, 4, 2, 3, 6, 5, 9, 7}), at(0xFF, WorldObject::GROUP_ALL));
    // getObjectAt returns the first object in that same order.
    EXPECT_EQ(1, m_region->getObjectAt(8.0f, 8.0f, 0xFF, WorldObject::GROUP_ALL)->getId());
    // Object 4 is first among the dead group.
    EXPECT_EQ(4, m_region->getObjectAt(8.0f, 8.0f, 0xFF, WorldObject::GROUP_DEAD)->getId());
    EXPECT_EQ(nullptr, m_region->getObjectAt(50.0f, 50.0f, 0xFF, WorldObject::GROUP_ALL));
}

TEST_F(RegionSearchTest, GroupAndLayerMasks)
{
    struct Case
    {
        const char* name;
        short layer;
        short group;
        bool stop;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"monsters skip the players of the creature list", 0xFF, WorldObject::GROUP_MONSTER, false, {1, 3, 6}},
        {"players only ignore layer and stop", 0, WorldObject::GROUP_PLAYER, true, {5, 9}},
        {"creatures are searched with the layer test",
         GameObject::LAYER_BASE,
         WorldObject::GROUP_CREATURE,
         false,
         {1, 3, 5}},
        {"fixed objects", 0xFF, WorldObject::GROUP_FIXED, false, {2, 7}},
        {"stop at the first", 0xFF, WorldObject::GROUP_ALL, true, {1}},
        {"stop at the first in the air", GameObject::LAYER_AIR, WorldObject::GROUP_CREATURE, true, {1}},
        {"dead layer", GameObject::LAYER_DEAD, WorldObject::GROUP_ALL, false, {4, 9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, at(c.layer, c.group, c.stop)) << c.name;

    // The omitted object 1 is dropped and the rest keep their order.
    EXPECT_EQ((std::vector<int>{4, 2, 3, 6, 5, 9, 7}), at(0xFF, WorldObject::GROUP_ALL, false, m_region->getObject(1)));
}

TEST_F(RegionSearchTest, StopAtFirstWithAFilledListEndsAfterTheFirstGroupSearch)
{
    Shape point = circle(8.0f, 8.0f, 0.0f);
    TestObject earlier(99, "MONSTER");
    // A list that already holds an object counts as a find, so with stop set the search adds
    // nothing more.
    WorldObjectList found{&earlier};
    EXPECT_TRUE(m_region->getObjectsInShape(&point, &found, 0xFF, WorldObject::GROUP_ALL, nullptr, true));
    EXPECT_EQ((std::vector<int>{99}), ids(found));
}

TEST_F(RegionSearchTest, MissingArgumentsAreRefused)
{
    Shape point = circle(8.0f, 8.0f, 0.0f);
    WorldObjectList found;
    LogCapture log;
    // Each missing argument makes the search fail, with its own logged message.
    EXPECT_FALSE(m_region->getObjectsInShape(nullptr, &found, 0xFF, WorldObject::GROUP_ALL));
    EXPECT_FALSE(m_region->getObjectsInShape(&point, nullptr, 0xFF, WorldObject::GROUP_ALL));
    EXPECT_TRUE(log.contains("no shape given"));
    EXPECT_TRUE(log.contains("no result list given"));
}

TEST_F(RegionSearchTest, BorderShapesAndFarLargeObjects)
{
    WorldObjectList found;
    // Outside the region no cell is searched, but large objects still count.
    Shape outside = circle(-3.0f, 8.0f, 1.5f);
    // A circle at x = -3 with radius 1.5 reaches only to -1.5, still outside the region.
    m_region->getObjectsInShape(&outside, &found, 0xFF, WorldObject::GROUP_ALL);
    EXPECT_TRUE(found.empty());
    // Object 7 at (11, 11) with radius 5 reaches x = 16; this circle reaches back to 15.5, so only
    // the large object is found.
    Shape touchingLarge = circle(17.0f, 11.0f, 1.5f);
    m_region->getObjectsInShape(&touchingLarge, &found, 0xFF, WorldObject::GROUP_ALL);
    EXPECT_EQ((std::vector<int>{7}), ids(found));

    found.clear();
    // The circle crosses the far border at 64; the inside corner cell is still searched and finds
    // its object.
    Shape edge = circle(63.9f, 63.9f, 1.0f);
    TestObject* corner = add(new TestObject(20, "MONSTER", 0.5f), 63.5f, 63.5f);
    m_region->getObjectsInShape(&edge, &found, 0xFF, WorldObject::GROUP_ALL);
    EXPECT_EQ((std::vector<WorldObject*>{corner}), found);
}

TEST_F(RegionSearchTest, LineSearch)
{
    WorldObjectList found;
    Line line(Vector(2.0f, 8.0f), Vector(60.0f, 8.0f));
    // The line along y = 8 touches every fixture object but 8, and finds them in the same order as
    // the point search.
    m_region->getObjectsOnLine(line, &found, 0xFF, WorldObject::GROUP_ALL);
    EXPECT_EQ((std::vector<int>{1, 4, 2, 3, 6, 5, 9, 7}), ids(found));

    found.clear();
    Line diagonal(Vector(25.0f, 25.0f), Vector(35.0f, 35.0f));
    // The diagonal passes through (30, 30), so it finds monster 8, while object 1 is omitted.
    m_region->getObjectsOnLine(diagonal, &found, 0xFF, WorldObject::GROUP_MONSTER, m_region->getObject(1));
    EXPECT_EQ((std::vector<int>{8}), ids(found));
}

TEST_F(WorldFixture, FreePlaceIsTheInputWhenFree)
{
    Vector position(10.3f, 20.7f);
    EXPECT_TRUE(m_region->getFreePlace(circle(0, 0, 0.5f), GameObject::LAYER_NORMAL, position));
    EXPECT_EQ(Vector(10.3f, 20.7f), position);
}

TEST_F(WorldFixture, FreePlaceNextToACreatureIsOneStepLeft)
{
    TestObject* monster = add(new TestObject(1, "MONSTER", 0.5f), 10.0f, 10.0f);
    Vector position(10.0f, 10.0f);
    EXPECT_TRUE(m_region->getFreePlace(circle(0, 0, 0.5f), GameObject::LAYER_NORMAL, position));
    // The monster and the probe have radius 0.5 each; moving to x = 8.9 gives a distance of 1.1,
    // more than the 1.0 they need.
    EXPECT_NEAR(8.9f, position.m_x, 1e-4);
    EXPECT_NEAR(10.0f, position.m_y, 1e-4);

    // The asking object does not block itself.
    position = Vector(10.0f, 10.0f);
    EXPECT_TRUE(m_region->getFreePlace(circle(0, 0, 0.5f), GameObject::LAYER_NORMAL, position, monster));
    EXPECT_EQ(Vector(10.0f, 10.0f), position);
    // Other layers do not block.
    EXPECT_TRUE(m_region->getFreePlace(circle(0, 0, 0.5f), GameObject::LAYER_DEAD, position));
    EXPECT_EQ(Vector(10.0f, 10.0f), position);
}

TEST_F(WorldFixture, FreePlaceWalksOutOfALargeFixedObject)
{
    TestObject* block =
        (new TestObject(1, "FIXED_OBJECT", 0.0f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC))->rect(6.0f, 6.0f);
    add(block, 20.0f, 20.0f);
    ASSERT_EQ(1u, m_region->getContents().getLargeObjects().size());

    Shape probe = circle(0, 0, 0.5f);
    Vector position(20.0f, 20.0f);
    ASSERT_TRUE(m_region->getFreePlace(probe, GameObject::LAYER_NORMAL, position));
    probe.m_center = position;
    // The free place found lies clear of the block.
    EXPECT_FALSE(probe.intersects(*block->getShape()));
    // Six lattice steps out along one axis, the start's offset kept.
    float steps = std::fabs(position.m_x - 20.0f) + std::fabs(position.m_y - 20.0f);
    // Six steps of 1.1 make 6.6.
    EXPECT_NEAR(6.6f, steps, 1e-3);
}

TEST_F(WorldFixture, FreePlacesLieInsideTheRegion)
{
    // The nearest free lattice point lies right of the border; the next ones inside are further.
    add(new TestObject(1, "MONSTER", 3.0f), 61.0f, 32.0f);
    Shape probe = circle(0, 0, 0.5f);
    Vector position(63.5f, 32.0f);
    ASSERT_TRUE(m_region->getFreePlace(probe, GameObject::LAYER_NORMAL, position));
    // The result stays left of 64, the far edge of the region.
    EXPECT_LT(position.m_x, 64.0f);
    probe.m_center = position;
    EXPECT_FALSE(probe.intersects(*m_region->getObject(1)->getShape()));
}

TEST(RegionFreePlaceTest, NoFreePlaceLeavesThePosition)
{
    // A region of one cell, four units wide, that the 3 by 3 block fills.
    Region region(1, 1, 1, "closet");
    TestObject* fill =
        (new TestObject(1, "FIXED_OBJECT", 0.0f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC))->rect(3.0f, 3.0f);
    ASSERT_TRUE(region.insertObject(fill, 2.0f, 2.0f));
    Vector position(2.0f, 2.0f);
    EXPECT_FALSE(region.getFreePlace(circle(0, 0, 0.5f), GameObject::LAYER_NORMAL, position));
    // On failure the position is left as given.
    EXPECT_EQ(Vector(2.0f, 2.0f), position);
}

TEST_F(WorldFixture, SearchesFromFarOutsideTheRegionFailCleanly)
{
    // A savegame or a script can give any position; the lattice keys must not overflow.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Also includes infinity, not-a-number and exactly 64, the first coordinate just past the far
    // edge.
    const Vector far[] = {Vector(300000.0f, 5.0f), Vector(5.0f, 300000.0f), Vector(-300000.0f, 5.0f),
                          Vector(5.0f, -3e9f),     Vector(1e30f, 1e30f),    Vector(inf, 5.0f),
                          Vector(5.0f, nan),       Vector(64.0f, 5.0f),     Vector(5.0f, 64.0f)};
    int id = 100;
    for (const Vector& at : far)
    {
        Vector position = at;
        EXPECT_FALSE(m_region->getFreePlace(circle(0, 0, 0.5f), GameObject::LAYER_NORMAL, position)) << at.m_x;
        Item item(id);
        // The item lives on the stack; a refused drop leaves it with the caller.
        EXPECT_FALSE(m_region->dropItem(&item, at.m_x, at.m_y)) << at.m_x << " " << at.m_y;
        TestObject* object = new TestObject(id, "MONSTER", 1.0f);
        object->setInteractionFlags(WorldObject::COLLISION_DETECTION);
        EXPECT_FALSE(m_region->insertObject(object, at.m_x, at.m_y)) << at.m_x << " " << at.m_y;
        // The refused object is still reported removed, and then the test deletes it itself.
        EXPECT_TRUE(m_region->removeObject(object));
        delete object;
        ++id;
    }
    EXPECT_TRUE(m_region->getDropItems().empty());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST(RegionSizeTest, TheWorldRefusesARegionTheLocationKeyCannotHold)
{
    struct Case
    {
        short dimx;
        short dimy;
        bool fits;
    };
    // Long thin regions reach each limit without a huge grid.
    const Case cases[] = {
        {Region::MAX_DIM_X, 1, true},      {1, Region::MAX_DIM_Y, true},      {1, 1, true},
        {Region::MAX_DIM_X + 1, 1, false}, {1, Region::MAX_DIM_Y + 1, false}, {0, 16, false},
    };
    World world(true, true, 1);
    short id = 1;
    for (const Case& c : cases)
    {
        LogCapture log;
        Region* region = new Region(c.dimx, c.dimy, id, "size");
        bool taken = world.insertRegion(id, std::unique_ptr<Region>(region));
        EXPECT_EQ(c.fits, taken) << c.dimx << " x " << c.dimy;
        // An error is logged exactly when the region is refused.
        EXPECT_EQ(!c.fits, log.contains("[E]")) << log.text();
        if (taken)
        {
            // The far corner keeps distinct drop places.
            const float x = 4.0f * c.dimx - 0.2f;
            const float y = 4.0f * c.dimy - 0.2f;
            ASSERT_TRUE(region->dropItem(new Item(1000 + id), x, y));
            ASSERT_TRUE(region->dropItem(new Item(2000 + id), x, y));
            // Two drops at the same point get distinct positions and two place keys even at the
            // largest size.
            EXPECT_NE(region->getDropItem(1000 + id)->getPosition(), region->getDropItem(2000 + id)->getPosition());
            EXPECT_EQ(2u, region->getContents().getDropPlaces().size());
        }
        ++id;
    }
    EXPECT_FALSE(Region::checkSize(32767, 32767));
    EXPECT_FALSE(Region::checkSize(-4, 16));
}

TEST_F(WorldFixture, DroppedItemsFillLeftDownRightUp)
{
    // 10.2 settles at (10, 10) first; each later drop takes the next 0.5 step: left, down, right,
    // then up.
    const Vector expected[] = {Vector(10.0f, 10.0f), Vector(9.5f, 10.0f), Vector(10.0f, 9.5f), Vector(10.5f, 10.0f),
                               Vector(10.0f, 10.5f)};
    int id = 100;
    for (const Vector& place : expected)
    {
        Item* item = new Item(id);
        ASSERT_TRUE(m_region->dropItem(item, 10.2f, 10.2f));
        DropItem* dropped = m_region->getDropItem(id);
        ASSERT_NE(nullptr, dropped);
        EXPECT_EQ(item, dropped->getItem());
        EXPECT_EQ(place, dropped->getPosition());
        EXPECT_EQ(dropped, m_region->getGameObject(id));
        // Each drop is filed under its place key in the drop places.
        EXPECT_EQ(dropped, m_region->getContents().getDropPlaces().at(dropped->getLocationId()));
        // Each drop pushes a DROPITEM_CREATED event with its id.
        const NetEvent& event = m_region->getNetEvents().back();
        EXPECT_EQ(NetEvent::DROPITEM_CREATED, event.m_type);
        EXPECT_EQ(id, event.m_id);
        ++id;
    }
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));

    // Deleting one frees its place; the item goes too when asked.
    EXPECT_TRUE(m_region->deleteDropItem(100, true));
    EXPECT_EQ(nullptr, m_region->getGameObject(100));
    EXPECT_EQ(NetEvent::DROPITEM_DELETED, m_region->getNetEvents().back().m_type);
    EXPECT_FALSE(m_region->deleteDropItem(100, true));
    Item* again = new Item(200);
    ASSERT_TRUE(m_region->dropItem(again, 10.2f, 10.2f));
    // The freed (10, 10) is the first place taken again.
    EXPECT_EQ(Vector(10.0f, 10.0f), m_region->getDropItem(200)->getPosition());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));

    // An item whose id the region holds already is refused and stays with the caller.
    Item duplicate(200);
    // The item lives on the stack; being refused, it stays with the caller.
    EXPECT_FALSE(m_region->dropItem(&duplicate, 20.0f, 20.0f));
}

TEST_F(WorldFixture, DroppedItemsLeaveFixedObjectsButNotCreatures)
{
    TestObject* chest =
        (new TestObject(1, "FIXED_OBJECT", 0.0f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC))->rect(1.0f, 1.0f);
    add(chest, 20.0f, 20.0f);
    add(new TestObject(2, "MONSTER", 1.0f), 40.0f, 40.0f);

    ASSERT_TRUE(m_region->dropItem(new Item(100), 20.0f, 20.0f));
    Shape square;
    square.m_type = Shape::RECT;
    square.m_extent = Vector(0.5f, 0.5f);
    square.m_center = m_region->getDropItem(100)->getPosition();
    EXPECT_FALSE(square.intersects(*chest->getShape()));
    // The drop moves out of the 1 by 1 chest to a Manhattan distance of 1.5 from its centre, three
    // steps of 0.5.
    EXPECT_EQ(1.5f, std::fabs(square.m_center.m_x - 20.0f) + std::fabs(square.m_center.m_y - 20.0f));

    ASSERT_TRUE(m_region->dropItem(new Item(101), 40.0f, 40.0f));
    // A creature does not push a drop away; it keeps the requested point.
    EXPECT_EQ(Vector(40.0f, 40.0f), m_region->getDropItem(101)->getPosition());
}
