/*
 * Shows items in slot widgets, keeps the process-wide table from item subtype to picture, and
 * builds comparison tooltips. updateItemWindow writes a slot's picture, identity string and
 * background from an item, and plays a drop sound when the identity changes. The events wired by
 * subscribeSlot do two things: clicks go to the Document by the slot's window ID, and mouse enter
 * fetches the player's item at that position for getItemDescription. getItemDescription asks
 * comparisonFor which worn positions match the item type and attaches their tooltips, or the
 * cursor item's, to the hovered item's tooltip group.
 */
#include "itemwindow.h"

#include "clientservices.h"
#include "dialogue.h"
#include "document.h"
#include "gettext.h"
#include "guitext.h"
#include "item.h"
#include "itemlist.h"
#include "npcdata.h"
#include "player.h"
#include "renderinforegistry.h"
#include "tooltipmanager.h"

#include <CEGUI/CEGUI.h>

#include <vector>

namespace
{
// Key of the slot's user string holding subtype ":" id of the shown item; a change of this value
// is what counts as a new item in the slot.
const char* const ID_STRING = "idstr";

/// A tooltip header: blue, then black for the text after it.
std::string header(const char* text)
{
    // The colour codes wrap the translated title, so only the title is blue and the description
    // lines after it go back to black.
    return makeColouredText(TEXT_COLOUR_BLUE, menuText(text), TEXT_COLOUR_BLACK);
}

/// The worn places an item of the type is compared with, in order; 0 for none.
struct Comparison
{
    int first = 0;
    int second = 0;
    const char* firstHeader = "Equipped:\n";
    const char* secondHeader = "Equipped:\n";
};

// Picks the worn positions for the type. With the second weapon set active, weapons and shields
// compare first with the second set's slot and then with the other set's. Types not listed return
// both positions as 0, so nothing is compared. Example: a ring gives RING_LEFT then RING_RIGHT,
// with left and right headers.
Comparison comparisonFor(int type, bool secondSet)
{
    Comparison c;
    switch (type)
    {
        case ITEM_ARMOR:
            c.first = Equipement::ARMOR;
            break;
        case ITEM_HELMET:
            c.first = Equipement::HELMET;
            break;
        case ITEM_RING:
            c.first = Equipement::RING_LEFT;
            c.second = Equipement::RING_RIGHT;
            c.firstHeader = "Equipped (left):\n";
            c.secondHeader = "Equipped (right):\n";
            break;
        case ITEM_SHIELD:
            c.first = secondSet ? Equipement::SHIELD2 : Equipement::SHIELD;
            c.second = secondSet ? Equipement::SHIELD : Equipement::SHIELD2;
            break;
        case ITEM_GLOVES:
            c.first = Equipement::GLOVES;
            break;
        case ITEM_AMULET:
            c.first = Equipement::AMULET;
            break;
        case ITEM_WEAPON:
            c.first = secondSet ? Equipement::WEAPON2 : Equipement::WEAPON;
            c.second = secondSet ? Equipement::WEAPON : Equipement::WEAPON2;
            c.secondHeader = "Equipped (secondary):\n";
            break;
        default:
            break;
    }
    return c;
}

bool isImageDefined(const std::string& image)
{
    return CEGUI::ImageManager::getSingleton().isDefined(image);
}
} // namespace

// A function-local static, so the table exists on first use by any caller, even registration
// before any window is built; every ItemWindow shares it.
std::map<std::string, std::string>& ItemWindow::images()
{
    static std::map<std::string, std::string> table;
    return table;
}

void ItemWindow::registerItemImage(const std::string& subtype, const std::string& image)
{
    images()[subtype] = image;
}

void ItemWindow::removeItemImage(const std::string& subtype)
{
    images().erase(subtype);
}

// A subtype with no entry gets DEFAULT_IMAGE whether or not the GUI defines it; deciding what can
// be drawn is left to drawableImage.
std::string ItemWindow::getItemImage(const std::string& subtype)
{
    auto it = images().find(subtype);
    return it != images().end() ? it->second : DEFAULT_IMAGE;
}

