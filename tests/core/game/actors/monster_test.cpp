/*
 * Tests how a monster is built from its type, scaled by difficulty and player count, rewarded on
 * death, steered by hits and taunts, driven by scripts and carried through saved and network
 * records. Each test spawns goblins and players through the MonsterFixture helpers in the
 * fixture's region, then calls one Monster method directly: die, takeDamage, update, init,
 * finishCommand, toString or writeNetEvent. It reads the results back from the monster, the
 * players and the region's drop items. Some cases call World::createWorld again to get a fresh
 * world, so earlier players do not count and client behaviour can be checked. The closing test
 * writes a type to XML, loads it back through ObjectLoader and builds a monster with
 * ObjectFactory.
 */
#include "monstertestutil.h"

#include "charconv.h"
#include "dropitem.h"
#include "item.h"
#include "objectfactory.h"
#include "objectloader.h"
#include "scripttestutil.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <cmath>

using namespace monstertest;
using creaturetest::TestCreature;

namespace
{
// Adds nothing to MonsterFixture; it exists so these tests share their own suite name.
class MonsterTest : public MonsterFixture
{
};

TEST_F(MonsterTest, DifficultyAndPlayersScaleHealthAndMainAttributes)
{
    // One row per setting: the difficulty, the number of players spawned before the monster, and
    // the health and main attribute expected on the spawned goblin.
    struct Case
    {
        int difficulty;
        int players;
        float health;
        short strength;
    } cases[] = {
        {2, 1, 100, 10}, // the type's own values
        {4, 3, 500, 18}, // 2.5 x 2.0 health, 1.5 x 1.2 attributes
        {1, 1, 60, 8},
        {3, 2, 225, 13}, // 10 x 1.1 x 1.2 = 13.2, truncated
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.difficulty) + " with " + std::to_string(c.players));
        // Each row builds its own world and region, so players spawned for an earlier row are not
        // counted.
        World::createWorld(true, 0, true, 8);
        m_region = new Region(16, 16, 1, "testregion");
        World::getWorld()->insertRegion(1, std::unique_ptr<Region>(m_region));
        World::getWorld()->createFraction("MONSTER");
        for (int i = 0; i < c.players; ++i)
            spawnPlayer(2.0f + i, 2.0f);
        // Players and difficulty are both set before the monster is spawned, because the expected
        // values are read straight after spawning.
        ASSERT_TRUE(Options::getInstance().setDifficulty(c.difficulty));

        Monster* monster = spawnMonster(goblinType(), 10, 10);
        // Maximum health is checked in the base attributes, the modified ones and the current
        // health, so a new monster starts at full health. For example, the {1, 1} row expects 60,
        // which is 0.6 of the 100 at normal difficulty with one player.
        EXPECT_FLOAT_EQ(c.health, monster->getBaseAttr().m_maxHealth);
        EXPECT_FLOAT_EQ(c.health, monster->getBaseAttrMod().m_maxHealth);
        EXPECT_FLOAT_EQ(c.health, monster->getDynAttr().m_health);
        // The scaling applies to all four main attributes, in both the base and the modified
        // attribute sets.
        for (const BaseAttributes* attr : {&monster->getBaseAttr(), &monster->getBaseAttrMod()})
        {
            EXPECT_EQ(c.strength, attr->m_strength);
            EXPECT_EQ(c.strength, attr->m_dexterity);
            EXPECT_EQ(c.strength, attr->m_willpower);
            EXPECT_EQ(c.strength, attr->m_magicPower);
        }
    }
}

TEST_F(MonsterTest, ADifficultyOutsideOneToFourCountsAsNormal)
{
    for (int difficulty : {0, -1, 5, 1000})
    {
        SCOPED_TRACE(difficulty);
        // Difficulties 0, -1, 5 and 1000 are each compared with difficulty 2 for the same player
        // count, for both factors.
        EXPECT_FLOAT_EQ(Monster::healthFactor(2, 3), Monster::healthFactor(difficulty, 3));
        EXPECT_FLOAT_EQ(Monster::attributeFactor(2, 3), Monster::attributeFactor(difficulty, 3));
    }
    // Normal difficulty with three players doubles health, which is the 2.0 part of the {4, 3} row
    // in the first test.
    EXPECT_FLOAT_EQ(2.0f, Monster::healthFactor(0, 3));
    // Monsters made before any player joined are not left without health.
    EXPECT_FLOAT_EQ(0.5f, Monster::healthFactor(2, 0));
}

