#ifndef VELMORA_SKILLTREE_H
#define VELMORA_SKILLTREE_H

#include "window.h"

#include <functional>
#include <string>
#include <vector>

class Player;
struct LearnableAbility;

/// The skill tree: every ability the local player's class can learn, on three
/// tabs, each with its icon on a framed ground, a "+" button while it can be
/// learned, lines to the abilities it requires and the names of the keys bound
/// to it. Clicks on an icon choose the mouse actions, "+" learns, and a key
/// pressed over an icon is bound to it (through the Document). Layout
/// "SkillTree.layout", root "Skilltree"; the tabs and abilities are built for a
/// player, again when the local player's id or class changes.
class SkillTree : public Window
{
public:
    /// The name of a key (an OIS key code) as the keyboard gives it.
    using KeyNamer = std::function<std::string(int key)>;

    /// Where a connection line lies on the tab, in parts of the tab.
    struct Connection
    {
        std::string image;
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;
    };

    /// Tab button text colours, tab 1 to 3.
    static const char* const TAB_COLOURS[3];

    SkillTree(Document* document, KeyNamer keyName);

    /// Builds for the local player when needed, then refreshes; nothing without a local player.
    void update() override;
    /// The tab captions and labels; nothing before the first build.
    void updateTranslation() override;

    bool onCloseButton(const CEGUI::EventArgs& args);
    /// The image's ID is its ability's id: left button chooses the left action, right button the right one.
    bool onSkillImageClicked(const CEGUI::EventArgs& args);
    bool onSkillButtonClicked(const CEGUI::EventArgs& args);
    /// Shows the ability's tooltip and makes it the ability a key press binds.
    bool onSkillMouseEnter(const CEGUI::EventArgs& args);
    /// The description of learnable ability id as a tooltip over its icon.
    void getAbilityTooltip(int id);

    /// The text of the next level that gives a skill point: "2", "3", "5" ... "100", "-" from level 100 on.
    static std::string nextSkillPointLevel(int level);
    /// The line from under the required ability's icon at (xR, yR) to the top of the dependent one at (xA, yA).
    static Connection connectionBetween(float xR, float yR, float xA, float yA);

private:
    /// The player's learnable ability of that id, or null.
    const LearnableAbility* findAbility(int id) const;
    void build(const Player& player);
    /// Destroys the widgets of the last build.
    void clearBuild();
    void buildAbility(const Player& player, const LearnableAbility& ability);
    void refresh(const Player& player);
    void updateKeyLabels();

    KeyNamer m_keyName;
    int m_builtPlayer = 0;
    std::string m_builtClass;
    int m_tabCount = 0;
    /// Ids of the abilities built, ascending.
    std::vector<int> m_skills;
    int m_connectionCount = 0;
    int m_keyLabelCount = 0;
};

#endif
