/*
 * Tests the server-side Player through the PlayerFixture helpers: starting equipment, the message
 * log and its timer, camera limits, party waypoints and roles, levelling, attribute raising and
 * its saturation at the limits of short, ability learnability, a mage's damage shift, and script
 * values. Most tests build players with addPlayer, change one piece of state and read it back
 * through getters. The serialization tests write one Player into a std::stringstream with
 * StdStreamConv and read it into a separately built Player copy, both streams set to DATA_VERSION.
 * Party events are checked by calling markEvents first and then comparing newEvents() as {type,
 * data, id} triples.
 */
#include "playertestutil.h"

#include "options.h"
#include "stdstreamconv.h"

#include <functional>
#include <sstream>

using namespace playertest;

namespace
{
class PlayerTest : public PlayerFixture
{
};

// Counts newline-separated lines: an empty text is 0 lines, and otherwise the count is newlines
// plus one, so "a\nb" gives 2 and "a\n" also gives 2.
int lines(const std::string& text)
{
    return text.empty() ? 0 : static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}
} // namespace

TEST_F(PlayerTest, ANewPlayerOfAClassWearsItsStartingItemsAndUsesItsBaseAbility)
{
    Player* player = addPlayer(10);
    EXPECT_EQ("PLAYER", player->getType());
    EXPECT_EQ(50, player->getEquipement()->getGold());
    EXPECT_EQ("short_sword", player->getEquipement()->getItem(Equipement::WEAPON)->m_subtype);
    EXPECT_EQ("leather_armor", player->getEquipement()->getItem(Equipement::ARMOR)->m_subtype);
    EXPECT_EQ("heal_potion", player->getEquipement()->getItem(Equipement::EXTRA_ITEMS)->m_subtype);
    EXPECT_EQ("attack", player->getLeftAction());
    EXPECT_EQ("attack", player->getRightAction());
    EXPECT_EQ("attack", player->getAlternateAction());
    EXPECT_EQ(1, player->getBaseAttr().m_level);
    EXPECT_EQ(100.0f, player->getBaseAttr().m_experience);
    EXPECT_EQ(-1, player->getBaseAttr().m_abilities.at("attack").m_timerNr);
    EXPECT_EQ(0, player->getStash()->getNumberItems());
    EXPECT_EQ(2u, player->getLearnableAbilities().size());
    EXPECT_EQ("testregion", player->getRevivePosition().m_region);
    EXPECT_EQ("start", player->getRevivePosition().m_location);
    EXPECT_EQ("#OneHand#", player->getActionPrefix());

    // With the World deleted, a Player built without one gets the revive position "none" and the
    // "#Unarmed" prefix even for a known class. A class name that is not known still gets 50 gold
    // but no left action.
    World::deleteWorld();
    Player outside(0, "mage");
    EXPECT_EQ("none", outside.getRevivePosition().m_region);
    EXPECT_EQ("none", outside.getRevivePosition().m_location);
    EXPECT_EQ("#Unarmed", outside.getActionPrefix());
    Player unknown(0, "no_such_class");
    EXPECT_EQ(50, unknown.getEquipement()->getGold());
    EXPECT_EQ("", unknown.getLeftAction());
}

TEST_F(PlayerTest, MessagesKeepElevenLinesAndRunOutLineByLine)
{
    Player* player = addPlayer(10);
    // An empty message leaves the log empty.
    player->addMessage("");
    EXPECT_EQ("", player->getMessages());
    player->addMessage("hello");
    EXPECT_EQ(2500.0f, player->getMessageTimer());
    // With "hello" already in the log, these calls bring it to 12 messages. Only the newest 11 are
    // kept, so "hello" is dropped and the log starts at "line0".
    for (int i = 0; i < 11; ++i)
        player->addMessage("line" + std::to_string(i));
    EXPECT_EQ(11, lines(player->getMessages()));
    EXPECT_EQ(0u, player->getMessages().find("line0\n"));

    Player* other = addPlayer(11, "warrior", 0);
    other->addMessage("abcde");
    other->addMessage("xy");
    // Each addMessage sets the 2500 ms timer. After 2000 ms both lines remain. After 600 more ms
    // (2600 in all) the oldest line "abcde" goes and the timer stands at 1000 for "xy". A further
    // 3000 ms clears the log.
    other->updateMessageTimer(2000);
    EXPECT_EQ("abcde\nxy", other->getMessages());
    other->updateMessageTimer(600);
    EXPECT_EQ("xy", other->getMessages());
    EXPECT_EQ(1000.0f, other->getMessageTimer());
    other->updateMessageTimer(3000);
    EXPECT_EQ("", other->getMessages());
}

