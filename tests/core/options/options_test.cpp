/*
 * Tests Options: its defaults on construction and after setToDefault, reading an XML options file
 * with a check on each value, and writing it through a temporary file. It also covers shortkey
 * bindings, the language setting and its effect on Gettext, and access to options by name from
 * Lua. Each test works in its own temporary folder reached through path(), while expected files
 * come from the options test data folder. Some tests change the ClientServices volumes or the
 * Options singleton, and set them back where later tests depend on them.
 */
#include "options.h"

#include "clientservices.h"
#include "gettext.h"
#include "savedlanguage.h"
#include "scripttestutil.h"
#include "tempfoldertest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const std::string DATA = std::string(VELMORA_TEST_DATA) + "/options/";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class OptionsTest : public TempFolderTest
{
protected:
    // Reading a language changes the program's.
    SavedLanguage m_language;
};
} // namespace

TEST_F(OptionsTest, ConstructionGivesUsableDefaults)
{
    Options options;
    EXPECT_EQ("127.0.0.1", options.getServerHost());
    EXPECT_EQ(5331, options.getPort());
    EXPECT_EQ(8, options.getMaxNumberOfPlayers());
    EXPECT_EQ(2, options.getDifficulty());
    EXPECT_FLOAT_EQ(1.0f, options.getTextSpeed());
    EXPECT_FLOAT_EQ(1.0f, options.getMusicVolume());
    EXPECT_FLOAT_EQ(1.0f, options.getSoundVolume());
    EXPECT_EQ("red", options.getEhlColor());
    EXPECT_TRUE(options.getShowConsoleWindow());
    // Construction fills only part of the shortkey table: keys 1 and 11 are bound while key 23 is
    // not yet.
    EXPECT_EQ(19, options.getShortkeyTarget(1));
    EXPECT_EQ(39, options.getShortkeyTarget(11));
    EXPECT_EQ(0, options.getShortkeyTarget(23)); // the second table comes with setToDefault
    // Key 14 is reserved from construction on, before any file is read.
    EXPECT_TRUE(options.isKeyReserved(14));
    EXPECT_EQ("#default#", options.getLocale());
}

TEST_F(OptionsTest, WithoutAFileTheFullDefaultsAreWrittenInOrder)
{
    Options options;
    LogCapture log(LOGLEVEL_WARNING | LOGLEVEL_ERROR);
    // A missing file returns false but applies the full defaults, which bind key 23 to target 1.
    EXPECT_FALSE(options.readFromFile(path("options.xml")));
    // Before the first game there is no file: no fault to report.
    EXPECT_EQ("", log.text());
    EXPECT_EQ(1, options.getShortkeyTarget(23));
    EXPECT_EQ(5331, options.getPort());
    ASSERT_TRUE(options.writeToFile(path("options.xml")));
    // The written file must equal default.xml byte for byte, fixing the element order and layout,
    // and no temporary file is left after a successful write.
    EXPECT_EQ(readFile(DATA + "default.xml"), readFile(path("options.xml")));
    EXPECT_FALSE(std::ifstream(path("options.xml.tmp")).good());
}

