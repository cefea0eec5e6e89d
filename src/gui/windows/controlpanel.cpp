/*
 * Drives the bottom control bar. The constructor looks up the layout's widgets in widgetregistry
 * and wires the buttons, ability images, timer bars, belt slots and counters. update refreshes
 * them from the local player. The buttons only forward to the Document. The ability images and the
 * skill tree button share onSkillTreeButton, which tells them apart by widget ID.
 * updateTranslation empties the stored ability descriptions so that update rewrites them.
 */
#include "controlpanel.h"

#include "action.h"
#include "document.h"
#include "gettext.h"
#include "guitext.h"
#include "item.h"
#include "itemlist.h"
#include "player.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <string>

namespace
{
// Order matches m_abilities and the image IDs 1 to 3: left, right, alternate.
const char* const ABILITY_PREFIXES[] = {"LeftClick", "RightClick", "AlternateRightClick"};

/// "label: current/maximum", both cut to whole numbers.
std::string fraction(const char* label, float current, float maximum)
{
    // The casts truncate, so 57.9 of 120 hit points reads "57/120".
    return menuText(label) + ": " + std::to_string(static_cast<int>(current)) + "/" +
           std::to_string(static_cast<int>(maximum));
}

float share(float part, float whole)
{
    // A non-positive maximum gives an empty bar instead of a division by zero.
    return whole > 0 ? part / whole : 0.0f;
}

void setProgress(CEGUI::ProgressBar* bar, float progress)
{
    // Skips the call when the value is unchanged, so the bar is not touched each frame.
    if (bar->getProgress() != progress)
        bar->setProgress(progress);
}

/// The picture of an ability: its learnable ability's, else the skills imageset's of its type.
std::string abilityImage(const Player& player, const std::string& action)
{
    // The first learnable ability of that type that has an image wins. Any other action falls back
    // to its type name in the skills imageset.
    for (const auto& [id, ability] : player.getLearnableAbilities())
        if (ability.m_type == action && !ability.m_image.empty())
            return ability.m_image;
    return "skills/" + action;
}
} // namespace

ControlPanel::ControlPanel(Document* document) : ItemWindow(document)
{
    m_window = loadLayout("ControlPanel.layout");
    consumeClicks(m_window);
    m_health = static_cast<CEGUI::ProgressBar*>(widgetregistry::get("HealthProgressBar"));
    m_experience = static_cast<CEGUI::ProgressBar*>(widgetregistry::get("ExperienceProgressBar"));
    for (CEGUI::ProgressBar* bar : {m_health, m_experience})
    {
        bar->setProgress(0);
        noMultiClick(bar);
    }

    // Member-function pointers let one loop subscribe every button to its own handler.
    const std::pair<const char*, bool (ControlPanel::*)(const CEGUI::EventArgs&)> buttons[] = {
        {"InventoryButton", &ControlPanel::onInventoryButton}, {"CharInfoButton", &ControlPanel::onCharInfoButton},
        {"ChatOpenButton", &ControlPanel::onChatOpenButton},   {"SkillTreeButton", &ControlPanel::onSkillTreeButton},
        {"PartyButton", &ControlPanel::onPartyButton},         {"QuestInfoButton", &ControlPanel::onQuestInfoButton},
        {"SaveExitButton", &ControlPanel::onSaveExitButton},   {"OptionsButton", &ControlPanel::onOptionsButton},
    };
    for (const auto& [name, handler] : buttons)
    {
        CEGUI::Window* button = widgetregistry::get(name);
        button->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(handler, this));
        noMultiClick(button);
    }
    // ID 0 makes onSkillTreeButton open the skill tree as the left button's image does.
    widgetregistry::get("SkillTreeButton")->setID(0);

    for (int i = 0; i < 3; ++i)
    {
        AbilitySlot& slot = m_abilities[i];
        slot.image = widgetregistry::get(std::string(ABILITY_PREFIXES[i]) + "AbilityImage");
        // IDs 1 to 3 are what onSkillTreeButton reads to pick the slot.
        slot.image->setID(static_cast<CEGUI::uint>(i + 1));
        slot.image->subscribeEvent(CEGUI::Window::EventMouseClick,
                                   CEGUI::Event::Subscriber(&ControlPanel::onSkillTreeButton, this));
        noMultiClick(slot.image);
        slot.timer = static_cast<CEGUI::ProgressBar*>(
            widgetregistry::get(std::string(ABILITY_PREFIXES[i]) + "AbilityProgressBar"));
        slot.timer->setProgress(0);
        slot.timer->setAlpha(0.5f);
        slot.timer->setAlwaysOnTop(true);
        // Clicks go through the bar to the image below it.
        slot.timer->setMousePassThroughEnabled(true);
        noMultiClick(slot.timer);
    }

    for (int i = 0; i < BELT_SLOTS; ++i)
    {
        m_belt[i] = widgetregistry::get("InventoryItem" + std::to_string(i));
        // Belt windows are numbered after the extra items, so belt slot 2 gets EXTRA_ITEMS + 2.
        m_belt[i]->setID(static_cast<CEGUI::uint>(Equipement::EXTRA_ITEMS + i));
        subscribeSlot(m_belt[i]);
        CEGUI::Window* shortcut = widgetregistry::get("InventoryShortcutLabel" + std::to_string(i));
        // The five slots read 1 to 5; the modulo would only matter for a tenth slot, which would
        // read 0.
        shortcut->setText(std::to_string((i + 1) % 10));
        m_counters[i] = widgetregistry::get("BeltPotionCounter" + std::to_string(i));
        for (CEGUI::Window* label : {shortcut, m_counters[i]})
        {
            label->setAlwaysOnTop(true);
            // The labels sit over the slot but let clicks through to it.
            label->setMousePassThroughEnabled(true);
        }
    }
    updateTranslation();
}

