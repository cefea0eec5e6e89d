#include "gamefixture.h"

#include "action.h"
#include "creature.h"
#include "datatexts.h"
#include "dialogue.h"
#include "document.h"
#include "gettext.h"
#include "guitext.h"
#include "itemfactory.h"
#include "logcapture.h"
#include "objectfactory.h"
#include "quest.h"
#include "region.h"
#include "savedlanguage.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <Ogre.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/// What the screen shows, by where it shows it: the step of the walk and the widget (or its tooltip or row).
using Texts = std::map<std::string, std::string>;

/// Widgets whose texts are names from outside the game's catalogues: the languages (each in the words the
/// options table gives it), the render system and its video modes, the keys, the savegames' files and the
/// version; and the chat, whose lines keep the language they were written in.
const char* const FOREIGN_NAMES[] = {"LanguageBox", "VideoDriverBox", "ResolutionBox",      "ShortkeyValueLabel",
                                     "ChatContent", "SaveItemRoot",   "VelmoraVersionLabel"};

/// Texts that come and go with the game's time: the conversation, and the region's name after the start.
const char* const TIMED[] = {"conversation", "about the town", "RegionInfoLabel"};

/// Every line of a shown text, without the colour tags and escapes of the GUI's markup.
std::vector<std::string> lines(const std::string& shown)
{
    std::string plain;
    for (size_t i = 0; i < shown.size(); ++i)
    {
        if (shown[i] == '\\' && i + 1 < shown.size())
            plain += shown[++i];
        else if (shown[i] == '[')
            i = std::min(shown.find(']', i), shown.size());
        else
            plain += shown[i];
    }
    std::vector<std::string> out;
    std::istringstream in(plain);
    for (std::string line; std::getline(in, line);)
    {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos)
            out.push_back(line.substr(first, line.find_last_not_of(" \t") - first + 1));
    }
    return out;
}

/// Whether the line holds a word of three letters or more.
bool hasWord(const std::string& line)
{
    int run = 0;
    for (unsigned char c : line)
    {
        run = std::isalpha(c) ? run + 1 : 0;
        if (run >= 3)
            return true;
    }
    return false;
}

/// The catalogues of a language in the game's share folder, every domain together: translation by id.
std::map<std::string, std::string> catalogues(const std::string& language)
{
    Ogre::StringVectorPtr folders = Ogre::ResourceGroupManager::getSingleton().findResourceLocation("translation", "*");
    std::map<std::string, std::string> entries;
    for (const std::string& domain : Gettext::getTextDomains())
        datatexts::readCatalogue(folders->front() + "/" + language + "/LC_MESSAGES/" + domain + ".mo", entries);
    return entries;
}

