/*
 * Tests how a region makes objects from type names, environment-dependent templates, object
 * groups, monster groups and stream records. SetUp registers a fixed "rock", the monster types
 * "goblin" and "test", and two templates whose subtype depends on the environment under the
 * position. TearDown resets the factory so each test registers the same names afresh. Most tests
 * create something, then check the returned id, the object's state, the log text and the raised
 * triggers. Many also run regioncheck::isConsistent to confirm that every index of the region
 * agrees afterwards.
 */
#include "region.h"

#include "dialogue.h"
#include "dropitem.h"
#include "fixedobject.h"
#include "item.h"
#include "itemfactory.h"
#include "objectfactory.h"
#include "projectile.h"
#include "random.h"
#include "regioncheck.h"
#include "regiondata.h"
#include "stdstreamconv.h"
#include "worldtestutil.h"

#include <memory>
#include <sstream>

using namespace worldtest;

namespace
{
class RegionCreateTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Clearing right after the base setup means triggerTypes() in each test lists only the
        // triggers that test raised.
        clearTriggers();
        FixedObjectData rock;
        rock.m_layer = GameObject::LAYER_NORMAL;
        rock.m_shape.m_type = Shape::CIRCLE;
        rock.m_shape.m_radius = 0.5f;
        // The data carries an angle of 1, yet FixedObjectsFromDataFaceAngleZero expects a created
        // rock to face 0, so this value is not what placement uses.
        rock.m_shape.m_angle = 1.0f;
        ObjectFactory::registerFixedObject("rock", new FixedObjectData(rock));
        registerTestMonsterType("goblin");
        registerTestMonsterType("test");
        registerTestMonsters();
        // In the meadow "$stone" names "rock"; in the desert it names "notype", which has no
        // registered data, so a desert stone yields id 0.
        ObjectTemplate* stone = new ObjectTemplate;
        stone->addObject("meadow", "rock");
        stone->addObject("desert", "notype");
        ObjectFactory::registerObjectTemplate("$stone", stone);
        // "$bush" lists only the desert, so asking for it in the meadow finds no subtype and logs
        // that.
        ObjectTemplate* bush = new ObjectTemplate;
        bush->addObject("desert", "rock");
        ObjectFactory::registerObjectTemplate("$bush", bush);
    }

    void TearDown() override
    {
        // Without this reset, the next test's SetUp would register "rock", the templates and the
        // groups a second time.
        ObjectFactory::reset();
        WorldFixture::TearDown();
    }

    /// Two environments over a height map of 0.5 everywhere but two cells.
    void setEnvironments()
    {
        // Each key is an upper height bound. Height 0.5 passes 0.3 and stops at 0.7 (desert), and
        // 0.2 stops at 0.3 (meadow). The tests show 0.9, above every key, still gives desert.
        m_region->getEnvironments()[0.3f] = "meadow";
        m_region->getEnvironments()[0.7f] = "desert";
        m_region->getHeight().fill(0.5f);
        m_region->getHeight()(1, 0) = 0.2f;
        m_region->getHeight()(2, 0) = 0.9f;
    }

    const WorldObject* object(int id) { return m_region->getObject(id); }
};
} // namespace

