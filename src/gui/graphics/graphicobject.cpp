/*
 * Builds, hangs and removes what a graphic object shows under one top node below the scene root:
 * movables such as entities, nested graphic objects and sound emitters, each kind kept in its own
 * map by object name. Content comes from a render info and the parents it inherits objects from,
 * or is one mesh named by the type. An object given a bone hangs on a tag point of an entity added
 * before it, and m_attachments records that link for every kind, so removal takes children first.
 * Each update re-reads an invalidated render info, advances states, moves bone-hung nodes and
 * places sound emitters.
 */
#include "graphicobject.h"

#include "graphicmanager.h"
#include "logger.h"
#include "renderinforegistry.h"

#include <OgreAnimationState.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonInstance.h>
#include <OgreTagPoint.h>

// For example, an angle of 0 yaws by half pi and turns the model's +z onto scene +x, the world x
// axis. An angle of half pi gives the identity, which leaves the model facing scene +z, the world
// y axis.
Ogre::Quaternion facingOrientation(float angle)
{
    // A yaw of t sends +z to (sin t, 0, cos t); the world direction (cos a, sin a) is
    // (cos a, 0, sin a) in the scene.
    return Ogre::Quaternion(Ogre::Radian(Ogre::Math::HALF_PI - angle), Ogre::Vector3::UNIT_Y);
}

namespace
{
// Name of the main mesh object. It is the default entity for a bone given without an entity part,
// and it is what the empty name means in lookups.
const char* const MAINMESH = "mainmesh";
// Shared by every graphic object and never reset, so each sound emitter gets a name that no
// earlier one had, even when object names are equal.
int s_soundObjectCounter = 0;

// The result refers either to a function-local static or to the argument itself, so it must not
// outlive the caller's string.
const std::string& lookupName(const std::string& objectName)
{
    static const std::string mainmesh = MAINMESH;
    return objectName.empty() ? mainmesh : objectName;
}

// Tests the movable type string. A null pointer from a failed lookup or creation counts as not an
// entity.
bool isEntity(const Ogre::MovableObject* movable)
{
    return movable != nullptr && movable->getMovableType() == "Entity";
}

// The position is relative to the node the object was hung on, which is either the top node or a
// bone node.
void placeNode(Ogre::SceneNode* node, const MovableObjectInfo& info)
{
    node->setPosition(Ogre::Vector3(info.position.x, info.position.y, info.position.z) * SCENE_SCALE);
    // Orientation is reset first so that pitch, yaw and roll, applied in this order, give the
    // info's absolute rotation rather than adding to an earlier one. Changing the order changes
    // the result for mixed angles.
    node->setOrientation(Ogre::Quaternion::IDENTITY);
    node->pitch(Ogre::Degree(info.rotation.x));
    node->yaw(Ogre::Degree(info.rotation.y));
    node->roll(Ogre::Degree(info.rotation.z));
    node->setScale(info.scale, info.scale, info.scale);
}

// Copies the tag point's derived transform into the bone node, a child of the entity's node made
// by hangOnBone. Whatever hangs on that node then follows the bone's current pose.
void followTagPoint(Ogre::SceneNode* boneNode, Ogre::TagPoint* tagPoint)
{
    boneNode->setPosition(tagPoint->_getDerivedPosition());
    boneNode->setOrientation(tagPoint->_getDerivedOrientation());
    boneNode->setScale(tagPoint->_getDerivedScale());
}
} // namespace

GraphicObject::GraphicObject(const std::string& type, RenderInfo* renderInfo, const std::string& name, int id)
    : m_type(type), m_renderInfo(renderInfo), m_sceneManager(GraphicManager::getSceneManager()), m_name(name), m_id(id)
{
    // The top node must exist before initObjects, because every object without a bone is added as
    // its child.
    m_topNode = m_sceneManager->getRootSceneNode()->createChildSceneNode();
    initObjects();
}

GraphicObject::~GraphicObject()
{
    // The objects go first. Their nodes and bone nodes are destroyed one by one, and the top node,
    // now empty, is destroyed last.
    clear();
    m_sceneManager->destroySceneNode(m_topNode);
}

