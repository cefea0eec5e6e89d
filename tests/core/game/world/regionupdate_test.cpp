/*
 * Tests what one Region::update does with the region's queues and state, and tests the writers and
 * readers for lights, music and camera. Lua-backed events append strings to the global table log,
 * so logged() shows which effects ran and in what order. SetUp empties both the trigger queue and
 * log before each test. Tests that need a client or a second region call World::createWorld or
 * addRegion; the World owns each region added this way.
 */
#include "region.h"

#include "dialogue.h"
#include "objectfactory.h"
#include "projectile.h"
#include "regioncheck.h"
#include "regiondata.h"
#include "stdstreamconv.h"
#include "worldtestutil.h"

#include <cmath>
#include <sstream>

using namespace worldtest;

namespace
{
class RegionUpdateTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The constructor's "create_region" would run in the first update.
        clearTriggers();
        // The log starts empty so that logged() reflects only this test's effects.
        EventSystem::doString("log = {}");
    }

    void TearDown() override
    {
        ObjectFactory::reset();
        WorldFixture::TearDown();
    }

    /// What the events appended to the Lua list log, joined by spaces.
    std::string logged() { return luaValue("table.concat(log, ' ')"); }

    /// An event that appends the text (a Lua expression) to log.
    Event* logEvent(const std::string& text, const std::string& condition = "", bool once = false)
    {
        // The effect is a Lua statement that inserts the value of text into log; condition and
        // once are passed through unchanged.
        return luaEvent(condition, "table.insert(log, " + text + ")", once);
    }

    int countNetEvents(int type)
    {
        // Adds 1 for each net event of the given type, since the bool comparison converts to 0 or
        // 1.
        int n = 0;
        for (const NetEvent& event : m_region->getNetEvents())
            n += event.m_type == type;
        return n;
    }

    Region* addRegion(short id, const std::string& name)
    {
        // Every region made here is 16 by 16, and the returned pointer belongs to the World.
        Region* region = new Region(16, 16, id, name);
        World::getWorld()->insertRegion(id, std::unique_ptr<Region>(region));
        return region;
    }
};
} // namespace

TEST_F(RegionUpdateTest, EventsOfOneTriggerRunInOrderAndSeeItsVariables)
{
    m_region->addEvent("door", logEvent("'first' .. trigger.key"));
    m_region->addEvent("door", logEvent("'second' .. trigger.key"));
    m_region->addEvent("window", logEvent("'other'"));
    Trigger* trigger = new Trigger("door");
    trigger->addVariable("key", 7);
    m_region->insertTrigger(trigger);

    m_region->update(10.0f);

    // Both door events run in the order they were added and read the trigger's key variable (7);
    // the window event never runs.
    EXPECT_EQ("first7 second7", logged());
    EXPECT_TRUE(m_region->getTriggers().empty());
    // Running events does not use them up, while the trigger is consumed.
    EXPECT_EQ(3u, m_region->getEvents().size());
}

TEST_F(RegionUpdateTest, AOnceEventStaysUntilItsEffectHasRun)
{
    EventSystem::doString("open = false");
    m_region->addEvent("door", logEvent("'once'", "return open", true));

    m_region->insertTrigger(new Trigger("door"));
    // The condition returns false, so the effect does not run and the once event stays in place.
    m_region->update(10.0f);
    EXPECT_EQ("", logged());
    EXPECT_EQ(1u, m_region->getEvents().size());

    EventSystem::doString("open = true");
    // Two triggers with the condition now true: the first runs the effect and removes the event,
    // so the second finds nothing and log holds "once" a single time.
    for (int i = 0; i < 2; ++i)
    {
        m_region->insertTrigger(new Trigger("door"));
        m_region->update(10.0f);
    }
    EXPECT_EQ("once", logged());
    EXPECT_TRUE(m_region->getEvents().empty());
}

