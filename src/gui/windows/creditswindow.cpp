/*
 * Shows the built-in credits as centred lines in a translucent panel that scrolls by itself. The
 * constructor builds a frame window, a scrollable pane and a static text; it fills the text
 * through updateTranslation and starts the clock. updateTranslation turns the credits text into
 * lines with buildLines and sizes the text to their height. Each update turns the time the window
 * has been visible into a scroll position through scrollPosition. Hiding the window resets the
 * start time, so the scrolling begins again the next time it shows.
 */
#include "creditswindow.h"

#include "gettext.h"
#include "widgetregistry.h"

#include "guitext.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>

namespace
{
// Set on the text widget in the constructor, so updateTranslation measures and sizes the credits
// in this font.
const char* const FONT = "DejaVuSerif-12";

// The steady clock is not moved by changes to the system time, and its epoch is arbitrary, so only
// differences between two readings have meaning. Used when the constructor gets no clock.
double steadyMilliseconds()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}

// Makes a widget that fills its parent completely. A null parent leaves it unattached, which is
// how the root frame window is made.
CEGUI::Window* createWidget(const char* type, const char* name, CEGUI::Window* parent)
{
    CEGUI::Window* widget = CEGUI::WindowManager::getSingleton().createWindow(type, name);
    if (parent != nullptr)
        parent->addChild(widget);
    widget->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0)));
    widget->setSize(CEGUI::USize(CEGUI::UDim(1, 0), CEGUI::UDim(1, 0)));
    return widget;
}
} // namespace

// A caller may pass a clock that returns chosen times, which drives the scrolling without waiting.
// An empty clock falls back to steadyMilliseconds.
CreditsWindow::CreditsWindow(Document* document, Clock clock)
    : Window(document), m_clock(clock ? std::move(clock) : Clock(steadyMilliseconds))
{
    m_window = createWidget("TaharezLook/FrameWindow", "CreditsWindow", nullptr);
    m_window->setPosition(CEGUI::UVector2(CEGUI::UDim(0.25f, 0), CEGUI::UDim(0.1f, 0)));
    m_window->setSize(CEGUI::USize(CEGUI::UDim(0.5f, 0), CEGUI::UDim(0.8f, 0)));
    m_window->setProperty("FrameEnabled", "false");
    m_window->setProperty("TitlebarEnabled", "false");
    m_window->setProperty("CloseButtonEnabled", "false");
    // The frame is faded to 0.4, and the pane below stops inheriting that alpha so the text is not
    // faded with it.
    m_window->setAlpha(0.4f);
    noMultiClick(m_window);

    auto* pane =
        static_cast<CEGUI::ScrollablePane*>(createWidget("TaharezLook/ScrollablePaneNoBar", "CreditsPane", m_window));
    pane->setInheritsAlpha(false);
    pane->setContentPaneAutoSized(true);

    // The name "CreditWindow" is how updateTranslation finds this widget again through
    // widgetregistry.
    CEGUI::Window* text = createWidget("TaharezLook/StaticText", "CreditWindow", pane);
    text->setProperty("FrameEnabled", "false");
    text->setProperty("BackgroundEnabled", "true");
    text->setProperty("HorzFormatting", "CentreAligned");
    text->setProperty("VertFormatting", "TopAligned");
    // This runs before updateTranslation, which looks the text up through widgetregistry rather
    // than through a local pointer.
    widgetregistry::add(m_window);

    text->setFont(FONT);
    // A scale of 5 plus 5 pixels lets the text grow up to about five times its parent, so a long
    // credits list is not cut short by the usual maximum size.
    text->setMaxSize(CEGUI::USize(CEGUI::UDim(5, 5), CEGUI::UDim(5, 5)));
    text->setProperty("BackgroundColours", "tl:99000000 tr:99000000 bl:99000000 br:99000000");
    text->setAlpha(0.9f);
    updateTranslation();
    // Starting the clock after the text is filled makes the 2 s wait before scrolling count from
    // when the window is built.
    m_shownSince = m_clock();
}

void CreditsWindow::updateTranslation()
{
    CEGUI::Window* text = widgetregistry::get("CreditWindow");
    std::string joined;
    // The joined lines are written into joined, which becomes the widget's text. The size that is
    // returned here is not used.
    getTooltipSizeFromLines(buildLines(getCreditsText()), text->getFont(), joined);
    // The cast makes CEGUI read the bytes as UTF-8, so translated headings with non-ASCII letters
    // come through intact.
    text->setText(CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(joined.c_str())));
    const CEGUI::UVector2 size = getTooltipSize(text->getText().c_str(), text->getFont());
    // The size is a part of the display; the pane that holds the text is smaller.
    const float display = CEGUI::System::getSingleton().getRenderer()->getDisplaySize().d_height;
    // Only the scale part is stretched by 1.2 and the display height. For example, a scale of 0.5
    // on a 1080-pixel display gives 0.5 × 1.2 × 1080 = 648 pixels, plus the offset.
    text->setHeight(CEGUI::UDim(0, size.d_y.d_scale * 1.2f * display + size.d_y.d_offset));
}

