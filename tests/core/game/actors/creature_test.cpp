/*
 * Unit tests of Creature built on TestCreature and CreatureFixture. They cover a new creature's
 * starting state, where names come from, trading with its price and gold bounds, how dialogue
 * speech outranks other speech, flag collection, the script triggers raised when a command ends,
 * joining a dialogue, and what the view shows as action and progress. Tests that spawn through the
 * fixture check the region's net events and the scripts' triggers. The one that registers a
 * monster type resets ObjectFactory at its end, so later tests see no registration.
 */
#include "creature.h"
#include "creaturetestutil.h"
#include "dialogue.h"
#include "gamedata.h"
#include "item.h"
#include "itemlist.h"
#include "npcdata.h"
#include "objectfactory.h"

using namespace creaturetest;

namespace
{
// Adds a trader that carries nothing else and small potion items whose price drives the trade
// tests.
class CreatureTest : public CreatureFixture
{
protected:
    /// A trader with room for small items and a price factor of 2.
    TestCreature* trader(short smallPlaces)
    {
        TestCreature* t = spawn(40, "MONSTER", 2);
        t->setEquipement(new Equipement(0, 0, smallPlaces));
        t->setTradePriceFactor(2);
        t->setRefName("smith");
        // Spawning and fitting equipment may have queued net events; clearing them lets the trade
        // tests count only the events the trade itself sends.
        m_region->getNetEvents().clear();
        return t;
    }

    static Item* smallItem(int id, int price)
    {
        // Fields are set directly: only size, type, subtype and price matter to the trade code
        // under test.
        Item* item = new Item(id);
        item->m_size = ITEM_SMALL;
        item->m_type = ITEM_POTION;
        item->m_subtype = "potion";
        item->m_price = price;
        return item;
    }
};
} // namespace

TEST_F(CreatureTest, ANewCreatureStartsIdleAndActive)
{
    TestCreature c(3, "MONSTER", 80);
    EXPECT_EQ("noaction", c.getAction().m_type);
    EXPECT_EQ(2000.0f, c.getAction().m_time);
    EXPECT_EQ("noaction", c.getCommand().m_type);
    EXPECT_EQ(GameObject::STATE_ACTIVE, c.getState());
    EXPECT_EQ(WorldObject::COLLISION_DETECTION | WorldObject::USABLE, c.getInteractionFlags());
    EXPECT_EQ(1.0f, c.getBaseAttr().m_experience);
    EXPECT_TRUE(c.canAct());
    EXPECT_EQ(0.0f, c.getTimerPercent(0));
    // Timers are read one-based: percent 2 reads slot 1, so 250 of 1000 gives 0.25, while 0 and 10
    // give 0.
    c.getTimers()[1] = 250;
    c.getTimerMaxima()[1] = 1000;
    EXPECT_EQ(0.25f, c.getTimerPercent(2));
    EXPECT_EQ(0.0f, c.getTimerPercent(10));
    // Any dialogue id makes canAct false, even with no dialogue of that id in a region.
    c.setDialogueId(4);
    EXPECT_FALSE(c.canAct());
}

TEST_F(CreatureTest, NamesComeFromTheOwnNameThenTheReferenceName)
{
    TestCreature c(3, "MONSTER");
    EXPECT_EQ("tester", c.getDisplayName());
    // Without an own name, getName falls back to the reference name in the "velmora" domain; once
    // an own name is set, getName returns it, but getDisplayName keeps the reference name.
    c.setRefName("smith");
    EXPECT_EQ("smith", c.getName().getRawText());
    EXPECT_EQ("velmora", c.getName().getDomain());
    c.setName(TranslatableString("Gorm", "velmora"));
    EXPECT_EQ("Gorm", c.getName().getRawText());
    EXPECT_EQ("smith", c.getDisplayName());
}

