/*
 * Fills the character screen from the Document's player. The constructor sets placeholder texts
 * and wires the four attribute buttons and the close button, updateTranslation sets captions and
 * help tooltips, and update rewrites every value, tooltip and the portrait each time it runs.
 * Numbers are formatted through the shared stream m_text, and take empties it after each label, so
 * every label receives only its own text. Action names and descriptions go through knowsAbility,
 * which logs each unknown action once and yields empty text for it.
 */
#include "charinfo.h"

#include "action.h"
#include "damage.h"
#include "document.h"
#include "logger.h"
#include "markup.h"
#include "objectfactory.h"
#include "player.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>

namespace
{
/// Captions and help tooltips ("" none) that the translation sets.
struct Caption
{
    const char* widget;
    const char* caption;
    const char* tooltip;
};

// A null caption leaves the text to update, which writes "Block" or "Evade" depending on whether a
// shield is worn; the tooltip is still set here.
const Caption CAPTIONS[] = {
    {"NameLabel", "Name", ""},
    {"Playerinfo", "Player info", ""},
    {"Attributes", "Attributes", ""},
    {"Offense", "Offense", ""},
    {"Defense", "Defense", ""},
    {"LevelLabel", "Level", ""},
    {"ClassLabel", "Class", ""},
    {"StrengthLabel", "Strength", "Strength increases hitpoints, melee damage and attack power."},
    {"DexterityLabel", "Dexterity", "Dexterity increases ranged damage, attack accuracy and attack speed"},
    {"MagicpowerLabel", "Magic power", "Magic power increases the damage of magical attacks."},
    {"WillpowerLabel", "Willpower",
     "Willpower decreases the duration and the impact of status changes \n and increases magical melee damage."},
    {"ExperienceLabel", "Experience", "Current experience and experience necessary for next level-up."},
    {"HitpointsLabel", "Hitpoints", "Current and maximal hitpoints."},
    {"AttackLabel", "Attack", "Attack value determines the chance to hit enemies that can block or evade."},
    {"AttackSpeedLabel", "Attacks/s", "Number of attacks per second."},
    {"RangeLabel", "Range", "Weapon Range in meters."},
    {"PowerLabel", "Power", "Attack power influences the damage dealt to armored enemies."},
    {"ArmorLabel", "Armor", "Armor reduces the damage of physical attacks."},
    {"BlockLabel", nullptr, "Block value determines the chance to avoid damage from physical attacks."},
    {"ResistPhysLabel", "Physical", ""},
    {"ResistAirLabel", "Air", ""},
    {"ResistIceLabel", "Ice", ""},
    {"ResistFireLabel", "Fire", ""},
};

/// Texts that the first update replaces.
const std::pair<const char*, const char*> PLACEHOLDERS[] = {
    {"LevelValueLabel", "1"},          {"StrengthValueLabel", "20"},     {"DexterityValueLabel", "20"},
    {"MagicpowerValueLabel", "20"},    {"WillpowerValueLabel", "20"},    {"AttrPointsValueLabel", "5"},
    {"ExperienceValueLabel", "0/100"}, {"HitpointsValueLabel", "0/100"}, {"AttackValueLabel", "20"},
    {"AttackSpeedValueLabel", "20"},   {"RangeValueLabel", "2"},         {"PowerValueLabel", "30"},
    {"ArmorValueLabel", "40"},         {"BlockValueLabel", "20"},        {"BaseDmgValueLabel", "5-10"},
    {"Skill1DmgLabel", "Skill1"},      {"Skill1DmgValueLabel", "10-20"}, {"Skill2DmgLabel", "Skill2"},
    {"Skill2DmgValueLabel", "20-30"},  {"ResistPhysValueLabel", "0"},    {"ResistAirValueLabel", "0"},
    {"ResistIceValueLabel", "0"},      {"ResistFireValueLabel", "0"},
};

// The index in this array becomes the button's window ID and the attribute number passed to
// onIncreaseAttribute: strength 0, dexterity 1, magic power 2, willpower 3.
const char* const ADD_BUTTONS[] = {"StrengthAddButton", "DexterityAddButton", "MagicpowerAddButton",
                                   "WillpowerAddButton"};

CEGUI::Window* widget(const char* name)
{
    return widgetregistry::get(name);
}

/// Conversion toward zero of a percentage.
int percent(float share)
{
    // For example, 0.756 gives 75 and -0.5 gives -50.
    return static_cast<int>(100.0f * share);
}
} // namespace