void GraphicObject::initObjects()
{
    // With a render info, the object takes that info's objects and those it inherits. The
    // single-mesh fallback below is used only when there is no render info.
    if (m_renderInfo != nullptr)
    {
        addRenderInfoObjects(m_renderInfo);
        return;
    }
    MovableObjectInfo mesh;
    mesh.type = ENTITY;
    // Named like the main mesh of a render info, so that lookups with the empty name find it.
    mesh.objectname = MAINMESH;
    // The type itself serves as the mesh source.
    mesh.source = m_type;
    addMovableObject(mesh);
}

// Each info's objects go in before its parent's, and addMovableObject refuses a name already
// present. A child's object therefore wins over a parent's object of the same name and kind. At
// most 32 infos are walked.
void GraphicObject::addRenderInfoObjects(RenderInfo* info)
{
    // A depth limit instead of a visited set: a cycle of parents stops here too.
    for (int depth = 0; info != nullptr && depth < 32; ++depth)
    {
        for (const MovableObjectInfo& object : info->getObjects())
            addMovableObject(object);
        if ((info->getInherit() & INHERIT_OBJECT) == 0)
            break;
        info = info->getParentInfo();
    }
}

bool GraphicObject::hangOnBone(const std::string& objectName, const std::string& entityName,
                               const std::string& boneName, BoneHook& hook)
{
    // The entity must already be in m_movables, so in a render info an entity has to be listed
    // before the objects hung on its bones. On success the hook holds a new tag point on the bone
    // with no offset and a fresh scene node under the entity's node. Nothing is created on
    // failure.
    auto it = m_movables.find(entityName);
    Ogre::Entity* entity = it != m_movables.end() && isEntity(it->second.movable)
                               ? static_cast<Ogre::Entity*>(it->second.movable)
                               : nullptr;
    if (entity == nullptr)
    {
        LOG_ERROR("could not attach %s to %s (entity does not exist)", objectName.c_str(), entityName.c_str());
        return false;
    }
    Ogre::SkeletonInstance* skeleton = entity->getSkeleton();
    if (skeleton == nullptr)
    {
        LOG_ERROR("could not attach %s to %s (entity has no skeleton)", objectName.c_str(), entityName.c_str());
        return false;
    }
    if (!skeleton->hasBone(boneName))
    {
        LOG_ERROR("could not attach %s to %s (skeleton has no bone %s", objectName.c_str(), entityName.c_str(),
                  boneName.c_str());
        return false;
    }
    hook.entity = entity;
    hook.tagPoint =
        skeleton->createTagPointOnBone(skeleton->getBone(boneName), Ogre::Quaternion::IDENTITY, Ogre::Vector3::ZERO);
    // The tag point ignores the bone's own scale but takes the entity's scale into account.
    hook.tagPoint->setInheritScale(false);
    hook.tagPoint->setInheritParentEntityScale(true);
    hook.boneNode = it->second.node->createChildSceneNode();
    return true;
}

void GraphicObject::releaseBoneHook(BoneHook hook)
{
    // Null members are skipped, so a hook left empty by a failed or absent hang releases nothing.
    // The tag point is freed through the entity's skeleton, so the entity must still exist.
    if (hook.tagPoint != nullptr)
        hook.entity->getSkeleton()->freeTagPoint(hook.tagPoint);
    if (hook.boneNode != nullptr)
        m_sceneManager->destroySceneNode(hook.boneNode);
}

