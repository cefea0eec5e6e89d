/*
 * Tests the static ObjectFactory registry. It covers what happens when a key is registered twice,
 * how objects are created by type and by subtype, and how names and templates resolve. It also
 * covers how player looks are kept and serialized, and which records each cleanup bit removes.
 * Records are passed to the register calls as new heap objects that the tests never delete.
 * TearDown resets the registry so no test sees another's records, and LogCapture collects log
 * lines carrying "[W] " or "[E] " prefixes.
 */
#include "objectfactory.h"

#include "fixedobject.h"
#include "logcapture.h"
#include "projectile.h"
#include "random.h"
#include "scriptobject.h"
#include "stdstreamconv.h"
#include "treasure.h"
#include "waypoint.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace
{
class ObjectFactoryTest : public ::testing::Test
{
protected:
    // The registry is static, so without this reset records would carry over into later tests.
    void TearDown() override { ObjectFactory::reset(); }

    // A monster record whose name, in the "velmora" domain, is the given text.
    static MonsterBasicData* monster(const std::string& name)
    {
        MonsterBasicData* data = new MonsterBasicData;
        data->m_name = TranslatableString(name, "velmora");
        return data;
    }
};

/// Registers a record of one kind under a key; the second argument tells which call it is.
struct ReplacingKind
{
    // Key used for both registrations; the template kind uses "$key".
    const char* key;
    // Expected warning text, without its "[W] " prefix.
    const char* warning;
    // Registers a record carrying the given number as its marker under the key.
    std::function<void(const std::string&, int)> add;
    /// The marker of the record registered under the key, -1 for none.
    std::function<int(const std::string&)> marker;
};

// Each kind registers marker 1 and then marker 2 under the same key. Exactly one warning line is
// expected, and the record read back must carry 2. The registry is reset between kinds so each
// starts empty.
TEST_F(ObjectFactoryTest, ReplacingKindsWarnOnceAndKeepTheSecondRecord)
{
    // For monsters the marker travels as the name text and is read back with stoi.
    const ReplacingKind kinds[] = {
        {"key", "Duplicate Monster type key. Replacing data.",
         [](const std::string& k, int n) { ObjectFactory::registerMonster(k, monster(std::to_string(n))); },
         [](const std::string& k) { return std::stoi(ObjectFactory::getObjectName(k).getRawText()); }},
        {"key", "Duplicate fixed object type key. Replacing data.",
         [](const std::string& k, int n)
         {
             FixedObjectData* data = new FixedObjectData;
             data->m_layer = static_cast<short>(n);
             ObjectFactory::registerFixedObject(k, data);
         },
         [](const std::string& k) { return static_cast<int>(ObjectFactory::getFixedObjectData(k)->m_layer); }},
        {"key", "Duplicate player type key. Replacing data.",
         [](const std::string& k, int n)
         {
             PlayerBasicData* data = new PlayerBasicData;
             data->m_name = std::to_string(n);
             ObjectFactory::registerPlayer(k, data);
         },
         [](const std::string& k) { return std::stoi(ObjectFactory::getPlayerBasicData(k)->m_name); }},
        {"key", "Duplicate missile type key. Replacing data.",
         [](const std::string& k, int n)
         {
             ProjectileData* data = new ProjectileData;
             data->m_counter = n;
             ObjectFactory::registerProjectile(k, data);
         },
         [](const std::string& k) { return ObjectFactory::getProjectileData(k)->m_counter; }},
        {"$key", "Duplicate template type $key. Replacing data.",
         [](const std::string& k, int n)
         {
             ObjectTemplate* data = new ObjectTemplate;
             // The template lists only the environment "any", so resolving it there returns this
             // single name.
             data->addObject("any", std::to_string(n));
             ObjectFactory::registerObjectTemplate(k, data);
         },
         [](const std::string& k) { return std::stoi(ObjectFactory::resolveObjectTemplate("any", k)); }},
    };
    for (const ReplacingKind& kind : kinds)
    {
        const std::string key = kind.key;
        LogCapture log;
        kind.add(key, 1);
        kind.add(key, 2);
        EXPECT_EQ(std::vector<std::string>{std::string("[W] ") + kind.warning}, log.lines());
        EXPECT_EQ(2, kind.marker(key)) << kind.warning;
        ObjectFactory::reset();
    }
}

// With true as the third argument no warning is logged, yet the second record still replaces the
// first, as the name "b" shows.
TEST_F(ObjectFactoryTest, TheSilentFlagSuppressesTheWarning)
{
    LogCapture log;
    ObjectFactory::registerMonster("orc", monster("a"), true);
    ObjectFactory::registerMonster("orc", monster("b"), true);
    ObjectFactory::registerFixedObject("tree", new FixedObjectData, true);
    ObjectFactory::registerFixedObject("tree", new FixedObjectData, true);
    EXPECT_EQ("", log.text());
    EXPECT_EQ("b", ObjectFactory::getMonsterData("orc")->m_name.getRawText());
}

// These kinds refuse a second registration under a name: the call returns false, one "[E] " line
// is logged, and the first record, marked 1.0, stays.
TEST_F(ObjectFactoryTest, RefusingKindsKeepTheFirstRecord)
{
    struct Case
    {
        const char* error;
        std::function<bool(float)> add;
        std::function<float()> first;
    };
    const Case cases[] = {
        {"Object group template with name g already exists",
         [](float r)
         {
             ObjectGroup* group = new ObjectGroup;
             group->m_shape.m_radius = r;
             return ObjectFactory::registerObjectGroup("g", group);
         },
         [] { return ObjectFactory::getObjectGroup("g")->m_shape.m_radius; }},
        {"Object template with name $g already exists",
         [](float r)
         {
             ObjectGroupTemplate* group = new ObjectGroupTemplate;
             group->m_shape.m_radius = r;
             return ObjectFactory::registerObjectGroupTemplate("$g", group);
         },
         [] { return ObjectFactory::getObjectGroupShape("$g").m_radius; }},
        {"Monster group with name g already exists",
         [](float r)
         {
             MonsterGroup* group = new MonsterGroup;
             group->m_subgroups.push_back(MonsterGroup::SubGroup{"orc", 1, r});
             return ObjectFactory::registerMonsterGroup("g", group);
         },
         [] { return ObjectFactory::getMonsterGroup("g")->m_subgroups.front().m_prob; }},
        {"Emotionset with name g already exists",
         [](float r)
         {
             EmotionSet* set = new EmotionSet;
             set->m_name = "g";
             // to_string turns 1.0 into "1.000000", which stof reads back as 1.0; the set is
             // registered under its m_name, "g".
             set->m_defaultImage = std::to_string(r);
             return ObjectFactory::registerEmotionSet(set);
         },
         [] { return std::stof(ObjectFactory::getEmotionSet("g")->m_defaultImage); }},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_TRUE(c.add(1.0f));
        EXPECT_FALSE(c.add(2.0f));
        EXPECT_EQ(std::vector<std::string>{std::string("[E] ") + c.error}, log.lines());
        EXPECT_EQ(1.0f, c.first()) << c.error;
    }
}

// "stone" is registered as a monster first, so its type name stays "MONSTER" after the
// fixed-object registration. createObject with an explicit "FIXED_OBJECT" still finds the fixed
// record, and an unregistered subtype reports "NONE".
TEST_F(ObjectFactoryTest, TheFirstKindOfASubtypeKeepsItsTypeName)
{
    ObjectFactory::registerMonster("stone", monster("Stone golem"));
    ObjectFactory::registerFixedObject("stone", new FixedObjectData);
    EXPECT_EQ("MONSTER", ObjectFactory::getObjectType("stone"));
    std::unique_ptr<WorldObject> made(ObjectFactory::createObject("FIXED_OBJECT", "stone", 5));
    EXPECT_NE(nullptr, dynamic_cast<FixedObject*>(made.get()));
    EXPECT_EQ("NONE", ObjectFactory::getObjectType("cloud"));
}

// Creature types go through a creator callback. This one only records type, subtype, id and
// monster name ("-" when no monster data comes with the call) and returns nullptr.
TEST_F(ObjectFactoryTest, CreationByTypeAndSubtype)
{
    std::vector<std::string> made;
    ObjectFactory::setCreatureCreator(
        [&made](const std::string& type, const std::string& subtype, int id,
                const MonsterBasicData* data) -> WorldObject*
        {
            made.push_back(type + " " + subtype + " " + std::to_string(id) + " " +
                           (data != nullptr ? data->m_name.getRawText() : "-"));
            return nullptr;
        });
    ObjectFactory::registerMonster("orc", monster("Orc"));
    TreasureData* chest = new TreasureData;
    chest->m_layer = GameObject::LAYER_NORMAL;
    ObjectFactory::registerTreasure("chest", chest);
    FixedObjectData* tree = new FixedObjectData;
    tree->m_shape.m_radius = 2.0f;
    tree->m_shape.m_angle = 1.0f;
    tree->m_layer = GameObject::LAYER_AIR;
    ObjectFactory::registerFixedObject("tree", tree);

    LogCapture log;
    struct Case
    {
        const char* type;
        const char* subtype;
        const char* error;
    };
    const Case nulls[] = {
        {"DROPITEM", "orc", ""},
        {"PROJECTILE", "orc", ""},
        {"MONSTER", "troll", "[E] subtype not found: troll"},
        {"TREASURE", "orc", "[E] subtype not found: orc"},
        {"SCRIPTOBJECT", "altar", "[E] subtype not found: altar"},
    };
    // Only the latest log line is compared, so the two cases that log nothing must come before any
    // case that logs.
    for (const Case& c : nulls)
    {
        EXPECT_EQ(nullptr, ObjectFactory::createObject(c.type, c.subtype, 3)) << c.type;
        std::vector<std::string> lines = log.lines();
        EXPECT_EQ(c.error, lines.empty() ? "" : lines.back()) << c.type;
    }

    ObjectFactory::createObject("NPC", "orc", 7);
    ObjectFactory::createObject("PLAYER", "warrior", 8);
    EXPECT_EQ((std::vector<std::string>{"NPC orc 7 Orc", "PLAYER warrior 8 -"}), made);
    // Each creature type has a creator of its own.
    ObjectFactory::setCreatureCreator("PLAYER", nullptr);
    EXPECT_EQ(nullptr, ObjectFactory::createObject("PLAYER", "warrior", 9));
    ObjectFactory::createObject("MONSTER", "orc", 10);
    EXPECT_EQ(3u, made.size());

    // No "waypoint" record is registered here, yet FIXED_OBJECT "waypoint" still gives a Waypoint.
    std::unique_ptr<WorldObject> waypoint(ObjectFactory::createObject("FIXED_OBJECT", "waypoint", 9));
    EXPECT_NE(nullptr, dynamic_cast<Waypoint*>(waypoint.get()));
    std::unique_ptr<WorldObject> fixed(ObjectFactory::createObject("FIXED_OBJECT", "tree", 10));
    EXPECT_EQ(GameObject::STATE_STATIC, fixed->getState());
    EXPECT_EQ(GameObject::LAYER_AIR, fixed->getLayer());
    EXPECT_EQ(2.0f, fixed->getShape()->m_radius);
    // The record's angle of 1.0 does not reach the made object, whose angle is 0.
    EXPECT_EQ(0.0f, fixed->getShape()->m_angle);
    std::unique_ptr<WorldObject> treasure(ObjectFactory::createObject("TREASURE", "chest", 11));
    EXPECT_EQ("chest", treasure->getSubtype());
    EXPECT_NE(nullptr, dynamic_cast<Treasure*>(treasure.get()));

    // Projectiles have their own creation call and their own not-found message.
    EXPECT_EQ(nullptr, ObjectFactory::createProjectile("bolt", 12));
    EXPECT_TRUE(log.contains("subtype for projectile not found: bolt"));
}

// createObjectOfSubtype works out the type from the subtype and returns it through the pointer
// argument. That pointer is set even for an unknown subtype, where it points to "NONE". "stone"
// was registered as a monster first, so the creature callback builds it.
TEST_F(ObjectFactoryTest, CreationBySubtypeFollowsReplacementsAndCleanups)
{
    auto layer = [](short value)
    {
        FixedObjectData* data = new FixedObjectData;
        data->m_layer = value;
        return data;
    };
    ObjectFactory::registerFixedObject("tree", layer(GameObject::LAYER_AIR));
    ObjectFactory::registerFixedObject("waypoint", layer(GameObject::LAYER_AIR));
    ObjectFactory::registerMonster("stone", monster("Stone golem"));
    ObjectFactory::registerFixedObject("stone", layer(GameObject::LAYER_AIR));
    ObjectFactory::setCreatureCreator(
        [](const std::string&, const std::string& subtype, int id, const MonsterBasicData*) -> WorldObject*
        { return new FixedObject(id, "creature " + subtype); });

    struct Case
    {
        const char* subtype;
        const char* type;
        /// The made object's subtype, "" for none.
        const char* made;
    };
    const Case cases[] = {
        {"tree", "FIXED_OBJECT", "tree"},
        {"waypoint", "FIXED_OBJECT", "waypoint"},
        {"stone", "MONSTER", "creature stone"},
        {"cloud", "NONE", ""},
    };
    for (const Case& c : cases)
    {
        const std::string* type = nullptr;
        std::unique_ptr<WorldObject> made(ObjectFactory::createObjectOfSubtype(c.subtype, type, 4));
        ASSERT_NE(nullptr, type) << c.subtype;
        EXPECT_EQ(c.type, *type) << c.subtype;
        EXPECT_EQ(c.made, made != nullptr ? made->getSubtype() : "") << c.subtype;
    }
    const std::string* type = nullptr;
    // Called without an id.
    std::unique_ptr<WorldObject> waypoint(ObjectFactory::createObjectOfSubtype("waypoint", type));
    EXPECT_NE(nullptr, dynamic_cast<Waypoint*>(waypoint.get()));

    // A replaced record is the one used; after a cleanup the type name stays without a record.
    LogCapture log;
    // The silent replacement takes effect at once. The 0x4 cleanup then removes fixed records, and
    // registering "tree" again brings creation back with the new layer.
    ObjectFactory::registerFixedObject("tree", layer(GameObject::LAYER_BASE), true);
    std::unique_ptr<WorldObject> tree(ObjectFactory::createObjectOfSubtype("tree", type));
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(GameObject::LAYER_BASE, tree->getLayer());
    EXPECT_EQ(GameObject::STATE_STATIC, tree->getState());
    ObjectFactory::cleanupObjectData(0x4);
    EXPECT_EQ(nullptr, ObjectFactory::createObjectOfSubtype("tree", type));
    EXPECT_EQ("FIXED_OBJECT", *type);
    EXPECT_TRUE(log.contains("subtype not found: tree"));
    ObjectFactory::registerFixedObject("tree", layer(GameObject::LAYER_AIR));
    tree.reset(ObjectFactory::createObjectOfSubtype("tree", type));
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(GameObject::LAYER_AIR, tree->getLayer());
}

// A monster's name is its translatable name with its domain. A fixed object has no name here, and
// the subtype text comes back with an empty domain.
TEST_F(ObjectFactoryTest, NamesOfSubtypes)
{
    ObjectFactory::registerMonster("orc", monster("Orc chief"));
    ObjectFactory::registerFixedObject("tree", new FixedObjectData);
    EXPECT_EQ("Orc chief", ObjectFactory::getObjectName("orc").getRawText());
    EXPECT_EQ("velmora", ObjectFactory::getObjectName("orc").getDomain());
    EXPECT_EQ("tree", ObjectFactory::getObjectName("tree").getRawText());
    EXPECT_EQ("", ObjectFactory::getObjectName("tree").getDomain());
}

// "$rock" lists only "hills" and also uses it as its default environment, which is why "ice#1"
// still resolves to "boulder". "$bush" has no default, so "ice" resolves to "".
TEST_F(ObjectFactoryTest, TemplatesResolveByEnvironment)
{
    ObjectTemplate* bush = new ObjectTemplate;
    bush->addObject("meadow", "hazel");
    bush->addObject("swamp", "reed");
    bush->addObject("swamp", "reed2");
    // Creates an empty list for "desert", which the table expects to resolve to "".
    bush->m_environments["desert"];
    ObjectFactory::registerObjectTemplate("$bush", bush);
    ObjectTemplate* rock = new ObjectTemplate;
    rock->addObject("hills", "boulder");
    rock->m_defaultEnvironment = "hills";
    ObjectFactory::registerObjectTemplate("$rock", rock);

    struct Case
    {
        const char* environment;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"meadow", "oak", "oak"},            // a plain name stays
        {"meadow", "$oak", "oak"},           // an unknown template loses its '$'
        {"meadow", "$bush", "hazel"},        //
        {"meadow#dark#2", "$bush", "hazel"}, // suffixes are cut from the end
        {"desert", "$bush", ""},             // an environment without names
        {"ice", "$bush", ""},                // no entry and no default
        {"ice#1", "$rock", "boulder"},       // the default environment
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ObjectFactory::resolveObjectTemplate(c.environment, c.name)) << c.environment << c.name;

    // Both names of a list come up, and nothing else.
    std::set<std::string> seen;
    // After 200 draws from the two swamp names, the set must hold both and nothing else.
    for (int i = 0; i < 200; ++i)
        seen.insert(ObjectFactory::resolveObjectTemplate("swamp", "$bush"));
    EXPECT_EQ((std::set<std::string>{"reed", "reed2"}), seen);
}

