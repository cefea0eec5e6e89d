/*
 * Tests Creature::takeDamage on a server world: block, critical, resistance, armour and status
 * rolls from a seeded generator, plus the floating text, sounds, triggers and combat info that a
 * hit produces. CreatureHitTest spawns a player attacker at (20, 20) and an orc defender at (10,
 * 10) with 1000 health, willpower 40 and resistance caps of 50, then clears triggers. Each table
 * case edits a fresh plainHit and the defender's modified attributes, and seeds the generator so
 * the rolls it needs occur. It checks the result and restores the attributes, health and poison
 * timer for the next case.
 */
#include "creature.h"
#include "creaturetestutil.h"
#include "fraction.h"
#include "objectfactory.h"
#include "projectile.h"

#include <cmath>
#include <functional>

using namespace creaturetest;

namespace
{
constexpr int DEFENDER = 50;
constexpr int ATTACKER = 60;

/// Rolls of a hit without block test: critical, physical, air, ice, fire, then the statuses.
enum RollIndex
{
    // A hit with an attack value draws its block roll first, so block cases check roll 0 directly
    // rather than through these indices.
    CRIT_ROLL = 0,
    FIRST_STATUS_ROLL = 5,
};

// loss is the expected drop in health, and poisonTime the poison timer expected after the hit.
struct HitCase
{
    const char* name;
    // Edits the damage and the defender's modified attributes before the hit.
    std::function<void(Damage&, BaseAttributes&)> setup;
    /// Picks the seed; null: any.
    std::function<bool(const std::vector<int>&)> rolls;
    float loss;
    float poisonTime;
    /// Size of the damage number; 0: none, -1: "Miss".
    short shown;
};

class CreatureHitTest : public CreatureFixture
{
protected:
    void SetUp() override
    {
        CreatureFixture::SetUp();
        m_attacker = spawn(ATTACKER, "PLAYER", 1, 20, 20);
        m_defender = spawn(DEFENDER, "MONSTER", 2, 10, 10, 1000);
        m_defender->setRace("orc");
        BaseAttributes& attr = m_defender->getBaseAttrMod();
        attr.m_willpower = 40;
        // Every resistance is capped at 50, so a resistance of 80 acts as 50: 10 physical becomes
        // 5.
        for (short& cap : attr.m_resistancesCap)
            cap = 50;
        clearTriggers();
    }

    // Exactly 10 physical damage, from an attacker hostile to all, so no fraction check refuses it
    // and any loss comes from the defender's side.
    Damage plainHit()
    {
        Damage d;
        d.m_attacker = ATTACKER;
        d.m_attackerFraction = Fraction::HOSTILE_TO_ALL;
        d.m_minDamage[DAMAGE_PHYSICAL] = 10;
        d.m_maxDamage[DAMAGE_PHYSICAL] = 10;
        return d;
    }

    TestCreature* m_attacker = nullptr;
    TestCreature* m_defender = nullptr;
};

// True when the roll at index equals value. Used to pin a block roll exactly at its threshold.
bool rollIs(const std::vector<int>& rolls, int index, int value)
{
    return rolls[index] == value;
}
} // namespace