TEST_F(CreatureTest, ACreatureOfANamedTypeShowsTheTypesNameNotItsReferenceName)
{
    auto* data = new MonsterBasicData;
    data->m_name = TranslatableString("Gorm the smith", "velmora");
    // A name registered for the creature's type beats the reference name in getName.
    ObjectFactory::registerMonster("tester", data, true);
    TestCreature c(3, "MONSTER");
    c.setRefName("smith");
    EXPECT_EQ("Gorm the smith", c.getName().getRawText());
    EXPECT_EQ("velmora", c.getName().getDomain());
    // The scripts and the trade still find it by the reference name.
    EXPECT_EQ("smith", c.getDisplayName());
    c.setName(TranslatableString("Gorm the elder", "velmora"));
    EXPECT_EQ("Gorm the elder", c.getName().getRawText());
    // Without the reset, the registered type would give its name to the "tester" creatures of
    // later tests.
    ObjectFactory::reset();
}

TEST_F(CreatureTest, ATraderSellsAndBuysItsItemBackAtThePricePaid)
{
    TestCreature* t = trader(5);
    // The trade record of the trader's name pays little; the item sold last is bought back at the price it fetched.
    Dialogue::getNPCTrade("smith")->m_payFactor = 0.1f;
    Item* stock = smallItem(501, 30);
    short position = t->getEquipement()->insertItem(stock);
    ASSERT_NE(0, position);

    Item* bought = nullptr;
    int gold = 20;
    // The 20 gold held is short of the 30 this sale costs, so the item, the gold and the stock all
    // stay as they were.
    t->sellTradeItem(position, bought, gold);
    EXPECT_EQ(nullptr, bought);
    EXPECT_EQ(20, gold);
    EXPECT_EQ(stock, t->getEquipement()->getItem(position));

    gold = 100;
    // With 100 gold the buyer pays 30 and keeps 70, the item's price becomes 15, and a removal
    // event names the emptied slot.
    t->sellTradeItem(position, bought, gold);
    ASSERT_EQ(stock, bought);
    EXPECT_EQ(70, gold);
    EXPECT_EQ(15, bought->m_price);
    EXPECT_EQ(501, t->getLastSoldItemId());
    ASSERT_EQ(1u, m_region->getNetEvents().size());
    EXPECT_EQ(NetEvent::CREATURE_ITEM_REMOVED, m_region->getNetEvents()[0].m_type);
    EXPECT_EQ(position, m_region->getNetEvents()[0].m_data);

    // Buying back the item sold last returns exactly the 30 it fetched, 70 to 100, and sends an
    // item-set event.
    t->buyTradeItem(bought, gold);
    EXPECT_EQ(nullptr, bought);
    EXPECT_EQ(100, gold);
    ASSERT_EQ(2u, m_region->getNetEvents().size());
    EXPECT_EQ(NetEvent::CREATURE_ITEM_SET, m_region->getNetEvents()[1].m_type);

    // Any other item pays by the trade record, at least 1.
    Item* other = smallItem(502, 5);
    // 5 times the 0.1 pay factor is 0.5, raised to the floor of 1, giving 101; at 653, 50 times
    // 0.1 adds 5 to give 106.
    t->buyTradeItem(other, gold);
    EXPECT_EQ(101, gold);
    Item* dear = smallItem(505, 50);
    t->buyTradeItem(dear, gold);
    EXPECT_EQ(106, gold);

    // A trader without a trade record pays the full price.
    t->setRefName("stranger");
    Item* full = smallItem(506, 50);
    t->buyTradeItem(full, gold);
    EXPECT_EQ(156, gold);
}

TEST_F(CreatureTest, TradesAtTheHighestPriceKeepPricesAndGoldBounded)
{
    TestCreature* t = trader(5);
    // Bought back at the full price, a factor of 2 on the highest price.
    t->setRefName("stranger");
    Item* dear = smallItem(507, Item::MAX_PRICE);
    int gold = Item::MAX_GOLD - 10;
    // MAX_GOLD minus 10 plus MAX_PRICE would overflow the cap, so the gold stops at MAX_GOLD, and
    // the stored item keeps MAX_PRICE.
    t->buyTradeItem(dear, gold);
    EXPECT_EQ(Item::MAX_GOLD, gold);
    ASSERT_EQ(1u, m_region->getNetEvents().size());
    short position = static_cast<short>(m_region->getNetEvents()[0].m_data);
    ASSERT_NE(nullptr, t->getEquipement()->getItem(position));
    EXPECT_EQ(Item::MAX_PRICE, t->getEquipement()->getItem(position)->m_price);

    // Sold by a trader whose factor is tiny: the price the buyer keeps is bounded.
    t->setTradePriceFactor(0.001f);
    Item* bought = nullptr;
    // Even at a factor of 0.001 the sale costs MAX_PRICE, and the price the buyer keeps stays at
    // MAX_PRICE.
    t->sellTradeItem(position, bought, gold);
    ASSERT_NE(nullptr, bought);
    EXPECT_EQ(Item::MAX_GOLD - Item::MAX_PRICE, gold);
    EXPECT_EQ(Item::MAX_PRICE, bought->m_price);
    delete bought;
}

