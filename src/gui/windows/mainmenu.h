#ifndef VELMORA_MAINMENU_H
#define VELMORA_MAINMENU_H

#include "previewaction.h"
#include "window.h"

#include <OgrePrerequisites.h>

#include <functional>
#include <memory>
#include <string>

class GraphicObject;
class MessageQuestionWindow;
class SavegameList;

/// The start screen's main window: six buttons, the version, the savegame list
/// and its delete question. Behind it the render window shows the camp scene of
/// the menu, in which the selected character (or the one being created) idles
/// and now and then plays one of its abilities.
class MainMenu : public Window
{
public:
    /// Milliseconds of a steady clock; the preview's time goes by it.
    using Clock = std::function<double()>;

    /// Without an OGRE root (window tests) the menu has no scene.
    explicit MainMenu(Document* document, Clock clock = nullptr);
    ~MainMenu() override;

    /// One step of the character preview.
    void update() override;
    void updateTranslation() override;
    /// Shows or hides the savegame selection with the buttons that need a character.
    void setSavegameListVisible(bool visible);

    SavegameList* getSavegameList() const { return m_savegameList.get(); }
    /// The preview's figure; null without a character.
    GraphicObject* getPreview() const { return m_preview; }
    bool isSceneBuilt() const { return m_sceneBuilt; }
    /// The text after "Version: ".
    static std::string getVersionText();

private:
    bool onShown(const CEGUI::EventArgs& args);
    bool onHidden(const CEGUI::EventArgs& args);
    /// A button clicked: its ID names its Document operation.
    bool onButton(const CEGUI::EventArgs& args);

    void createSavegameList();
    /// The camp and its lights, once.
    void createSceneObjects();
    /// Keeps the preview figure on the Document's character and advances its action.
    void updateCharacterPreview();
    void destroyPreview();

    Clock m_clock;
    double m_lastStep = -1;
    Ogre::SceneManager* m_sceneManager = nullptr;
    Ogre::SceneNode* m_mainNode = nullptr;
    Ogre::Camera* m_camera = nullptr;
    /// What the render window's first viewport showed before the menu came.
    Ogre::Camera* m_gameCamera = nullptr;
    bool m_sceneBuilt = false;
    std::unique_ptr<SavegameList> m_savegameList;
    std::unique_ptr<MessageQuestionWindow> m_deleteQuestion;
    std::string m_previewKey;
    GraphicObject* m_preview = nullptr;
    PreviewAction m_previewAction;
};

#endif