// Group templates resolve like object templates, with suffixes cut and an unknown '$' name losing
// its '$'. getObjectGroupShape returns the template's own shape for "$site" and the group's shape
// for "camp" and "$$camp". For an unknown name it returns a circle of radius 0 centred at (-1,
// -1).
TEST_F(ObjectFactoryTest, GroupTemplatesAndFootprints)
{
    ObjectGroup* camp = new ObjectGroup;
    camp->m_shape.m_type = Shape::RECT;
    camp->m_shape.m_extent = Vector(3.0f, 4.0f);
    ObjectFactory::registerObjectGroup("camp", camp);
    ObjectGroupTemplate* site = new ObjectGroupTemplate;
    site->m_shape.m_radius = 6.0f;
    site->addObject("meadow", "camp");
    ObjectFactory::registerObjectGroupTemplate("$site", site);

    EXPECT_EQ("camp", ObjectFactory::resolveGroupTemplate("meadow#3", "$site"));
    EXPECT_EQ("ruin", ObjectFactory::resolveGroupTemplate("meadow", "$ruin"));
    EXPECT_EQ(6.0f, ObjectFactory::getObjectGroupShape("$site").m_radius);
    EXPECT_EQ(Shape::RECT, ObjectFactory::getObjectGroupShape("camp").m_type);
    EXPECT_EQ(Shape::RECT, ObjectFactory::getObjectGroupShape("$$camp").m_type);
    Shape unknown = ObjectFactory::getObjectGroupShape("ruin");
    EXPECT_EQ(Vector(-1.0f, -1.0f), unknown.m_center);
    EXPECT_EQ(Shape::CIRCLE, unknown.m_type);
    EXPECT_EQ(0.0f, unknown.m_radius);
}