std::string ItemWindow::getShownItemImage(const std::string& subtype)
{
    return drawableImage(getItemImage(subtype));
}

// An empty name passes through unchanged and means no picture. Example: "x.png" undefined while
// DEFAULT_IMAGE is defined gives DEFAULT_IMAGE; with neither defined the result is "".
std::string ItemWindow::drawableImage(const std::string& image)
{
    if (image.empty() || isImageDefined(image))
        return image;
    return isImageDefined(DEFAULT_IMAGE) ? DEFAULT_IMAGE : "";
}

void ItemWindow::updateItemWindow(CEGUI::Window* slot, const Item* item, const Player* player, int gold)
{
    bool changed = false;
    if (item != nullptr)
    {
        // The image table is consulted first: an image the GUI lacks is looked up
        // only while the slot does not show the fallback yet.
        const CEGUI::String& shown = slot->getProperty("Image");
        std::string image = getItemImage(item->m_subtype);
        // Comparing the registered name first skips the GUI lookups when the slot already shows
        // it; otherwise the drawable choice is computed and written only when it differs from what
        // is shown.
        if (shown != CEGUI::String(image))
        {
            image = getShownItemImage(item->m_subtype);
            if (shown != CEGUI::String(image))
                slot->setProperty("Image", image);
        }
        // Example: subtype "sword" with id 17 gives "sword:17". A slot without the user string, or
        // with another value, stores it and marks the slot as changed.
        const std::string identity = item->m_subtype + ":" + std::to_string(item->m_id);
        if (!slot->isUserStringDefined(ID_STRING) || slot->getUserString(ID_STRING) != CEGUI::String(identity))
        {
            slot->setUserString(ID_STRING, identity);
            changed = true;
        }
    }
    else if (!slot->getProperty("Image").empty() ||
             (slot->isUserStringDefined(ID_STRING) && !slot->getUserString(ID_STRING).empty()))
    {
        // An item without a picture the GUI knows showed none: its identity goes all the same.
        slot->setProperty("Image", "");
        slot->setUserString(ID_STRING, "");
    }

    // Background priority: unmet requirements first, then a price above gold (checked only when
    // gold is not negative), then magical rarity, else normal. An empty slot stays normal.
    const char* background = NORMAL_BACKGROUND;
    if (item != nullptr)
    {
        if (player != nullptr && !player->checkItemRequirements(item).m_all)
            background = FAILED_BACKGROUND;
        else if (gold >= 0 && gold < item->m_price)
            background = FAILED_BACKGROUND;
        else if (item->m_rarity == ITEM_MAGICAL)
            background = MAGICAL_BACKGROUND;
    }
    setProperty(slot, "BackgroundColours", background);

    // changed is set only with a non-null item, so item is valid here. m_soundPlayed limits sounds
    // to one per refresh; a subtype without a drop sound leaves the flag unset, so a later slot
    // may still play one.
    if (changed && !m_soundPlayed)
    {
        const std::string sound = RenderInfoRegistry::getDropSound(item->m_subtype);
        if (!sound.empty())
        {
            ClientServices::get().playSound(sound, 1.0f, nullptr);
            m_soundPlayed = true;
        }
    }
}

bool ItemWindow::onSlotMouseButtonPressed(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    // The slot's window ID is its Equipement position, narrowed to short for the Document's click
    // handlers; returning true marks the event as handled.
    const auto position = static_cast<short>(mouse.window->getID());
    if (mouse.button == CEGUI::LeftButton)
        m_document->onItemLeftClick(position);
    else if (mouse.button == CEGUI::RightButton)
        m_document->onItemRightClick(position);
    return true;
}

bool ItemWindow::onSlotMouseEnter(const CEGUI::EventArgs& args)
{
    const auto& event = static_cast<const CEGUI::WindowEventArgs&>(args);
    Player* player = getPlayer();
    if (player == nullptr)
        return true;
    const auto position = static_cast<int>(event.window->getID());
    const Item* item = nullptr;
    // Weapon and shield positions are read through the player's accessors; every other position
    // comes straight from the equipment table.
    if (position == Equipement::WEAPON)
        item = player->getWeapon();
    else if (position == Equipement::SHIELD)
        item = player->getShield();
    else
        item = player->getEquipement()->getItem(position);

    // While trading, the player's items show what the trader pays for them.
    float factor = 1.0f;
    // Outside a trade the factor stays 1, so prices show unscaled.
    if (const Creature* partner = player->getTradePartner())
        factor = Dialogue::getNPCTrade(partner->getDisplayName())->m_payFactor;
    getItemDescription(event.window, item, player, factor);
    return true;
}

