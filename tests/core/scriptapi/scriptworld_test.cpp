/*
 * Tests the script functions that act on the world: usage messages for wrong arguments, teleports,
 * script events, fraction relations, messages, log lines, sounds and music, and data reload
 * requests. Each test runs Lua through run() and checks the world, the player or the captured log
 * afterwards. The fixture gives every test player 1000 at (10, 10) as the World's local player,
 * and a location "gate" at (30, 30) in the test region. SoundRecorder keeps what the client was
 * asked to play in a static list, so a test can read it after uninstalling the recorder.
 */
#include "regioncheck.h"
#include "scriptapi.h"

#include "clientservices.h"
#include "event.h"
#include "scriptapitestutil.h"
#include "trigger.h"
#include "world.h"

#include <vector>

using namespace scriptapitest;

namespace
{
/// Records every sound the game asks the client to play.
class SoundRecorder : public ClientServices
{
public:
    // One recorded playSound call; when no position was passed, positioned is false and position
    // is a default Vector.
    struct Sound
    {
        std::string name;
        float volume;
        bool positioned;
        Vector position;
    };

    void playSound(const std::string& name, float volume, const Vector* position) override
    {
        // Copies the pointed-to Vector instead of keeping the pointer, and turns a null pointer
        // into positioned = false.
        s_sounds.push_back({name, volume, position != nullptr, position != nullptr ? *position : Vector()});
    }

    // Static, so the records stay readable without a handle to the installed instance; it outlives
    // each test, so a test clears it before use.
    static std::vector<Sound> s_sounds;
};

std::vector<SoundRecorder::Sound> SoundRecorder::s_sounds;

class ScriptWorldTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        keepContext();
        // Player 1000 is the id the teleport tests address, and the message test reads its
        // messages.
        m_player = addPlayer(1000, 10.0f, 10.0f, -1);
        World::getWorld()->setLocalPlayer(m_player);
        // "gate" is the target of the in-region teleport, and it is the position that playSound
        // resolves from a location name.
        m_region->addLocation("gate", Vector(30.0f, 30.0f));
    }

    Player* m_player = nullptr;
};

// Each call with missing or wrongly typed arguments returns nil and logs its usage line. The
// expected line for setEffect names addEffect, and the one for printQuestMessage names
// printMessage.
TEST_F(ScriptWorldTest, WrongArgumentsLogTheUsage)
{
    struct Case
    {
        const char* lua;
        const char* usage;
    };
    const Case cases[] = {
        {"teleportPlayer(1000, 'testregion')",
         "Syntax: teleportPlayer(int playerid, string regionname, string locationname)"},
        {"createEvent()", "Syntax: createEvent(string triggername [,bool once [,string regionname]])"},
        {"addCondition({})", "Syntax: addCondition(string luacode)"},
        {"setEffect()", "Syntax: addEffect(string luacode)"},
        {"getRelation()", "Syntax: getRelation(string fraction1, string fraction2)"},
        {"setRelation('a', 'b')", "Syntax: setRelation(string fraction1, string fraction2, 'neutral' | 'allied' | "
                                  "'hostile')"},
        {"printQuestMessage(true)", "Syntax: printMessage(string message)"},
        {"translate()", "Syntax: translate(string message, [string domain])"},
        {"addMusic({})", "Syntax: addMusic(string oggfile)"},
        {"playSound()", "Syntax: playSound(string soundname, float volume=1.0, Vector position=(playerpos))"},
        {"writeLog('info')", "Syntax: writeLog(string loglevel, string text)"},
        {"reloadData({})", "Syntax: reloadData(string dataname)"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so each check sees only that call's log lines.
        LogCapture log;
        // The "return " prefix makes run yield the call's result as text.
        EXPECT_EQ(run(std::string("return ") + c.lua), "nil") << c.lua;
        EXPECT_TRUE(log.contains(c.usage)) << c.lua << "\n" << log.text();
    }
}

// A teleport inside the current region moves the player at once and returns false. A teleport to
// another region returns true and only queues the move under the player's id. An unknown player id
// returns nil.
TEST_F(ScriptWorldTest, TeleportsMoveWithinTheRegionOrQueueForAnother)
{
    EXPECT_EQ(run("return teleportPlayer(1000, 'testregion', 'gate')"), "false");
    // The tolerance allows the player to be placed near the location rather than exactly on it.
    EXPECT_NEAR(m_player->getPosition().m_x, 30.0f, 1.2f);
    EXPECT_NEAR(m_player->getPosition().m_y, 30.0f, 1.2f);
    EXPECT_TRUE(m_region->getPlayerTeleports().empty());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));

    EXPECT_EQ(run("return teleportPlayer(1000, 'cellar', 'stairs')"), "true");
    ASSERT_EQ(m_region->getPlayerTeleports().count(1000), 1u);
    EXPECT_EQ(m_region->getPlayerTeleports().at(1000).m_region, "cellar");
    EXPECT_EQ(m_region->getPlayerTeleports().at(1000).m_location, "stairs");

    EXPECT_EQ(run("return teleportPlayer(999, 'testregion', 'gate')"), "nil");
}

