#ifndef VELMORA_SCENE_H
#define VELMORA_SCENE_H

#include <OgrePrerequisites.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <map>
#include <string>

class GameObject;
class GraphicObject;
class Player;
class Region;
class SceneSource;
class WorldObject;

/// What a player wears and how its look dresses it, as the scene shows it. Items are
/// named by subtype; empty means none.
struct PlayerEquipment
{
    /// The weapon of the active weapon set; empty also for an item without weapon data.
    std::string weapon;
    /// "bow" and "crossbow" are held in the left hand.
    std::string weaponType;
    std::string shield;
    std::string gloves;
    std::string helmet;
    std::string armor;
    /// Appended to an item's graphic type unless that names a mesh file.
    std::string itemSuffix;
    /// Worn on the crown while no helmet is.
    std::string hair;
};

/// Keeps the OGRE scene in step with the local player's region: the main camera
/// behind the player, the region's lights, one GraphicObject per object of the
/// region (matched by id every frame), the static objects and the ground baked
/// into static geometry, a minimap picture of the region and a preview of the
/// player that is also saved as the savegame's portrait.
class Scene
{
public:
    /// Side of the minimap and preview textures in pixels.
    static constexpr unsigned int TEXTURE_SIZE = 512;
    /// Side of a saved portrait in pixels.
    static constexpr unsigned int PORTRAIT_SIZE = 256;

    /// Takes the scene manager "DefaultSceneManager" (made when missing) and puts the
    /// main camera's viewport on the window. When OGRE refuses a part, the scene logs it
    /// and stays empty.
    Scene(SceneSource* source, Ogre::RenderWindow* window);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// Once per frame while a game runs: follows the player, rebuilds the region scene
    /// after a region change and brings every graphic object up to date.
    void update(float elapsedMs);
    /// Rebuilds the preview when the player or its look changed, renders it and saves
    /// the portrait beside the savegame.
    void updateCharacterView();

    /// The screen position of a world point in viewport fractions (0..1, y downwards).
    Ogre::Vector2 getProjection(float x, float y, float height) const;
    /// The graphic object of the object id, or null.
    GraphicObject* getGraphicObject(int id) const;
    /// The triangles of a mesh in world space: positions transformed by scale, then
    /// orientation, then the offset. The arrays are allocated here with new[] and
    /// freed by the caller with delete[].
    static void getMeshInformation(const Ogre::Mesh* mesh, size_t& vertexCount, Ogre::Vector3*& vertices,
                                   size_t& indexCount, unsigned long*& indices, const Ogre::Vector3& position,
                                   const Ogre::Quaternion& orientation, const Ogre::Vector3& scale);

    /// Hangs weapon, shield, gloves, helmet (or hair) and armor on the player's graphic
    /// object as nested objects named after the player's id; true when one changed.
    static bool updatePlayerEquipment(GraphicObject* graphicObject, int playerId, const PlayerEquipment& equipment);
    /// The same with what the player wears: the weapon and shield of its active weapon
    /// set, places 1 to 3, and its look's item suffix and hair.
    static bool updatePlayerEquipment(GraphicObject* graphicObject, const Player* player);
    static PlayerEquipment getPlayerEquipment(const Player& player);

    /// The region whose scene is built; -1 when none.
    short getRegionId() const { return m_regionId; }
    /// The graphic objects by object id; null for objects without a graphic type.
    const std::map<int, GraphicObject*>& getObjects() const { return m_objects; }
    /// False when the construction failed: the scene then shows nothing.
    bool isReady() const { return m_ready; }
    Ogre::Camera* getCamera() const { return m_camera; }
    Ogre::Viewport* getViewport() const { return m_viewport; }
    GraphicObject* getPreview() const { return m_preview; }
    /// The path of the portrait of a savegame: its last four characters become ".png".
    static std::string getPortraitPath(const std::string& saveFile);

private:
    /// Cameras, viewports, render textures, the preview scene and the GUI images.
    void build();
    /// The source's local player: the World's during a game, else the start menu's character.
    Player* getLocalPlayer() const;
    void createScene(Region* region);
    void updateGraphicObjects(Region* region, float elapsedMs);
    void insertObject(GameObject* object, bool isStatic);
    void updateGraphicObject(GraphicObject* graphicObject, GameObject* object, float elapsedMs);
    GraphicObject* createGraphicObject(GameObject* object, std::string name);
    void clearObjects();
    /// The region scene is dropped: a later update builds it again.
    void forgetRegion();
    /// Drops every object, light, sound and static geometry of the region scene.
    void clearRegionScene();
    /// Puts the main and minimap cameras on new nodes.
    void attachCameras();
    void createCharacterView();
    /// Queues one copy of the ground per cell; returns the template entity (null without ground).
    Ogre::Entity* createGround(Region* region, Ogre::StaticGeometry* geometry);
    void destroyPreview();
    void savePortrait(const std::string& saveFile);

    std::map<int, GraphicObject*> m_objects;
    SceneSource* m_source;
    short m_regionId = -1;
    Ogre::RenderWindow* m_window;
    Ogre::SceneManager* m_sceneManager = nullptr;
    Ogre::Camera* m_camera = nullptr;
    Ogre::SceneNode* m_cameraNode = nullptr;
    Ogre::Viewport* m_viewport = nullptr;
    /// The camera of the viewport that was there before the scene, if any.
    Ogre::Camera* m_previousCamera = nullptr;
    Ogre::Camera* m_minimapCamera = nullptr;
    Ogre::SceneNode* m_minimapCameraNode = nullptr;
    Ogre::RenderTexture* m_minimapTarget = nullptr;
    Ogre::SceneManager* m_characterSceneManager = nullptr;
    Ogre::RenderTexture* m_characterTarget = nullptr;
    std::string m_previewKey;
    GraphicObject* m_preview = nullptr;
    bool m_guiImages = false;
    bool m_ready = false;
};

#endif
