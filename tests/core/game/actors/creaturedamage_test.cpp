/*
 * Checks how a creature fills a Damage record for an ability and how it applies attribute
 * modifiers. The cases cover the base attack kinds with their truncating divisions, the
 * enchantment flags and passive abilities that split and multiply damage, the charge multipliers,
 * damage kinds resolved when an ability file loads, the flags that ability modifiers carry, the
 * rebuild that keeps the share of health, timed modifiers, curing berserk, and ability code run in
 * Lua. FixedDamageCreature gives the "slash" ability a known starting damage, and slash then
 * applies the charge kind, so most expected figures trace back to 10 to 20 physical damage and an
 * attack of 40. The tests call calcBaseDamage, calcDamage, calcAbilityDamage, calcAbilityMods,
 * recalcAttributes and the apply and remove methods directly on creatures made in the test, and
 * compare the fields those calls leave.
 */
#include "creature.h"
#include "creaturetestutil.h"
#include "fraction.h"
#include "logcapture.h"
#include "tempfolder.h"

#include <tinyxml.h>

#include <functional>

using namespace creaturetest;

namespace
{
/// Adds physical damage 10 to 20 for the damage name "fixed".
class FixedDamageCreature : public TestCreature
{
public:
    using TestCreature::TestCreature;
    // Adds to the record, then hands every name on to Creature::calcBaseDamage. The base leaves
    // the record as it is for a name it does not know, as the something_else case below shows, so
    // "fixed" ends with exactly these amounts added.
    void calcBaseDamage(const std::string& name, Damage& d) override
    {
        if (name == "fixed")
        {
            d.m_minDamage[DAMAGE_PHYSICAL] += 10;
            d.m_maxDamage[DAMAGE_PHYSICAL] += 20;
            d.m_attack += 40;
        }
        Creature::calcBaseDamage(name, d);
    }
};

class CreatureDamageTest : public CreatureFixture
{
protected:
    void SetUp() override
    {
        CreatureFixture::SetUp();
        // Slash runs both kinds in order: the fixed amounts first, then the charge kind, which
        // reworks them through the command's speed factor.
        addAbility("<Ability type=\"slash\" time=\"1000\"><Damage><CppImplementation type=\"fixed\"/>"
                   "<CppImplementation type=\"charge\"/></Damage></Ability>");
        // Enchant names two known modifiers and one unknown one; the flag test below expects the
        // unknown name to add nothing.
        addAbility("<Ability type=\"enchant\" time=\"1000\"><BaseAttributesMod>"
                   "<CppImplementation type=\"flamesword\"/><CppImplementation type=\"storm_arrows\"/>"
                   "<CppImplementation type=\"unknown\"/></BaseAttributesMod></Ability>");
    }
};
} // namespace