TEST_F(PlayerTest, TheCameraKeepsItsLimitsAndTurnsThroughTheSmallerAngle)
{
    // Each case gives the inputs in (distance, pitch, yaw, fade time) and the expected clamped
    // goal (distance, pitch, yaw). A null restrict leaves the option as it stands.
    const struct
    {
        const char* restrict;
        float in[4];
        float goal[3];
    } cases[] = {
        {nullptr, {3, 95, -30, 500}, {5, 90, 330}},
        {"false", {100, 2, 400, 0}, {60, 5, 40}},
        {"true", {100, 2, 400, 0}, {20, 45, 40}},
    };
    Options& options = Options::getInstance();
    const auto saved = options.getDebugOptions();
    // The default row lifts distance 3 to 5, caps pitch 95 at 90 and maps yaw -30 to 330. Without
    // the restriction, distance 100 drops to 60 and pitch 2 rises to 5. With it, the same inputs
    // give 20 and 45. Yaw 400 becomes 40 in both, and the fade time is kept as given.
    for (const auto& c : cases)
    {
        if (c.restrict != nullptr)
            options.setDebugOption("restrict_camera", c.restrict);
        PlayerCamera camera;
        camera.moveTo(c.in[0], c.in[1], c.in[2], c.in[3]);
        EXPECT_FLOAT_EQ(c.goal[0], camera.m_goalDistance);
        EXPECT_FLOAT_EQ(c.goal[1], camera.m_goalPitch);
        EXPECT_FLOAT_EQ(c.goal[2], camera.m_goalYaw);
        EXPECT_FLOAT_EQ(c.in[3], camera.m_fadeTime);
    }
    // Puts the option back as it was, using "true" when it was never set, so later tests see the
    // same camera limits.
    options.setDebugOption("restrict_camera", saved.count("restrict_camera") ? saved.at("restrict_camera") : "true");

    PlayerCamera camera;
    camera.m_yaw = 10;
    // Turning from 10 to 350 the short way is 20 degrees down, so the current yaw is raised to 370
    // rather than sweeping 340 degrees up. Each update of 50 ms out of the 100 ms fade then covers
    // half the turn: 360, then 350.
    camera.moveTo(20, 70, 350, 100);
    EXPECT_FLOAT_EQ(370, camera.m_yaw);
    camera.update(50);
    EXPECT_FLOAT_EQ(360, camera.m_yaw);
    camera.update(50);
    EXPECT_FLOAT_EQ(350, camera.m_yaw);
}

TEST_F(PlayerTest, WaypointsAreSharedWithThePartyAndAnnouncedOnce)
{
    Player* leader = addPlayer(10, "warrior", -1);
    Player* member = addPlayer(11, "warrior", 0);
    moveToParty(member, 0);
    markEvents();

    // Passing true shares the waypoint with the party. One learned event goes out per player,
    // first for member 11 and then for leader 10, and a repeat of a known waypoint sends none.
    leader->addWaypoint(3, true);
    EXPECT_TRUE(member->checkWaypoint(3));
    const int learned = NetEvent::PLAYER_WAYPOINT_LEARNED;
    EXPECT_EQ((std::vector<std::vector<int>>{{learned, 3, 11}, {learned, 3, 10}}), newEvents());
    leader->addWaypoint(3, true);
    EXPECT_TRUE(newEvents().empty()) << "a known waypoint sends nothing";

    // With false the waypoint stays with the leader alone. The member can still use it, because
    // checkWaypoint also consults the leader.
    leader->addWaypoint(4, false);
    EXPECT_FALSE(member->getKnownWaypoints().count(4));
    EXPECT_TRUE(member->checkWaypoint(4)) << "the leader's waypoints serve the party";
    EXPECT_FALSE(leader->checkWaypoint(5));
}

