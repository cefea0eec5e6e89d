#ifndef VELMORA_OPTIONSWINDOW_H
#define VELMORA_OPTIONSWINDOW_H

#include "window.h"

#include <functional>
#include <string>

/// The options window of both sheets: nine window shortcuts, difficulty, text speed, sound and
/// music volume, highlight colour, language, mouse grab, and the video driver, display mode,
/// resolution and shadows. Game play, sound, colour, language and grab choices are stored the
/// moment they change; the video choices only with "Ok", which also rewrites the user folder's
/// "ogre.cfg" and asks for a restart while no game runs.
class OptionsWindow : public Window
{
public:
    /// The input system's name of a key code.
    using KeyNamer = std::function<std::string(int key)>;
    /// The folder of the message catalogues; empty when the resource group "translation" has none.
    using FolderLookup = std::function<std::string()>;

    /// Without a folder lookup the catalogues are found through OGRE's resource groups.
    OptionsWindow(Document* document, KeyNamer keyName, FolderLookup translationFolder = nullptr);

    /// The shortcut names and the three sliders.
    void update() override;
    void updateTranslation() override;

    /// The shortcut target waiting for a key; 0 for none.
    int getKeyRequest() const { return m_keyRequest; }
    void cancelKeyRequest() { m_keyRequest = 0; }
    /// Binds the key to the waiting target (a reserved key binds nothing) and ends the wait;
    /// the Document's own bindings of the key go in any case.
    void setKeyCode(int key);

    /// The text speed of a slider position, and the position of a text speed.
    static float textSpeedOf(float position);
    static float sliderPositionOf(float textSpeed);
    /// The path of OGRE's configuration file in the user folder.
    static std::string getRenderConfigPath();

    bool onTabClicked(const CEGUI::EventArgs& args);
    bool onShortkeyLabelClicked(const CEGUI::EventArgs& args);
    bool onDifficultySelected(const CEGUI::EventArgs& args);
    bool onTextSpeedChanged(const CEGUI::EventArgs& args);
    bool onMusicVolumeChanged(const CEGUI::EventArgs& args);
    bool onSoundVolumeChanged(const CEGUI::EventArgs& args);
    bool onEnemyHighlightColourSelected(const CEGUI::EventArgs& args);
    bool onGrabMouseChanged(const CEGUI::EventArgs& args);
    bool onLanguageSelected(const CEGUI::EventArgs& args);
    bool onDisplayModeSelected(const CEGUI::EventArgs& args);
    bool onVideoDriverSelected(const CEGUI::EventArgs& args);
    bool onButtonOkClicked(const CEGUI::EventArgs& args);

private:
    void createShortkeyRows();
    void createGameplayBoxes();
    void createSliders();
    void createLanguageBox();
    void createVideoBoxes();

    int m_keyRequest = 0;
    KeyNamer m_keyName;
    FolderLookup m_translationFolder;
};

#endif
