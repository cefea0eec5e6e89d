/*
 * Tests how the Document turns mouse clicks, held buttons, keys, window buttons, camera motion and
 * chat lines into client commands and GUI state. The DocumentInput fixture builds on
 * DocumentFixture: it registers a player class with four learnable abilities, starts the game,
 * loads a small ability table, gives the player four abilities and sets the right action to
 * fireball. Each test sets fields of gui() and the player, calls one Document method, then
 * compares the commands collected since the last check, read through sent(), or the resulting
 * window bits. Because sent() empties the command list, a test can call it just to discard
 * commands it does not check.
 */
#include "action.h"
#include "documenttestutil.h"
#include "itemlist.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

using documenttest::DocumentFixture;

namespace
{
// Parses one Ability element and hands its root element to Action::loadAbility, which adds that
// ability type to the table; TearDown clears the table again with Action::clearAbilityData.
void addAbility(const std::string& xml)
{
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    Action::loadAbility(doc.RootElement());
}

/// Code, id, action and number of a command.
std::string describe(const ClientCommand& c)
{
    // An empty action leaves two spaces between id and number, so a drop command with no action
    // reads "20 0  0".
    return std::to_string(c.m_code) + " " + std::to_string(c.m_id) + " " + c.m_action + " " +
           std::to_string(c.m_number);
}
} // namespace

// Fixture whose player owns attack, bash, fireball and toughness, but not blink, and whose right
// action is fireball.
class DocumentInput : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The class teaches "bash", "fireball" and "toughness", and "blink" from level 12.
        PlayerBasicData* fighter = new PlayerBasicData;
        fighter->m_subtype = worldtest::TEST_PLAYER_CLASS;
        fighter->m_basicAbility = "attack";
        const char* learnable[] = {"bash", "fireball", "toughness", "blink"};
        // The loop count matches the four names in learnable; slot 3 is the only one with a higher
        // required level.
        for (int i = 0; i < 4; ++i)
        {
            fighter->m_learnableAbilities[i].m_type = learnable[i];
            fighter->m_learnableAbilities[i].m_requiredLevel = i == 3 ? 12 : 1;
        }
        ObjectFactory::registerPlayer(worldtest::TEST_PLAYER_CLASS, fighter);
        // The World's data load starts the ability table afresh: abilities come after it.
        startGame();
        // Later tests use these attributes: noaction's time of 200 is the idle action, fireball
        // has no base ability and toughness is passive, so setLeftAction refuses both.
        addAbility("<Ability type=\"noaction\" time=\"200\"/>");
        addAbility("<Ability type=\"attack\" base_ability=\"attack\" target_type=\"melee\" time=\"1\"/>");
        addAbility("<Ability type=\"bash\" base_ability=\"attack\" target_type=\"melee\" time=\"1\"/>");
        addAbility("<Ability type=\"fireball\" target_type=\"ranged\" time=\"1\"/>");
        addAbility("<Ability type=\"toughness\" base_ability=\"attack\" target_type=\"passive\" time=\"1\"/>");
        // Blink is deliberately left unowned, so its tooltip in
        // AbilityTooltipsShowLevelsTimersAndUnknownNames still lists the required level.
        for (const char* ability : {"attack", "bash", "fireball", "toughness"})
            setAbility(ability, true);
        // The left button attacks, the right one casts the fireball.
        ClientCommand right(COMMAND_SET_RIGHT_ACTION);
        right.m_action = "fireball";
        // The command goes straight to the player rather than through the Document, and ASSERT_EQ
        // stops SetUp at once if the right action did not change.
        m_player->onClientCommand(right, 0);
        ASSERT_EQ(m_player->getRightAction(), "fireball");
    }

    void TearDown() override
    {
        // Ability data is cleared before the base fixture tears down, and item factory data is
        // cleaned up last.
        Action::clearAbilityData();
        DocumentFixture::TearDown();
        ItemFactory::cleanup();
    }

    /// Gives the local player the ability or takes it away.
    void setAbility(const std::string& ability, bool owned)
    {
        // Owning means having any entry in the base attribute map; a default CreatureAbility is
        // enough.
        if (owned)
            m_player->getBaseAttr().m_abilities[ability] = CreatureAbility();
        else
            m_player->getBaseAttr().m_abilities.erase(ability);
        // Recalculates after every change so the player's derived attributes reflect the added or
        // removed ability.
        m_player->recalcAttributes();
    }

    /// The commands sent since the last call, described.
    std::vector<std::string> sent()
    {
        std::vector<std::string> result;
        for (const ClientCommand& c : commands())
            result.push_back(describe(c));
        // Clearing here means each call returns only the commands sent after the previous call.
        commands().clear();
        return result;
    }
};

