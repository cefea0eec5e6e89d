/*
 * Tests RenderInfoRegistry and RenderInfo: reading XML into named infos of objects, actions and
 * states; looking actions up through variants, '#' cuts, aliases and parent chains; catching
 * cycles; registering, replacing and removing infos while a listener is told which infos are
 * affected; graphic mappings and drop sounds; unique names; and writing objects back to XML. Every
 * fixture test loads fixture.xml in SetUp. TearDown empties the registry again, so registrations
 * never carry from one test to the next. Plain TEST cases do not use the loaded data.
 */
#include "renderinforegistry.h"

#include "logcapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
// The macro is joined to the literal at compile time, so it must expand to a string literal.
const std::string DIR = VELMORA_TEST_DATA "/renderinfo/";

class RenderInfoRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(RenderInfoRegistry::loadRenderInfoData(DIR + "fixture.xml")); }
    void TearDown() override
    {
        // The listener is dropped before the clears, because a listener set by a test captures a
        // local vector that has already gone out of scope here.
        RenderInfoRegistry::setRemovalListener(nullptr);
        RenderInfoRegistry::clearRenderInfos();
        RenderInfoRegistry::clearGraphicMappings();
    }

    // On a miss this records a failure and returns a shared default RenderInfo, so callers can
    // keep chaining calls; that object is static and lives across tests.
    static RenderInfo& info(const std::string& name)
    {
        RenderInfo* found = RenderInfoRegistry::getRenderInfo(name);
        EXPECT_NE(found, nullptr) << name;
        static RenderInfo none;
        return found != nullptr ? *found : none;
    }

    // Name of the first Animation or Sound part of the action found by the full lookup.
    static std::string firstPart(const std::string& infoName, const std::string& action, int variant = 0)
    {
        ActionRenderInfo* entry = info(infoName).findActionRenderInfo(action, variant);
        return entry != nullptr && !entry->parts.empty() ? entry->parts.front().name : "<none>";
    }

    // The RenderInfo is not registered; an empty parent name means it has no parent.
    static std::unique_ptr<RenderInfo> make(const std::string& parent = "")
    {
        return std::make_unique<RenderInfo>(parent);
    }
};

TEST_F(RenderInfoRegistryTest, ReadsObjectsWithDefaults)
{
    // Objects keep file order. Where the fixture leaves an attribute out, the test expects a
    // default: scale 1 for the second object and an empty source for the sound object.
    const std::vector<MovableObjectInfo>& objects = info("creature").getObjects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].type, ENTITY);
    EXPECT_EQ(objects[0].objectname, "mainmesh");
    EXPECT_EQ(objects[0].source, "creature.mesh");
    EXPECT_EQ(objects[0].position, (RenderVector{1, 2, 0}));
    EXPECT_EQ(objects[0].rotation, (RenderVector{0, 90, 0}));
    EXPECT_FLOAT_EQ(objects[0].scale, 0.5f);
    EXPECT_TRUE(objects[0].highlightable);
    EXPECT_EQ(objects[1].bone, "itemRightHand");
    EXPECT_FALSE(objects[1].highlightable);
    EXPECT_FLOAT_EQ(objects[1].scale, 1.0f);
    EXPECT_EQ(objects[2].type, SOUNDOBJECT);
    EXPECT_EQ(objects[2].source, "");
}

TEST_F(RenderInfoRegistryTest, ReadsActionPartsAndAddedObjects)
{
    // getActionRenderInfo looks only in this info, so die must be defined on creature itself.
    ActionRenderInfo* die = info("creature").getActionRenderInfo("die", 0);
    ASSERT_NE(die, nullptr);
    ASSERT_EQ(die->parts.size(), 5u);
    EXPECT_EQ(die->parts[0].type, ANIMATION);
    EXPECT_FLOAT_EQ(die->parts[0].end, 1.0f);
    EXPECT_EQ(die->parts[1].type, SOUND);
    EXPECT_EQ(die->parts[1].name, "death");
    EXPECT_FLOAT_EQ(die->parts[1].start, 0.2f);
    // Visibility takes its moment from "time" and its value from "visible" only.
    EXPECT_EQ(die->parts[2].type, VISIBILITY);
    EXPECT_FLOAT_EQ(die->parts[2].start, 0.0f);
    EXPECT_FLOAT_EQ(die->parts[2].start_val, 0.0f);
    EXPECT_EQ(die->parts[3].type, DETACH);
    EXPECT_FLOAT_EQ(die->parts[3].start, 0.75f);
    EXPECT_EQ(die->parts[4].end_vec, (RenderVector{0, -1, 0}));
    ASSERT_EQ(die->objects.size(), 1u);
    EXPECT_FLOAT_EQ(die->objects[0].time, 0.25f);
    EXPECT_EQ(die->objects[0].info.type, PARTICLE_SYSTEM);
    EXPECT_EQ(die->objects[0].info.objectname, "dust");
    // A time of 0 means the action element gave no time of its own.
    EXPECT_EQ(die->time, 0.0f);
}