// The region a player leaves sets its layer in its leave_region event, while the player is on its way
// to another region: that region files the player once, when it arrives, and holds nothing of it once
// the player has gone.
TEST_F(ScriptWorldTest, ALayerSetOnTheWayToAnotherRegionIsFiledOnceThere)
{
    m_run.reset();
    World* world = World::getWorld();
    Region* cellar = world->insertRegion(2, std::make_unique<Region>(16, 16, 2, "cellar"));
    ASSERT_NE(nullptr, cellar);
    // Registers the name, so the script's teleport to 'cellar' can resolve it to region 2.
    world->setRegionId("cellar", 2);
    cellar->addLocation("stairs", Vector(10.0f, 10.0f));
    // The leave_region event sets the layer twice and ends on 'normal', so the player must arrive
    // in the cellar with LAYER_NORMAL.
    m_region->addEvent("leave_region", worldtest::luaEvent("", "setObjectValue(trigger.player, 'layer', 'nocollision') "
                                                               "setObjectValue(trigger.player, 'layer', 'normal')"));
    run("teleportPlayer(1000, 'cellar', 'stairs')");

    // One frame: the teleport takes the player out and on its way, the event runs, the World places it.
    world->update(20.0f);
    EXPECT_EQ(GameObject::LAYER_NORMAL, m_player->getLayer());
    ASSERT_EQ(m_player, cellar->getObject(1000));
    EXPECT_EQ(nullptr, m_region->getObject(1000));
    EXPECT_TRUE(regioncheck::isConsistent(*world));

    // Gone: a search where it stood finds nobody.
    Shape around = worldtest::circle(m_player->getPosition().m_x, m_player->getPosition().m_y, 4.0f);
    world->deletePlayer(m_player);
    m_player = nullptr;
    WorldObjectList found;
    cellar->getObjectsInShape(&around, &found, 0xFF, WorldObject::GROUP_ALL);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(regioncheck::isConsistent(*world));
}

TEST_F(ScriptWorldTest, ScriptEventsRunWhenTheirTriggerFires)
{
    // The number 1 is not taken as true, so this event is not a once-event. The condition 'rung ==
    // nil' lets the effect run only once, even though two bell triggers follow.
    run("createEvent('bell', 1) addCondition('return rung == nil') addEffect('rung = (rung or 0) + 1')");
    Event* bell = EventSystem::getEvent();
    ASSERT_NE(bell, nullptr);
    EXPECT_FALSE(bell->getOnce());
    run("createEvent('horn', true, 'testregion') setEffect('blown = true')");
    EXPECT_TRUE(EventSystem::getEvent()->getOnce());

    // Without a current event, and for a region that does not exist, nothing is built.
    EventSystem::setEvent(nullptr);
    run("addEffect('broken = true')");
    {
        LogCapture log;
        run("createEvent('bell', false, 'nowhere')");
        EXPECT_TRUE(log.contains("region for createEvent does not exist"));
    }
    EXPECT_EQ(EventSystem::getEvent(), nullptr);

    m_run.reset();
    // Both bell triggers fire, but the condition keeps rung at 1. The effect given after the
    // current event was cleared never runs, so broken stays nil.
    m_region->insertTrigger(new Trigger("bell"));
    m_region->insertTrigger(new Trigger("horn"));
    m_region->update(10.0f);
    m_region->insertTrigger(new Trigger("bell"));
    m_region->update(10.0f);
    EXPECT_EQ(worldtest::luaValue("rung"), "1");
    EXPECT_EQ(worldtest::luaValue("blown"), "true");
    EXPECT_EQ(worldtest::luaValue("broken"), "nil");
}

// Relation names are accepted in all-lowercase or all-uppercase. Mixed case, as in 'Allied',
// leaves the relation neutral. getRelation also takes an object id, as a number or a string, in
// place of a fraction name. A fraction is always allied with itself, whatever was set last.
TEST_F(ScriptWorldTest, RelationsByFractionNamesAndObjectIds)
{
    World* world = World::getWorld();
    world->createFraction("goblins");
    world->createFraction("orcs");
    TestUnit* goblin = new TestUnit(100, "MONSTER");
    goblin->setFraction(world->getFractionId("goblins"));
    m_region->insertObject(goblin, 20.0f, 20.0f);

    struct Case
    {
        const char* set;
        const char* get;
        const char* relation;
    };
    const Case cases[] = {
        {"'goblins', 'orcs', 'hostile'", "'goblins', 'orcs'", "hostile"},
        {"'goblins', 'orcs', 'Allied'", "'goblins', 'orcs'", "neutral"},
        {"'goblins', 'orcs', 'ALLIED'", "100, 'orcs'", "allied"},
        {"'goblins', 'orcs', 'HOSTILE'", "'100', 'orcs'", "hostile"},
        {"'goblins', 'orcs', 'neutral'", "'goblins', 'goblins'", "allied"},
    };
    for (const Case& c : cases)
    {
        run(std::string("setRelation(") + c.set + ")");
        EXPECT_EQ(run(std::string("return getRelation(") + c.get + ")"), c.relation) << c.set << " / " << c.get;
    }
}

