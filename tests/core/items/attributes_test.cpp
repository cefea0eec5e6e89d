/*
 * Tests creature attribute records and their modifiers: reading and writing values by script key
 * through the Lua stack, with ranges, truncation and change bits, and applying and removing base
 * modifiers with clamping and health scaling. It also covers timed modifiers that expire and
 * restore exact values, the rebuild a creature does when asked, dynamic modifiers for health,
 * status and immunity timers, and writing records into XML elements. creature() gives a base
 * record with fixed stats so the expected numbers can be worked out by hand.
 */
#include "attributes.h"

#include "itemtestutil.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
// All four main stats at 20, walk speed 2000 and attack speed 1500, with the maximum health chosen
// by the caller.
BaseAttributes creature(float maxHealth = 200)
{
    BaseAttributes b;
    b.m_maxHealth = maxHealth;
    b.m_strength = b.m_dexterity = b.m_willpower = b.m_magicPower = 20;
    b.m_walkSpeed = 2000;
    b.m_attackSpeed = 1500;
    return b;
}
} // namespace

TEST(BaseAttributesTest, DefaultsAndKeyTruncation)
{
    LuaState lua;
    BaseAttributes b;
    EXPECT_EQ(1.0f, b.m_stepLength);
    EXPECT_EQ(1.0f, b.m_attackRange);
    EXPECT_EQ(100.0f, b.m_experience);

    struct Read
    {
        const char* key;
        double value;
    } reads[] = {{"walk_speed", 0}, {"attack_speed", 0}, {"level", 1}, {"max_health", 0}};
    for (const Read& r : reads)
    {
        // getValue pushes one value onto the Lua stack and returns 1; a default record reads 0 for
        // the speeds and maximum health, and 1 for the level.
        ASSERT_EQ(1, b.getValue(r.key)) << r.key;
        EXPECT_EQ(r.value, lua_tonumber(lua.get(), -1)) << r.key;
        lua_pop(lua.get(), 1);
    }

    struct Write
    {
        const char* key;
        double value;
        int stored;
        // The level is kept modulo 256 (300 - 256 = 44) and strength modulo 65536; speeds and
        // armor drop their fractions; attack speed is raised to 200, willpower and maximum health
        // to 1.
        int bits;
    } writes[] = {{"level", 300, 44, 0x20000},
                  {"strength", 70000, 70000 - 65536, 0x20000},
                  {"walk_speed", 1234.9, 1234, 0x4000},
                  {"attack_speed", 0, 200, 0x4000},
                  {"willpower", -3, 1, 0x20000},
                  {"max_health", 0, 1, 0},
                  {"armor", -7.5, -7, 0},
                  {"resist_fire", 30, 30, 0}};
    for (const Write& w : writes)
    {
        int mask = 0;
        lua_pushnumber(lua.get(), w.value);
        ASSERT_TRUE(b.setValue(w.key, mask)) << w.key;
        // setValue pops the value it read, so each iteration starts on an empty stack.
        EXPECT_EQ(0, lua_gettop(lua.get())) << "value popped";
        // Level and main-stat keys set 0x20000, speed keys set 0x4000, and the others set no bit.
        EXPECT_EQ(w.bits, mask) << w.key;
        ASSERT_EQ(1, b.getValue(w.key));
        EXPECT_EQ(w.stored, lua_tonumber(lua.get(), -1)) << w.key;
        lua_pop(lua.get(), 1);
    }
    EXPECT_EQ(30, b.m_resistances[DAMAGE_FIRE]);

    int mask = 0;
    lua_pushnumber(lua.get(), 5);
    EXPECT_FALSE(b.setValue("experience", mask));
    // setValue refuses experience and leaves its value on the stack; step_length cannot be read,
    // so getValue returns 0 and pushes nothing.
    EXPECT_EQ(1, lua_gettop(lua.get())) << "unknown key leaves the value";
    EXPECT_EQ(0, b.getValue("step_length"));
}