TEST_F(CreatureDamageTest, BaseAttackKindsUseTruncatingDivisions)
{
    // In the first case the attack is the record's 2, plus the modifiers' 5, plus 15 / 2 = 7 from
    // dexterity. The power is 3 + 6 plus 10 / 2 = 5 from strength. With strength -5 the power
    // gains -2, so the division truncates towards zero.
    const struct
    {
        const char* name;
        short str, dex, wp, mp;
        int element;
        float min, max, attack, power;
        short flags;
    } cases[] = {
        {"attack", 10, 15, 0, 0, DAMAGE_PHYSICAL, 3, 4, 2 + 5 + 7, 3 + 6 + 5, 0},
        {"attack", -5, 0, 0, 0, DAMAGE_PHYSICAL, -1, -1, 2 + 5, 3 + 6 - 2, 0},
        {"range_attack", 10, 15, 0, 0, DAMAGE_PHYSICAL, 3, 4, 2 + 5 + 7, 3 + 6 + 5, 0},
        {"holy_attack", 18, 0, 12, 0, DAMAGE_PHYSICAL, 4, 7, 2 + 5, 3 + 6 + 9, 0},
        {"magic_attack", 0, 30, 40, 60, DAMAGE_FIRE, 8, 12, 0, 3, 3},
        {"magic_attack_fire", 0, 0, 0, 60, DAMAGE_FIRE, 10, 20, 0, 3, 3},
        {"magic_attack_ice", 0, 0, 0, 60, DAMAGE_ICE, 12, 15, 0, 3, 3},
        {"magic_attack_air", 0, 0, 0, 60, DAMAGE_AIR, 7, 30, 0, 3, 3},
        {"something_else", 10, 10, 10, 10, DAMAGE_PHYSICAL, 0, 0, 2, 3, 1},
    };
    // One creature serves every case; each case overwrites the four attributes and the attack and
    // power modifiers that the kinds read.
    TestCreature c(1, "MONSTER");
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        BaseAttributes& a = c.getBaseAttrMod();
        a.m_strength = k.str, a.m_dexterity = k.dex, a.m_willpower = k.wp, a.m_magicPower = k.mp;
        a.m_attack = 5, a.m_power = 6;
        Damage d;
        // Physical kinds add to what is there and reset the flags; magic kinds clear the attack.
        d.m_attack = 2;
        d.m_power = 3;
        d.m_specialFlags = 1;
        // For something_else the record gains no damage and keeps its attack 2, power 3 and flags
        // 1 untouched.
        c.calcBaseDamage(k.name, d);
        EXPECT_EQ(k.min, d.m_minDamage[k.element]);
        EXPECT_EQ(k.max, d.m_maxDamage[k.element]);
        EXPECT_EQ(k.attack, d.m_attack);
        EXPECT_EQ(k.power, d.m_power);
        EXPECT_EQ(k.flags, d.m_specialFlags);
    }
}

