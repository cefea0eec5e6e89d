/*
 * Keeps static state for the 3D scene. init takes the scene manager, hooks the highlight stencil
 * listener into its render queue and registers for render-info removals; shutdown undoes this
 * after destroying what the manager holds. Graphic objects live in a name-keyed map that owns
 * them; nested ones are destroyed through their holders. Particle systems are pooled by template
 * name, using a tag in their user bindings. Static objects keep one template per render info that
 * is copied into a shared StaticGeometry before build. Sound emitters come from an optional
 * factory or else from the sound system.
 */
#include "graphicmanager.h"

#include "graphicobject.h"
#include "logger.h"
#include "renderinforegistry.h"
#include "sound.h"
#include "soundobject.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreParticleSystem.h>
#include <OgreRenderQueueListener.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStaticGeometry.h>
#include <OgreTagPoint.h>

#include <vector>

namespace
{
const char* const STATIC_GEOMETRY_NAME = "StaticObjects";
const char* const FALLBACK_MESH = "dummy_r.mesh";

// An emitter over a sound object of the sound system. The sound system may delete
// every object at shutdown, so the object is looked up by name at each use.
class SoundObjectEmitter : public SoundEmitter
{
public:
    // The sound object is created under the emitter's name, and every later call finds it by that
    // name.
    explicit SoundObjectEmitter(const std::string& name) : m_name(name)
    {
        SoundSystem::createSoundObject(name, SoundObjectOwner::Caller);
    }
    ~SoundObjectEmitter() override
    {
        // Deletes only when the object still exists, since the sound system may already have
        // removed it.
        if (SoundSystem::getSoundObject(m_name) != nullptr)
            SoundSystem::deleteSoundObject(m_name);
    }
    void setSound(const std::string& soundName) override
    {
        // When the object is gone, this call and the two below do nothing.
        if (SoundObject* object = SoundSystem::getSoundObject(m_name))
            object->setSound(soundName);
    }
    void setPosition(float x, float y) override
    {
        if (SoundObject* object = SoundSystem::getSoundObject(m_name))
            object->setPosition(x, y);
    }
    void update() override
    {
        if (SoundObject* object = SoundSystem::getSoundObject(m_name))
            object->update();
    }

private:
    std::string m_name;
};
} // namespace

/// Draws the highlight group so that each pixel is highlighted once: the first
/// fragment at a pixel marks the stencil, later ones fail the test.
class StencilOpQueueListener : public Ogre::RenderQueueListener
{
public:
    void renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& /*invocation*/,
                            bool& /*skipThisInvocation*/) override
    {
        if (queueGroupId != GraphicManager::HIGHLIGHT_QUEUE_GROUP)
            return;
        Ogre::RenderSystem* rs = Ogre::Root::getSingleton().getRenderSystem();
        // The stencil is cleared to 0 at the start of each highlight group, so marks from an
        // earlier frame or group do not hide pixels.
        rs->clearFrameBuffer(Ogre::FBT_STENCIL, Ogre::ColourValue::Black, 1.0f, 0);
        rs->setStencilCheckEnabled(true);
        // Fragments pass where the stencil is not 1, and only a fragment that passes both tests
        // writes the reference 1. A fragment hidden by depth leaves the stencil as it was, so it
        // does not block a visible one drawn later.
        rs->setStencilBufferParams(Ogre::CMPF_NOT_EQUAL, 1, 0xFFFFFFFF, 0xFFFFFFFF, Ogre::SOP_KEEP, Ogre::SOP_KEEP,
                                   Ogre::SOP_REPLACE, false);
    }

    void renderQueueEnded(Ogre::uint8 queueGroupId, const Ogre::String& /*invocation*/,
                          bool& /*repeatThisInvocation*/) override
    {
        if (queueGroupId != GraphicManager::HIGHLIGHT_QUEUE_GROUP)
            return;
        Ogre::RenderSystem* rs = Ogre::Root::getSingleton().getRenderSystem();
        rs->setStencilCheckEnabled(false);
        // Restores an always-passing, never-writing stencil state, so later groups draw as if
        // there were no stencil.
        rs->setStencilBufferParams(Ogre::CMPF_ALWAYS_PASS, 0, 0xFFFFFFFF, 0xFFFFFFFF, Ogre::SOP_KEEP, Ogre::SOP_KEEP,
                                   Ogre::SOP_KEEP, false);
    }
};