TEST_F(RenderInfoRegistryTest, ReadsStatesAsThreePhaseActions)
{
    RenderInfo& creature = info("creature");
    // Each state becomes up to three actions whose names pair activate, active or deactivate with
    // the state name; each phase keeps its own time.
    ActionRenderInfo* activate = creature.getActionRenderInfo("activate:burning", 0);
    ASSERT_NE(activate, nullptr);
    EXPECT_FLOAT_EQ(activate->time, 10.0f);
    EXPECT_EQ(activate->parts.at(0).type, SCALE);
    EXPECT_FLOAT_EQ(activate->parts.at(0).end_val, 1.2f);
    // Two entries under one name are variants 0 and 1, here in file order with times 500 and 1000.
    EXPECT_EQ(creature.getActions().count("active:burning"), 2u);
    EXPECT_FLOAT_EQ(creature.getActionRenderInfo("active:burning", 0)->time, 500.0f);
    EXPECT_FLOAT_EQ(creature.getActionRenderInfo("active:burning", 1)->time, 1000.0f);
    EXPECT_FLOAT_EQ(creature.getActionRenderInfo("deactivate:burning", 0)->time, 20.0f);
    // A state with nothing in it adds none of its three phases.
    for (const char* phase : {"activate:empty", "active:empty", "deactivate:empty"})
        EXPECT_EQ(creature.getActions().count(phase), 0u) << phase;
}

TEST_F(RenderInfoRegistryTest, ReaderFilesAndNames)
{
    // The first "creature" wins; the nested one is never read; the wrapped one is.
    EXPECT_EQ(info("creature").getObjects().at(0).source, "creature.mesh");
    EXPECT_EQ(RenderInfoRegistry::getRenderInfo("nested"), nullptr);
    EXPECT_NE(RenderInfoRegistry::getRenderInfo("goblin_chief"), nullptr);
    EXPECT_EQ(info("goblin").getParentName(), "creature");

    LogCapture log;
    // The registry is cleared and the file read again so the capture sees the warnings of loading;
    // the first load in SetUp went unrecorded.
    RenderInfoRegistry::clearRenderInfos();
    EXPECT_TRUE(RenderInfoRegistry::loadRenderInfoData(DIR + "fixture.xml"));
    EXPECT_EQ(log.count("Duplicate RenderInfo creature"), 1u);
    // Exactly two unexpected children, Mesh and a nested RenderInfo, are reported, each with the
    // file's name in front.
    EXPECT_EQ(log.count("unexpected element of <RenderInfo>"), 2u);
    EXPECT_TRUE(log.contains("fixture.xml : unexpected element of <RenderInfo>: Mesh"));
    EXPECT_TRUE(log.contains("fixture.xml : unexpected element of <RenderInfo>: RenderInfo"));

    // A file that fails to parse and one that does not exist both return false, and the failed
    // file registers no info named broken.
    EXPECT_FALSE(RenderInfoRegistry::loadRenderInfoData(DIR + "broken.xml"));
    EXPECT_FALSE(RenderInfoRegistry::loadRenderInfoData(DIR + "missing.xml"));
    EXPECT_TRUE(log.contains("Failed to load file " + DIR + "missing.xml"));
    EXPECT_EQ(RenderInfoRegistry::getRenderInfo("broken"), nullptr);
}