// Registering a look for a class that already has looks appends it. Both looks here are named
// "plain", and lookup by name returns the first one registered. Removing "warrior" leaves "mage"
// untouched.
TEST_F(ObjectFactoryTest, LooksKeepRegistrationOrder)
{
    PlayerLook first;
    first.m_name = "plain";
    first.m_hair = "short";
    PlayerLook second = first;
    second.m_hair = "long";
    ObjectFactory::registerPlayerLook("warrior", first);
    ObjectFactory::registerPlayerLook("mage", second);
    ObjectFactory::registerPlayerLook("warrior", second);

    std::list<PlayerLook> looks;
    ObjectFactory::getPlayerLooks("warrior", looks);
    ASSERT_EQ(2u, looks.size());
    EXPECT_EQ("short", looks.front().m_hair);
    EXPECT_EQ("long", looks.back().m_hair);
    EXPECT_EQ("short", ObjectFactory::getPlayerLook("warrior", "plain")->m_hair);
    EXPECT_EQ(nullptr, ObjectFactory::getPlayerLook("warrior", "fancy"));

    ObjectFactory::removePlayerLooks("warrior");
    looks.clear();
    ObjectFactory::getPlayerLooks("warrior", looks);
    EXPECT_TRUE(looks.empty());
    EXPECT_NE(nullptr, ObjectFactory::getPlayerLook("mage", "plain"));
}

