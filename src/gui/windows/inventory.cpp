/*
 * Drives the inventory window. The constructor loads the layout and gives each slot widget its
 * equipment position as ID before passing it to subscribeSlot. It then wires the tab, swap,
 * gold-drop and close buttons and sets up a fade-in animation for each of the three pages. update
 * reads the local player on every call and fills the weapon, shield, worn and page slots and the
 * gold label, playing a sound when the gold text changes unless silent. Swap, close and gold drops
 * go to the Document, while tab switching and gold parsing stay local. The destructor disconnects
 * the page-shown subscriptions and destroys the animation instances the manager still holds.
 */
#include "inventory.h"

#include "clientservices.h"
#include "document.h"
#include "gettext.h"
#include "guitext.h"
#include "item.h"
#include "itemlist.h"
#include "logger.h"
#include "player.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <cctype>
#include <climits>
#include <string>

namespace
{
const char* const SLOT_FADE_IN = "SlotFadeIn";
const char* const ANIMATIONS_FILE = "InventoryAnimations.xml";
// PAGES and BORDERS are indexed by Tab value, 0 small to 2 big, so setActiveTab can use the tab as
// the index.
const char* const PAGES[] = {"SmallTabMain", "MediumTabMain", "BigTabMain"};
const char* const BORDERS[] = {"BorderHorzS", "BorderHorzM", "BorderHorzB"};
const char* const SWITCH_STATE_1 = "Inventory/WeaponSwitchState1";
const char* const SWITCH_STATE_2 = "Inventory/WeaponSwitchState2";

// Searches all live instances of the manager one by one. The destructor uses it to skip instances
// the manager no longer holds.
bool isRegistered(const CEGUI::AnimationInstance* instance)
{
    const CEGUI::AnimationManager& manager = CEGUI::AnimationManager::getSingleton();
    for (size_t i = 0; i < manager.getNumAnimationInstances(); ++i)
        if (manager.getAnimationInstanceAtIdx(i) == instance)
            return true;
    return false;
}
} // namespace

Inventory::Inventory(Document* document) : ItemWindow(document)
{
    m_window = loadLayout("inventory.layout");
    consumeClicks(m_window);

    CEGUI::Window* character = widgetregistry::get("CharacterImage");
    // The character picture shares the slot mouse handler and gets ID 0. Each slot below gets its
    // equipment position as ID.
    character->setID(0);
    // The scene makes the character's picture; without a scene the frame stays empty.
    if (CEGUI::ImageManager::getSingleton().isDefined("character/character_img"))
        character->setProperty("Image", "character/character_img");
    character->subscribeEvent(
        CEGUI::Window::EventMouseButtonDown,
        CEGUI::Event::Subscriber(&ItemWindow::onSlotMouseButtonPressed, static_cast<ItemWindow*>(this)));
    noMultiClick(character);

    auto addSlot = [this](const std::string& name, int position)
    {
        CEGUI::Window* slot = widgetregistry::get(name);
        // The widget's ID holds the equipment position it shows.
        slot->setID(static_cast<CEGUI::uint>(position));
        subscribeSlot(slot);
        return slot;
    };
    const std::pair<const char*, int> pages[] = {{"BigItem", Equipement::BIG_ITEMS},
                                                 {"MediumItem", Equipement::MEDIUM_ITEMS},
                                                 {"SmallItem", Equipement::SMALL_ITEMS}};
    const int counts[] = {BIG_SLOTS, MEDIUM_SLOTS, SMALL_SLOTS};
    for (int page = 0; page < 3; ++page)
        for (int i = 0; i < counts[page]; ++i)
        {
            // A slot's position is its page's base plus its index. For example, BigItem2Label
            // shows Equipement::BIG_ITEMS + 2. This table runs big, medium, small, with counts in
            // the same order, unlike PAGES.
            const int position = pages[page].second + i;
            m_slots.push_back({addSlot(pages[page].first + std::to_string(i) + "Label", position), position});
        }
    const std::pair<const char*, int> worn[] = {
        {"ArmorItemLabel", Equipement::ARMOR},          {"HelmetItemLabel", Equipement::HELMET},
        {"GlovesItemLabel", Equipement::GLOVES},        {"RingLeftItemLabel", Equipement::RING_LEFT},
        {"RingRightItemLabel", Equipement::RING_RIGHT}, {"AmuletItemLabel", Equipement::AMULET},
    };
    for (const auto& [name, position] : worn)
        m_slots.push_back({addSlot(name, position), position});
    // Weapon and shield stay out of m_slots because update fills them from the player's current
    // weapon set, not by position.
    m_weapon = addSlot("WeaponItemLabel", Equipement::WEAPON);
    m_shield = addSlot("ShieldItemLabel", Equipement::SHIELD);

    m_swapButton = widgetregistry::get("SwapEquipButton");
    m_swapButton->subscribeEvent(CEGUI::PushButton::EventClicked,
                                 CEGUI::Event::Subscriber(&Inventory::onSwapEquipButton, this));
    noMultiClick(m_swapButton);
    CEGUI::Window* dropButton = widgetregistry::get("GoldDropButton");
    dropButton->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(&Inventory::onDropGold, this));
    noMultiClick(dropButton);
    // Accepting the box's text drops gold the same way the button does.
    widgetregistry::get("GoldDropValueBox")
        ->subscribeEvent(CEGUI::Editbox::EventTextAccepted, CEGUI::Event::Subscriber(&Inventory::onDropGold, this));
    m_goldLabel = widgetregistry::get("GoldValueLabel");
    // Opens on the small page, which also hides the other two pages and the small tab's border.
    setActiveTab(SMALL_TAB);

    for (const char* tab : {"SmallTabButton", "MediumTabButton", "BigTabButton"})
    {
        CEGUI::Window* button = widgetregistry::get(tab);
        button->subscribeEvent(CEGUI::PushButton::EventClicked,
                               CEGUI::Event::Subscriber(&Inventory::onTabButton, this));
        noMultiClick(button);
    }
    CEGUI::Window* close = widgetregistry::get("InvCloseButton");
    close->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(&Inventory::onCloseButton, this));
    noMultiClick(close);
    createAnimations();
    updateTranslation();
}