TEST_F(OptionsTest, AFullFileSetsEverySetting)
{
    Options options;
    ASSERT_TRUE(options.readFromFile(DATA + "full.xml"));
    // Key 24 now targets 1 and key 23 targets nothing, unlike the defaults.
    EXPECT_EQ(1, options.getShortkeyTarget(24));
    EXPECT_EQ(0, options.getShortkeyTarget(23));
    EXPECT_EQ(8, options.getShortkeyTarget(59));
    EXPECT_EQ(3, options.getDifficulty());
    EXPECT_FLOAT_EQ(1.5f, options.getTextSpeed());
    EXPECT_FALSE(options.getShowConsoleWindow());
    EXPECT_FLOAT_EQ(0.25f, options.getMusicVolume());
    EXPECT_FLOAT_EQ(0.75f, options.getSoundVolume());
    // Reading the music volume passes it on to ClientServices as well.
    EXPECT_FLOAT_EQ(0.25f, ClientServices::get().getMusicVolume());
    EXPECT_EQ("blue", options.getEhlColor());
    EXPECT_TRUE(options.getGrabMouseWhenWindowed());
    EXPECT_EQ(0, options.getDisplayMode()); // written, never read
    EXPECT_EQ(3, options.getShadowMode());
    EXPECT_EQ("#default#", options.getLocale());
    EXPECT_EQ("example.org", options.getServerHost());
    EXPECT_EQ(6000, options.getPort());
    EXPECT_EQ(4, options.getMaxNumberOfPlayers());
    EXPECT_EQ("hero.sav", options.getDefaultSavegame());
    // Each call passes a default opposite to what the file holds, so a passing check shows the
    // value was read.
    EXPECT_EQ("true", options.getDebugOption("print_fps", "false"));
    EXPECT_EQ("false", options.getDebugOption("cap_fps", "true"));
    EXPECT_EQ("true", options.getDebugOption("restrict_camera", "true"));
}

TEST_F(OptionsTest, AFileWithoutDeclarationOrWithACommentFirstIsRead)
{
    Options options;
    ASSERT_TRUE(options.readFromFile(DATA + "nodeclaration.xml"));
    EXPECT_EQ(4, options.getDifficulty());
    EXPECT_FLOAT_EQ(2.0f, options.getTextSpeed());
    // Elements the file leaves out keep their values.
    EXPECT_EQ(5331, options.getPort());
    EXPECT_EQ("127.0.0.1", options.getServerHost());
    EXPECT_EQ(8, options.getMaxNumberOfPlayers());
}

TEST_F(OptionsTest, AFileThatIsNoXmlGivesTheDefaultsWithAWarning)
{
    // The root element is never closed, so the text is not well-formed XML.
    std::ofstream(path("options.xml")) << "<Options><Network port=\"7000\"></Options";
    Options options;
    LogCapture log(LOGLEVEL_WARNING);
    // The read fails and the port stays at the default, not 7000; the warning names the file.
    EXPECT_FALSE(options.readFromFile(path("options.xml")));
    EXPECT_EQ(5331, options.getPort());
    EXPECT_TRUE(log.contains(path("options.xml"))) << log.text();
}

TEST_F(OptionsTest, AnotherRootGivesTheDefaults)
{
    Options options;
    // A port set before reading goes back to the default: a wrong root restores every default
    // rather than keeping current values.
    options.setPort(7000);
    LogCapture log;
    EXPECT_FALSE(options.readFromFile(DATA + "wrongroot.xml"));
    EXPECT_EQ(5331, options.getPort());
    EXPECT_EQ(1, options.getShortkeyTarget(23));
    EXPECT_TRUE(log.contains("wrongroot.xml")) << log.text();
}

TEST_F(OptionsTest, BadOrMissingValuesKeepTheCurrentOnes)
{
    Options options;
    options.setShadowMode(2);
    LogCapture log;
    // Each check below concerns a value that partial.xml leaves out or gives badly, so the value
    // from before the read stays.
    ASSERT_TRUE(options.readFromFile(DATA + "partial.xml"));
    // Shortkeys with key 0 or target 0 are ignored, reserved keys refused.
    EXPECT_EQ(0, options.getKeyForTarget(5));
    EXPECT_EQ(0, options.getShortkeyTarget(59));
    EXPECT_EQ(0, options.getShortkeyTarget(60));
    EXPECT_EQ(0, options.getShortkeyTarget(14));
    EXPECT_EQ(2, options.getDifficulty());
    EXPECT_FLOAT_EQ(0.5f, options.getTextSpeed());
    EXPECT_EQ(2, options.getShadowMode());
    EXPECT_EQ("", options.getDefaultSavegame());
    // Problems are logged as warnings; an unexpected element is named, and so is the rejected
    // savegame value.
    EXPECT_TRUE(log.contains("[W] ")) << log.text();
    EXPECT_TRUE(log.contains("unexpected element in options.xml: Joystick")) << log.text();
    EXPECT_TRUE(log.contains("../../etc/passwd")) << log.text();
}

