/*
 * Tests for Damage: round trips of toString and fromString over a text stream and a packet, a
 * failed read on a truncated packet, normalize folding multipliers into the ranges, name lookups,
 * getDamageString in modes 0 to 2 with highlighting, and the script keys read and written through
 * a Lua stack. Each test builds its own records. sample() gives one record with many kinds of
 * field set, and the round-trip and truncation tests compare against it.
 */
#include "damage.h"

#include "itemtestutil.h"
#include "stdstreamconv.h"

#include <gtest/gtest.h>

namespace
{
const std::string HL = "[colour='FF00A000']";
const std::string PLAIN = "[colour='FF2F2F2F']";

// Sets ranges, a multiplier, attack, power, crit chance, a status power, two flags and a race
// text, so a round trip that loses any of these fails the equality check.
Damage sample()
{
    Damage d;
    d.m_minDamage[DAMAGE_PHYSICAL] = 5;
    d.m_maxDamage[DAMAGE_PHYSICAL] = 10.5f;
    d.m_multiplier[DAMAGE_FIRE] = 0.25f;
    d.m_attack = 30;
    d.m_power = 12;
    d.m_critChance = 0.125f;
    d.m_statusPower[STATUS_FROZEN] = 7;
    d.m_specialFlags = Damage::IGNORE_ARMOR | Damage::VISUALIZE_SMALL;
    d.m_extraDamageRace = "undead ones";
    return d;
}
} // namespace

TEST(DamageTest, TextAndPacketFormsRoundTrip)
{
    // Both an all-default record and the populated sample go through each form.
    for (const Damage& d : {Damage(), sample()})
    {
        std::stringstream stream;
        StdStreamConv out(&stream);
        d.toString(&out);
        StdStreamConv in(&stream);
        Damage back;
        // The text form leaves attacker, fraction and taunt as they were: they are preset to odd
        // values, checked unchanged, then copied from d so the equality compares only what the
        // text carries.
        back.m_attacker = 77;
        back.m_attackerFraction = 12;
        back.m_taunt = 5;
        ASSERT_TRUE(back.fromString(&in));
        EXPECT_EQ(77, back.m_attacker);
        EXPECT_EQ(12, back.m_attackerFraction);
        EXPECT_EQ(5, back.m_taunt);
        back.m_attacker = d.m_attacker;
        back.m_attackerFraction = d.m_attackerFraction;
        back.m_taunt = d.m_taunt;
        EXPECT_EQ(d, back);

        // The packet form is read into a fresh record and compared whole, with nothing copied
        // over.
        PacketRoundTrip pipe;
        d.toString(&pipe.out());
        Damage fromPacket;
        ASSERT_TRUE(fromPacket.fromString(&pipe.in()));
        EXPECT_EQ(d, fromPacket);
    }
}

TEST(DamageTest, TruncatedPacketLeavesRecordWhole)
{
    // Five floats are fewer than a whole record, so fromString must return false; d still equal to
    // sample() shows a failed read changes no field.
    PacketRoundTrip pipe;
    for (int i = 0; i < 5; ++i)
        pipe.out().writeFloat(1.0f);
    Damage d = sample();
    EXPECT_FALSE(d.fromString(&pipe.in()));
    EXPECT_EQ(sample(), d);
}

TEST(DamageTest, NormalizeAndSums)
{
    // normalize multiplies the range by the multiplier and resets it: ice 2-4 at 1.5 becomes 3-6
    // with multiplier 1. The sums add all types: min 3 + 0 = 3, max 6 + air 1 = 7.
    Damage d;
    d.m_minDamage[DAMAGE_ICE] = 2;
    d.m_maxDamage[DAMAGE_ICE] = 4;
    d.m_multiplier[DAMAGE_ICE] = 1.5f;
    d.m_maxDamage[DAMAGE_AIR] = 1;
    d.normalize();
    EXPECT_EQ(3.0f, d.m_minDamage[DAMAGE_ICE]);
    EXPECT_EQ(6.0f, d.m_maxDamage[DAMAGE_ICE]);
    EXPECT_EQ(1.0f, d.m_multiplier[DAMAGE_ICE]);
    EXPECT_EQ(3.0f, d.getSumMinDamage());
    EXPECT_EQ(7.0f, d.getSumMaxDamage());
}