/// The walk through every window and label of the game, in the start menu and in a game, in each language.
class GameLanguagesTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        show(SHOW_CONTROL_PANEL);
        xdotool("mousemove 5 5");
    }

    void TearDown() override
    {
        // The quest taken stays with the character: a new one for the next test.
        EXPECT_TRUE(forgetCharacter());
        GameTest::TearDown();
    }

    static Player* hero() { return static_cast<Player*>(player()); }

    /// Notes the text, tooltip and rows of every visible widget below the root, under the step's name.
    static void look(const std::string& step, Texts& texts, CEGUI::Window* root = nullptr)
    {
        if (root == nullptr)
            root = CEGUI::System::getSingleton().getDefaultGUIContext().getRootWindow();
        // Tooltips are noted by the widgets that bring them.
        if (root == nullptr || !root->isEffectiveVisible() || root->getName().find("Tooltip__") == 0)
            return;
        const std::string where = step + ": " + root->getNamePath().c_str();
        if (!root->getText().empty())
            texts[where] = root->getText().c_str();
        if (!root->getTooltipText().empty())
            texts[where + " (tooltip)"] = root->getTooltipText().c_str();
        auto rows = [&](size_t count, const std::function<CEGUI::ListboxItem*(size_t)>& item)
        {
            for (size_t i = 0; i < count; ++i)
                texts[where + " row " + std::to_string(i)] = item(i)->getText().c_str();
        };
        if (auto* list = dynamic_cast<CEGUI::Listbox*>(root))
            rows(list->getItemCount(), [list](size_t i) { return list->getListboxItemFromIndex(i); });
        if (auto* combo = dynamic_cast<CEGUI::Combobox*>(root))
            rows(combo->getItemCount(), [combo](size_t i) { return combo->getListboxItemFromIndex(i); });
        for (size_t i = 0; i < root->getChildCount(); ++i)
            look(step, texts, root->getChildAtIdx(i));
    }

    /// Points the mouse at the widget and notes the tooltips it brings.
    static void hover(const std::string& step, Texts& texts, CEGUI::Window* widget)
    {
        auto [x, y] = centreOf(widget);
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
        frames(3);
        for (int i = 0; CEGUI::Window* tip = widgetregistry::find("Tooltip__" + std::to_string(i)); ++i)
        {
            if (tip->isEffectiveVisible() && !tip->getText().empty())
                texts[step + ": tooltip " + std::to_string(i) + " of " + widget->getName().c_str()] =
                    tip->getText().c_str();
        }
        xdotool("mousemove 5 5");
        frames(1);
    }

    /// Hovers the visible item slots holding an item and the skill icons below the root that the walk has
    /// not hovered yet, at most that many.
    static void hoverAll(const std::string& step, Texts& texts, CEGUI::Window* root, std::set<std::string>& hovered,
                         int most = 20)
    {
        std::vector<CEGUI::Window*> found;
        std::function<void(CEGUI::Window*)> collect = [&](CEGUI::Window* widget)
        {
            if (!widget->isEffectiveVisible())
                return;
            const std::string name = widget->getName().c_str();
            const bool item = widget->getType() == "TaharezLook/ItemSlot" && widget->isUserStringDefined("idstr") &&
                              !widget->getUserString("idstr").empty();
            if ((item || name.compare(0, 10, "SkillImage") == 0) && hovered.count(name) == 0)
                found.push_back(widget);
            for (size_t i = 0; i < widget->getChildCount(); ++i)
                collect(widget->getChildAtIdx(i));
        };
        collect(root);
        for (size_t i = 0; i < found.size() && static_cast<int>(i) < most; ++i)
        {
            hovered.insert(found[i]->getName().c_str());
            hover(step, texts, found[i]);
        }
    }

    static void click(const std::string& widget)
    {
        auto [x, y] = centreOf(widget);
        clickAt(x, y);
        frames(2);
    }

    /// The shown answer that leads to the topic.
    static CEGUI::Window* answerLabel(const std::string& topic)
    {
        const int index = answerTo(topic);
        return index < 0 ? nullptr : widgetregistry::find("AnswerLabel" + std::to_string(index));
    }

    /// Clicks the trader until the conversation runs; reads on, noting each text, until the question offers
    /// the topic, then takes it.
    static bool talk(const std::string& step, Texts& texts, const std::string& topic)
    {
        Creature* trader = creatureNamed("trader");
        if (trader == nullptr)
            return false;
        const CEGUI::Rectf bar = widgetregistry::get("DialogueLowerBar")->getUnclippedOuterRect().get();
        for (int said = 0; said < 10; ++said)
        {
            // A topic may end the conversation: the trader is clicked again.
            if (hero()->getDialogueId() == 0)
            {
                auto [x, y] = pixelOf(trader->getPosition());
                xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y - 20));
                if (!framesUntil([&] { return document()->getGuiState().hoveredObject == trader->getId(); }, 3000))
                    return false;
                look(step + " pointing at the trader", texts);
                xdotool("click 1");
                if (!framesUntil([] { return hero()->getDialogueId() != 0; }, 10000))
                    return false;
            }
            frames(3);
            look(step + " " + std::to_string(said), texts);
            if (CEGUI::Window* answer = answerLabel(topic); answer != nullptr && answer->isEffectiveVisible())
            {
                auto [x, y] = centreOf(answer);
                clickAt(x, y);
                return true;
            }
            clickAt(static_cast<int>(bar.left() + bar.getWidth() * 0.5f), static_cast<int>(bar.top() + 6));
        }
        return false;
    }

    /// Every window of a running game, the conversation with the trader and her trade window.
    static void walkGame(Texts& texts, const std::string& shots)
    {
        std::set<std::string> hovered;
        xdotool("mousemove 5 5");
        show(SHOW_CONTROL_PANEL);
        look("control panel", texts);
        hoverAll("control panel", texts, widgetregistry::get("ControlPanel"), hovered);
        const std::pair<int, const char*> windows[] = {
            {SHOW_INVENTORY, "inventory"}, {SHOW_CHAR_INFO, "character"},     {SHOW_SKILLTREE, "skill tree"},
            {SHOW_PARTY_INFO, "party"},    {SHOW_QUEST_INFO, "journal"},      {SHOW_MINIMAP, "minimap"},
            {SHOW_WORLDMAP, "world map"},  {SHOW_SAVE_EXIT, "save and exit"}, {SHOW_CHAT_LINE, "chat line"},
        };
        for (const auto& [bit, step] : windows)
        {
            show(SHOW_CONTROL_PANEL | bit);
            look(step, texts);
        }
        show(SHOW_CONTROL_PANEL | SHOW_INVENTORY);
        for (const char* tab : {"BigTabButton", "MediumTabButton", "SmallTabButton"})
        {
            click(tab);
            look(std::string("inventory ") + tab, texts);
            if (!shots.empty())
                screenshot(shots + "_inventory_" + tab);
            hoverAll(std::string("inventory ") + tab, texts, widgetregistry::get("Inventory"), hovered);
        }
        show(SHOW_CONTROL_PANEL | SHOW_SKILLTREE);
        for (int t = 0; CEGUI::Window* tab = widgetregistry::find("SkilltreeTab" + std::to_string(t)); ++t)
        {
            static_cast<CEGUI::TabControl*>(tab->getParent()->getParent())->setSelectedTab(tab->getName());
            frames(2);
            hoverAll("skill tree " + std::to_string(t), texts, widgetregistry::get("Skilltree"), hovered);
        }
        static_cast<CEGUI::TabControl*>(widgetregistry::get("SkilltreeTab0")->getParent()->getParent())
            ->setSelectedTabAtIndex(0);
        show(SHOW_CONTROL_PANEL | SHOW_QUEST_INFO);
        if (auto* quests = static_cast<CEGUI::Listbox*>(widgetregistry::find("QuestList"));
            quests != nullptr && quests->getItemCount() > 0)
        {
            quests->setItemSelectState(static_cast<size_t>(0), true);
            frames(2);
            look("journal with the quest", texts);
        }

        // The trader: her name under the mouse and in the conversation, what she says and sells.
        show(SHOW_CONTROL_PANEL);
        Creature* trader = creatureNamed("trader");
        ASSERT_NE(trader, nullptr);
        ASSERT_TRUE(region()->moveObject(hero(), trader->getPosition().m_x + 1.5f, trader->getPosition().m_y));
        frames(5);
        ASSERT_TRUE(talk("conversation", texts, "about_town"));
        if (!shots.empty())
            screenshot(shots + "_conversation");
        ASSERT_TRUE(talk("about the town", texts, "trade"));
        ASSERT_TRUE(framesUntil([] { return widgetregistry::get("TradeWindow")->isEffectiveVisible(); }, 10000));
        frames(3);
        look("trade", texts);
        // A few of her goods: their names are the data check's, the tooltips' lines are the same for all.
        hoverAll("trade", texts, widgetregistry::get("TradeWindow"), hovered, 3);
        if (!shots.empty())
            screenshot(shots + "_trade");
        click("TradeCloseButton");
        ASSERT_TRUE(framesUntil([] { return hero()->getDialogueId() == 0 && hero()->getTradePartner() == nullptr; }));
        show(SHOW_CONTROL_PANEL);
    }

    /// Every tab of the options window.
    static void walkOptions(const std::string& step, Texts& texts, const std::string& shots)
    {
        auto* tabs = static_cast<CEGUI::TabControl*>(widgetregistry::get("OptionsWindowTab"));
        for (size_t i = 0; i < tabs->getTabCount(); ++i)
        {
            tabs->setSelectedTabAtIndex(i);
            frames(2);
            look(step + " " + std::to_string(i), texts);
            if (!shots.empty())
                screenshot(shots + "_options_" + std::to_string(i));
        }
        tabs->setSelectedTabAtIndex(0);
    }

    /// The start menu and its windows (the options are the same window in the game).
    static void walkStartMenu(Texts& texts, const std::string& shots)
    {
        show(SHOW_START_MENU);
        look("start menu", texts);
        show(SHOW_CHAR_CREATE);
        auto* classes = static_cast<CEGUI::Listbox*>(widgetregistry::get("ClassList"));
        for (size_t i = 0; i < classes->getItemCount(); ++i)
        {
            classes->clearAllSelections();
            classes->setItemSelectState(i, true);
            frames(2);
            look("character creation " + std::to_string(i), texts);
        }
        if (!shots.empty())
            screenshot(shots + "_character_creation");
        // Choosing a class made a new character: the one of the savegame again.
        document()->setSaveFile(std::string(CHARACTER) + ".sav");
        const std::pair<int, const char*> windows[] = {
            {SHOW_START_MENU | SHOW_HOST_GAME, "host"},
            {SHOW_START_MENU | SHOW_JOIN_GAME, "join"},
            {SHOW_CREDITS, "credits"},
        };
        for (const auto& [bits, step] : windows)
        {
            show(bits);
            look(step, texts);
        }
        show(SHOW_START_MENU | SHOW_OPTIONS);
        walkOptions("options", texts, shots);
        show(SHOW_START_MENU);
    }

    /// Chooses the language's row in the options window with the mouse, over the windows shown.
    static void choose(int shownWindows, size_t row)
    {
        show(shownWindows | SHOW_OPTIONS);
        showOptionsTab("OptionsMisc");
        chooseRow("LanguageBox", row);
        show(shownWindows);
    }

    /// The names the game's data and scripts use as keys, which no screen shows.
    static std::set<std::string> internalNames()
    {
        std::set<std::string> names;
        for (const auto& entry : ObjectFactory::getMonsterDataMap())
            names.insert(entry.first);
        for (const auto& [key, data] : ObjectFactory::getPlayerClasses())
        {
            names.insert(key);
            std::list<PlayerLook> looks;
            ObjectFactory::getPlayerLooks(key, looks);
            for (const PlayerLook& look : looks)
                names.insert(look.m_name);
        }
        for (const auto& entry : ItemFactory::getItemData())
            names.insert(entry.first);
        for (const auto& entry : Action::getAbilityTable())
            names.insert(entry.first);
        for (const auto& entry : world()->getRegionIds())
            names.insert(entry.first);
        for (const auto& entry : world()->getQuests())
            names.insert(entry.first);
        for (const auto& [id, object] : region()->getAllObjects())
            if (auto* creature = dynamic_cast<Creature*>(object);
                creature != nullptr && !creature->getRefName().empty())
                names.insert(creature->getRefName());
        // The catalogues' keys: ids whose English text is another one.
        for (const auto& [id, english] : catalogues("en"))
            if (english != id)
                names.insert(id);
        return names;
    }

    static bool foreign(const std::string& where)
    {
        for (const char* name : FOREIGN_NAMES)
            if (where.find(name) != std::string::npos)
                return true;
        return false;
    }

    static bool timed(const std::string& where)
    {
        for (const char* part : TIMED)
            if (where.find(part) != std::string::npos)
                return true;
        return false;
    }
};
} // namespace