TEST_F(CreatureDamageTest, EnchantmentsAndPassiveAbilitiesShapeTheDamage)
{
    struct Expect
    {
        float physMin, physMax, fireMin, fireMax, iceMin, iceMax, airMin, airMax;
    };
    // With mp 2 the fire sword turns 10 to 20 physical into 7.5 to 15 physical plus 7.5 to 12
    // fire. Ice arrows with mp 100 leave 5 to 10 physical and add 10 to 20 ice. Storm arrows with
    // mp 3 give 5 to 10 physical and 10 to 18 air. The second flag of each pair adds a status
    // power: 6 burning, 300 frozen, 6 paralyzed.
    const struct
    {
        const char* name;
        unsigned int flags;
        short mp;
        std::vector<std::string> abilities;
        std::function<void(DynAttributes&)> status;
        Expect e;
        std::function<void(const Damage&)> more;
    } cases[] = {
        {"plain", 0, 2, {}, nullptr, {10, 20, 0, 0, 0, 0, 0, 0}, nullptr},
        {"fire sword",
         BaseAttributes::FIRESWORD,
         2,
         {},
         nullptr,
         {7.5f, 15, 7.5f, 12, 0, 0, 0, 0},
         [](const Damage& d) { EXPECT_EQ(0, d.m_statusPower[STATUS_BURNING]); }},
        {"flame sword",
         BaseAttributes::FIRESWORD | BaseAttributes::FLAMESWORD,
         2,
         {},
         nullptr,
         {7.5f, 15, 7.5f, 12, 0, 0, 0, 0},
         [](const Damage& d) { EXPECT_EQ(6, d.m_statusPower[STATUS_BURNING]); }},
        {"ice arrows", BaseAttributes::ICE_ARROWS, 100, {}, nullptr, {5, 10, 0, 0, 10, 20, 0, 0}, nullptr},
        {"frost arrows",
         BaseAttributes::ICE_ARROWS | BaseAttributes::FROST_ARROWS,
         100,
         {},
         nullptr,
         {5, 10, 0, 0, 10, 20, 0, 0},
         [](const Damage& d) { EXPECT_EQ(300, d.m_statusPower[STATUS_FROZEN]); }},
        {"storm arrows",
         BaseAttributes::WIND_ARROWS | BaseAttributes::STORM_ARROWS,
         3,
         {},
         nullptr,
         {5, 10, 0, 0, 0, 0, 10, 18},
         [](const Damage& d)
         {
             EXPECT_FLOAT_EQ(1.4f, d.m_multiplier[DAMAGE_AIR]);
             EXPECT_EQ(6, d.m_statusPower[STATUS_PARALYZED]);
         }},
        {"burning rage and chill",
         BaseAttributes::BURNING_RAGE,
         2,
         {"chill"},
         nullptr,
         {10, 20, 0, 0, 0, 0, 0, 0},
         [](const Damage& d)
         {
             EXPECT_FLOAT_EQ(1.5f, d.m_multiplier[DAMAGE_PHYSICAL]);
             EXPECT_FLOAT_EQ(1.2f, d.m_multiplier[DAMAGE_ICE]);
         }},
        {"critical strike and critical hits",
         BaseAttributes::CRIT_HITS,
         2,
         {"critical_strike"},
         nullptr,
         {10, 20, 0, 0, 0, 0, 0, 0},
         [](const Damage& d) { EXPECT_FLOAT_EQ(0.3f, d.m_critChance); }},
        {"blind",
         BaseAttributes::CRIT_HITS,
         2,
         {"critical_strike"},
         [](DynAttributes& dyn) { dyn.m_statusTimer[STATUS_BLIND] = 100; },
         {10, 20, 0, 0, 0, 0, 0, 0},
         [](const Damage& d)
         {
             EXPECT_EQ(0.0f, d.m_critChance);
             // 40, halved by the charge at speed factor 1, halved again by blindness.
             EXPECT_EQ(10.0f, d.m_attack);
         }},
        {"confused",
         0,
         2,
         {},
         [](DynAttributes& dyn) { dyn.m_statusTimer[STATUS_CONFUSED] = 100; },
         {10, 20, 0, 0, 0, 0, 0, 0},
         [](const Damage& d) { EXPECT_EQ(Fraction::HOSTILE_TO_ALL, d.m_attackerFraction); }},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        // A fresh creature per case, so flags, abilities and status timers never leak into the
        // next case.
        FixedDamageCreature c(9, "MONSTER");
        // The expected attacker fraction is normally 3; the confused case expects HOSTILE_TO_ALL
        // instead.
        c.setFraction(3);
        BaseAttributes& a = c.getBaseAttrMod();
        a.m_specialFlags = k.flags;
        a.m_magicPower = k.mp;
        // Indexing alone gives the creature each listed passive ability.
        for (const std::string& ability : k.abilities)
            a.m_abilities[ability];
        if (k.status)
            k.status(c.getDynAttr());
        Damage d;
        c.calcDamage("slash", d);
        EXPECT_FLOAT_EQ(k.e.physMin, d.m_minDamage[DAMAGE_PHYSICAL]);
        EXPECT_FLOAT_EQ(k.e.physMax, d.m_maxDamage[DAMAGE_PHYSICAL]);
        EXPECT_FLOAT_EQ(k.e.fireMin, d.m_minDamage[DAMAGE_FIRE]);
        EXPECT_FLOAT_EQ(k.e.fireMax, d.m_maxDamage[DAMAGE_FIRE]);
        EXPECT_FLOAT_EQ(k.e.iceMin, d.m_minDamage[DAMAGE_ICE]);
        EXPECT_FLOAT_EQ(k.e.iceMax, d.m_maxDamage[DAMAGE_ICE]);
        EXPECT_FLOAT_EQ(k.e.airMin, d.m_minDamage[DAMAGE_AIR]);
        EXPECT_FLOAT_EQ(k.e.airMax, d.m_maxDamage[DAMAGE_AIR]);
        // The attacker is the creature's id in every case, whatever its status.
        EXPECT_EQ(9, d.m_attacker);
        if (k.more)
            k.more(d);
    }
}

TEST_F(CreatureDamageTest, NoActionGivesAnEmptyRecordOfTheCreature)
{
    FixedDamageCreature c(9, "MONSTER");
    c.setFraction(3);
    c.getDynAttr().m_statusTimer[STATUS_BLIND] = 100;
    c.getDynAttr().m_statusTimer[STATUS_CONFUSED] = 100;
    c.getBaseAttrMod().m_abilities["critical_strike"];
    // Both noaction and a name missing from the table clear the record, dropping the 50 fire
    // damage put in first, and set only the attacker and its fraction. The blindness, confusion
    // and critical strike set above leave no trace; the fraction stays 3 despite the confusion.
    for (const char* action : {"noaction", "not_in_the_table"})
    {
        Damage d;
        d.m_minDamage[DAMAGE_FIRE] = 50;
        c.calcDamage(action, d);
        Damage expected;
        expected.m_attacker = 9;
        expected.m_attackerFraction = 3;
        EXPECT_EQ(expected, d) << action;
        EXPECT_EQ(9, d.m_attacker);
        EXPECT_EQ(3, d.m_attackerFraction);
    }
}

