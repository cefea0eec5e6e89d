#ifndef VELMORA_CREDITSWINDOW_H
#define VELMORA_CREDITSWINDOW_H

#include "window.h"

#include <functional>
#include <string>
#include <vector>

/// The credits of the start screen: a built-in text of headings and names in a translucent panel,
/// which stands still for 2 s after the window opens and then scrolls to its end in 40 s.
class CreditsWindow : public Window
{
public:
    /// Milliseconds of a steady clock; the scrolling goes by it.
    using Clock = std::function<double()>;

    static constexpr double SCROLL_DELAY = 2000;
    static constexpr double SCROLL_TIME = 40000;

    explicit CreditsWindow(Document* document, Clock clock = nullptr);

    /// Scrolls while the window shows; while it is hidden the scrolling starts again.
    void update() override;
    /// The text in the current language, and its height in the window's font.
    void updateTranslation() override;

    /// The built-in credits, in the format of a configuration file with "=" as the separator.
    static const std::string& getCreditsText();
    /// The lines shown for a credits text, translated: per section, in ascending order of the section
    /// names, its heading (the name without its sort letter and blank) after the red colour tag, then
    /// the value of each entry, then a line of one blank.
    static std::vector<std::string> buildLines(const std::string& text);
    /// The scroll position (0 top, 1 end) after the window has shown for this many milliseconds.
    static float scrollPosition(double shownMs);

private:
    Clock m_clock;
    double m_shownSince = 0;
};

#endif