TEST_F(PlayerTest, RolesFollowLookClassAndLeadership)
{
    Player* leader = addPlayer(10, "warrior", -1);
    Player* member = addPlayer(11, "mage", 0);
    moveToParty(member, 0);
    member->setLook(femaleLook());
    const struct
    {
        const char* role;
        bool leader;
        bool member;
    } cases[] = {
        {"", true, true},      {"all", true, true},     {"male", true, false},       {"female", false, true},
        {"mage", false, true}, {"leader", true, false}, {"non-leader", false, true}, {"king", false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.leader, leader->checkRole(c.role)) << c.role;
        EXPECT_EQ(c.member, member->checkRole(c.role)) << c.role;
    }
}

TEST_F(PlayerTest, LevelsRaiseTheThresholdAndHandOutPoints)
{
    Player* player = addPlayer(10);
    // Worked case: 150 experience against the level 1 threshold of 100 leaves 50 after the
    // level-up. The threshold rises to 342, and the level gives 5 attribute points, 1 skill point
    // and full health.
    player->getDynAttr().m_experience = 150;
    player->getDynAttr().m_health = 1;
    player->gainLevel();
    EXPECT_EQ(2, player->getBaseAttr().m_level);
    EXPECT_FLOAT_EQ(50, player->getDynAttr().m_experience);
    EXPECT_FLOAT_EQ(342, player->getBaseAttr().m_experience);
    EXPECT_EQ(5, player->getAttributePoints());
    EXPECT_EQ(1, player->getSkillPoints());
    EXPECT_EQ(player->getBaseAttrMod().m_maxHealth, player->getDynAttr().m_health);

    // Skill points at 2, 3, 5, 7, 10, 15, ..., 45, then every tenth level.
    std::vector<int> pointLevels;
    // Before each call the player is one level below the loop value, so the level recorded is the
    // one just reached.
    for (int level = 3; level <= 70; ++level)
    {
        short before = player->getSkillPoints();
        player->gainLevel();
        if (player->getSkillPoints() != before)
            pointLevels.push_back(level);
    }
    EXPECT_EQ((std::vector<int>{3, 5, 7, 10, 15, 20, 25, 30, 35, 40, 45, 50, 60, 70}), pointLevels);
}

TEST_F(PlayerTest, AttributesRaiseWhatTheyShould)
{
    Player* player = addPlayer(10);
    float health = player->getDynAttr().m_health;
    float maxHealth = player->getBaseAttrMod().m_maxHealth;
    // Index 0 raises strength from the class's 30 to 31 and adds 5 to both maximum and current
    // health.
    player->raiseAttribute(0);
    EXPECT_EQ(31, player->getBaseAttr().m_strength);
    EXPECT_FLOAT_EQ(maxHealth + 5, player->getBaseAttrMod().m_maxHealth);
    EXPECT_FLOAT_EQ(health + 5, player->getDynAttr().m_health);

    player->getBaseAttr().m_dexterity = 78;
    short speed = player->getBaseAttr().m_attackSpeed;
    // Dexterity 78 to 79 adds 10 attack speed, while 79 to 80 adds none.
    player->raiseAttribute(1);
    EXPECT_EQ(speed + 10, player->getBaseAttr().m_attackSpeed);
    player->raiseAttribute(1);
    EXPECT_EQ(speed + 10, player->getBaseAttr().m_attackSpeed) << "no more speed from dexterity 80";
    // Index 7 leaves dexterity at 80.
    player->raiseAttribute(7);
    EXPECT_EQ(80, player->getBaseAttr().m_dexterity);
}