TEST(RenderInfoInherit, MaskFromWords)
{
    struct Case
    {
        const char* text;
        int mask;
    };
    const Case cases[] = {
        {"", -1},
        {"transform sound", 0x8e},
        {"soundanimation", 0x81},
        {"object,scale", 0x108},
        {"nothing at all", 0},
        {"Animation", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderInfoRegistry::parseInheritMask(c.text), c.mask) << c.text;

    RenderInfo info;
    // 0x8e, the mask of "transform sound", lets rotation, movement, scale and sound be inherited
    // but not animation, visibility or detach.
    info.setInherit(0x8e);
    const std::pair<int, bool> parts[] = {{ANIMATION, false},  {ROTATION, true}, {MOVEMENT, true}, {SCALE, true},
                                          {VISIBILITY, false}, {DETACH, false},  {SOUND, true}};
    for (const auto& [type, inherited] : parts)
        EXPECT_EQ(info.checkActionInheritance(type), inherited) << type;
    info.setInherit(-1);
    // -1 inherits every part type, detach included.
    EXPECT_TRUE(info.checkActionInheritance(DETACH));
}

TEST_F(RenderInfoRegistryTest, ActionLookups)
{
    // The infos' masks match the parsed cases above: goblin inherits as "soundanimation" does,
    // goblin_chief as "transform sound" does, and stone inherits nothing.
    EXPECT_EQ(info("goblin").getInherit(), 0x81);
    EXPECT_EQ(info("goblin_chief").getInherit(), 0x8e);
    EXPECT_EQ(info("stone").getInherit(), 0);
    struct Case
    {
        const char* info;
        const char* action;
        int variant;
        const char* part;
    };
    const Case cases[] = {
        {"creature", "attack", 0, "attack_a"},    {"creature", "attack", 7, "attack_b"}, // 7 mod 3
        {"creature", "attack", -1, "attack_a"},   {"creature", "attack#2#fire", 2, "attack_c"},
        {"creature", "walk#OneHand", 0, "walk"},  {"creature", "self", 0, "<none>"},
        {"creature", "fly", 0, "<none>"},         {"goblin", "walk", 0, "walk"}, // from the parent
        {"goblin", "hit", 1, "attack_b"},                                        // alias to an action of the parent
        {"goblin", "attack#OneHand", 0, "slash"}, {"goblin", "attack#TwoHands", 0, "attack_a"},
        {"goblin", "ignored", 0, "walk"},         // only an alias, its children are not read
        {"goblin_chief", "hit#x", 2, "attack_c"}, // parent found through the '#' cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstPart(c.info, c.action, c.variant), c.part) << c.info << " " << c.action;

    // Without climbing, the parent's actions are not found, but an alias climbs.
    EXPECT_EQ(info("goblin").getActionRenderInfo("walk", 0), nullptr);
    EXPECT_NE(info("goblin").getActionRenderInfo("hit", 0), nullptr);
    EXPECT_EQ(info("goblin").getInheritedActionRenderInfo("walk#x", 0), nullptr);
}

TEST_F(RenderInfoRegistryTest, RenderInfoNameCut)
{
    struct Case
    {
        const char* registered;
        const char* asked;
        bool found;
    };
    const Case cases[] = {
        {"tree#3", "tree#3#b", true}, {"tree", "tree#3#b", true}, {"tree", "tree#", true},
        {"tree", "trees", false},     {"tree#3", "tree", false},  {"t*", "tree", false},
    };
    for (const Case& c : cases)
    {
        // Each case registers one name and removes it after the ask, so only one candidate exists
        // per lookup.
        RenderInfoRegistry::registerRenderInfo(c.registered, make(), false);
        RenderInfo* found = RenderInfoRegistry::getRenderInfo(c.asked);
        EXPECT_EQ(found != nullptr, c.found) << c.registered << " " << c.asked;
        if (found != nullptr)
        {
            // Registering gives the info the name it was registered under.
            EXPECT_EQ(found->getName(), c.registered);
        }
        RenderInfoRegistry::removeRenderInfo(c.registered);
    }
}

TEST_F(RenderInfoRegistryTest, CyclesEndWithOneError)
{
    // A ring of aliases a -> b -> ... -> a, long enough to pass a short depth check.
    auto ring = make();
    const int n = 40;
    // Each alias points to the next, and the last points back: a39 to (39 + 1) % 40 = 0, that is
    // a0.
    for (int i = 0; i < n; ++i)
        ring->addActionReference("a" + std::to_string(i), "a" + std::to_string((i + 1) % n));
    RenderInfoRegistry::registerRenderInfo("ring", std::move(ring), false);
    // Two infos that are each other's parent, and one that is its own.
    RenderInfoRegistry::registerRenderInfo("ping", make("pong"), false);
    RenderInfoRegistry::registerRenderInfo("pong", make("ping"), false);
    // "narcissus#1" cuts back to "narcissus", so this info reaches itself as its own parent.
    RenderInfoRegistry::registerRenderInfo("narcissus", make("narcissus#1"), false);

    struct Case
    {
        const char* info;
        const char* action;
    };
    const Case cases[] = {{"ring", "a0"}, {"ring", "a7#x#y"}, {"ping", "walk"}, {"narcissus", "walk#2"}};
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(info(c.info).findActionRenderInfo(c.action, 0), nullptr) << c.info;
        // Each failed lookup logs exactly one error, which names a cycle, rather than one per step
        // walked.
        EXPECT_EQ(log.count("[E]"), 1u) << c.info << "\n" << log.text();
        EXPECT_TRUE(log.contains("cycle")) << log.text();
    }
    LogCapture log;
    // The inherited lookup and the local lookup, which still follows aliases, each log one error
    // when they meet a cycle.
    EXPECT_EQ(info("ping").getInheritedActionRenderInfo("walk", 0), nullptr);
    EXPECT_EQ(info("ring").getActionRenderInfo("a3", 0), nullptr);
    EXPECT_EQ(log.count("[E]"), 2u);

    // A chain that is long but loop-free and short enough still resolves.
    auto chain = make();
    // Twenty alias hops lead from c0 to c20, which has a real action, and the lookup must follow
    // all of them without calling it a cycle.
    for (int i = 0; i < 20; ++i)
        chain->addActionReference("c" + std::to_string(i), "c" + std::to_string(i + 1));
    chain->addActionRenderInfo("c20", std::make_unique<ActionRenderInfo>());
    RenderInfoRegistry::registerRenderInfo("chain", std::move(chain), false);
    EXPECT_NE(info("chain").findActionRenderInfo("c0", 0), nullptr);
}

TEST_F(RenderInfoRegistryTest, RegisterAndRemoveTellHolders)
{
    std::vector<std::set<const RenderInfo*>> told;
    RenderInfoRegistry::setRemovalListener([&](const std::set<const RenderInfo*>& affected)
                                           { told.push_back(affected); });

    // Taken before any change so the test can compare identities after replacement.
    RenderInfo* creature = &info("creature");
    RenderInfo* goblin = &info("goblin");
    RenderInfo* chief = &info("goblin_chief");
    // Parents are cached on first use; the chief reaches goblin through "goblin#red".
    EXPECT_EQ(chief->getParentInfo(), goblin);
    EXPECT_EQ(goblin->getParentInfo(), creature);

    {
        LogCapture log;
        // Without the replace flag, a duplicate is refused and logged, the old info stays, and the
        // listener hears nothing.
        EXPECT_FALSE(RenderInfoRegistry::registerRenderInfo("creature", make(), false));
        EXPECT_TRUE(log.contains("Duplicate RenderInfo creature"));
        EXPECT_EQ(&info("creature"), creature);
        EXPECT_TRUE(told.empty());
    }

    auto replacement = make();
    RenderInfo* fresh = replacement.get();
    // Replacing tells the listener about the old info and every info that reached it as a parent.
    // Their cached parents are reset, so the next getParentInfo finds the new creature.
    EXPECT_TRUE(RenderInfoRegistry::registerRenderInfo("creature", std::move(replacement), true));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], (std::set<const RenderInfo*>{creature, goblin, chief}));
    EXPECT_EQ(goblin->getCachedParent(), nullptr);
    EXPECT_EQ(chief->getCachedParent(), nullptr);
    EXPECT_EQ(&info("creature"), fresh);
    EXPECT_EQ(fresh->getName(), "creature");
    EXPECT_EQ(goblin->getParentInfo(), fresh);

    // Removing the middle of the chain reaches only it and what hangs below it.
    EXPECT_EQ(chief->getParentInfo(), goblin);
    RenderInfoRegistry::removeRenderInfo("goblin");
    ASSERT_EQ(told.size(), 2u);
    // Only goblin and what hangs below it are reported; the new creature above is not.
    EXPECT_EQ(told[1], (std::set<const RenderInfo*>{goblin, chief}));
    EXPECT_EQ(RenderInfoRegistry::getRenderInfo("goblin"), nullptr);
    EXPECT_EQ(chief->getParentInfo(), nullptr);

    // Removing a name that is gone does nothing and tells no one.
    RenderInfoRegistry::removeRenderInfo("goblin");
    EXPECT_EQ(told.size(), 2u);
    // A null info counts as registered but can never be found.
    EXPECT_TRUE(RenderInfoRegistry::registerRenderInfo("null", nullptr, false));
    EXPECT_EQ(RenderInfoRegistry::getRenderInfo("null"), nullptr);

    // Clearing reports every info still registered, the new creature among them.
    RenderInfoRegistry::clearRenderInfos();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2].count(fresh), 1u);
    EXPECT_TRUE(RenderInfoRegistry::getRenderInfos().empty());
}

