/*
 * Tests fixed objects placed in a region. Treasures open only once, drop their gold and turn
 * inactive after 3000 ms. Waypoints become active for players within ten units, but only on a
 * server. Spawnpoints create their monster group once a player comes near. The opened and active
 * flags travel through both records and net events, and FixedObjectData::writeToXML rewrites an
 * element's layer and geometry. The fixture builds on WorldFixture, clears triggers on setup and
 * resets ObjectFactory on teardown; addTreasure and addWaypoint place their object at (20, 20).
 */
#include "fixedobject.h"

#include "dropitem.h"
#include "item.h"
#include "objectfactory.h"
#include "regioncheck.h"
#include "spawnpoint.h"
#include "stdstreamconv.h"
#include "treasure.h"
#include "waypoint.h"
#include "worldtestutil.h"

#include <tinyxml.h>

#include <sstream>

using namespace worldtest;

namespace
{
class FixedObjectTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The triggers start empty, so the "object_use" check below only sees what this test
        // raises.
        clearTriggers();
    }

    void TearDown() override
    {
        ObjectFactory::reset();
        WorldFixture::TearDown();
    }

    /// A treasure whose first slot always drops 10 gold; the others drop nothing.
    Treasure* addTreasure(int id, bool gold)
    {
        TreasureData data;
        data.m_subtype = "chest";
        data.m_layer = GameObject::LAYER_NORMAL;
        data.m_shape.m_type = Shape::RECT;
        data.m_shape.m_extent = Vector(0.8f, 0.5f);
        if (gold)
            data.m_dropSlots[0].init(0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 10, 10, 0.0f, 0.0f);
        Treasure* treasure = new Treasure(id, data);
        // Both helpers use (20, 20), so player distances in the tests are measured from that
        // point.
        EXPECT_TRUE(m_region->insertObject(treasure, 20.0f, 20.0f));
        return treasure;
    }

    Waypoint* addWaypoint()
    {
        // Id 30 is also the target of the waypoint net event in the record test.
        Waypoint* waypoint = new Waypoint(30);
        EXPECT_TRUE(m_region->insertObject(waypoint, 20.0f, 20.0f));
        return waypoint;
    }
};
} // namespace

TEST_F(FixedObjectTest, ATreasureOpensOnceAndTurnsInactiveAfter3000Milliseconds)
{
    Treasure* treasure = addTreasure(10, true);
    EXPECT_EQ("TREASURE", treasure->getType());
    EXPECT_EQ("chest", treasure->getSubtype());
    EXPECT_EQ(GameObject::LAYER_NORMAL, treasure->getLayer());
    EXPECT_FALSE(treasure->isCreature());

    EXPECT_TRUE(treasure->reactOnUse(1));
    EXPECT_TRUE(treasure->isOpened());
    EXPECT_TRUE(treasure->getNetEventMask() & WorldObject::NETEVENT_FLAGS);
    ASSERT_EQ(1u, m_region->getDropItems().size());
    // The drop's price is the 10 gold from the first slot.
    EXPECT_EQ(10, m_region->getDropItems().begin()->second->getItem()->m_price);
    // Opening raises no "object_use".
    EXPECT_TRUE(m_region->getTriggers().empty());

    // After the mask is cleared, a second use must add no drop and raise no flag event.
    treasure->clearNetEventMask();
    treasure->reactOnUse(1);
    EXPECT_EQ(1u, m_region->getDropItems().size());
    EXPECT_EQ(0, treasure->getNetEventMask());

    // After exactly 3000 ms the treasure is still active; one more millisecond makes it inactive
    // and raises the state bit.
    treasure->update(2000.0f);
    treasure->update(1000.0f);
    EXPECT_EQ(GameObject::STATE_ACTIVE, treasure->getState());
    treasure->update(1.0f);
    EXPECT_EQ(GameObject::STATE_INACTIVE, treasure->getState());
    EXPECT_TRUE(treasure->getNetEventMask() & GameObject::NETEVENT_STATE);
}

TEST_F(FixedObjectTest, AnEmptyTreasureStillOpens)
{
    Treasure* treasure = addTreasure(10, false);
    treasure->setFlag("glowing");
    std::set<std::string> flags = {"caller"};
    // getFlags adds to the given set without clearing it, and "glowing" set through setFlag does
    // not show up; "open" appears only once the treasure is opened.
    treasure->getFlags(flags);
    EXPECT_EQ((std::set<std::string>{"caller"}), flags);

    treasure->reactOnUse(1);
    treasure->update(3001.0f);
    EXPECT_TRUE(m_region->getDropItems().empty());
    EXPECT_EQ(GameObject::STATE_INACTIVE, treasure->getState());
    treasure->getFlags(flags);
    EXPECT_EQ((std::set<std::string>{"caller", "open"}), flags);
}