TEST_F(PlayerTest, AttackSpeedAndRaisedAttributesSaturateWhenASavegameHoldsHugeValues)
{
    Player* player = addPlayer(10);
    Item* weapon = player->getEquipement()->getItem(Equipement::WEAPON);
    ASSERT_TRUE(weapon != nullptr && weapon->m_weaponAttribute);
    const struct
    {
        short base;
        short weapon;
        short expected;
    } cases[] = {{1500, 200, 1700}, {32000, 20000, 32767}, {-32000, -20000, -32768}};
    for (const auto& c : cases)
    {
        player->getBaseAttr().m_attackSpeed = c.base;
        weapon->m_weaponAttribute->m_attackSpeed = c.weapon;
        player->recalcAttributes();
        EXPECT_EQ(c.expected, player->getBaseAttrMod().m_attackSpeed) << c.base << " " << c.weapon;
    }
    // Zeroing the weapon's speed leaves the base value as the only source, so the raise below can
    // be checked against the cap. The three attributes at 32767 must stay there.
    weapon->m_weaponAttribute->m_attackSpeed = 0;
    BaseAttributes& base = player->getBaseAttr();
    base.m_strength = base.m_magicPower = base.m_willpower = 32767;
    base.m_dexterity = 10;
    // Dexterity 10 to 11 would add 10 speed, but 32765 + 10 is clamped to 32767.
    base.m_attackSpeed = 32765;
    for (int attribute = 0; attribute < 4; ++attribute)
        player->raiseAttribute(attribute);
    EXPECT_EQ(32767, base.m_strength);
    EXPECT_EQ(32767, base.m_magicPower);
    EXPECT_EQ(32767, base.m_willpower);
    EXPECT_EQ(11, base.m_dexterity);
    EXPECT_EQ(32767, base.m_attackSpeed);
}

TEST_F(PlayerTest, EvadeAndBlockAddToTheBlockAfterTheEquipment)
{
    Player* player = addPlayer(10);
    Item* shield = makeItem("tower_shield");
    // Replacing the shield's equip effect leaves a bonus of 10 block as its only contribution,
    // which keeps the expected sums predictable.
    shield->m_equipEffect.reset(new BaseAttributesMod());
    shield->m_equipEffect->m_dblock = 10;
    player->getEquipement()->swapItem(shield, Equipement::SHIELD);
    player->getBaseAttr().m_abilities["evade"];
    player->getBaseAttr().m_abilities["block"];
    // A savegame can hold any short: the sums saturate instead of wrapping.
    const struct
    {
        short dexterity;
        short block;
        short expected;
    } cases[] = {{30, 0, 37}, {32000, 20000, 32767}, {32767, 32000, 32767}, {0, -32768, -32768}};
    for (const auto& c : cases)
    {
        player->getBaseAttr().m_dexterity = c.dexterity;
        player->getBaseAttr().m_block = c.block;
        player->recalcAttributes();
        EXPECT_EQ(c.expected, player->getBaseAttrMod().m_block) << c.dexterity << " " << c.block;
    }
}

TEST_F(PlayerTest, AbilitiesAreLearnableByLevelAndRequirements)
{
    Player* player = addPlayer(10);
    EXPECT_FALSE(player->checkAbilityLearnable("attack")) << "owned";
    // "fire_ball" is not in this class's ability tree, and owned abilities are not learnable
    // either.
    EXPECT_FALSE(player->checkAbilityLearnable("fire_ball")) << "not in the tree";
    EXPECT_TRUE(player->checkAbilityLearnable("evade"));
    player->getBaseAttr().m_abilities["evade"];
    player->recalcAttributes();
    // "block" needs both level 5 and "evade", and each half is tested apart from the other.
    EXPECT_FALSE(player->checkAbilityLearnable("block")) << "level 1 of 5";
    player->getBaseAttr().m_level = 5;
    EXPECT_TRUE(player->checkAbilityLearnable("block"));
    player->getBaseAttr().m_abilities.erase("evade");
    player->recalcAttributes();
    EXPECT_FALSE(player->checkAbilityLearnable("block")) << "evade missing";
}

