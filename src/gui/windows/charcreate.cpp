/*
 * Drives the new-hero window. Selecting a class refills the look list and selects its first look,
 * and selecting a look asks the Document to build that character, so updateClassList sets off a
 * chain of selection handlers that ends in createNewPlayer. Widgets are fetched by name from the
 * widget registry on each use. "Create", or Enter in the name box, checks the name and has the
 * Document make the character. "Cancel" returns to the start menu and points the Document back at
 * the default savegame from the options.
 */
#include "charcreate.h"

#include "dialogwindows.h"
#include "document.h"
#include "gamedata.h"
#include "gettext.h"
#include "guitext.h"
#include "listitem.h"
#include "objectfactory.h"
#include "options.h"
#include "savenames.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <list>

namespace
{
CEGUI::Listbox* listbox(const char* name)
{
    return static_cast<CEGUI::Listbox*>(widgetregistry::get(name));
}

/// The key of the list's first selected row; "" with none.
std::string selectedKey(CEGUI::Listbox* list)
{
    // The cast assumes every row is a StrListItem, as are all rows this file adds; m_data holds
    // the class key or the look name.
    auto* row = static_cast<StrListItem*>(list->getFirstSelectedItem());
    return row != nullptr ? row->m_data : std::string();
}

/// Selects the first row, which runs the list's selection handler.
void selectFirst(CEGUI::Listbox* list)
{
    if (list->getItemCount() == 0)
        return;
    // Clearing first makes row 0 go from unselected to selected, so the selection handler runs
    // even when row 0 was already selected.
    list->clearAllSelections();
    list->setItemSelectState(static_cast<size_t>(0), true);
}
} // namespace

CharCreate::CharCreate(Document* document) : Window(document)
{
    m_window = loadLayout("CharCreate.layout");
    m_window->setMousePassThroughEnabled(true);
    auto* name = static_cast<CEGUI::Editbox*>(widgetregistry::get("NameBox"));
    noMultiClick(name);
    name->setMaxTextLength(SaveNames::MAX_HERO_NAME);
    // Enter in the name box goes to the same handler as the Create button.
    name->subscribeEvent(CEGUI::Editbox::EventTextAccepted,
                         CEGUI::Event::Subscriber(&CharCreate::onCharCreateButton, this));
    listbox("ClassList")
        ->subscribeEvent(CEGUI::Listbox::EventSelectionChanged,
                         CEGUI::Event::Subscriber(&CharCreate::onClassSelected, this));
    listbox("LookList")
        ->subscribeEvent(CEGUI::Listbox::EventSelectionChanged,
                         CEGUI::Event::Subscriber(&CharCreate::onLookSelected, this));
    // Pairs each button with its handler so both get the same multi-click guard and click
    // subscription.
    const std::pair<const char*, bool (CharCreate::*)(const CEGUI::EventArgs&)> buttons[] = {
        {"AbortButton", &CharCreate::onAbortButton}, {"CharCreateButton", &CharCreate::onCharCreateButton}};
    for (const auto& [button, handler] : buttons)
    {
        CEGUI::Window* widget = widgetregistry::get(button);
        noMultiClick(widget);
        widget->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(handler, this));
    }
    updateTranslation();
}

void CharCreate::updateTranslation()
{
    setText(widgetregistry::get("CharNameLabel"), menuText("Name"));
    setText(widgetregistry::get("CharClassLabel"), menuText("Class"));
    setText(widgetregistry::get("AbortButton"), menuText("Cancel"));
    setText(widgetregistry::get("CharCreateButton"), menuText("Create"));
}

void CharCreate::updateClassList()
{
    CEGUI::Listbox* classes = listbox("ClassList");
    classes->resetList();
    // Each row shows the translated class name and keeps the class key as its data, which
    // selectedKey returns later.
    for (const auto& [key, data] : ObjectFactory::getPlayerClasses())
        classes->addItem(new StrListItem(guiString(menuText(data->m_name)), key, 0));
    selectFirst(classes);
    // Typing goes to the name box.
    widgetregistry::get("NameBox")->activate();
}

void CharCreate::update()
{
    const std::string playerClass = selectedKey(listbox("ClassList"));
    if (playerClass.empty())
        return;
    std::list<PlayerLook> looks;
    ObjectFactory::getPlayerLooks(playerClass, looks);
    CEGUI::Listbox* list = listbox("LookList");
    list->resetList();
    for (const PlayerLook& look : looks)
        list->addItem(new StrListItem(guiString(menuText(look.m_name)), look.m_name, 0));
}

bool CharCreate::onClassSelected(const CEGUI::EventArgs& /*args*/)
{
    update();
    selectFirst(listbox("LookList"));
    return true;
}

bool CharCreate::onLookSelected(const CEGUI::EventArgs& /*args*/)
{
    CEGUI::Listbox* looks = listbox("LookList");
    const std::string lookName = selectedKey(looks);
    if (lookName.empty())
        return true;
    const std::string playerClass = selectedKey(listbox("ClassList"));
    // A look chosen while no class is selected empties the look list instead of making a
    // character; the list can still hold the rows of an earlier class.
    if (playerClass.empty())
    {
        looks->resetList();
        return true;
    }
    if (const PlayerLook* look = ObjectFactory::getPlayerLook(playerClass, lookName))
        m_document->createNewPlayer(playerClass, *look);
    return true;
}

bool CharCreate::onAbortButton(const CEGUI::EventArgs& /*args*/)
{
    widgetregistry::get("NameBox")->setText("");
    GuiState& gui = m_document->getGuiState();
    gui.shownWindows = SHOW_START_MENU;
    gui.changeFlags = GUI_CHANGE_SHOWN_WINDOWS;
    // Back to the hero selected before "Create", with its figure by the fire.
    const std::string& selected = Options::getInstance().getDefaultSavegame();
    // With no default savegame recorded, the save file is left as it is.
    if (!selected.empty())
        m_document->setSaveFile(selected);
    return true;
}

bool CharCreate::onCharCreateButton(const CEGUI::EventArgs& /*args*/)
{
    // Enter in a name box that stayed active after the window went does nothing.
    if (!m_window->isVisible())
        return true;
    CEGUI::Window* box = widgetregistry::get("NameBox");
    // c_str of the CEGUI string gives its UTF-8 bytes, so letters of several bytes reach the name
    // check intact.
    const std::string name = box->getText().c_str();
    // Checks run in order: an empty name, a name that fails isValidHeroName, then a refused
    // creation, which the message reports as a taken name; the box is cleared only on success.
    if (name.empty())
        warn("You must enter a hero name!");
    else if (!SaveNames::isValidHeroName(name))
        warn("A hero name has at most 31 letters, digits, blanks, hyphens, underscores or apostrophes and "
             "begins with neither a blank nor a dot.");
    else if (m_document->createNewCharacter(name))
        box->setText("");
    else
        warn("A character with that name already exists!");
    return true;
}

void CharCreate::warn(const std::string& messageId)
{
    widgetregistry::get("NameBox")->activate();
    WarningDialogWindow::show(messageId);
}
