/*
 * Builds the trade window from its layout and adds three grids of item slots to it, one each for
 * big, medium and small items, each turned by its own page buttons. Every slot gets the window ID
 * firstId + n of its grid, and getSlotPosition turns that ID plus the grid's current page into a
 * position in the goods. update fills each slot from the goods: the partner's equipment, or the
 * player's stash when the partner is the player. Clicks on slots, page buttons, the close button
 * and the window itself each go to one Document call or to a refresh.
 */
#include "tradewindow.h"

#include "document.h"
#include "gettext.h"
#include "guitext.h"
#include "itemlist.h"
#include "markup.h"
#include "player.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <string>

// Field order follows Grid: name, rows, columns, firstId, the two page buttons, then x, y,
// columnStep, rowStep, width and height as fractions of the window; the grids hold 15, 21 and 30
// slots a page, and slot 7 of the big grid (row 1, column 2) sits at x = 0.05 + 2 * 0.166 = 0.382,
// y = 0.17 + 0.1 = 0.27.
const TradeWindow::Grid TradeWindow::GRIDS[3] = {
    {"TraderBigItem", 3, 5, Equipement::BIG_ITEMS, "TradeBigPrevButton", "TradeBigNextButton", 0.05f, 0.17f, 0.166f,
     0.1f, 0.148f, 0.09f},
    {"TraderMediumItem", 3, 7, Equipement::MEDIUM_ITEMS, "TradeMediumPrevButton", "TradeMediumNextButton", 0.05f,
     0.487f, 0.119f, 0.088f, 0.1f, 0.067f},
    {"TraderSmallItem", 3, 10, Equipement::SMALL_ITEMS, "TradeSmallPrevButton", "TradeSmallNextButton", 0.048f, 0.755f,
     0.0835f, 0.065f, 0.06f, 0.04f},
};

namespace
{
// A name unique across the whole GUI, as the widget registry requires, e.g. "TraderBigItem4Label"
// for slot 4 of the big grid.
std::string slotName(const TradeWindow::Grid& grid, int n)
{
    return grid.name + std::to_string(n) + "Label";
}
} // namespace

TradeWindow::TradeWindow(Document* document) : ItemWindow(document)
{
    // loadLayout registers the layout's widgets, so the page buttons, close button and title label
    // looked up below must come from this layout.
    m_window = loadLayout("TradeWindow.layout");
    // A press anywhere in the window that no slot takes goes to Document::onTradeWindowClick.
    m_window->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                             CEGUI::Event::Subscriber(&TradeWindow::onWindowMouseButtonPressed, this));
    noMultiClick(m_window);

    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    for (int i = 0; i < 3; ++i)
    {
        const Grid& grid = GRIDS[i];
        for (int n = 0; n < grid.pageSize(); ++n)
        {
            // Row-major order: with the big grid's 5 columns, slot 7 is row 1, column 2.
            const int row = n / grid.columns;
            const int column = n % grid.columns;
            CEGUI::Window* slot = manager.createWindow("TaharezLook/ItemSlot", slotName(grid, n));
            m_window->addChild(slot);
            // A framed slot whose background shows its colour: red for what the player cannot pay.
            slot->setProperty("FrameEnabled", "true");
            slot->setProperty("BackgroundEnabled", "true");
            slot->setProperty("BackgroundColours", NORMAL_BACKGROUND);
            // The ID carries both the grid and the index; gridOf recovers the grid by comparing
            // the ID with the next grid's first ID.
            slot->setID(static_cast<CEGUI::uint>(grid.firstId + n));
            slot->setPosition(CEGUI::UVector2(relativeDim(grid.x + grid.columnStep * static_cast<float>(column)),
                                              relativeDim(grid.y + grid.rowStep * static_cast<float>(row))));
            slot->setSize(CEGUI::USize(relativeDim(grid.width), relativeDim(grid.height)));
            slot->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                                 CEGUI::Event::Subscriber(&TradeWindow::onSlotMouseButtonPressed, this));
            // The release is consumed as well, so neither half of a click on a slot reaches the
            // game field.
            slot->subscribeEvent(CEGUI::Window::EventMouseButtonUp,
                                 CEGUI::Event::Subscriber(&Window::consumeEvent, static_cast<Window*>(this)));
            slot->subscribeEvent(CEGUI::Window::EventMouseEntersArea,
                                 CEGUI::Event::Subscriber(&TradeWindow::onSlotMouseEnter, this));
            noMultiClick(slot);
            // The slots are made after the layout was registered, so each one is added on its own;
            // a name already taken makes the registry raise.
            widgetregistry::add(slot);
            // m_slots[i][n] is the slot with ID firstId + n, which update relies on.
            m_slots[i].push_back(slot);
        }
    }

    for (int i = 0; i < 3; ++i)
    {
        // Even indices hold the previous buttons and odd ones the next buttons; get raises when
        // the layout lacks one of them.
        m_pageButtons[2 * i] = widgetregistry::get(GRIDS[i].previousButton);
        m_pageButtons[2 * i + 1] = widgetregistry::get(GRIDS[i].nextButton);
    }
    for (int id = 0; id < 6; ++id)
    {
        // The ID is the array index, so onPageButton gets the grid as id / 2 and the direction
        // from its parity.
        m_pageButtons[id]->setID(static_cast<CEGUI::uint>(id));
        m_pageButtons[id]->subscribeEvent(CEGUI::PushButton::EventClicked,
                                          CEGUI::Event::Subscriber(&TradeWindow::onPageButton, this));
        noMultiClick(m_pageButtons[id]);
    }
    CEGUI::Window* close = widgetregistry::get("TradeCloseButton");
    close->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(&TradeWindow::onCloseButton, this));
    noMultiClick(close);
    updateTranslation();
}