TEST(BaseAttributesTest, ApplyAndRemoveModifier)
{
    // Dexterity counts for attack speed only up to 80.
    BaseAttributes b = creature();
    b.m_dexterity = 75;
    BaseAttributesMod mod;
    mod.m_ddexterity = 10;
    float health = 200;
    BaseAttributesMod applied;
    // Dexterity goes from 75 to 85, but only the 5 points up to 80 count, so attack speed rises by
    // 5 * 10, from 1500 to 1550.
    int bits = b.applyMod(mod, health, &applied);
    EXPECT_EQ(1550, b.m_attackSpeed);
    EXPECT_EQ(85, b.m_dexterity);
    EXPECT_EQ(0x4000, bits);
    int mask = 0;
    // The applied record holds what actually changed, so removing it gives back 1500 and 75 with
    // no rebuild asked for.
    EXPECT_FALSE(b.removeMod(applied, health, mask));
    EXPECT_EQ(1500, b.m_attackSpeed);
    EXPECT_EQ(75, b.m_dexterity);

    // Health keeps its share of the maximum.
    b = creature(200);
    health = 100;
    mod.init();
    mod.m_dstrength = 4;
    // Strength 20 + 4 raises the maximum health from 200 to 220, and health 100 becomes 110, still
    // half of the maximum.
    bits = b.applyMod(mod, health, &applied);
    EXPECT_EQ(220.0f, b.m_maxHealth);
    EXPECT_EQ(110.0f, health);
    EXPECT_EQ(0x20400, bits);
    b.removeMod(applied, health, mask);
    EXPECT_EQ(200.0f, b.m_maxHealth);
    EXPECT_EQ(100.0f, health);

    // A maximum of 0 leaves the health alone instead of dividing by it.
    b = creature(0);
    health = 5;
    mod.init();
    mod.m_dmaxHealth = 50;
    // Scaling health by the new maximum over the old one would divide by the old maximum, here 0.
    b.applyMod(mod, health);
    EXPECT_EQ(50.0f, b.m_maxHealth);
    EXPECT_EQ(5.0f, health);

    // Lower bounds; flags, abilities and immunities ask for a rebuild on removal.
    b = creature();
    b.m_walkSpeed = 800;
    mod.init();
    mod.m_dwalkSpeed = -1000;
    mod.m_dstrength = -100;
    mod.m_abilities.insert("fireball");
    mod.m_specialFlags = BaseAttributes::FLAMEARMOR;
    mod.m_immunity = 0x2;
    // Walk speed 800 - 1000 stops at 200 and strength 20 - 100 stops at 1; the ability is added
    // with time 0.
    b.applyMod(mod, health, &applied);
    EXPECT_EQ(200, b.m_walkSpeed);
    EXPECT_EQ(1, b.m_strength);
    EXPECT_EQ(1u, b.m_abilities.count("fireball"));
    EXPECT_EQ(0.0f, b.m_abilities["fireball"].m_time);
    EXPECT_EQ(BaseAttributes::FLAMEARMOR, b.m_specialFlags);
    EXPECT_EQ(0x2, b.m_immunity);
    mask = 0;
    // The applied record holds +600 walk speed and -19 strength, so both values come back exactly;
    // the flag, ability and immunity make removeMod return true and set 0x10000.
    EXPECT_TRUE(b.removeMod(applied, health, mask));
    EXPECT_EQ(800, b.m_walkSpeed);
    EXPECT_EQ(20, b.m_strength);
    EXPECT_EQ(0x10000, mask & 0x10000);
}