TEST_F(DocumentInput, LeftClicksWalkAttackTakeOrReadDialogue)
{
    struct Case
    {
        int hovered; // -1: the player itself
        int item;
        bool shift;
        int dialogue;
        std::string expected;
    };
    // Expected results: a click on nothing or on the own figure attacks id 0; a hovered creature
    // becomes the target, and shift turns code 0 into 1; a hovered item gives take_item unless a
    // creature is hovered too; an open dialogue sends only code 50.
    const Case cases[] = {
        {0, 0, false, 0, "0 0 attack 0"},       {77, 0, false, 0, "0 77 attack 0"},
        {77, 0, true, 0, "1 77 attack 0"},      {-1, 0, false, 0, "0 0 attack 0"},
        {-1, 55, false, 0, "0 55 take_item 0"}, {0, 55, false, 0, "0 55 take_item 0"},
        {77, 55, false, 0, "0 77 attack 0"},    {77, 55, false, 9, "50 0  0"},
    };
    for (const Case& c : cases)
    {
        // -1 stands for the player's own id, which still yields target id 0 in the command.
        gui().hoveredObject = c.hovered == -1 ? m_player->getId() : c.hovered;
        gui().hoveredItem = c.item;
        gui().shiftHeld = c.shift;
        // Set before each click to check that a left click releases the right button.
        gui().rightButtonHeld = true;
        gui().groundPosition = Vector(1, 1);
        m_player->setDialogueId(c.dialogue);
        m_document->onLeftMouseButtonClick(12, 34);
        ASSERT_EQ(sent(), std::vector<std::string>{c.expected}) << c.expected;
        // These checks cover the non-dialogue cases only: the click stores the ground point, drops
        // the right hold and keeps the hovered object as the held target, even the own figure.
        if (c.dialogue == 0)
        {
            // Zero because sent() has already emptied the list.
            EXPECT_EQ(commands().size(), 0u);
            EXPECT_EQ(gui().groundPosition, Vector(12, 34));
            EXPECT_FALSE(gui().rightButtonHeld);
            EXPECT_EQ(gui().clickTarget, gui().hoveredObject);
        }
        else
            EXPECT_EQ(gui().groundPosition, Vector(1, 1));
    }
    // The goal of a click is the ground point.
    m_player->setDialogueId(0);
    // The gui fields left over from the last case (creature 77, item 55) make this an attack on 77
    // whose goal is the clicked point (5, 6).
    m_document->onLeftMouseButtonClick(5, 6);
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].m_goal, Vector(5, 6));
}

TEST_F(DocumentInput, RightClicksKeepTheOwnFigureAndIgnoreDialogues)
{
    gui().hoveredObject = m_player->getId();
    gui().hoveredItem = 55;
    gui().leftButtonHeld = true;
    m_player->setDialogueId(9);
    // The own figure is hovered and a dialogue is open, yet the right click still casts.
    m_document->onRightMouseButtonClick(3, 4);
    // The command carries the player's own id and the right action set in SetUp, and ignores the
    // hovered item 55.
    EXPECT_EQ(sent(), std::vector<std::string>{"2 " + std::to_string(m_player->getId()) + " fireball 0"});
    EXPECT_FALSE(gui().leftButtonHeld);
    EXPECT_EQ(gui().groundPosition, Vector(3, 4));
}

TEST_F(DocumentInput, HeldButtonsRepeatAfter40MsIdleAnd200MsActing)
{
    struct Case
    {
        bool left;
        std::string action;
        float first;  // no repetition yet
        float second; // reaches the interval
        std::string expected;
    };
    // The first step stays half a millisecond under the interval, 39.5 when the action is noaction
    // and 199.5 otherwise; the second adds 0.5 and reaches it exactly, so one repetition goes out.
    const Case cases[] = {
        {true, "noaction", 39.5f, 0.5f, "0 88 attack 0"},
        {true, "bash", 199.5f, 0.5f, "0 88 attack 0"},
        {false, "noaction", 39.5f, 0.5f, "2 88 fireball 0"},
        {false, "fireball", 199.5f, 0.5f, "2 88 fireball 0"},
    };
    for (const Case& c : cases)
    {
        // Exactly one button is held per case, and both hold times start from zero.
        gui().leftButtonHeld = c.left;
        gui().rightButtonHeld = !c.left;
        gui().leftButtonHoldTime = 0;
        gui().rightButtonHoldTime = 0;
        gui().clickTarget = 88;
        gui().groundPosition = Vector(7, 8);
        // The current action type picks the interval: the test expects 40 ms for noaction and 200
        // ms for bash or fireball.
        m_player->getAction().m_type = c.action;
        m_document->updateContent(c.first);
        EXPECT_TRUE(sent().empty()) << c.expected << " " << c.action;
        m_document->updateContent(c.second);
        EXPECT_EQ(sent(), std::vector<std::string>{c.expected}) << c.action;
        // After a repetition the held button's time starts again from zero, and the idle button's
        // time stays zero.
        EXPECT_EQ(c.left ? gui().leftButtonHoldTime : gui().rightButtonHoldTime, 0);
        EXPECT_EQ(c.left ? gui().rightButtonHoldTime : gui().leftButtonHoldTime, 0);
    }
    // The held goal follows the ground position.
    gui().leftButtonHeld = true;
    gui().rightButtonHeld = false;
    gui().groundPosition = Vector(9, 9);
    // The action is still fireball from the last case, so 200 ms reaches the interval; the goal is
    // read from the current ground position, not the one stored at the click.
    m_document->updateContent(200);
    ASSERT_FALSE(commands().empty());
    EXPECT_EQ(commands().back().m_goal, Vector(9, 9));

    // Each click lets only its own button repeat.
    m_document->onRightMouseButtonClick(1, 1);
    EXPECT_FALSE(gui().leftButtonHeld);
}