TEST_F(RenderInfoRegistryTest, DropSound)
{
    // Each object type maps to a graphic type, and the drop sound is read from the info of that
    // graphic type.
    RenderInfoRegistry::registerGraphicMapping("long_sword", "sword");
    RenderInfoRegistry::registerGraphicMapping("short_sword", "sword#short");
    RenderInfoRegistry::registerGraphicMapping("small_shield", "shield");
    RenderInfoRegistry::registerGraphicMapping("rock", "stone");
    RenderInfoRegistry::registerGraphicMapping("ghost", "nothing");
    LogCapture log;
    EXPECT_EQ(RenderInfoRegistry::getDropSound("long_sword"), "metal_drop");
    // "sword#short" is cut back to "sword", so it gets the same drop sound.
    EXPECT_EQ(RenderInfoRegistry::getDropSound("short_sword"), "metal_drop");
    EXPECT_EQ(RenderInfoRegistry::getDropSound("small_shield"), "");
    EXPECT_EQ(RenderInfoRegistry::getDropSound("rock"), "");
    EXPECT_EQ(RenderInfoRegistry::getDropSound("ghost"), "");
    // A mapped type without a drop sound, or one whose graphic type has no info, gives "" with no
    // warning; only an unmapped type is logged.
    EXPECT_TRUE(log.text().find("[W]") == std::string::npos) << log.text();
    EXPECT_EQ(RenderInfoRegistry::getDropSound("unknown"), "");
    EXPECT_TRUE(log.contains("No graphic type for object type unknown"));

    // Registering a mapping again replaces the old graphic type.
    RenderInfoRegistry::registerGraphicMapping("long_sword", "shield");
    EXPECT_EQ(RenderInfoRegistry::getGraphicType("long_sword"), "shield");
}

