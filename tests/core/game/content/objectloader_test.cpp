/*
 * Tests the XML readers of ObjectLoader against fixture files under GAMEDATA_DIR and against small
 * documents parsed inline. Each test starts with a fresh event system that has the "velmora"
 * gettext domain pushed, and with a MappingServices recorder installed as the ClientServices.
 * TearDown takes these down in reverse order and resets the ObjectFactory registries, so no
 * registration leaks from one test into the next. The load helper captures warnings and errors
 * while a reader runs. Tests compare those log lines exactly, then read the registered records
 * back through ObjectFactory's getters.
 */
#include "objectloader.h"

#include "clientservices.h"
#include "event.h"
#include "eventsystem.h"
#include "fixedobject.h"
#include "logcapture.h"
#include "objectfactory.h"
#include "projectile.h"
#include "scriptobject.h"
#include "testdata.h"
#include "treasure.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

namespace
{
/// Records the graphic mappings the readers register.
class MappingServices : public ClientServices
{
public:
    // Keeps a pointer to the fixture's vector without owning it. The fixture's m_mappings outlives
    // the installed services because TearDown installs nullptr before the fixture is destroyed.
    explicit MappingServices(std::vector<std::string>* mappings) : m_mappings(mappings) {}
    void registerGraphicMapping(const std::string& objectType, const std::string& graphicType) override
    {
        // Each entry has the form "objectType=graphicType", e.g. "goblin=goblin.mesh". Tests can
        // then compare the whole ordered list of registrations in one expectation.
        m_mappings->push_back(objectType + "=" + graphicType);
    }

private:
    std::vector<std::string>* m_mappings;
};

class ObjectLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EventSystem::init();
        // The domain pushed here is popped in TearDown before cleanup. Names read while it is on
        // top carry it, which is why MonsterFiles expects getDomain() to be "velmora".
        EventSystem::pushGettextDomain("velmora");
        // Installed last, so every reader call in the test reports its graphic mappings into
        // m_mappings.
        ClientServices::install(new MappingServices(&m_mappings));
    }

    void TearDown() override
    {
        // Uninstalled first, so nothing run by the steps below can write into m_mappings.
        ClientServices::install(nullptr);
        // Clears the registered names and records. Exact lists such as
        // getRegisteredNames("monsters") then hold only what the current test loaded.
        ObjectFactory::reset();
        EventSystem::popGettextDomain();
        EventSystem::cleanup();
    }

    /// Reads a file and returns its log lines.
    std::vector<std::string> load(bool (*reader)(const std::string&), const std::string& file)
    {
        // Only warning and error levels are captured, so tests can compare the complete list
        // without informational noise. The capture stays open until lines() has been copied out.
        LogCapture log(LOGLEVEL_WARNING | LOGLEVEL_ERROR);
        // EXPECT rather than ASSERT: even if the read fails, the captured lines are still returned
        // so the caller can show them.
        EXPECT_TRUE(reader(GAMEDATA_DIR + file));
        return log.lines();
    }

    std::vector<std::string> m_mappings;
};

// Builds the expected warning lines for one file, in the given order, each as "[W] " +
// GAMEDATA_DIR + file + " : " + part. For example, warnings("a.xml", {"x"}) yields one line ending
// in "a.xml : x".
std::vector<std::string> warnings(const std::string& file, std::initializer_list<const char*> parts)
{
    std::vector<std::string> lines;
    for (const char* part : parts)
        lines.push_back("[W] " + GAMEDATA_DIR + file + " : " + part);
    return lines;
}