TEST_F(GameLanguagesTest, NoMessageIdOrInternalNameShowsInTheCLocaleInEnglishInGermanOrInItalian)
{
    SavedLanguage saved;
    // The quest taken first, so that the journal shows it in every language.
    {
        Texts ignored;
        Creature* trader = creatureNamed("trader");
        ASSERT_NE(trader, nullptr);
        ASSERT_TRUE(region()->moveObject(hero(), trader->getPosition().m_x + 1.5f, trader->getPosition().m_y));
        frames(5);
        ASSERT_TRUE(talk("", ignored, "goblins_ask"));
        ASSERT_TRUE(talk("", ignored, "goblins_accept"));
        ASSERT_TRUE(framesUntil([] { return world()->getQuest("goblins")->getState() == 1; }, 10000));
        // The trader's thanks read, the conversation ends.
        const CEGUI::Rectf bar = widgetregistry::get("DialogueLowerBar")->getUnclippedOuterRect().get();
        for (int i = 0; i < 10 && hero()->getDialogueId() != 0; ++i)
        {
            clickAt(static_cast<int>(bar.left() + bar.getWidth() * 0.5f), static_cast<int>(bar.top() + 6));
            framesUntil([] { return hero()->getDialogueId() == 0; }, 1000);
        }
        ASSERT_EQ(hero()->getDialogueId(), 0);
    }

    // The system's language, English, German and Italian, which has no catalogue: each chosen in the options
    // window (its row there), the start menu in each, then the game in each.
    SavedLanguage::setSystemLanguage("C.UTF-8");
    const std::pair<size_t, const char*> languages[] = {
        {0, ""}, {2, ""}, {1, "languages_german"}, {4, "languages_italian"}};
    Texts walks[std::size(languages)];
    LogCapture log(LOGLEVEL_DEBUG);
    ASSERT_TRUE(endGame());
    for (size_t i = 0; i < std::size(languages); ++i)
    {
        choose(SHOW_START_MENU, languages[i].first);
        walkStartMenu(walks[i], languages[i].second);
    }
    // The game starts in Italian: the region's name shows on arrival.
    ASSERT_TRUE(startGame());
    ASSERT_TRUE(framesUntil([] { return widgetregistry::get("RegionInfoLabel")->isEffectiveVisible(); }, 10000));
    frames(2);
    walks[3]["arrival: RegionInfoLabel"] = widgetregistry::get("RegionInfoLabel")->getText().c_str();
    screenshot("languages_italian_arrival");
    for (size_t i = 0; i < std::size(languages); ++i)
    {
        choose(SHOW_CONTROL_PANEL, languages[i].first);
        walkGame(walks[i], languages[i].second);
    }
    const Texts& system = walks[0];
    const Texts& english = walks[1];
    const Texts& german = walks[2];
    const Texts& italian = walks[3];
    const std::string logged = log.text();

    // The system's language without a catalogue of its own is English, and so is Italian (but for the name
    // of the language chosen).
    for (const auto& [where, shown] : english)
    {
        if (!timed(where) && where.find("LanguageBox") == std::string::npos)
        {
            EXPECT_EQ(system.count(where) != 0 ? system.at(where) : "(nothing)", shown) << where;
            EXPECT_EQ(italian.count(where) != 0 ? italian.at(where) : "(nothing)", shown) << where;
        }
    }
    EXPECT_EQ(italian.at("arrival: RegionInfoLabel"), "Elmfield");

    const std::set<std::string> names = internalNames();
    const std::map<std::string, std::string> germanEntries = catalogues("de");
    std::set<std::string> germanTexts;
    for (const auto& entry : germanEntries)
        germanTexts.insert(entry.second);
    germanTexts.insert(CHARACTER);
    std::ostringstream ids;
    std::ostringstream leftInEnglish;
    for (const Texts* texts : {&english, &german, &italian})
    {
        for (const auto& [where, shown] : *texts)
            for (const std::string& line : lines(shown))
                if (names.count(line) != 0)
                    ids << "\n  " << where << ": " << line;
    }
    for (const auto& [where, shown] : german)
    {
        auto same = english.find(where);
        if (same == english.end() || foreign(where))
            continue;
        const std::vector<std::string> englishLines = lines(same->second);
        for (const std::string& line : lines(shown))
            if (hasWord(line) && germanTexts.count(line) == 0 &&
                std::find(englishLines.begin(), englishLines.end(), line) != englishLines.end())
                leftInEnglish << "\n  " << where << ": " << line;
    }
    EXPECT_EQ(ids.str(), "") << "ids and internal names on the screen";
    EXPECT_EQ(leftInEnglish.str(), "") << "English texts in German";
    // Every text looked up in German has an entry.
    std::istringstream in(logged);
    std::ostringstream missing;
    for (std::string line; std::getline(in, line);)
        if (line.find("no de text for") != std::string::npos)
            missing << "\n  " << line;
    EXPECT_EQ(missing.str(), "") << "texts without a German entry";
    // The walk saw the names players read.
    EXPECT_NE(std::find_if(german.begin(), german.end(),
                           [](const auto& entry)
                           { return entry.second.find("Mara die Händlerin") != std::string::npos; }),
              german.end());
    EXPECT_NE(std::find_if(english.begin(), english.end(),
                           [](const auto& entry) { return entry.second == "Female warrior"; }),
              english.end());
}
