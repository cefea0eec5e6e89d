/*
 * Checks the skill tree window against a mage class made up in SetUp, whose local player is the
 * one the window reads. Each test changes the player's points, level, shortkeys or class, calls
 * update(), and reads the built widgets back from the registry by name. Areas are compared by
 * their scale parts only, as fractions of the tab. A second class under the same player id checks
 * that the window is torn down and built again rather than reused.
 */
#include "itemwindowfixture.h"
#include "skilltree.h"

#include "logcapture.h"

using namespace itemwindowtest;

namespace
{
/// A mage's tree: fire_ball (0) at the top of the first tab, war_cry (1) below it and
/// frost (2) down to its left, both needing fire_ball; blink (3) on the second tab
/// needs fire_ball and an ability the class does not have.
class SkillTreeTest : public ItemWindowFixture
{
protected:
    void SetUp() override
    {
        ItemWindowFixture::SetUp();
        // Frost gets a name and description because the hover test expects them in its tooltip;
        // blink has neither.
        addAbility("<Ability type=\"frost\" name=\"Frost\" description=\"Cold\" target_type=\"ranged\" "
                   "time=\"800\"/>");
        addAbility("<Ability type=\"blink\" target_type=\"self\" time=\"300\"/>");
        auto* mage = new PlayerBasicData();
        mage->m_subtype = "mage";
        mage->m_name = "Mage";
        mage->m_basicAbility = "attack";
        // Three tab names, though the abilities below use only tabs 1 and 2.
        mage->m_tabNames[0] = "Fire";
        mage->m_tabNames[1] = "Air";
        mage->m_tabNames[2] = "Ice";
        const struct
        {
            const char* type;
            int tab;
            float x;
            float y;
            short level;
            std::list<std::string>
            requires;
        } abilities[] = {
            {"fire_ball", 1, 0.4f, 0.1f, 1, {}},
            {"war_cry", 1, 0.4f, 0.5f, 3, {"fire_ball"}},
            {"frost", 1, 0.1f, 0.5f, 1, {"fire_ball"}},
            {"blink", 2, 0.7f, 0.5f, 1, {"fire_ball", "nothing"}},
        };
        // Ids follow the array order, so ability 0 is fire_ball and ability 3 is blink, which
        // fixes the widget names SkillImage0 to SkillImage3.
        int id = 0;
        for (const auto& a : abilities)
        {
            LearnableAbility& ability = mage->m_learnableAbilities[id];
            ability.m_id = id++;
            ability.m_type = a.type;
            // Tabs in the data count from 1: fire_ball (tab 1) lands on SkilltreeTab0 and blink
            // (tab 2) on SkilltreeTab1.
            ability.m_skilltreeTab = a.tab;
            ability.m_skilltreePosX = a.x;
            ability.m_skilltreePosY = a.y;
            ability.m_requiredLevel = a.level;
            // Blink's "nothing" is never learnable by this class, so blink can never show its "+".
            ability.m_requiredAbilities = a.requires;
        }
        // Registered under the subtype that the new Player below names.
        ObjectFactory::registerPlayer("mage", mage);
        // The local player is the one in slot -1, to whom the Document's commands go.
        World::getWorld()->deletePlayer(m_player);
        m_player = nullptr;
        m_mage = new Player(World::newObjectId(), "mage");
        // The world takes ownership through the unique_ptr; m_mage only points at it and is nulled
        // when the world deletes the player.
        World::getWorld()->insertPlayer(std::unique_ptr<Player>(m_mage), World::LOCAL_SLOT);
        World::getWorld()->setLocalPlayer(m_mage);

        // The key-name function turns key 33 into "key33", the text the shortkey labels are
        // expected to show.
        m_tree = std::make_unique<SkillTree>(&m_document, [](int key) { return "key" + std::to_string(key); });
        m_sheet->addChild(m_tree->getCEGUIWindow());
    }

    void TearDown() override
    {
        // The tree goes first, while the fixture's sheet and document it was built on still exist.
        m_tree.reset();
        ItemWindowFixture::TearDown();
    }

    static CEGUI::Window* widget(const std::string& name) { return widgetregistry::get(name); }

