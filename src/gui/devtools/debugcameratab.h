#ifndef VELMORA_DEBUGCAMERATAB_H
#define VELMORA_DEBUGCAMERATAB_H

#include "debugtab.h"

#include <CEGUI/Window.h>
#include <OgrePrerequisites.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

/// A second, free camera "DebugCamera" in the game's scene, shown in a picture of
/// the tab: dragging over it with the left button turns the camera, with the right
/// button moves it along its view. A combo box sets the polygon mode of the
/// player's camera. The picture is rendered each frame while it shows.
class DebugCameraTab : public CEGUI::Window, public DebugTab
{
public:
    using CEGUI::Window::update;
    static const CEGUI::String WidgetTypeName;
    static const int TEXTURE_SIZE = 512;
    /// Radians per pixel of mouse movement while turning.
    static constexpr float TURN_PER_PIXEL = 0.005f;
    /// World units per pixel of mouse movement while moving.
    static constexpr float MOVE_PER_PIXEL = 5.0f;

    DebugCameraTab(const CEGUI::String& type, const CEGUI::String& name);

    void update(OIS::Keyboard* keyboard, OIS::Mouse* mouse) override;
    /// The polygon mode of the player's camera from the combo box's choice.
    virtual bool onViewModeSelected(const CEGUI::EventArgs& args);
    virtual bool onMouseDown(const CEGUI::EventArgs& args);
    /// A button released over the picture, or the mouse leaving it.
    virtual bool onMouseUp(const CEGUI::EventArgs& args);

    /// Turns the camera by the mouse's movement in pixels (left button) or moves
    /// it along its view (right button); the left button wins.
    void steer(int dx, int dy);
    bool isTurning() const { return m_leftHeld; }
    bool isMoving() const { return m_rightHeld; }
    const Ogre::Vector3& getPosition() const { return m_position; }
    const Ogre::Quaternion& getOrientation() const { return m_orientation; }

private:
    /// The pages, the camera and the picture; raises CEGUI's exception when a widget fails.
    void build();
    void createViewModes(CEGUI::Window* page);
    bool createDebugCamera();
    void createView(CEGUI::Window* page);
    /// Puts the camera where the tab keeps it and renders the picture.
    void render();

    bool m_leftHeld = false;
    bool m_rightHeld = false;
    Ogre::Vector3 m_position = Ogre::Vector3::ZERO;
    Ogre::Quaternion m_orientation = Ogre::Quaternion::IDENTITY;
    Ogre::SceneManager* m_sceneManager = nullptr;
    Ogre::Camera* m_camera = nullptr;
    Ogre::RenderTexture* m_target = nullptr;
    CEGUI::Window* m_view = nullptr;
};

#endif
