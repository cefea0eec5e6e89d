/*
 * Checks the script functions that place things in a region: floating texts, locations, areas,
 * timers, triggers, cutscene mode, camera positions and lights. Each test runs Lua through run or
 * value and then reads the region's containers, its net events or its camera and light state. Runs
 * with nullptr as the region check that these calls change nothing without a current region,
 * except where a region name is passed. A table of bad calls checks the logged syntax lines, and a
 * helper returns the single floating text.
 */
#include "scriptapitestutil.h"

using namespace scriptapitest;

namespace
{
// Each entry gives only the call, the function name expected in the log and the syntax line.
const UsageCase PLACE_USAGE[] = {
    {"createFloatingText('hi')", "createFloatingText",
     "Syntax: createFloatingText(string text,Vector position, [string colour], [string size], [float time], [float "
     "offset] )"},
    {"addLocation('a')", "addLocation", "Syntax: addLocation(string locname, {x, y})"},
    {"setLocation('a', true)", "setLocation", "Syntax: setLocation(string locname, {x, y})"},
    {"getLocation()", "getLocation", "Syntax: getLocation( string locationname"},
    {"addArea('a')", "addArea",
     "Syntax: addArea(string areaname, 'circle' , {mx, my} ,r) \n \t\t\t\taddArea(string areaname, 'rect' , {cx, cy} "
     ",{ex, ey}) "},
    {"startTimer('t')", "startTimer", "Syntax: startTimer(triggername, time"},
    {"insertTrigger()", "insertTrigger", "Syntax: insertTrigger(triggername, [regionname]"},
    {"addTriggerVariable('a')", "addTriggerVariable", "Syntax: addTriggerVariable(string varname, value)"},
    {"setCutsceneMode(1)", "setCutsceneMode", "Syntax: setCutsceneMode(bool mode) "},
    {"addCameraPosition()", "addCameraPosition",
     "Syntax: addCameraPosition([float time], [Vector position], [float phi], [float theta], [float dist])"},
    {"setLight('ambient')", "setLight", "Syntax: setLight(string lighttype, {red, green,blue} [,time=0])"},
};

const FloatingText* onlyFloatingText(Region* region)
{
    // Records a failure unless exactly one text exists. It returns nullptr when there is none, so
    // the caller's ASSERT stops the test, and it returns the first text when there are several.
    EXPECT_EQ(region->getFloatingTexts().size(), 1u);
    return region->getFloatingTexts().empty() ? nullptr : region->getFloatingTexts().begin()->second.get();
}
} // namespace

TEST_F(ScriptApiTest, PlaceFunctionsLogTheirUsageOnWrongArguments)
{
    // Emptying the triggers first lets the later checks prove that no bad call inserted a trigger,
    // queued a timed event or switched on cutscene mode.
    clearTriggers();
    for (const UsageCase& c : PLACE_USAGE)
        expectUsage(c);
    EXPECT_TRUE(m_region->getTriggers().empty());
    EXPECT_TRUE(m_region->getTimedEvents().empty());
    EXPECT_FALSE(m_region->getCutsceneMode());
}

TEST_F(ScriptApiTest, FloatingTextsTakeColourSizeTimeAndOffset)
{
    struct Case
    {
        const char* args;
        const char* colour;
        short size;
        float time;
        float offset;
    };
    // The defaults are colour FFFF5555, size 2, time 1000 and offset 0.1. A six-digit colour gets
    // an FF prefix ('00FF00' becomes FF00FF00). 'big' gives 3 and 'small' gives 1. The unknown
    // size 'huge' and the non-number time and offset fall back to the defaults.
    const Case cases[] = {
        {"'hi', {1, 2}", "FFFF5555", 2, 1000.0f, 0.1f},
        {"'hi', {1, 2}, '00FF00'", "FF00FF00", 2, 1000.0f, 0.1f},
        {"'hi', {1, 2}, '80112233', 'big', 500, 2", "80112233", 3, 500.0f, 2.0f},
        {"'hi', {1, 2}, nil, 'small'", "FFFF5555", 1, 1000.0f, 0.1f},
        {"'hi', {1, 2}, nil, 'huge', 'long', {}", "FFFF5555", 2, 1000.0f, 0.1f},
    };
    for (const Case& c : cases)
    {
        run(std::string("createFloatingText(") + c.args + ")");
        const FloatingText* text = onlyFloatingText(m_region);
        ASSERT_NE(text, nullptr) << c.args;
        EXPECT_EQ(text->m_text.getRawText(), "hi");
        EXPECT_EQ(text->m_position, Vector(1, 2));
        EXPECT_EQ(text->m_colour, c.colour) << c.args;
        EXPECT_EQ(text->m_size, c.size) << c.args;
        EXPECT_FLOAT_EQ(text->m_maxTime, c.time) << c.args;
        EXPECT_FLOAT_EQ(text->m_rise, c.offset) << c.args;
        // The server tells its clients.
        ASSERT_FALSE(m_region->getNetEvents().empty());
        EXPECT_EQ(m_region->getNetEvents().back().m_type, NetEvent::FLOATING_TEXT);
        // An update of 5000 outlasts every text's time, so the next case again finds a single
        // text. Clearing the net events makes back() belong to the next call.
        m_region->update(5000.0f);
        m_region->getNetEvents().clear();
    }
}