Inventory::~Inventory()
{
    // Disconnecting first keeps onPageShown from being called on this object after it is gone.
    for (CEGUI::Event::Connection& connection : m_animationStarts)
        connection->disconnect();
    CEGUI::AnimationManager* manager = CEGUI::AnimationManager::getSingletonPtr();
    for (CEGUI::AnimationInstance* instance : m_animations)
        if (manager != nullptr && isRegistered(instance))
            manager->destroyAnimationInstance(instance);
}

void Inventory::createAnimations()
{
    CEGUI::AnimationManager& manager = CEGUI::AnimationManager::getSingleton();
    // The file is loaded only if the animation is not yet defined. The second check catches a file
    // that lacks it, and then the pages get neither fade nor show subscription.
    if (!manager.isAnimationPresent(SLOT_FADE_IN))
        manager.loadAnimationsFromXML(ANIMATIONS_FILE);
    if (!manager.isAnimationPresent(SLOT_FADE_IN))
    {
        LOG_ERROR("%s does not define the animation %s", ANIMATIONS_FILE, SLOT_FADE_IN);
        return;
    }
    for (const char* name : PAGES)
    {
        CEGUI::Window* page = widgetregistry::get(name);
        CEGUI::AnimationInstance* instance = manager.instantiateAnimation(SLOT_FADE_IN);
        instance->setTargetWindow(page);
        instance->start();
        m_animations.push_back(instance);
        m_animationStarts.push_back(
            page->subscribeEvent(CEGUI::Window::EventShown, CEGUI::Event::Subscriber(&Inventory::onPageShown, this)));
    }
}

bool Inventory::onPageShown(const CEGUI::EventArgs& args)
{
    // EventShown delivers WindowEventArgs, so the cast recovers the page that appeared.
    CEGUI::Window* page = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    for (CEGUI::AnimationInstance* instance : m_animations)
        if (instance->getTarget() == page)
        {
            // The animation sets the alpha only from its next step: until then the
            // page would show at the alpha its last fade ended with.
            page->setAlpha(0.0f);
            // Calls the instance's start handler directly with the shown event, which restarts the
            // fade on that page.
            instance->handleStart(args);
        }
    return true;
}

void Inventory::updateTranslation()
{
    setText(widgetregistry::get("GoldDropButton"), menuText("Drop:"));
    setText(widgetregistry::get("InvLabel"), menuText("Inventory"));
    setText(widgetregistry::get("SmallTabButton"), menuText("Small"));
    setText(widgetregistry::get("MediumTabButton"), menuText("Medium"));
    setText(widgetregistry::get("BigTabButton"), menuText("Big"));
}