TEST_F(FixedObjectTest, PlayersWithinTenUnitsLearnAWaypoint)
{
    Waypoint* waypoint = addWaypoint();
    EXPECT_EQ("waypoint", waypoint->getSubtype());
    EXPECT_EQ(Vector(2.4f, 2.2f), waypoint->getShape()->m_extent);
    // "near" sits exactly ten units away and "far" eleven, so the border of ten counts as within
    // range.
    Player* near = addPlayer(1, 30.0f, 20.0f);
    Player* far = addPlayer(2, 20.0f, 31.0f);
    // In no party: nobody shares a waypoint with it.
    World::getWorld()->getParty(0)->removeMember(far->getId());
    far->setFraction(-1);
    waypoint->clearNetEventMask();

    waypoint->update(10.0f);
    EXPECT_TRUE(waypoint->isActive());
    EXPECT_EQ(Waypoint::NETEVENT_ACTIVE, waypoint->getNetEventMask());
    waypoint->clearNetEventMask();
    // Activation happens once: a second update raises no event.
    waypoint->update(10.0f);
    EXPECT_EQ(0, waypoint->getNetEventMask());
    EXPECT_EQ(std::set<short>{1}, near->getKnownWaypoints());
    EXPECT_TRUE(far->getKnownWaypoints().empty());

    waypoint->setFlag("marked");
    std::set<std::string> flags = {"caller"};
    waypoint->getFlags(flags);
    // Unlike the treasure, the waypoint's getFlags drops "caller" from the set it is given and
    // keeps the flag set with setFlag.
    EXPECT_EQ((std::set<std::string>{"active", "marked"}), flags);

    waypoint->reactOnUse(1);
    EXPECT_TRUE(near->isUsingWaypoint());
}

TEST_F(FixedObjectTest, OnAClientAWaypointWaitsForTheServer)
{
    // A client world with its own region; the same steps as on the server change nothing here.
    World::createWorld(false, 0, true, 1);
    m_region = new Region(16, 16, 1, "testregion");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(m_region));
    Waypoint* waypoint = addWaypoint();
    Player* player = addPlayer(1, 21.0f, 20.0f);
    waypoint->update(10.0f);
    waypoint->reactOnUse(1);
    EXPECT_FALSE(waypoint->isActive());
    EXPECT_TRUE(player->getKnownWaypoints().empty());
    EXPECT_FALSE(player->isUsingWaypoint());
}