TEST_F(OptionsTest, AttributeValuesInsideTheirRangesOnly)
{
    struct Case
    {
        const char* element;
        int difficulty;
        int shadowMode;
    };
    // Current values before each read: difficulty 2, shadow mode 1.
    const Case cases[] = {
        {"<Gameplay difficulty=\"0\"/>", 2, 1}, {"<Gameplay difficulty=\"5\"/>", 2, 1},
        {"<Gameplay difficulty=\"1\"/>", 1, 1}, {"<Gameplay/>", 2, 1},
        {"<Graphic shadowMode=\"0\"/>", 2, 1},  {"<Graphic shadowMode=\"4\"/>", 2, 4},
        {"<Graphic shadowMode=\"x\"/>", 2, 1},
    };
    // Difficulty takes 1 but refuses 0 and 5, and shadow mode takes 4 but refuses 0 and text. An
    // absent attribute changes nothing.
    for (const Case& c : cases)
    {
        // Each case writes a fresh file holding one element inside the Options root.
        std::ofstream(path("o.xml")) << "<Options>" << c.element << "</Options>";
        Options options;
        options.setShadowMode(1);
        ASSERT_TRUE(options.readFromFile(path("o.xml")));
        EXPECT_EQ(c.difficulty, options.getDifficulty()) << c.element;
        EXPECT_EQ(c.shadowMode, options.getShadowMode()) << c.element;
    }
}

TEST_F(OptionsTest, SavegameMustBeABareFileName)
{
    // Only a bare file name or the empty string is taken; a separator, an absolute path or '..'
    // keeps old.sav.
    const std::pair<const char*, bool> cases[] = {
        {"hero.sav", true},       {"", true},    {"../hero.sav", false}, {"/tmp/hero.sav", false},
        {"save/hero.sav", false}, {"..", false},
    };
    for (const auto& c : cases)
    {
        std::ofstream(path("o.xml")) << "<Options><Savegame file=\"" << c.first << "\"/></Options>";
        Options options;
        options.setDefaultSavegame("old.sav");
        ASSERT_TRUE(options.readFromFile(path("o.xml")));
        EXPECT_EQ(c.second ? c.first : "old.sav", options.getDefaultSavegame()) << c.first;
    }
}

TEST_F(OptionsTest, ShortkeysNeverRebindReservedKeysAndKeepOneKeyPerTarget)
{
    Options options;
    // setToDefault binds key 23 to target 1; key 14 is reserved, so binding it fails and leaves
    // target 1 on key 23.
    options.setToDefault();
    EXPECT_FALSE(options.setShortkey(14, 1));
    EXPECT_EQ(23, options.getKeyForTarget(1));
    // Binding key 24 to target 1 takes the target off key 23, keeping one key per target.
    EXPECT_TRUE(options.setShortkey(24, 1));
    EXPECT_EQ(0, options.getShortkeyTarget(23));
    EXPECT_EQ(24, options.getKeyForTarget(1));
    // A key bound to another target loses that binding.
    EXPECT_TRUE(options.setShortkey(24, 2));
    EXPECT_EQ(0, options.getKeyForTarget(1));
    EXPECT_EQ(0, options.getShortkeyTarget(46));
}