TEST_F(PlayerTest, AMageMovesItsMagicShareToItsWeaponsStrongestElement)
{
    const struct
    {
        const char* name;
        const char* playerClass;
        int strongest;
        float fireMin;
        float fireMax;
        float iceMin;
        float iceMax;
    } cases[] = {
        {"mage with an ice staff", "mage", DAMAGE_ICE, 2 - 8, 4 - 12, 5 + 8, 9 + 12},
        {"mage with a fire staff", "mage", DAMAGE_FIRE, 2 + 5, 4 + 9, 0, 0},
        {"warrior with an ice staff", "warrior", DAMAGE_ICE, 2, 4, 5, 9},
    };
    int id = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++id;
        // Ids 11, 12 and 13 give party arguments -1, 0 and 1.
        Player* player = addPlayer(id, c.playerClass, id - 12);
        Item* staff = makeItem("short_sword");
        staff->m_weaponAttribute->m_damage.m_minDamage[c.strongest] = 5;
        staff->m_weaponAttribute->m_damage.m_maxDamage[c.strongest] = 9;
        // The old weapon is deleted first. swapItem exchanges through the pointer it is given, so
        // swapping in null empties the slot and hands the deleted pointer back into none, which is
        // then dropped. Only after that does the staff go in.
        delete player->getEquipement()->getItem(Equipement::WEAPON);
        Item* none = nullptr;
        player->getEquipement()->swapItem(none, Equipement::WEAPON);
        player->getEquipement()->swapItem(staff, Equipement::WEAPON);
        player->getBaseAttr().m_magicPower = 60;
        player->getBaseAttr().m_willpower = 40;
        player->recalcAttributes();
        Damage damage;
        damage.m_minDamage[DAMAGE_FIRE] = 2;
        damage.m_maxDamage[DAMAGE_FIRE] = 4;
        player->calcBaseDamage("weapon_damage", damage);
        EXPECT_FLOAT_EQ(c.fireMin, damage.m_minDamage[DAMAGE_FIRE]);
        EXPECT_FLOAT_EQ(c.fireMax, damage.m_maxDamage[DAMAGE_FIRE]);
        EXPECT_FLOAT_EQ(c.iceMin, damage.m_minDamage[DAMAGE_ICE]);
        EXPECT_FLOAT_EQ(c.iceMax, damage.m_maxDamage[DAMAGE_ICE]);
    }
}

TEST_F(PlayerTest, ScriptValuesReadAndWriteGoldAndPoints)
{
    Player* player = addPlayer(10);
    lua_State* L = EventSystem::getLuaState();
    // setValue takes its new value from the top of the Lua stack and leaves the resulting gold
    // there, which is why one pop follows.
    lua_pushnumber(L, 777);
    ASSERT_TRUE(player->setValue("gold"));
    EXPECT_EQ(777, lua_tonumber(L, -1)) << "the new gold is the call's result";
    lua_pop(L, 1);
    EXPECT_EQ(777, player->getEquipement()->getGold());
    EXPECT_EQ((std::vector<std::vector<int>>{{NetEvent::PLAYER_ITEM_SET, 4000, 10}}), newEvents());
    lua_pushnumber(L, 3);
    // Setting skill points marks the points bit in the net event mask. getValue reports one pushed
    // value, and its number is read from the top of the stack.
    ASSERT_TRUE(player->setValue("skill_points"));
    EXPECT_EQ(3, player->getSkillPoints());
    EXPECT_TRUE(player->getNetEventMask() & Player::NETEVENT_POINTS);
    EXPECT_EQ(1, player->getValue("skill_points"));
    EXPECT_EQ(3, lua_tonumber(L, -1));
    lua_pop(L, 1);
}

