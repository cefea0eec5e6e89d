/*
 * Tests the character info window for the local player of the item window fixture. It covers how
 * attribute values are formatted, fight statistics shown as tooltips, the attribute point buttons,
 * the damage rows for the chosen actions, and closing. Each test sets player values and then calls
 * update, which refills the labels. setFightStatistics feeds combat figures in through the same
 * net event that a client receives.
 */
#include "charinfo.h"
#include "itemwindowfixture.h"

#include "clientcommand.h"
#include "logcapture.h"
#include "netevent.h"
#include "stdstreamconv.h"

#include <sstream>

using namespace itemwindowtest;

namespace
{
class CharInfoTest : public ItemWindowFixture
{
protected:
    void SetUp() override
    {
        ItemWindowFixture::SetUp();
        m_screen = std::make_unique<CharInfo>(&m_document);
        m_sheet->addChild(m_screen->getCEGUIWindow());
    }

    void TearDown() override
    {
        m_screen.reset();
        ItemWindowFixture::TearDown();
    }

    // Both helpers copy the CEGUI text into a std::string so that it can be compared with plain
    // literals.
    static std::string text(const char* widget) { return widgetregistry::get(widget)->getText().c_str(); }
    static std::string tooltip(const char* widget) { return widgetregistry::get(widget)->getTooltipText().c_str(); }

    /// The fight statistics as a client receives them.
    void setFightStatistics(const std::string& attacker, float blockChance, float armorFactor,
                            const std::string& target, float hitChance, float damageShare)
    {
        // Writes both names and then the four floats in the order hit, damage, block, armor, which
        // is not the parameter order. It then reads them back from the same stream as a combat
        // info event for the local player.
        std::stringstream bytes;
        StdStreamConv out(&bytes);
        TranslatableString(attacker, "").toString(&out);
        TranslatableString(target, "").toString(&out);
        for (float value : {hitChance, damageShare, blockChance, armorFactor})
            out.writeFloat(value);
        StdStreamConv in(&bytes);
        const NetEvent event(NetEvent::OBJECT_CHANGED, Creature::NETEVENT_COMBAT_INFO, m_player->getId());
        m_player->processNetEvent(&event, &in);
    }

    std::unique_ptr<CharInfo> m_screen;
};
} // namespace

TEST_F(CharInfoTest, FiguresAreShownAsTheStreamWritesThemWithWholeHitpointsAndExperience)
{
    // Attack speed is stored in thousandths and shown per second, so 1500 becomes "1.5" and 6000
    // becomes "5". Hitpoints and experience are cut to whole numbers, not rounded: 99.9 becomes
    // 99, 0.4 becomes 0, 80.5 becomes 80 and 99.99 becomes 99.
    const struct
    {
        short attackSpeed;
        float health;
        float maxHealth;
        float experience;
        float needed;
        const char* attacks;
        const char* hitpoints;
        const char* experienceText;
    } cases[] = {
        {1500, 99.9f, 120.0f, 250.7f, 1140.0f, "1.5", "99/120", "250/1140"},
        {6000, 120.0f, 120.0f, 0.0f, 100.0f, "5", "120/120", "0/100"},
        {2000, 0.4f, 80.5f, 99.99f, 100.0f, "2", "0/80", "99/100"},
    };
    for (const auto& c : cases)
    {
        m_player->getBaseAttrMod().m_attackSpeed = c.attackSpeed;
        m_player->getDynAttr().m_health = c.health;
        m_player->getBaseAttrMod().m_maxHealth = c.maxHealth;
        m_player->getDynAttr().m_experience = c.experience;
        // The base experience value holds the amount needed, which is shown after the slash.
        m_player->getBaseAttr().m_experience = c.needed;
        m_screen->update();
        EXPECT_EQ(text("AttackSpeedValueLabel"), c.attacks) << c.attackSpeed;
        EXPECT_EQ(text("HitpointsValueLabel"), c.hitpoints) << c.health;
        EXPECT_EQ(text("ExperienceValueLabel"), c.experienceText) << c.experience;
    }
    m_player->getBaseAttrMod().m_strength = 42;
    // A negative resistance is shown with its sign.
    m_player->getBaseAttrMod().m_resistances[DAMAGE_FIRE] = -15;
    m_player->getBaseAttrMod().m_attackRange = 2.5f;
    m_screen->update();
    EXPECT_EQ(text("StrengthValueLabel"), "42");
    EXPECT_EQ(text("ResistFireValueLabel"), "-15");
    EXPECT_EQ(text("RangeValueLabel"), "2.5");
    EXPECT_EQ(text("LevelValueLabel"), "1");
}