TEST(RenderInfoNames, UniqueNames)
{
    std::set<std::string> taken;
    auto isTaken = [&](const std::string& name) { return taken.count(name) != 0; };
    auto create = [&](const std::string& name)
    { return *taken.insert(RenderInfoRegistry::uniqueName(name, isTaken)).first; };
    // A free name is returned as given; otherwise the first free name with ".N" is used, counting
    // from 1.
    EXPECT_EQ(create("hero"), "hero");
    EXPECT_EQ(create("hero"), "hero.1");
    EXPECT_EQ(create("hero"), "hero.2");
    taken.erase("hero");
    // Freed names are taken again, the bare name first and then the lowest free number.
    EXPECT_EQ(create("hero"), "hero");
    taken.erase("hero.1");
    EXPECT_EQ(create("hero"), "hero.1");
    // The suffix goes after the whole name given, so "hero.1" becomes "hero.1.1" instead of having
    // its number raised.
    EXPECT_EQ(create("hero.1"), "hero.1.1");
}

// The writer's output, attribute by attribute, for one object element.
std::string written(const MovableObjectInfo& object)
{
    // The element starts under a neutral name with a time attribute, so the output shows what the
    // writer renames, adds and leaves alone.
    TiXmlElement element("Whatever");
    element.SetAttribute("time", "0.5");
    object.writeToXML(&element);
    TiXmlPrinter printer;
    element.Accept(&printer);
    return printer.Str();
}