TEST(DynAttributesTest, TimedModifierRestoresExactly)
{
    // A halving modifier (as "battle_cry" makes it) is clamped at 200 and must
    // give back only what it took.
    BaseAttributes b = creature();
    b.m_walkSpeed = 300;
    b.m_attackSpeed = 300;
    DynAttributes dyn;
    dyn.init(b.m_maxHealth);

    BaseAttributesMod mod;
    mod.m_time = 10000;
    mod.m_dwalkSpeed = static_cast<short>(-(b.m_walkSpeed / 2));
    mod.m_dattackSpeed = static_cast<short>(-(b.m_attackSpeed / 2));
    BaseAttributesMod applied;
    // Walk speed 300 - 150 is clamped to 200, so the applied record holds only -100, which is what
    // must come back.
    b.applyMod(mod, dyn.m_health, &applied);
    dyn.addTimedMod(mod, applied);
    EXPECT_EQ(200, b.m_walkSpeed);
    EXPECT_EQ(200, b.m_attackSpeed);

    int mask = 0;
    // After 9999 of 10000 ms the modifier still runs and nothing changes.
    EXPECT_FALSE(dyn.updateTimedMods(9999, b, mask, nullptr));
    EXPECT_EQ(200, b.m_walkSpeed);
    EXPECT_EQ(1u, dyn.m_timedMods.size());

    std::vector<std::string> flags;
    EXPECT_FALSE(dyn.updateTimedMods(1, b, mask, &flags));
    EXPECT_TRUE(dyn.m_timedMods.empty());
    EXPECT_EQ(300, b.m_walkSpeed);
    EXPECT_EQ(300, b.m_attackSpeed);
    // Expiry restores both speeds, sets the speed bit, and reports no flag since this modifier has
    // none.
    EXPECT_EQ(0x4000, mask);
    EXPECT_TRUE(flags.empty());

    // Two overlapping modifiers ending in either order leave the start values.
    BaseAttributesMod a = mod;
    a.m_time = 100;
    BaseAttributesMod c = mod;
    c.m_time = 50;
    c.m_dwalkSpeed = -40;
    c.m_flag = "slowed";
    BaseAttributesMod appliedA, appliedC;
    b.applyMod(a, dyn.m_health, &appliedA);
    dyn.addTimedMod(a, appliedA);
    b.applyMod(c, dyn.m_health, &appliedC);
    // c's -40 meets walk speed already clamped at 200, so its applied change is 0 and ending it
    // adds nothing back.
    dyn.addTimedMod(c, appliedC);
    // After 60 ms only c (50 ms) has ended; this update returns true and reports its flag, and the
    // next one ends a.
    EXPECT_TRUE(dyn.updateTimedMods(60, b, mask, &flags));
    EXPECT_EQ(std::vector<std::string>{"slowed"}, flags);
    dyn.updateTimedMods(60, b, mask, &flags);
    EXPECT_EQ(300, b.m_walkSpeed);
    EXPECT_EQ(300, b.m_attackSpeed);
}

TEST(DynAttributesTest, MaxHealthComesBackExactlyFromAnyModifiers)
{
    struct Mod
    {
        float dmaxHealth;
        short dstrength;
        float time;
    };
    struct Case
    {
        float maxHealth;
        std::vector<Mod> mods;
        bool rebuilds;
    };
    // The first three cases use sums that float subtraction need not undo exactly (57.3 + 5000.1 -
    // 5000.1 need not give 57.3) and are expected to ask for a rebuild; the last two use values
    // that are exact in floats and come back by plain removal.
    const Case cases[] = {
        {57.3f, {{5000.1f, 0, 10}}, true},
        {57.3f, {{5000.1f, 0, 10}, {-3.7f, 0, 20}}, true},
        {0.1f, {{1e7f, 0, 20}, {3.3f, 2, 10}}, true},
        {100.0f, {{50.0f, 0, 10}, {0.5f, 3, 20}}, false},
        {100.5f, {{-20.5f, 0, 20}, {7.0f, 0, 10}}, false},
    };
    for (const Case& c : cases)
    {
        BaseAttributes base = creature();
        base.m_maxHealth = c.maxHealth;
        BaseAttributes modified = base;
        DynAttributes dyn;
        dyn.init(modified.m_maxHealth);
        for (const Mod& m : c.mods)
        {
            BaseAttributesMod mod;
            mod.m_dmaxHealth = m.dmaxHealth;
            mod.m_dstrength = m.dstrength;
            mod.m_time = m.time;
            BaseAttributesMod applied;
            modified.applyMod(mod, dyn.m_health, &applied);
            dyn.addTimedMod(mod, applied);
        }
        bool rebuilt = false;
        int mask = 0;
        while (!dyn.m_timedMods.empty())
        {
            if (dyn.updateTimedMods(10, modified, mask, nullptr))
            {
                // What a creature does when asked: the base, then the running modifiers again.
                rebuilt = true;
                modified = base;
                for (TimedBaseMod& running : dyn.m_timedMods)
                    modified.applyMod(running.m_mod, dyn.m_health, &running.m_applied);
            }
        }
        EXPECT_EQ(c.rebuilds, rebuilt) << c.maxHealth;
        EXPECT_EQ(base.m_maxHealth, modified.m_maxHealth) << c.maxHealth;
        EXPECT_EQ(base.m_strength, modified.m_strength) << c.maxHealth;
    }
}