CharInfo::CharInfo(Document* document) : Window(document)
{
    m_window = loadLayout("CharacterScreen.layout");
    consumeClicks(m_window);
    for (const auto& [name, text] : PLACEHOLDERS)
        widget(name)->setText(text);
    widget("BaseDmgLabel")->setText(menuText("Base damage"));
    for (CEGUI::uint i = 0; i < 4; ++i)
    {
        CEGUI::Window* button = widget(ADD_BUTTONS[i]);
        // The ID lets the one shared handler tell the four buttons apart.
        button->setID(i);
        noMultiClick(button);
        button->subscribeEvent(CEGUI::PushButton::EventClicked,
                               CEGUI::Event::Subscriber(&CharInfo::onAddButtonClicked, this));
    }
    widget("CharInfoCloseButton")
        ->subscribeEvent(CEGUI::Window::EventMouseClick, CEGUI::Event::Subscriber(&CharInfo::onCloseButton, this));
    updateTranslation();
}

void CharInfo::updateTranslation()
{
    for (const Caption& caption : CAPTIONS)
    {
        CEGUI::Window* label = widget(caption.widget);
        if (caption.caption != nullptr)
            setText(label, menuText(caption.caption));
        setTooltipText(label, menuText(caption.tooltip));
    }
}

std::string CharInfo::take()
{
    std::string text = m_text.str();
    // Emptying after the read lets the next label start from nothing; with nothing written since
    // the last take, the result is empty.
    m_text.str("");
    return text;
}

void CharInfo::update()
{
    Player* player = getPlayer();
    // Without a player the screen keeps the texts it last showed.
    if (player == nullptr)
        return;
    const BaseAttributes& attributes = player->getBaseAttrMod();
    const DynAttributes& dynamic = player->getDynAttr();
    // Clears anything left from an earlier run before the first take.
    m_text.str("");

    // A name comes from a savegame or a peer: shown as it is.
    setText(widget("NameLabel"), escapeMarkup(player->getName().getRawText()));
    const PlayerBasicData* data = ObjectFactory::getPlayerBasicData(player->getSubtype());
    const std::string className = data != nullptr ? menuText(data->m_name) : "";
    CEGUI::Window* classLabel = widget("ClassValueLabel");
    // The class label is rewritten only when its text differs from the class name, compared as
    // UTF-8.
    if (classLabel->getText() != CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(className.c_str())))
    {
        LOG_DEBUG("set class label");
        setText(classLabel, className);
    }
    m_text << static_cast<int>(player->getBaseAttr().m_level);
    setText(widget("LevelValueLabel"), take());

    // Each value is streamed as a number and then moved into its label in turn.
    const std::pair<const char*, short> values[] = {
        {"StrengthValueLabel", attributes.m_strength},
        {"MagicpowerValueLabel", attributes.m_magicPower},
        {"WillpowerValueLabel", attributes.m_willpower},
        {"DexterityValueLabel", attributes.m_dexterity},
        {"ResistPhysValueLabel", attributes.m_resistances[DAMAGE_PHYSICAL]},
        {"ResistFireValueLabel", attributes.m_resistances[DAMAGE_FIRE]},
        {"ResistIceValueLabel", attributes.m_resistances[DAMAGE_ICE]},
        {"ResistAirValueLabel", attributes.m_resistances[DAMAGE_AIR]},
        {"ArmorValueLabel", attributes.m_armor},
        {"BlockValueLabel", attributes.m_block},
    };
    for (const auto& [name, value] : values)
    {
        m_text << value;
        setText(widget(name), take());
    }

    const short points = player->getAttributePoints();
    // The four add buttons show only while points remain to spend.
    for (const char* button : ADD_BUTTONS)
        setVisible(widget(button), points > 0);
    m_text << menuText("You have") << " " << points << " " << menuText("attribute points to spend");
    setText(widget("AttrPointsValueLabel"), take());

    // What the last attacker and the last target showed in the fight; empty before any.
    const std::string attacker = escapeMarkup(player->getLastAttackerName().getTranslation());
    // Without a last attacker nothing is written, so take yields empty text and the tooltip is
    // cleared.
    if (!attacker.empty())
        m_text << menuText("Damage dealt by ") << attacker << ": " << percent(player->getLastAttackerArmorFactor())
               << "%";
    setTooltipText(widget("ArmorValueLabel"), take());
    // The block chance becomes the chance to be hit, truncated: 0.3 shows 70%.
    if (!attacker.empty())
        m_text << menuText("Chance to get hit by ") << attacker << ": "
               << static_cast<int>(100.0f - 100.0f * player->getLastAttackerBlockChance()) << "%";
    setTooltipText(widget("BlockValueLabel"), take());
    const std::string target = escapeMarkup(player->getLastTargetName().getTranslation());
    // The last target follows the same pattern: the hit chance goes on the attack value and the
    // armor factor on the power value.
    if (!target.empty())
        m_text << menuText("Chance to hit ") << target << ": " << percent(player->getLastTargetHitChance()) << "%";
    setTooltipText(widget("AttackValueLabel"), take());
    if (!target.empty())
        m_text << menuText("Damage dealt to  ") << target << ": " << percent(player->getLastTargetArmorFactor()) << "%";
    setTooltipText(widget("PowerValueLabel"), take());

    const Damage& base = player->getBaseActionDamage();
    m_text << base.m_attack;
    setText(widget("AttackValueLabel"), take());
    m_text << base.m_power;
    setText(widget("PowerValueLabel"), take());
    setText(widget("BlockLabel"), menuText(player->getShield() != nullptr ? "Block" : "Evade"));

    // Health and its maximum are truncated to whole hitpoints.
    m_text << static_cast<int>(dynamic.m_health) << "/" << static_cast<int>(attributes.m_maxHealth);
    setText(widget("HitpointsValueLabel"), take());
    // Both values are clamped at zero before the conversion to unsigned, since a negative float
    // has no defined unsigned result.
    m_text << static_cast<unsigned int>(std::max(0.0f, dynamic.m_experience)) << "/"
           << static_cast<unsigned int>(std::max(0.0f, player->getBaseAttr().m_experience));
    setText(widget("ExperienceValueLabel"), take());
    // The attack speed counts thousandths of an attack per second; the display stops at 5.
    m_text << std::min<int>(attributes.m_attackSpeed, 5000) * 0.001;
    setText(widget("AttackSpeedValueLabel"), take());
    m_text << attributes.m_attackRange;
    setText(widget("RangeValueLabel"), take());

    CEGUI::Window* baseLabel = widget("BaseDmgLabel");
    // The base row's label names the class's basic ability rather than one of the player's
    // actions; without class data it is empty.
    setText(baseLabel, data != nullptr ? abilityName(data->m_basicAbility) : "");
    setTooltipText(baseLabel, data != nullptr ? abilityDescription(data->m_basicAbility) : "");
    // A null label leaves BaseDmgLabel as set just above.
    updateDamageRow(nullptr, "BaseDmgValueLabel", "", base, true);
    updateDamageRow("Skill1DmgLabel", "Skill1DmgValueLabel", player->getLeftAction(), player->getLeftActionDamage(),
                    true);
    const std::string right = player->getRightAction();
    const AbilityInfo* info = Action::getActionInfo(right);
    // Only melee, ranged and circle abilities show a damage range for the right action; others
    // leave the value and its tooltip empty.
    const bool damaging =
        info != nullptr && (info->m_targetType == AbilityInfo::MELEE || info->m_targetType == AbilityInfo::RANGED ||
                            info->m_targetType == AbilityInfo::CIRCLE);
    updateDamageRow("Skill2DmgLabel", "Skill2DmgValueLabel", right, player->getRightActionDamage(), damaging);

    setProperty(widget("Portrait"), "Image", knownImage(player->getEmotionImage("normal")));
}