Ogre::SceneManager* GraphicManager::s_sceneManager = nullptr;
std::unique_ptr<StencilOpQueueListener> GraphicManager::s_highlightListener;
// The scene manager that got the listener. setSceneManager can change s_sceneManager, so shutdown
// removes the listener from this one.
Ogre::SceneManager* GraphicManager::s_listenerSceneManager = nullptr;
GraphicManager::ObjectMap GraphicManager::s_graphicObjects;
GraphicManager::ObjectMap GraphicManager::s_staticObjects;
std::multimap<std::string, Ogre::ParticleSystem*> GraphicManager::s_particlePool;
// The counters keep OGRE names unique; they only grow and are never reset.
int GraphicManager::s_particleCounter = 0;
int GraphicManager::s_movableCounter = 0;
SoundEmitterFactory GraphicManager::s_soundEmitterFactory;

GraphicManager::ObjectMap::~ObjectMap()
{
    // release() gives up ownership without deleting, so no GraphicObject destructor runs while the
    // static map is being destroyed.
    for (auto& entry : *this)
        static_cast<void>(entry.second.release());
}

bool GraphicManager::init()
{
    try
    {
        // A missing scene manager surfaces as an Ogre::Exception, and init then fails without
        // installing anything.
        s_sceneManager = Ogre::Root::getSingleton().getSceneManager("DefaultSceneManager");
    }
    catch (const Ogre::Exception& e)
    {
        LOG_ERROR("no scene manager: %s", e.getDescription().c_str());
        return false;
    }
    // The listener is made once and kept until shutdown, even across repeated init calls.
    if (!s_highlightListener)
        s_highlightListener = std::make_unique<StencilOpQueueListener>();
    s_sceneManager->addRenderQueueListener(s_highlightListener.get());
    s_listenerSceneManager = s_sceneManager;
    RenderInfoRegistry::setRemovalListener(&GraphicManager::onRenderInfosRemoved);
    return true;
}

void GraphicManager::shutdown()
{
    // Objects go before the pool is emptied, so any particle system handed back through
    // destroyMovableObject while they are destroyed is still destroyed by clearParticleSystemPool.
    destroyAllGraphicObjects();
    clearStaticGeometry();
    clearParticleSystemPool();
    if (s_listenerSceneManager != nullptr && s_highlightListener)
        s_listenerSceneManager->removeRenderQueueListener(s_highlightListener.get());
    s_listenerSceneManager = nullptr;
    s_highlightListener.reset();
    RenderInfoRegistry::setRemovalListener(nullptr);
    s_sceneManager = nullptr;
}

void GraphicManager::onRenderInfosRemoved(const std::set<const RenderInfo*>& affected)
{
    // Pointers, not type names: an object that reached its info through a '#' cut
    // holds it all the same.
    for (auto* objects : {&s_graphicObjects, &s_staticObjects})
        for (auto& entry : *objects)
            if (affected.count(entry.second->getRenderInfo()) != 0)
                entry.second->invalidateRenderInfo();
}

void GraphicManager::clearRenderInfos()
{
    RenderInfoRegistry::clearRenderInfos();
    // Every live graphic object is reset, whether or not the removal touched it; static templates
    // are left alone here.
    resetGraphicObjects();
}

void GraphicManager::resetGraphicObjects()
{
    for (auto& entry : s_graphicObjects)
        entry.second->invalidateRenderInfo();
}

GraphicObject* GraphicManager::createGraphicObject(const std::string& type, const std::string& name, int id)
{
    if (s_sceneManager == nullptr)
    {
        LOG_ERROR("no scene manager for graphic object %s", name.c_str());
        return nullptr;
    }
    // The predicate tells the registry which names are taken, so the result is not a key of
    // s_graphicObjects. The map owns the object, and the returned pointer stays valid until
    // destroyGraphicObject.
    std::string unique =
        RenderInfoRegistry::uniqueName(name, [](const std::string& n) { return s_graphicObjects.count(n) != 0; });
    auto object = std::make_unique<GraphicObject>(type, RenderInfoRegistry::getRenderInfo(type), unique, id);
    GraphicObject* result = object.get();
    s_graphicObjects[unique] = std::move(object);
    return result;
}

void GraphicManager::destroyGraphicObject(GraphicObject* object)
{
    if (object == nullptr)
        return;
    if (GraphicObject* holder = object->getHolder())
    {
        // The holder lets go of it and its bone first, then comes back here.
        holder->removeNestedObject(object);
        return;
    }
    auto it = s_graphicObjects.find(object->getName());
    // The pointer is compared too, so another object that has the same name is not destroyed by
    // mistake.
    if (it == s_graphicObjects.end() || it->second.get() != object)
    {
        LOG_ERROR("graphic object %s is not registered", object->getName().c_str());
        return;
    }
    // Out of the map first: the destructor destroys nested objects through here.
    std::unique_ptr<GraphicObject> doomed = std::move(it->second);
    // doomed is destroyed at the end of this scope, after the erase, so re-entrant calls from its
    // destructor see a map without it.
    s_graphicObjects.erase(it);
}

