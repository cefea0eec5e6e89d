/*
 * Loads game data through a ResourceBackend in a fixed order. Each step runs only when its
 * DataReloadBits bit is set and sets the loading bar to a fixed fraction. At start-up (running
 * false) loading ends by building the ground mesh and signalling readiness. cleanupResources
 * releases the chosen data before a reload.
 */
#include "resourceloader.h"

#include "datareloadbits.h"
#include "logger.h"

// Every file of a step shows the same fraction, so the bar moves once per step: items leave it at
// 0.6, however many files there are.
void ResourceLoader::loadEach(const std::string& group, DataKind kind, float progress)
{
    for (const ResourceFile& file : m_backend.findFiles(group, "*.xml"))
    {
        m_backend.loadData(kind, file.path());
        m_backend.showProgress(progress);
    }
}

void ResourceLoader::loadResources(int bits, bool running)
{
    if (bits & DATA_IMAGES)
    {
        LOG_DEBUG("Loading images.");
        // Each picture becomes its own imageset before the .imageset files of the same group are
        // read.
        for (const ResourceFile& file : m_backend.findFiles("itempictures", "*.png"))
        {
            m_backend.createImagesetFromImage(file.name, "itempictures");
            m_backend.showProgress(0.1f);
        }
        const std::pair<const char*, float> imagesets[] = {{"itempictures", 0.2f}, {"emotionsets", 0.3f}};
        for (const auto& [group, progress] : imagesets)
        {
            for (const ResourceFile& file : m_backend.findFiles(group, "*.imageset"))
            {
                m_backend.createImageset(file.name, group);
                m_backend.showProgress(progress);
            }
        }
    }
    if (bits & DATA_MODELS)
    {
        LOG_DEBUG("Loading models.");
        m_backend.loadGroup("General");
    }
    if (bits & DATA_PARTICLESYSTEMS)
    {
        LOG_DEBUG("Loading particlesystems.");
        m_backend.loadGroup("Particles");
        // At start-up loading the group parses the scripts; a reload must parse them again.
        if (running)
        {
            for (const ResourceFile& file : m_backend.findFiles("Particles", "*.particle"))
                m_backend.parseParticleScript(file.name);
        }
    }
    m_backend.showProgress(0.4f);
    // The Savegame group is loaded on every call, whatever the bits.
    m_backend.loadGroup("Savegame");
    m_backend.showProgress(0.5f);
    if (bits & DATA_GUI)
        m_backend.loadGroup("GUI");
    // Ability effects hold Lua code, so the abilities need a script engine; once
    // a World exists it loads them itself.
    if ((bits & DATA_ABILITIES) && !m_backend.worldExists())
    {
        m_backend.initScriptEngine();
        LOG_DEBUG("Loading ability data.");
        for (const ResourceFile& file : m_backend.findFiles("abilities", "*.xml"))
            m_backend.loadData(DataKind::Abilities, file.path());
    }
    if (bits & DATA_PLAYERCLASSES)
    {
        LOG_DEBUG("Loading playerclasses.");
        loadEach("playerclasses", DataKind::PlayerClasses, 0.55f);
    }
    if (bits & DATA_ITEMS)
    {
        LOG_DEBUG("Loading items.");
        loadEach("items", DataKind::Items, 0.6f);
        m_backend.markItemEditorDirty();
    }
    if (bits & DATA_OBJECTS)
    {
        loadEach("obj_templates", DataKind::ObjectTemplates, 0.65f);
        loadEach("object_groups", DataKind::ObjectGroups, 0.7f);
    }
    if (bits & DATA_RENDERINFOS)
    {
        LOG_DEBUG("Loading renderinfo.");
        loadEach("renderinfo", DataKind::RenderInfos, 0.8f);
    }
    if (bits & DATA_SOUNDS)
    {
        LOG_DEBUG("Loading sound.");
        loadEach("sounddata", DataKind::Sounds, 0.9f);
    }
    // A reload leaves the bar and the ready state alone; only start-up creates the ground mesh and
    // ends at 1.0.
    if (!running)
    {
        m_backend.createGroundMesh();
        m_backend.showProgress(1.0f);
        m_backend.setReadyToStart();
    }
}

void ResourceLoader::cleanupResources(int bits)
{
    if (bits & DATA_MODELS)
    {
        // The meshes are unloaded before the graphic objects are reset, so their visuals are
        // rebuilt from what is loaded next.
        m_backend.unloadGroup("General");
        m_backend.resetGraphicObjects();
    }
    if (bits & DATA_PARTICLESYSTEMS)
        m_backend.clearParticleSystems();
    if (bits & DATA_GUI)
        m_backend.unloadGroup("GUI");
    // clearData gets the bits unfiltered; DATA_MUSIC, which loading never reads, also stops the
    // music here.
    m_backend.clearData(bits);
    if (bits & DATA_MUSIC)
        m_backend.stopMusic();
}
