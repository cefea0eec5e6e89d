/*
 * Drives the monster editor tab through its widgets with helpers that choose, click and type, then
 * calls frame() so the tab handles the input. Each test then checks the printed XML, the status
 * line, the tab's record or the monster data the game registered. The tests cover copying a type,
 * submitting XML under another subtype, warnings about submitted XML, the status on a host,
 * refused creation over a network, and which look a created monster gets. Cases that need a game
 * create a world and delete it right after reading the status, so the next case starts without
 * one.
 */
#include "monstereditor.h"

#include "clientservices.h"
#include "editortest.h"
#include "editorwidgets.h"
#include "logcapture.h"
#include "objectfactory.h"
#include "objectloader.h"
#include "renderinforegistry.h"
#include "world.h"

#include <functional>
#include <memory>

namespace
{
namespace W = EditorWidget;
using editortest::click;
using editortest::text;
using editortest::type;

using MonsterEditorTest = editortest::TabTest<MonsterEditor>;
} // namespace

TEST_F(MonsterEditorTest, ACopiedTypeWithAnotherRadiusPrintsTheNewRadius)
{
    // The XML shown before the copy, kept to prove that the copy changed it.
    const std::string layoutText = text(W::MONSTER_XML);
    editortest::choose(W::MONSTER_COPY_BOX, "goblin");
    click(W::MONSTER_COPY_BUTTON);
    frame();
    // The copy has put the goblin's radius into the radius spinner.
    EXPECT_DOUBLE_EQ(ContentEditorTab::getSpinnerValue(W::MONSTER_RADIUS, 0), 0.4f);
    ContentEditorTab::setSpinnerValue(W::MONSTER_RADIUS, 0.75);
    frame();
    // The printed XML keeps the editor's own subtype and render info name, takes race and
    // max_health from the copied goblin, and shows only the radius as changed.
    const std::string xml = text(W::MONSTER_XML);
    EXPECT_NE(xml, layoutText);
    // A find result of 0 means the XML begins with this element.
    EXPECT_EQ(xml.find("<Monster subtype=\"EditorMonster\""), 0u) << xml;
    EXPECT_NE(xml.find("<RenderInfo name=\"EditorRenderInfo\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("race=\"goblin\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Geometry radius=\"0.75\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("max_health=\"60\""), std::string::npos) << xml;
}

TEST_F(MonsterEditorTest, ASubmittedTypeRegistersUnderItsSubtypeAndTheTabKeepsEditorMonster)
{
    // The subtype names a type the game already has, so this submit goes to that type and not to
    // the tab's own.
    type(W::MONSTER_XML, "<Monster subtype=\"goblin\" name=\"Big goblin\" fraction=\"MONSTER\">"
                         "<RenderInfo name=\"goblin\"/><Geometry radius=\"1.5\"/></Monster>");
    click(W::MONSTER_SUBMIT);
    frame();
    // A game type of that name is replaced in the running game.
    ASSERT_NE(ObjectFactory::getMonsterData("goblin"), nullptr);
    EXPECT_FLOAT_EQ(ObjectFactory::getMonsterData("goblin")->m_radius, 1.5f);
    EXPECT_NE(text(W::STATUS).find("Loaded goblin"), std::string::npos) << text(W::STATUS);
    // The tab's record comes from "EditorMonster", which no submit registered yet.
    EXPECT_FLOAT_EQ(m_tab->getRecord().m_radius, 0.0f);

    // Only a submit under EditorMonster fills the tab's record, and the radius spinner follows it
    // with 0.9.
    type(W::MONSTER_XML, "<Monster subtype=\"EditorMonster\"><Geometry radius=\"0.9\"/></Monster>");
    click(W::MONSTER_SUBMIT);
    frame();
    EXPECT_FLOAT_EQ(m_tab->getRecord().m_radius, 0.9f);
    EXPECT_DOUBLE_EQ(ContentEditorTab::getSpinnerValue(W::MONSTER_RADIUS, 0), 0.9f);
}

TEST_F(MonsterEditorTest, AWarningAboutSubmittedXmlNamesTheEditorAndNoFileReadBefore)
{
    // A data file read before (it holds no objects): its name must not stick to the editor's XML.
    ASSERT_TRUE(ObjectLoader::loadObjectData(VELMORA_TEST_DATA "/gamedata/playerclasses/classes.xml"));
    // The capture starts after the data file is read, so only messages from the submit are
    // counted.
    LogCapture log;
    type(W::MONSTER_XML, "<Monster subtype=\"EditorMonster\"><a/></Monster>");
    click(W::MONSTER_SUBMIT);
    frame();
    // The warning names the content editor's XML as its source, and it appears exactly once.
    EXPECT_EQ(log.count("XML of the content editor : unexpected element of <Monster>: a"), 1u) << log.text();
    EXPECT_EQ(log.count("classes.xml"), 0u) << log.text();
}