TEST(DamageTest, Names)
{
    // Index 3 is fire and index 1 is air; indexes out of range (4 or -1 for types and resistances,
    // 8 for statuses) give an empty name rather than failing.
    EXPECT_EQ("Physical", Damage::getDamageTypeName(0));
    EXPECT_EQ("Fire", Damage::getDamageTypeName(3));
    EXPECT_EQ("Air resistance", Damage::getResistanceName(1));
    EXPECT_EQ("burning", Damage::getStatusName(7));
    EXPECT_EQ("", Damage::getDamageTypeName(4));
    EXPECT_EQ("", Damage::getResistanceName(-1));
    EXPECT_EQ("", Damage::getStatusName(8));
}

TEST(DamageTest, DamageString)
{
    // A default record prints nothing in every mode.
    for (int mode = 0; mode <= 2; ++mode)
        EXPECT_EQ("", Damage().getDamageString(mode, HL)) << mode;

    Damage d;
    d.m_minDamage[DAMAGE_PHYSICAL] = 5;
    d.m_maxDamage[DAMAGE_PHYSICAL] = 10;
    d.m_multiplier[DAMAGE_PHYSICAL] = 1.5f;
    // Mode 0 lists the range, then the multiplier as a percentage: 1.5 prints as +50%.
    EXPECT_EQ("Physical: 5-10\nPhysical: +50% damage", d.getDamageString(0, HL));

    Damage fire;
    fire.m_multiplier[DAMAGE_FIRE] = 0.5f;
    // A multiplier without a range shows only in mode 2; 0.5 prints as -50%.
    EXPECT_EQ("", fire.getDamageString(0, HL));
    EXPECT_EQ("", fire.getDamageString(1, HL));
    EXPECT_EQ("Fire: -50% damage", fire.getDamageString(2, HL));

    Damage crit;
    // The crit chance is left out of mode 0; in mode 1 it is wrapped in HL and then PLAIN, and
    // 0.25 prints as 25%.
    crit.m_critChance = 0.25f;
    EXPECT_EQ("", crit.getDamageString(0, HL));
    EXPECT_EQ(HL + "Chance for critical hit: 25%" + PLAIN, crit.getDamageString(1, HL));

    // Highlights follow the modifier bits: fire damage 13, air multiplier 19, attack 22.
    Damage mixed;
    // A minimum of 1.9 prints as 1. Ranges come in type index order, so air (1) is listed before
    // fire (3) even though fire was set first.
    mixed.m_minDamage[DAMAGE_FIRE] = 1.9f;
    mixed.m_maxDamage[DAMAGE_FIRE] = 3;
    mixed.m_maxDamage[DAMAGE_AIR] = 2;
    mixed.m_multiplier[DAMAGE_AIR] = 2;
    mixed.m_attack = 9;
    mixed.m_power = 4;
    mixed.m_statusPower[STATUS_MUTE] = 3;
    // Only lines whose modifier bit is set get HL; the air range and power stay plain. The mute
    // line is wrapped in HL here and also in mode 2 without any bits, and mode 1 puts an empty
    // line before it.
    ModifierBits bits;
    bits.set(13);
    bits.set(19);
    bits.set(22);
    EXPECT_EQ("Air: 0-2\n" + HL + "Fire: 1-3" + PLAIN + "\n" + HL + "Air: +100% damage" + PLAIN + "\n" + HL +
                  "Attack: 9" + PLAIN + "\nPower: 4\n\n" + HL + "mute: 3" + PLAIN,
              mixed.getDamageString(1, HL, &bits));
    // In mode 2 attack and power are not printed, the flags follow the multipliers as text lines,
    // and no empty line precedes the status.
    mixed.m_specialFlags = Damage::UNBLOCKABLE | Damage::IGNORE_ARMOR;
    EXPECT_EQ("Air: 0-2\nFire: 1-3\nAir: +100% damage\ncan not be blocked\nignores armor\n" + HL + "mute: 3" + PLAIN,
              mixed.getDamageString(2, HL));
}

