// The ability code of the game's own data runs against the script functions and changes
// the records it is meant to change.

#include "action.h"
#include "attributes.h"
#include "damage.h"
#include "eventsystem.h"
#include "logcapture.h"
#include "scriptapi.h"
#include "world.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Every ability file in the game data loads, and the damage and attribute code of each listed
// ability runs without warnings and changes the expected fields.
TEST(ShippedAbilitiesTest, AbilityCodeRunsAndChangesItsRecord)
{
    ScriptApi::registerAll();
    EventSystem::init();
    for (const std::string& file : World::folderLister(VELMORA_GAME_DATA)("abilities", "*.xml"))
        ASSERT_TRUE(Action::loadAbilityData(file));
    struct Case
    {
        const char* ability;
        std::function<bool(const Damage&, const BaseAttributesMod&)> changed;
    };
    const Case cases[] = {
        {"bash", [](const Damage& d, const BaseAttributesMod&) { return d.m_multiplier[DAMAGE_PHYSICAL] == 1.5f; }},
        {"fire_arrow", [](const Damage& d, const BaseAttributesMod&)
         { return d.m_minDamage[DAMAGE_FIRE] == 5.0f && d.m_maxDamage[DAMAGE_FIRE] == 12.0f; }},
        {"steadfast", [](const Damage&, const BaseAttributesMod& m) { return m.m_darmor == 10; }},
        {"war_cry", [](const Damage&, const BaseAttributesMod& m) { return m.m_dattack == 20 && m.m_time == 20000; }},
        {"quick_feet", [](const Damage&, const BaseAttributesMod& m) { return m.m_dwalkSpeed == 500; }},
        {"goblin_rage", [](const Damage&, const BaseAttributesMod& m) { return m.m_dattack == 15; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ability);
        const AbilityInfo* info = Action::getActionInfo(c.ability);
        ASSERT_NE(nullptr, info);
        // Fresh records, initialised for each case, so each check sees only that ability's
        // changes.
        Damage damage;
        damage.init();
        BaseAttributesMod mod;
        mod.init();
        // Only warnings and errors are captured; empty text means the code ran without complaint.
        LogCapture log(LOGLEVEL_WARNING | LOGLEVEL_ERROR);
        // The records are locals of this iteration, so the pointers are set just around the two
        // calls and cleared afterwards.
        EventSystem::setDamage(&damage);
        EventSystem::setBaseMod(&mod);
        EXPECT_TRUE(EventSystem::executeCodeReference(info->m_damage.m_luaImplementation));
        EXPECT_TRUE(EventSystem::executeCodeReference(info->m_baseModImplementation.m_luaImplementation));
        EventSystem::setDamage(nullptr);
        EventSystem::setBaseMod(nullptr);
        EXPECT_EQ("", log.text());
        EXPECT_TRUE(c.changed(damage, mod));
    }
    // Clearing the ability data and the Lua state leaves nothing for later tests.
    Action::clearAbilityData();
    EventSystem::cleanup();
}
} // namespace