TEST_F(RegionUpdateTest, TriggersQueuedDuringDispatchRunInTheSameUpdate)
{
    // The effect queues "second" through the region the dispatch runs in.
    m_region->addEvent("first", logEvent("'first'"));
    m_region->addEvent("first", luaEvent("", "queueSecond()"));
    m_region->addEvent("second", logEvent("'second'"));
    // queueSecond inserts into EventSystem::getRegion(), the region whose dispatch is running at
    // that moment.
    lua_register(EventSystem::getLuaState(), "queueSecond",
                 [](lua_State*)
                 {
                     EventSystem::getRegion()->insertTrigger(new Trigger("second"));
                     return 0;
                 });
    m_region->insertTrigger(new Trigger("first"));

    m_region->update(10.0f);

    EXPECT_EQ("first second", logged());
    EXPECT_TRUE(m_region->getTriggers().empty());
}

TEST_F(RegionUpdateTest, TimedTriggersJoinTheQueueWhenTheirDelayHasRunOut)
{
    m_region->addEvent("now", logEvent("'now'"));
    m_region->addEvent("later", logEvent("'later'"));
    m_region->insertTimedEvent(new Trigger("now"), 0.0f);
    m_region->insertTimedEvent(new Trigger("later"), 100.0f);

    // Trace: after 60 ms, "now" has fired and "later" has 40 ms left. Another 39 ms leaves 1 ms,
    // and the final 1 ms fires it in that same update.
    m_region->update(60.0f);
    EXPECT_EQ("now", logged());
    m_region->update(39.0f);
    EXPECT_EQ("now", logged());
    m_region->update(1.0f);
    EXPECT_EQ("now later", logged());
    EXPECT_TRUE(m_region->getTimedEvents().empty());
}

TEST_F(RegionUpdateTest, DataEventsAreReplacedScriptEventsStay)
{
    RegionData data;
    data.addEvent("door", logEvent("'data'"));
    m_region->setEventsFromData(&data);
    m_region->addEvent("door", logEvent("'script'"));

    m_region->insertTrigger(new Trigger("door"));
    m_region->update(10.0f);
    // The data event runs before the script event because it was added first.
    EXPECT_EQ("data script", logged());

    m_region->deleteDataEvents();
    m_region->insertTrigger(new Trigger("door"));
    m_region->update(10.0f);
    // deleteDataEvents removes only the events that came from the data, so the next trigger
    // appends just "script".
    EXPECT_EQ("data script script", logged());
}

TEST_F(RegionUpdateTest, AnEventThatTakesItselfOutFinishesItsEffect)
{
    // The effect deletes the data events, its own among them, then logs.
    RegionData data;
    // This effect removes both data events, its own included, before it logs. The event "gone"
    // therefore never runs, and the effect still completes.
    data.addEvent("door", luaEvent("", "dropDataEvents(); table.insert(log, 'after')"));
    data.addEvent("door", logEvent("'gone'"));
    m_region->setEventsFromData(&data);
    lua_register(EventSystem::getLuaState(), "dropDataEvents",
                 [](lua_State*)
                 {
                     EventSystem::getRegion()->deleteDataEvents();
                     return 0;
                 });
    m_region->insertTrigger(new Trigger("door"));

    m_region->update(10.0f);

    EXPECT_EQ("after", logged());
    EXPECT_TRUE(m_region->getEvents().empty());
}

TEST_F(RegionUpdateTest, DestroyedThingsLeaveOnlyOnTheServer)
{
    ProjectileData arrow = projectileKind("arrow", "fly", 1000.0f);
    // The same setup runs once as a server and once as a client.
    for (bool server : {true, false})
    {
        SCOPED_TRACE(server);
        World::createWorld(server, 0, true, 1);
        m_region = addRegion(1, "testregion");
        TestObject* monster = add(new TestObject(1, "MONSTER"), 10.0f, 10.0f);
        Player* player = addPlayer(2, 20.0f, 20.0f);
        Projectile* projectile = new Projectile(arrow, 3);
        m_region->insertProjectile(projectile, 30.0f, 30.0f);
        monster->setDestroyed(true);
        player->setDestroyed(true);
        projectile->setState(Projectile::FINISHED);
        // The net events are cleared so that the counts below come only from this update.
        m_region->getNetEvents().clear();

        m_region->update(10.0f);

        // On the server the destroyed monster and the finished projectile are removed, each with
        // one delete event; the client keeps both and sends nothing.
        EXPECT_EQ(server ? nullptr : monster, m_region->getObject(1));
        // Players never leave this way.
        EXPECT_EQ(player, m_region->getObject(2));
        EXPECT_EQ(server ? nullptr : projectile, m_region->getProjectile(3));
        EXPECT_EQ(server ? 1 : 0, countNetEvents(NetEvent::OBJECT_DELETED));
        EXPECT_EQ(server ? 1 : 0, countNetEvents(NetEvent::PROJECTILE_DELETED));
        EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    }
}