TEST_F(CreatureHitTest, HitsFollowTheRollsOfTheGenerator)
{
    // The loss when armour equals power is 10 * atan(1) / 1.57075, just over 5, and shows as "5".
    const float armorHalf = 10 * std::atan(1.0f) / 1.57075f;
    // A critical hit triples: 10 becomes 30. A resistance of -20 adds a fifth: 12. Fire 10 at
    // resistance 30 loses 7 and skips armour. A status at power 80 against willpower 40 lasts
    // 20000 ms, and power 1 gives 250 ms. VISUALIZE_SMALL gives size 1 unless the hit is critical.
    const HitCase cases[] = {
        // atan(1) / 1.57075 is just above 0.5: block chance 0.49998 beats 16383 / 32768, not 16384 / 32768.
        {"block roll 16383 blocks", [](Damage& d, BaseAttributes& a) { d.m_attack = 10, a.m_block = 10; },
         [](const std::vector<int>& r) { return rollIs(r, 0, 16383); }, 0, 0, -1},
        {"block roll 16384 lands", [](Damage& d, BaseAttributes& a) { d.m_attack = 10, a.m_block = 10; },
         [](const std::vector<int>& r) { return rollIs(r, 0, 16384); }, 10, 0, 2},
        {"blind defender blocks with half its block",
         [](Damage& d, BaseAttributes& a) { d.m_attack = 10, a.m_block = 20; },
         [](const std::vector<int>& r) { return rollIs(r, 0, 16384); }, 10, 0, 2},
        {"critical hit triples the physical part",
         [](Damage& d, BaseAttributes&) { d.m_critChance = 0.5f, d.m_specialFlags = Damage::VISUALIZE_SMALL; },
         [](const std::vector<int>& r) { return r[CRIT_ROLL] < 16383; }, 30, 0, 2},
        {"missed critical chance",
         [](Damage& d, BaseAttributes&) { d.m_critChance = 0.5f, d.m_specialFlags = Damage::VISUALIZE_SMALL; },
         [](const std::vector<int>& r) { return r[CRIT_ROLL] > 16384; }, 10, 0, 1},
        {"resistance above its cap", [](Damage&, BaseAttributes& a) { a.m_resistances[DAMAGE_PHYSICAL] = 80; }, nullptr,
         5, 0, 2},
        {"negative resistance", [](Damage&, BaseAttributes& a) { a.m_resistances[DAMAGE_PHYSICAL] = -20; }, nullptr, 12,
         0, 2},
        {"armour at equal power", [](Damage& d, BaseAttributes& a) { a.m_armor = 10, d.m_power = 10; }, nullptr,
         armorHalf, 0, 2},
        {"armour against no power", [](Damage&, BaseAttributes& a) { a.m_armor = 10; }, nullptr, 0, 0, 0},
        {"magic passes block and armour",
         [](Damage& d, BaseAttributes& a)
         {
             d.m_attack = 1000, a.m_block = 10, a.m_armor = 10;
             d.m_specialFlags = Damage::UNBLOCKABLE | Damage::IGNORE_ARMOR;
         },
         nullptr, 10, 0, 2},
        {"element reduced by its resistance, not by armour",
         [](Damage& d, BaseAttributes& a)
         {
             d.m_minDamage[DAMAGE_FIRE] = d.m_maxDamage[DAMAGE_FIRE] = 10, a.m_resistances[DAMAGE_FIRE] = 30;
             a.m_armor = 10, d.m_power = 10;
         },
         nullptr, armorHalf + 7, 0, 2},
        {"status at equal willpower lasts its base time",
         [](Damage& d, BaseAttributes&) { d.m_statusPower[STATUS_POISONED] = 40; },
         [](const std::vector<int>& r) { return r[FIRST_STATUS_ROLL] < 16383; }, 10, 10000, 2},
        {"status at twice the willpower lasts twice as long",
         [](Damage& d, BaseAttributes&) { d.m_statusPower[STATUS_POISONED] = 80; },
         [](const std::vector<int>& r) { return r[FIRST_STATUS_ROLL] > 17000 && r[FIRST_STATUS_ROLL] < 23000; }, 10,
         20000, 2},
        {"status of 250 ms does not take hold",
         [](Damage& d, BaseAttributes&) { d.m_statusPower[STATUS_POISONED] = 1; },
         [](const std::vector<int>& r) { return r[FIRST_STATUS_ROLL] < 400; }, 10, 0, 2},
        {"status refused by its roll", [](Damage& d, BaseAttributes&) { d.m_statusPower[STATUS_POISONED] = 40; },
         [](const std::vector<int>& r) { return r[FIRST_STATUS_ROLL] > 16500; }, 10, 0, 2},
        {"no willpower: always, very long",
         [](Damage& d, BaseAttributes& a) { d.m_statusPower[STATUS_POISONED] = 1, a.m_willpower = 0; }, nullptr, 10,
         1.0e10f, 2},
        {"lasting immunity",
         [](Damage& d, BaseAttributes& a) { d.m_statusPower[STATUS_POISONED] = 80, a.m_immunity = 0x2; }, nullptr, 10,
         0, 2},
        {"race of the defender: three times and critical",
         [](Damage& d, BaseAttributes&) { d.m_extraDamageRace = "orc", d.m_specialFlags = Damage::VISUALIZE_SMALL; },
         nullptr, 30, 0, 2},
        {"not shown", [](Damage& d, BaseAttributes&) { d.m_specialFlags = Damage::NOVISUALIZE; }, nullptr, 10, 0, 0},
    };
    for (const HitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        BaseAttributes saved = m_defender->getBaseAttrMod();
        Damage d = plainHit();
        c.setup(d, m_defender->getBaseAttrMod());
        // Only the case named blind runs with the blind timer set. Its block of 20 then acts as
        // 10, so roll 16384 lands as in the case before it.
        bool blind = std::string(c.name).find("blind") != std::string::npos;
        m_defender->getDynAttr().m_statusTimer[STATUS_BLIND] = blind ? 1000.0f : 0.0f;
        // Cases that do not depend on rolls use a fixed seed, so a result cannot change between
        // runs.
        if (c.rolls)
            seedWhere(c.rolls);
        else
            Random::srand(1);
        // Drops the texts of earlier cases, so the call after the hit sees only this hit's text.
        newTexts();
        float health = m_defender->getDynAttr().m_health;

        EXPECT_TRUE(m_defender->takeDamage(&d));

        EXPECT_NEAR(c.loss, health - m_defender->getDynAttr().m_health, 0.001f);
        EXPECT_FLOAT_EQ(c.poisonTime, m_defender->getDynAttr().m_statusTimer[STATUS_POISONED]);
        EXPECT_EQ(ATTACKER, m_defender->getDynAttr().m_lastAttacker);
        std::vector<const FloatingText*> texts = newTexts();
        if (c.shown == 0)
        {
            EXPECT_TRUE(texts.empty());
        }
        else
        {
            ASSERT_EQ(1u, texts.size());
            // The shown number is the loss rounded to the nearest whole: an armorHalf just over 5
            // shows "5". A miss shows "Miss" at size 2.
            std::string expected = c.shown == -1 ? "Miss" : std::to_string(static_cast<int>(c.loss + 0.5f));
            EXPECT_EQ(expected, texts[0]->m_text.getRawText());
            EXPECT_EQ(c.shown == -1 ? 2 : c.shown, texts[0]->m_size);
        }

        // Restores the attributes the setup changed, with full health and no poison, so cases do
        // not affect each other.
        m_defender->getBaseAttrMod() = saved;
        m_defender->getDynAttr().m_health = 1000;
        m_defender->getDynAttr().m_statusTimer[STATUS_POISONED] = 0;
    }
}

