/*
 * Runs the quest window loaded from a layout: a list of the World's quests filtered by three tick
 * boxes, and a read-only description of the selected quest. update rebuilds the whole list and
 * selects again the quest kept in m_selectedQuest when it still passes the filters.
 * updateDescription shows the selected quest and keeps its key. Ticking a box rebuilds the list,
 * and choosing a row rewrites the description.
 */
#include "questinfo.h"

#include "document.h"
#include "guitext.h"
#include "listitem.h"
#include "quest.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>

namespace
{
// The states as getState reports them; any other value matches no filter box and is never listed.
enum QuestState
{
    QUEST_STARTED = 1,
    QUEST_FINISHED = 2,
    QUEST_FAILED = 3,
};

const char* const FILTER_BOXES[] = {"QuestOpenBox", "QuestDoneBox", "QuestFailedBox"};

CEGUI::Listbox* questList()
{
    return static_cast<CEGUI::Listbox*>(widgetregistry::get("QuestList"));
}

bool ticked(const char* box)
{
    return static_cast<CEGUI::ToggleButton*>(widgetregistry::get(box))->isSelected();
}

} // namespace

QuestInfo::QuestInfo(Document* document) : Window(document)
{
    m_window = loadLayout("QuestInfo.layout");
    consumeClicks(m_window);
    questList()->subscribeEvent(CEGUI::Listbox::EventSelectionChanged,
                                CEGUI::Event::Subscriber(&QuestInfo::onQuestSelected, this));
    for (const char* name : FILTER_BOXES)
    {
        auto* box = static_cast<CEGUI::ToggleButton*>(widgetregistry::get(name));
        box->subscribeEvent(CEGUI::ToggleButton::EventSelectStateChanged,
                            CEGUI::Event::Subscriber(&QuestInfo::onFilterChanged, this));
    }
    static_cast<CEGUI::ToggleButton*>(widgetregistry::get("QuestOpenBox"))->setSelected(true);
    auto* description = static_cast<CEGUI::MultiLineEditbox*>(widgetregistry::get("QuestDescription"));
    noMultiClick(description);
    description->setReadOnly(true);
    description->setText("");
    widgetregistry::get("QuestInfoCloseButton")
        ->subscribeEvent(CEGUI::Window::EventMouseClick, CEGUI::Event::Subscriber(&QuestInfo::onCloseButton, this));
    updateTranslation();
}

void QuestInfo::updateTranslation()
{
    const std::pair<const char*, const char*> captions[] = {
        {"Quests", "Quests"},
        {"QuestOpenLabel", "open"},
        {"QuestDoneLabel", "finished"},
        {"QuestFailedLabel", "failed"},
    };
    for (const auto& [widget, text] : captions)
        setText(widgetregistry::get(widget), menuText(text));
}

void QuestInfo::update()
{
    World* world = World::getWorld();
    if (world == nullptr)
        return;
    const bool open = ticked("QuestOpenBox");
    const bool finished = ticked("QuestDoneBox");
    const bool failed = ticked("QuestFailedBox");
    CEGUI::Listbox* list = questList();
    // The list is emptied and refilled on every update, so its rows match the World and the boxes
    // as they stand at that moment.
    list->resetList();
    for (const auto& [key, quest] : world->getQuests())
    {
        const int state = quest->getState();
        if (!((state == QUEST_STARTED && open) || (state == QUEST_FINISHED && finished) ||
              (state == QUEST_FAILED && failed)))
            continue;
        // Each row carries the quest's key as its data, which updateDescription reads back.
        auto* row = new StrListItem(guiString(quest->getName().getTranslation()), key, 0);
        list->addItem(row);
        if (key == m_selectedQuest)
            list->setItemSelectState(row, true);
    }
    // When the remembered quest is still listed, it is selected again and the description is left
    // as it is.
    if (list->getFirstSelectedItem() != nullptr)
        return;
    // Otherwise the first row is selected, and updateDescription makes its quest the remembered
    // one. With an empty list the description is cleared and the remembered key is kept.
    if (list->getItemCount() > 0)
        list->setItemSelectState(static_cast<size_t>(0), true);
    updateDescription();
}

void QuestInfo::updateDescription()
{
    auto* row = static_cast<StrListItem*>(questList()->getFirstSelectedItem());
    CEGUI::Window* description = widgetregistry::get("QuestDescription");
    World* world = World::getWorld();
    if (row == nullptr || world == nullptr)
    {
        setText(description, "");
        return;
    }
    m_selectedQuest = row->m_data;
    auto it = world->getQuests().find(m_selectedQuest);
    // A key the World no longer holds shows an empty description.
    setText(description, it != world->getQuests().end() ? it->second->getDescription() : "");
}

bool QuestInfo::onFilterChanged(const CEGUI::EventArgs&)
{
    update();
    return true;
}

bool QuestInfo::onQuestSelected(const CEGUI::EventArgs&)
{
    updateDescription();
    return true;
}

bool QuestInfo::onCloseButton(const CEGUI::EventArgs&)
{
    m_document->onButtonQuestInfoClicked();
    return true;
}