void CreditsWindow::update()
{
    // Resetting on every hidden frame, instead of once, keeps the start time at the moment the
    // window becomes visible again.
    if (!m_window->isVisible())
    {
        m_shownSince = m_clock();
        return;
    }
    auto* pane = static_cast<CEGUI::ScrollablePane*>(widgetregistry::get("CreditsPane"));
    const float position = scrollPosition(m_clock() - m_shownSince);
    // The position is set only when it has changed, so a pane already at its end, or still
    // waiting, is left alone.
    if (pane->getVerticalScrollPosition() != position)
        pane->setVerticalScrollPosition(position);
}

float CreditsWindow::scrollPosition(double shownMs)
{
    // For example, at 22000 ms the result is (22000 − 2000) / 40000 = 0.5. Before 2000 ms the
    // value is negative and clamps to 0; after 42000 ms it clamps to 1.
    return static_cast<float>(std::clamp((shownMs - SCROLL_DELAY) / SCROLL_TIME, 0.0, 1.0));
}

std::vector<std::string> CreditsWindow::buildLines(const std::string& text)
{
    // Sections by name (the unnamed one always there), each with the values of its entries.
    std::map<std::string, std::vector<std::string>> sections{{"", {}}};
    // Entries that come before any heading land in the unnamed section. Because it sorts first,
    // its empty red heading and blank line always lead the output.
    std::vector<std::string>* section = &sections[""];
    std::istringstream input(text);
    std::string line;
    while (std::getline(input, line))
    {
        // Comment lines ("#") and "@" lines never show. A line holding only a tab is not empty,
        // but it has no "=", so it is dropped further down.
        if (line.empty() || line[0] == '#' || line[0] == '@')
            continue;
        if (line.front() == '[' && line.back() == ']')
        {
            // Repeating a heading returns to the same map entry, so its values are merged. For "[C
            // 3D rendering]" the key is "C 3D rendering".
            section = &sections[line.substr(1, line.size() - 2)];
            continue;
        }
        const size_t separator = line.find('=');
        if (separator == std::string::npos)
            continue;
        // Skips every "=" after the first one, so "==x" gives "x". A line holding only "=" gives
        // an empty value.
        const size_t value = line.find_first_not_of('=', separator);
        section->push_back(value == std::string::npos ? "" : line.substr(value));
    }

    std::vector<std::string> lines;
    for (const auto& [name, values] : sections)
    {
        // Dropping the first two characters removes the sort letter and the blank: "C 3D
        // rendering" shows as "3D rendering". A name of two characters or fewer gets an empty
        // heading.
        lines.push_back(makeColouredText(TEXT_COLOUR_RED, name.size() > 2 ? menuText(name.substr(2)) : ""));
        for (const std::string& value : values)
            lines.push_back(menuText(value));
        lines.push_back(" ");
    }
    return lines;
}

const std::string& CreditsWindow::getCreditsText()
{
    // Each section name begins with its sort letter and a blank; only the entries' values show.
    static const std::string text = "# The credits: who made the game and what it is built with.\n"
                                    "[A Velmora]\n"
                                    "=a real-time action role-playing game\n"
                                    "=made by the Velmora team\n"
                                    "\t\n"
                                    "[B Programming, data and pictures]\n"
                                    "=The Velmora team\n"
                                    "=Models, pictures, sounds and music\n"
                                    "=made by the game's own generators\n"
                                    "[C 3D rendering]\n"
                                    "=OGRE 1.12 (MIT licence)\n"
                                    "[D Windows and widgets]\n"
                                    "=CEGUI 0.8 (MIT licence)\n"
                                    "=TaharezLook skin (MIT licence)\n"
                                    "[E Input]\n"
                                    "=OIS (zlib licence)\n"
                                    "[F Scripting]\n"
                                    "=Lua 5.1 (MIT licence)\n"
                                    "[G Network]\n"
                                    "=ENet (MIT licence)\n"
                                    "[H Sound and music]\n"
                                    "=OpenAL Soft (LGPL 2)\n"
                                    "=freealut (LGPL 2)\n"
                                    "=libogg and libvorbis (BSD licence)\n"
                                    "\t\n"
                                    "[I Files and data]\n"
                                    "=PhysicsFS (zlib licence)\n"
                                    "=TinyXML (zlib licence)\n"
                                    "=POCO C++ Libraries (Boost Software License 1.0)\n"
                                    "[J Languages]\n"
                                    "=GNU gettext (LGPL 2.1)\n"
                                    "[K Fonts]\n"
                                    "=DejaVu fonts (Bitstream Vera and public domain)\n"
                                    "@ Thanks for playing!\n";
    return text;
}