void ItemWindow::getItemDescription(CEGUI::Window* hovered, const Item* item, const Player* player, float priceFactor)
{
    // Returns before building anything for a null item or player, or while no tooltip manager
    // exists.
    TooltipManager* tooltips = TooltipManager::getSingletonPtr();
    if (item == nullptr || player == nullptr || tooltips == nullptr)
        return;
    // Without a tooltip of its own the widget's text goes in the GUI's default font.
    const CEGUI::Font* font = hovered->isUsingDefaultTooltip() ? nullptr : hovered->getTooltip()->getFont();
    const ItemRequirementsMet requirements = player->checkItemRequirements(item);
    const Equipement* equipement = player->getEquipement();
    const Item* cursor = equipement->getItem(Equipement::CURSOR_ITEM);

    Comparison compare = comparisonFor(item->m_type, player->isUsingSecondWeaponSet());
    const Item* first = compare.first != 0 ? equipement->getItem(compare.first) : nullptr;
    const Item* second = compare.second != 0 ? equipement->getItem(compare.second) : nullptr;
    bool firstMarked = false;
    bool secondMarked = false;
    // A hovered item that is itself worn in a compared position is not attached a second time;
    // instead its own tooltip gets that position's header as well.
    if (first != nullptr && first == item)
    {
        first = nullptr;
        firstMarked = true;
    }
    else if (second != nullptr && second == item)
    {
        second = nullptr;
        secondMarked = true;
    }

    std::vector<std::string> lines = item->getDescription(priceFactor, requirements);
    std::vector<std::string> heads;
    heads.push_back(header("Hovered:\n"));
    if (firstMarked)
        heads.push_back(header(compare.firstHeader));
    if (secondMarked)
        heads.push_back(header(compare.secondHeader));
    // Headers go in front of the description in the order pushed: Hovered first, then any Equipped
    // header.
    lines.insert(lines.begin(), heads.begin(), heads.end());
    // NEW_GROUP starts the hovered widget's tooltip set; each ATTACH below adds one more tooltip
    // beside it.
    tooltips->createTooltip(hovered, lines, font, TooltipManager::NEW_GROUP);

    // Compared and cursor items are described with a default ItemRequirementsMet rather than the
    // player's own check.
    const ItemRequirementsMet allMet;
    auto attach = [&](const Item* other, const char* title)
    {
        std::vector<std::string> otherLines = other->getDescription(priceFactor, allMet);
        otherLines.insert(otherLines.begin(), header(title));
        tooltips->createTooltip(hovered, otherLines, font, TooltipManager::ATTACH);
    };
    // An item on the cursor replaces the comparison: only that item is attached, and the worn
    // items are skipped.
    if (cursor != nullptr)
    {
        attach(cursor, "Attached:\n");
        return;
    }
    if (first != nullptr)
        attach(first, compare.firstHeader);
    if (second != nullptr)
        attach(second, compare.secondHeader);
}

void ItemWindow::subscribeSlot(CEGUI::Window* slot)
{
    // Button up goes to Window::consumeEvent, so the slot handles the release as well as the
    // press.
    slot->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                         CEGUI::Event::Subscriber(&ItemWindow::onSlotMouseButtonPressed, this));
    slot->subscribeEvent(CEGUI::Window::EventMouseButtonUp,
                         CEGUI::Event::Subscriber(&Window::consumeEvent, static_cast<Window*>(this)));
    slot->subscribeEvent(CEGUI::Window::EventMouseEntersArea,
                         CEGUI::Event::Subscriber(&ItemWindow::onSlotMouseEnter, this));
    noMultiClick(slot);
}