bool GraphicObject::addMovableObject(const MovableObjectInfo& info)
{
    const std::string& objectName = info.objectname;
    std::string entityName;
    std::string boneName = info.bone;
    // A bone written as entity:bone names both; for example, rider:hand gives entity rider and
    // bone hand. A bone without a colon, such as hand, hangs on the mainmesh entity. With no bone,
    // the entity name stays empty and the object goes on the top node.
    size_t colon = info.bone.find(':');
    if (colon != std::string::npos)
    {
        entityName = info.bone.substr(0, colon);
        boneName = info.bone.substr(colon + 1);
    }
    else if (!info.bone.empty())
        entityName = MAINMESH;

    Ogre::SceneNode* node = nullptr;
    GraphicObject* nested = nullptr;
    Ogre::MovableObject* movable = nullptr;
    // Nested objects, sound emitters and all other movables each keep their own map, so the
    // duplicate check looks only within the kind being added.
    if (info.type == SUBOBJECT)
    {
        if (m_nested.count(objectName) != 0)
        {
            LOG_WARNING("graphicobject %s: subobject %s already exists", m_name.c_str(), objectName.c_str());
            return false;
        }
        nested = GraphicManager::createGraphicObject(info.source, objectName, m_id);
        if (nested == nullptr)
            return false;
        node = nested->getTopNode();
        // The nested object's top node is taken out of its current parent so that it can be hung
        // below this object instead.
        if (node->getParent() != nullptr)
            node->getParent()->removeChild(node);
        // A new nested object takes over the immediate animation update flag, the same flag that
        // setAnimationUpdateFlag later passes down.
        nested->setAnimationUpdateFlag(m_immediateAnimationUpdate);
    }
    else if (info.type == SOUNDOBJECT)
    {
        if (m_soundEmitters.count(objectName) != 0)
        {
            LOG_WARNING("soundobject %s: subobject %s already exists", m_name.c_str(), objectName.c_str());
            return false;
        }
        // For example, object steps of unit7 with the counter at 3 gets the name unit7:3:steps. A
        // sound emitter has no scene node; update moves it.
        std::string soundName = m_name + ":" + std::to_string(s_soundObjectCounter++) + ":" + objectName;
        m_soundEmitters[objectName] = GraphicManager::createSoundEmitter(soundName);
    }
    else
    {
        if (m_movables.count(objectName) != 0)
        {
            LOG_WARNING("graphicobject %s: subobject %s already exists", m_name.c_str(), objectName.c_str());
            return false;
        }
        movable = GraphicManager::createMovableObject(info, m_name + ":" + objectName);
        if (movable == nullptr)
            return false;
        if (isEntity(movable))
            movable->getUserObjectBindings().setUserAny(Ogre::Any(m_id));
        node = m_sceneManager->createSceneNode();
        node->attachObject(movable);
    }

    // Sound objects are not hung anywhere. Every other kind gets its node placed on the top node
    // or on a bone node.
    if (info.type != SOUNDOBJECT)
    {
        BoneHook hook;
        if (info.bone.empty())
            m_topNode->addChild(node);
        else if (hangOnBone(objectName, entityName, boneName, hook))
            hook.boneNode->addChild(node);
        else
        {
            // Nothing half-made stays behind.
            if (nested != nullptr)
                GraphicManager::destroyGraphicObject(nested);
            else
            {
                // The movable is detached and destroyed before the node made for it, which then
                // holds nothing.
                GraphicManager::detachMovableObject(movable);
                GraphicManager::destroyMovableObject(movable);
                m_sceneManager->destroySceneNode(node);
            }
            return false;
        }
        // Placement happens after hanging, so the info's position, rotation and scale are relative
        // to the top node or to the bone node.
        placeNode(node, info);
        if (nested != nullptr)
        {
            nested->m_holder = this;
            m_nested[objectName] = NestedRecord{nested, hook.tagPoint, hook.entity, hook.boneNode};
            // An object added while highlighting is on, for example by an action, is highlighted
            // at once like the others.
            if (m_highlight)
                nested->setHighlight(true, m_highlightMaterial);
        }
        else
        {
            MovableRecord& record = m_movables[objectName];
            record = MovableRecord{info, movable, node, hook.tagPoint, hook.boneNode, hook.entity, nullptr};
            if (m_highlight)
                makeHighlightCopy(record);
        }
    }

    // Every kind gets an attachment entry, sound objects included, and getObjectNames and clear
    // walk these entries. The child is listed under its entity so that removing the entity removes
    // the child first. A sound object with a bone is listed under the entity as well, though it
    // was never hung.
    m_attachments[objectName].parent = entityName;
    if (!entityName.empty())
        m_attachments[entityName].children.push_back(objectName);
    return true;
}