TEST_F(RegionUpdateTest, ChangedObjectsBecomeNetEventsOnTheServer)
{
    TestObject* monster = add(new TestObject(1, "MONSTER"), 10.0f, 10.0f);
    Player* player = addPlayer(2, 20.0f, 20.0f);
    monster->addToNetEventMask(GameObject::NETEVENT_STATE | GameObject::NETEVENT_SPEED);
    player->addToNetEventMask(GameObject::NETEVENT_STATE);
    m_region->getNetEvents().clear();

    m_region->update(10.0f);

    // Only the monster produces an event; its mask becomes the event's data and is then cleared.
    ASSERT_EQ(1u, m_region->getNetEvents().size());
    const NetEvent& event = m_region->getNetEvents().front();
    EXPECT_EQ(NetEvent::OBJECT_CHANGED, event.m_type);
    EXPECT_EQ(GameObject::NETEVENT_STATE | GameObject::NETEVENT_SPEED, event.m_data);
    EXPECT_EQ(1, event.m_id);
    EXPECT_EQ(0, monster->getNetEventMask());
    // The World sends the players' changes.
    EXPECT_NE(0, player->getNetEventMask() & GameObject::NETEVENT_STATE);
}

TEST_F(RegionUpdateTest, ChangesOfThingsCreatedInTheFrameTravelWithTheirCreation)
{
    ProjectileData arrow = projectileKind("arrow", "fly", 1000.0f);
    TestObject* monster = add(new TestObject(1, "MONSTER"), 10.0f, 10.0f);
    monster->moveTo(12.0f, 10.0f, true);
    Projectile* projectile = new Projectile(arrow, 3);
    m_region->insertProjectile(projectile, 30.0f, 30.0f);
    projectile->setSpeed(Vector(0.01f, 0), true);
    TestObject* older = add(new TestObject(4, "MONSTER"), 20.0f, 10.0f);
    // Erasing the last net event, which is object 4's creation, makes object 4 look as if it was
    // created in an earlier frame, so its move becomes an OBJECT_CHANGED event.
    m_region->getNetEvents().erase(m_region->getNetEvents().end() - 1);
    older->moveTo(22.0f, 10.0f, true);

    m_region->update(10.0f);

    // The creations are written from the whole object when they are sent.
    EXPECT_EQ(1, countNetEvents(NetEvent::OBJECT_CREATED));
    EXPECT_EQ(1, countNetEvents(NetEvent::PROJECTILE_CREATED));
    EXPECT_EQ(0, countNetEvents(NetEvent::PROJECTILE_CHANGED));
    ASSERT_EQ(1, countNetEvents(NetEvent::OBJECT_CHANGED));
    EXPECT_EQ(4, m_region->getNetEvents().back().m_id);
    // The masks of things created this frame are cleared without producing change events.
    EXPECT_EQ(0, monster->getNetEventMask());
    EXPECT_EQ(0, projectile->getNetEventMask());

    // A projectile's state carries nothing in its change event.
    m_region->getNetEvents().clear();
    // A state-only change clears the mask without raising a projectile change event; adding a
    // speed change below does raise one.
    projectile->setState(Projectile::GROWING, true);
    m_region->update(10.0f);
    EXPECT_EQ(0, countNetEvents(NetEvent::PROJECTILE_CHANGED));
    EXPECT_EQ(0, projectile->getNetEventMask());
    projectile->setState(Projectile::FLYING, true);
    projectile->setSpeed(Vector(0.02f, 0), true);
    m_region->update(10.0f);
    ASSERT_EQ(1, countNetEvents(NetEvent::PROJECTILE_CHANGED));
}

