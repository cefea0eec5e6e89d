#ifndef VELMORA_WINDOWVISIBILITY_H
#define VELMORA_WINDOWVISIBILITY_H

#include <functional>
#include <string>
#include <utility>

struct GuiState;
class Window;

/// Operations of particular game windows that the view calls; an empty one is
/// skipped (its window is not there).
struct WindowCalls
{
    /// The start menu shows or hides its savegame list.
    std::function<void(bool)> setSavegameListVisible;
    /// The character creation refills its class list.
    std::function<void()> updateClassList;
    /// The trade window goes back to its first pages.
    std::function<void()> resetTrade;
    /// The options window waits for a key to bind.
    std::function<bool()> waitsForKey;
    /// The options window binds the key it waited for.
    std::function<void(int)> setKeyCode;
    /// The options window stops waiting for a key.
    std::function<void()> cancelKeyRequest;
};

/// Applies GuiState::shownWindows to the windows: each widget, found by its
/// name, is shown or hidden by its bit, and some windows are updated,
/// activated or made modal as they appear. Missing widgets and windows are
/// skipped.
class WindowVisibility
{
public:
    /// The window under its key in the view's map, or null.
    using WindowLookup = std::function<Window*(const std::string&)>;

    /// The calls are kept by reference: they may be filled in later.
    WindowVisibility(WindowLookup windows, const WindowCalls& calls) : m_windows(std::move(windows)), m_calls(calls) {}

    /// The game windows only on the game sheet; the skill tree only with a local player.
    void apply(const GuiState& gui, bool hasLocalPlayer) const;

private:
    void applyStartMenu(int shown) const;
    void applyGameScreen(int shown, bool hasLocalPlayer) const;
    /// Shown and updated with the bit, else hidden.
    void showUpdated(const char* widget, const char* window, bool shown) const;
    /// Hidden without the bit; with it, shown and updated silently when it was hidden.
    void showSilentlyUpdated(const char* widget, const char* window, bool shown,
                             const std::function<void()>& beforeShow = nullptr) const;
    void update(const char* window, bool silently = false) const;

    WindowLookup m_windows;
    const WindowCalls& m_calls;
};

#endif
