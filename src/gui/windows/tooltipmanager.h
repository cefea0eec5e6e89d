#ifndef VELMORA_TOOLTIPMANAGER_H
#define VELMORA_TOOLTIPMANAGER_H

#include <CEGUI/ForwardRefs.h>
#include <CEGUI/Size.h>
#include <CEGUI/Vector.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class Tooltip;

/// The single maker of the game screen's fading tooltips. It places a new
/// tooltip beside the pointer and inside the screen, groups tooltips side by side for comparison,
/// fades them out when the mouse leaves the widget that asked for them and
/// deletes them once they have faded.
class TooltipManager
{
public:
    /// Where a new tooltip goes.
    enum Placement
    {
        NEW_GROUP = 1,
        ATTACH = 2,
    };
    /// Every tooltip the manager makes reaches this alpha.
    static constexpr float MAX_ALPHA = 0.7f;
    /// Pixels between the pointer and a tooltip right of or below it: the arrow's size.
    static constexpr float POINTER_CLEARANCE = 20.0f;
    /// Pixels between the pointer and a tooltip left of or above it.
    static constexpr float POINTER_GAP = 4.0f;

    TooltipManager();
    ~TooltipManager();
    TooltipManager(const TooltipManager&) = delete;
    TooltipManager& operator=(const TooltipManager&) = delete;

    /// The instance; null while none exists.
    static TooltipManager* getSingletonPtr();

    /// Times in milliseconds for the tooltips created afterwards; a display time of 0 shows until faded out.
    void setDisplayTime(float ms) { m_displayTime = ms; }
    void setFadeInTime(float ms) { m_fadeInTime = ms; }
    void setFadeOutTime(float ms) { m_fadeOutTime = ms; }

    /// A tooltip of the lines for the hovered widget, shown in the font (null: the
    /// GUI's default font) and sized to them. NEW_GROUP fades out every other tooltip;
    /// any other placement puts it right of the last tooltip of the current group. The
    /// group stands side by side beside the pointer where the group began, inside the
    /// screen. Null when the game screen does not exist.
    Tooltip* createTooltip(CEGUI::Window* hovered, const std::vector<std::string>& lines, const CEGUI::Font* font,
                           int placement);
    Tooltip* createTooltip(CEGUI::Window* hovered, const std::string& text, const CEGUI::Font* font, int placement);
    /// Starts the fade-out of every tooltip that is not finished.
    void fadeOutAll();
    /// Advances every tooltip by the frame time and deletes the finished ones.
    void update(float ms);

    /// The top left corners of tooltips of these pixel sizes, side by side in order:
    /// right of and below the pointer, else left of or above it where the screen ends,
    /// and inside the screen whenever they fit into it.
    static std::vector<CEGUI::Vector2f> placeBesidePointer(const CEGUI::Vector2f& pointer, const CEGUI::Sizef& display,
                                                           const std::vector<CEGUI::Sizef>& sizes);

    /// The tooltip of that widget name, or null.
    Tooltip* getTooltip(const std::string& name) const;
    size_t getTooltipCount() const { return m_tooltips.size(); }

private:
    Tooltip* makeTooltip(CEGUI::Window* parent);
    /// Places the current group's tooltips by placeBesidePointer.
    void placeGroup();
    static bool onHoveredLeft(const CEGUI::EventArgs& args);

    CEGUI::WindowManager* m_windowManager = nullptr;
    CEGUI::System* m_system = nullptr;
    Tooltip* m_head = nullptr;
    /// The pointer when the current group began.
    CEGUI::Vector2f m_pointer = CEGUI::Vector2f(0, 0);
    std::map<std::string, std::unique_ptr<Tooltip>> m_tooltips;
    float m_displayTime = 0;
    float m_fadeInTime = 0;
    float m_fadeOutTime = 0;
    int m_counter = 0;
    const CEGUI::Font* m_defaultFont = nullptr;
};

#endif