TEST_F(OptionsTest, WrittenSettingsReadBackEqual)
{
    Options written;
    written.setToDefault();
    written.setShortkey(59, 21);
    written.setDifficulty(4);
    written.setTextSpeed(0.3f);
    written.setMusicVolume(0.5f);
    written.setSoundVolume(0.125f);
    written.setEhlColor("green");
    written.setGrabMouseWhenWindowed(true);
    written.setShadowMode(2);
    written.setShowConsoleWindow(false);
    // The host and the debug note hold quotes, angle brackets, ampersands, a tab and a newline,
    // all of which must come back unchanged from the file.
    written.setServerHost("host \"with\" <marks> & more");
    written.setPort(7777);
    written.setMaxNumberOfPlayers(3);
    written.setDefaultSavegame("my hero.sav");
    written.setDebugOption("print_fps", "true");
    written.setDebugOption("note", "a<b & \"c\"\tline\nnext");
    ASSERT_TRUE(written.writeToFile(path("options.xml")));

    // The service volumes are reset so the values read afterwards cannot simply be those the
    // written options left there.
    ClientServices::get().setMusicVolume(1.0f);
    ClientServices::get().setSoundVolume(1.0f);
    Options read;
    ASSERT_TRUE(read.readFromFile(path("options.xml")));
    EXPECT_EQ(written.getShortkeys(), read.getShortkeys());
    EXPECT_EQ(4, read.getDifficulty());
    EXPECT_FLOAT_EQ(0.3f, read.getTextSpeed());
    EXPECT_FLOAT_EQ(0.5f, read.getMusicVolume());
    EXPECT_FLOAT_EQ(0.125f, read.getSoundVolume());
    EXPECT_EQ("green", read.getEhlColor());
    EXPECT_TRUE(read.getGrabMouseWhenWindowed());
    EXPECT_EQ(2, read.getShadowMode());
    EXPECT_FALSE(read.getShowConsoleWindow());
    EXPECT_EQ(written.getServerHost(), read.getServerHost());
    EXPECT_EQ(7777, read.getPort());
    EXPECT_EQ(3, read.getMaxNumberOfPlayers());
    EXPECT_EQ("my hero.sav", read.getDefaultSavegame());
    EXPECT_EQ(written.getDebugOptions(), read.getDebugOptions());
    // "#default#" written as the language changes nothing when read back.
    EXPECT_EQ("#default#", read.getLocale());
}

TEST_F(OptionsTest, TheSystemLanguageChosenAfterAnotherOneTakesItsPlaceAtOnce)
{
    struct Case
    {
        const char* system;
        const char* chosen;
        const char* language; // of the program after "#default#"
    };
    // For each system language, choosing another locale and then #default# switches Gettext to the
    // system's language at once: C.UTF-8 and fr_FR.UTF-8 end in en, de_DE.UTF-8 in de.
    const Case cases[] = {{"C.UTF-8", "de_DE", "en"}, {"de_DE.UTF-8", "en_GB", "de"}, {"fr_FR.UTF-8", "de_DE", "en"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.system);
        SavedLanguage::setSystemLanguage(c.system);
        Options options;
        options.setLocale(c.chosen);
        EXPECT_EQ(c.chosen, options.getLocale());
        options.setLocale("#default#");
        EXPECT_EQ(c.language, Gettext::getLocale());
        EXPECT_EQ("#default#", options.getLocale());
        // The file stores #default# itself, not the language it resolved to.
        ASSERT_TRUE(options.writeToFile(path("options.xml")));
        EXPECT_NE(std::string::npos, readFile(path("options.xml")).find("<Language locale=\"#default#\" />"));
        // A language chosen again is taken again.
        options.setLocale(c.chosen);
        EXPECT_EQ(c.chosen, Gettext::getLocale());
    }
}

TEST_F(OptionsTest, TheLanguageOfTheFileIsKeptWhenReadBeforeTheCataloguesAreBound)
{
    // The program reads its options before it binds the message catalogues.
    Gettext::cleanup();
    {
        std::ofstream file(path("options.xml"));
        file << "<Options><Language locale=\"de_DE\"/></Options>";
    }
    // Without bound catalogues, the locale from the file is still kept and written out again
    // unchanged.
    Options options;
    ASSERT_TRUE(options.readFromFile(path("options.xml")));
    EXPECT_EQ("de_DE", options.getLocale());
    ASSERT_TRUE(options.writeToFile(path("again.xml")));
    EXPECT_NE(std::string::npos, readFile(path("again.xml")).find("<Language locale=\"de_DE\" />"));
}