void Inventory::setActiveTab(int tab)
{
    if (tab < SMALL_TAB || tab > BIG_TAB)
        return;
    for (int i = 0; i < 3; ++i)
    {
        setVisible(widgetregistry::get(PAGES[i]), i == tab);
        // The chosen tab opens onto its page: no border line under it.
        setVisible(widgetregistry::get(BORDERS[i]), i != tab);
    }
}

bool Inventory::onTabButton(const CEGUI::EventArgs& args)
{
    // All three tabs share this handler, so the clicked button is told apart by its name.
    const CEGUI::String& name = static_cast<const CEGUI::WindowEventArgs&>(args).window->getName();
    if (name == "SmallTabButton")
        setActiveTab(SMALL_TAB);
    else if (name == "MediumTabButton")
        setActiveTab(MEDIUM_TAB);
    else if (name == "BigTabButton")
        setActiveTab(BIG_TAB);
    return true;
}

bool Inventory::onSwapEquipButton(const CEGUI::EventArgs&)
{
    m_document->onSwapEquip();
    return true;
}

bool Inventory::onCloseButton(const CEGUI::EventArgs&)
{
    m_document->onButtonInventoryClicked();
    return true;
}

int Inventory::parseGoldAmount(const std::string& text, int gold)
{
    // Blanks are trimmed only at the ends, so a blank between digits fails the digit test.
    size_t begin = text.find_first_not_of(' ');
    size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos)
        return 0;
    long long amount = 0;
    for (size_t i = begin; i <= end; ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return 0;
        amount = amount * 10 + (text[i] - '0');
        // The check runs after each digit. A long long holds INT_MAX times 10 plus 9, so one step
        // cannot overflow. For example, " 25 " with gold 30 gives 25, while "40" with gold 30
        // gives 0, and so does "0".
        if (amount > INT_MAX)
            return 0;
    }
    return amount >= 1 && amount <= gold ? static_cast<int>(amount) : 0;
}

bool Inventory::onDropGold(const CEGUI::EventArgs&)
{
    CEGUI::Window* box = widgetregistry::get("GoldDropValueBox");
    const Player* player = getPlayer();
    const int gold = player != nullptr ? player->getEquipement()->getGold() : 0;
    const int amount = parseGoldAmount(box->getText().c_str(), gold);
    // The box is reset and loses focus whether the amount was valid or not.
    box->setText("0");
    box->deactivate();
    if (amount > 0)
        m_document->onDropGold(amount);
    return true;
}

void Inventory::update()
{
    m_soundPlayed = m_silent;
    Player* player = getPlayer();
    if (player == nullptr)
        return;
    const Equipement* equipement = player->getEquipement();

    const Item* weapon = player->getWeapon();
    updateItemWindow(m_weapon, weapon, player);
    // Only a weapon with a weapon attribute marked two-handed counts. A weapon without the
    // attribute counts as one-handed.
    const bool twoHanded = weapon != nullptr && weapon->m_weaponAttribute && weapon->m_weaponAttribute->m_twoHanded;
    const Item* shield = player->getShield();
    // With no shield and a two-handed weapon, the shield slot shows the weapon again, dimmed.
    // Otherwise alpha goes back to 1, so an earlier dimming does not linger.
    if (shield == nullptr && twoHanded)
    {
        updateItemWindow(m_shield, weapon, player);
        setAlpha(m_shield, TWO_HANDED_ALPHA);
    }
    else
    {
        updateItemWindow(m_shield, shield, player);
        setAlpha(m_shield, 1.0f);
    }

    const char* state = player->isUsingSecondWeaponSet() ? SWITCH_STATE_2 : SWITCH_STATE_1;
    // The three images are set only when the state differs from what the normal image property
    // holds.
    if (m_swapButton->getProperty("NormalImage") != state)
    {
        const std::string image = drawableImage(state);
        for (const char* property : {"NormalImage", "HoverImage", "PushedImage"})
            m_swapButton->setProperty(property, image);
    }

    for (const Slot& slot : m_slots)
        updateItemWindow(slot.widget, equipement->getItem(slot.position), player);

    const std::string gold = std::to_string(equipement->getGold());
    // The label is compared first, so the text is set and the sound played only when the amount
    // shown changes.
    if (m_goldLabel->getText() != CEGUI::String(gold))
    {
        m_goldLabel->setText(gold);
        if (!m_silent)
            ClientServices::get().playSound("sell_buy", 1.0f, nullptr);
    }
}