TEST_F(ObjectLoaderTest, MonsterFiles)
{
    std::vector<std::string> log = load(ObjectLoader::loadMonsterData, "monsters/monsters.xml");
    // The comparison is exact and ordered, so an extra warning, a missing one or a change in the
    // reader's order fails the test.
    EXPECT_EQ(warnings("monsters/monsters.xml",
                       {"resistance exceeds resistance cap", "unexpected element of <BasicAttributes>: Stray",
                        "unexpected element of <Monster>: Monster", "unexpected element of <MonsterGroup>: Leader"}),
              log);
    // No later warning names the file once it is read.
    EXPECT_EQ("", ObjectLoader::getCurrentFile());
    // Only goblin registers a graphic mapping from this file; rat adds none.
    EXPECT_EQ(std::vector<std::string>{"goblin=goblin.mesh"}, m_mappings);
    // The names are compared as an ordered vector, so the listing order is part of the
    // expectation.
    EXPECT_EQ((std::vector<std::string>{"goblin", "rat"}), ObjectFactory::getRegisteredNames("monsters"));
    EXPECT_EQ("MONSTER", ObjectFactory::getObjectType("rat"));

    const MonsterBasicData* goblin = ObjectFactory::getMonsterData("goblin");
    ASSERT_NE(nullptr, goblin);
    EXPECT_EQ("MONSTER", goblin->m_type);
    EXPECT_EQ("orc", goblin->m_race);
    EXPECT_EQ("MONSTER", goblin->m_fraction);
    EXPECT_EQ(GameObject::LAYER_AIR, goblin->m_layer);
    EXPECT_EQ("goblin", goblin->m_name.getRawText());
    EXPECT_EQ("velmora", goblin->m_name.getDomain());
    EXPECT_EQ("goblin_faces", goblin->m_emotionSet);
    EXPECT_EQ(0.5f, goblin->m_radius);
    // Only the sight range is given: shoot and action ranges follow it.
    const MonsterAIVars& ai = goblin->m_ai;
    // The six values are packed into one vector so that a failure prints them all together. In
    // order they are sight, shoot, action, random action probability, chase and warn range; with
    // only sight 10 given, they read 10, 10, 10, 0, 20, 4.
    EXPECT_EQ((std::vector<float>{10, 10, 10, 0, 20, 4}),
              (std::vector<float>{ai.m_sightRange, ai.m_shootRange, ai.m_actionRange, ai.m_randomActionProb,
                                  ai.m_chaseRange, ai.m_warnRange}));

    struct SlotCase
    {
        float pbig, pgold, pnothing;
        int minLevel, maxLevel, minGold, maxGold;
        float magicProb, magicPower;
    };
    // One row per drop slot. The last two rows are slots the file leaves alone: every level and
    // gold bound is -1, magic probability is 0 and magic power is 1.
    const SlotCase slots[] = {
        {0.5f, 0.25f, 0.25f, 0, 0, 1, 1, 0.0f, 0.0f},
        {0.5f, 0.5f, -1.0f, 2, 5, 3, 9, 0.1f, 2.0f},
        {0.0f, 0.0f, 0.0f, -1, -1, -1, -1, 0.0f, 1.0f}, // no child: a new slot
        {0.0f, 0.0f, 0.0f, -1, -1, -1, -1, 0.0f, 1.0f},
    };
    // The loop covers exactly the four rows of slots. Streaming i into each check names the
    // failing slot.
    for (int i = 0; i < 4; ++i)
    {
        const DropSlot& slot = goblin->m_dropSlots[i];
        const SlotCase& c = slots[i];
        EXPECT_EQ(c.pbig, slot.m_pbig) << i;
        EXPECT_EQ(c.pgold, slot.m_pgold) << i;
        // pnothing and magicProb are compared with a tolerance; the other fields must match
        // exactly.
        EXPECT_FLOAT_EQ(c.pnothing, slot.m_pnothing) << i;
        EXPECT_EQ(c.minLevel, slot.m_minLevel) << i;
        EXPECT_EQ(c.maxLevel, slot.m_maxLevel) << i;
        EXPECT_EQ(c.minGold, slot.m_minGold) << i;
        EXPECT_EQ(c.maxGold, slot.m_maxGold) << i;
        EXPECT_FLOAT_EQ(c.magicProb, slot.m_magicProb) << i;
        EXPECT_EQ(c.magicPower, slot.m_magicPower) << i;
    }

    const BaseAttributes& basic = goblin->m_baseAttributes;
    EXPECT_EQ(44, basic.m_level); // 300 in 8 bits
    EXPECT_EQ(40.0f, basic.m_maxHealth);
    EXPECT_EQ(1, basic.m_attack);
    EXPECT_EQ(2000, basic.m_walkSpeed);
    EXPECT_EQ(70, basic.m_resistances[DAMAGE_FIRE]);
    EXPECT_EQ(70, basic.m_resistancesCap[DAMAGE_FIRE]);
    EXPECT_EQ(50, basic.m_resistancesCap[DAMAGE_ICE]);
    EXPECT_EQ(50, basic.m_resistancesCap[DAMAGE_PHYSICAL]);
    EXPECT_EQ(0x2, basic.m_immunity); // "sleepy" names no status
    EXPECT_EQ(0u, basic.m_specialFlags);
    // Two abilities are expected: "attack", whose unset fields read -1 and whose random rating is
    // 0.01, and one stored under the empty name, checked below for timer 2.
    ASSERT_EQ(2u, basic.m_abilities.size());
    EXPECT_EQ(1000.0f, basic.m_abilities.at("attack").m_time);
    EXPECT_EQ(-1, basic.m_abilities.at("attack").m_timerNr);
    EXPECT_EQ(-1.0f, basic.m_abilities.at("attack").m_timerValue);
    EXPECT_EQ(-1.0f, basic.m_abilities.at("attack").m_allTargetRatingRange);
    EXPECT_EQ(0.01f, basic.m_abilities.at("attack").m_randomRating);
    EXPECT_EQ(2, basic.m_abilities.at("").m_timerNr);

    const MonsterBasicData* rat = ObjectFactory::getMonsterData("rat");
    EXPECT_EQ("Big rat", rat->m_name.getRawText());
    EXPECT_EQ("vermin", rat->m_fraction);
    EXPECT_EQ(GameObject::LAYER_NORMAL, rat->m_layer);
    EXPECT_EQ(12.0f, rat->m_ai.m_sightRange);

    const MonsterGroup* pack = ObjectFactory::getMonsterGroup("pack");
    ASSERT_EQ(2u, pack->m_subgroups.size());
    // Subgroups keep file order: the front one has three members at probability 0.5, the back one
    // has one member at 1.0.
    EXPECT_EQ(3, pack->m_subgroups.front().m_number);
    EXPECT_EQ(0.5f, pack->m_subgroups.front().m_prob);
    EXPECT_EQ(1, pack->m_subgroups.back().m_number);
    EXPECT_EQ(1.0f, pack->m_subgroups.back().m_prob);

    const EmotionSet* faces = ObjectFactory::getEmotionSet("goblin_faces");
    ASSERT_NE(nullptr, faces);
    EXPECT_EQ("g_angry2", faces->getImage("angry"));
    // "sad" is given no image of its own here and comes back as "g_neutral", while "angry" maps to
    // "g_angry2".
    EXPECT_EQ("g_neutral", faces->getImage("sad"));
}

