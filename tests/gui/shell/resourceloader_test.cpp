/*
 * Checks the order in which ResourceLoader drives a ResourceBackend. Each test runs the loader
 * against a backend that writes every call as one line of text, then compares the lines. findFiles
 * serves names from a map keyed by group and pattern, so each test decides which loaders find any
 * work. Start-up, reload and cleanup are each checked. Progress appears as "bar" lines from
 * showProgress, and progressOf pulls those out so the bar can be compared on its own.
 */
#include "datareloadbits.h"
#include "resourceloader.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace
{
/// Records every call as one line and serves a fixed set of files per group.
class RecordingBackend : public ResourceBackend
{
public:
    std::map<std::string, std::vector<std::string>> files; ///< "<group> <pattern>" -> names
    bool world = false;
    std::vector<std::string> calls;

    // The key joins group and pattern with one space, as the map's keys do. operator[] inserts an
    // empty list for an unknown key, so groups missing from the map return no files. Each file
    // carries the folder "share/<group>", which the loader joins with the name into paths such as
    // share/items/weapons.xml.
    std::vector<ResourceFile> findFiles(const std::string& group, const std::string& pattern) override
    {
        std::vector<ResourceFile> found;
        for (const std::string& name : files[group + " " + pattern])
            found.push_back({"share/" + group, name});
        return found;
    }
    void loadGroup(const std::string& group) override { record("group " + group); }
    void unloadGroup(const std::string& group) override { record("unload " + group); }
    void createImagesetFromImage(const std::string& file, const std::string& group) override
    {
        record("image " + file + " " + group);
    }
    void createImageset(const std::string& file, const std::string& group) override
    {
        record("imageset " + file + " " + group);
    }
    void parseParticleScript(const std::string& file) override { record("particle " + file); }
    void clearParticleSystems() override { record("clear particles"); }
    void resetGraphicObjects() override { record("reset graphics"); }
    void createGroundMesh() override { record("ground"); }
    void showProgress(float fraction) override
    {
        std::ostringstream text;
        text << "bar " << fraction;
        record(text.str());
    }
    void setReadyToStart() override { record("ready"); }
    bool worldExists() override { return world; }
    void initScriptEngine() override { record("scripts"); }
    // The table is indexed by the enum's value, so it must list the kinds in DataKind's order,
    // with one entry for each kind that loadData can receive.
    void loadData(DataKind kind, const std::string& path) override
    {
        static const char* const names[] = {"abilities", "playerclass", "items", "template",
                                            "group",     "renderinfo",  "sounds"};
        record(std::string("load ") + names[static_cast<int>(kind)] + " " + path);
    }
    // The mask is printed in hex, so a call for DATA_ITEMS alone shows as "clear data 20" in the
    // cleanup test.
    void clearData(int bits) override
    {
        std::ostringstream text;
        text << "clear data " << std::hex << bits;
        record(text.str());
    }
    void markItemEditorDirty() override { record("item editor dirty"); }
    void stopMusic() override { record("stop music"); }

private:
    void record(const std::string& call) { calls.push_back(call); }
};

// Returns the text after "bar " for each progress call, in call order, so a test can compare the
// bar's steps without the other calls.
std::vector<std::string> progressOf(const std::vector<std::string>& calls)
{
    std::vector<std::string> bar;
    for (const std::string& call : calls)
    {
        if (call.compare(0, 4, "bar ") == 0)
            bar.push_back(call.substr(4));
    }
    return bar;
}
} // namespace