void ControlPanel::updateTranslation()
{
    const std::pair<const char*, const char*> tooltips[] = {
        {"OptionsButton", "Options"},     {"SaveExitButton", "Save & Exit"}, {"ChatOpenButton", "Chat"},
        {"InventoryButton", "Inventory"}, {"CharInfoButton", "Character"},   {"SkillTreeButton", "Skilltree"},
        {"PartyButton", "Party"},         {"QuestInfoButton", "Quests"},
    };
    for (const auto& [name, text] : tooltips)
        setTooltipText(widgetregistry::get(name), menuText(text));
    // The abilities are described again in the new language.
    for (AbilitySlot& slot : m_abilities)
        slot.described.clear();
}

void ControlPanel::update()
{
    m_soundPlayed = m_silent;
    Player* player = getPlayer();
    // Without a player, every widget keeps its last state.
    if (player == nullptr)
        return;

    const float health = player->getDynAttr().m_health;
    const float maxHealth = player->getBaseAttrMod().m_maxHealth;
    setProgress(m_health, share(health, maxHealth));
    setTooltipText(m_health, fraction("Hitpoints", health, maxHealth));
    const float experience = player->getDynAttr().m_experience;
    const float needed = player->getBaseAttrMod().m_experience;
    setProgress(m_experience, share(experience, needed));
    setTooltipText(m_experience, fraction("Experience", experience, needed));

    updateAbility(m_abilities[0], *player, player->getLeftAction());
    updateAbility(m_abilities[1], *player, player->getRightAction());
    updateAbility(m_abilities[2], *player, player->getAlternateAction());

    const Equipement* equipement = player->getEquipement();
    for (int i = 0; i < BELT_SLOTS; ++i)
    {
        const Item* item = equipement->getItem(Equipement::EXTRA_ITEMS + i);
        updateItemWindow(m_belt[i], item, player);
        // An empty slot counts as 1 so its counter stays hidden. A filled slot counts every item
        // of its subtype in the equipment, so three potions of one subtype show "(3)".
        const int count = item != nullptr ? equipement->countItems(item->m_subtype) : 1;
        if (count != 1)
            setText(m_counters[i], "(" + std::to_string(count) + ")");
        setVisible(m_counters[i], count != 1);
    }
}

void ControlPanel::updateAbility(AbilitySlot& slot, const Player& player, const std::string& action)
{
    setProperty(slot.image, "Image", drawableImage(abilityImage(player, action)));
    // The description holds damage figures that change with the player: it is made
    // again while it can be seen, and when the action changes.
    const CEGUI::Window* hovered = CEGUI::System::getSingleton().getDefaultGUIContext().getWindowContainingMouse();
    // An empty described, as updateTranslation leaves it, differs from any non-empty action and
    // forces a rebuild.
    if (slot.described != action || hovered == slot.image)
    {
        setTooltipText(slot.image, m_document->getAbilityDescription(action));
        slot.described = action;
    }
    const AbilityInfo* info = Action::getActionInfo(action);
    // An action with no info shows an empty timer.
    setProgress(slot.timer, info != nullptr ? player.getTimerPercent(info->m_timerNr) : 0.0f);
}

bool ControlPanel::onInventoryButton(const CEGUI::EventArgs&)
{
    m_document->onButtonInventoryClicked();
    return true;
}

bool ControlPanel::onCharInfoButton(const CEGUI::EventArgs&)
{
    m_document->onButtonCharInfoClicked();
    return true;
}

bool ControlPanel::onChatOpenButton(const CEGUI::EventArgs&)
{
    m_document->onButtonOpenChatClicked();
    return true;
}

bool ControlPanel::onPartyButton(const CEGUI::EventArgs&)
{
    m_document->onButtonPartyClicked();
    return true;
}

bool ControlPanel::onQuestInfoButton(const CEGUI::EventArgs&)
{
    m_document->onButtonQuestInfoClicked();
    return true;
}

bool ControlPanel::onSaveExitButton(const CEGUI::EventArgs&)
{
    m_document->onButtonSaveExitClicked();
    return true;
}

bool ControlPanel::onOptionsButton(const CEGUI::EventArgs&)
{
    m_document->onButtonOptionsClicked();
    return true;
}

bool ControlPanel::onSkillTreeButton(const CEGUI::EventArgs& args)
{
    const CEGUI::uint slot = static_cast<const CEGUI::WindowEventArgs&>(args).window->getID();
    // IDs 2 and 3 pass true as the first argument, and only 3 passes true as the second; 0, 1 and
    // any other ID pass false for both.
    m_document->onButtonSkilltreeClicked(slot == 2 || slot == 3, slot == 3);
    return true;
}