// Each pass fills the registry with one record of every kind, cleans it with the case's bits, and
// checks every kind through getRegisteredNames, where an empty result counts as emptied. cleanup
// with a bit removes what cleanupObjectData removes for that bit and more: with 0x4 also the group
// and template kinds, and with 0x1 the player classes.
TEST_F(ObjectFactoryTest, CleanupByBitsDeletesExactlyTheSelectedKinds)
{
    auto fill = []
    {
        ObjectFactory::registerMonster("orc", new MonsterBasicData);
        ObjectFactory::registerMonsterGroup("orcs", new MonsterGroup);
        EmotionSet* set = new EmotionSet;
        set->m_name = "faces";
        ObjectFactory::registerEmotionSet(set);
        ObjectFactory::registerFixedObject("tree", new FixedObjectData);
        ObjectFactory::registerScriptObject("altar", new ScriptObjectData);
        ObjectFactory::registerTreasure("chest", new TreasureData);
        ObjectFactory::registerProjectile("bolt", new ProjectileData);
        ObjectFactory::registerPlayer("warrior", new PlayerBasicData);
        ObjectFactory::registerObjectGroup("camp", new ObjectGroup);
        ObjectFactory::registerObjectGroupTemplate("$camp", new ObjectGroupTemplate);
        ObjectFactory::registerObjectTemplate("$tree", new ObjectTemplate);
    };
    const std::vector<std::string> kinds = {
        "monsters",    "monster groups", "emotion sets",  "fixed objects",          "script objects",  "treasures",
        "projectiles", "player classes", "object groups", "object group templates", "object templates"};
    struct Case
    {
        bool whole;
        int bits;
        std::vector<std::string> emptied;
    };
    const Case cases[] = {
        {false, 0x2, {"monsters", "monster groups", "emotion sets"}},
        {false, 0x4, {"fixed objects", "script objects", "treasures"}},
        {false, 0x10, {"projectiles"}},
        {false, 0x1, {}},
        {true,
         0x4,
         {"fixed objects", "script objects", "treasures", "object groups", "object group templates",
          "object templates"}},
        {true, 0x1, {"player classes"}},
    };
    for (const Case& c : cases)
    {
        fill();
        LogCapture log;
        if (c.whole)
            ObjectFactory::cleanup(c.bits);
        else
            ObjectFactory::cleanupObjectData(c.bits);
        for (const std::string& kind : kinds)
        {
            bool emptied = std::find(c.emptied.begin(), c.emptied.end(), kind) != c.emptied.end();
            EXPECT_EQ(emptied, ObjectFactory::getRegisteredNames(kind).empty()) << c.bits << " " << kind;
        }
        // Type names outlive their records.
        EXPECT_EQ("TREASURE", ObjectFactory::getObjectType("chest"));
        EXPECT_EQ("PLAYER", ObjectFactory::getObjectType("warrior"));
        // The cleanup without arguments ends each pass. The check after the loop shows it removes
        // the treasure record as well.
        ObjectFactory::cleanup();
    }
    LogCapture log;
    EXPECT_EQ(nullptr, ObjectFactory::createObject("TREASURE", "chest", 3));
    EXPECT_TRUE(log.contains("subtype not found: chest"));
}