TEST_F(FixedObjectTest, ASpawnpointCreatesItsGroupOnceWhenAPlayerComesNear)
{
    registerTestMonsters();
    registerTestMonsterType("goblin");
    MonsterGroup* pack = new MonsterGroup;
    pack->m_subgroups.push_back(MonsterGroup::SubGroup{"goblin", 2, 1.0f});
    ObjectFactory::registerMonsterGroup("pack", pack);
    // Ids far above those the World's counter hands to the monsters.
    Spawnpoint* spawnpoint = new Spawnpoint("pack", 900005);
    ASSERT_TRUE(m_region->insertObject(spawnpoint, 10.0f, 10.0f));
    EXPECT_EQ(GameObject::LAYER_SPAWNPOINT, spawnpoint->getLayer());
    // At (60, 60) the player is too far away, so 5000 ms spawn nothing and the region holds only
    // the spawnpoint and the player.
    Player* player = addPlayer(900001, 60.0f, 60.0f);

    spawnpoint->update(5000.0f);
    EXPECT_EQ(2u, m_region->getObjects().size());
    // At (40, 30) the player is near enough: the group's two goblins appear, and even a long
    // further update adds no more.
    m_region->moveObject(player, 40.0f, 30.0f);
    spawnpoint->update(10.0f);
    EXPECT_EQ(4u, m_region->getObjects().size());
    spawnpoint->update(100000.0f);
    EXPECT_EQ(4u, m_region->getObjects().size());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST_F(FixedObjectTest, OpenedAndActiveCrossRecordsAndNetEvents)
{
    TreasureData data;
    data.m_subtype = "chest";
    Treasure treasure(10, data);
    // This treasure is in no region, and use still opens it.
    treasure.reactOnUse(0);
    Waypoint* waypoint = addWaypoint();
    addPlayer(1, 21.0f, 20.0f);
    waypoint->update(10.0f);
    ASSERT_TRUE(treasure.isOpened());
    ASSERT_TRUE(waypoint->isActive());

    Treasure treasureRecord(10, data);
    Treasure treasureEvent(10, data);
    Waypoint waypointRecord(30);
    Waypoint waypointEvent(30);
    std::stringstream stream;
    StdStreamConv out(&stream);
    // Each net event names the mask bit and the object id that its target reads back.
    NetEvent treasureChange(NetEvent::OBJECT_CHANGED, WorldObject::NETEVENT_FLAGS, 10);
    NetEvent waypointChange(NetEvent::OBJECT_CHANGED, Waypoint::NETEVENT_ACTIVE, 30);
    treasure.toString(&out);
    waypoint->toString(&out);
    treasure.writeNetEvent(&treasureChange, &out);
    waypoint->writeNetEvent(&waypointChange, &out);

    StdStreamConv in(&stream);
    // readHead takes the type, subtype and id written at the start of each record before
    // fromString reads the rest.
    readHead(in);
    treasureRecord.fromString(&in);
    readHead(in);
    waypointRecord.fromString(&in);
    treasureEvent.processNetEvent(&treasureChange, &in);
    waypointEvent.processNetEvent(&waypointChange, &in);
    EXPECT_TRUE(treasureRecord.isOpened());
    EXPECT_TRUE(waypointRecord.isActive());
    EXPECT_TRUE(treasureEvent.isOpened());
    EXPECT_TRUE(waypointEvent.isActive());
}

TEST_F(FixedObjectTest, TheXmlWriterSetsLayerAndGeometry)
{
    struct Case
    {
        const char* description;
        short layer;
        Shape shape;
        const char* layerName;
        const char* shapeName;
        const char* present[2];
        const char* absent[2];
    };
    Shape rect;
    rect.m_type = Shape::RECT;
    rect.m_extent = Vector(1.5f, 0.25f);
    // The existing element has layer "KEEP" and a Geometry child with stale "extent_x", "radius"
    // and shape "OTHER". Each case expects the child to be reused rather than duplicated, its
    // shape overwritten, the attributes of the other shape removed and no "x" written. Layer 16
    // has no name, so "KEEP" is left as it was.
    const Case cases[] = {
        {"circle",
         GameObject::LAYER_BASE,
         circle(3.0f, 4.0f, 0.75f),
         "BASE",
         "CIRCLE",
         {"radius", "radius"},
         {"extent_x", "extent_y"}},
        {"rectangle", GameObject::LAYER_NORMAL, rect, "NORMAL", "RECT", {"extent_x", "extent_y"}, {"radius", "radius"}},
        {"odd layer", 16, rect, "KEEP", "RECT", {"extent_x", "extent_y"}, {"radius", "radius"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        TiXmlElement object("Object");
        object.SetAttribute("layer", "KEEP");
        TiXmlElement geometry("Geometry");
        geometry.SetAttribute("extent_x", "9");
        geometry.SetAttribute("radius", "9");
        geometry.SetAttribute("shape", "OTHER");
        object.InsertEndChild(geometry);
        FixedObjectData data;
        data.m_layer = c.layer;
        data.m_shape = c.shape;

        data.writeToXML(&object);

        EXPECT_STREQ(c.layerName, object.Attribute("layer"));
        const TiXmlElement* written = object.FirstChildElement("Geometry");
        ASSERT_NE(nullptr, written);
        EXPECT_EQ(nullptr, written->NextSiblingElement());
        EXPECT_STREQ(c.shapeName, written->Attribute("shape"));
        for (const char* name : c.present)
            EXPECT_NE(nullptr, written->Attribute(name)) << name;
        for (const char* name : c.absent)
            EXPECT_EQ(nullptr, written->Attribute(name)) << name;
        double value = 0.0;
        written->QueryDoubleAttribute(c.present[0], &value);
        // The first present attribute holds the circle's radius 0.75 or the rectangle's extent_x
        // 1.5.
        EXPECT_DOUBLE_EQ(c.shape.m_type == Shape::CIRCLE ? 0.75 : 1.5, value);
        EXPECT_EQ(nullptr, written->Attribute("x"));
    }

    // A fresh element gets a Geometry child; a node that is no element is left alone.
    TiXmlElement bare("Object");
    FixedObjectData data;
    data.m_shape = circle(0.0f, 0.0f, 2.0f);
    data.writeToXML(&bare);
    ASSERT_NE(nullptr, bare.FirstChildElement("Geometry"));
    EXPECT_STREQ("CIRCLE", bare.FirstChildElement("Geometry")->Attribute("shape"));
    TiXmlText text("words");
    data.writeToXML(&text);
    data.writeToXML(nullptr);
}