TEST_F(PlayerTest, TheWholeObjectFormCarriesLevelLookWornItemsAndWaypoints)
{
    Player* player = addPlayer(10);
    player->setLook(femaleLook());
    player->getBaseAttr().m_level = 12;
    player->addWaypoint(2, false);
    player->addWaypoint(7, false);

    std::stringstream text;
    StdStreamConv out(&text);
    out.setVersion(DATA_VERSION);
    player->toString(&out);
    Player copy(10, "warrior");
    // The copy's equipment is cleared so that any item it ends up with can only come from the
    // stream.
    copy.getEquipement()->clear();
    StdStreamConv in(&text);
    in.setVersion(DATA_VERSION);
    std::string type;
    std::string subtype;
    int id = 0;
    // toString writes type, subtype and id first. The reader takes these three itself, and
    // fromString reads only what follows.
    in.readString(type);
    in.readString(subtype);
    in.readInt(id);
    EXPECT_EQ("PLAYER", type);
    copy.fromString(&in);
    EXPECT_EQ(12, copy.getBaseAttr().m_level);
    EXPECT_EQ("warrior_f", copy.getLook().m_renderInfo);
    EXPECT_EQ("braids", copy.getLook().m_hair);
    EXPECT_EQ("warrior_face", copy.getEmotionSet());
    EXPECT_EQ("short_sword", copy.getEquipement()->getItem(Equipement::WEAPON)->m_subtype);
    EXPECT_EQ("leather_armor", copy.getEquipement()->getItem(Equipement::ARMOR)->m_subtype);
    // Items in the extra slot are not written, so the cleared copy has nothing there.
    EXPECT_EQ(nullptr, copy.getEquipement()->getItem(Equipement::EXTRA_ITEMS)) << "only worn items travel";
    EXPECT_EQ(player->getKnownWaypoints(), copy.getKnownWaypoints());
}

TEST_F(PlayerTest, RevivalRestoresHealthAndClearsTheFight)
{
    Player* player = addPlayer(10);
    // Sets up a dead player carrying a poison timer and a running timer 2, so revive has health,
    // status, timers, state and action to reset.
    player->getDynAttr().m_health = 0;
    player->getDynAttr().m_statusTimer[STATUS_POISONED] = 500;
    player->getTimers()[2] = 400;
    player->setState(GameObject::STATE_DEAD);
    player->revive();
    EXPECT_EQ(GameObject::STATE_ACTIVE, player->getState());
    EXPECT_EQ(player->getBaseAttrMod().m_maxHealth, player->getDynAttr().m_health);
    EXPECT_EQ(0, player->getDynAttr().m_statusTimer[STATUS_POISONED]);
    EXPECT_EQ(0, player->getTimers()[2]);
    EXPECT_EQ("noaction", player->getNextCommand().m_type);
    EXPECT_EQ(2000.0f, player->getAction().m_time);
}

