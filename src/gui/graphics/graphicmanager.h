#ifndef VELMORA_GRAPHICMANAGER_H
#define VELMORA_GRAPHICMANAGER_H

#include "renderinfo.h"
#include "soundemitter.h"

#include <OgrePrerequisites.h>

#include <map>
#include <memory>
#include <set>
#include <string>

class GraphicObject;
class StencilOpQueueListener;

/// The 3D half of the graphic manager: makes and keeps every GraphicObject, creates the
/// OGRE objects of single render-info objects (with a pool of particle systems), bakes
/// static objects and installs the highlight stencil pass. The render infos themselves
/// live in the RenderInfoRegistry. Static only.
class GraphicManager
{
public:
    /// Render queue group of the highlight copies, drawn with the stencil pass.
    static constexpr unsigned char HIGHLIGHT_QUEUE_GROUP = 52;

    /// Takes the scene manager "DefaultSceneManager" and installs the stencil pass on it.
    static bool init();
    /// Destroys every graphic object, static template and pooled particle system and
    /// removes the stencil pass; the scene manager is forgotten.
    static void shutdown();
    static void setSceneManager(Ogre::SceneManager* sceneManager) { s_sceneManager = sceneManager; }
    static Ogre::SceneManager* getSceneManager() { return s_sceneManager; }

    /// Deletes every render info, then every graphic object rebuilds at its next update.
    static void clearRenderInfos();
    /// Every graphic object looks its render info up again at its next update.
    static void resetGraphicObjects();

    /// A new object under a free variant of the name (name, name.1, ...); null without a
    /// scene manager.
    static GraphicObject* createGraphicObject(const std::string& type, const std::string& name, int id);
    static void destroyGraphicObject(GraphicObject* object);
    /// Every object that is not nested in another (nested ones go with their holders).
    static void destroyAllGraphicObjects();
    static GraphicObject* getGraphicObject(const std::string& name);
    static size_t getGraphicObjectCount() { return s_graphicObjects.size(); }

    /// An entity (the stand-in mesh when the model fails) or a pooled particle system,
    /// named name + counter, with query flags 0; null for the other kinds or on failure.
    static Ogre::MovableObject* createMovableObject(const MovableObjectInfo& info, const std::string& name);
    /// A particle system goes back to the pool; anything else is destroyed.
    static void destroyMovableObject(Ogre::MovableObject* movable);
    /// Detaches from a scene node or from the bone of an entity.
    static void detachMovableObject(Ogre::MovableObject* movable);
    static int getMovableCounter() { return s_movableCounter; }

    /// A free system of the template, cleared of particles; null when OGRE refuses.
    static Ogre::ParticleSystem* getPooledParticleSystem(const std::string& templateName);
    static void releaseParticleSystem(Ogre::ParticleSystem* system);
    static void clearParticleSystemPool();
    static size_t getPooledParticleSystemCount() { return s_particlePool.size(); }

    /// The static geometry "StaticObjects", created when missing.
    static Ogre::StaticGeometry* getStaticGeometry();
    /// Copies the objects of the render info, placed at the position and turned by the
    /// angle (radians), into the static geometry.
    static void addStaticObject(const std::string& renderInfoName, const Ogre::Vector3& position, float angle);
    static void buildStaticGeometry();
    static void clearStaticGeometry();

    /// Emitters of another kind instead of the sound system's objects (tests); null
    /// brings the sound system's back.
    static void setSoundEmitterFactory(SoundEmitterFactory factory) { s_soundEmitterFactory = std::move(factory); }
    /// A sound object of the sound system under the name, or one of the installed factory.
    static std::unique_ptr<SoundEmitter> createSoundEmitter(const std::string& name);

private:
    static void onRenderInfosRemoved(const std::set<const RenderInfo*>& affected);

    static Ogre::SceneManager* s_sceneManager;
    static std::unique_ptr<StencilOpQueueListener> s_highlightListener;
    static Ogre::SceneManager* s_listenerSceneManager;
    /// Objects by name. Destroyed with objects still in it, when a library ends the program with exit()
    /// in the middle of a game, it leaves them to the process's end: their destructors would come back to
    /// the map being destroyed, and reach OGRE and the sound system in whatever state those are then.
    class ObjectMap : public std::map<std::string, std::unique_ptr<GraphicObject>>
    {
    public:
        ObjectMap() = default;
        ObjectMap(const ObjectMap&) = delete;
        ObjectMap& operator=(const ObjectMap&) = delete;
        ~ObjectMap();
    };

    static ObjectMap s_graphicObjects;
    static ObjectMap s_staticObjects;
    static std::multimap<std::string, Ogre::ParticleSystem*> s_particlePool;
    static int s_particleCounter;
    static int s_movableCounter;
    static SoundEmitterFactory s_soundEmitterFactory;
};

#endif