TEST_F(OptionsTest, AFailedWriteReportsAndLeavesTheOldFileWhole)
{
    Options options;
    // A first write creates the file whose contents must outlive the failed one.
    ASSERT_TRUE(options.writeToFile(path("options.xml")));
    const std::string old = readFile(path("options.xml"));
    options.setPort(9999);
    // Something in the way of the temporary file.
    ASSERT_EQ(0, mkdir(path("options.xml.tmp").c_str(), 0700));
    {
        LogCapture log;
        // With a folder at options.xml.tmp the write fails and logs an error naming the target
        // file.
        EXPECT_FALSE(options.writeToFile(path("options.xml")));
        EXPECT_TRUE(log.contains("[E] ")) << log.text();
        EXPECT_TRUE(log.contains(path("options.xml"))) << log.text();
    }
    EXPECT_EQ(old, readFile(path("options.xml")));

    LogCapture log;
    // A missing parent folder also makes the write fail, and the log names the full path.
    EXPECT_FALSE(options.writeToFile(path("missing/options.xml")));
    EXPECT_TRUE(log.contains(path("missing/options.xml"))) << log.text();
}

TEST_F(OptionsTest, AFailedWriteKeepsTheOldFile)
{
    // Each way blocks the write in its own step; folders in the way bind root too.
    struct Case
    {
        const char* name;
        bool needsNonRoot;
        std::string target;
        std::function<void()> block;
        std::function<void()> unblock;
    };
    // Three blocks: a read-only folder, skipped when running as root since permissions do not stop
    // root; a folder at the temporary name; and a folder with content in place of the file itself.
    const Case cases[] = {
        {"read-only folder", true, "options.xml", [&] { chmod(m_dir.c_str(), 0500); },
         [&] { chmod(m_dir.c_str(), 0700); }},
        {"temporary name taken by a folder", false, "options.xml",
         [&] { mkdir(path("options.xml.tmp").c_str(), 0700); }, [&] { rmdir(path("options.xml.tmp").c_str()); }},
        {"file replaced by a folder", false, "inplace/options.xml",
         [&]
         {
             std::remove(path("inplace/options.xml").c_str());
             mkdir(path("inplace/options.xml").c_str(), 0700);
             std::ofstream(path("inplace/options.xml/keep")) << "kept";
         },
         [] {}},
    };
    // The in-place case needs its own folder so that its file can be replaced by one.
    mkdir(path("inplace").c_str(), 0700);
    for (const Case& c : cases)
    {
        if (c.needsNonRoot && geteuid() == 0)
            continue;
        Options options;
        ASSERT_TRUE(options.writeToFile(path(c.target))) << c.name;
        const std::string old = readFile(path(c.target));
        c.block();
        options.setPort(9999);
        EXPECT_FALSE(options.writeToFile(path(c.target))) << c.name;
        c.unblock();
        struct stat info;
        ASSERT_EQ(0, stat(path(c.target).c_str(), &info)) << c.name;
        // If the target became a folder, the check is that its content was left alone; otherwise
        // the old file text must still be there.
        if (S_ISDIR(info.st_mode))
            EXPECT_EQ("kept", readFile(path(c.target) + "/keep")) << c.name;
        else
            EXPECT_EQ(old, readFile(path(c.target))) << c.name;
        EXPECT_NE(0, access(path(c.target + ".tmp").c_str(), F_OK)) << c.name << ": the temporary file stays";
    }
}