TEST(DynAttributesTest, ApplyDynModifier)
{
    DynAttributes dyn;
    dyn.init(100);
    dyn.m_health = 40;
    dyn.m_statusTimer[STATUS_POISONED] = 3000;
    dyn.m_immunityTimer[STATUS_BLIND] = 9000;

    DynAttributesMod heal;
    heal.m_dhealth = 1000;
    heal.m_dimmunityTime[STATUS_POISONED] = 5000;
    heal.m_dimmunityTime[STATUS_BLIND] = 2000;
    bool endCommand = true;
    // Health 40 + 1000 is clamped at the maximum 100; the poison immunity clears the poison timer,
    // and a blind immunity of 2000 does not shorten the existing 9000.
    int bits = dyn.applyMod(heal, 100, &endCommand);
    EXPECT_EQ(100.0f, dyn.m_health);
    EXPECT_EQ(0.0f, dyn.m_statusTimer[STATUS_POISONED]);
    EXPECT_EQ(5000.0f, dyn.m_immunityTimer[STATUS_POISONED]);
    EXPECT_EQ(9000.0f, dyn.m_immunityTimer[STATUS_BLIND]) << "a longer immunity stays";
    EXPECT_FALSE(endCommand);
    EXPECT_EQ(0x1400, bits);

    DynAttributesMod calm;
    calm.m_dimmunityTime[STATUS_CONFUSED] = 100;
    bits = dyn.applyMod(calm, 100, &endCommand);
    // applyMod writes endCommand on every call: false after the heal, true after the confusion
    // immunity.
    EXPECT_TRUE(endCommand);
    EXPECT_EQ(0x1300, bits);
}

TEST(AttributeModTest, ScriptKeys)
{
    LuaState lua;
    BaseAttributesMod mod;
    // lua.push evaluates its text as a script value, so "'haste'" pushes a string and "{}" pushes
    // a table.
    lua.push("'haste'");
    EXPECT_TRUE(mod.setValue("flag"));
    EXPECT_EQ("haste", mod.m_flag);
    lua.push("12");
    EXPECT_TRUE(mod.setValue("flag"));
    EXPECT_EQ("12", mod.m_flag) << "a number is taken as its text";
    lua.push("{}");
    EXPECT_TRUE(mod.setValue("max_resist_ice"));
    EXPECT_EQ(0, mod.m_dresistancesCap[DAMAGE_ICE]) << "a table reads as 0";
    lua.push("2500");
    EXPECT_TRUE(mod.setValue("time"));
    EXPECT_EQ(2500.0f, mod.m_time);
    // Each accepted setValue popped its value, so the stack is empty again.
    EXPECT_EQ(0, lua_gettop(lua.get()));

    DynAttributesMod dmod;
    lua.push("3000");
    EXPECT_TRUE(dmod.setValue("frozen_immune_time"));
    EXPECT_EQ(3000.0f, dmod.m_dimmunityTime[STATUS_FROZEN]);
    lua.push("1");
    // frozen_time is refused and its value stays, so the stack is cleared next.
    EXPECT_FALSE(dmod.setValue("frozen_time"));
    lua_settop(lua.get(), 0);

    DynAttributes dyn;
    int mask = 0;
    lua.push("700");
    EXPECT_TRUE(dyn.setValue("burning_time", mask));
    EXPECT_EQ(700.0f, dyn.m_statusTimer[STATUS_BURNING]);
    lua.push("5");
    EXPECT_TRUE(dyn.setValue("experience", mask));
    // The mask collects the bits of both writes.
    EXPECT_EQ(0x81000, mask);
}

// A modifier's keys read back what a script wrote; its power is only read.
TEST(AttributeModTest, EveryKeyReadsBackWhatAScriptWrote)
{
    LuaState lua;
    BaseAttributesMod mod;
    // Each pair is a key and the script text written to it; the resist and max_resist keys land in
    // the per-damage arrays, as the two checks after the call show.
    const KeyCase cases[] = {
        {"strength", "3"},
        {"dexterity", "-4"},
        {"willpower", "5"},
        {"magic_power", "6"},
        {"block", "7"},
        {"attack", "8"},
        {"armor", "9"},
        {"attack_speed", "-300"},
        {"walk_speed", "250"},
        {"resist_phys", "10"},
        {"resist_air", "11"},
        {"resist_ice", "12"},
        {"resist_fire", "13"},
        {"max_resist_phys", "14"},
        {"max_resist_air", "15"},
        {"max_resist_ice", "16"},
        {"max_resist_fire", "17"},
        {"time", "2500"},
        {"max_health", "20.5"},
        {"flag", "'haste'"},
    };
    expectKeysReadBack(
        lua, [&](const char* key) { return mod.setValue(key); }, [&](const char* key) { return mod.getValue(key); },
        cases);
    EXPECT_EQ(13, mod.m_dresistances[DAMAGE_FIRE]);
    EXPECT_EQ(15, mod.m_dresistancesCap[DAMAGE_AIR]);

    mod.m_dpower = 4;
    lua.push("9");
    // power is refused on writing and keeps 4, but getValue still reads it.
    EXPECT_FALSE(mod.setValue("power"));
    EXPECT_EQ(4, mod.m_dpower);
    lua_settop(lua.get(), 0);
    ASSERT_EQ(1, mod.getValue("power"));
    EXPECT_EQ(4, lua_tonumber(lua.get(), -1));
    lua_settop(lua.get(), 0);
}