TEST_F(ScriptWorldTest, MessagesReachThePlayersTranslated)
{
    // A table message puts the template at index 0 and fills $1 from index 1. The player's
    // messages are joined by newlines.
    run("printMessage({[0] = 'The $1 opens', 'gate'}) printQuestMessage('Quest done')");
    EXPECT_EQ(m_player->getMessages(), "The gate opens\nQuest done");
    EXPECT_EQ(run("return translate({[0] = '$1 of $2', 'one', 'two'})"), "one of two");
    // "$$" gives a literal "$", so "$$5" comes out as "$5". The second argument is the domain.
    EXPECT_EQ(run("return translate('$$5', 'velmora')"), "$5");
}

TEST_F(ScriptWorldTest, WriteLogUsesTheNamedLevelAndKeepsTheTextVerbatim)
{
    struct Case
    {
        const char* level;
        const char* prefix;
    };
    // Levels match in lowercase or uppercase only. "Warning" and the empty string fall back to the
    // info prefix.
    const Case cases[] = {{"debug", "[D] "}, {"DEBUG", "[D] "}, {"warning", "[W] "}, {"Warning", "[I] "},
                          {"ERROR", "[E] "}, {"info", "[I] "},  {"", "[I] "}};
    for (const Case& c : cases)
    {
        LogCapture log;
        // The text carries printf sequences, to show they are written verbatim rather than
        // formatted.
        run(std::string("writeLog('") + c.level + "', '100% %s %d done')");
        ASSERT_EQ(log.lines().size(), 1u) << c.level;
        EXPECT_EQ(log.lines()[0], std::string(c.prefix) + "100% %s %d done") << c.level;
        EXPECT_TRUE(log.contains("EventSystem::writeLog")) << log.text();
    }
}

TEST_F(ScriptWorldTest, SoundsGoToTheClientAndMusicToTheRegion)
{
    ClientServices::install(new SoundRecorder);
    SoundRecorder::s_sounds.clear();
    // With no volume given, the volume is 1.0; a non-number volume ('x') also falls back to 1.0. A
    // table {3, 4} becomes the position, and a location name becomes that location's position (30,
    // 30).
    run("playSound('thunder') playSound('bell', 0.5) playSound('drum', 0.25, {3, 4}) playSound('gong', 'x', 'gate')");
    ClientServices::install(nullptr);
    ASSERT_EQ(SoundRecorder::s_sounds.size(), 4u);
    EXPECT_EQ(SoundRecorder::s_sounds[0].name, "thunder");
    EXPECT_FLOAT_EQ(SoundRecorder::s_sounds[0].volume, 1.0f);
    EXPECT_FALSE(SoundRecorder::s_sounds[0].positioned);
    EXPECT_FLOAT_EQ(SoundRecorder::s_sounds[1].volume, 0.5f);
    EXPECT_FALSE(SoundRecorder::s_sounds[1].positioned);
    EXPECT_TRUE(SoundRecorder::s_sounds[2].positioned);
    EXPECT_FLOAT_EQ(SoundRecorder::s_sounds[2].position.m_y, 4.0f);
    EXPECT_FLOAT_EQ(SoundRecorder::s_sounds[3].volume, 1.0f);
    EXPECT_FLOAT_EQ(SoundRecorder::s_sounds[3].position.m_x, 30.0f);

    // Music files are appended to the region's list in call order.
    run("addMusic('battle.ogg') addMusic('calm.ogg')");
    EXPECT_EQ(m_region->getMusicList(), (std::list<std::string>{"battle.ogg", "calm.ogg"}));
}
// Names that are not exactly a known name, such as "sound", "Items" or "scriptengine", set no bit.
TEST_F(ScriptWorldTest, ReloadRequestsCollectTheBitsOfKnownNames)
{
    struct Case
    {
        const char* name;
        int bits;
    };
    // Each known name has a bit of its own here, so each case shows only its own bit.
    const Case cases[] = {{"missiles", 0x10}, {"sound", 0},     {"sounds", 0x1000},  {"Items", 0},
                          {"luacode", 0x100}, {"gui", 0x20000}, {"images", 0x80000}, {"scriptengine", 0}};
    for (const Case& c : cases)
    {
        int before = World::getWorld()->getDataReloadBits();
        run(std::string("reloadData('") + c.name + "')");
        EXPECT_EQ(World::getWorld()->getDataReloadBits(), before | c.bits) << c.name;
        // Each bit must be clear beforehand, so every case proves its own bit was newly set.
        EXPECT_EQ(before & c.bits, 0) << c.name;
    }
    EXPECT_EQ(World::getWorld()->getDataReloadBits() & 0x800, 0);
}
} // namespace