TEST_F(CreatureDamageTest, AChargeMultipliesByTheSpeedItBuiltUp)
{
    FixedDamageCreature c(9, "MONSTER");
    // At speed factor 3 the charge multiplies physical damage by 3 and the attack of 40 by 1.5.
    // calcAbilityDamage then adds to the same record: storm_charge gives paralysis 6 at strength
    // 10, and small_numbers sets VISUALIZE_SMALL.
    c.getCommand().m_speedFactor = 3;
    Damage d;
    c.calcDamage("slash", d);
    EXPECT_FLOAT_EQ(3.0f, d.m_multiplier[DAMAGE_PHYSICAL]);
    EXPECT_FLOAT_EQ(40 * 1.5f, d.m_attack);
    c.getBaseAttrMod().m_strength = 10;
    c.calcAbilityDamage("storm_charge", d);
    EXPECT_EQ(6, d.m_statusPower[STATUS_PARALYZED]);
    c.calcAbilityDamage("small_numbers", d);
    EXPECT_EQ(Damage::VISUALIZE_SMALL, d.m_specialFlags & Damage::VISUALIZE_SMALL);
}

// The damage kinds of an ability file are resolved as it loads: each of the game's names to its
// kind, an unknown one to a Warning naming the file, and it adds nothing when the ability is used.
TEST_F(CreatureDamageTest, DamageKindsAreResolvedWhenTheFileLoads)
{
    const struct
    {
        const char* name;
        int kind;
    } kinds[] = {
        {"attack", Creature::DAMAGE_KIND_ATTACK},
        {"range_attack", Creature::DAMAGE_KIND_RANGE_ATTACK},
        {"holy_attack", Creature::DAMAGE_KIND_HOLY_ATTACK},
        {"magic_attack", Creature::DAMAGE_KIND_MAGIC_ATTACK},
        {"magic_attack_fire", Creature::DAMAGE_KIND_MAGIC_ATTACK_FIRE},
        {"magic_attack_ice", Creature::DAMAGE_KIND_MAGIC_ATTACK_ICE},
        {"magic_attack_air", Creature::DAMAGE_KIND_MAGIC_ATTACK_AIR},
        {"charge", Creature::DAMAGE_KIND_CHARGE},
        {"storm_charge", Creature::DAMAGE_KIND_STORM_CHARGE},
        {"small_numbers", Creature::DAMAGE_KIND_SMALL_NUMBERS},
        {"weapon_damage", Creature::DAMAGE_KIND_WEAPON},
        {"no_such_damage", -1},
    };
    // Each built-in damage name maps to its Creature constant through findCode; a name with no
    // code gives index -1.
    for (const auto& k : kinds)
        EXPECT_EQ(k.kind, Action::findCode(Action::DAMAGE_CODE, k.name).m_index) << k.name;

    TempFolder folder;
    // The file's single ability puts an unknown name before two known kinds, to show that the
    // known ones still run in their order.
    ASSERT_TRUE(folder.write("abilities.xml",
                             "<Abilities><Ability type=\"odd_shot\" target_type=\"ranged\"><Damage>"
                             "<CppImplementation type=\"no_such_damage\"/><CppImplementation type=\"range_attack\"/>"
                             "<CppImplementation type=\"storm_charge\"/></Damage></Ability></Abilities>"));
    const std::string file = folder / "abilities.xml";
    LogCapture log(LOGLEVEL_WARNING);
    ASSERT_TRUE(Action::loadAbilityData(file));
    // The captured log must hold just this one warning, which names the file and the unknown code.
    EXPECT_EQ(std::vector<std::string>{"[W] " + file + ": no built-in code is named \"no_such_damage\""}, log.lines());

    TestCreature c(9, "MONSTER");
    BaseAttributes& a = c.getBaseAttrMod();
    a.m_strength = 30, a.m_dexterity = 24, a.m_attack = 5, a.m_power = 6;
    c.getCommand().m_speedFactor = 2;
    Damage d;
    c.calcDamage("odd_shot", d);
    // The expected record comes from running the two known kinds directly on a fresh record with
    // the same attacker and fraction. Equality shows the unknown name added nothing.
    Damage expected;
    expected.m_attacker = 9;
    expected.m_attackerFraction = c.getFraction();
    c.calcBaseDamage("range_attack", expected);
    c.calcAbilityDamage("storm_charge", expected);
    EXPECT_EQ(expected, d);
    // The physical minimum 7, multiplier 2 and paralysis 12 are the figures for strength 30,
    // dexterity 24 and speed factor 2.
    EXPECT_FLOAT_EQ(3.0f + 4.0f, d.m_minDamage[DAMAGE_PHYSICAL]);
    EXPECT_FLOAT_EQ(2.0f, d.m_multiplier[DAMAGE_PHYSICAL]);
    EXPECT_EQ(12, d.m_statusPower[STATUS_PARALYZED]);
}

