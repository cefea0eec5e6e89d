#ifndef VELMORA_INVENTORY_H
#define VELMORA_INVENTORY_H

#include "itemwindow.h"

#include <CEGUI/Event.h>

#include <vector>

/// The player's equipment and carried items: the eight worn places around a picture
/// of the character, the weapon-set switch, three pages of inventory slots by item
/// size, the gold and a box to drop gold. Layout "inventory.layout".
class Inventory : public ItemWindow
{
public:
    enum Tab
    {
        SMALL_TAB = 0,
        MEDIUM_TAB = 1,
        BIG_TAB = 2,
    };
    static constexpr int BIG_SLOTS = 5;
    static constexpr int MEDIUM_SLOTS = 12;
    static constexpr int SMALL_SLOTS = 30;
    /// The shield slot shows a two-handed weapon at this alpha when no shield is worn.
    static constexpr float TWO_HANDED_ALPHA = 0.7f;

    explicit Inventory(Document* document);
    /// Stops the page animations, which CEGUI would otherwise step on.
    ~Inventory() override;
    /// Reads the local player; does nothing without one.
    void update() override;
    void updateTranslation() override;

    /// Shows the page of the tab and hides the others; any other value changes nothing.
    void setActiveTab(int tab);
    bool onTabButton(const CEGUI::EventArgs& args);
    bool onSwapEquipButton(const CEGUI::EventArgs& args);
    bool onCloseButton(const CEGUI::EventArgs& args);
    /// Drops the gold typed into the box: a whole number from 1 to the player's gold.
    /// Any other text only resets the box.
    bool onDropGold(const CEGUI::EventArgs& args);

    /// The amount of gold a text of the box stands for: a whole number from 1 to the
    /// gold at hand, blanks around it allowed; 0 for any other text.
    static int parseGoldAmount(const std::string& text, int gold);

private:
    /// The page animations: each page fades its slots in whenever it is shown.
    void createAnimations();
    /// A page that appears starts faded out and fades in.
    bool onPageShown(const CEGUI::EventArgs& args);

    /// A slot and the position it shows.
    struct Slot
    {
        CEGUI::Window* widget;
        int position;
    };
    std::vector<Slot> m_slots;
    std::vector<CEGUI::AnimationInstance*> m_animations;
    std::vector<CEGUI::Event::Connection> m_animationStarts;
    CEGUI::Window* m_weapon = nullptr;
    CEGUI::Window* m_shield = nullptr;
    CEGUI::Window* m_swapButton = nullptr;
    CEGUI::Window* m_goldLabel = nullptr;
};

#endif