TEST_F(CreatureTest, ATraderWithoutRoomDropsWhatItBuys)
{
    TestCreature* t = trader(0);
    Item* offered = smallItem(503, 40);
    int gold = 0;
    // With no small slot the trader still pays the 40 and takes the item, but it is stored nowhere
    // and no net event is sent.
    t->buyTradeItem(offered, gold);
    EXPECT_EQ(nullptr, offered);
    EXPECT_EQ(40, gold);
    EXPECT_TRUE(m_region->getNetEvents().empty());

    // Without equipment nothing happens and the item stays with the caller.
    t->setEquipement(nullptr);
    Item* kept = smallItem(504, 40);
    t->buyTradeItem(kept, gold);
    EXPECT_NE(nullptr, kept);
    delete kept;
}

TEST_F(CreatureTest, DialogueSpeechIsNotReplacedByOtherSpeech)
{
    TestCreature c(3, "MONSTER");
    SpeakText dialogue;
    dialogue.m_text = TranslatableString("Listen", "velmora");
    dialogue.m_inDialogue = true;
    dialogue.m_elapsedTime = 400;
    SpeakText chat;
    chat.m_text = TranslatableString("hi", "");

    // Setting speech restarts its clock: the 400 ms already elapsed drops to 0.
    c.setSpeakText(dialogue);
    EXPECT_EQ(0.0f, c.getSpeakText().m_elapsedTime);
    // Chat cannot overwrite text marked as in dialogue; only clearSpeakText lifts that mark.
    c.setSpeakText(chat);
    EXPECT_TRUE(c.getSpeakText().textEquals("Listen"));
    c.clearSpeakText();
    EXPECT_TRUE(c.getSpeakText().isEmpty());
    EXPECT_FALSE(c.getSpeakText().m_inDialogue);
    c.setSpeakText(chat);
    EXPECT_TRUE(c.getSpeakText().textEquals("hi"));
    c.setSpeakText(dialogue);
    EXPECT_TRUE(c.getSpeakText().textEquals("Listen"));
    EXPECT_TRUE(c.getNetEventMask() & Creature::NETEVENT_SPEECH);
}

TEST_F(CreatureTest, FlagsNameStatusesBleedingAndSpecialFlags)
{
    TestCreature c(3, "MONSTER");
    c.setFlag("marked");
    c.getDynAttr().m_statusTimer[STATUS_BURNING] = 10;
    c.getDynAttr().m_hitTime = 10;
    c.getBaseAttrMod().m_specialFlags =
        BaseAttributes::FIRESWORD | BaseAttributes::CRIT_HITS | 0x8 | 0x10 | BaseAttributes::STATIC_SHIELD;
    std::set<std::string> flags = {"stale"};
    // The set passed in is replaced, not added to, so "stale" disappears; the flags come from the
    // flag set, the status timers, the hit time and the special flags.
    c.getFlags(flags);
    EXPECT_EQ((std::set<std::string>{"bleed", "burning", "critical_hits", "firesword", "marked", "static_shield"}),
              flags);
    c.clearFlags();
    c.getFlags(flags);
    // "bleed" survives clearFlags, so clearFlags does not reset the hit time.
    EXPECT_EQ(std::set<std::string>{"bleed"}, flags);
}