TEST(DamageTest, ScriptKeys)
{
    LuaState lua;
    lua_State* L = lua.get();
    Damage d;

    // getValue pushes one value and returns the count. blockable reads as the inverse of
    // UNBLOCKABLE: true by default, and writing false sets the flag.
    ASSERT_EQ(1, d.getValue("blockable"));
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    lua_pushboolean(L, 0);
    ASSERT_TRUE(d.setValue("blockable"));
    EXPECT_EQ(Damage::UNBLOCKABLE, d.m_specialFlags & Damage::UNBLOCKABLE);
    // The flag written by a script survives a text round trip.
    std::stringstream stream;
    StdStreamConv out(&stream);
    d.toString(&out);
    StdStreamConv in(&stream);
    Damage back;
    back.fromString(&in);
    EXPECT_EQ(Damage::UNBLOCKABLE, back.m_specialFlags & Damage::UNBLOCKABLE);

    d.m_minDamage[DAMAGE_FIRE] = 1;
    d.m_maxDamage[DAMAGE_FIRE] = 2;
    // A damage key pushes a table {min, max}; the two rawgeti calls put min at -2 and max at -1.
    ASSERT_EQ(1, d.getValue("fire_dmg"));
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    EXPECT_EQ(1, lua_tonumber(L, -2));
    EXPECT_EQ(2, lua_tonumber(L, -1));
    // Clears the table and both numbers before the next push.
    lua_settop(L, 0);
    lua.push("{3, 7}");
    ASSERT_TRUE(d.setValue("fire_dmg"));
    EXPECT_EQ(3.0f, d.m_minDamage[DAMAGE_FIRE]);
    EXPECT_EQ(7.0f, d.m_maxDamage[DAMAGE_FIRE]);

    // A status power is stored as an integer: -4.8 becomes -4. The number 12 on a text key is
    // stored as the text "12".
    lua.push("-4.8");
    ASSERT_TRUE(d.setValue("poisoned"));
    EXPECT_EQ(-4, d.m_statusPower[STATUS_POISONED]);
    lua.push("12");
    ASSERT_TRUE(d.setValue("extra_dmg_race"));
    EXPECT_EQ("12", d.m_extraDamageRace);
    lua.push("true");
    ASSERT_TRUE(d.setValue("visualize_small"));
    EXPECT_EQ(Damage::VISUALIZE_SMALL, d.m_specialFlags & Damage::VISUALIZE_SMALL);
    // Each successful setValue popped its value, so the stack is empty.
    EXPECT_EQ(0, lua_gettop(L));

    // An unknown key fails on both sides: setValue leaves its value on the stack and getValue
    // pushes nothing and returns 0.
    lua.push("1");
    EXPECT_FALSE(d.setValue("fraction"));
    EXPECT_EQ(1, lua_gettop(L));
    EXPECT_EQ(0, d.getValue("fraction"));
    EXPECT_EQ(1, lua_gettop(L));
}

// Every number, flag and text key reads back what a script wrote.
TEST(DamageTest, EveryKeyReadsBackWhatAScriptWrote)
{
    LuaState lua;
    // Covers numbers, including fractional attack and crit chance, the flags in both directions,
    // and a text value written as a quoted string.
    const KeyCase cases[] = {
        {"attack", "12.5"},          {"power", "3"},
        {"crit_chance", "0.25"},     {"taunt", "7"},
        {"attacker", "4711"},        {"blockable", "false"},
        {"ignore_armor", "true"},    {"visualize", "false"},
        {"visualize_small", "true"}, {"extra_dmg_race", "\"goblin\""},
    };
    Damage d;
    expectKeysReadBack(
        lua, [&](const char* key) { return d.setValue(key); }, [&](const char* key) { return d.getValue(key); }, cases);
}