TEST_F(CreatureDamageTest, AbilityModifiersCarryTheFlagsOfTheirNames)
{
    TestCreature c(9, "MONSTER");
    BaseAttributesMod base;
    base.m_dstrength = 5;
    DynAttributesMod dyn;
    dyn.m_dhealth = 7;
    // calcAbilityMods starts both records afresh: the strength 5 and health 7 put in beforehand
    // are gone. Only the flags of the two known names remain; the unknown name adds none.
    c.calcAbilityMods("enchant", base, dyn);
    EXPECT_EQ(0x3u | 0x300u, base.m_specialFlags);
    EXPECT_EQ(0, base.m_dstrength);
    EXPECT_EQ(0.0f, dyn.m_dhealth);
}

TEST_F(CreatureDamageTest, RebuiltAttributesKeepTheShareOfHealth)
{
    TestCreature c(9, "MONSTER", 200);
    c.getDynAttr().m_health = 100;
    c.getBaseAttr().m_maxHealth = 400;
    // Each resist ability adds 30 to its element's resistance and 10 to its cap. Ice's cap goes
    // from 50 to 60, and air, with no cap set, ends at 10.
    c.getBaseAttr().m_abilities["resist_ice"];
    c.getBaseAttr().m_abilities["resist_air"];
    c.getBaseAttr().m_resistancesCap[DAMAGE_ICE] = 50;
    // Health 100 of the earlier maximum 200 is a half share. After the base maximum rises to 400,
    // the rebuild keeps the half, giving 200.
    c.recalcAttributes();
    EXPECT_EQ(200.0f, c.getDynAttr().m_health);
    EXPECT_EQ(30, c.getBaseAttrMod().m_resistances[DAMAGE_ICE]);
    EXPECT_EQ(30, c.getBaseAttrMod().m_resistances[DAMAGE_AIR]);
    EXPECT_EQ(60, c.getBaseAttrMod().m_resistancesCap[DAMAGE_ICE]);
    EXPECT_EQ(10, c.getBaseAttrMod().m_resistancesCap[DAMAGE_AIR]);
    EXPECT_EQ(0, c.getBaseAttrMod().m_resistances[DAMAGE_FIRE]);

    // Without a maximum there is no share to keep: full health.
    c.getBaseAttrMod().m_maxHealth = 0;
    c.getDynAttr().m_health = 5;
    // Health 5 is discarded, and the rebuild sets health to the full 400.
    c.recalcAttributes();
    EXPECT_EQ(400.0f, c.getDynAttr().m_health);
}