// At difficulty 4 with three players the attributes are scaled by 1.5 x 1.2 = 1.8. So 30000 would
// become 54000 and -30000 would become -54000, and both must clamp to the limits of a short
// instead of wrapping around.
TEST_F(MonsterTest, ScaledMainAttributesStopAtTheEndOfTheirRange)
{
    ASSERT_TRUE(Options::getInstance().setDifficulty(4));
    for (int i = 0; i < 3; ++i)
        spawnPlayer(2.0f + i, 2.0f);
    MonsterBasicData type = goblinType();
    type.m_baseAttributes.m_strength = 30000;
    type.m_baseAttributes.m_dexterity = -30000;
    Monster* monster = spawnMonster(type, 10, 10);
    EXPECT_EQ(SHRT_MAX, monster->getBaseAttr().m_strength);
    EXPECT_EQ(SHRT_MIN, monster->getBaseAttr().m_dexterity);
}

TEST_F(MonsterTest, TheTypeGivesShapeFractionAndAnUnusedAIStart)
{
    MonsterBasicData type = goblinType();
    type.m_radius = 1.25f;
    type.m_layer = GameObject::LAYER_AIR;
    type.m_emotionSet = "goblin_faces";
    type.m_ai.m_sightRange = 9;
    // The test expects the sixth argument of init to become m_maxLevel. Here only slot 1 is
    // filled, with a maximum level of 3.
    type.m_dropSlots[1].init(0, 0, 0, 1, 0, 3, 5, 5, 0, 0);
    Monster* monster = spawnMonster(type, 10, 10);

    EXPECT_EQ("MONSTER", monster->getType());
    EXPECT_EQ("goblin", monster->getSubtype());
    EXPECT_EQ("goblins", monster->getRace());
    EXPECT_EQ(m_monsterFraction, monster->getFraction());
    EXPECT_EQ(Shape::CIRCLE, monster->getShape()->m_type);
    EXPECT_FLOAT_EQ(1.25f, monster->getShape()->m_radius);
    EXPECT_EQ(GameObject::LAYER_AIR, monster->getLayer());
    EXPECT_EQ("goblin_faces", monster->getEmotionSet());
    EXPECT_FLOAT_EQ(9, monster->getAIVars().m_sightRange);
    EXPECT_EQ(3, monster->getDropSlots()[1].m_maxLevel);
    // A slot that was never filled keeps a maximum level of -1; the factory test below also treats
    // -1 as an unused slot.
    EXPECT_EQ(-1, monster->getDropSlots()[0].m_maxLevel);
    // A fresh monster has no experience, no AI target, an active AI and the "noaction" action.
    EXPECT_FLOAT_EQ(0, monster->getDynAttr().m_experience);
    EXPECT_EQ(0, monster->getAITarget());
    EXPECT_EQ(Monster::AI_ACTIVE, monster->getAIState());
    EXPECT_EQ("noaction", monster->getAction().m_type);
}

TEST_F(MonsterTest, ASummonedMonsterStartsWithItsSummoningAction)
{
    MonsterBasicData type = goblinType();
    // Giving the type a "summoned" ability with a time of 750 is enough to make both the starting
    // action and the command "summoned", using that ability's time.
    type.m_baseAttributes.m_abilities["summoned"].m_time = 750;
    Monster* monster = spawnMonster(type, 10, 10);
    EXPECT_EQ("summoned", monster->getAction().m_type);
    EXPECT_FLOAT_EQ(750, monster->getAction().m_time);
    EXPECT_EQ("summoned", monster->getCommand().m_type);
}

TEST_F(MonsterTest, DeathSharesExperienceWithThePartyByLevelAndDistance)
{
    // The killer stands 1 unit from the monster. The other players are placed by distance and
    // level, and each has a reason noted beside it.
    Monster* monster = spawnMonster(goblinType(), 30, 30);
    Player* killer = spawnPlayer(31, 30);
    Player* below8 = spawnPlayer(40, 30, 0, 1);                                // 8 levels below, 9 units away
    Player* below4 = spawnPlayer(30, 40, 0, 5);                                // 4 levels below: full share
    Player* far = spawnPlayer(30, 56, 0, 1);                                   // 25 units away
    // Created with spawn and a fraction of its own rather than spawnPlayer, so it belongs to no
    // party.
    TestCreature* stranger = spawn(World::newObjectId(), "PLAYER", 3, 29, 30); // in no party
    // die finds the killer through m_lastAttacker.
    monster->getDynAttr().m_lastAttacker = killer->getId();

    monster->die();

    EXPECT_FLOAT_EQ(50, killer->getDynAttr().m_experience);
    // Each level below the killer's level beyond the first four costs a factor of 0.9. Eight
    // levels below gives 50 x 0.9^8, about 21.5, which is 43 % of the killer's share.
    EXPECT_NEAR(50 * std::pow(0.9, 8), below8->getDynAttr().m_experience, 1e-4);
    EXPECT_NEAR(0.43, below8->getDynAttr().m_experience / 50, 0.005);
    EXPECT_FLOAT_EQ(50, below4->getDynAttr().m_experience);
    EXPECT_FLOAT_EQ(0, far->getDynAttr().m_experience);
    EXPECT_FLOAT_EQ(0, stranger->getDynAttr().m_experience);
    // die starts dying but does not finish it; the monster is left in STATE_DIEING.
    EXPECT_EQ(GameObject::STATE_DIEING, monster->getState());
}