TEST_F(CreatureHitTest, ABlockedHitShowsMissAndStillTeachesBothSides)
{
    Damage d = plainHit();
    d.m_attack = 10;
    d.m_statusPower[STATUS_POISONED] = 400;
    d.m_specialFlags = Damage::VISUALIZE_SMALL;
    m_defender->getBaseAttrMod().m_block = 10;
    // A first roll below 100 is under the block chance of about 0.5, so the hit is blocked.
    seedWhere([](const std::vector<int>& r) { return r[0] < 100; });

    EXPECT_TRUE(m_defender->takeDamage(&d));

    std::vector<const FloatingText*> texts = newTexts();
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(TranslatableString("Miss", "menu"), texts[0]->m_text);
    EXPECT_EQ(1, texts[0]->m_size);
    EXPECT_EQ("FFFF5555", texts[0]->m_colour);
    EXPECT_EQ(1000.0f, texts[0]->m_time);
    EXPECT_EQ(Vector(10, 10), texts[0]->m_position);
    EXPECT_EQ(std::vector<std::string>{"block"}, soundNames());
    // A block cancels everything: no health lost, the poison at power 400 never applied, and no
    // triggers fired. The last attacker is still recorded.
    EXPECT_EQ(1000.0f, m_defender->getDynAttr().m_health);
    EXPECT_EQ(0.0f, m_defender->getDynAttr().m_statusTimer[STATUS_POISONED]);
    EXPECT_EQ(ATTACKER, m_defender->getDynAttr().m_lastAttacker);
    EXPECT_TRUE(triggerTypes().empty());
    // The attacking player learns its chance to hit this defender.
    EXPECT_NEAR(1 - (1 - std::atan(1.0f) / 1.57075f), m_attacker->getLastTargetHitChance(), 1e-5);
    EXPECT_EQ("tester", m_attacker->getLastTargetName().getRawText());
    EXPECT_TRUE(m_attacker->getNetEventMask() & Creature::NETEVENT_COMBAT_INFO);
}