// toString writes the gender as one char followed by four strings and never writes the name.
// Reading with version 12 takes only gender, render info and item suffix, leaving hair and emotion
// set as they were. Versions 13 and 20 read all of them, and the name "kept" survives every read.
TEST_F(ObjectFactoryTest, LooksTravelWithoutTheirNameAndOlderStreamsLackHairAndEmotions)
{
    PlayerLook look;
    look.m_gender = 2;
    look.m_name = "plain";
    look.m_renderInfo = "elf_f";
    look.m_emotionSet = "elf_faces";
    look.m_hair = "braid";
    look.m_itemSuffix = "_f";
    struct Case
    {
        int version;
        const char* hair;
        const char* emotionSet;
    };
    const Case cases[] = {{20, "braid", "elf_faces"}, {13, "braid", "elf_faces"}, {12, "old", "old"}};
    for (const Case& c : cases)
    {
        std::stringstream stream;
        StdStreamConv out(&stream);
        out.setVersion(c.version);
        look.toString(&out);
        // The writer writes all five fields whatever the version.
        StdStreamConv check(&stream);
        char gender = 0;
        std::string fields[4];
        check.readChar(gender);
        for (std::string& field : fields)
            check.readString(field);
        EXPECT_EQ(2, gender);
        EXPECT_EQ((std::vector<std::string>{"elf_f", "_f", "braid", "elf_faces"}),
                  std::vector<std::string>(fields, fields + 4));

        // The check reader ran to the end of the stream. clear resets the stream's state flags,
        // and seekg rewinds so the real reader starts at the gender char.
        stream.clear();
        stream.seekg(0);
        StdStreamConv in(&stream);
        in.setVersion(c.version);
        PlayerLook read;
        read.m_name = "kept";
        read.m_hair = "old";
        read.m_emotionSet = "old";
        read.fromString(&in);
        EXPECT_EQ(2, read.m_gender);
        EXPECT_EQ("kept", read.m_name);
        EXPECT_EQ("elf_f", read.m_renderInfo);
        EXPECT_EQ("_f", read.m_itemSuffix);
        EXPECT_EQ(c.hair, read.m_hair) << c.version;
        EXPECT_EQ(c.emotionSet, read.m_emotionSet) << c.version;
    }
}
} // namespace