TEST_F(ObjectLoaderTest, AMonsterSubgroupBeyondTheLimitIsRefused)
{
    TiXmlDocument doc;
    // The three subgroups probe the bounds of number. 100000 lies above the limit of 50, 50 sits
    // on it and -1 lies below 0, so only the middle one may be kept.
    doc.Parse("<Monsters><MonsterGroup name=\"horde\"><SubGroup subtype=\"goblin\" number=\"100000\"/>"
              "<SubGroup subtype=\"goblin\" number=\"50\"/><SubGroup subtype=\"rat\" number=\"-1\"/>"
              "</MonsterGroup></Monsters>");
    LogCapture log;
    // The whole document is passed, with false as the second argument. The test below passes true
    // for a single edited monster and expects no log output at all.
    ObjectLoader::loadMonster(&doc, false);
    EXPECT_TRUE(log.contains("<SubGroup> with number=\"100000\" refused: it must be from 0 to 50")) << log.text();
    EXPECT_TRUE(log.contains("number=\"-1\"")) << log.text();
    const MonsterGroup* horde = ObjectFactory::getMonsterGroup("horde");
    ASSERT_NE(nullptr, horde);
    ASSERT_EQ(1u, horde->m_subgroups.size());
    EXPECT_EQ(50, horde->m_subgroups.front().m_number);
}