TEST_F(CreatureTest, FinishingAScriptCommandTellsTheScripts)
{
    TestCreature* c = spawn(3, "MONSTER", 2);
    Command patrol;
    patrol.m_type = "walk";
    patrol.m_flags = Command::REPEAT;
    c->getCommand() = patrol;
    c->setCommandTime(5000);
    c->getScriptCommands().push_back(std::make_pair(patrol, 5000.0f));
    clearTriggers();

    // A command that matches a queued script command fires command_complete, with the unit id 3,
    // success 1 and last_command 0, then all_commands_complete once the queue is empty.
    c->finishCommand(true, true);

    EXPECT_EQ((std::vector<std::string>{"command_complete", "all_commands_complete"}), triggerTypes());
    EXPECT_EQ(3, triggerNumber("command_complete", "unit"));
    EXPECT_EQ(1, triggerNumber("command_complete", "success"));
    EXPECT_EQ(0, triggerNumber("command_complete", "last_command"));
    EXPECT_TRUE(c->getScriptCommands().empty());
    EXPECT_EQ("noaction", c->getCommand().m_type);
    EXPECT_FALSE(c->hasScriptedCommand());

    // A command that no script gave ends silently.
    clearTriggers();
    c->getCommand().m_type = "attack";
    // The script queue is already empty and "attack" came from no script, so no trigger fires.
    c->finishCommand(false, true);
    EXPECT_TRUE(triggerTypes().empty());
}

TEST_F(CreatureTest, JoiningADialogueStopsWhatTheCreatureDoes)
{
    TestCreature* c = spawn(3, "MONSTER", 2);
    c->getCommand().m_type = "walk";
    c->getAction().m_type = "walk";
    c->getAction().m_elapsedTime = 40;
    c->setDialogueId(9);
    EXPECT_EQ("noaction", c->getAction().m_type);
    EXPECT_EQ("noaction", c->getCommand().m_type);
    EXPECT_TRUE(c->getNetEventMask() & Creature::NETEVENT_DIALOGUE);
    c->clearNetEventMask();
    // Setting the same id again sends no dialogue net event.
    c->setDialogueId(9);
    EXPECT_EQ(0, c->getNetEventMask());

    EXPECT_EQ(nullptr, c->getDialogue());
    Dialogue* dialogue = new Dialogue(m_region->getId(), "smith", 9);
    m_region->insertDialogue(dialogue);
    // The dialogue is found through the region by id 9 only after it is inserted there.
    EXPECT_EQ(dialogue, c->getDialogue());

    c->setTradePartner(3);
    EXPECT_EQ(c, c->getTradePartner());
    // The trade partner is looked up by id in the region: id 3 is this creature, and an unknown id
    // gives nullptr.
    c->setTradePartner(12345);
    EXPECT_EQ(nullptr, c->getTradePartner());
}

TEST_F(CreatureTest, TheViewSeesTheActionAnAnimationOrTalk)
{
    TestCreature c(3, "MONSTER");
    EXPECT_EQ("noaction", c.getActionName());
    SpeakText text;
    text.m_text = TranslatableString("hi", "");
    c.setSpeakText(text);
    // While speech is shown, the action name is "talk", and its progress comes from the speech's
    // elapsed time.
    c.getSpeakText().m_elapsedTime = 2250;
    EXPECT_EQ("talk", c.getActionName());
    EXPECT_FLOAT_EQ(0.25f, c.getActionPercent());
    // An animation outranks talk, a set action outranks the animation, and a dead state outranks
    // all of them as "die".
    c.setAnimation("wave", 400, false);
    EXPECT_EQ("wave", c.getActionName());
    Action attack("attack");
    attack.m_time = 800;
    attack.m_elapsedTime = 200;
    c.setAction(attack);
    EXPECT_EQ("attack", c.getActionName());
    EXPECT_FLOAT_EQ(0.25f, c.getActionPercent());
    attack.m_time = 0;
    // A zero action time gives 0 rather than dividing by zero.
    c.setAction(attack);
    EXPECT_EQ(0.0f, c.getActionPercent());
    c.setState(GameObject::STATE_DEAD);
    EXPECT_EQ("die", c.getActionName());
}
