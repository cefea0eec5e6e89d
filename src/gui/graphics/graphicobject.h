#ifndef VELMORA_GRAPHICOBJECT_H
#define VELMORA_GRAPHICOBJECT_H

#include "renderinfo.h"
#include "soundemitter.h"

#include <OgrePrerequisites.h>
#include <OgreQuaternion.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

/// World units to scene units: the world position (x, y) at height h is the scene
/// position (x, h, y) times this.
constexpr float SCENE_SCALE = 1.0f;

/// The turn of a model for an object facing the world angle (radians, from the x axis
/// towards y). Models face +z; the turn points +z along the world direction.
Ogre::Quaternion facingOrientation(float angle);

/// One running action: the main action of a graphic object or the phase of a state.
struct ActionState
{
    /// The chosen entry; null when the render info has none.
    ActionRenderInfo* entry = nullptr;
    /// Continuous parts that began and have not ended, in the order they began.
    std::vector<const ActionRenderPart*> runningParts;
    std::string name;
    float fraction = 1.0f;
    /// Milliseconds: the entry's time, which only the phases of states use.
    float duration = 0.0f;
    /// The entry came from a parent or from a name cut at '#'.
    bool inherited = false;
};

/// One state of a graphic object: activating (1), active (2) or deactivating (3).
struct StateRecord
{
    int phase = 1;
    ActionState action;
};

/// The visual of one object in the 3D scene: a top scene node with the entities,
/// particle systems, nested objects and sound emitters of a render info, and the
/// running action and states that animate them. Made and destroyed only through the
/// GraphicManager.
class GraphicObject
{
public:
    GraphicObject(const std::string& type, RenderInfo* renderInfo, const std::string& name, int id);
    ~GraphicObject();
    GraphicObject(const GraphicObject&) = delete;
    GraphicObject& operator=(const GraphicObject&) = delete;

    /// The objects of the render info, or a single entity of the mesh named by the type.
    void initObjects();
    /// The info's objects, then its parents' while the object bit is inherited.
    void addRenderInfoObjects(RenderInfo* info);
    /// Creates and hangs one object; false when it was refused or failed.
    bool addMovableObject(const MovableObjectInfo& info);
    /// Removes the object and, first, everything hung on it.
    void removeMovableObject(const std::string& name);
    /// Removes the object that holds the nested object.
    void removeNestedObject(const GraphicObject* nested);
    /// Keeps the nested object of the info's name in line with its source; true on a change.
    bool updateSubobject(const MovableObjectInfo& info);
    /// Removes every object and drops the action and the states without ending them.
    void clear();

    /// The empty name stands for "mainmesh" in these lookups.
    Ogre::MovableObject* getMovableObject(const std::string& objectName) const;
    Ogre::Entity* getEntity(const std::string& objectName) const;
    Ogre::Entity* getHighlightEntity(const std::string& objectName) const;
    /// The node that action parts move: an object's own node, or for a nested object its
    /// tag point when it hangs on a bone, else its top node.
    Ogre::Node* getObjectNode(const std::string& objectName) const;
    GraphicObject* getSubobject(const std::string& objectName) const;
    SoundEmitter* getSoundEmitter(const std::string& objectName) const;
    /// Names of every object, of every kind.
    std::vector<std::string> getObjectNames() const;

    /// Highlight copies of the highlightable entities, here and in nested objects.
    void setHighlight(bool on, const std::string& material);
    bool getHighlight() const { return m_highlight; }
    /// Query flags of every entity, here and in nested objects.
    void applyToEntities(unsigned int flags);
    void setVisibleRecursive(bool visible);
    /// After an animation time is set, the skeleton follows at once (previews, tests).
    void setAnimationUpdateFlag(bool on);
    /// Forgets the render info; the next update rebuilds from the one found then.
    void invalidateRenderInfo();
    bool isRenderInfoLookedUp() const { return m_renderInfoLookedUp; }

    /// Advances the states, then moves bone-hung objects and sound emitters.
    void update(float elapsedMs);
    /// Plays the action at the fraction; variant 0 draws a new variant at every start.
    void updateAction(const std::string& action, float fraction, int variant = 0);
    void setState(const std::string& state, bool on);
    /// Switches on the states of the set and off the others.
    void updateAllStates(const std::set<std::string>& states);

    Ogre::SceneNode* getTopNode() const { return m_topNode; }
    const std::string& getName() const { return m_name; }
    const std::string& getType() const { return m_type; }
    int getId() const { return m_id; }
    /// The object this one is nested in, or null.
    GraphicObject* getHolder() const { return m_holder; }
    RenderInfo* getRenderInfo() const { return m_renderInfo; }
    int getVariant() const { return m_variant; }
    const ActionState& getMainAction() const { return m_mainAction; }
    /// The record of a running state, or null.
    const StateRecord* getState(const std::string& state) const;

private:
    struct MovableRecord
    {
        MovableObjectInfo info;
        Ogre::MovableObject* movable = nullptr;
        Ogre::SceneNode* node = nullptr;
        Ogre::TagPoint* tagPoint = nullptr;
        Ogre::SceneNode* boneNode = nullptr;
        Ogre::Entity* boneEntity = nullptr;
        Ogre::Entity* highlight = nullptr;
    };
    struct NestedRecord
    {
        GraphicObject* object = nullptr;
        Ogre::TagPoint* tagPoint = nullptr;
        Ogre::Entity* boneEntity = nullptr;
        Ogre::SceneNode* boneNode = nullptr;
    };
    struct Attachment
    {
        /// The entity object it hangs on; empty for the top node.
        std::string parent;
        std::vector<std::string> children;
    };
    /// Where a bone-hung object goes.
    struct BoneHook
    {
        Ogre::TagPoint* tagPoint = nullptr;
        Ogre::Entity* entity = nullptr;
        Ogre::SceneNode* boneNode = nullptr;
    };

    /// Looks the render info up again when it was invalidated; false without one.
    bool refreshRenderInfo();
    bool hangOnBone(const std::string& objectName, const std::string& entityName, const std::string& boneName,
                    BoneHook& hook);
    void releaseBoneHook(BoneHook hook);
    void makeHighlightCopy(MovableRecord& record);
    void removeHighlightCopy(MovableRecord& record);
    /// The copy shows the pose of the entity.
    static void copyAnimationStates(Ogre::Entity* from, Ogre::Entity* to);
    /// Bone nodes take the transform of their tag points.
    void followBones();
    void advanceStates(float elapsedMs);

    void selectActionRenderInfo(ActionState& state, const std::string& action);
    void updateActionState(ActionState& state, const std::string& action, float fraction);
    void applyInstantPart(const ActionRenderPart& part);
    void updateActionPart(const ActionRenderPart& part, float u);
    void undoActionPart(const ActionRenderPart& part);

    std::string m_type;
    std::map<std::string, MovableRecord> m_movables;
    std::map<std::string, NestedRecord> m_nested;
    std::map<std::string, std::unique_ptr<SoundEmitter>> m_soundEmitters;
    std::map<std::string, Attachment> m_attachments;
    RenderInfo* m_renderInfo;
    std::map<std::string, StateRecord> m_states;
    Ogre::SceneManager* m_sceneManager;
    Ogre::SceneNode* m_topNode = nullptr;
    std::string m_name;
    ActionState m_mainAction;
    int m_id;
    GraphicObject* m_holder = nullptr;
    bool m_highlight = false;
    std::string m_highlightMaterial;
    bool m_immediateAnimationUpdate = false;
    int m_variant = 0;
    bool m_randomVariant = true;
    bool m_renderInfoLookedUp = true;
};

#endif