TEST_F(CreatureHitTest, AHitTellsTheScriptsWhoHitWhomAndHowHard)
{
    // The ice part adds 2.5 to the 10 physical, so the scripts receive 12.5 as the damage.
    Damage d = plainHit();
    d.m_minDamage[DAMAGE_ICE] = d.m_maxDamage[DAMAGE_ICE] = 2.5f;
    EXPECT_TRUE(m_defender->takeDamage(&d));

    EXPECT_EQ((std::vector<std::string>{"unit_hit", "object_hit"}), triggerTypes());
    EXPECT_EQ(DEFENDER, triggerNumber("unit_hit", "defender"));
    EXPECT_EQ(ATTACKER, triggerNumber("unit_hit", "attacker"));
    EXPECT_NEAR(12.5, triggerNumber("unit_hit", "damage"), 1e-4);
    // A landed hit sets the hit time to 250 and marks health and hit time for sending.
    EXPECT_EQ(250.0f, m_defender->getDynAttr().m_hitTime);
    EXPECT_EQ(Creature::NETEVENT_HEALTH | Creature::NETEVENT_HIT_TIME,
              m_defender->getNetEventMask() & (Creature::NETEVENT_HEALTH | Creature::NETEVENT_HIT_TIME));
}

TEST_F(CreatureHitTest, EveryHitJudgesItsOwnCopyOfTheRecord)
{
    // A critical hit and the defender's protection must not reach the next target of the same record.
    m_defender->getBaseAttrMod().m_abilities["concentration"];
    Damage d = plainHit();
    // A crit chance of 2 makes every hit critical: each of the two hits takes 30, so 60 in all,
    // while d stays equal to its saved copy.
    d.m_critChance = 2.0f;
    d.m_statusPower[STATUS_CONFUSED] = 5;
    const Damage before = d;

    EXPECT_TRUE(m_defender->takeDamage(&d));
    EXPECT_TRUE(m_defender->takeDamage(&d));

    EXPECT_EQ(before, d);
    EXPECT_NEAR(60.0f, 1000 - m_defender->getDynAttr().m_health, 0.001f);
}

