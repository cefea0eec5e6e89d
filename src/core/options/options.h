#ifndef VELMORA_OPTIONS_H
#define VELMORA_OPTIONS_H

#include <map>
#include <set>
#include <string>
#include <vector>

struct lua_State;
class TiXmlElement;

/// The player's settings, kept in "options.xml": key bindings, game play,
/// volumes, display, language, network, default savegame and free-form debug
/// switches. The volumes live with sound and music (ClientServices), the
/// language with Gettext.
class Options
{
public:
    /// The program's instance, created on first use. Tests may make their own.
    static Options& getInstance();

    Options();

    /// False (and the full defaults) when the file is missing or is no options document.
    /// Whatever the file leaves out keeps its current value.
    bool readFromFile(const std::string& path);
    /// Writes a temporary file beside the path and renames it over the old one;
    /// false (with an Error naming the path) when that fails, the old file then stays whole.
    bool writeToFile(const std::string& path) const;

    void setToDefault();
    void setDefaultShortkeys();

    /// False for a reserved key. A target keeps at most one key.
    bool setShortkey(int key, int target);
    int getShortkeyTarget(int key) const;
    /// The lowest key bound to the target, 0 when none.
    int getKeyForTarget(int target) const;
    bool isKeyReserved(int key) const { return m_reservedKeys.count(key) != 0; }
    const std::map<int, int>& getShortkeys() const { return m_shortkeys; }

    /// "#default#" and empty take the system's language (English when the catalogues lack it).
    void setLocale(const std::string& locale);
    std::string getLocale() const;

    void setMusicVolume(float volume);
    float getMusicVolume() const;
    void setSoundVolume(float volume);
    float getSoundVolume() const;

    const std::string& getServerHost() const { return m_serverHost; }
    void setServerHost(const std::string& host) { m_serverHost = host; }
    int getPort() const { return m_port; }
    void setPort(int port) { m_port = port; }
    int getMaxNumberOfPlayers() const { return m_maxPlayers; }
    void setMaxNumberOfPlayers(int players) { m_maxPlayers = players; }
    /// 1 easy, 2 normal, 3 hard, 4 insane; other values are refused.
    bool setDifficulty(int difficulty);
    int getDifficulty() const { return m_difficulty; }
    float getTextSpeed() const { return m_textSpeed; }
    void setTextSpeed(float speed) { m_textSpeed = speed; }
    const std::string& getEhlColor() const { return m_ehlColor; }
    void setEhlColor(const std::string& color) { m_ehlColor = color; }

    /// The debug setting, or the default when there is none.
    std::string getDebugOption(const std::string& name, const std::string& def) const;
    /// False for a name that cannot be an XML attribute name.
    bool setDebugOption(const std::string& name, const std::string& value);
    const std::map<std::string, std::string>& getDebugOptions() const { return m_debugOptions; }

    bool getGrabMouseWhenWindowed() const { return m_grabMouseWhenWindowed; }
    void setGrabMouseWhenWindowed(bool grab) { m_grabMouseWhenWindowed = grab; }
    bool getWindowedFullscreenSupported() const { return m_windowedFullscreenSupported; }
    void setWindowedFullscreenSupported(bool supported) { m_windowedFullscreenSupported = supported; }
    bool getShowConsoleWindow() const { return m_showConsoleWindow; }
    void setShowConsoleWindow(bool show) { m_showConsoleWindow = show; }
    int getShadowMode() const { return m_shadowMode; }
    void setShadowMode(int mode) { m_shadowMode = mode; }
    /// The display modes: the exclusive full screen, a window, a window covering the desktop.
    static constexpr int DISPLAY_FULL_SCREEN = 0;
    static constexpr int DISPLAY_WINDOW = 1;
    static constexpr int DISPLAY_WINDOWED_FULL_SCREEN = 2;
    int getDisplayMode() const { return m_displayMode; }
    void setDisplayMode(int mode) { m_displayMode = mode; }
    const std::string& getRenderSystemName() const { return m_renderSystemName; }
    void setRenderSystemName(const std::string& name) { m_renderSystemName = name; }
    const std::string& getUsedResolution() const { return m_usedResolution; }
    void setUsedResolution(const std::string& resolution) { m_usedResolution = resolution; }
    const std::vector<std::string>& getRenderSystems() const { return m_renderSystems; }
    void setRenderSystems(const std::vector<std::string>& names) { m_renderSystems = names; }
    /// The "Video Mode" values of a render system (empty for an unknown one).
    const std::vector<std::string>& getVideoModes(const std::string& renderSystem) const;
    void setVideoModes(const std::string& renderSystem, const std::vector<std::string>& modes);

    const std::string& getDefaultSavegame() const { return m_defaultSavegame; }
    void setDefaultSavegame(const std::string& file) { m_defaultSavegame = file; }
    /// A bare file name: not empty, no "/" and no "..".
    static bool isSaveFileName(const std::string& file);

    /// Pushes the option onto the Lua stack; how many values it pushed (0: none).
    int getLuaValue(const std::string& name) const;
    int getLuaValue(lua_State* L, const std::string& name) const;
    /// Takes the value on top of the Lua stack (always removing it); true when a setting took it.
    bool setLuaValue(const std::string& name);
    bool setLuaValue(lua_State* L, const std::string& name);
    /// A key scripts may set: one of the named options, or an XML name for a debug setting.
    static bool isLuaKey(const std::string& name);

private:
    void readElement(const TiXmlElement* element);

    std::set<int> m_reservedKeys;
    std::map<int, int> m_shortkeys;
    std::string m_serverHost = "127.0.0.1";
    int m_port = 5331;
    int m_maxPlayers = 8;
    int m_difficulty = 2;
    float m_textSpeed = 1.0f;
    std::string m_ehlColor = "red";
    std::map<std::string, std::string> m_debugOptions;
    bool m_grabMouseWhenWindowed = false;
    bool m_windowedFullscreenSupported = false;
    bool m_showConsoleWindow = true;
    int m_shadowMode = 0;
    int m_displayMode = 0;
    std::string m_renderSystemName;
    std::string m_usedResolution;
    std::vector<std::string> m_renderSystems;
    std::map<std::string, std::vector<std::string>> m_videoModes;
    std::string m_defaultSavegame;
};

#endif