    /// Alpha of the icon and whether "+" shows, for each ability.
    static std::vector<std::pair<float, bool>> states()
    {
        std::vector<std::pair<float, bool>> result;
        // Four abilities, ids 0 to 3; the floats are later compared exactly with 0.3f and 1.0f.
        for (int id = 0; id < 4; ++id)
            result.emplace_back(widget("SkillImage" + std::to_string(id))->getAlpha(),
                                widget("SkillButton" + std::to_string(id))->isVisible());
        return result;
    }

    static void expectArea(const std::string& name, float x, float y, float w, float h)
    {
        const CEGUI::Window* area = widget(name);
        EXPECT_NEAR(area->getPosition().d_x.d_scale, x, 1e-5f) << name;
        EXPECT_NEAR(area->getPosition().d_y.d_scale, y, 1e-5f) << name;
        EXPECT_NEAR(area->getSize().d_width.d_scale, w, 1e-5f) << name;
        EXPECT_NEAR(area->getSize().d_height.d_scale, h, 1e-5f) << name;
    }

    Player* m_mage = nullptr;
    std::unique_ptr<SkillTree> m_tree;
};
} // namespace

TEST(SkillTreeTable, NextSkillPointLevel)
{
    // Pairs of current level and expected text: 1 gives "2", 10 gives "15", and from level 100 on
    // there is no next level, shown as "-".
    const std::pair<int, const char*> levels[] = {{1, "2"},    {2, "3"},   {4, "5"},  {10, "15"},
                                                  {99, "100"}, {100, "-"}, {127, "-"}};
    for (const auto& [level, next] : levels)
        EXPECT_EQ(SkillTree::nextSkillPointLevel(level), next) << level;
}

TEST_F(SkillTreeTest, TabsIconsAndConnectionsOfTheClass)
{
    // Before the first build a language change changes nothing.
    m_tree->updateTranslation();
    // Nothing has been built yet, so the label is empty and there are no tabs.
    EXPECT_EQ(widget("SkilltreeLabel")->getText(), "");
    EXPECT_EQ(static_cast<CEGUI::TabControl*>(widget("SkilltreeTabs"))->getTabCount(), 0u);
    m_tree->update();

    for (int t = 0; t < 3; ++t)
    {
        CEGUI::Window* tab = widget("SkilltreeTab" + std::to_string(t));
        EXPECT_EQ(tab->getText(), std::vector<std::string>({"Fire", "Air", "Ice"})[t]);
        const CEGUI::Window* button =
            widget("SkilltreeTabs")->getChildRecursive(CEGUI::TabControl::TabButtonName + tab->getName());
        ASSERT_NE(button, nullptr);
        // Each tab's button text colour must contain that tab's entry in TAB_COLOURS.
        EXPECT_NE(std::string(button->getProperty("NormalTextColour").c_str()).find(SkillTree::TAB_COLOURS[t]),
                  std::string::npos);
    }
    EXPECT_EQ(widget("SkilltreeLabel")->getText(), "Skilltree");
    EXPECT_EQ(widget("SkillImage3")->getParent(), widget("SkilltreeTab1"));
    EXPECT_EQ(widget("SkillImage0")->getProperty("Image"), "skills/fire_ball") << "no image: the type's";
    // War_cry at (0.4, 0.5): the icon is 0.13 by 0.1, its background sits 0.02 up and left and is
    // larger, and the "+" button sits at x + 0.14, y + 0.05.
    expectArea("SkillImage1", 0.4f, 0.5f, 0.13f, 0.1f);
    expectArea("ImageBg1", 0.38f, 0.48f, 0.165f, 0.145f);
    expectArea("SkillButton1", 0.54f, 0.55f, 0.07f, 0.05f);

    // Straight down, down to the left, down to the right; none from an ability the class lacks.
    expectArea("SkillDependencyConnection0", 0.46f, 0.2f, 0.01f, 0.3f);
    EXPECT_EQ(widget("SkillDependencyConnection0")->getProperty("Image"), "SkillTree/SkilltreeVertConnection");
    // Frost lies left, at x 0.1, so the diagonal spans 0.17 to 0.46, a width of 0.29; blink's at x
    // 0.7 spans 0.46 to 0.77.
    expectArea("SkillDependencyConnection1", 0.17f, 0.2f, 0.29f, 0.3f);
    EXPECT_EQ(widget("SkillDependencyConnection1")->getProperty("Image"), "SkillTree/SkilltreeDiag2Connection");
    expectArea("SkillDependencyConnection2", 0.46f, 0.2f, 0.31f, 0.3f);
    EXPECT_EQ(widget("SkillDependencyConnection2")->getProperty("Image"), "SkillTree/SkilltreeDiagConnection");
    // Blink's connection hangs on blink's own tab, not fire_ball's.
    EXPECT_EQ(widget("SkillDependencyConnection2")->getParent(), widget("SkilltreeTab1"));
    EXPECT_EQ(widget("SkillDependencyConnection2")->getID(), 0u) << "the required ability's id";
    EXPECT_EQ(widgetregistry::find("SkillDependencyConnection3"), nullptr);

    // The same player again: nothing is built anew.
    CEGUI::Window* icon = widget("SkillImage0");
    // Same player: the icon pointer is the same, so update() did not rebuild.
    m_tree->update();
    EXPECT_EQ(widget("SkillImage0"), icon);
}