void GraphicObject::removeMovableObject(const std::string& name)
{
    // A copy: the name may be a key of one of the maps emptied below.
    const std::string objectName = name;
    auto attachment = m_attachments.find(objectName);
    // Children are removed depth first. Each child is taken off the list before its own removal,
    // so that removal's search of this parent's list finds nothing. The entry is looked up again
    // after each child, since the recursive call edits the map.
    while (attachment != m_attachments.end() && !attachment->second.children.empty())
    {
        std::string child = attachment->second.children.front();
        attachment->second.children.erase(attachment->second.children.begin());
        removeMovableObject(child);
        attachment = m_attachments.find(objectName);
    }

    // Only the first kind found under the name is removed; clear handles a name shared by several
    // kinds. The node is destroyed only after the movable and its highlight copy have left it, and
    // the bone hook is released last.
    if (auto it = m_movables.find(objectName); it != m_movables.end())
    {
        MovableRecord& record = it->second;
        GraphicManager::detachMovableObject(record.movable);
        GraphicManager::destroyMovableObject(record.movable);
        removeHighlightCopy(record);
        m_sceneManager->destroySceneNode(record.node);
        releaseBoneHook(BoneHook{record.tagPoint, record.boneEntity, record.boneNode});
        m_movables.erase(it);
    }
    else if (auto sound = m_soundEmitters.find(objectName); sound != m_soundEmitters.end())
        m_soundEmitters.erase(sound);
    else if (auto nested = m_nested.find(objectName); nested != m_nested.end())
    {
        // The record is copied and its entry erased before the object is destroyed, so
        // removeNestedObject no longer finds it, and the holder link is already cut.
        NestedRecord record = nested->second;
        m_nested.erase(nested);
        record.object->m_holder = nullptr;
        if (record.tagPoint != nullptr)
            record.boneEntity->getSkeleton()->freeTagPoint(record.tagPoint);
        GraphicManager::destroyGraphicObject(record.object);
        if (record.boneNode != nullptr)
            m_sceneManager->destroySceneNode(record.boneNode);
    }

    // Finally the name leaves its parent's child list and the attachment map. A name without an
    // entry stops here.
    attachment = m_attachments.find(objectName);
    if (attachment == m_attachments.end())
        return;
    auto parent = m_attachments.find(attachment->second.parent);
    if (parent != m_attachments.end())
    {
        std::vector<std::string>& siblings = parent->second.children;
        for (auto s = siblings.begin(); s != siblings.end(); ++s)
            if (*s == objectName)
            {
                siblings.erase(s);
                break;
            }
    }
    m_attachments.erase(objectName);
}

// Returns right after the removal, because removeMovableObject erases the very entry the loop
// stands on.
void GraphicObject::removeNestedObject(const GraphicObject* nested)
{
    for (const auto& entry : m_nested)
        if (entry.second.object == nested)
        {
            removeMovableObject(entry.first);
            return;
        }
}

bool GraphicObject::updateSubobject(const MovableObjectInfo& info)
{
    // An unknown name with an empty source gives false. An unknown name with a source adds the
    // object and returns whether that worked. An empty source removes the object and gives true.
    // The same type changes nothing and gives false. Another type replaces the object and gives
    // true, even if the new one fails to be added.
    auto it = m_nested.find(info.objectname);
    if (it == m_nested.end())
        return !info.source.empty() && addMovableObject(info);
    if (info.source.empty())
    {
        removeMovableObject(info.objectname);
        return true;
    }
    if (it->second.object->getType() == info.source)
        return false;
    removeMovableObject(info.objectname);
    addMovableObject(info);
    return true;
}

void GraphicObject::clear()
{
    // Removing by attachment first takes down every bone-hung child together with its entity.
    while (!m_attachments.empty())
        removeMovableObject(m_attachments.begin()->first);
    // One name may stand for objects of several kinds while the attachments hold it once.
    while (!m_movables.empty())
        removeMovableObject(m_movables.begin()->first);
    while (!m_nested.empty())
        removeMovableObject(m_nested.begin()->first);
    m_soundEmitters.clear();
    // States and the main action are dropped without undoing their running parts, and the part
    // pointers go with them.
    m_states.clear();
    m_mainAction = ActionState();
}