TEST_F(DocumentInput, AButtonHeldAfterAPressOnAnItemRepeatsItsPickupWhileTheItemLiesThere)
{
    Item* gold = ItemFactory::createGold(30);
    ASSERT_TRUE(m_region->dropItem(gold, 12, 10));
    // Expected pickup command: code 0 with the gold's id, for example "0 17 take_item 0" if the
    // gold had id 17.
    const std::string take = "0 " + std::to_string(gold->m_id) + " take_item 0";
    gui().hoveredObject = 0;
    gui().hoveredItem = gold->m_id;
    // The press on the item remembers it as the held pickup goal.
    m_document->onLeftMouseButtonClick(12, 10);
    EXPECT_EQ(sent(), std::vector<std::string>{take});

    // The button stays down while the hero walks there (the pointer no longer picks while it is down).
    gui().leftButtonHeld = true;
    // The item is no longer hovered, so the repetition has to come from the remembered item.
    gui().hoveredItem = 0;
    m_player->getAction().m_type = "walk";
    // The action is walk rather than noaction, so 200 ms is the interval.
    m_document->updateContent(200);
    EXPECT_EQ(sent(), std::vector<std::string>{take});

    // Once the item is gone the held button walks, as a press on the ground does.
    ASSERT_TRUE(m_region->deleteDropItem(gold->m_id, true));
    // With the gold deleted, hovered object 0 and click target 0, the repetition becomes a plain
    // walk, "0 0 attack 0".
    m_document->updateContent(200);
    EXPECT_EQ(sent(), std::vector<std::string>{"0 0 attack 0"});

    // A press on the ground or a right press forgets the item.
    for (bool left : {true, false})
    {
        // Each round drops fresh coins and presses on them, then presses on bare ground, left or
        // right, to check that the item is forgotten.
        Item* coins = ItemFactory::createGold(5);
        ASSERT_TRUE(m_region->dropItem(coins, 8, 10));
        gui().hoveredItem = coins->m_id;
        m_document->onLeftMouseButtonClick(8, 10);
        gui().hoveredItem = 0;
        gui().hoveredObject = 0;
        if (left)
            m_document->onLeftMouseButtonClick(9, 9);
        else
            m_document->onRightMouseButtonClick(9, 9);
        // Discards the commands of both presses; only the repetition afterwards is checked.
        sent();
        // Set again because the right press in the second round released the left hold.
        gui().leftButtonHeld = true;
        m_document->updateContent(200);
        EXPECT_EQ(sent(), std::vector<std::string>{"0 0 attack 0"}) << left;
        ASSERT_TRUE(m_region->deleteDropItem(coins->m_id, true));
    }
}

TEST_F(DocumentInput, AHeldTargetSwitchesOnlyToAHostileCreatureOnceItIsGone)
{
    World* world = World::getWorld();
    world->createFraction("wolves");
    short wolves = world->getFractionId("wolves");
    // Makes the wolves faction hostile to the player's faction, while friendly stays in faction 0.
    world->setRelation("player", "wolves", 2);
    auto* wolf = new worldtest::HitRecordingCreature(World::newObjectId(), "MONSTER", wolves);
    auto* friendly = new worldtest::HitRecordingCreature(World::newObjectId(), "MONSTER", 0);
    ASSERT_TRUE(m_region->insertObject(wolf, 20, 20));
    ASSERT_TRUE(m_region->insertObject(friendly, 30, 30));

    struct Case
    {
        int clickTarget;
        int hovered;
        int expected;
    };
    // Id 12345 belongs to no object, so it stands for a target that is gone; a target of 0 never
    // switches, not even over a hostile wolf.
    const Case cases[] = {
        {friendly->getId(), wolf->getId(), friendly->getId()}, // still there
        {12345, wolf->getId(), wolf->getId()},                 // gone: the hostile one
        {12345, friendly->getId(), 12345},                     // gone, but not hostile
        {12345, 0, 12345},
        {0, wolf->getId(), 0},
    };
    for (const Case& c : cases)
    {
        gui().clickTarget = c.clickTarget;
        gui().hoveredObject = c.hovered;
        // Only a vanished target is replaced, and only by a hovered creature of a hostile faction.
        m_document->updateHeldTarget();
        EXPECT_EQ(gui().clickTarget, c.expected) << c.clickTarget << " " << c.hovered;
    }
}