TEST_F(MonsterEditorTest, OnAHostTheStatusSaysThatClientsSeeTheChangeOnlyAsTheGameSendsIt)
{
    struct Case
    {
        bool world;
        int players;
        // Whether the status must mention Clients.
        bool note;
    };
    // No game, a single-player game (no network), a host for two players.
    for (const Case& c : {Case{false, 0, false}, Case{true, 1, false}, Case{true, 2, true}})
    {
        if (c.world)
        {
            ASSERT_TRUE(World::createWorld(true, 0, true, c.players));
        }
        type(W::MONSTER_XML, "<Monster subtype=\"EditorMonster\"><Geometry radius=\"0.5\"/></Monster>");
        click(W::MONSTER_SUBMIT);
        // The status is read before the world goes, and the world is deleted before the checks, so
        // no case inherits a game.
        const std::string status = text(W::STATUS);
        World::deleteWorld();
        // rfind from position 0 matches only at the start, so this checks that the status begins
        // with the sentence.
        EXPECT_EQ(status.rfind("Loaded EditorMonster into this game.", 0), 0u) << status;
        // Only the host for two players expects the note about Clients.
        EXPECT_EQ(status.find("Clients") != std::string::npos, c.note) << status;
    }
}

TEST_F(MonsterEditorTest, InAGameOverTheNetworkCreateMakesNothingAndSaysWhy)
{
    struct Case
    {
        bool server;
        int players;
        // Whether the status must begin with the refusal.
        bool refused;
    };
    // A single-player game (no network), a host that nobody joined yet, a client.
    for (const Case& c : {Case{true, 1, false}, Case{true, 2, true}, Case{false, 2, true}})
    {
        // A server flag of false with two players makes this game a client.
        ASSERT_TRUE(World::createWorld(c.server, 0, true, c.players));
        click(W::MONSTER_CREATE);
        const std::string status = text(W::STATUS);
        World::deleteWorld();
        // The refusal is expected from the host nobody joined and from the client; the
        // single-player game creates the monster.
        EXPECT_EQ(status.rfind("Not created: other players' copies of the game lack", 0) == 0, c.refused) << status;
    }
}

TEST_F(MonsterEditorTest, WithoutAMeshInTheRenderInfoTabACopiedTypeKeepsItsLookAndNoneMakesNothing)
{
    // The game's loaders map each type to its look, through the client's services.
    struct Mappings : ClientServices
    {
        void registerGraphicMapping(const std::string& type, const std::string& graphic) override
        {
            RenderInfoRegistry::registerGraphicMapping(type, graphic);
        }
    };
    // Puts Mappings in place for this test and removes it in the destructor, which also runs when
    // an ASSERT leaves early.
    struct Installed
    {
        Installed() { ClientServices::install(new Mappings); }
        ~Installed() { ClientServices::install(nullptr); }
    } installed;
    // The goblin gets a render info and a mapping to itself, so a copied goblin has a look to
    // keep.
    RenderInfoRegistry::registerRenderInfo("goblin", std::make_unique<RenderInfo>(), false);
    RenderInfoRegistry::registerGraphicMapping("goblin", "goblin");
    struct Case
    {
        const char* name;
        std::function<void()> before;
        const char* look;
    };
    // The cases run in order on the same tab, each building on the state left by the one before.
    // After the copy, submitting the copied text drops the kept look, and a look named in the XML
    // brings it back.
    const Case cases[] = {
        {"nothing copied", [] {}, nullptr},
        {"goblin copied",
         []
         {
             editortest::choose(W::MONSTER_COPY_BOX, "goblin");
             click(W::MONSTER_COPY_BUTTON);
         },
         "goblin"},
        {"XML submitted after the copy", [] { click(W::MONSTER_SUBMIT); }, nullptr},
        {"a look named in the XML",
         []
         {
             type(W::MONSTER_XML, "<Monster subtype=\"EditorMonster\"><RenderInfo name=\"goblin\"/></Monster>");
             click(W::MONSTER_SUBMIT);
         },
         "goblin"},
    };
    for (const Case& c : cases)
    {
        c.before();
        frame();
        click(W::MONSTER_CREATE);
        const std::string status = text(W::STATUS);
        // With no look, Create must refuse with a status that begins with "No look", and there is
        // no mapping to check.
        if (c.look == nullptr)
        {
            EXPECT_EQ(status.rfind("No look", 0), 0u) << c.name << ": " << status;
            continue;
        }
        EXPECT_EQ(status.rfind("Loaded EditorMonster", 0), 0u) << c.name << ": " << status;
        // The look is looked up under the editor's SUBTYPE, the type Create registered.
        EXPECT_EQ(RenderInfoRegistry::getGraphicType(MonsterEditor::SUBTYPE), c.look) << c.name;
    }
}