TEST_F(ObjectLoaderTest, AMonsterFileReadTwiceReplacesItsTypesAndRefusesItsGroups)
{
    load(ObjectLoader::loadMonsterData, "monsters/monsters.xml");
    std::vector<std::string> log = load(ObjectLoader::loadMonsterData, "monsters/monsters.xml");
    // Each expected line is searched for anywhere in the log rather than compared in order,
    // because the second read also repeats the file's element warnings.
    std::vector<std::string> expected = {
        "[W] Duplicate Monster type goblin. Replacing data.",
        "[W] Duplicate Monster type rat. Replacing data.",
        "[E] Monster group with name pack already exists",
        "[E] Emotionset with name goblin_faces already exists",
    };
    for (const std::string& line : expected)
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), line)) << line;

    // The editor's single edited monster is read silently.
    TiXmlDocument doc;
    // A lone <Monster> element is the root here, not wrapped in <Monsters>.
    doc.Parse("<Monster subtype=\"rat\" name=\"Edited rat\"/>");
    LogCapture quiet;
    // With true, rat is replaced without a "Duplicate Monster type" warning, and its name still
    // changes to "Edited rat".
    ObjectLoader::loadMonster(doc.RootElement(), true);
    EXPECT_EQ("", quiet.text());
    EXPECT_EQ("Edited rat", ObjectFactory::getMonsterData("rat")->m_name.getRawText());
}

TEST_F(ObjectLoaderTest, PlayerClassFiles)
{
    std::vector<std::string> log = load(ObjectLoader::loadPlayerData, "playerclasses/classes.xml");
    EXPECT_EQ(warnings("playerclasses/classes.xml", {"unexpected element of <LearnableAbility>: Stray",
                                                     "unexpected element of <PlayerClass>: Weapon"}),
              log);
    const PlayerBasicData* warrior = ObjectFactory::getPlayerBasicData("warrior");
    ASSERT_NE(nullptr, warrior);
    EXPECT_EQ("Warrior", warrior->m_name);
    EXPECT_EQ("mage", ObjectFactory::getPlayerBasicData("mage")->m_name);
    EXPECT_EQ("PLAYER", ObjectFactory::getObjectType("mage"));
    EXPECT_EQ(200.0f, warrior->m_baseAttributes.m_maxHealth);
    EXPECT_EQ("bash", warrior->m_basicAbility);
    EXPECT_EQ((std::list<std::string>{"warrior", "fighter"}), warrior->m_itemRequirementTags);
    EXPECT_EQ((std::list<std::string>{"short_sword", "leather_armor"}), warrior->m_startItems);
    EXPECT_EQ("Rage", warrior->m_tabNames[2]);

    ASSERT_EQ(3u, warrior->m_learnableAbilities.size());
    std::vector<std::string> types;
    for (const auto& entry : warrior->m_learnableAbilities)
    {
        // m_learnableAbilities is keyed by ability id, and each key must equal the stored m_id.
        // The "bash" type appears twice, under ids 0 and 2.
        EXPECT_EQ(entry.first, entry.second.m_id);
        types.push_back(std::to_string(entry.first) + entry.second.m_type);
    }
    EXPECT_EQ((std::vector<std::string>{"0bash", "1charge", "2bash"}), types);
    const LearnableAbility& bash = warrior->m_learnableAbilities.at(0);
    EXPECT_EQ(1, bash.m_skilltreeTab);
    EXPECT_EQ(0.5f, bash.m_skilltreePosX);
    EXPECT_EQ(0.25f, bash.m_skilltreePosY);
    EXPECT_EQ(2, bash.m_requiredLevel);
    EXPECT_EQ("bash.png", bash.m_image);
    EXPECT_EQ(std::list<std::string>{"bash"}, warrior->m_learnableAbilities.at(1).m_requiredAbilities);

    std::list<PlayerLook> looks;
    ObjectFactory::getPlayerLooks("warrior", looks);
    std::vector<std::string> genders;
    // Each look becomes its name followed by its gender number; "fair" is the only look that reads
    // 2.
    for (const PlayerLook& look : looks)
        genders.push_back(look.m_name + std::to_string(look.m_gender));
    // Only "female" and "FEMALE" make a female look.
    EXPECT_EQ((std::vector<std::string>{"plain1", "fair2", "odd1"}), genders);
    const PlayerLook* plain = ObjectFactory::getPlayerLook("warrior", "plain");
    EXPECT_EQ("w_m", plain->m_renderInfo);
    EXPECT_EQ("w_faces", plain->m_emotionSet);
    EXPECT_EQ("short", plain->m_hair);
    EXPECT_EQ("_m", plain->m_itemSuffix);

    // Reading the classes again replaces them and their looks.
    log = load(ObjectLoader::loadPlayerData, "playerclasses/classes.xml");
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "[W] Duplicate player type warrior. Replacing data."));
    looks.clear();
    ObjectFactory::getPlayerLooks("warrior", looks);
    // Three looks, not six: reading the file again replaces the class's looks instead of adding to
    // them.
    EXPECT_EQ(3u, looks.size());
}

