#ifndef VELMORA_WINDOW_H
#define VELMORA_WINDOW_H

#include <CEGUI/ForwardRefs.h>

#include <string>

class Document;
class Player;

/// Base of the game windows: a thin controller over a tree of widgets.
///
/// A window builds or loads its widgets once (registering them with the
/// widget registry), refreshes them in update, sets its fixed texts again in
/// updateTranslation and turns each user action into one Document call. The
/// widgets belong to CEGUI; the view attaches the root to a sheet and shows
/// or hides it.
class Window
{
public:
    explicit Window(Document* document) : m_document(document) {}
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Refreshes the widgets from the Document and the World.
    virtual void update() = 0;
    /// Sets every fixed text again in the current language.
    virtual void updateTranslation() = 0;
    /// One update that makes no sounds (the view shows the window).
    void updateSilently()
    {
        m_silent = true;
        update();
        m_silent = false;
    }

    CEGUI::Window* getCEGUIWindow() const { return m_window; }

    /// Marks an event handled so that it goes no further (never to the game field).
    bool consumeEvent(const CEGUI::EventArgs&) { return true; }

protected:
    // An update writes a value into a widget only when it changes, so that an
    // update that changes nothing leaves the GUI untouched.
    static void setText(CEGUI::Window* widget, const std::string& text);
    static void setTooltipText(CEGUI::Window* widget, const std::string& text);
    static void setProperty(CEGUI::Window* widget, const std::string& name, const std::string& value);
    static void setVisible(CEGUI::Window* widget, bool visible);
    static void setAlpha(CEGUI::Window* widget, float alpha);

    /// Clicks on the widget stop there and never reach the game field.
    void consumeClicks(CEGUI::Window* widget);
    /// A fast double click on the widget arrives as two single clicks.
    static void noMultiClick(CEGUI::Window* widget);
    /// The widget of the layout file, registered; raises CEGUI's exception when it cannot be loaded.
    static CEGUI::Window* loadLayout(const std::string& file);
    /// The local player, or null when it is no player.
    Player* getPlayer() const;
    /// A fixed GUI text in the current language (domain "menu").
    static std::string menuText(const std::string& text);
    /// The image when the GUI knows it, else "": setting an unknown image would make CEGUI raise.
    static std::string knownImage(const std::string& image);

    CEGUI::Window* m_window = nullptr;
    Document* m_document;
    /// Set around an update whose sounds must stay off.
    bool m_silent = false;
};

#endif