Ogre::MovableObject* GraphicObject::getMovableObject(const std::string& objectName) const
{
    // Only entities and other movables are searched here; nested objects and sound emitters are
    // not.
    auto it = m_movables.find(lookupName(objectName));
    return it == m_movables.end() ? nullptr : it->second.movable;
}

Ogre::Entity* GraphicObject::getEntity(const std::string& objectName) const
{
    Ogre::MovableObject* movable = getMovableObject(objectName);
    return isEntity(movable) ? static_cast<Ogre::Entity*>(movable) : nullptr;
}

Ogre::Entity* GraphicObject::getHighlightEntity(const std::string& objectName) const
{
    auto it = m_movables.find(lookupName(objectName));
    // Null when the object has no highlight copy. That is the case whenever highlighting is off or
    // the object is not a highlightable entity.
    return it == m_movables.end() ? nullptr : it->second.highlight;
}

Ogre::Node* GraphicObject::getObjectNode(const std::string& objectName) const
{
    const std::string& name = lookupName(objectName);
    // A movable wins over a nested object of the same name.
    if (auto it = m_movables.find(name); it != m_movables.end())
        return it->second.node;
    if (auto it = m_nested.find(name); it != m_nested.end())
    {
        if (it->second.tagPoint != nullptr)
            return it->second.tagPoint;
        return it->second.object->getTopNode();
    }
    return nullptr;
}

GraphicObject* GraphicObject::getSubobject(const std::string& objectName) const
{
    auto it = m_nested.find(objectName);
    return it == m_nested.end() ? nullptr : it->second.object;
}

SoundEmitter* GraphicObject::getSoundEmitter(const std::string& objectName) const
{
    auto it = m_soundEmitters.find(objectName);
    return it == m_soundEmitters.end() ? nullptr : it->second.get();
}

std::vector<std::string> GraphicObject::getObjectNames() const
{
    std::vector<std::string> names;
    // Taken from the attachments, so every kind appears, each name once, in the map's sorted
    // order.
    for (const auto& entry : m_attachments)
        names.push_back(entry.first);
    return names;
}

void GraphicObject::makeHighlightCopy(MovableRecord& record)
{
    // The copy is a second entity built from the same info and attached to the same node, so it
    // shares the transform. It draws in the highlight queue group and takes the pose and
    // visibility of the original. A missing highlight material only logs a warning, and the copy
    // is still used.
    if (record.highlight != nullptr || !record.info.highlightable || !isEntity(record.movable))
        return;
    Ogre::MovableObject* copy =
        GraphicManager::createMovableObject(record.info, m_name + ":" + record.info.objectname + "_highlight");
    if (!isEntity(copy))
        return;
    auto* entity = static_cast<Ogre::Entity*>(copy);
    try
    {
        entity->setMaterialName(m_highlightMaterial, Ogre::RGN_AUTODETECT);
    }
    catch (const Ogre::Exception& e)
    {
        LOG_WARNING("no highlight material %s: %s", m_highlightMaterial.c_str(), e.getDescription().c_str());
    }
    entity->setRenderQueueGroup(GraphicManager::HIGHLIGHT_QUEUE_GROUP);
    copyAnimationStates(static_cast<Ogre::Entity*>(record.movable), entity);
    record.node->attachObject(entity);
    entity->setVisible(record.movable->getVisible());
    record.highlight = entity;
}

void GraphicObject::copyAnimationStates(Ogre::Entity* from, Ogre::Entity* to)
{
    // A null target, or missing animation states on either side, leaves everything as it is.
    if (to == nullptr || from->getAllAnimationStates() == nullptr || to->getAllAnimationStates() == nullptr)
        return;
    try
    {
        from->getAllAnimationStates()->copyMatchingState(to->getAllAnimationStates());
    }
    catch (const Ogre::Exception&)
    {
        // A copy with other animations keeps its own pose.
    }
}

