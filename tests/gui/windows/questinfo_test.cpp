/*
 * Checks the QuestInfo journal: which quests its list shows for the states ticked in its three
 * boxes, the order of the rows, and how the selected quest and its description follow rebuilds.
 * Quests go into the World under a key with a separate shown name, and their state is set by
 * running a script on the key's table. The window is read back through widgetregistry, and each
 * row carries its quest's key.
 */
#include "itemwindowfixture.h"
#include "questinfo.h"

#include "listitem.h"
#include "quest.h"

using namespace itemwindowtest;

namespace
{
/// The journal over a World whose quests are keyed apart from their shown names.
class QuestInfoTest : public ItemWindowFixture
{
protected:
    void SetUp() override
    {
        ItemWindowFixture::SetUp();
        // The or keeps a quests table that already exists.
        EventSystem::doString("quests = quests or {}");
        m_journal = std::make_unique<QuestInfo>(&m_document);
        m_sheet->addChild(m_journal->getCEGUIWindow());
    }

    void TearDown() override
    {
        m_journal.reset();
        ItemWindowFixture::TearDown();
    }

    /// A quest of the table name with the shown name, in state 0 to 3.
    static void addQuest(const std::string& key, const std::string& name, int state)
    {
        auto* quest = new Quest(TranslatableString(name, "menu"), key);
        quest->setDescription("return \"About " + name + "\"");
        quest->init();
        // A fatal assertion inside a helper leaves only the helper, so the calling test goes on.
        ASSERT_TRUE(World::getWorld()->addQuest(key, quest));
        // Indexed by state, so state 2 runs "b_wolves.finished = true"; state 0 sets nothing and
        // the quest stays unstarted.
        const char* fields[] = {"", "started", "finished", "failed"};
        if (state > 0)
            EventSystem::doString((key + "." + fields[state] + " = true").c_str());
    }

    static CEGUI::Listbox* list() { return static_cast<CEGUI::Listbox*>(widgetregistry::get("QuestList")); }

    /// The shown names in list order.
    static std::vector<std::string> rows()
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < list()->getItemCount(); ++i)
            names.emplace_back(list()->getListboxItemFromIndex(i)->getText().c_str());
        return names;
    }

    static std::string selected()
    {
        const auto* row = static_cast<const StrListItem*>(list()->getFirstSelectedItem());
        return row != nullptr ? row->m_data : "";
    }

    /// The description without the line end the edit box adds.
    static std::string description()
    {
        std::string text = widgetregistry::get("QuestDescription")->getText().c_str();
        // Only one trailing line end is removed.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    static void tick(const char* box, bool on)
    {
        // The tests read the list right after this with no update call, so the window must react
        // to the box itself.
        static_cast<CEGUI::ToggleButton*>(widgetregistry::get(box))->setSelected(on);
    }

    std::unique_ptr<QuestInfo> m_journal;
};
} // namespace

TEST_F(QuestInfoTest, TheBoxesChooseTheStatesListedInTheOrderOfTheKeys)
{
    m_journal->update();
    EXPECT_TRUE(rows().empty()) << "no quests";
    EXPECT_EQ(description(), "");

    addQuest("a_herbs", "Zeta herbs", 1);
    addQuest("b_wolves", "Alpha wolves", 2);
    addQuest("c_bridge", "Mid bridge", 3);
    addQuest("d_later", "Later", 0);
    addQuest("e_mine", "Beta mine", 1);
    m_journal->update();
    // Rows follow the keys, not the shown names, which is why Zeta herbs comes before Beta mine.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Zeta herbs", "Beta mine"})) << "only open quests at first";
    EXPECT_EQ(selected(), "a_herbs");
    EXPECT_EQ(description(), "About Zeta herbs");

    tick("QuestDoneBox", true);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Zeta herbs", "Alpha wolves", "Beta mine"}));
    tick("QuestFailedBox", true);
    tick("QuestOpenBox", false);
    // Finished and failed quests show; open and unstarted ones do not.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha wolves", "Mid bridge"})) << "never the quest not started";
}

TEST_F(QuestInfoTest, TheSelectedQuestIsKeptWhileItIsListedAndReturnsWhenListedAgain)
{
    addQuest("a_herbs", "Herbs", 1);
    addQuest("b_wolves", "Wolves", 1);
    m_journal->update();
    list()->setItemSelectState(1, true);
    EXPECT_EQ(description(), "About Wolves");
    m_journal->update();
    EXPECT_EQ(selected(), "b_wolves") << "a rebuild keeps the selection";

    // Nothing listed: no description, but the quest is remembered.
    tick("QuestOpenBox", false);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(description(), "");
    EXPECT_EQ(m_journal->getSelectedQuest(), "b_wolves");
    tick("QuestOpenBox", true);
    EXPECT_EQ(selected(), "b_wolves");
    EXPECT_EQ(description(), "About Wolves");

    // Finished while only open quests show: the first listed takes its place.
    EventSystem::doString("b_wolves.finished = true");
    // b_wolves is no longer open, so the rebuild falls back to the first listed quest.
    m_journal->update();
    EXPECT_EQ(rows(), std::vector<std::string>{"Herbs"});
    EXPECT_EQ(selected(), "a_herbs");
    EXPECT_EQ(description(), "About Herbs");
}