TEST_F(RegionUpdateTest, PlayersLeaveByTheFirstExitTheyTouchAndTeleportsAfterThatAreDropped)
{
    Region* east = addRegion(2, "east");
    Region* west = addRegion(3, "west");
    east->addLocation("gate", Vector(5.0f, 5.0f));
    west->addLocation("gate", Vector(7.0f, 7.0f));
    m_region->addLocation("exit1", Vector(10.0f, 10.0f));
    m_region->addLocation("exit2", Vector(11.0f, 10.0f));
    m_region->addExit(RegionExit{circle(0, 0, 1.0f), "exit1", "east", "gate"});
    // The two exits are added in order, exit1 to east first and exit2 to west second.
    m_region->addExit(RegionExit{circle(0, 0, 1.0f), "exit2", "west", "gate"});
    // The World's own player: it is placed in the next frame of the World.
    Player* player = addPlayer(1, 10.5f, 10.0f, -1);
    World::getWorld()->setLocalPlayer(player);
    m_region->insertPlayerTeleport(1, RegionLocation{"west", "gate"});

    m_region->update(10.0f);
    // After the region's update the player waits in STATE_REGION_DATA_COMPLETE, and only the
    // World's update moves it into east.
    EXPECT_EQ(GameObject::STATE_REGION_DATA_COMPLETE, player->getState());
    World::getWorld()->update(0.0f);

    EXPECT_EQ(nullptr, m_region->getObject(1));
    EXPECT_EQ(player, east->getObject(1));
    EXPECT_EQ(nullptr, west->getObject(1));
    // The player ends up at east's gate, not at west's gate from the queued teleport.
    EXPECT_EQ(Vector(5.0f, 5.0f), player->getPosition());
    EXPECT_TRUE(m_region->getPlayerTeleports().empty());
}