TEST(ResourceLoader, StartUpLoadsEveryKindInOrderBehindARisingLoadingBar)
{
    RecordingBackend backend;
    backend.files = {
        {"itempictures *.png", {"sword.png"}},
        {"itempictures *.imageset", {"items.imageset"}},
        {"emotionsets *.imageset", {"faces.imageset"}},
        {"Particles *.particle", {"fire.particle"}},
        {"abilities *.xml", {"abilities.xml"}},
        {"playerclasses *.xml", {"warrior.xml", "mage.xml"}},
        {"items *.xml", {"weapons.xml"}},
        {"obj_templates *.xml", {"templates.xml"}},
        {"object_groups *.xml", {"groups.xml"}},
        {"renderinfo *.xml", {"hero.xml"}},
        {"sounddata *.xml", {"sounds.xml"}},
    };
    ResourceLoader(backend).loadResources(DATA_ALL, false);

    // The two player class files each report 0.55, so the bar holds still between files of one
    // kind. The item editor is marked dirty only after the items load, and initScriptEngine runs
    // after the GUI group and before the first data file.
    const std::vector<std::string> expected = {
        "image sword.png itempictures",
        "bar 0.1",
        "imageset items.imageset itempictures",
        "bar 0.2",
        "imageset faces.imageset emotionsets",
        "bar 0.3",
        "group General",
        "group Particles",
        "bar 0.4",
        "group Savegame",
        "bar 0.5",
        "group GUI",
        "scripts",
        "load abilities share/abilities/abilities.xml",
        "load playerclass share/playerclasses/warrior.xml",
        "bar 0.55",
        "load playerclass share/playerclasses/mage.xml",
        "bar 0.55",
        "load items share/items/weapons.xml",
        "bar 0.6",
        "item editor dirty",
        "load template share/obj_templates/templates.xml",
        "bar 0.65",
        "load group share/object_groups/groups.xml",
        "bar 0.7",
        "load renderinfo share/renderinfo/hero.xml",
        "bar 0.8",
        "load sounds share/sounddata/sounds.xml",
        "bar 0.9",
        "ground",
        "bar 1",
        "ready",
    };
    EXPECT_EQ(backend.calls, expected);
}

TEST(ResourceLoader, EmptyGroupsSkipTheirLoadersButTheBarStillPassesItsFixedSteps)
{
    RecordingBackend backend;
    ResourceLoader(backend).loadResources(DATA_ALL, false);
    // With no files, the image, particle and data steps report nothing, which leaves only the
    // fixed steps at 0.4, 0.5 and 1.
    EXPECT_EQ(progressOf(backend.calls), (std::vector<std::string>{"0.4", "0.5", "1"}));
    EXPECT_EQ(backend.calls.back(), "ready");
}

TEST(ResourceLoader, ReloadsLoadOnlyTheirBitsAndNeverEndTheStartScreen)
{
    struct Case
    {
        int bits;
        bool world;
        std::vector<std::string> expected;
    };
    // Each reload passes true as the second argument. No expected list holds "ready", the ground
    // mesh or a bar at 1, and every case passes through the Savegame group between 0.4 and 0.5.
    const Case cases[] = {
        {DATA_ITEMS,
         false,
         {"bar 0.4", "group Savegame", "bar 0.5", "load items share/items/weapons.xml", "bar 0.6",
          "item editor dirty"}},
        // With a World the abilities are its own to load.
        {DATA_ABILITIES, true, {"bar 0.4", "group Savegame", "bar 0.5"}},
        {DATA_ABILITIES,
         false,
         {"bar 0.4", "group Savegame", "bar 0.5", "scripts", "load abilities share/abilities/abilities.xml"}},
        // Loading the group parsed the scripts at start-up; a reload parses them again.
        {DATA_PARTICLESYSTEMS,
         true,
         {"group Particles", "particle fire.particle", "bar 0.4", "group Savegame", "bar 0.5"}},
    };
    // A fresh backend for each case keeps the calls of one case out of the next.
    for (const Case& c : cases)
    {
        RecordingBackend backend;
        backend.world = c.world;
        backend.files = {{"items *.xml", {"weapons.xml"}},
                         {"abilities *.xml", {"abilities.xml"}},
                         {"Particles *.particle", {"fire.particle"}}};
        // worldExists returns backend.world, which decides whether the scripts and abilities load.
        ResourceLoader(backend).loadResources(c.bits, true);
        EXPECT_EQ(backend.calls, c.expected) << std::hex << c.bits;
    }
}

TEST(ResourceLoader, CleanupReleasesGraphicsAndGuiBeforeTheRegistriesAndStopsTheMusicLast)
{
    RecordingBackend backend;
    // Graphics and the GUI are released first. All registry bits go into a single clearData call,
    // and stopMusic comes last.
    ResourceLoader(backend).cleanupResources(DATA_MODELS | DATA_PARTICLESYSTEMS | DATA_GUI | DATA_MUSIC | DATA_ITEMS);
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"unload General", "reset graphics", "clear particles",
                                                       "unload GUI", "clear data 72020", "stop music"}));

    // Items alone touch no group, graphics or music; the only call is the registry clear.
    RecordingBackend items;
    ResourceLoader(items).cleanupResources(DATA_ITEMS);
    EXPECT_EQ(items.calls, (std::vector<std::string>{"clear data 20"}));
}