TEST_F(DocumentInput, WindowRulesForTradeDialogueCutsceneAndWaypoints)
{
    struct Case
    {
        int trade;
        int dialogue;
        bool cutscene;
        bool waypoint;
        int before;
        int after;
    };
    // In short: trade forces inventory, trade and control panel unless the save/exit window is up;
    // ending trade closes both and restores the control panel; a dialogue hides panel and
    // inventory; a cutscene keeps only save/exit; a waypoint shows the world map, which closes
    // again once it is left.
    const Case cases[] = {
        // Trading shows the inventory and the trade window beside the control panel.
        {5, 0, false, false, SHOW_SAVE_EXIT, SHOW_SAVE_EXIT | SHOW_CONTROL_PANEL},
        {5, 0, false, false, SHOW_SAVE_EXIT | SHOW_CONTROL_PANEL, SHOW_SAVE_EXIT | SHOW_CONTROL_PANEL},
        {5, 0, false, false, SHOW_CONTROL_PANEL | SHOW_CHAR_INFO, SHOW_INVENTORY | SHOW_TRADE | SHOW_CONTROL_PANEL},
        {5, 0, false, false, SHOW_INVENTORY | SHOW_TRADE | SHOW_CONTROL_PANEL,
         SHOW_INVENTORY | SHOW_TRADE | SHOW_CONTROL_PANEL},
        {0, 0, false, false, SHOW_INVENTORY | SHOW_TRADE | SHOW_CHAT_LINE, SHOW_CONTROL_PANEL | SHOW_CHAT_LINE},
        {0, 9, false, false, SHOW_INVENTORY | SHOW_CHAT_LINE | SHOW_CONTROL_PANEL, SHOW_CHAT_LINE},
        {0, 9, false, false, SHOW_DIALOGUE_QUESTION, SHOW_DIALOGUE_QUESTION},
        {5, 9, false, false, SHOW_CONTROL_PANEL, SHOW_INVENTORY | SHOW_TRADE | SHOW_CONTROL_PANEL},
        {0, 0, true, false, SHOW_MINIMAP | SHOW_SAVE_EXIT | SHOW_CONTROL_PANEL, SHOW_SAVE_EXIT},
        {0, 0, false, false, SHOW_MINIMAP, SHOW_MINIMAP | SHOW_CONTROL_PANEL},
        {0, 0, false, true, SHOW_CONTROL_PANEL, SHOW_WORLDMAP},
        {0, 0, false, true, SHOW_WORLDMAP | SHOW_CONTROL_PANEL, SHOW_WORLDMAP | SHOW_CONTROL_PANEL},
        {0, 0, false, false, SHOW_WORLDMAP | SHOW_INVENTORY, SHOW_INVENTORY | SHOW_CONTROL_PANEL},
    };
    for (const Case& c : cases)
    {
        m_player->setTradePartner(c.trade);
        m_player->setDialogueId(c.dialogue);
        m_region->setCutsceneMode(c.cutscene);
        m_player->setUsingWaypoint(c.waypoint);
        gui().shownWindows = c.before;
        gui().changeFlags = 0;
        // A single 1 ms update applies all these rules.
        m_document->updateContent(1);
        EXPECT_EQ(gui().shownWindows, c.after) << std::hex << c.before;
        // The change flag is set only when the window bits actually change, so a case whose state
        // already matches leaves changeFlags at 0.
        EXPECT_EQ(gui().changeFlags, c.before == c.after ? 0 : GUI_CHANGE_SHOWN_WINDOWS) << std::hex << c.before;
    }
    // Leaves the region outside cutscene mode for the rest of the test.
    m_region->setCutsceneMode(false);
}