TEST_F(RegionUpdateTest, ADeadPlayerRevivesAtTheReviveLocation)
{
    Region* town = addRegion(2, "town");
    town->addLocation("temple", Vector(20.0f, 20.0f));
    m_region->addLocation("camp", Vector(40.0f, 40.0f));
    // A wall on the revive location: the player comes back beside it.
    add(new TestObject(9, "FIXED_OBJECT", 1.0f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC), 40.0f, 40.0f);
    Player* here = addPlayer(1, 10.0f, 10.0f);
    // The one going to another region is the World's own player, placed in the World's next frame.
    Player* away = addPlayer(2, 12.0f, 12.0f, -1);
    World::getWorld()->setLocalPlayer(away);
    here->setRevivePosition(RegionLocation{"testregion", "camp"});
    away->setRevivePosition(RegionLocation{"town", "temple"});
    here->setState(GameObject::STATE_DEAD);
    away->setState(GameObject::STATE_DEAD);

    m_region->update(10.0f);
    World::getWorld()->update(0.0f);

    EXPECT_EQ(here, m_region->getObject(1));
    EXPECT_EQ(GameObject::STATE_ACTIVE, here->getState());
    // The player revives within 2.5 of camp and, as the next check shows, without overlapping the
    // wall.
    EXPECT_NEAR(40.0f, here->getPosition().m_x, 2.5f);
    EXPECT_NEAR(40.0f, here->getPosition().m_y, 2.5f);
    EXPECT_FALSE(here->getShape()->intersects(*m_region->getObject(9)->getShape()));
    EXPECT_TRUE(here->getNetEventMask() & GameObject::NETEVENT_SHAPE);
    // The clients' copies of the region hear of it (the other region's get the whole player).
    EXPECT_TRUE(here->getNetEventMask() & GameObject::NETEVENT_STATE);
    EXPECT_TRUE(here->getNetEventMask() & Creature::NETEVENT_HEALTH);
    // The player who dies away from its revive region arrives in town only after the World's
    // update.
    EXPECT_EQ(away, town->getObject(2));
    EXPECT_EQ(nullptr, m_region->getObject(2));
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST_F(RegionUpdateTest, AClientLeavesTheRevivalToTheHost)
{
    World::createWorld(false, 0, true, 1);
    m_region = addRegion(1, "testregion");
    // The copy holds neither the location of this region nor the other region the players revive at.
    Player* here = addPlayer(1, 10.0f, 10.0f);
    here->setRevivePosition(RegionLocation{"testregion", "camp"});
    Player* away = addPlayer(2, 20.0f, 20.0f);
    away->setRevivePosition(RegionLocation{"town", "temple"});
    LogCapture log(LOGLEVEL_WARNING);
    for (Player* dead : {here, away})
        dead->setState(GameObject::STATE_DEAD);
    // Three frames pass with no revival and no warnings, even though neither revive location
    // exists on this client.
    for (int frame = 0; frame < 3; ++frame)
        m_region->update(10.0f);
    EXPECT_EQ("", log.text());
    for (Player* dead : {here, away})
    {
        SCOPED_TRACE(dead->getId());
        EXPECT_EQ(GameObject::STATE_DEAD, dead->getState());
        EXPECT_EQ(dead, m_region->getObject(dead->getId()));
    }
    EXPECT_EQ(Vector(10.0f, 10.0f), here->getPosition());
}

TEST_F(RegionUpdateTest, EnteringPlayersLearnTheReviveLocation)
{
    m_region->setReviveLocation("camp");
    Player* player = addPlayer(1, 10.0f, 10.0f);
    // The region name comes from the region itself, and the location from setReviveLocation.
    EXPECT_EQ("testregion", player->getRevivePosition().m_region);
    EXPECT_EQ("camp", player->getRevivePosition().m_location);
}

TEST_F(RegionUpdateTest, FinishedDialoguesLeaveChangedOnesAreAnnounced)
{
    Dialogue* talking = new Dialogue(1, "", 100);
    Dialogue* done = new Dialogue(1, "", 101);
    m_region->insertDialogue(talking);
    m_region->insertDialogue(done);
    // Paused with a text waiting: a dialogue with nothing left to say finishes.
    talking->speak("nobody", TranslatableString("...", ""), "", 1000.0f);
    talking->setActive(false);
    talking->addToChangeMask(4);
    done->setFinished(true);
    m_region->getNetEvents().clear();

    m_region->update(10.0f);

    EXPECT_EQ(talking, m_region->getDialogue(100));
    EXPECT_EQ(nullptr, m_region->getDialogue(101));
    // The update emits the change event with mask 4 before the delete event for dialogue 101.
    ASSERT_EQ(2u, m_region->getNetEvents().size());
    EXPECT_EQ(NetEvent::DIALOGUE_CHANGED, m_region->getNetEvents()[0].m_type);
    EXPECT_EQ(4, m_region->getNetEvents()[0].m_data);
    EXPECT_EQ(NetEvent::DIALOGUE_DELETED, m_region->getNetEvents()[1].m_type);
    EXPECT_EQ(0, talking->getChangeMask());
    // After the update, EventSystem no longer points at any dialogue.
    EXPECT_EQ(nullptr, EventSystem::getDialogue());
}

TEST_F(RegionUpdateTest, TheCameraTurnsTheShortWayRound)
{
    RegionCamera& camera = m_region->getCamera();
    camera.m_phi = 170.0f;
    RegionCamera::Position goal;
    goal.m_phi = -170.0f;
    goal.m_distance = 10.0f;
    camera.addPosition(goal, 1000.0f);

    m_region->update(500.0f);
    // Halfway through, phi has turned 10 of the 20 degrees through ±180, not halfway along the
    // 340-degree long way, which would put it near 0. The distance is likewise half way to 10.
    EXPECT_NEAR(180.0f, std::fabs(camera.m_phi), 0.01f);
    EXPECT_NEAR(5.0f, camera.m_distance, 0.001f);
    m_region->update(500.0f);
    EXPECT_FLOAT_EQ(-170.0f, camera.m_phi);
    EXPECT_TRUE(camera.getPositions().empty());
}

TEST_F(RegionUpdateTest, ReachedCameraPositionsRaiseTheirTriggers)
{
    struct Case
    {
        float time;
        std::vector<std::string> triggers;
    };
    const Case cases[] = {
        {0.0f, {"all_camera_moves_complete"}},
        {10.0f, {"camera_move_complete", "all_camera_moves_complete"}},
    };
    // With time 0 the position is applied at once and only the all-moves trigger is raised. With
    // time 10, a 10 ms update completes the move and raises both triggers, in the order listed.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        RegionCamera camera(m_region);
        RegionCamera::Position goal;
        goal.m_theta = 30.0f;
        camera.addPosition(goal, c.time);
        camera.update(10.0f);
        EXPECT_FLOAT_EQ(30.0f, camera.m_theta);
        EXPECT_EQ(c.triggers, triggerTypes());
        clearTriggers();
    }
}