TEST_F(SkillTreeTest, IconsShowWhatIsLearnedAndPlusWhatCanBeLearnedNow)
{
    // Icon alpha and "+" per ability: learned 1.0 without, learnable 0.3 with, not yet 0.3 without.
    using States = std::vector<std::pair<float, bool>>;
    m_tree->update();
    // With no points nothing is learnable; at level 1 the next point comes at level 2.
    EXPECT_EQ(states(), (States{{0.3f, false}, {0.3f, false}, {0.3f, false}, {0.3f, false}})) << "no points";
    EXPECT_EQ(widget("SkillpointsValueLabel")->getText(), "0");
    EXPECT_EQ(widget("NextSkillpointsValueLabel")->getText(), "2");

    m_mage->setSkillPoints(1);
    m_tree->update();
    EXPECT_EQ(states(), (States{{0.3f, true}, {0.3f, false}, {0.3f, false}, {0.3f, false}}));
    // Clicking the "+" learns fire_ball with the one point.
    click("SkillButton0");
    EXPECT_TRUE(m_mage->checkAbility("fire_ball"));
    m_tree->update();
    EXPECT_EQ(states(), (States{{1.0f, false}, {0.3f, false}, {0.3f, false}, {0.3f, false}})) << "points spent";
    EXPECT_FLOAT_EQ(widget("SkillDependencyConnection0")->getAlpha(), 1.0f);

    m_mage->setSkillPoints(2);
    // Level 4 passes war_cry's required level 3, so both children of fire_ball become learnable;
    // next point at level 5.
    m_mage->getBaseAttr().m_level = 4;
    m_tree->update();
    EXPECT_EQ(states(), (States{{1.0f, false}, {0.3f, true}, {0.3f, true}, {0.3f, false}}))
        << "blink needs an ability the class lacks";
    EXPECT_EQ(widget("SkillpointsValueLabel")->getText(), "2");
    EXPECT_EQ(widget("NextSkillpointsValueLabel")->getText(), "5");
    // Negative points are shown as they are and allow nothing.
    m_mage->setSkillPoints(-1);
    m_tree->update();
    EXPECT_EQ(states(), (States{{1.0f, false}, {0.3f, false}, {0.3f, false}, {0.3f, false}}));
    EXPECT_EQ(widget("SkillpointsValueLabel")->getText(), "-1");

    // A learned icon chooses the right action; hovering shows the description and marks it for a key.
    CEGUI::MouseEventArgs right(widget("SkillImage0"));
    right.button = CEGUI::RightButton;
    // A right click on a learned icon makes it the right-hand action.
    widget("SkillImage0")->fireEvent(CEGUI::Window::EventMouseClick, right);
    EXPECT_EQ(m_mage->getRightAction(), "fire_ball");
    enter(widget("SkillImage2"));
    EXPECT_EQ(m_document.getGuiState().hoveredAbility, "frost");
    ASSERT_EQ(tooltipTexts().size(), 1u);
    EXPECT_EQ(tooltipTexts()[0].rfind("Frost\nCold\nRequired level: 1\n", 0), 0u) << tooltipTexts()[0];
    CEGUI::WindowEventArgs leave(widget("SkillImage2"));
    widget("SkillImage2")->fireEvent(CEGUI::Window::EventMouseLeavesArea, leave);
    // Leaving the icon does not clear hoveredAbility.
    EXPECT_EQ(m_document.getGuiState().hoveredAbility, "frost") << "leaving keeps it";
}