TEST_F(CreatureHitTest, RefusedHitsChangeNothing)
{
    TestCreature* ally = spawn(70, "MONSTER", 2, 30, 30);
    const struct
    {
        const char* name;
        std::function<void(Damage&)> setup;
    } cases[] = {
        {"an ally's hit", [](Damage& d) { d.m_attackerFraction = 2; }},
        {"its own hit", [](Damage& d) { d.m_attacker = DEFENDER; }},
        {"in a dialogue", [this](Damage&) { m_defender->setDialogueId(5); }},
        {"while dying", [this](Damage&) { m_defender->setState(GameObject::STATE_DIEING); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Damage d = plainHit();
        c.setup(d);
        EXPECT_FALSE(m_defender->takeDamage(&d));
        EXPECT_EQ(1000.0f, m_defender->getDynAttr().m_health);
        // A last attacker of 0 shows that each refusal came before the hit was recorded.
        EXPECT_EQ(0, m_defender->getDynAttr().m_lastAttacker);
        // Undo the dialogue and dying setups, so the next case starts from an active defender
        // outside any dialogue.
        m_defender->setDialogueId(0);
        m_defender->setState(GameObject::STATE_ACTIVE);
    }
    // A confused attacker's hits count as hostile to all: its own allies are hurt.
    Damage confused = plainHit();
    confused.m_attacker = 70;
    confused.m_attackerFraction = Fraction::HOSTILE_TO_ALL;
    EXPECT_TRUE(m_defender->takeDamage(&confused));
    EXPECT_EQ(70, m_defender->getDynAttr().m_lastAttacker);
    (void)ally;
}

TEST_F(CreatureHitTest, AStrongHitOnAStaticShieldDischargesAndAKillingHitKills)
{
    // The shield is set on the base attributes, and recalcAttributes carries it into the modified
    // ones that takeDamage reads.
    BaseAttributes& attr = m_defender->getBaseAttr();
    attr.m_specialFlags = BaseAttributes::STATIC_SHIELD;
    attr.m_magicPower = 50;
    m_defender->recalcAttributes();
    ProjectileData kind;
    kind.m_subtype = "static_shield";
    kind.m_implementation = "stationary";
    // The factory needs a static_shield kind to build the discharge, and ObjectFactory::reset
    // removes it right after the hit.
    ObjectFactory::registerProjectile(kind.m_subtype, new ProjectileData(kind));
    Damage d = plainHit();
    d.m_minDamage[DAMAGE_PHYSICAL] = d.m_maxDamage[DAMAGE_PHYSICAL] = 1000;
    // Clearing the events leaves only those raised by this hit, so the loop finds the discharge's
    // creation.
    m_region->getNetEvents().clear();

    EXPECT_TRUE(m_defender->takeDamage(&d));
    ObjectFactory::reset();

    EXPECT_EQ(GameObject::STATE_DIEING, m_defender->getState());
    Projectile* discharge = nullptr;
    for (const NetEvent& event : m_region->getNetEvents())
    {
        if (event.m_type == NetEvent::PROJECTILE_CREATED)
            discharge = m_region->getProjectile(event.m_id);
    }
    ASSERT_NE(nullptr, discharge);
    EXPECT_EQ("static_shield", discharge->getSubtype());
    EXPECT_EQ(Vector(10, 10), discharge->getPosition());
    EXPECT_FLOAT_EQ(1.5f, discharge->getShape()->m_radius);
    const Damage* shock = discharge->getDamage();
    ASSERT_NE(nullptr, shock);
    // At magic power 50 the shock does 10 to 15 air damage and carries paralysis power 50. It
    // comes from no attacker, on fraction 2.
    EXPECT_FLOAT_EQ(10.0f, shock->m_minDamage[DAMAGE_AIR]);
    EXPECT_FLOAT_EQ(15.0f, shock->m_maxDamage[DAMAGE_AIR]);
    EXPECT_EQ(50, shock->m_statusPower[STATUS_PARALYZED]);
    EXPECT_EQ(0, shock->m_attacker);
    EXPECT_EQ(2, shock->m_attackerFraction);
}

TEST_F(CreatureHitTest, APlayerLearnsTheBlockChanceAndArmourAgainstItsAttacker)
{
    TestCreature* player = spawn(80, "PLAYER", 3, 30, 30);
    player->getBaseAttrMod().m_block = 10;
    player->getBaseAttrMod().m_armor = 10;
    Damage d = plainHit();
    d.m_attacker = DEFENDER;
    d.m_attack = 10;
    d.m_power = 10;
    // A first roll above 20000 is over the block chance of about 0.5, so the hit lands and the
    // player records what it learned.
    seedWhere([](const std::vector<int>& r) { return r[0] > 20000; });

    EXPECT_TRUE(player->takeDamage(&d));

    // The player learns a block chance of 1 - atan(1) / 1.57075 and an armour factor of atan(1) /
    // 1.57075, both about 0.5.
    EXPECT_NEAR(1 - std::atan(1.0f) / 1.57075f, player->getLastAttackerBlockChance(), 1e-5);
    EXPECT_NEAR(std::atan(1.0f) / 1.57075f, player->getLastAttackerArmorFactor(), 1e-5);
    EXPECT_EQ("tester", player->getLastAttackerName().getRawText());
    EXPECT_TRUE(player->getNetEventMask() & Creature::NETEVENT_COMBAT_INFO);
}

TEST(CreatureHitClientTest, AClientsCopyLeavesEveryHitToTheServer)
{
    // The world is created in the client form that the test name refers to. Here takeDamage must
    // refuse the hit and change neither health nor last attacker.
    World::createWorld(false, 0, true, 1);
    TestCreature copy(DEFENDER, "MONSTER", 1000);
    Damage d;
    d.m_attacker = ATTACKER;
    d.m_attackerFraction = Fraction::HOSTILE_TO_ALL;
    d.m_minDamage[DAMAGE_PHYSICAL] = d.m_maxDamage[DAMAGE_PHYSICAL] = 10;
    EXPECT_FALSE(copy.takeDamage(&d));
    EXPECT_EQ(1000.0f, copy.getDynAttr().m_health);
    EXPECT_EQ(0, copy.getDynAttr().m_lastAttacker);
    // Deleting the world leaves no world behind for later tests.
    World::deleteWorld();
}