TEST_F(MonsterTest, OnlyAnActivePlayerKillerEarnsButTheDropsFallAlways)
{
    // One row per kind of killer: its object type, whether it joins the monster fraction, its
    // state, and the experience expected for it and for the party mate.
    struct Case
    {
        const char* name;
        const char* killerType;
        bool monsterFraction;
        int killerState;
        float gain;
    } cases[] = {
        {"a player", "PLAYER", false, GameObject::STATE_ACTIVE, 50},
        {"a confused monster", "MONSTER", true, GameObject::STATE_ACTIVE, 0},
        {"a dead player", "PLAYER", false, GameObject::STATE_DEAD, 0},
        {"nobody", nullptr, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonsterBasicData type = goblinType();
        // Slot 0 gets a gold chance of 1 and a maximum gold of 7, with the argument before it also
        // 7. So every death drops exactly one gold item worth 7.
        type.m_dropSlots[0].init(0, 0, 0, 1, 0, 5, 7, 7, 0, 0);
        Monster* monster = spawnMonster(type, 30, 30);
        // A level 9 player 2 units from the monster. It gains the same amount as an active player
        // killer and nothing in every other row.
        Player* mate = spawnPlayer(32, 32, 0, 9);
        TestCreature* killer = nullptr;
        if (c.killerType != nullptr)
        {
            // The "confused monster" row puts the attacker in the monster fraction, so it is a
            // monster killing its own kind.
            killer = spawn(World::newObjectId(), c.killerType, c.monsterFraction ? m_monsterFraction : 0, 31, 30);
            killer->setState(c.killerState);
            monster->getDynAttr().m_lastAttacker = killer->getId();
        }
        // The drop count is taken before each row because drops from earlier rows stay in the
        // region.
        size_t dropsBefore = m_region->getDropItems().size();

        monster->die();

        if (killer != nullptr)
        {
            EXPECT_FLOAT_EQ(c.gain, killer->getDynAttr().m_experience);
        }
        EXPECT_FLOAT_EQ(c.gain, mate->getDynAttr().m_experience);
        // Exactly one new drop, whoever the killer was, including when nobody was recorded as the
        // last attacker.
        ASSERT_EQ(dropsBefore + 1, m_region->getDropItems().size());
        // The new drop is expected at the last entry of the region's drop container.
        const Item* gold = m_region->getDropItems().rbegin()->second->getItem();
        ASSERT_NE(nullptr, gold);
        EXPECT_EQ(ITEM_GOLD_TYPE, gold->m_type);
        EXPECT_EQ(7, gold->m_price);
    }
}

TEST_F(MonsterTest, DropChancesGrowWithThePlayers)
{
    // Each player beyond the first adds 0.4: 2 players give 1 + 0.4 = 1.4, and 8 players give 1 +
    // 7 x 0.4 = 3.8.
    const std::pair<int, float> cases[] = {{1, 1.0f}, {2, 1.4f}, {4, 2.2f}, {8, 3.8f}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.second, Monster::dropMultiplier(c.first), 1e-6) << c.first;
}

TEST_F(MonsterTest, AClientLeavesRewardsToTheServer)
{
    // The first argument false builds a client world. There, die changes the state but gives no
    // experience and drops nothing.
    World::createWorld(false, 0, true, 1);
    m_region = new Region(16, 16, 1, "testregion");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(m_region));
    MonsterBasicData type = goblinType();
    type.m_dropSlots[0].init(0, 0, 0, 1, 0, 5, 7, 7, 0, 0);
    Monster* monster = spawnMonster(type, 30, 30);
    Player* killer = spawnPlayer(31, 30);
    monster->getDynAttr().m_lastAttacker = killer->getId();

    monster->die();

    EXPECT_FLOAT_EQ(0, killer->getDynAttr().m_experience);
    EXPECT_TRUE(m_region->getDropItems().empty());
    EXPECT_EQ(GameObject::STATE_DIEING, monster->getState());
}
} // namespace