TEST_F(CreatureDamageTest, ATimedModifierLastsThroughRebuildsAndSetsItsFlag)
{
    TestCreature c(9, "MONSTER", 200);
    c.getBaseAttr().m_strength = 10;
    c.recalcAttributes();
    c.getDynAttr().m_health = 100;
    BaseAttributesMod mod;
    mod.m_dstrength = 4;
    mod.m_time = 5000;
    mod.m_flag = "strong";
    // Applied as timed, strength 10 becomes 14. That raises the maximum health from 200 to 220 and
    // scales health 100 to 110 to keep the half share. The flag is set, and the modifier is kept
    // in the list of timed modifiers.
    c.applyBaseAttributesMod(mod, true);
    EXPECT_EQ(14, c.getBaseAttrMod().m_strength);
    EXPECT_EQ(220.0f, c.getBaseAttrMod().m_maxHealth);
    EXPECT_EQ(110.0f, c.getDynAttr().m_health);
    EXPECT_TRUE(c.hasFlag("strong"));
    ASSERT_EQ(1u, c.getDynAttr().m_timedMods.size());

    // The rebuild reapplies the kept modifier, so strength stays 14 and the list keeps one entry.
    c.recalcAttributes();
    EXPECT_EQ(14, c.getBaseAttrMod().m_strength);
    EXPECT_EQ(1u, c.getDynAttr().m_timedMods.size());

    // A modifier with a flag asks for a rebuild when it ends.
    EXPECT_TRUE(c.removeBaseAttributesMod(c.getDynAttr().m_timedMods.front().m_applied));
    EXPECT_EQ(10, c.getBaseAttrMod().m_strength);
    EXPECT_EQ(200.0f, c.getBaseAttrMod().m_maxHealth);
    EXPECT_FALSE(c.hasFlag("strong"));

    // Without the timed option, or without time, nothing is kept.
    mod.m_flag.clear();
    c.applyBaseAttributesMod(mod, false);
    mod.m_time = 0;
    c.applyBaseAttributesMod(mod, true);
    // Neither call adds to the list, which still holds its one earlier entry.
    EXPECT_EQ(1u, c.getDynAttr().m_timedMods.size());
}

TEST_F(CreatureDamageTest, CuringBerserkEndsTheCommand)
{
    TestCreature c(9, "MONSTER", 200);
    c.getDynAttr().m_health = 150;
    c.getDynAttr().m_statusTimer[STATUS_BERSERK] = 4000;
    c.getCommand().m_type = "attack";
    DynAttributesMod potion;
    potion.m_dhealth = 1000;
    potion.m_dimmunityTime[STATUS_BERSERK] = 5000;
    // Health 150 plus 1000 is capped at the maximum of 200. Immunity to berserk ends the running
    // berserk timer and records 5000 as immunity time, and the command is reset to noaction.
    c.applyDynAttributesMod(potion);
    EXPECT_EQ(200.0f, c.getDynAttr().m_health);
    EXPECT_EQ(0.0f, c.getDynAttr().m_statusTimer[STATUS_BERSERK]);
    EXPECT_EQ(5000.0f, c.getDynAttr().m_immunityTimer[STATUS_BERSERK]);
    EXPECT_EQ("noaction", c.getCommand().m_type);
}

TEST_F(CreatureDamageTest, AbilityCodeRunsWithTheCreatureAsSelf)
{
    addAbility("<Ability type=\"zap\" time=\"1000\"><Damage><LuaImplementation>zapped = self</LuaImplementation>"
               "</Damage><BaseAttributesMod><LuaImplementation>boosted = self</LuaImplementation>"
               "</BaseAttributesMod></Ability>");
    TestCreature c(9, "MONSTER");
    Damage d;
    c.calcDamage("zap", d);
    BaseAttributesMod base;
    DynAttributesMod dyn;
    c.calcAbilityMods("zap", base, dyn);

    // The Lua code stores self in globals, and self holds the creature's id, 9. lua_getglobal
    // pushes zapped, then boosted, so zapped sits at -2 and boosted at -1; the pop restores the
    // stack.
    lua_State* L = EventSystem::getLuaState();
    lua_getglobal(L, "zapped");
    lua_getglobal(L, "boosted");
    EXPECT_EQ(9, lua_tointeger(L, -2));
    EXPECT_EQ(9, lua_tointeger(L, -1));
    lua_pop(L, 2);
    // Both calls leave the EventSystem's damage and base modifier pointers null.
    EXPECT_EQ(nullptr, EventSystem::getDamage());
    EXPECT_EQ(nullptr, EventSystem::getBaseMod());
}