TEST_F(DocumentInput, WindowTogglesCloseTheirNeighboursAndRefuseWhileBusy)
{
    struct Case
    {
        void (Document::*toggle)();
        int before;
        int after;
    };
    // Character, party and quest info exclude each other, and pressing an open one closes it;
    // inventory closes the skill tree; trade, dialogue question and save/exit block every toggle
    // except the chat line.
    const Case cases[] = {
        {&Document::onButtonCharInfoClicked, SHOW_PARTY_INFO | SHOW_QUEST_INFO, SHOW_CHAR_INFO},
        {&Document::onButtonCharInfoClicked, SHOW_CHAR_INFO | SHOW_PARTY_INFO, SHOW_PARTY_INFO},
        {&Document::onButtonPartyClicked, SHOW_CHAR_INFO | SHOW_QUEST_INFO, SHOW_PARTY_INFO},
        {&Document::onButtonQuestInfoClicked, SHOW_CHAR_INFO | SHOW_PARTY_INFO, SHOW_QUEST_INFO},
        {&Document::onButtonInventoryClicked, SHOW_SKILLTREE, SHOW_INVENTORY},
        {&Document::onButtonMinimapClicked, SHOW_MINIMAP, 0},
        {&Document::onButtonOpenChatClicked, 0, SHOW_CHAT_LINE},
        // Busy: only the chat line toggles.
        {&Document::onButtonInventoryClicked, SHOW_TRADE, SHOW_TRADE},
        {&Document::onButtonInventoryClicked, SHOW_DIALOGUE_QUESTION, SHOW_DIALOGUE_QUESTION},
        {&Document::onButtonMinimapClicked, SHOW_SAVE_EXIT, SHOW_SAVE_EXIT},
        {&Document::onButtonOpenChatClicked, SHOW_SAVE_EXIT, SHOW_SAVE_EXIT | SHOW_CHAT_LINE},
    };
    for (const Case& c : cases)
    {
        gui().shownWindows = c.before;
        gui().changeFlags = 0;
        (m_document.get()->*c.toggle)();
        EXPECT_EQ(gui().shownWindows, c.after) << std::hex << c.before;
        EXPECT_EQ(gui().changeFlags, c.before == c.after ? 0 : GUI_CHANGE_SHOWN_WINDOWS) << std::hex << c.before;
    }

    gui().shownWindows = 0;
    // Opening the skill tree with both flags sets the right slot and alternate slot; the second
    // click clears both.
    m_document->onButtonSkilltreeClicked(true, true);
    EXPECT_TRUE(gui().skilltreeRightSlot && gui().skilltreeAlternateSlot);
    m_document->onButtonSkilltreeClicked(true, true);
    EXPECT_FALSE(gui().skilltreeRightSlot || gui().skilltreeAlternateSlot);

    // A dialogue of the player's region, a cutscene and a game that does not run refuse too.
    gui().shownWindows = 0;
    // canToggleWindows follows cutscene mode and the game state, independent of the shown windows.
    m_region->setCutsceneMode(true);
    EXPECT_FALSE(m_document->canToggleWindows());
    m_region->setCutsceneMode(false);
    EXPECT_TRUE(m_document->canToggleWindows());
    m_document->setGameState(GAME_STATE_NONE);
    EXPECT_FALSE(m_document->canToggleWindows());
    // On the main menu the options button opens options even though the game state is
    // GAME_STATE_NONE.
    gui().sheet = GuiState::MAIN_MENU;
    m_document->onButtonOptionsClicked();
    EXPECT_EQ(gui().shownWindows, SHOW_OPTIONS);
    gui().sheet = GuiState::GAME_SCREEN;
    // On the game screen with no running game, the options bits stay as they are.
    m_document->onButtonOptionsClicked();
    EXPECT_EQ(gui().shownWindows, SHOW_OPTIONS);

    // Closing the inventory drops the cursor item.
    m_document->setGameState(GAME_STATE_RUNNING);
    // A dagger put in the cursor slot makes hasCursorItem true for the inventory close below.
    worldtest::registerSmallWeapon("dagger", 10);
    Item* dagger = ItemFactory::createItem(ITEM_WEAPON, "dagger", 0, 0, 0);
    m_player->getEquipement()->swapItem(dagger, Equipement::CURSOR_ITEM);
    ASSERT_TRUE(m_player->hasCursorItem());
    gui().shownWindows = SHOW_INVENTORY;
    m_document->onButtonInventoryClicked();
    // Closing the inventory sends the drop command, code 20 with id 0, as onDropCursorItem does.
    EXPECT_EQ(sent(), std::vector<std::string>{"20 0  0"});
}

TEST_F(DocumentInput, CommandSendersFillOnlyTheirFields)
{
    struct Case
    {
        std::function<void(Document&)> call;
        std::string expected;
    };
    // An empty expected string means the call must send nothing. Paired codes show how fields
    // split the meaning: onDropCursorItem sends 20 with id 0, while onDropGold(250) sends 20 with
    // id 1 and number 250.
    const Case cases[] = {
        {[](Document& d) { d.onTakeItem(41); }, "0 41 take_item 0"},
        {[](Document& d) { d.onButtonSaveExitConfirm(); }, "3 0  0"},
        {[](Document& d) { d.onItemLeftClick(-2); }, "8 -2  0"},
        {[](Document& d) { d.onItemRightClick(3500); }, "9 3500  0"},
        {[](Document& d) { d.onSwapEquip(); }, "10 0  0"},
        {[](Document& d) { d.onIncreaseAttribute(3); }, "13 3  0"},
        {[](Document& d) { d.onLearnAbility("bash"); }, "14 0 bash 0"},
        {[](Document& d) { d.onSwapRightAction(); }, "16 0  0"},
        {[](Document& d) { d.onDropCursorItem(); }, "20 0  0"},
        {[](Document& d) { d.onDropGold(250); }, "20 1  250"},
        {[](Document& d) { d.onAnswerClicked(-1); }, "21 -1 speak_answer 0"},
        {[](Document& d) { d.onButtonPartyAccept(7); }, "30 7  0"},
        {[](Document& d) { d.onButtonPartyReject(7); }, "31 7  0"},
        {[](Document& d) { d.onButtonPartyApply(7); }, "32 7  0"},
        {[](Document& d) { d.onButtonKickMember(7); }, "33 7  0"},
        {[](Document& d) { d.onButtonPartyPeace(7); }, "34 7  0"},
        {[](Document& d) { d.onButtonPartyWar(7); }, "35 7  0"},
        {[](Document& d) { d.onButtonPartyLeave(); }, "36 0  0"},
        {[](Document& d) { d.onTradeItemLeftClick(12); }, "37 12  0"},
        {[](Document& d) { d.onTradeItemRightClick(12); }, "38 12  0"},
        {[](Document& d) { d.onButtonCloseTrade(); }, "39 0  0"},
        {[](Document& d) { d.onTradeWindowClick(); }, "40 0  0"},
        {[](Document& d) { d.onButtonSkipDialogue(true); }, "50 -1  0"},
        {[](Document& d) { d.onButtonSkipDialogue(false); }, "50 0  0"},
        {[](Document& d) { d.onDebugCommand(4); }, "100 4  0"},
        {[](Document& d) { d.setLeftAction("bash"); }, "6 0 bash 0"},
        {[](Document& d) { d.setLeftAction("fireball"); }, ""},  // no base ability
        {[](Document& d) { d.setLeftAction("toughness"); }, ""}, // passive
        {[](Document& d) { d.setRightAction("fireball"); }, "7 0 fireball 0"},
        {[](Document& d) { d.setRightAction("toughness"); }, ""},
        {[](Document& d) { d.setRightAction("unknown"); }, ""},
        {[](Document& d) { d.onWaypointTravel(3); }, ""}, // not at a waypoint
    };
    for (const Case& c : cases)
    {
        // Every case runs against the same player, so the commands of earlier cases must not
        // change the result of later ones.
        c.call(*m_document);
        std::vector<std::string> expected;
        // An empty description becomes an empty vector, so "send nothing" compares against no
        // commands at all.
        if (!c.expected.empty())
            expected.push_back(c.expected);
        EXPECT_EQ(sent(), expected) << c.expected;
    }
    // With the alternate skill tree slot set, setRightAction sends code 15 instead of 7.
    gui().skilltreeAlternateSlot = true;
    m_document->setRightAction("fireball");
    m_player->setUsingWaypoint(true);
    // Only while the player uses a waypoint does travel send code 45 with the waypoint number.
    m_document->onWaypointTravel(3);
    EXPECT_EQ(sent(), (std::vector<std::string>{"15 0 fireball 0", "45 3  0"}));

    // Without a World nothing is sent and nothing breaks.
    m_player = nullptr;
    World::deleteWorld();
    for (const Case& c : cases)
        c.call(*m_document);
}