TEST_F(OptionsTest, LuaValuesKeepTheStackBalanced)
{
    // LuaStateTest supplies the state through L(); every get and set below is checked against the
    // stack top.
    LuaStateTest lua;
    lua_State* L = LuaStateTest::L();
    Options options;
    options.setDebugOption("print_fps", "true");

    struct Get
    {
        const char* name;
        int pushed;
        const char* value;
    };
    // A known name pushes one value and an unknown one pushes nothing. Difficulty 2 reads as
    // 'normal', numbers come back as their text, and a debug option is found by its own name.
    const Get gets[] = {
        {"server_host", 1, "127.0.0.1"}, {"port", 1, "5331"},      {"difficulty", 1, "normal"},
        {"text_speed", 1, "1"},          {"print_fps", 1, "true"}, {"missing", 0, nullptr},
    };
    for (const Get& g : gets)
    {
        int top = lua_gettop(L);
        EXPECT_EQ(g.pushed, options.getLuaValue(g.name)) << g.name;
        ASSERT_EQ(top + g.pushed, lua_gettop(L)) << g.name;
        if (g.value != nullptr)
        {
            EXPECT_STREQ(g.value, lua_tostring(L, -1)) << g.name;
        }
        // Resets the stack so each case starts from the same top.
        lua_settop(L, top);
    }
    options.setDifficulty(3);
    options.getLuaValue("difficulty");
    EXPECT_STREQ("hard", lua_tostring(L, -1));
    lua_pop(L, 1);

    struct Set
    {
        const char* name;
        const char* lua; // the value, as a Lua expression
        bool taken;
    };
    // Every set pops its value, whether taken or not. 'insane' is taken (difficulty 4 below) but
    // 'Hard' is not. For port, 5332.9 and the string '6000' are taken while a table is not. A
    // debug option refuses a Lua boolean but takes the string 'false', refuses names with a space
    // or a leading digit, and takes 'max-zoom.far'.
    const Set sets[] = {
        {"difficulty", "'insane'", true}, {"difficulty", "'Hard'", false}, {"port", "5332.9", true},
        {"port", "'6000'", true},         {"port", "{}", false},           {"server_host", "'10.0.0.1'", true},
        {"text_speed", "2.5", true},      {"cap_fps", "'false'", true},    {"restrict_camera", "false", false},
        {"my option", "'x'", false},      {"1st", "'x'", false},           {"max-zoom.far", "20", true},
    };
    for (const Set& s : sets)
    {
        int top = lua_gettop(L);
        std::string push = std::string("return ") + s.lua;
        // doString leaves the returned value on the stack top for setLuaValue to take.
        EventSystem::doString(push.c_str());
        ASSERT_EQ(top + 1, lua_gettop(L)) << s.lua;
        EXPECT_EQ(s.taken, options.setLuaValue(s.name)) << s.name << " " << s.lua;
        EXPECT_EQ(top, lua_gettop(L)) << s.name << " " << s.lua;
    }
    EXPECT_EQ(4, options.getDifficulty());
    EXPECT_EQ(6000, options.getPort());
    EXPECT_EQ("10.0.0.1", options.getServerHost());
    EXPECT_FLOAT_EQ(2.5f, options.getTextSpeed());
    EXPECT_EQ("false", options.getDebugOption("cap_fps", "true"));
    EXPECT_EQ("20", options.getDebugOption("max-zoom.far", ""));
    EXPECT_EQ("none", options.getDebugOption("my option", "none"));
    // The stack ends empty, so no case left a value behind.
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(OptionsTest, ScriptsReadAndWriteOptionsByName)
{
    LuaStateTest lua;
    LogCapture log;
    // The script functions act on the singleton, so it is copied first and restored at the end for
    // the tests that follow.
    Options& options = Options::getInstance();
    const Options saved = options;
    EXPECT_EQ("normal", LuaStateTest::eval("return getOption('difficulty')"));
    EXPECT_EQ("nil", LuaStateTest::eval("local v = getOption('unknown_switch') return tostring(v)"));
    LuaStateTest::eval("setOption('difficulty', 'easy') setOption('print_fps', 'true')");
    EXPECT_EQ(1, options.getDifficulty());
    EXPECT_EQ("true", options.getDebugOption("print_fps", "false"));

    // A name with a space, a name with quotes, and a call without a value: each logs the syntax
    // message once, three in all.
    LuaStateTest::eval("setOption('bad name', 1)");
    LuaStateTest::eval("setOption('x\" onload=\"y', 1)");
    LuaStateTest::eval("setOption('alone')");
    EXPECT_EQ(3u, log.count("EventSystem::setOption > Syntax: setOption(string optionname, value)")) << log.text();
    LuaStateTest::eval("getOption()");
    EXPECT_TRUE(log.contains("EventSystem::getOption > Syntax: getOption(string optionname)")) << log.text();
    // Only print_fps was stored; none of the refused names became a debug option.
    EXPECT_EQ(1u, options.getDebugOptions().size());
    options = saved;
}