namespace
{
/// A hit that lands: an attacker hostile to everyone, 1 physical damage.
Damage hitBy(int attacker, short taunt = 0)
{
    // Both the minimum and maximum physical damage are 1, so the hit always deals damage. The
    // fraction HOSTILE_TO_ALL makes it land on any monster.
    Damage d;
    d.m_attacker = attacker;
    d.m_attackerFraction = Fraction::HOSTILE_TO_ALL;
    d.m_minDamage[DAMAGE_PHYSICAL] = 1;
    d.m_maxDamage[DAMAGE_PHYSICAL] = 1;
    d.m_taunt = taunt;
    return d;
}

TEST_F(MonsterTest, TheFirstHitMakesTheAttackerTheTargetAndAlarmsNearAllies)
{
    Monster* monster = spawnMonster(goblinType(), 10, 10);
    Monster* ally = spawnMonster(goblinType(), 12, 10);
    Monster* busyAlly = spawnMonster(goblinType(), 10, 12);
    // This ally already has a target, so the alarm must not overwrite it.
    busyAlly->setAITarget(77);
    MonsterBasicData otherKind = goblinType();
    otherKind.m_fraction = "wolves";
    World::getWorld()->createFraction("wolves");
    Monster* wolf = spawnMonster(otherKind, 8, 10);
    // The allies at (12, 10) and (10, 12) are 2 units away, inside the warn radius of 4. The wolf
    // is in another fraction, and this goblin is 6 units away.
    Monster* farAlly = spawnMonster(goblinType(), 16, 10); // beyond the warn radius 4

    Damage first = hitBy(501);
    ASSERT_TRUE(monster->takeDamage(&first));
    EXPECT_EQ(501, monster->getAITarget());
    // Only the close ally of the same fraction that had no target takes up the attacker.
    EXPECT_EQ(501, ally->getAITarget());
    EXPECT_EQ(77, busyAlly->getAITarget());
    EXPECT_EQ(0, wolf->getAITarget());
    EXPECT_EQ(0, farAlly->getAITarget());

    // Without a running AI timer the latest attacker becomes the target; the alarm sounds only once.
    ally->setAITarget(0);
    Damage second = hitBy(502);
    ASSERT_TRUE(monster->takeDamage(&second));
    EXPECT_EQ(502, monster->getAITarget());
    EXPECT_EQ(0, ally->getAITarget());

    // A running AI timer keeps the target.
    monster->setAITimer(1000);
    Damage third = hitBy(503);
    ASSERT_TRUE(monster->takeDamage(&third));
    EXPECT_EQ(502, monster->getAITarget());

    // A hit that does not land changes nothing.
    monster->setAITimer(0);
    Damage friendly = hitBy(504);
    // An attacker in the monster's own fraction does not land: takeDamage returns false and the
    // target stays 502.
    friendly.m_attackerFraction = m_monsterFraction;
    EXPECT_FALSE(monster->takeDamage(&friendly));
    EXPECT_EQ(502, monster->getAITarget());
}

TEST_F(MonsterTest, TauntingHitsHoldTheMonstersAttention)
{
    // One row per hit: the taunt, the monster's willpower, the AI timer before the hit and the
    // timer expected after it. The values fit (taunt - willpower) / willpower x 3000, with
    // willpower 0 divided as 1 (30 / 1 x 3000 = 90000), and the result never shortens a running
    // timer.
    struct Case
    {
        short taunt;
        short willpower;
        float timerBefore;
        float timerAfter;
    } cases[] = {
        {30, 10, 0, 6000},                    // (30 - 10) / 10 x 3000
        {30, 10, 9000, 9000},                 // a longer running timer stays
        {20, 10, 1000, 3000}, {10, 10, 0, 0}, // not above the willpower
        {0, 0, 0, 0},                         // no taunt
        {30, 0, 0, 90000}                     // no willpower counts as 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.taunt) + " against " + std::to_string(c.willpower));
        Monster* monster = spawnMonster(goblinType(), 10, 10);
        // The willpower is set on the modified attributes, the set the taunt is measured against.
        monster->getBaseAttrMod().m_willpower = c.willpower;
        monster->setAITimer(c.timerBefore);
        Damage d = hitBy(501, c.taunt);
        ASSERT_TRUE(monster->takeDamage(&d));
        EXPECT_FLOAT_EQ(c.timerAfter, monster->getAITimer());
        // Each row's monster is removed so the next row's goblin at the same spot does not collide
        // with it.
        discard(monster->getId());
    }
}

TEST_F(MonsterTest, TheAITimerRunsDownWithTheFrames)
{
    Monster* monster = spawnMonster(goblinType(), 10, 10);
    monster->setAITimer(100);
    monster->update(60);
    // 100 - 60 = 40, then 40 - 60 = -20. Once the timer is at or below 0 it stops counting down,
    // so the third frame leaves it at -20.
    EXPECT_FLOAT_EQ(40, monster->getAITimer());
    monster->update(60);
    EXPECT_FLOAT_EQ(-20, monster->getAITimer());
    monster->update(60);
    EXPECT_FLOAT_EQ(-20, monster->getAITimer());
}

TEST_F(MonsterTest, ScriptsReadAndWriteTheAIByKey)
{
    MonsterBasicData type = goblinType();
    // The fields are, in order: sight, shoot and action range, random action chance, chase range
    // and warn radius, as the round-trip test reads them back.
    type.m_ai = {9, 7, 5, 0.25f, 30, 6};
    type.m_baseAttributes.m_abilities["attack"].m_rating = 2;
    Monster* monster = spawnMonster(type, 10, 10);
    const std::pair<const char*, const char*> reads[] = {
        {"ai_state", "active"},
        {"ai_sight_range", "9"},
        {"ai_shoot_range", "7"},
        {"ai_chase_distance", "30"},
        {"ai_warn_radius", "6"},
        {"ai_ability_rating:attack", "2"},
        {"ai_ability_rating:fireball", "nothing"},
    };
    for (const auto& r : reads)
        EXPECT_EQ(r.second, read(*monster, r.first)) << r.first;

    const struct
    {
        const char* key;
        double value;
        const char* text;
    } numbers[] = {{"ai_sight_range", 14, "14"},
                   {"ai_shoot_range", 3, "3"},
                   {"ai_chase_distance", 8, "8"},
                   {"ai_warn_radius", 1.5, "1.5"},
                   {"ai_ability_rating:attack", -1, "-1"}};
    for (const auto& n : numbers)
    {
        // The mask is cleared before each write so every key must set NETEVENT_AI on its own.
        monster->clearNetEventMask();
        EXPECT_TRUE(write(*monster, n.key, n.value)) << n.key;
        // A written number reads back as its shortest text: 1.5 as "1.5", -1 as "-1".
        EXPECT_EQ(n.text, read(*monster, n.key)) << n.key;
        EXPECT_TRUE(monster->getNetEventMask() & Monster::NETEVENT_AI) << n.key;
    }
    // Writing an ability rating, the last key in the loop, also sets NETEVENT_ABILITIES.
    EXPECT_TRUE(monster->getNetEventMask() & Creature::NETEVENT_ABILITIES);
    EXPECT_FLOAT_EQ(14, monster->getAIVars().m_sightRange);
    EXPECT_FLOAT_EQ(-1, monster->getBaseAttrMod().m_abilities["attack"].m_rating);

    EXPECT_TRUE(write(*monster, "ai_state", "inactive"));
    EXPECT_EQ(Monster::AI_INACTIVE, monster->getAIState());
    // An unknown state name and a number are both refused, and the state stays inactive.
    EXPECT_FALSE(write(*monster, "ai_state", "asleep"));
    EXPECT_FALSE(write(*monster, "ai_state", 1.0));
    EXPECT_EQ(Monster::AI_INACTIVE, monster->getAIState());
    // A state value outside the known ones reads back as "nothing".
    monster->setAIState(7);
    EXPECT_EQ("nothing", read(*monster, "ai_state"));
    // A rating of an ability the monster lacks goes on to the creature's keys.
    EXPECT_FALSE(write(*monster, "ai_ability_rating:fireball", 1.0));
    // The creature's own keys still answer.
    EXPECT_TRUE(write(*monster, "timer1", 5.0));
    EXPECT_EQ("5", read(*monster, "timer1"));
}

TEST_F(MonsterTest, SecondaryCommandsWaitInTheirOwnListUntilTheyEnd)
{
    // One row per flag set on the finished current command, whether repeating commands are
    // dropped, and how many secondary commands should be left afterwards.
    struct Case
    {
        const char* name;
        unsigned char flags;
        bool dropRepeat;
        size_t left;
    } cases[] = {
        {"a repeating one kept", Command::SECONDARY | Command::REPEAT, false, 2},
        {"a repeating one dropped", Command::SECONDARY | Command::REPEAT, true, 1},
        {"a single one", Command::SECONDARY, false, 1},
        {"a plain command", 0, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Monster* monster = spawnMonster(goblinType(), 10, 10);
        Command guard;
        guard.m_type = "guard";
        guard.m_flags = Command::SECONDARY | Command::REPEAT;
        Command patrol;
        patrol.m_type = "walk";
        patrol.m_flags = Command::SECONDARY;
        // Both commands are secondary, so they go to the secondary list and neither counts as a
        // scripted command.
        monster->addCommand(guard, 1000);
        monster->addCommand(patrol, 1000);
        EXPECT_FALSE(monster->hasScriptedCommand());
        ASSERT_EQ(2u, monster->getSecondaryCommands().size());

        // The front secondary command (the guard) becomes the current command, with the row's
        // flags, before finishCommand. A repeating one stays in the list unless dropRepeat is set,
        // a single one is removed, and a command without SECONDARY leaves the list alone.
        monster->getCommand() = monster->getSecondaryCommands().front();
        monster->getCommand().m_flags = c.flags;
        monster->finishCommand(true, c.dropRepeat);
        EXPECT_EQ(c.left, monster->getSecondaryCommands().size());

        Command scripted;
        scripted.m_type = "attack";
        // A command without the SECONDARY flag counts as a scripted command.
        monster->addCommand(scripted, 1000);
        EXPECT_TRUE(monster->hasScriptedCommand());
        // clearCommands empties both the scripted command and the secondary list.
        monster->clearCommands();
        EXPECT_TRUE(monster->getSecondaryCommands().empty());
        EXPECT_FALSE(monster->hasScriptedCommand());
        discard(monster->getId());
    }
}

TEST_F(MonsterTest, TheAIVariablesTravelWithTheSavedAndSentForms)
{
    MonsterBasicData type = goblinType();
    type.m_ai = {9, 7, 5, 0.25f, 30, 6};
    Monster* monster = spawnMonster(type, 10, 10);
    monster->setAITarget(42);
    monster->setAITimer(1500);
    monster->setAIState(Monster::AI_INACTIVE);

    auto check = [](const Monster& copy)
    {
        const MonsterAIVars& ai = copy.getAIVars();
        EXPECT_FLOAT_EQ(9, ai.m_sightRange);
        EXPECT_FLOAT_EQ(7, ai.m_shootRange);
        EXPECT_FLOAT_EQ(5, ai.m_actionRange);
        EXPECT_FLOAT_EQ(0.25f, ai.m_randomActionProb);
        EXPECT_FLOAT_EQ(30, ai.m_chaseRange);
        EXPECT_FLOAT_EQ(6, ai.m_warnRange);
        EXPECT_EQ(42, copy.getAITarget());
        EXPECT_FLOAT_EQ(1500, copy.getAITimer());
        EXPECT_EQ(Monster::AI_INACTIVE, copy.getAIState());
    };

    {
        // Saved form: toString writes the record, and readHead skips the common header before
        // fromString, so the copy must use up exactly the rest of the packet.
        PacketRoundTrip packet;
        monster->toString(&packet.out());
        ZEPHNetworkPacket& in = packet.in();
        worldtest::readHead(in);
        // The copy starts from the plain goblin type, so every value the check lambda sees must
        // come from the record.
        Monster copy(monster->getId(), goblinType());
        copy.fromString(&in);
        EXPECT_FALSE(in.failed());
        EXPECT_EQ(0, in.remaining());
        check(copy);
    }
    // Network form: the same variables travel in an OBJECT_CHANGED event limited to NETEVENT_AI,
    // which processNetEvent on the copy consumes.
    NetEvent event(NetEvent::OBJECT_CHANGED, Monster::NETEVENT_AI, monster->getId());
    {
        PacketRoundTrip packet;
        monster->writeNetEvent(&event, &packet.out());
        ZEPHNetworkPacket& in = packet.in();
        Monster copy(monster->getId(), goblinType());
        copy.processNetEvent(&event, &in);
        EXPECT_FALSE(in.failed());
        EXPECT_EQ(0, in.remaining());
        check(copy);
    }
    // A record cut anywhere leaves the AI variables as they were.
    for (bool saved : {true, false})
    {
        size_t length = 0;
        {
            PacketRoundTrip packet;
            if (saved)
                monster->toString(&packet.out());
            else
                monster->writeNetEvent(&event, &packet.out());
            length = packet.payload().size();
        }
        // Every length shorter than the full payload is tried. A cut record must leave the AI
        // target at 0, the state active and the type's sight range of 12, so no field is taken
        // from a partial read.
        for (size_t cut = 0; cut < length; ++cut)
        {
            PacketRoundTrip packet;
            Monster copy(monster->getId(), goblinType());
            if (saved)
            {
                monster->toString(&packet.out());
                ZEPHNetworkPacket& in = packet.in(static_cast<int>(cut));
                worldtest::readHead(in);
                copy.fromString(&in);
            }
            else
            {
                monster->writeNetEvent(&event, &packet.out());
                copy.processNetEvent(&event, &packet.in(static_cast<int>(cut)));
            }
            EXPECT_EQ(0, copy.getAITarget()) << saved << ' ' << cut;
            EXPECT_EQ(Monster::AI_ACTIVE, copy.getAIState()) << saved << ' ' << cut;
            EXPECT_FLOAT_EQ(12, copy.getAIVars().m_sightRange) << saved << ' ' << cut;
        }
    }
}
} // namespace

namespace
{
TEST_F(MonsterTest, InitGivesThePlainMonsterShapeAndAFreshAI)
{
    MonsterBasicData type = goblinType();
    type.m_radius = 2;
    type.m_layer = GameObject::LAYER_AIR;
    Monster* monster = spawnMonster(type, 10, 10);
    spawnPlayer(11, 13, Fraction::HOSTILE_TO_ALL);
    monster->setAITarget(9);
    monster->setAITimer(400);
    monster->setAIState(Monster::AI_INACTIVE);
    monster->addToNetEventMask(Monster::NETEVENT_AI);

    // init runs with a hostile player 3 units away and with AI values, a layer and pending net
    // events already set.
    EXPECT_TRUE(monster->init());

    // init sets the shape back to a radius of 0.5 on the normal layer, ignoring the type's radius
    // of 2 and its air layer, and gives a step length of 0.5.
    EXPECT_FLOAT_EQ(0.5f, monster->getShape()->m_radius);
    EXPECT_EQ(GameObject::LAYER_NORMAL, monster->getLayer());
    EXPECT_FLOAT_EQ(0.5f, monster->getBaseAttr().m_stepLength);
    EXPECT_EQ(0, monster->getAITarget());
    EXPECT_FLOAT_EQ(0, monster->getAITimer());
    EXPECT_EQ(Monster::AI_ACTIVE, monster->getAIState());
    // The AI target, timer and state are reset and the net event mask is cleared. The enemy and
    // ally lists stay empty despite the nearby player.
    EXPECT_EQ(0, monster->getNetEventMask());
    EXPECT_TRUE(monster->getEnemiesInSight().empty());
    EXPECT_TRUE(monster->getAllies().empty());
}
} // namespace

namespace
{
TEST_F(MonsterTest, AKillingBlowRewardsTheAttackerOnce)
{
    MonsterBasicData type = goblinType();
    // Slot 2 always drops gold worth 3, so the single drop counts the rewards.
    type.m_dropSlots[2].init(0, 0, 0, 1, 0, 5, 3, 3, 0, 0);
    Monster* monster = spawnMonster(type, 30, 30);
    Player* player = spawnPlayer(31, 30, 0, 9);
    Damage blow;
    blow.m_attacker = player->getId();
    blow.m_attackerFraction = Fraction::HOSTILE_TO_ALL;
    // 1000 damage is far above the goblin's 100 health, so the blow kills inside takeDamage.
    blow.m_minDamage[DAMAGE_PHYSICAL] = blow.m_maxDamage[DAMAGE_PHYSICAL] = 1000;

    ASSERT_TRUE(monster->takeDamage(&blow));
    EXPECT_NE(GameObject::STATE_ACTIVE, monster->getState());
    // The killing hit sets the attacker as the last attacker and rewards it through the same path
    // as die: 50 experience and the drop.
    EXPECT_FLOAT_EQ(50, player->getDynAttr().m_experience);
    EXPECT_EQ(1u, m_region->getDropItems().size());

    // A dead monster takes no more hits and gives nothing more.
    EXPECT_FALSE(monster->takeDamage(&blow));
    EXPECT_FLOAT_EQ(50, player->getDynAttr().m_experience);
    EXPECT_EQ(1u, m_region->getDropItems().size());
}
} // namespace

namespace
{
TEST_F(MonsterTest, FourPlayersMakeADropChanceOf1Over2Point2Certain)
{
    // With one player the gold chance of 1 / 2.2, about 0.45, is used as it is. With four players
    // it is multiplied by 2.2, reaching 1, so all 20 deaths drop.
    for (int players : {1, 4})
    {
        SCOPED_TRACE(players);
        // A fresh world per player count keeps the first run's players and drops out of the
        // second.
        World::createWorld(true, 0, true, 8);
        m_region = new Region(16, 16, 1, "testregion");
        World::getWorld()->insertRegion(1, std::unique_ptr<Region>(m_region));
        for (int i = 0; i < players; ++i)
            spawnPlayer(2.0f + i, 2.0f);
        MonsterBasicData type = goblinType();
        type.m_dropSlots[0].init(0, 0, 0, 1 / 2.2f, 0, 5, 3, 3, 0, 0);
        // A fixed seed makes the one-player count repeatable. About 9 drops are expected there,
        // well below the bound of 16.
        Random::srand(11);
        for (int i = 0; i < 20; ++i)
            spawnMonster(type, 10.0f + 2 * i, 30)->die();
        size_t drops = m_region->getDropItems().size();
        if (players == 4)
            EXPECT_EQ(20u, drops);
        else
            EXPECT_LT(drops, 16u);
    }
}
} // namespace

namespace
{
TEST_F(MonsterTest, AWrittenTypeLoadsBackAndTheFactoryMakesMonstersOfIt)
{
    MonsterBasicData type = goblinType();
    type.m_layer = GameObject::LAYER_AIR;
    type.m_fraction = "wolves";
    type.m_radius = 0.8f;
    type.m_ai = {9, 7, 5, 0.25f, 30, 6};
    // The test expects these arguments to come back as gold chance 0.3, minimum level 2, maximum
    // level 6, maximum gold 9 and magic power 20.
    type.m_dropSlots[1].init(0.1f, 0.2f, 0, 0.3f, 2, 6, 5, 9, 0.5f, 20);
    TiXmlElement element("Monster");
    element.SetAttribute("subtype", "written_goblin");
    // writeToXML fills the element, and the subtype attribute names the loaded type in the
    // factory.
    type.writeToXML(&element);

    ASSERT_TRUE(ObjectLoader::loadMonster(&element, true));
    const MonsterBasicData* loaded = ObjectFactory::getMonsterData("written_goblin");
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(GameObject::LAYER_AIR, loaded->m_layer);
    EXPECT_EQ("goblins", loaded->m_race);
    EXPECT_EQ("wolves", loaded->m_fraction);
    EXPECT_EQ("Goblin", loaded->m_name.getRawText());
    EXPECT_FLOAT_EQ(0.8f, loaded->m_radius);
    const float ai[] = {9, 7, 5, 0.25f, 30, 6};
    const float got[] = {loaded->m_ai.m_sightRange,       loaded->m_ai.m_shootRange, loaded->m_ai.m_actionRange,
                         loaded->m_ai.m_randomActionProb, loaded->m_ai.m_chaseRange, loaded->m_ai.m_warnRange};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(ai[i], got[i]) << i;
    // The used slot comes back first; the unused ones stay unused.
    const DropSlot& slot = loaded->m_dropSlots[0];
    EXPECT_FLOAT_EQ(0.3f, slot.m_pgold);
    EXPECT_EQ(2, slot.m_minLevel);
    EXPECT_EQ(6, slot.m_maxLevel);
    EXPECT_EQ(9, slot.m_maxGold);
    EXPECT_FLOAT_EQ(20, slot.m_magicPower);
    EXPECT_EQ(-1, loaded->m_dropSlots[1].m_maxLevel);
    // Fields that were not changed keep the goblin's base values of 100 health and 10 strength.
    EXPECT_FLOAT_EQ(100, loaded->m_baseAttributes.m_maxHealth);
    EXPECT_EQ(10, loaded->m_baseAttributes.m_strength);

    // registerCreator lets createObject build monsters. The creator is removed straight after so
    // later tests do not build real monsters, and reset clears the loaded type.
    Monster::registerCreator();
    WorldObject* object = ObjectFactory::createObject("MONSTER", "written_goblin");
    ObjectFactory::setCreatureCreator("MONSTER", nullptr);
    Monster* monster = dynamic_cast<Monster*>(object);
    ASSERT_NE(nullptr, monster);
    EXPECT_EQ("written_goblin", monster->getSubtype());
    EXPECT_FLOAT_EQ(0.8f, monster->getShape()->m_radius);
    EXPECT_FLOAT_EQ(9, monster->getAIVars().m_sightRange);
    // The factory's object was not put into any region, so the test deletes it itself.
    delete monster;
    ObjectFactory::reset();
}
} // namespace