TEST_F(ScriptApiTest, AFloatingTextIsTranslatedWithItsArgumentsAtALocation)
{
    m_region->addLocation("well", Vector(7, 8));
    EventSystem::pushGettextDomain("questdomain");
    // The table's index 0 holds the format and the following entries hold its arguments; the
    // number 12 becomes the string "12". 'well' is resolved to the location's position.
    run("createFloatingText({[0] = 'found %s of %s', 'gold', 12}, 'well')");
    EventSystem::popGettextDomain();
    const FloatingText* text = onlyFloatingText(m_region);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_position, Vector(7, 8));
    EXPECT_EQ(text->m_text.getRawText(), "found %s of %s");
    EXPECT_EQ(text->m_text.getDomain(), "questdomain");
    EXPECT_EQ(text->m_text.getArguments(), (std::vector<std::string>{"gold", "12"}));
}

TEST_F(ScriptApiTest, LocationsAndAreasOfTheRegion)
{
    // addLocation keeps an existing name, so 'camp' stays (1, 2), while setLocation overwrites
    // 'gate'. A circle's centre may be a location name.
    run("addLocation('camp', {1, 2}) addLocation('camp', {3, 4})"
        "setLocation('gate', {5, 6}) setLocation('gate', {7, 8})"
        "addArea('ring', {'circle', 'camp', 4}) addArea('box', {'rect', {10, 10}, {2, 1}})");
    EXPECT_EQ(m_region->getLocation("camp"), Vector(1, 2));
    EXPECT_EQ(m_region->getLocation("gate"), Vector(7, 8));
    EXPECT_EQ(value("getLocation('gate')[1] .. ',' .. getLocation('gate')[2]"), "7,8");

    Shape ring = m_region->getArea("ring");
    EXPECT_EQ(ring.m_type, Shape::CIRCLE);
    EXPECT_EQ(ring.m_center, Vector(1, 2));
    EXPECT_FLOAT_EQ(ring.m_radius, 4.0f);
    Shape box = m_region->getArea("box");
    EXPECT_EQ(box.m_type, Shape::RECT);
    EXPECT_EQ(box.m_extent, Vector(2, 1));
    // An area name copies that area.
    run("addArea('copy', 'box')");
    EXPECT_EQ(m_region->getArea("copy").m_center, Vector(10, 10));

    LogCapture log;
    // An unknown location returns (-1, -1) and logs a warning.
    EXPECT_EQ(value("getLocation('nowhere')[1] .. ',' .. getLocation('nowhere')[2]"), "-1,-1");
    EXPECT_TRUE(log.contains("[W] ")) << log.text();
    EXPECT_EQ(value("getLocation('gate')", nullptr), "nil");
    // Without a region, neither the overwrite nor the new area takes effect.
    run("setLocation('gate', {0, 0}) addArea('late', 'box')", nullptr);
    EXPECT_EQ(m_region->getLocation("gate"), Vector(7, 8));
    EXPECT_EQ(m_region->getAreas().count("late"), 0u);
}