TEST(BaseAttributesTest, WriteToXML)
{
    BaseAttributes b;
    b.m_maxHealth = 1;
    b.m_walkSpeed = 2000;
    b.m_attackSpeed = 1500;
    b.m_experience = 0;
    for (short& cap : b.m_resistancesCap)
        cap = 50;
    TiXmlElement elem("BasicAttributes");
    b.writeToXML(&elem);
    // With these values only the level is written; the other fields are left out.
    EXPECT_EQ("<BasicAttributes level=\"1\" />", printXml(elem));

    // Existing children: an ability the record lacks goes, an unrelated child stays.
    TiXmlElement full("BasicAttributes");
    full.SetAttribute("armor", "9");
    TiXmlElement old("Ability");
    old.SetAttribute("type", "gone");
    full.InsertEndChild(old);
    full.InsertEndChild(TiXmlElement("SpecialFlag"));
    b.m_armor = 0;
    b.m_abilities["attack"].m_timerNr = -1;
    b.m_abilities["attack"].m_timerValue = -1;
    b.m_abilities["attack"].m_rating = -1;
    b.m_abilities["attack"].m_allTargetRatingRange = -1;
    b.m_abilities["attack"].m_randomRating = 0.01f;
    b.m_abilities["heal"].m_timerNr = 3;
    b.m_abilities["heal"].m_time = 500;
    b.m_immunity = 0x1 | 0x80;
    // The stale armor attribute and the Ability the record lacks are removed; attack writes only
    // its type, heal writes every field, the two immunity bits become two Immunity elements, and
    // the unrelated SpecialFlag stays after the new children.
    b.writeToXML(&full);
    EXPECT_EQ("<BasicAttributes level=\"1\">"
              "<Ability type=\"attack\" />"
              "<Ability type=\"heal\" time=\"500\" timer_nr=\"3\" timer_value=\"0\" rating=\"0\" "
              "all_target_rating_radius=\"0\" random_rating=\"0\" />"
              "<Immunity type=\"blind\" /><Immunity type=\"burning\" />"
              "<SpecialFlag /></BasicAttributes>",
              printXml(full));

    // Written again: nothing changes, nothing is duplicated.
    TiXmlElement again(full);
    // Writing into a copy of the result must change nothing and duplicate no child.
    b.writeToXML(&again);
    EXPECT_EQ(printXml(full), printXml(again));
}

TEST(AttributeModTest, WriteToXML)
{
    BaseAttributesMod mod;
    mod.m_darmor = 4;
    mod.m_dmaxHealth = 12.5f;
    mod.m_flag = "shiny";
    mod.m_dresistances[DAMAGE_AIR] = 3;
    mod.m_dpower = 0;
    TiXmlElement elem("EquipEffect");
    elem.SetAttribute("dpower", "8");
    // Only nonzero fields are written, and the existing dpower attribute is removed because
    // m_dpower is 0.
    mod.writeToXML(&elem);
    EXPECT_EQ("<EquipEffect darmor=\"4\" dmax_health=\"12.5\" flag=\"shiny\" dresistances_air=\"3\" />",
              printXml(elem));

    DynAttributesMod dmod;
    dmod.m_dhealth = 50;
    dmod.m_dimmunityTime[STATUS_CONFUSED] = 1000;
    TiXmlElement use("UseupEffect");
    dmod.writeToXML(&use);
    EXPECT_EQ("<UseupEffect dhealth=\"50\" dstatus_confuse_immune_time=\"1000\" />", printXml(use));

    TiXmlText text("not an element");
    // A node that is not an element is left as it was.
    mod.writeToXML(&text);
    EXPECT_EQ(std::string("not an element"), text.Value());
}