void GraphicObject::removeHighlightCopy(MovableRecord& record)
{
    if (record.highlight == nullptr)
        return;
    GraphicManager::detachMovableObject(record.highlight);
    GraphicManager::destroyMovableObject(record.highlight);
    record.highlight = nullptr;
}

void GraphicObject::setHighlight(bool on, const std::string& material)
{
    // Nested objects are told before the early return, so they follow even when this object's own
    // flag is unchanged. The material is stored only on a change, so switching on again with
    // another material keeps the old one here.
    for (auto& entry : m_nested)
        entry.second.object->setHighlight(on, material);
    if (on == m_highlight)
        return;
    m_highlight = on;
    m_highlightMaterial = material;
    for (auto& entry : m_movables)
    {
        if (on)
            makeHighlightCopy(entry.second);
        else
            removeHighlightCopy(entry.second);
    }
}

void GraphicObject::applyToEntities(unsigned int flags)
{
    // Only entities take the flags; particle systems and other movables keep theirs.
    for (auto& entry : m_movables)
        if (isEntity(entry.second.movable))
            entry.second.movable->setQueryFlags(flags);
    for (auto& entry : m_nested)
        entry.second.object->applyToEntities(flags);
}

void GraphicObject::setVisibleRecursive(bool visible)
{
    // The top node passes the setting to every node below it, and the nested objects are told as
    // well.
    m_topNode->setVisible(visible, true);
    for (auto& entry : m_nested)
        entry.second.object->setVisibleRecursive(visible);
}

void GraphicObject::setAnimationUpdateFlag(bool on)
{
    m_immediateAnimationUpdate = on;
    for (auto& entry : m_nested)
        entry.second.object->setAnimationUpdateFlag(on);
}

void GraphicObject::invalidateRenderInfo()
{
    // Nothing is destroyed here. The next update, action or state call rebuilds everything through
    // refreshRenderInfo.
    m_renderInfo = nullptr;
    m_renderInfoLookedUp = false;
}

bool GraphicObject::refreshRenderInfo()
{
    if (!m_renderInfoLookedUp)
    {
        // The highlight flag is cleared before initObjects so that setHighlight sees a change and
        // makes copies for the new objects. The material survives because clear leaves it alone.
        // When no render info is found, initObjects still builds the single mesh, but false is
        // returned and callers skip their work.
        bool highlight = m_highlight;
        clear();
        m_highlight = false;
        m_renderInfo = RenderInfoRegistry::getRenderInfo(m_type);
        m_renderInfoLookedUp = true;
        initObjects();
        if (highlight)
            setHighlight(true, m_highlightMaterial);
    }
    return m_renderInfo != nullptr;
}

void GraphicObject::followBones()
{
    // Only objects hung on a bone have a tag point here. Bone-hung nested objects are moved in
    // update.
    for (auto& entry : m_movables)
        if (entry.second.tagPoint != nullptr)
            followTagPoint(entry.second.boneNode, entry.second.tagPoint);
}

void GraphicObject::update(float elapsedMs)
{
    // Nested bone nodes follow their tag points before the nested object updates. This object's
    // own bone nodes follow after advanceStates has set the animation times. Sound emitters take
    // the top node's scene position scaled back to world units, with scene z as world y. Without a
    // render info, none of this runs, sounds included.
    if (!refreshRenderInfo())
        return;
    advanceStates(elapsedMs);
    for (auto& entry : m_nested)
    {
        if (entry.second.tagPoint != nullptr)
            followTagPoint(entry.second.boneNode, entry.second.tagPoint);
        entry.second.object->update(elapsedMs);
    }
    followBones();
    if (m_soundEmitters.empty())
        return;
    const Ogre::Vector3& position = m_topNode->_getDerivedPosition();
    for (auto& entry : m_soundEmitters)
    {
        entry.second->setPosition(position.x / SCENE_SCALE, position.z / SCENE_SCALE);
        entry.second->update();
    }
}