TEST_F(ObjectLoaderTest, ObjectFiles)
{
    std::vector<std::string> log = load(ObjectLoader::loadObjectData, "objects/objects.xml");
    EXPECT_EQ(warnings("objects/objects.xml",
                       {"unexpected element of <Object>: Event", "unexpected element of <Event>: Stray",
                        "unexpected element of <Object>: Flags"}),
              log);
    // Mappings arrive in file order: the tree's mesh first, then the altar's render info.
    EXPECT_EQ((std::vector<std::string>{"tree=tree.mesh", "altar=altar_ri"}), m_mappings);

    struct ShapeCase
    {
        const char* subtype;
        short layer;
        Shape::ShapeType type;
        Vector extent;
        float radius;
    };
    // tree must be a 1 by 2 rectangle on the base layer. bush is expected as a circle with zero
    // radius and zero extent on the normal layer.
    const ShapeCase fixed[] = {
        {"tree", GameObject::LAYER_BASE, Shape::RECT, Vector(1.0f, 2.0f), 0.0f},
        {"bush", GameObject::LAYER_NORMAL, Shape::CIRCLE, Vector(), 0.0f}, // only "RECT" makes a rectangle
    };
    for (const ShapeCase& c : fixed)
    {
        const FixedObjectData* data = ObjectFactory::getFixedObjectData(c.subtype);
        ASSERT_NE(nullptr, data) << c.subtype;
        EXPECT_EQ(c.layer, data->m_layer) << c.subtype;
        EXPECT_EQ(c.type, data->m_shape.m_type) << c.subtype;
        EXPECT_EQ(c.extent, data->m_shape.m_extent) << c.subtype;
        EXPECT_EQ(c.radius, data->m_shape.m_radius) << c.subtype;
    }

    // The third argument becomes the new object's id. The unique_ptr frees the object when the
    // test ends.
    std::unique_ptr<WorldObject> altarObject(ObjectFactory::createObject("SCRIPTOBJECT", "altar", 5));
    // dynamic_cast confirms that the factory built a ScriptObject for "altar"; any other class
    // gives nullptr and stops the test.
    ScriptObject* altar = dynamic_cast<ScriptObject*>(altarObject.get());
    ASSERT_NE(nullptr, altar);
    EXPECT_EQ(GameObject::LAYER_NOCOLLISION, altar->getLayer());
    EXPECT_EQ("altar_ri", altar->getRenderInfo());
    EXPECT_EQ(6, altar->getInteractionFlags()); // usable, exactly picked
    std::unique_ptr<WorldObject> door(ObjectFactory::createObject("SCRIPTOBJECT", "door", 6));
    EXPECT_EQ(3, door->getInteractionFlags()); // collision on, usable off, "maybe" leaves picking

    std::unique_ptr<WorldObject> chestObject(ObjectFactory::createObject("TREASURE", "chest", 7));
    ASSERT_NE(nullptr, chestObject);
    EXPECT_EQ("chest", chestObject->getSubtype());
    EXPECT_EQ(GameObject::LAYER_NORMAL, chestObject->getLayer());
}