TEST_F(DocumentInput, KeysRunTheirTargets)
{
    Options& options = Options::getInstance();
    // These bindings go through the Options instance, while the installShortkey calls below bind
    // in the Document itself.
    options.setShortkey(23, SHORTKEY_INVENTORY);
    options.setShortkey(17, SHORTKEY_SWAP_EQUIP);
    options.setShortkey(15, SHORTKEY_SWAP_RIGHT_ACTION);
    options.setShortkey(56, SHORTKEY_ITEM_LABELS);
    options.setShortkey(28, SHORTKEY_OPEN_CHAT);
    options.setShortkey(59, SHORTKEY_BELT + 2);
    // Ability targets count from their base over the class's learnable list: the left ability
    // offset 0 is bash, and right ability offset 1 is fireball.
    m_document->installShortkey(60, SHORTKEY_LEFT_ABILITY);
    m_document->installShortkey(61, SHORTKEY_RIGHT_ABILITY + 1);
    m_document->installShortkey(62, SHORTKEY_DEBUG + 3);
    m_document->installShortkey(63, SHORTKEY_RIGHT_ABILITY + 7); // no such learnable ability
    m_document->installShortkey(64, 700);

    struct Case
    {
        int key;
        bool bound;
        std::vector<std::string> commands;
    };
    // The belt binding at offset 2 sends an item right click on 3502, two above the 3500 used in
    // CommandSendersFillOnlyTheirFields. Key 63 is bound but sends nothing because learnable slot
    // 7 is empty; keys 64 and 99 report unbound.
    const Case cases[] = {
        {17, true, {"10 0  0"}},
        {15, true, {"16 0  0"}},
        {59, true, {"9 3502  0"}},
        {60, true, {"6 0 bash 0"}},
        {61, true, {"7 0 fireball 0"}},
        {62, true, {"100 3  0"}},
        {63, true, {}},
        {64, false, {}},
        {99, false, {}},
    };
    for (const Case& c : cases)
    {
        // onKeyPress returns whether the key is bound, not whether anything was sent.
        EXPECT_EQ(m_document->onKeyPress(c.key), c.bound) << c.key;
        EXPECT_EQ(sent(), c.commands) << c.key;
    }

    // The inventory key opens the inventory beside the control panel.
    gui().shownWindows = SHOW_CONTROL_PANEL;
    EXPECT_TRUE(m_document->onKeyPress(23));
    EXPECT_EQ(gui().shownWindows, SHOW_CONTROL_PANEL | SHOW_INVENTORY);
    gui().shownWindows = SHOW_TRADE;
    // Returns true even though the trade window blocks the toggle.
    EXPECT_TRUE(m_document->onKeyPress(23)); // bound, though the toggle is refused
    EXPECT_EQ(gui().shownWindows, SHOW_TRADE);

    // Pressing the open-chat key twice leaves the chat line open, because this key only opens it.
    EXPECT_TRUE(m_document->onKeyPress(28));
    EXPECT_TRUE(m_document->onKeyPress(28));
    EXPECT_EQ(gui().shownWindows, SHOW_TRADE | SHOW_CHAT_LINE);

    // Item labels stay on only while their own key is held; releasing another key does not turn
    // them off.
    EXPECT_TRUE(m_document->onKeyPress(56));
    EXPECT_TRUE(gui().showItemLabels);
    EXPECT_TRUE(m_document->onKeyRelease(23));
    EXPECT_TRUE(gui().showItemLabels);
    EXPECT_TRUE(m_document->onKeyRelease(56));
    EXPECT_FALSE(gui().showItemLabels);
}