void GraphicManager::destroyAllGraphicObjects()
{
    // The pointers are collected first, because each destroy erases from the map while it is being
    // walked. Nested objects are skipped since their holders remove them.
    std::vector<GraphicObject*> holders;
    for (auto& entry : s_graphicObjects)
        if (entry.second->getHolder() == nullptr)
            holders.push_back(entry.second.get());
    for (GraphicObject* object : holders)
        destroyGraphicObject(object);
}

GraphicObject* GraphicManager::getGraphicObject(const std::string& name)
{
    auto it = s_graphicObjects.find(name);
    return it == s_graphicObjects.end() ? nullptr : it->second.get();
}

Ogre::MovableObject* GraphicManager::createMovableObject(const MovableObjectInfo& info, const std::string& name)
{
    // For example, "fire" with the counter at 7 becomes "fire7", and the counter goes to 8 even
    // when no object is made.
    std::string ogreName = name + std::to_string(s_movableCounter);
    ++s_movableCounter;
    if (s_sceneManager == nullptr)
        return nullptr;

    Ogre::MovableObject* movable = nullptr;
    if (info.type == ENTITY)
    {
        // The model is tried first, then the fallback mesh; the first success stops the loop. When
        // both fail, the result stays null.
        for (const std::string& mesh : {info.source, std::string(FALLBACK_MESH)})
        {
            try
            {
                movable = s_sceneManager->createEntity(ogreName, mesh, Ogre::RGN_AUTODETECT);
                break;
            }
            catch (const Ogre::Exception& e)
            {
                LOG_WARNING("can't create mesh %s", mesh.c_str());
                LOG_DEBUG("(Caught exception: %s)", e.getDescription().c_str());
            }
        }
    }
    else if (info.type == PARTICLE_SYSTEM)
        movable = getPooledParticleSystem(info.source);

    if (movable != nullptr)
        movable->setQueryFlags(0);
    return movable;
}

void GraphicManager::destroyMovableObject(Ogre::MovableObject* movable)
{
    if (movable == nullptr)
        return;
    // "ParticleSystem" is OGRE's movable type name for particle systems. Other objects are
    // destroyed by their own manager, which may differ from s_sceneManager.
    if (movable->getMovableType() == "ParticleSystem")
        releaseParticleSystem(static_cast<Ogre::ParticleSystem*>(movable));
    else
        movable->_getManager()->destroyMovableObject(movable);
}

void GraphicManager::detachMovableObject(Ogre::MovableObject* movable)
{
    if (movable == nullptr || !movable->isAttached())
        return;
    // An object on a tag point hangs on a bone, so it must be detached through the entity that
    // owns the bone.
    if (movable->isParentTagPoint())
    {
        auto* tagPoint = static_cast<Ogre::TagPoint*>(movable->getParentNode());
        tagPoint->getParentEntity()->detachObjectFromBone(movable);
    }
    else
        movable->getParentSceneNode()->detachObject(movable);
}

Ogre::ParticleSystem* GraphicManager::getPooledParticleSystem(const std::string& templateName)
{
    Ogre::ParticleSystem* system = nullptr;
    // Only a system of the current scene manager will do (previews have their own).
    auto range = s_particlePool.equal_range(templateName);
    auto it = range.first;
    // The search is linear within the template's entries and skips systems that belong to other
    // scene managers.
    while (it != range.second && it->second->_getManager() != s_sceneManager)
        ++it;
    if (it != range.second)
    {
        system = it->second;
        s_particlePool.erase(it);
        // Released systems stay attached where they were last used, so a reused one is detached
        // here.
        detachMovableObject(system);
    }
    else
    {
        std::string name = "ParticleSystem" + std::to_string(s_particleCounter);
        ++s_particleCounter;
        if (s_sceneManager == nullptr)
            return nullptr;
        try
        {
            system = s_sceneManager->createParticleSystem(name, templateName);
        }
        catch (const Ogre::Exception& e)
        {
            LOG_WARNING("can't create particle system %s", templateName.c_str());
            LOG_DEBUG("(Caught exception: %s)", e.getDescription().c_str());
            return nullptr;
        }
        // The template name is tagged in the user bindings so that releaseParticleSystem knows
        // which pool entry to add.
        system->getUserObjectBindings().setUserAny(Ogre::Any(templateName));
    }
    // Particles left from a previous use are removed before the system is handed out.
    system->clear();
    return system;
}