TEST(RenderInfoWriter, ObjectAttributes)
{
    MovableObjectInfo plain;
    plain.type = ENTITY;
    plain.objectname = "mainmesh";
    MovableObjectInfo full;
    full.type = PARTICLE_SYSTEM;
    full.objectname = "glow";
    full.source = "Fire";
    full.bone = "body:crown";
    full.scale = 1.0f / 3.0f;
    full.position = {1.0f, 2.5f, 0.0f};
    full.rotation = {0.0f, 0.0f, 1234567.0f};
    full.highlightable = false;
    MovableObjectInfo odd;
    odd.type = 99;
    odd.objectname = "";
    odd.scale = 2.0f;

    // The default objectname "mainmesh", scale 1, zero vectors and highlightable true are left
    // out, but source is written even when empty.
    EXPECT_EQ(written(plain), "<Entity time=\"0.5\" source=\"\" />\n");
    // Floats are written with six significant digits, so 1/3 becomes 0.333333 and 1234567 becomes
    // 1.23457e+06.
    EXPECT_EQ(written(full), "<ParticleSystem time=\"0.5\" objectname=\"glow\" source=\"Fire\" bone=\"body:crown\" "
                             "scale=\"0.333333\" position=\"1 2.5 0\" rotation=\"0 0 1.23457e+06\" "
                             "highlightable=\"false\" />\n");
    // An unknown type keeps the element's name, and an empty objectname is left out.
    EXPECT_EQ(written(odd), "<Whatever time=\"0.5\" source=\"\" scale=\"2\" />\n");
}

TEST_F(RenderInfoRegistryTest, WriterRoundTrip)
{
    TiXmlDocument doc;
    doc.Parse("<RenderInfo name=\"x\" parent=\"p\">"
              "<Entity source=\"old.mesh\"/>"
              "<Action name=\"walk\"><Animation name=\"walk\"/></Action>"
              "<Entity objectname=\"gone\" source=\"gone.mesh\"/>"
              "<Entity objectname=\"weapon\" source=\"old_sword.mesh\"/>"
              "<Entity objectname=\"weapon\" source=\"twice.mesh\"/>"
              "<State name=\"s\"/>"
              "</RenderInfo>");
    ASSERT_FALSE(doc.Error());
    TiXmlElement* element = doc.RootElement();

    RenderInfo& source = info("creature");
    // With its name cleared, the first object is the unnamed main mesh and matches the unnamed
    // Entity already in the element.
    source.getObjects()[0].objectname = "";
    MovableObjectInfo extra;
    extra.type = SUBOBJECT;
    extra.objectname = "aura";
    extra.source = "glow";
    extra.position = {0.1234567f, -2.0f, 3.0f};
    source.getObjects().push_back(extra);
    source.writeToXML(element);

    std::vector<std::string> children;
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        const char* name = child->Attribute("objectname");
        children.push_back(child->ValueStr() + ":" + (name != nullptr ? name : "-"));
    }
    // Kept elements stay in place, stale ones go, new ones follow the last kept one in name order.
    EXPECT_EQ(children, (std::vector<std::string>{"Entity:-", "Action:-", "Entity:weapon", "Subobject:aura",
                                                  "Soundobject:voice", "State:-"}));
    // The writer leaves the parent attribute as it was.
    EXPECT_STREQ(element->Attribute("parent"), "p");

    RenderInfo back;
    LogCapture log;
    RenderInfoRegistry::loadRenderInfo(element, &back);
    ASSERT_EQ(back.getObjects().size(), source.getObjects().size());
    for (const MovableObjectInfo& expected : source.getObjects())
    {
        // An object read back without a name is found as "mainmesh".
        std::string name = expected.objectname.empty() ? "mainmesh" : expected.objectname;
        const MovableObjectInfo* read = back.getObjectInfo(name);
        ASSERT_NE(read, nullptr) << name;
        EXPECT_EQ(read->type, expected.type);
        EXPECT_EQ(read->source, expected.source);
        EXPECT_EQ(read->bone, expected.bone);
        // x is compared within 1e-6 because six significant digits turn 0.1234567 into 0.123457.
        EXPECT_NEAR(read->position.x, expected.position.x, 1e-6);
        EXPECT_EQ(read->position.y, expected.position.y);
        EXPECT_EQ(read->rotation, expected.rotation);
        EXPECT_EQ(read->scale, expected.scale);
        EXPECT_EQ(read->highlightable, expected.highlightable);
    }
    EXPECT_FLOAT_EQ(back.getObjectInfo("aura")->position.x, 0.123457f);

    // An element without object children gets the objects before its first child element.
    TiXmlElement bare("RenderInfo");
    bare.InsertEndChild(TiXmlElement("Action"));
    RenderInfo single;
    single.getObjects().push_back(extra);
    single.writeToXML(&bare);
    EXPECT_EQ(bare.FirstChildElement()->ValueStr(), "Subobject");
}
} // namespace