TEST_F(PlayerTest, NetEventsCarryPositionsPointsWaypointUseAndCombatInfo)
{
    Player* player = addPlayer(10);
    player->setRevivePosition(RegionLocation{"town", "square"});
    player->setPortalPosition(RegionLocation{"cave", "#townportal10"});
    player->setAttributePoints(4);
    player->setSkillPoints(1);
    player->setUsingWaypoint(true);
    player->setCombatInfo(0.75f, 0.5f, TranslatableString("goblin", "velmora"));
    // Each setter above raised its own bit. The event below carries exactly these bits, so
    // writeNetEvent writes and processNetEvent reads just those parts.
    const int bits = Player::NETEVENT_POSITIONS | Player::NETEVENT_POINTS | Player::NETEVENT_WAYPOINT |
                     Creature::NETEVENT_COMBAT_INFO;
    EXPECT_EQ(bits, player->getNetEventMask() & bits);

    const NetEvent event(NetEvent::OBJECT_CHANGED, bits, 10);
    std::stringstream text;
    StdStreamConv out(&text);
    out.setVersion(DATA_VERSION);
    player->writeNetEvent(&event, &out);
    Player copy(10, "warrior");
    StdStreamConv in(&text);
    in.setVersion(DATA_VERSION);
    copy.processNetEvent(&event, &in);
    EXPECT_EQ("square", copy.getRevivePosition().m_location);
    EXPECT_EQ("#townportal10", copy.getPortalPosition().m_location);
    EXPECT_EQ(4, copy.getAttributePoints());
    EXPECT_EQ(1, copy.getSkillPoints());
    EXPECT_TRUE(copy.isUsingWaypoint());
    EXPECT_EQ("goblin", copy.getLastTargetName().getRawText());
    EXPECT_FLOAT_EQ(0.75f, copy.getLastTargetHitChance());
    EXPECT_FLOAT_EQ(0.5f, copy.getLastTargetArmorFactor());
    // The waypoint flag read from the stream blocks the copy from acting.
    EXPECT_FALSE(copy.canAct()) << "a player choosing a waypoint cannot act";
}

TEST_F(PlayerTest, WorldEventsAboutAPlayerCarryItemsGoldWeaponSetAndWaypoints)
{
    Player* player = addPlayer(10);
    Item* ring = makeItem("ring");
    player->getEquipement()->swapItem(ring, Equipement::RING_LEFT);
    player->getEquipement()->setGold(1234);
    // The client command switches the player to its second weapon set, which the weapon-set row
    // then expects the copy to receive.
    player->onClientCommand(command(COMMAND_SWAP_WEAPON_SETS), 0);
    Player copy(10, "warrior");
    const struct
    {
        NetEvent event;
        bool sent;
        std::function<void()> check;
    } cases[] = {
        {NetEvent(NetEvent::PLAYER_ITEM_SET, Equipement::RING_LEFT, 10), true,
         [&] { EXPECT_EQ("ring", copy.getEquipement()->getItem(Equipement::RING_LEFT)->m_subtype); }},
        {NetEvent(NetEvent::PLAYER_ITEM_SET, Equipement::GOLD_STORED, 10), true,
         [&] { EXPECT_EQ(1234, copy.getEquipement()->getGold()); }},
        {NetEvent(NetEvent::PLAYER_ITEM_SET, Equipement::HELMET, 10), false, nullptr},
        {NetEvent(NetEvent::PLAYER_ITEM_REMOVED, Equipement::ARMOR, 10), true,
         [&] { EXPECT_EQ(nullptr, copy.getEquipement()->getItem(Equipement::ARMOR)); }},
        {NetEvent(NetEvent::PLAYER_WEAPON_SET, 0, 10), true, [&] { EXPECT_TRUE(copy.isUsingSecondWeaponSet()); }},
        {NetEvent(NetEvent::PLAYER_WAYPOINT_LEARNED, 6, 10), true,
         [&] { EXPECT_EQ(1u, copy.getKnownWaypoints().count(6)); }},
    };
    for (const auto& c : cases)
    {
        // type * 10000 + data gives each row a separate trace number, since the same event type
        // repeats across rows.
        SCOPED_TRACE(c.event.m_type * 10000 + c.event.m_data);
        std::stringstream text;
        StdStreamConv out(&text);
        out.setVersion(DATA_VERSION);
        LogCapture log;
        EXPECT_EQ(c.sent, player->writeEvent(c.event, &out));
        // A refused event writes nothing to read back. Instead the log must name the empty
        // position and the player id.
        if (!c.sent)
        {
            EXPECT_TRUE(log.contains("no item at pos 2 (player 10)"));
            continue;
        }
        StdStreamConv in(&text);
        in.setVersion(DATA_VERSION);
        EXPECT_TRUE(copy.processEvent(c.event, &in));
        c.check();
    }
}