TEST_F(SkillTreeTest, KeyLabelsSitOnTheirIconByButtonAndSurplusOnesHide)
{
    // A right-ability key on fire_ball (0.4, 0.1) puts its label at x + 0.07, y + 0.05, i.e.
    // (0.47, 0.15); the left-ability key on blink (0.7, 0.5) puts it at x + 0.01, i.e. (0.71,
    // 0.55).
    m_document.installShortkey(33, SHORTKEY_RIGHT_ABILITY + 0);
    m_document.installShortkey(34, SHORTKEY_LEFT_ABILITY + 3);
    // Ability 9 does not exist, so key 35 gets no label.
    m_document.installShortkey(35, SHORTKEY_LEFT_ABILITY + 9);
    m_tree->update();
    CEGUI::Window* first = widget("SkillShortkeyLabel0");
    EXPECT_EQ(first->getText(), "key33");
    EXPECT_EQ(first->getParent(), widget("SkilltreeTab0"));
    expectArea("SkillShortkeyLabel0", 0.47f, 0.15f, 0.07f, 0.05f);
    EXPECT_EQ(first->getID(), 300u);
    CEGUI::Window* second = widget("SkillShortkeyLabel1");
    EXPECT_EQ(second->getText(), "key34");
    EXPECT_EQ(second->getParent(), widget("SkilltreeTab1"));
    expectArea("SkillShortkeyLabel1", 0.71f, 0.55f, 0.07f, 0.05f);
    EXPECT_EQ(widgetregistry::find("SkillShortkeyLabel2"), nullptr) << "no ability 9, no label";

    // Key 34 now names an ability the class lacks: its label hides and stays.
    m_document.installShortkey(34, SHORTKEY_LEFT_ABILITY + 9);
    m_tree->update();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(widget("SkillShortkeyLabel1")->isVisible());
}

TEST_F(SkillTreeTest, AnotherClassUnderTheSameIdIsBuiltAnewAndBadTabsAreSkipped)
{
    m_document.installShortkey(33, SHORTKEY_RIGHT_ABILITY + 0);
    m_tree->update();
    ASSERT_NE(widgetregistry::find("SkillImage3"), nullptr);
    ASSERT_NE(widgetregistry::find("SkillShortkeyLabel0"), nullptr);

    // A new game: the local player has the same id and is a warrior, whose abilities lie on tab 0.
    const int id = m_mage->getId();
    World::getWorld()->deletePlayer(m_mage);
    m_mage = nullptr;
    auto* warrior = new Player(id, "warrior");
    World::getWorld()->insertPlayer(std::unique_ptr<Player>(warrior), World::LOCAL_SLOT);
    World::getWorld()->setLocalPlayer(warrior);
    LogCapture log;
    m_tree->update();
    // The warrior's attack sits on tab 0, which is outside the 1-based tabs, so it is logged and
    // skipped.
    EXPECT_TRUE(log.contains("ability attack of class warrior on skill tree tab 0")) << log.text();
    for (const char* gone :
         {"SkillImage0", "SkillImage3", "ImageBg0", "SkillDependencyConnection0", "SkillShortkeyLabel0"})
        EXPECT_EQ(widgetregistry::find(gone), nullptr) << gone;
    // Three tabs are still built even though the warrior's only ability is skipped.
    EXPECT_EQ(static_cast<CEGUI::TabControl*>(widget("SkilltreeTabs"))->getTabCount(), 3u);
    EXPECT_EQ(widget("SkilltreeTab0")->getText(), "") << "the warrior of the test has no tab names";
}