TEST_F(ScriptApiTest, TimersAndTriggersCarryTheirVariables)
{
    Region* other = addOtherRegion();
    clearTriggers();
    other->getTriggers().clear();
    // addTriggerVariable attaches to the most recently started timer or inserted trigger. The
    // boolean and the name with a space are dropped. The string '12' is written unquoted, while
    // 'guard' is quoted.
    run("startTimer('alarm', 250) addTriggerVariable('count', '12') addTriggerVariable('flag', true)"
        "addTriggerVariable('where', {3, 4}) addTriggerVariable('who', 'guard') addTriggerVariable('bad name', 1)"
        "insertTrigger('open') addTriggerVariable('n', 1)"
        "insertTrigger('away', 'other') insertTrigger('lost', 'nowhere') addTriggerVariable('m', 2)"
        "probe()");
    ASSERT_EQ(m_region->getTimedEvents().size(), 1u);
    const auto& timed = m_region->getTimedEvents().front();
    EXPECT_FLOAT_EQ(timed.first, 250.0f);
    EXPECT_EQ(timed.second->getType(), "alarm");
    EXPECT_EQ(timed.second->getLuaVariables(),
              "trigger = {} \ntrigger.count = 12\ntrigger.where = {3,4}\ntrigger.who = \"guard\"\n");

    EXPECT_EQ(triggerTypes(), std::vector<std::string>{"open"});
    EXPECT_EQ(m_region->getTriggers().front()->getLuaVariables(), "trigger = {} \ntrigger.n = 1\n");
    ASSERT_EQ(other->getTriggers().size(), 1u);
    // The unknown region raised nothing and left the trigger for "other" current.
    EXPECT_EQ(other->getTriggers().front()->getLuaVariables(), "trigger = {} \ntrigger.m = 2\n");
    EXPECT_EQ(probe().trigger, other->getTriggers().front().get());

    // The timer's trigger reaches its events with the variables.
    m_region->addEvent("alarm", worldtest::luaEvent("", "seen = trigger.count + trigger.where[2]"));
    // Clearing the triggers leaves only the timer to raise 'alarm'. Three updates of 100 pass its
    // 250, and 12 + 4 gives 16.
    clearTriggers();
    for (int i = 0; i < 3; ++i)
        m_region->update(100.0f);
    EXPECT_EQ(worldtest::luaValue("seen"), "16");

    // Without a region only a named region takes a trigger.
    run("insertTrigger('far', 'other') startTimer('never', 1)", nullptr);
    EXPECT_EQ(other->getTriggers().size(), 2u);
    EXPECT_TRUE(m_region->getTimedEvents().empty());
}

TEST_F(ScriptApiTest, CutsceneModeNeedsABoolean)
{
    run("setCutsceneMode(true)");
    EXPECT_TRUE(m_region->getCutsceneMode());
    // The string 'false' is not a boolean and leaves the mode unchanged.
    run("setCutsceneMode('false')");
    EXPECT_TRUE(m_region->getCutsceneMode());
    run("setCutsceneMode(false)");
    EXPECT_FALSE(m_region->getCutsceneMode());
}

TEST_F(ScriptApiTest, CameraPositionsCopyTheLastQueuedPosition)
{
    RegionCamera& camera = m_region->getCamera();
    camera.m_distance = 20;
    camera.m_theta = 30;
    camera.m_phi = 40;
    camera.m_position = Vector(1, 1);
    m_region->addLocation("tower", Vector(9, 9));
    run("addCameraPosition(500)"
        "addCameraPosition(nil, {5, 6})"
        "addCameraPosition(100, 'tower', 90, 45, 12)"
        "addCameraPosition(200, true, 'x', nil, 8)");
    struct Expected
    {
        float time;
        Vector position;
        float phi;
        float theta;
        float distance;
    };
    // Each queued position starts from the one queued before it, and the first starts from the
    // live camera. A nil time gives 0. Wrong types (true, 'x') keep the previous position and phi,
    // while the valid distance 8 is still taken.
    const Expected expected[] = {
        {500, Vector(1, 1), 40, 30, 20},
        {0, Vector(5, 6), 40, 30, 20},
        {100, Vector(9, 9), 90, 45, 12},
        {200, Vector(9, 9), 90, 45, 8},
    };
    ASSERT_EQ(camera.getPositions().size(), 4u);
    auto it = camera.getPositions().begin();
    for (const Expected& e : expected)
    {
        EXPECT_FLOAT_EQ(it->m_time, e.time);
        EXPECT_EQ(it->m_position, e.position);
        EXPECT_FLOAT_EQ(it->m_phi, e.phi);
        EXPECT_FLOAT_EQ(it->m_theta, e.theta);
        EXPECT_FLOAT_EQ(it->m_distance, e.distance);
        ++it;
    }
}

TEST_F(ScriptApiTest, LightsFadeToTheScriptsColour)
{
    // Colour components that are missing or not numbers become 0, as ambient shows. Hero fades
    // over 400.
    run("setLight('hero', {0.5, 0.25, 1}, 400) setLight('ambient', {0.2, 'x'}) setLight('moon', {1, 1, 1})");
    RegionLight& hero = m_region->getLight(Region::LIGHT_HERO);
    EXPECT_FLOAT_EQ(hero.m_target[0], 0.5f);
    EXPECT_FLOAT_EQ(hero.m_target[1], 0.25f);
    EXPECT_FLOAT_EQ(hero.m_target[2], 1.0f);
    EXPECT_FLOAT_EQ(hero.m_fadeTime, 400.0f);
    RegionLight& ambient = m_region->getLight(Region::LIGHT_AMBIENT);
    EXPECT_FLOAT_EQ(ambient.m_target[0], 0.2f);
    EXPECT_FLOAT_EQ(ambient.m_target[1], 0.0f);
    EXPECT_FLOAT_EQ(ambient.m_target[2], 0.0f);
}