void GraphicManager::releaseParticleSystem(Ogre::ParticleSystem* system)
{
    if (system == nullptr)
        return;
    const Ogre::Any& any = system->getUserObjectBindings().getUserAny();
    // The pointer form of any_cast yields null for an empty binding or one of another type.
    const std::string* templateName = Ogre::any_cast<std::string>(&any);
    if (templateName == nullptr)
    {
        // Not one of the pool's: nobody else would free it.
        system->_getManager()->destroyParticleSystem(system);
        return;
    }
    // The system is not detached here; it stays in the scene until reuse or until the pool is
    // cleared.
    s_particlePool.emplace(*templateName, system);
}

void GraphicManager::clearParticleSystemPool()
{
    for (auto& entry : s_particlePool)
    {
        // Detached first, so its scene node or bone no longer refers to it when it is destroyed.
        detachMovableObject(entry.second);
        entry.second->_getManager()->destroyParticleSystem(entry.second);
    }
    s_particlePool.clear();
}

Ogre::StaticGeometry* GraphicManager::getStaticGeometry()
{
    if (s_sceneManager == nullptr)
        return nullptr;
    if (s_sceneManager->hasStaticGeometry(STATIC_GEOMETRY_NAME))
        return s_sceneManager->getStaticGeometry(STATIC_GEOMETRY_NAME);
    Ogre::StaticGeometry* geometry = s_sceneManager->createStaticGeometry(STATIC_GEOMETRY_NAME);
    // OGRE batches static geometry into regions; each region here measures 16 units per side.
    geometry->setRegionDimensions(Ogre::Vector3(16, 16, 16));
    return geometry;
}

void GraphicManager::addStaticObject(const std::string& renderInfoName, const Ogre::Vector3& position, float angle)
{
    Ogre::StaticGeometry* geometry = getStaticGeometry();
    if (geometry == nullptr)
        return;
    // One template per render info is reused for every placement. For example, three trees at
    // three positions use a single object that is moved and copied three times.
    std::unique_ptr<GraphicObject>& slot = s_staticObjects[renderInfoName];
    if (!slot)
        slot =
            std::make_unique<GraphicObject>(renderInfoName, RenderInfoRegistry::getRenderInfo(renderInfoName), "", 0);
    GraphicObject* object = slot.get();
    Ogre::SceneNode* node = object->getTopNode();
    node->setPosition(position);
    node->setOrientation(facingOrientation(angle));
    // The node's derived transform is refreshed now, because addSceneNode copies the entities at
    // the transform they have at the time of the call.
    node->_update(true, false);
    object->update(0.0f);
    try
    {
        // A failed copy is logged and skipped, and the template keeps its new position.
        geometry->addSceneNode(node);
    }
    catch (const Ogre::Exception& e)
    {
        LOG_WARNING("can't add static object %s: %s", renderInfoName.c_str(), e.getDescription().c_str());
    }
}

void GraphicManager::buildStaticGeometry()
{
    // Nothing happens unless addStaticObject has created the geometry.
    if (s_sceneManager == nullptr || !s_sceneManager->hasStaticGeometry(STATIC_GEOMETRY_NAME))
        return;
    for (auto& entry : s_staticObjects)
    {
        Ogre::SceneNode* node = entry.second->getTopNode();
        // The templates drop out of the scene graph, so that only the baked copies remain in the
        // scene.
        if (node->getParent() != nullptr)
            node->getParent()->removeChild(node);
    }
    try
    {
        s_sceneManager->getStaticGeometry(STATIC_GEOMETRY_NAME)->build();
    }
    catch (const Ogre::Exception& e)
    {
        LOG_WARNING("can't build the static geometry: %s", e.getDescription().c_str());
    }
}

void GraphicManager::clearStaticGeometry()
{
    // Only the templates are dropped; the StaticGeometry itself stays in the scene manager.
    s_staticObjects.clear();
}

std::unique_ptr<SoundEmitter> GraphicManager::createSoundEmitter(const std::string& name)
{
    if (s_soundEmitterFactory)
        if (std::unique_ptr<SoundEmitter> emitter = s_soundEmitterFactory(name))
            return emitter;
    return std::make_unique<SoundObjectEmitter>(name);
}