TEST_F(CharInfoTest, FightStatisticsFillTheTooltipsOfArmorBlockAttackAndPower)
{
    m_screen->update();
    // Before any fight statistics arrive, all four tooltips are empty.
    for (const char* value : {"ArmorValueLabel", "BlockValueLabel", "AttackValueLabel", "PowerValueLabel"})
        EXPECT_EQ(tooltip(value), "") << "nothing fought yet: " << value;

    // Names from peers are shown as they are.
    setFightStatistics("[Goblin]", 0.25f, 0.5f, "Rat", 0.999f, 0.8f);
    m_screen->update();
    // The armor factor 0.5 shows as 50%, and block shows 1 - 0.25 = 75%. The hit chance 0.999
    // shows as 99%, so it is cut, not rounded. The bracket in the attacker's name is escaped as \[
    // so CEGUI shows it literally.
    EXPECT_EQ(tooltip("ArmorValueLabel"), "Damage dealt by \\[Goblin]: 50%");
    EXPECT_EQ(tooltip("BlockValueLabel"), "Chance to get hit by \\[Goblin]: 75%");
    EXPECT_EQ(tooltip("AttackValueLabel"), "Chance to hit Rat: 99%");
    EXPECT_EQ(tooltip("PowerValueLabel"), "Damage dealt to  Rat: 80%");
}

TEST_F(CharInfoTest, AddButtonsShowWithPointsAndAClickSpendsOne)
{
    m_screen->update();
    // With no attribute points, all four add buttons are hidden.
    for (const char* button : {"StrengthAddButton", "DexterityAddButton", "MagicpowerAddButton", "WillpowerAddButton"})
        EXPECT_FALSE(widgetregistry::get(button)->isVisible()) << button;

    m_player->setAttributePoints(2);
    m_screen->update();
    EXPECT_EQ(text("AttrPointsValueLabel"), "You have 2 attribute points to spend");
    const short dexterity = m_player->getBaseAttr().m_dexterity;
    for (const char* button : {"StrengthAddButton", "DexterityAddButton", "MagicpowerAddButton", "WillpowerAddButton"})
        EXPECT_TRUE(widgetregistry::get(button)->isVisible()) << button;
    // One click spends one point and raises the base dexterity by one; the label then shows the
    // modified value.
    click("DexterityAddButton");
    EXPECT_EQ(m_player->getAttributePoints(), 1);
    EXPECT_EQ(m_player->getBaseAttr().m_dexterity, dexterity + 1);
    m_screen->update();
    EXPECT_EQ(text("DexterityValueLabel"), std::to_string(m_player->getBaseAttrMod().m_dexterity));
}

TEST_F(CharInfoTest, DamageRowsBlockCaptionClassAndClosing)
{
    m_screen->update();
    // Without a shield, the block row is captioned Evade.
    EXPECT_EQ(text("BlockLabel"), "Evade");
    EXPECT_EQ(text("BaseDmgLabel"), Action::getName("attack"));
    EXPECT_EQ(text("Skill1DmgLabel"), Action::getName("attack"));
    EXPECT_FALSE(text("BaseDmgValueLabel").empty());

    // Equipping a shield changes that caption to Block.
    give("wooden_shield", Equipement::SHIELD);
    // A self ability on the right button has no damage to show; the left row always shows.
    m_document.setRightAction("war_cry");
    ASSERT_EQ(m_player->getRightAction(), "war_cry");
    m_screen->update();
    EXPECT_EQ(text("BlockLabel"), "Block");
    EXPECT_EQ(text("Skill2DmgLabel"), Action::getName("war_cry"));
    // A self ability gets its name in the row but an empty value and tooltip.
    EXPECT_EQ(text("Skill2DmgValueLabel"), "");
    EXPECT_EQ(tooltip("Skill2DmgValueLabel"), "");
    // The left action row shows its damage as a range with a dash.
    EXPECT_NE(text("Skill1DmgValueLabel").find('-'), std::string::npos);

    // A player of a class without a record: no class, no basic attack caption.
    World::getWorld()->deletePlayer(m_player);
    m_player = new Player(World::newObjectId(), "ghost");
    World::getWorld()->insertPlayer(std::unique_ptr<Player>(m_player), World::LOCAL_SLOT);
    World::getWorld()->setLocalPlayer(m_player);
    m_screen->update();
    EXPECT_EQ(text("ClassValueLabel"), "");
    EXPECT_EQ(text("BaseDmgLabel"), "");
    EXPECT_EQ(tooltip("BaseDmgLabel"), "");

    // A click on the close button clears shownWindows back to 0.
    m_document.getGuiState().shownWindows = SHOW_CHAR_INFO;
    CEGUI::WindowEventArgs args(widgetregistry::get("CharInfoCloseButton"));
    widgetregistry::get("CharInfoCloseButton")->fireEvent(CEGUI::Window::EventMouseClick, args);
    EXPECT_EQ(m_document.getGuiState().shownWindows, 0);
}

TEST_F(CharInfoTest, AnUnknownActionIsLoggedOnceNotEveryFrame)
{
    LogCapture log;
    ClientCommand command(COMMAND_SET_LEFT_ACTION);
    command.m_action = "vanished";
    // operator[] inserts the ability, so the player accepts it as left action even though no
    // action of that name is defined.
    m_player->getBaseAttrMod().m_abilities["vanished"];
    m_player->onClientCommand(command, 0);
    ASSERT_EQ(m_player->getLeftAction(), "vanished");
    for (int frame = 0; frame < 5; ++frame)
        m_screen->update();
    // Five updates produce a single log line, and the row caption stays empty.
    EXPECT_EQ(log.count("unknown action: vanished"), 1u) << log.text();
    EXPECT_EQ(text("Skill1DmgLabel"), "");
}
