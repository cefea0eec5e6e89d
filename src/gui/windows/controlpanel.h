#ifndef VELMORA_CONTROLPANEL_H
#define VELMORA_CONTROLPANEL_H

#include "itemwindow.h"

/// The bar at the bottom of the game screen: health and experience, the buttons
/// that open the other windows, the abilities of the three mouse actions with
/// their timers, and the belt (extra places 3500 to 3504) with shortcut numbers
/// and counters. Layout "ControlPanel.layout".
class ControlPanel : public ItemWindow
{
public:
    /// The belt's places.
    static constexpr int BELT_SLOTS = 5;

    explicit ControlPanel(Document* document);
    /// Reads the local player; does nothing without one.
    void update() override;
    void updateTranslation() override;

    bool onInventoryButton(const CEGUI::EventArgs& args);
    bool onCharInfoButton(const CEGUI::EventArgs& args);
    bool onChatOpenButton(const CEGUI::EventArgs& args);
    bool onPartyButton(const CEGUI::EventArgs& args);
    bool onQuestInfoButton(const CEGUI::EventArgs& args);
    bool onSaveExitButton(const CEGUI::EventArgs& args);
    bool onOptionsButton(const CEGUI::EventArgs& args);
    /// The widget's ID names the slot that opens the skill tree: 2 the right
    /// button's, 3 the alternate right one's, any other the left button's.
    bool onSkillTreeButton(const CEGUI::EventArgs& args);

private:
    /// One ability image with its timer bar.
    struct AbilitySlot
    {
        CEGUI::Window* image = nullptr;
        CEGUI::ProgressBar* timer = nullptr;
        /// The action whose description the image's tooltip holds.
        std::string described;
    };

    void updateAbility(AbilitySlot& slot, const Player& player, const std::string& action);

    CEGUI::ProgressBar* m_health = nullptr;
    CEGUI::ProgressBar* m_experience = nullptr;
    AbilitySlot m_abilities[3];
    CEGUI::Window* m_belt[BELT_SLOTS] = {};
    CEGUI::Window* m_counters[BELT_SLOTS] = {};
};

#endif