// At four units a cell, x of 2, 6 and 10 fall in cells 0, 1 and 2; y of 1 stays in row 0 for every
// case.
TEST_F(RegionCreateTest, TheEnvironmentIsTheFirstThresholdAboveTheHeight)
{
    setEnvironments();
    struct Case
    {
        float x;
        const char* environment;
    };
    // Cells 0, 1 and 2 hold the heights 0.5, 0.2 and 0.9; off the map counts the nearest cell.
    const Case cases[] = {{2.0f, "desert"}, {6.0f, "meadow"}, {10.0f, "desert"}, {-3.0f, "desert"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.environment, m_region->getEnvironment(c.x, 1.0f)) << c.x;

    // With the threshold map emptied, the lookup returns an empty name and logs an error instead
    // of throwing.
    m_region->getEnvironments().clear();
    LogCapture log;
    EXPECT_EQ("", m_region->getEnvironment(2.0f, 1.0f));
    EXPECT_TRUE(log.contains("no environments defined"));
}

TEST_F(RegionCreateTest, CreatedObjectsTakeTheStateTheyAreGiven)
{
    struct Case
    {
        const char* type;
        int state;
        int expected;
    };
    // The same requested state gives different results by kind: the rock becomes inactive or
    // static, while the goblin is active for both codes and dead only for 3.
    const Case cases[] = {
        {"rock", 31, GameObject::STATE_INACTIVE}, {"goblin", 31, GameObject::STATE_ACTIVE},
        {"rock", 30, GameObject::STATE_STATIC},   {"goblin", 30, GameObject::STATE_ACTIVE},
        {"goblin", 3, GameObject::STATE_DEAD},
    };
    // Each object is placed four units right of the last, so no two overlap and none is refused
    // for its place.
    float x = 4.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.state));
        int id = m_region->createObject(c.type, x, 10.0f, 0.5f, 1.5f, c.state);
        x += 4.0f;
        ASSERT_NE(0, id);
        EXPECT_EQ(c.expected, object(id)->getState());
        // The height argument is kept as given, whatever the kind.
        EXPECT_EQ(1.5f, object(id)->getHeight());
    }
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST_F(RegionCreateTest, ObjectsThatCannotBeMadeOrPlacedGiveNoId)
{
    setEnvironments();
    LogCapture log;
    struct Case
    {
        const char* type;
        float x;
        const char* message;
    };
    const Case cases[] = {
        {"$stone", 10.0f, ""},                                     // "notype" in the desert
        {"$bush", 6.0f, "no subtype found for generictype $bush"}, // nothing listed for the meadow
        {"$tree", 6.0f, "no base type for subtype tree"},          // an unknown template is its bare name
        {"cloud", 6.0f, "no base type for subtype cloud"},
        {"goblin", 100.0f, "insertion of object goblin:"},
    };
    for (const Case& c : cases)
    {
        // Every case yields id 0; the message names the reason, and the desert stone expects no
        // particular text.
        EXPECT_EQ(0, m_region->createObject(c.type, c.x, 1.0f, 0.0f, 0.0f, 30)) << c.type;
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
    // The refused goblin is gone from every map.
    EXPECT_TRUE(m_region->getObjects().empty());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    // At x = 6 the height is 0.2, the meadow, where "$stone" resolves to "rock", so the same
    // template that failed in the desert succeeds here.
    EXPECT_NE(0, m_region->createObject("$stone", 6.0f, 1.0f, 0.0f, 0.0f, 30));
}

TEST_F(RegionCreateTest, FixedObjectsFromDataFaceAngleZero)
{
    int id = m_region->createObject("rock", 10.0f, 10.0f, 0.0f, 0.0f, 30);
    EXPECT_EQ(0.0f, object(id)->getAngle());
    EXPECT_EQ("FIXED_OBJECT", object(id)->getType());
    // A fixed object made from data carries no interaction flags.
    EXPECT_EQ(0, static_cast<const WorldObject*>(object(id))->getInteractionFlags());
}

TEST_F(RegionCreateTest, ANamedObjectGroupRaisesCreateTemplate)
{
    ObjectGroup camp;
    camp.m_shape.m_type = Shape::RECT;
    camp.m_shape.m_extent = Vector(4.0f, 2.0f);
    GroupObject chief;
    chief.m_subtype = "goblin";
    chief.m_name = "chief";
    chief.m_center = Vector(2.0f, 0.0f);
    GroupObject ghost;
    ghost.m_subtype = "ghost";
    ghost.m_name = "ghost";
    GroupObject never = chief;
    never.m_name = "";
    never.m_probability = 0.0f;
    // "ghost" has no registered type, and "never" has probability 0 and no name, so only "chief"
    // can appear in the region.
    camp.m_objects = {chief, ghost, never};
    camp.m_locations["fire"] = Vector(0.0f, 1.0f);
    camp.m_areas["tents"] = circle(1.0f, 0.0f, 2.0f);
    ObjectFactory::registerObjectGroup("camp", new ObjectGroup(camp));
    // Roughly pi over two, a quarter turn.
    const float quarter = 1.5707963f;

    m_region->createObjectGroup("camp", 20.0f, 30.0f, quarter, "north", 30);

    int chiefId = m_region->getIdByNameRef("chief");
    ASSERT_NE(0, chiefId);
    // Turned by a quarter: (2, 0) lies at (0, 2) from the centre.
    EXPECT_NEAR(20.0f, object(chiefId)->getPosition().m_x, 1e-4);
    EXPECT_NEAR(32.0f, object(chiefId)->getPosition().m_y, 1e-4);
    EXPECT_EQ(GameObject::STATE_ACTIVE, object(chiefId)->getState());
    // Only the chief exists: the ghost fails to be made and "never" is skipped by its zero
    // probability.
    EXPECT_EQ(1u, m_region->getObjects().size());
    // A named entry that could not be made is registered all the same.
    EXPECT_EQ(0, m_region->getIdByNameRef("ghost"));
    // The group's own centre and area, and every location and area it lists, are registered under
    // the given name followed by a colon.
    EXPECT_TRUE(m_region->hasLocation("north:center"));
    // "fire" at (0, 1) turns to (-1, 0), and the group centre (20, 30) moves it to x = 19.
    EXPECT_NEAR(19.0f, m_region->getLocation("north:fire").m_x, 1e-4);
    EXPECT_NEAR(quarter, m_region->getArea("north:area").m_angle, 1e-6);
    // The tents circle is centred at (1, 0), which turns to (0, 1) and so lands at y = 31.
    EXPECT_NEAR(31.0f, m_region->getArea("north:tents").m_center.m_y, 1e-4);

    // Each created unit raises its own trigger first; the template trigger comes last.
    ASSERT_EQ((std::vector<std::string>{"create_unit", "create_template"}), triggerTypes());
    Trigger* trigger = m_region->getTriggers().back().get();
    // Running the trigger's Lua variables fills the table "trigger", which luaValue then reads
    // back as one joined string.
    EventSystem::doString(trigger->getLuaVariables().c_str());
    EXPECT_EQ("camp north 20 30 " + std::to_string(chiefId) + " 19",
              luaValue("trigger.templname .. ' ' .. trigger.name .. ' ' .. trigger.position[1] .. ' ' .. "
                       "trigger.position[2] .. ' ' .. trigger.chief .. ' ' .. trigger.fire[1]"));
}

TEST_F(RegionCreateTest, AnUnnamedGroupWithLocationsStillRaisesCreateTemplate)
{
    ObjectGroup well;
    well.m_locations["bucket"] = Vector(1.0f, 0.0f);
    ObjectFactory::registerObjectGroup("well", new ObjectGroup(well));
    ObjectFactory::registerObjectGroup("empty", new ObjectGroup);

    // A group with no name, objects or locations raises no trigger at all.
    m_region->createObjectGroup("empty", 10.0f, 10.0f, 0.0f, "", 30);
    EXPECT_TRUE(m_region->getTriggers().empty());
    m_region->createObjectGroup("well", 10.0f, 10.0f, 0.0f, "", 30);

    EXPECT_EQ((std::vector<std::string>{"create_template"}), triggerTypes());
    // With an empty name the keys become ":center" and ":area", while the group's own location
    // keeps its bare name "bucket".
    EXPECT_TRUE(m_region->hasLocation(":center"));
    EXPECT_EQ(1u, m_region->getAreas().count(":area"));
    EXPECT_TRUE(m_region->hasLocation("bucket"));

    LogCapture log;
    // An unregistered group name only logs, and creates nothing.
    m_region->createObjectGroup("castle", 10.0f, 10.0f, 0.0f, "", 30);
    EXPECT_TRUE(log.contains("object group template castle not found"));
}

TEST_F(RegionCreateTest, MonsterGroupsSpreadAroundTheirCentre)
{
    MonsterGroup pack;
    pack.m_subgroups.push_back(MonsterGroup::SubGroup{"goblin", 4, 1.0f});
    // The second subgroup has 0 in its last field and adds no goblins, so four ids come back in
    // all.
    pack.m_subgroups.push_back(MonsterGroup::SubGroup{"goblin", 3, 0.0f});
    ObjectFactory::registerMonsterGroup("pack", new MonsterGroup(pack));
    // A fixed seed makes the spread positions repeatable from run to run.
    Random::srand(5);

    std::list<int> ids;
    m_region->createMonsterGroup("pack", 30.0f, 30.0f, 3.0f, &ids);

    EXPECT_EQ(4u, ids.size());
    EXPECT_EQ(4u, m_region->getObjects().size());
    for (int id : ids)
        EXPECT_LE(object(id)->getPosition().distanceTo(Vector(30.0f, 30.0f)), 3.0f + 1.5f) << id;
}

TEST_F(RegionCreateTest, ARecordOfAnIdPresentReplacesTheOldObject)
{
    // The live object sits at (10, 10); the record for the same id 50 carries the position (20,
    // 20).
    add(new TestObject(50, "MONSTER"), 10.0f, 10.0f);
    TestObject record(50, "MONSTER");
    record.setPosition(20.0f, 20.0f);
    std::stringstream stream;
    StdStreamConv out(&stream);
    record.toString(&out);

    StdStreamConv in(&stream);
    LogCapture log;
    // Reading the record succeeds: the old object with id 50 is replaced, a message is logged, and
    // only one object remains.
    ASSERT_TRUE(m_region->createObjectFromString(&in, {}));
    EXPECT_TRUE(log.contains("Object 50 already exists"));
    EXPECT_EQ(Vector(20.0f, 20.0f), m_region->getObject(50)->getPosition());
    EXPECT_EQ(1u, m_region->getObjects().size());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST_F(RegionCreateTest, RecordsOfUnknownKindsAreRefused)
{
    TestObject ghost(60, "GHOST");
    TestObject player(61, "PLAYER");
    // Neither a GHOST nor a PLAYER record can be made from a stream; both are refused with the
    // same log text.
    for (TestObject* record : {&ghost, &player})
    {
        std::stringstream stream;
        StdStreamConv out(&stream);
        record->toString(&out);
        StdStreamConv in(&stream);
        LogCapture log;
        EXPECT_FALSE(m_region->createObjectFromString(&in, {}));
        EXPECT_TRUE(log.contains("failed to create Object test"));
    }
    EXPECT_TRUE(m_region->getObjects().empty());
}

TEST_F(RegionCreateTest, ProjectileAndDropItemRecordsReplaceWhatTheyFind)
{
    // The live projectile with id 70 sits at (5, 5), while its record holds (8, 9) and a speed.
    ProjectileData bolt = projectileKind("bolt", "fly", 500.0f);
    ObjectFactory::registerProjectile("bolt", new ProjectileData(bolt));
    Projectile* first = ObjectFactory::createProjectile("bolt", 70);
    m_region->insertProjectile(first, 5.0f, 5.0f);
    Projectile record(bolt, 70);
    record.setPosition(8.0f, 9.0f);
    record.setSpeed(Vector(0.01f, 0.0f));

    // The record holds gold worth 30 under id 71; the live drop at (1, 1) holds gold worth 10
    // under the same id.
    DropItem dropRecord(ItemFactory::createGold(30, 71));
    dropRecord.setPosition(3.0f, 7.5f);

    std::stringstream stream;
    StdStreamConv out(&stream);
    record.toString(&out);
    dropRecord.toString(&out);
    Dialogue talk(1, "", 72);
    // The same dialogue, id 72, is written twice so that reading it back meets a duplicate.
    talk.toString(&out);
    talk.toString(&out);
    // This drop is made after the records are written and before they are read, so reading record
    // 71 finds that id already taken.
    ASSERT_TRUE(m_region->dropItem(ItemFactory::createGold(10, 71), 1.0f, 1.0f));

    StdStreamConv in(&stream);
    // All four records share one stream, so the reads must come in the order they were written.
    EXPECT_TRUE(m_region->createProjectileFromString(&in));
    m_region->createDropItemFromString(&in);
    m_region->createDialogueFromString(&in);
    m_region->createDialogueFromString(&in);

    ASSERT_NE(nullptr, m_region->getProjectile(70));
    EXPECT_EQ(Vector(8.0f, 9.0f), m_region->getProjectile(70)->getPosition());
    EXPECT_EQ(Vector(0.01f, 0.0f), m_region->getProjectile(70)->getSpeed());
    ASSERT_NE(nullptr, m_region->getDropItem(71));
    EXPECT_EQ(30, m_region->getDropItemItem(71)->m_price);
    // The second copy of dialogue 72 leaves a single dialogue, not two.
    EXPECT_EQ(1u, m_region->getDialogues().size());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}