TEST_F(ObjectLoaderTest, ScriptObjectEventsKeepFileOrderAndTheirCode)
{
    load(ObjectLoader::loadObjectData, "objects/objects.xml");
    std::unique_ptr<WorldObject> made(ObjectFactory::createObject("SCRIPTOBJECT", "altar", 5));
    ScriptObject* altar = dynamic_cast<ScriptObject*>(made.get());
    ASSERT_NE(nullptr, altar);
    std::vector<std::string> events;
    // Each event is encoded as its trigger name, plus "!" if it runs once, "e" if an effect code
    // is set and "c" if a condition code is set. -2 counts as not set; the "plain" projectile
    // without effects also holds -2.
    for (const auto& entry : altar->getEvents())
        events.push_back(entry.first + (entry.second->getOnce() ? "!" : "") +
                         (entry.second->getEffect() != -2 ? "e" : "") +
                         (entry.second->getCondition() != -2 ? "c" : ""));
    // The event without a trigger is kept under the empty name.
    EXPECT_EQ((std::vector<std::string>{"", "object_use!e", "object_usec"}), events);
}

TEST_F(ObjectLoaderTest, ProjectileFiles)
{
    std::vector<std::string> log = load(ObjectLoader::loadProjectileData, "projectiles/projectiles.xml");
    // Unlike the other fixture files, the projectile file must read without any warning.
    EXPECT_TRUE(log.empty());
    const ProjectileData* plain = ObjectFactory::getProjectileData("plain");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(0.1f, plain->m_radius);
    EXPECT_EQ(1.0f, plain->m_critPercent);
    // The plain projectile sets nothing optional: lifetime, counter and flags read 0, and crit
    // percent reads 1.
    EXPECT_EQ(0.0f, plain->m_lifetime);
    EXPECT_EQ(0, plain->m_counter);
    EXPECT_EQ(0, plain->m_flags);
    EXPECT_EQ(-2, plain->m_effectCode);

    const ProjectileData* arrow = ObjectFactory::getProjectileData("arrow");
    EXPECT_EQ(0xC, arrow->m_flags);
    EXPECT_EQ(0.2f, arrow->m_radius);
    EXPECT_EQ(500.0f, arrow->m_lifetime);
    EXPECT_EQ(2, arrow->m_counter);
    EXPECT_EQ(0.5f, arrow->m_critPercent);
    EXPECT_EQ("shard", arrow->m_newProjectileType);
    EXPECT_EQ("fly", arrow->m_implementation);
    EXPECT_EQ(std::list<std::string>{"dmg_at_target"}, arrow->m_effects);
    ASSERT_NE(-2, arrow->m_effectCode);
    // The stored code reference must still run in the event system, not merely be set.
    EXPECT_TRUE(EventSystem::executeCodeReference(arrow->m_effectCode));
    EXPECT_EQ("PROJECTILE", ObjectFactory::getObjectType("arrow"));
}

TEST_F(ObjectLoaderTest, FilesThatCannotBeReadAreReportedAndSkipped)
{
    struct Case
    {
        bool (*reader)(const std::string&);
        const char* file;
    };
    // Each reader is paired with a file that either fails to parse or does not exist.
    const Case cases[] = {
        {ObjectLoader::loadMonsterData, "broken/broken.xml"},
        {ObjectLoader::loadPlayerData, "missing.xml"},
        {ObjectLoader::loadObjectData, "broken/broken.xml"},
        {ObjectLoader::loadProjectileData, "broken/broken.xml"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(c.reader(GAMEDATA_DIR + c.file));
        // A failed read must log exactly one line, the error naming the full path, and nothing
        // else.
        EXPECT_EQ(std::vector<std::string>{"[E] Failed to load file " + GAMEDATA_DIR + c.file}, log.lines());
    }
    // The failed monster read must register no monster names.
    EXPECT_TRUE(ObjectFactory::getRegisteredNames("monsters").empty());
}
} // namespace