TEST_F(DocumentInput, EscapeClosesWhatIsOpenOrAsksToLeave)
{
    struct Case
    {
        int state;
        int before;
        int after;
        std::vector<std::string> commands;
        int gameState;
    };
    // Key 1 acts as escape. It first closes the world map, the inventory or a start-screen window;
    // trade and dialogue are answered by a command; with nothing left to close it shows save/exit,
    // and from the start menu it ends the game.
    const Case cases[] = {
        {GAME_STATE_RUNNING, SHOW_CONTROL_PANEL, SHOW_SAVE_EXIT, {}, GAME_STATE_RUNNING},
        {GAME_STATE_RUNNING, 0, SHOW_SAVE_EXIT, {}, GAME_STATE_RUNNING},
        {GAME_STATE_NONE, SHOW_START_MENU, SHOW_SAVE_EXIT, {}, GAME_STATE_QUIT},
        {GAME_STATE_RUNNING, SHOW_WORLDMAP | SHOW_INVENTORY, SHOW_INVENTORY, {}, GAME_STATE_RUNNING},
        {GAME_STATE_RUNNING, SHOW_TRADE | SHOW_INVENTORY, SHOW_TRADE | SHOW_INVENTORY, {"39 0  0"}, GAME_STATE_RUNNING},
        {GAME_STATE_RUNNING, SHOW_DIALOGUE_QUESTION, SHOW_DIALOGUE_QUESTION, {"21 -1 speak_answer 0"}, 3},
        {GAME_STATE_RUNNING, SHOW_INVENTORY | SHOW_CONTROL_PANEL, SHOW_CONTROL_PANEL, {}, GAME_STATE_RUNNING},
        {GAME_STATE_NONE, SHOW_CHAR_CREATE, SHOW_START_MENU, {}, GAME_STATE_NONE},
        {GAME_STATE_NONE, SHOW_JOIN_GAME | SHOW_OPTIONS, SHOW_START_MENU, {}, GAME_STATE_NONE},
        // The options and the credits of the start screen close to the start menu.
        {GAME_STATE_NONE, SHOW_START_MENU | SHOW_OPTIONS, SHOW_START_MENU, {}, GAME_STATE_NONE},
        {GAME_STATE_NONE, SHOW_CREDITS, SHOW_START_MENU, {}, GAME_STATE_NONE},
    };
    // The options file path is added to the fixture's m_files list.
    std::string options = Document::getOptionsPath();
    m_files.push_back(options);
    for (const Case& c : cases)
    {
        m_document->setGameState(c.state);
        // The sheet follows the state, so running cases use the game screen and the others the
        // main menu.
        gui().sheet = c.state == GAME_STATE_RUNNING ? GuiState::GAME_SCREEN : GuiState::MAIN_MENU;
        gui().shownWindows = c.before;
        // Escape counts as bound in every state and every window set.
        EXPECT_TRUE(m_document->onKeyPress(1)) << std::hex << c.before;
        EXPECT_EQ(gui().shownWindows, c.after) << std::hex << c.before;
        EXPECT_EQ(sent(), c.commands) << std::hex << c.before;
        EXPECT_EQ(m_document->getGameState(), c.gameState) << std::hex << c.before;
    }
}

TEST_F(DocumentInput, TheChatKeysOnTheStartMenuLeaveEscapeToQuit)
{
    Options& options = Options::getInstance();
    options.setShortkey(28, SHORTKEY_OPEN_CHAT);
    options.setShortkey(46, SHORTKEY_TOGGLE_CHAT);
    m_files.push_back(Document::getOptionsPath());
    m_document->setGameState(GAME_STATE_NONE);
    gui().sheet = GuiState::MAIN_MENU;
    gui().shownWindows = SHOW_START_MENU;
    gui().changeFlags = 0;
    // On the start menu both chat keys count as bound but change neither the windows nor the
    // change flags.
    EXPECT_TRUE(m_document->onKeyPress(28));
    EXPECT_TRUE(m_document->onKeyPress(46));
    EXPECT_EQ(gui().shownWindows, SHOW_START_MENU);
    EXPECT_EQ(gui().changeFlags, 0);
    // Escape still quits afterwards, so the chat keys left nothing open for it to close.
    EXPECT_TRUE(m_document->onKeyPress(1));
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_QUIT);
}

