#ifndef VELMORA_CHARINFO_H
#define VELMORA_CHARINFO_H

#include "window.h"

#include <set>
#include <sstream>
#include <string>

class Damage;
class Player;

/// The character screen: the local player's name, class, level, attributes,
/// hit points, experience, offense, defense, the damage of the three actions,
/// resistances and portrait, help tooltips on the captions, fight statistics in
/// four tooltips, and the add buttons that spend an attribute point. Layout
/// "CharacterScreen.layout", root "CharInfo".
class CharInfo : public Window
{
public:
    explicit CharInfo(Document* document);

    /// Reads the local player; does nothing without one.
    void update() override;
    void updateTranslation() override;

    /// The button's ID names the attribute: 0 strength, 1 dexterity, 2 magic power, 3 willpower.
    bool onAddButtonClicked(const CEGUI::EventArgs& args);
    bool onCloseButton(const CEGUI::EventArgs& args);

private:
    /// The stream's text, the stream emptied for the next value.
    std::string take();
    void updateDamageRow(const char* label, const char* value, const std::string& action, const Damage& damage,
                         bool shown);
    /// The ability's name and description; an ability the table lacks is logged once and has none.
    std::string abilityName(const std::string& action);
    std::string abilityDescription(const std::string& action);
    bool knowsAbility(const std::string& action);

    std::ostringstream m_text;
    /// The actions already reported as unknown.
    std::set<std::string> m_unknownActions;
};

#endif
