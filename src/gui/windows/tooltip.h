#ifndef VELMORA_TOOLTIP_H
#define VELMORA_TOOLTIP_H

#include <CEGUI/ForwardRefs.h>
#include <CEGUI/UDim.h>
#include <CEGUI/Vector.h>

#include <string>

/// One fading tooltip window: it fades in, stays for its display time (0: until
/// told to fade out), fades out and then destroys its widget.
class Tooltip
{
public:
    /// Times in milliseconds; a maximum alpha of 0 takes the parent's alpha.
    Tooltip(CEGUI::Window* parent, std::string name, float fadeInTime, float fadeOutTime, float displayTime,
            float maxAlpha);
    /// Destroys the widget if it still exists.
    ~Tooltip();
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;

    /// Creates the invisible widget of type "VelmoraTooltip" on the parent.
    void create(const std::string& text, const CEGUI::UVector2& position, const CEGUI::UVector2& size);
    /// Advances the fading by the elapsed milliseconds.
    void update(float ms);
    /// Ends fading in and displaying and starts fading out.
    void fadeOut();

    bool isFinished() const { return m_finished; }
    bool isFadingIn() const { return m_fadingIn; }
    bool isDisplaying() const { return m_displaying; }
    bool isFadingOut() const { return m_fadingOut; }
    const std::string& getName() const { return m_name; }
    /// Null before create and after the tooltip finished.
    CEGUI::Window* getWidget() const { return m_widget; }
    /// The tooltip shown to the right of this one.
    Tooltip* getNext() const { return m_next; }
    void setNext(Tooltip* next) { m_next = next; }

private:
    void destroyWidget();

    float m_fadeInElapsed = 0;
    float m_fadeInTime;
    float m_fadeInStep = 0;
    bool m_fadingIn = true;
    float m_displayElapsed = 0;
    float m_displayTime;
    bool m_displaying = false;
    float m_fadeOutElapsed = 0;
    float m_fadeOutTime;
    float m_fadeOutStep = 0;
    bool m_fadingOut = false;
    bool m_finished = false;
    CEGUI::Window* m_widget = nullptr;
    CEGUI::Window* m_parent;
    std::string m_name;
    Tooltip* m_next = nullptr;
    float m_maxAlpha;
};

#endif
