#ifndef VELMORA_CONTENTEDITOR_H
#define VELMORA_CONTENTEDITOR_H

#include "keychord.h"

#include <CEGUI/ForwardRefs.h>
#include <OgrePrerequisites.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

class ContentEditorTab;
namespace OIS
{
class Mouse;
}

/// The developer tool in which render infos, fixed objects, items and monsters are
/// written as XML, loaded into the running game and tried out in the player's region:
/// a frame window "ContentEditor" on the game sheet with a tab control of four
/// components, and a small 3D scene of its own rendered into a texture that the render
/// info tab shows. Created hidden at start-up, toggled with Left Ctrl + K at most once
/// per 500 ms; every component is updated each frame whether the editor shows or not.
/// One instance, registered by its constructor.
class ContentEditor
{
public:
    // The components, in the order of their init and update calls.
    static constexpr const char* FIXED_OBJECT_EDITOR = "FOEditor";
    static constexpr const char* ITEM_EDITOR = "ItemEditor";
    static constexpr const char* MONSTER_EDITOR = "MonsterEditor";
    static constexpr const char* RENDER_INFO_EDITOR = "RIEditor";

    // The preview scene.
    static constexpr const char* SCENE_MANAGER = "EditorSceneManager";
    static constexpr const char* CAMERA = "editor_camera";
    static constexpr const char* TEXTURE = "editor_tex";
    static constexpr const char* IMAGE = "editor_imageset/editor_img";
    static constexpr int PREVIEW_SIZE = 512;
    /// Radians per pixel of mouse movement while the left button turns the view.
    static constexpr float TURN_PER_PIXEL = 0.05f;
    /// Scene units per pixel of mouse movement while the right button moves the camera.
    static constexpr float DOLLY_PER_PIXEL = 0.1f;
    /// Scene units per step of the mouse wheel.
    static constexpr float WHEEL_STEP = 0.2f;

    ContentEditor();
    virtual ~ContentEditor();
    ContentEditor(const ContentEditor&) = delete;
    ContentEditor& operator=(const ContentEditor&) = delete;

    /// The single instance; null before it is made.
    static ContentEditor* getSingletonPtr();

    /// Builds the window on the sheet "GameScreen", the preview scene and the
    /// components; shown only when visible is true. A window that cannot be built is
    /// left out with an error line, a preview that cannot be made leaves the picture empty.
    void init(bool visible);
    /// Once per frame: turns or moves the preview camera during a drag, the chord,
    /// then every component.
    void update(OIS::Keyboard* keyboard, OIS::Mouse* mouse);
    /// The component's choice lists are refilled at its next update; other names do nothing.
    void markComponentDirty(const std::string& name);
    /// The component of that name, or null.
    ContentEditorTab* getComponent(const std::string& name) const;
    /// Shows a hidden editor or hides a shown one, at most once per 500 ms.
    void toggle();
    bool isVisible() const;
    bool isTurning() const { return m_turn; }
    bool isDollying() const { return m_dolly; }

    /// Sets every caption in the language of the moment (domain "tools").
    virtual void updateTranslation();
    /// Hides the editor.
    virtual bool onClose(const CEGUI::EventArgs& args);
    /// Either close button: hides the editor and counts as a toggle.
    bool onCloseClicked(const CEGUI::EventArgs& args);
    bool onPreviewMouseDown(const CEGUI::EventArgs& args);
    /// A button released over the preview, or the mouse leaving it.
    bool onPreviewMouseUp(const CEGUI::EventArgs& args);
    bool onPreviewMouseWheel(const CEGUI::EventArgs& args);

    /// The time in milliseconds that the toggle reads; OGRE's root timer by default,
    /// and again when the clock given is empty.
    void setClock(std::function<unsigned long()> clock);

    /// Renders the preview once and redraws its picture; nothing without a preview.
    static void renderPreview();
    /// Puts the preview camera at the eye, looking at the target (in the frame of the turned view).
    static void placePreviewCamera(Ogre::SceneManager* scene, const Ogre::Vector3& eye, const Ogre::Vector3& target);

private:
    void build(bool visible);
    bool createPreviewScene();
    void destroyPreviewScene();
    void createComponents();
    /// Turns the view, or moves the camera, by the mouse's movement in pixels.
    void steer(int dx, int dy);

    CEGUI::Window* m_frame = nullptr;
    KeyChord m_chord{OIS::KC_LCONTROL, OIS::KC_K};
    std::function<unsigned long()> m_clock;
    bool m_turn = false;
    bool m_dolly = false;
    std::map<std::string, std::unique_ptr<ContentEditorTab>> m_components;
    Ogre::SceneManager* m_sceneManager = nullptr;
    bool m_guiImage = false;
};

#endif