void TradeWindow::updateTranslation()
{
    updateTitle();
    setText(widgetregistry::get("TradeCloseButton"), Gettext::translate("Ok", "menu"));
}

void TradeWindow::updateTitle()
{
    const Player* player = getPlayer();
    const Creature* partner = player != nullptr ? player->getTradePartner() : nullptr;
    // The player's own stash is his chest; a trader is named as the game names him.
    std::string title = Gettext::translate("Chest", "menu");
    // A partner with the player's own ID means the stash is open; without a player or partner the
    // title stays "Chest".
    if (partner != nullptr && partner->getId() != player->getId())
        title = escapeMarkup(partner->getName().getTranslation());
    setText(widgetregistry::get("TradeLabel"), title);
}

void TradeWindow::reset()
{
    // Only the page numbers change; the slots keep showing the old pages until the next update.
    m_pages[0] = m_pages[1] = m_pages[2] = 0;
}

int TradeWindow::gridOf(int id)
{
    if (id < Equipement::MEDIUM_ITEMS)
        return 0;
    return id < Equipement::SMALL_ITEMS ? 1 : 2;
}

int TradeWindow::getSlotPosition(int id) const
{
    const int grid = gridOf(id);
    // Example: the big grid's slot firstId + 4 on page 2 shows position firstId + 4 + 2 * 15 =
    // firstId + 34.
    return id + m_pages[grid] * GRIDS[grid].pageSize();
}

Equipement* TradeWindow::getGoods() const
{
    Player* player = getPlayer();
    Creature* partner = player != nullptr ? player->getTradePartner() : nullptr;
    if (partner == nullptr)
        return nullptr;
    // Same rule as the title: trading with oneself shows the stash.
    return partner->getId() == player->getId() ? player->getStash() : partner->getEquipement();
}

void TradeWindow::update()
{
    // During a silent update, whether from updateSilently or a page change, m_soundPlayed starts
    // true.
    m_soundPlayed = m_silent;
    updateTitle();
    const Equipement* goods = getGoods();
    // Without goods the slots and page buttons keep their last state.
    if (goods == nullptr)
        return;
    const Player* player = getPlayer();
    const int gold = player->getEquipement()->getGold();
    for (int i = 0; i < 3; ++i)
    {
        const Grid& grid = GRIDS[i];
        // Example: a max index of 20 in the big grid gives lastPage 20 / 15 = 1, so pages 0 and 1
        // exist.
        const int lastPage = goods->getMaxIndex(i) / grid.pageSize();
        // Previous shows only past page 0 and next only before lastPage, which keeps
        // onPageButton's steps in range.
        setVisible(m_pageButtons[2 * i], m_pages[i] > 0);
        setVisible(m_pageButtons[2 * i + 1], m_pages[i] < lastPage);
        for (int n = 0; n < grid.pageSize(); ++n)
            updateItemWindow(m_slots[i][n], goods->getItem(getSlotPosition(grid.firstId + n)), player, gold);
    }
}

bool TradeWindow::onSlotMouseButtonPressed(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    // The position is narrowed to short for the Document calls.
    const auto position = static_cast<short>(getSlotPosition(static_cast<int>(mouse.window->getID())));
    // Any other button does nothing, yet the press is still consumed.
    if (mouse.button == CEGUI::LeftButton)
        m_document->onTradeItemLeftClick(position);
    else if (mouse.button == CEGUI::RightButton)
        m_document->onTradeItemRightClick(position);
    return true;
}

bool TradeWindow::onSlotMouseEnter(const CEGUI::EventArgs& args)
{
    const Equipement* goods = getGoods();
    if (goods == nullptr)
        return true;
    CEGUI::Window* slot = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    // The trader's own items show their plain value.
    getItemDescription(slot, goods->getItem(getSlotPosition(static_cast<int>(slot->getID()))), getPlayer(), 1.0f);
    return true;
}

bool TradeWindow::onWindowMouseButtonPressed(const CEGUI::EventArgs&)
{
    m_document->onTradeWindowClick();
    return true;
}

bool TradeWindow::onPageButton(const CEGUI::EventArgs& args)
{
    // Every page button's ID is 0 to 5; anything larger is ignored.
    const CEGUI::uint id = static_cast<const CEGUI::WindowEventArgs&>(args).window->getID();
    if (id > 5)
        return true;
    // Example: ID 3 is the medium grid's next button, so m_pages[1] rises by one.
    m_pages[id / 2] += id % 2 == 0 ? -1 : 1;
    // The refresh after a page turn plays no sounds, the same way updateSilently does it.
    m_silent = true;
    update();
    m_silent = false;
    return true;
}

bool TradeWindow::onCloseButton(const CEGUI::EventArgs&)
{
    m_document->onButtonCloseTrade();
    return true;
}