void CharInfo::updateDamageRow(const char* label, const char* value, const std::string& action, const Damage& damage,
                               bool shown)
{
    if (label != nullptr)
    {
        setText(widget(label), abilityName(action));
        setTooltipText(widget(label), abilityDescription(action));
    }
    std::string tooltip;
    if (shown)
    {
        // The damage is normalized on a copy, so the player's own Damage is unchanged.
        Damage normalized = damage;
        normalized.normalize();
        // The sums over all damage kinds are truncated: a minimum of 4.7 and a maximum of 9.9 show
        // as 4-9.
        m_text << static_cast<int>(normalized.getSumMinDamage()) << "-"
               << static_cast<int>(normalized.getSumMaxDamage());
        tooltip = normalized.getDamageString(Damage::TEXT_DAMAGE, "");
    }
    // When the row is not shown nothing was streamed, so the value label and its tooltip are both
    // cleared.
    setText(widget(value), take());
    setTooltipText(widget(value), tooltip);
}

bool CharInfo::knowsAbility(const std::string& action)
{
    if (Action::getActionInfo(action) != nullptr)
        return true;
    // The screen asks every frame: one line per action is enough.
    if (m_unknownActions.insert(action).second)
        LOG_WARNING("unknown action: %s", action.c_str());
    return false;
}

std::string CharInfo::abilityName(const std::string& action)
{
    // An unknown action gives an empty name instead of reaching Action::getName.
    return knowsAbility(action) ? Action::getName(action) : "";
}

std::string CharInfo::abilityDescription(const std::string& action)
{
    return knowsAbility(action) ? Action::getDescription(action) : "";
}

bool CharInfo::onAddButtonClicked(const CEGUI::EventArgs& args)
{
    // The cast holds because EventClicked passes WindowEventArgs; the button's ID is its index in
    // ADD_BUTTONS.
    const CEGUI::uint attribute = static_cast<const CEGUI::WindowEventArgs&>(args).window->getID();
    m_document->onIncreaseAttribute(static_cast<short>(attribute));
    return true;
}

bool CharInfo::onCloseButton(const CEGUI::EventArgs&)
{
    // Closing goes through the Document rather than hiding the window here.
    m_document->onButtonCharInfoClicked();
    return true;
}