TEST_F(DocumentInput, BindingKeysKeepsOneKeyPerTargetAndRespectsTheOptions)
{
    // Binding target 105 to key 61 removes it from key 60, so each target has at most one key.
    m_document->installShortkey(60, 105);
    m_document->installShortkey(61, 105);
    EXPECT_EQ(m_document->getShortkeys(), (std::map<int, int>{{61, 105}}));
    // Rebinding a key replaces its old target.
    m_document->installShortkey(61, 320);
    EXPECT_EQ(m_document->getShortkeys(), (std::map<int, int>{{61, 320}}));
    // Neither call changes the map: key 2 is reserved and target 19 is already bound in the
    // options.
    m_document->installShortkey(2, 106); // reserved key
    m_document->installShortkey(62, 19); // a target the options bind
    EXPECT_EQ(m_document->getShortkeys(), (std::map<int, int>{{61, 320}}));

    // Over the skill tree an unbound key binds the hovered ability: left for derived
    // abilities, right for the right slot, passive abilities and those without a base.
    struct Case
    {
        std::string ability;
        bool rightSlot;
        int target;
    };
    // Worked examples: bash is learnable slot 0, so it binds 100 on the left and 300 on the right
    // slot; fireball in slot 1 has no base and binds 301; toughness in slot 2 is passive and binds
    // 302.
    const Case cases[] = {
        {"bash", false, 100},
        {"bash", true, 300},
        {"fireball", false, 301},
        {"toughness", false, 302},
    };
    // Key 70 is pressed again in each case, and each press replaces its earlier binding.
    for (const Case& c : cases)
    {
        gui().shownWindows = SHOW_SKILLTREE;
        gui().hoveredAbility = c.ability;
        gui().skilltreeRightSlot = c.rightSlot;
        EXPECT_TRUE(m_document->onKeyPress(70)) << c.ability;
        EXPECT_EQ(m_document->getShortkeys().at(70), c.target) << c.ability;
    }
    // Neither an ability the player lacks nor one its class does not teach.
    setAbility("bash", false);
    gui().hoveredAbility = "bash";
    EXPECT_FALSE(m_document->onKeyPress(71));
    // Attack is owned but not in the class's learnable list, so it binds nothing either.
    gui().hoveredAbility = "attack";
    EXPECT_FALSE(m_document->onKeyPress(71));
    EXPECT_EQ(m_document->getShortkeys().count(71), 0u);
}

TEST_F(DocumentInput, TheCameraTurnsOnlyWithTheMiddleButton)
{
    // The wheel zooms from where the camera is; the goals follow at once.
    PlayerCamera& camera = m_player->getCamera();
    // The zoom goal is computed from this current distance, here 10, which the test expects to
    // become 10.3.
    camera.m_distance = 10.0f;
    m_document->onCameraMove(10, 20, 30);
    EXPECT_FLOAT_EQ(camera.m_goalDistance, 10.3f);
    EXPECT_FLOAT_EQ(camera.m_goalPitch, 70.0f);
    EXPECT_FLOAT_EQ(camera.m_goalYaw, 270.0f);
    gui().middleButtonHeld = true;
    // The same motion with the middle button held turns the pitch and yaw goals to 80 and 265; the
    // distance goal stays 10.3 because it again starts from the unchanged current distance.
    m_document->onCameraMove(10, 20, 30);
    EXPECT_FLOAT_EQ(camera.m_goalDistance, 10.3f);
    EXPECT_FLOAT_EQ(camera.m_goalPitch, 80.0f);
    EXPECT_FLOAT_EQ(camera.m_goalYaw, 265.0f);
}

TEST_F(DocumentInput, AbilityTooltipsShowLevelsTimersAndUnknownNames)
{
    // timer_value is in milliseconds: 1500 shows as "Cast delay: 1.5 s".
    addAbility("<Ability type=\"blink\" name=\"Blink\" description=\"Jump away\" target_type=\"self\" "
               "timer_nr=\"2\" timer_value=\"1500\" time=\"1\"/>");
    EXPECT_EQ(m_document->getAbilityDescription("blink"),
              "Blink\nJump away\nRequired level: 12\nTimer 2\nCast delay: 1.5 s");
    // Once the player owns blink, the tooltip drops the required level line.
    setAbility("blink", true);
    EXPECT_EQ(m_document->getAbilityDescription("blink"), "Blink\nJump away\nTimer 2\nCast delay: 1.5 s");
    EXPECT_EQ(m_document->getAbilityDescription("nothing"), "no information on ability nothing");
    // With no World the description is the empty string, even for a known ability.
    World::deleteWorld();
    EXPECT_EQ(m_document->getAbilityDescription("blink"), "");
}

TEST_F(DocumentInput, ChatLinesGoToTheWorldAndAnEmptyOneClosesTheLine)
{
    gui().shownWindows = SHOW_CHAT_LINE | SHOW_CONTROL_PANEL;
    // The chat line and control panel stay open after a message is sent.
    m_document->sendChatMessage("hello there");
    EXPECT_EQ(gui().shownWindows, SHOW_CHAT_LINE | SHOW_CONTROL_PANEL);
    EXPECT_NE(worldtest::lastMessage(m_player).find("hello there"), std::string::npos);
    // A line longer than a chat line goes out cut.
    m_document->sendChatMessage(std::string(World::MAX_CHAT_LENGTH + 30, 'x'));
    const std::string sent = worldtest::lastMessage(m_player);
    // The last MAX_CHAT_LENGTH + 1 characters of the logged message must be one space followed by
    // exactly MAX_CHAT_LENGTH x's, so the text was cut to the limit.
    EXPECT_EQ(sent.substr(sent.size() - World::MAX_CHAT_LENGTH - 1), " " + std::string(World::MAX_CHAT_LENGTH, 'x'));
    // An empty line sends nothing and closes only the chat line, setting the shown-windows change
    // flag.
    m_document->sendChatMessage("");
    EXPECT_EQ(gui().shownWindows, SHOW_CONTROL_PANEL);
    EXPECT_EQ(gui().changeFlags, GUI_CHANGE_SHOWN_WINDOWS);
}