TEST_F(RegionUpdateTest, ALightFadeReachesItsTargetOnlyAtItsEnd)
{
    const float red[3] = {1.0f, 0.0f, 0.0f};
    m_region->setLight("ambient", red, 1000.0f);
    m_region->update(600.0f);
    // After 600 + 399 = 999 ms of the 1000 ms fade, red is still just below 1.
    m_region->update(399.0f);
    RegionLight& light = m_region->getLight(Region::LIGHT_AMBIENT);
    EXPECT_LT(light.m_current[0], 1.0f);
    EXPECT_GT(light.m_current[0], 0.99f);
    m_region->update(1.0f);
    // Red reaches exactly 1 only when the full 1000 ms have passed, and the fade time is then
    // reset to 0.
    EXPECT_EQ(1.0f, light.m_current[0]);
    EXPECT_EQ(0.0f, light.m_fadeTime);

    const float blue[3] = {0.0f, 0.0f, 1.0f};
    m_region->setLight("hero", blue, 0.0f);
    // A fade time of 0 applies the colour at once, without needing an update.
    EXPECT_EQ(1.0f, m_region->getLight(Region::LIGHT_HERO).m_current[2]);
    m_region->getNetEvents().clear();
    m_region->setLight("sun", blue, 0.0f);
    EXPECT_TRUE(m_region->getNetEvents().empty());
}

TEST_F(RegionUpdateTest, ADamageTextShowsFor1000Milliseconds)
{
    int id = m_region->createDamageText(25, 3.0f, 4.0f, FloatingText::NORMAL);
    const FloatingText& text = *m_region->getFloatingTexts().at(id);
    EXPECT_EQ("25", text.m_text.getRawText());
    EXPECT_EQ("", text.m_text.getDomain());
    // A damage value of 25 becomes the untranslated text "25" with this colour, a lifetime of 1000
    // ms and a rise of 0.1, and it queues a FLOATING_TEXT net event.
    EXPECT_EQ("FFFF5555", text.m_colour);
    EXPECT_EQ(1000.0f, text.m_maxTime);
    EXPECT_FLOAT_EQ(0.1f, text.m_rise);
    EXPECT_EQ(NetEvent::FLOATING_TEXT, m_region->getNetEvents().back().m_type);

    m_region->update(999.0f);
    EXPECT_EQ(1u, m_region->getFloatingTexts().count(id));
    m_region->update(1.0f);
    // The text survives 999 ms and is removed once its age reaches the full 1000 ms.
    EXPECT_EQ(0u, m_region->getFloatingTexts().count(id));
}

TEST_F(RegionUpdateTest, SoundsLastOneFrame)
{
    m_region->playSound("hit", 1.0f, 2.0f, 0.5f);
    ASSERT_EQ(1u, m_region->getSounds().size());
    EXPECT_EQ("hit", m_region->getSounds()[0].m_name);
    m_region->update(10.0f);
    // Sounds are cleared by the next update, whatever its duration.
    EXPECT_TRUE(m_region->getSounds().empty());
}

TEST_F(RegionUpdateTest, LightsMusicAndCameraSurviveTheirRecords)
{
    RegionData data;
    data.m_music = {"a.ogg", "b.ogg"};
    Region source(4, 4, 7, "source", &data);
    // The data sets only music, so these are the region's starting light values.
    EXPECT_FLOAT_EQ(0.2f, source.getLight(Region::LIGHT_AMBIENT).m_current[0]);
    EXPECT_FLOAT_EQ(0.3f, source.getLight(Region::LIGHT_DIRECTIONAL).m_current[1]);
    const float green[3] = {0.0f, 1.0f, 0.0f};
    // A fade still in progress gives the directional light a target and fade time that differ from
    // its current values, so all three fields are exercised by the round trip.
    source.setLight("directional", green, 500.0f);
    RegionCamera::Position goal;
    goal.m_distance = 12.0f;
    goal.m_phi = 45.0f;
    source.getCamera().m_theta = 20.0f;
    source.getCamera().addPosition(goal, 2000.0f);

    // Lights, music and camera are written in sequence to one stream and must be read back in the
    // same order.
    std::stringstream stream;
    StdStreamConv out(&stream);
    source.writeLights(&out);
    source.writeMusicList(&out);
    source.getCamera().toString(&out);
    Region copy(4, 4, 8, "copy");
    StdStreamConv in(&stream);
    copy.readLights(&in);
    copy.readMusicList(&in);
    copy.getCamera().fromString(&in);

    EXPECT_EQ(source.getMusicList(), copy.getMusicList());
    for (int i = 0; i < 3; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(source.getLight(i).m_current[c], copy.getLight(i).m_current[c]);
            EXPECT_EQ(source.getLight(i).m_target[c], copy.getLight(i).m_target[c]);
        }
        EXPECT_EQ(source.getLight(i).m_fadeTime, copy.getLight(i).m_fadeTime);
    }
    EXPECT_EQ(20.0f, copy.getCamera().m_theta);
    ASSERT_EQ(1u, copy.getCamera().getPositions().size());
    EXPECT_EQ(12.0f, copy.getCamera().getPositions().front().m_distance);
    // The camera move that has not yet run survives with its full 2000 ms time.
    EXPECT_EQ(2000.0f, copy.getCamera().getPositions().front().m_time);
}

namespace
{
/// A dialogue that records who left it.
class RecordingDialogue : public Dialogue
{
public:
    RecordingDialogue(short regionId, int id) : Dialogue(regionId, "", id) {}
    // This override records ids instead of running the base class's speaker handling.
    void removeSpeaker(int id) override { m_removed.push_back(id); }
    std::vector<int> m_removed;
};

/// A creature taking part in a dialogue.
class TalkingCreature : public TestObject
{
public:
    TalkingCreature(int id, int dialogue) : TestObject(id, "MONSTER"), m_dialogue(dialogue) {}
    // Returns the dialogue id passed to the constructor, which is what the region uses to find the
    // creature's dialogue.
    int getDialogueId() const override { return m_dialogue; }
    int m_dialogue;
};
} // namespace

TEST_F(RegionUpdateTest, ACreatureLeavingTheRegionLeavesItsDialogue)
{
    RecordingDialogue* dialogue = new RecordingDialogue(1, 100);
    m_region->insertDialogue(dialogue);
    TalkingCreature* speaker = new TalkingCreature(5, 100);
    TalkingCreature* elsewhere = new TalkingCreature(6, 999);
    add(speaker, 10.0f, 10.0f);
    add(elsewhere, 12.0f, 10.0f);

    EXPECT_TRUE(m_region->removeObject(speaker));
    EXPECT_TRUE(m_region->removeObject(elsewhere));

    // Only the speaker's dialogue (100) is in the region; creature 6 points to dialogue 999, which
    // the region does not hold, so no call is recorded for it.
    EXPECT_EQ(std::vector<int>{5}, dialogue->m_removed);
    // The region's removeObject leaves the objects to the caller, so the test deletes them itself.
    delete speaker;
    delete elsewhere;
}
