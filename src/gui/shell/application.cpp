/*
 * Starts and runs the client. It mounts the program folder through PhysFS, writes default OGRE
 * configuration files into a per-user folder and brings up OGRE, its resource groups,
 * translations, CEGUI, the document, the main window and sound. It then loads every kind of game
 * data through a ResourceLoader backed by OgreResourceBackend. run calls runFrame until the game
 * state is quit, a CEGUI error escapes the window update or a close runs too long. Each frame
 * times its steps, applies data reload requests, pumps window messages, updates document and
 * window and draws when shown. Closes and quit signals pass through windowClosing, whose timer
 * closeOverdue watches.
 */
#include "application.h"

#include "action.h"
#include "benchmarktab.h"
#include "clientservices.h"
#include "configtemplates.h"
#include "contenteditor.h"
#include "datareloadbits.h"
#include "debugpanel.h"
#include "desktop.h"
#include "devtoolwindows.h"
#include "document.h"
#include "eventsystem.h"
#include "featurelist.h"
#include "framestats.h"
#include "gettext.h"
#include "graphicmanager.h"
#include "instancelock.h"
#include "itemfactory.h"
#include "itemloader.h"
#include "logger.h"
#include "mainwindow.h"
#include "monster.h"
#include "music.h"
#include "network.h"
#include "numberspinner.h"
#include "objectfactory.h"
#include "objectloader.h"
#include "options.h"
#include "platformhelper.h"
#include "player.h"
#include "quitsignals.h"
#include "renderinforegistry.h"
#include "resourceloader.h"
#include "scriptapi.h"
#include "shellservices.h"
#include "sound.h"
#include "soundfiles.h"
#include "stateprobe.h"
#include "stopwatch.h"
#include "templateloader.h"
#include "tooltipmanager.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Ogre/Renderer.h>
#include <Ogre.h>
#include <OgreParticleSystemManager.h>
#include <physfs.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace
{

// Debug options are compared as whole texts.
bool debugOptionTrue(const char* name, const char* def)
{
    // Any value other than exactly "true", such as "TRUE" or "1", counts as false.
    return Options::getInstance().getDebugOption(name, def) == "true";
}

std::string physfsError()
{
    // The text of PhysFS's most recent error, for the messages below.
    return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

/// Writes the text to a file of the write folder unless the file exists.
bool writeTemplate(const std::string& path, const std::string& text, const char* failure)
{
    // An existing file is left alone, so edits made to it survive later starts.
    if (PHYSFS_exists(path.c_str()))
        return true;
    PHYSFS_File* file = PHYSFS_openWrite(path.c_str());
    // Stays -1 when the open fails, so the size check below catches a failed open and a short
    // write alike.
    PHYSFS_sint64 written = -1;
    if (file != nullptr)
    {
        written = PHYSFS_writeBytes(file, text.data(), text.size());
        PHYSFS_close(file);
    }
    if (written < static_cast<PHYSFS_sint64>(text.size()))
    {
        std::printf("%s: PHYSFS_write('%s') failed: %s\n", failure, path.c_str(), physfsError().c_str());
        return false;
    }
    std::printf("Created '%s%s'\n", PHYSFS_getWriteDir(), path.c_str());
    return true;
}

bool makeFolder(const std::string& path, const char* what, const char* name)
{
    // Nothing is done when the path already exists.
    if (PHYSFS_exists(path.c_str()))
        return true;
    std::printf("%s doesn't exist, making it: %s%s\n", what, PHYSFS_getWriteDir(), path.c_str());
    // PHYSFS_mkdir returns zero on failure; the path is taken relative to the write folder that
    // prepareUserFolder sets.
    if (PHYSFS_mkdir(path.c_str()) == 0)
    {
        std::printf("Error: cannot create the %s %s%s: %s\n", name, PHYSFS_getWriteDir(), path.c_str(),
                    physfsError().c_str());
        return false;
    }
    return true;
}

void createPlane(const char* name, float width, float height, int segments)
{
    // A flat plane facing +Y, width by height units, split into segments by segments squares, with
    // normals and one texture coordinate set tiled once. The two shadow buffers keep system-memory
    // copies, so the write-only vertex and index buffers can still be locked for reading.
    Ogre::MeshManager::getSingleton().createPlane(name, Ogre::RGN_DEFAULT, Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), width,
                                                  height, segments, segments, true, 1, 1, 1, Ogre::Vector3::UNIT_X,
                                                  Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY,
                                                  Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true, true);
}
/// Sound and music files are looked up in the resource groups of the same name.
std::vector<std::string> findResourceFile(const std::string& group, const std::string& fileName)
{
    std::vector<std::string> found;
    try
    {
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        // A group that doesn't exist yields an empty list instead of an OGRE exception.
        if (!groups.resourceGroupExists(group))
            return found;
        Ogre::FileInfoListPtr files = groups.findResourceFileInfo(group, fileName);
        for (const Ogre::FileInfo& file : *files)
        {
            // The lookup matches patterns, so only entries whose name equals the file exactly are
            // kept; each path is the archive name, a slash and the file name.
            if (file.filename == fileName && file.archive != nullptr)
                found.push_back(file.archive->getName() + "/" + file.filename);
        }
    }
    catch (const Ogre::Exception& e)
    {
        // An OGRE error is logged and whatever was found before it is still returned.
        LOG_ERROR("Error message: %s", e.getFullDescription().c_str());
    }
    return found;
}

/// Closes the World's network, if any: its peers are told that this program left.
void closeWorldNetwork()
{
    World* world = World::getWorld();
    // Both the World and its network may be absent; then nothing is closed.
    if (world != nullptr && world->getNetwork() != nullptr)
        world->getNetwork()->kill();
}

/// The group's files that match the pattern, in the order OGRE finds them.
std::vector<ResourceFile> findResourceFiles(const std::string& group, const std::string& pattern)
{
    std::vector<ResourceFile> files;
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    // An unknown group gives an empty list.
    if (!groups.resourceGroupExists(group))
        return files;
    Ogre::FileInfoListPtr infos = groups.findResourceFileInfo(group, pattern);
    // Unlike findResourceFile, every match of the pattern is kept, as its archive name and file
    // name.
    for (const Ogre::FileInfo& info : *infos)
        files.push_back({info.archive->getName(), info.filename});
    return files;
}
} // namespace

/// Loading through OGRE's resource groups, CEGUI and the registries.
class OgreResourceBackend : public ResourceBackend
{
public:
    // Keeps the application to report start-screen progress and to reach its main window.
    explicit OgreResourceBackend(Application& app) : m_app(app) {}

    std::vector<ResourceFile> findFiles(const std::string& group, const std::string& pattern) override
    {
        return findResourceFiles(group, pattern);
    }

    void loadGroup(const std::string& group) override
    {
        // Loading a group that doesn't exist is skipped rather than left to throw.
        if (Ogre::ResourceGroupManager::getSingleton().resourceGroupExists(group))
            Ogre::ResourceGroupManager::getSingleton().loadResourceGroup(group);
    }

    void unloadGroup(const std::string& group) override
    {
        if (Ogre::ResourceGroupManager::getSingleton().resourceGroupExists(group))
            Ogre::ResourceGroupManager::getSingleton().unloadResourceGroup(group, true);
    }

    void createImagesetFromImage(const std::string& file, const std::string& group) override
    {
        CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
        // An image already defined under that name is kept; the file name serves as the image's
        // name.
        if (!images.isDefined(file))
            images.addFromImageFile(file, file, group);
    }

    void createImageset(const std::string& file, const std::string& group) override
    {
        // loadImageset raises for an imageset whose images exist: keep the loaded one.
        try
        {
            CEGUI::ImageManager::getSingleton().loadImageset(file, group);
        }
        catch (const CEGUI::AlreadyExistsException&)
        {
        }
    }

    void parseParticleScript(const std::string& file) override
    {
        try
        {
            Ogre::DataStreamPtr stream =
                Ogre::ResourceGroupManager::getSingleton().openResource(file, Ogre::RGN_DEFAULT, nullptr, true);
            // Templates from the script go into the "Particles" group. A script that fails is
            // logged and skipped, so the scripts after it still load.
            Ogre::ParticleSystemManager::getSingleton().parseScript(stream, "Particles");
        }
        catch (const Ogre::Exception& e)
        {
            LOG_DEBUG("failed with exception %s", e.getDescription().c_str());
        }
    }

    void clearParticleSystems() override
    {
        // Templates are deleted, not only unregistered, and then the pool of particle systems is
        // cleared.
        Ogre::ParticleSystemManager::getSingleton().removeAllTemplates(true);
        GraphicManager::clearParticleSystemPool();
    }
    void resetGraphicObjects() override { GraphicManager::resetGraphicObjects(); }
    // The ground plane is 200 by 200 units in 5 by 5 segments, where the planes of setupResources
    // have one segment.
    void createGroundMesh() override { createPlane("ground", 200, 200, 5); }
    void showProgress(float fraction) override { m_app.updateStartScreen(fraction); }

    void setReadyToStart() override
    {
        // Before the main window exists there is nothing to enable.
        if (m_app.getMainWindow() != nullptr)
            m_app.getMainWindow()->setReadyToStart(true);
    }

    bool worldExists() override { return World::getWorld() != nullptr; }
    void initScriptEngine() override
    {
        // The engine keeps the registered functions for every state it opens.
        ScriptApi::registerAll();
        // Script functions are registered before the event system is set up.
        EventSystem::init();
    }

    void loadData(DataKind kind, const std::string& path) override
    {
        // Each kind goes to its own loader; a kind not listed here is ignored.
        if (kind == DataKind::Abilities)
            Action::loadAbilityData(path);
        else if (kind == DataKind::Items)
            ItemLoader::loadItemData(path);
        else if (kind == DataKind::RenderInfos)
            RenderInfoRegistry::loadRenderInfoData(path);
        else if (kind == DataKind::Sounds)
            SoundSystem::loadSoundData(path);
        else if (kind == DataKind::PlayerClasses)
            ObjectLoader::loadPlayerData(path);
        else if (kind == DataKind::ObjectTemplates)
            TemplateLoader::loadObjectTemplateData(path);
        else if (kind == DataKind::ObjectGroups)
            TemplateLoader::loadObjectGroupData(path);
    }

    void clearData(int bits) override
    {
        // Player classes, and with the objects bit the templates and object groups, are loaded here.
        if (bits & (DATA_PLAYERCLASSES | DATA_OBJECTS))
            ObjectFactory::cleanup(bits & (DATA_PLAYERCLASSES | DATA_OBJECTS));
        // Each bit clears its own data independently, so DATA_ITEMS | DATA_SOUNDS clears the item
        // factory and the sound data in one call.
        if (bits & DATA_ITEMS)
            ItemFactory::cleanup();
        if (bits & DATA_ABILITIES)
            Action::clearAbilityData();
        if (bits & DATA_RENDERINFOS)
            GraphicManager::clearRenderInfos();
        if (bits & DATA_SCRIPT_ENGINE)
            EventSystem::cleanup();
        if (bits & DATA_SOUNDS)
            SoundSystem::clearSoundData();
    }

    // Only the editor component registered as "ItemEditor" is marked.
    void markItemEditorDirty() override { ClientServices::get().markEditorComponentDirty("ItemEditor"); }
    void stopMusic() override { ClientServices::get().stopMusic(); }

private:
    Application& m_app;
};

Application::Application()
{
    try
    {
        // The constructor never throws: a failing or throwing init leaves m_shutdown set, and run
        // then returns at once.
        m_shutdown = !init();
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("Error message: %s", e.what());
        m_shutdown = true;
    }
}

std::string Application::getUserPath()
{
    // The base directory and the user folder's name are joined as they are.
    return PlatformHelper::getBaseDirectory() + PlatformHelper::getUserDirectoryName();
}

bool Application::prepareUserFolder()
{
    std::string base = PlatformHelper::getBaseDirectory();
    // The base directory is appended to PhysFS's search path and also becomes its write folder, so
    // every relative PhysFS path below refers to it.
    if (PHYSFS_mount(base.c_str(), nullptr, 1) == 0)
    {
        std::printf("Error: cannot read the program folder %s: %s\n", base.c_str(), physfsError().c_str());
        return false;
    }
    if (PHYSFS_setWriteDir(base.c_str()) == 0)
    {
        std::printf("Error: cannot write to the program folder %s: %s\n", base.c_str(), physfsError().c_str());
        return false;
    }

    // The desktop mode is stored before the OGRE configuration text is built, because that text
    // takes the desktop's resolution and colour depth.
    desktop::ScreenMode screen = desktop::queryScreen();
    PlatformHelper::setDesktopMode(screen.width, screen.height, screen.depth);
    const std::string ogreCfg =
        configtemplates::ogreConfig(PlatformHelper::getDesktopResolution(), PlatformHelper::getDesktopColourDepth());
    const std::string pluginsCfg = configtemplates::pluginsConfig(OGRE_PLUGIN_DIR);
    const std::string resourcesCfg = configtemplates::resourcesConfig();

    const std::string user = PlatformHelper::getUserDirectoryName();
    const std::string userPath = getUserPath();
    // The user folder must exist before the instance lock and the files it names can be placed
    // there.
    if (!makeFolder(user, "User dir", "user folder"))
        return false;
    // Copies of the program that share the folder write logs of their own.
    m_instanceLock = std::make_unique<InstanceLock>(userPath);
    // A lock that can't be held ends the start before anything is written into the folder.
    if (!m_instanceLock->isHeld())
    {
        std::printf("Error: cannot use the user folder %s: %s\n", userPath.c_str(), m_instanceLock->getError().c_str());
        return false;
    }
    if (!makeFolder(PlatformHelper::getSaveDirectory(), "Save dir", "save folder"))
        return false;
    // The three files are written in order, and the first failure stops both the rest and the
    // start.
    if (!writeTemplate(user + "/ogre.cfg", ogreCfg, "Attempting to write a local Ogre configuration file failed") ||
        !writeTemplate(user + "/plugins.cfg", pluginsCfg, "Attempting to write local Ogre plugins file failed") ||
        !writeTemplate(user + "/resources.cfg", resourcesCfg, "Attempting to write local resources config file failed"))
        return false;

    // Logging is set up only after the lock, because the log file's name comes from it.
    LogDispatcher::getInstance().addLog("stdout", new StdOutLog(LOGLEVEL_ALL, Log::FLUSH));
    LogDispatcher::getInstance().addLog(
        "logfile", new FileLog(userPath + "/" + m_instanceLock->fileName("velmora.log"), LOGLEVEL_ALL, Log::FLUSH));
    LOG_DEBUG("Initialized logging. Level: %d", LOGLEVEL_ALL);
    // A number above 1 means another copy holds the folder, so this copy writes files under names
    // of its own.
    if (m_instanceLock->getNumber() > 1)
        LOG_WARNING("Another copy of the program uses the user folder %s: this one writes %s, %s and %s",
                    userPath.c_str(), m_instanceLock->fileName("velmora.log").c_str(),
                    m_instanceLock->fileName("ogre.log").c_str(), m_instanceLock->fileName("CEGUI.log").c_str());
    return true;
}

bool Application::init()
{
    static FeatureList features;
    if (features.hasFeature("allows-preload"))
    {
        try
        {
            Ogre::ConfigFile preload;
            preload.load(PlatformHelper::getPreloadFileName(), "\t:=", true);
        }
        catch (...)
        {
        }
    }

    if (!prepareUserFolder())
        return false;
    const std::string userPath = getUserPath();

    // The timer must exist before loading, because updateStartScreen reads it while the data
    // loads.
    m_startScreenTimer = std::make_unique<Ogre::Timer>();
    StopWatch startTime;

    // A log manager of our own first, so that OGRE writes its log to the file only.
    m_logManager = new Ogre::LogManager();
    // This log becomes OGRE's default log, without debugger output and with file output.
    m_logManager->createLog(userPath + "/" + m_instanceLock->fileName("ogre.log"), true, false, false);
    // Before OGRE's GL support opens its display: it looks the close request's atom up there.
    const desktop::CloseRequestAtom closeRequestAtom;
    // The root gets no plugins file, since loadPlugins reads it; restoreConfig later reads the
    // configuration file named here.
    m_root = new Ogre::Root("", userPath + "/ogre.cfg", "");
    loadPlugins(userPath + "/plugins.cfg");

    // Options are read before configureOgre and initOgre, since initOgre stores display settings
    // into them and setupShadows reads the shadow mode from them.
    Options::getInstance().readFromFile(userPath + "/options.xml");
    if (!configureOgre())
    {
        LOG_ERROR("Configuring Ogre failed");
        return false;
    }
    initOgre(closeRequestAtom);
    setupResources();
    initGettext();

    startTime.reset();
    initCEGUI();
    // The object factory makes monsters and players through the creators their classes install.
    Monster::registerCreator();
    Player::registerCreator();
    // The World reads its own data files (monsters, objects, world, scripts) from the same groups, by name.
    World::setDataFileLister(
        [](const std::string& group, const std::string& pattern)
        {
            std::vector<std::string> paths;
            for (const ResourceFile& file : findResourceFiles(group, pattern))
                paths.push_back(file.path());
            std::sort(paths.begin(), paths.end());
            return paths;
        });
    // The document comes before the view, because the main window is built on it.
    createDocument();
    createView();
    // A sound failure is only logged; the start goes on without sound.
    if (!initSound())
        LOG_ERROR("Sound initialisation failed");
    LOG_DEBUG("time to start %f", startTime.getTime());

    // Every kind of data is loaded at the start; later reloads pass only the requested bits.
    loadResources(DATA_ALL);
    LOG_DEBUG("Application initialized. Storing data in folder [%s]\n\n", userPath.c_str());
    return true;
}

void Application::loadPlugins(const std::string& file)
{
    // Loaded one by one rather than by the root: a failing plugin is reported and
    // skipped, and its library stays loaded while its exception is read.
    Ogre::ConfigFile config;
    config.load(file);
    std::string folder = config.getSetting("PluginFolder");
    // A folder without a trailing slash gets one, so "lib/OGRE" becomes "lib/OGRE/"; an empty
    // folder leaves the plugin names as they are.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (const std::string& plugin : config.getMultiSetting("Plugin"))
    {
        try
        {
            // Each plugin goes through its own try, so one failure doesn't stop the others.
            m_root->loadPlugin(folder + plugin);
        }
        catch (const Ogre::Exception& e)
        {
            LOG_ERROR("plugin %s not loaded: %s", plugin.c_str(), e.getFullDescription().c_str());
        }
    }
}

bool Application::configureOgre()
{
    LOG_DEBUG("configure ogre");
    Ogre::LogManager::getSingleton().setLogDetail(Ogre::LL_NORMAL);
    // Without a stored configuration the first render system runs with its defaults:
    // a dialog would block a start without a desktop.
    if (m_root->restoreConfig() || m_root->showConfigDialog(nullptr))
        return true;
    // The root is deleted on failure, and init then returns false.
    delete m_root;
    m_root = nullptr;
    return false;
}

bool Application::initOgre(const desktop::CloseRequestAtom& closeRequestAtom)
{
    LOG_DEBUG("init ogre");
    // OGRE creates the window itself here.
    m_renderWindow = m_root->initialise(true, "Velmora");
    Options& options = Options::getInstance();
    // The display mode follows the window that was actually made, not the one asked for.
    options.setDisplayMode(m_renderWindow->isFullScreen() ? Options::DISPLAY_FULL_SCREEN : Options::DISPLAY_WINDOW);

    std::vector<std::string> names;
    // The video modes of every available renderer are stored, so the options can offer them even
    // for renderers not in use.
    for (Ogre::RenderSystem* system : m_root->getAvailableRenderers())
    {
        names.push_back(system->getName());
        const Ogre::ConfigOptionMap& config = system->getConfigOptions();
        auto mode = config.find("Video Mode");
        std::vector<std::string> modes;
        if (mode != config.end())
            modes.assign(mode->second.possibleValues.begin(), mode->second.possibleValues.end());
        // A renderer without a "Video Mode" option gets an empty list.
        options.setVideoModes(system->getName(), modes);
    }
    options.setRenderSystems(names);
    options.setRenderSystemName(m_root->getRenderSystem()->getName());

    size_t window = 0;
    // The native window handle, left at 0 when OGRE doesn't provide it.
    m_renderWindow->getCustomAttribute("WINDOW", &window);
    desktop::setWindowIcon(window);
    // Without the atom on the server OGRE's GL window announces a wrong protocol, so a close button would
    // kill the connection.
    desktop::acceptCloseRequests(window);
    unsigned long closeAtom = 0;
    m_renderWindow->getCustomAttribute("ATOM", &closeAtom);
    closeRequestAtom.matches(closeAtom);

    int width = 0;
    int height = 0;
    // width and height stay 0 when the video mode can't be read.
    std::string resolution = retrieveRenderSystemWindowSize(width, height);
    options.setUsedResolution(resolution);
    LOG_DEBUG("Stored used resolution into global options [%s]", resolution.c_str());
    LOG_DEBUG("Size should be %d x %d", width, height);
    options.setWindowedFullscreenSupported(true);

    desktop::ScreenMode screen = desktop::queryScreen();
    // A window exactly the size of the desktop, such as 1920 x 1080 on a 1920 x 1080 desktop,
    // counts as windowed fullscreen and is made borderless.
    if (screen.read && !m_renderWindow->isFullScreen() && width == screen.width && height == screen.height)
    {
        LOG_DEBUG("Windowed (Fullscreen) mode selected; desktop at %d x %d.", screen.width, screen.height);
        LOG_DEBUG("Correcting settings.");
        desktop::makeBorderless(window);
        options.setDisplayMode(Options::DISPLAY_WINDOWED_FULL_SCREEN);
    }

    Ogre::MaterialManager::getSingleton().setDefaultTextureFiltering(Ogre::TFO_ANISOTROPIC);
    // Named "DefaultSceneManager", the name under which Scene looks the manager up.
    m_sceneManager =
        m_root->createSceneManager(Ogre::DefaultSceneManagerFactory::FACTORY_TYPE_NAME, "DefaultSceneManager");
    setupShadows();
    // The start screen needs a viewport to draw into; the game's scene takes it over.
    Ogre::Camera* camera = m_sceneManager->createCamera("StartScreenCamera");
    m_sceneManager->getRootSceneNode()->createChildSceneNode()->attachObject(camera);
    m_renderWindow->addViewport(camera)->setBackgroundColour(Ogre::ColourValue::Black);
    // The message pump serves only the windows it is told about.
    OgreBites::WindowEventUtilities::_addRenderWindow(m_renderWindow);
    OgreBites::WindowEventUtilities::addWindowEventListener(m_renderWindow, this);
    // The benchmark log is not the default log, goes to debugger output and is also written to its
    // file.
    Ogre::LogManager::getSingleton().createLog(BenchmarkTab::logName(), false, true, false);
    return true;
}

void Application::setupShadows()
{
    // Mode 0 or below means no shadows, 2 stencil additive, 3 texture additive, 4 texture
    // modulative, and 1 or 5 and above stencil modulative.
    int mode = Options::getInstance().getShadowMode();
    Ogre::ShadowTechnique technique = Ogre::SHADOWTYPE_NONE;
    if (mode == 2)
        technique = Ogre::SHADOWTYPE_STENCIL_ADDITIVE;
    else if (mode == 3)
        technique = Ogre::SHADOWTYPE_TEXTURE_ADDITIVE;
    else if (mode == 4)
        technique = Ogre::SHADOWTYPE_TEXTURE_MODULATIVE;
    else if (mode >= 1)
        technique = Ogre::SHADOWTYPE_STENCIL_MODULATIVE;

    // Stencil shadows need OGRE's shadow volume programs.
    if (technique & Ogre::SHADOWDETAILTYPE_STENCIL)
    {
        const std::string media = std::string(OGRE_MEDIA_DIR) + "/ShadowVolume";
        if (std::filesystem::is_directory(media))
            Ogre::ResourceGroupManager::getSingleton().addResourceLocation(media, "FileSystem", Ogre::RGN_INTERNAL);
        else
        {
            LOG_WARNING("no shadow volume media in %s: shadows off", media.c_str());
            // Without the media, shadows are switched off instead of failing at render time.
            technique = Ogre::SHADOWTYPE_NONE;
        }
    }
    m_sceneManager->setShadowTechnique(technique);
    // Shadows end 45 units from the camera.
    m_sceneManager->setShadowFarDistance(45);
    m_sceneManager->setShadowColour(Ogre::ColourValue(0.4f, 0.4f, 0.4f, 1.0f));
    bool renderToTexture = m_root->getRenderSystem()->getCapabilities()->hasCapability(Ogre::RSC_HWRENDER_TO_TEXTURE);
    // Shadow textures are 1024 pixels when the hardware renders to textures and 256 otherwise, two
    // of them.
    m_sceneManager->setShadowTextureSettings(renderToTexture ? 1024 : 256, 2, Ogre::PF_X8R8G8B8);
}

std::string Application::retrieveRenderSystemWindowSize(int& width, int& height)
{
    Ogre::RenderSystem* system = m_root->getRenderSystem();
    if (system == nullptr)
    {
        LOG_ERROR("Called retrieveRenderSystemWindowSize, but no render system is available!");
        return "";
    }
    const Ogre::ConfigOptionMap& config = system->getConfigOptions();
    // Every option of the render system is logged, to help with display problems.
    for (const auto& [name, option] : config)
        LOG_DEBUG("option name=[%s], val=[%s]", name.c_str(), option.currentValue.c_str());
    auto mode = config.find("Video Mode");
    if (mode == config.end())
        return "";
    const std::string& value = mode->second.currentValue;
    LOG_DEBUG("Currently selected video mode: %s", value.c_str());
    // The GL render system pads the height ("1024 x  768").
    int w = 0;
    int h = 0;
    // "1024 x  768" has a space, and %d skips the extra spaces, giving 1024 and 768; "1024x768"
    // has no space and is rejected.
    if (value.find(' ') == std::string::npos || std::sscanf(value.c_str(), "%d x %d", &w, &h) != 2)
    {
        LOG_ERROR("Unable to find space in [%s]", value.c_str());
        return "";
    }
    // The outputs change only on success.
    width = w;
    height = h;
    return value;
}

bool Application::setupResources()
{
    LOG_DEBUG("initalizing resources");
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    Ogre::ConfigFile config;
    config.load(getUserPath() + "/resources.cfg", "\t:=", true);
    // Each section name becomes a resource group, and each entry adds a location of the given
    // archive type to it.
    for (const auto& [section, settings] : config.getSettingsBySection())
    {
        for (const auto& [type, location] : settings)
            groups.addResourceLocation(location, type, section);
    }
    // The save folder is a group of its own, "Savegame".
    groups.addResourceLocation(PlatformHelper::getBaseDirectory() + PlatformHelper::getSaveDirectory(), "FileSystem",
                               "Savegame");
    // The system's font folder joins the "GUI" group.
    groups.addResourceLocation(desktop::systemFontFolder(), "FileSystem", "GUI");
    // From here on, sound and music files are found through the resource groups; the destructor
    // removes the finder before the root goes.
    SoundFiles::setFinder(findResourceFile);
    // Only these four groups are initialised here, each only if it exists.
    for (const char* group : {"General", "Particles", "Savegame", "GUI"})
    {
        if (groups.resourceGroupExists(group))
            groups.initialiseResourceGroup(group);
    }
    // square44 is 200 by 200 units in one segment; rect81 is 400 by 50 units with the same
    // settings as createPlane.
    createPlane("square44", 200, 200, 1);
    Ogre::MeshManager::getSingleton().createPlane("rect81", Ogre::RGN_DEFAULT, Ogre::Plane(Ogre::Vector3::UNIT_Y, 0),
                                                  400, 50, 1, 1, true, 1, 1, 1, Ogre::Vector3::UNIT_X,
                                                  Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY,
                                                  Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true, true);
    return true;
}

bool Application::initGettext()
{
    LOG_DEBUG("initializing internationalisation");
    Ogre::StringVectorPtr locations =
        Ogre::ResourceGroupManager::getSingleton().findResourceLocation("translation", "*");
    if (locations->empty())
        throw std::out_of_range("the resource group \"translation\" has no location");
    Gettext::init(locations->front());
    // Options without a language of their own follow the system's.
    if (Gettext::getLocale().empty())
        Gettext::setLocale(nullptr);
    return true;
}

bool Application::initCEGUI()
{
    LOG_DEBUG("init CEGUI");
    // Made before bootstrapSystem, so its level and file apply from the first message CEGUI
    // writes.
    CEGUI::DefaultLogger* logger = new CEGUI::DefaultLogger();
    // Informative adds a line per widget made: megabytes at every start.
    logger->setLoggingLevel(CEGUI::Standard);
    // false: the log file is overwritten at each start instead of appended to.
    logger->setLogFilename(getUserPath() + "/" + m_instanceLock->fileName("CEGUI.log"), false);

    CEGUI::OgreRenderer::bootstrapSystem(*m_renderWindow);
    m_guiSystem = CEGUI::System::getSingletonPtr();
    CEGUI::XMLParser* parser = m_guiSystem->getXMLParser();
    // The schema group is set only where the XML parser has that property.
    if (parser->isPropertyPresent("SchemaDefaultResourceGroup"))
        parser->setProperty("SchemaDefaultResourceGroup", "GUI_XML_schemas");
    CEGUI::Scheme::setDefaultResourceGroup("GUI");
    CEGUI::ImageManager::setImagesetDefaultResourceGroup("GUI");
    CEGUI::Font::setDefaultResourceGroup("GUI");
    CEGUI::WidgetLookManager::setDefaultResourceGroup("GUI");
    CEGUI::WindowManager::setDefaultResourceGroup("GUI");
    CEGUI::AnimationManager::setDefaultResourceGroup("GUI");

    // The scheme and its default group go before the imagesets, images, fonts and cursor that name
    // its looks.
    CEGUI::SchemeManager::getSingleton().createFromFile("TaharezLook.scheme", "GUI");
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    // Every imageset of the GUI's data; the scheme has loaded its own already.
    std::vector<std::string> imagesets;
    for (const ResourceFile& file : findResourceFiles("GUI", "*.imageset"))
        imagesets.push_back(file.name);
    // Sorted, so the imagesets load in a fixed order.
    std::sort(imagesets.begin(), imagesets.end());
    CEGUI::Renderer* renderer = m_guiSystem->getRenderer();
    for (const std::string& imageset : imagesets)
    {
        // An imageset's texture bears its name: one loaded already would only be read again with a warning per image.
        if (renderer->isTextureDefined(imageset.substr(0, imageset.rfind('.'))))
            continue;
        try
        {
            images.loadImageset(imageset);
        }
        catch (const CEGUI::AlreadyExistsException&)
        {
        }
    }
    try
    {
        // A failure of any of the three is logged, and the images after the one that failed are
        // not added.
        images.addFromImageFile("startscreen.png", "startscreen.png");
        images.addFromImageFile("worldMap.png", "worldMap.png", "GUI");
        // The picture of an item without one of its own.
        images.addFromImageFile("noMedia.png", "noMedia.png", "GUI");
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_DEBUG("CEGUI exception %s", e.getMessage().c_str());
    }

    CEGUI::GUIContext& context = m_guiSystem->getDefaultGUIContext();
    context.getMouseCursor().setDefaultImage("TaharezLook/MouseArrow");
    context.setDefaultTooltipType("TaharezLook/Tooltip");
    for (const char* font : {"DejaVuSerif-8.font", "DejaVuSerif-10.font", "DejaVuSerif-12.font", "DejaVuSerif-16.font",
                             "DejaVuSans-10.font"})
        CEGUI::FontManager::getSingleton().createFromFile(font, "GUI");
    // The smallest serif font loaded above becomes the default.
    context.setDefaultFont("DejaVuSerif-8");
    // Widgets of the type "VelmoraTooltip" are DefaultWindow drawn with the custom tooltip look
    // and the core renderer.
    CEGUI::WindowFactoryManager::getSingleton().addFalagardWindowMapping("VelmoraTooltip", "DefaultWindow",
                                                                         "TaharezLook/CustomTooltip", "Core/Default");
    NumberSpinner::registerType();
    devtools::registerWindowTypes();
    return true;
}

bool Application::createDocument()
{
    LOG_DEBUG("create document\n");
    m_document = std::make_unique<Document>();
    // The document reads its settings at once, before the view is built on it.
    m_document->loadSettings();
    return true;
}

bool Application::createView()
{
    LOG_DEBUG("create view\n");
    m_mainWindow = std::make_unique<MainWindow>(m_renderWindow, m_document.get());
    m_debugPanel = std::make_unique<DebugPanel>();
    m_debugPanel->init(false);
    m_contentEditor = std::make_unique<ContentEditor>();
    m_contentEditor->init(false);

    m_tooltipManager = std::make_unique<TooltipManager>();
    m_tooltipManager->setFadeInTime(200);
    m_tooltipManager->setFadeOutTime(200);
    m_tooltipManager->setDisplayTime(0);
    return true;
}

bool Application::initSound()
{
    // Client services are installed before sound starts; the destructor installs null only after
    // sound is closed.
    ClientServices::install(new ShellServices(m_renderWindow));
    // Sound counts as failed when init fails or an error is pending afterwards; init only logs the
    // result.
    return SoundSystem::init() && !SoundSystem::checkErrors();
}

ResourceLoader& Application::resourceLoader()
{
    // Backend and loader are made on first use and kept; the loader refers to the backend, so the
    // destructor resets the loader first.
    if (!m_resourceLoader)
    {
        m_resourceBackend = std::make_unique<OgreResourceBackend>(*this);
        m_resourceLoader = std::make_unique<ResourceLoader>(*m_resourceBackend);
    }
    return *m_resourceLoader;
}

bool Application::loadResources(int bits)
{
    // m_running tells the loader whether the main loop has started; it is false during the load in
    // init.
    resourceLoader().loadResources(bits, m_running);
    return true;
}

void Application::cleanupResources(int bits)
{
    resourceLoader().cleanupResources(bits);
}

void Application::updateStartScreen(float progress)
{
    // The start screen is drawn only before the loop runs and at most once per MIN_FRAME_MS; calls
    // inside that interval return at once.
    if (m_running || m_startScreenTimer->getMilliseconds() < FrameStats::MIN_FRAME_MS)
        return;
    float ms = static_cast<float>(m_startScreenTimer->getMilliseconds());
    if (m_mainWindow)
    {
        m_mainWindow->update(ms);
        m_mainWindow->setLoadingProgress(progress);
    }
    // The GUI takes its time pulse in seconds.
    injectTimePulse(ms / 1000.0f);
    pumpMessages();
    // Drawn only while the window is active.
    renderIfShown(m_renderWindow->isActive());
    // Reset after drawing, so the next interval counts from this frame.
    m_startScreenTimer->reset();
}

bool Application::windowActive()
{
    const bool focused = askKeyboardFocus();
    // OGRE's X11 pump changes the active flag on map, unmap and visibility only: the focus is asked here.
    return m_renderWindow->isActive() && (focused || !m_renderWindow->isDeactivatedOnFocusChange());
}

bool Application::askKeyboardFocus()
{
    void* display = nullptr;
    size_t window = 0;
    m_renderWindow->getCustomAttribute("XDISPLAY", &display);
    m_renderWindow->getCustomAttribute("WINDOW", &window);
    const bool focused = desktop::hasFocus(display, window);
    // Only a change is logged and passed on to the main window.
    if (focused != m_focused)
    {
        LOG_INFO("%s", focused ? "The window has the keyboard focus again" : "The window lost the keyboard focus");
        // The window library tells of focus events only, not where the pointer takes the focus.
        if (m_mainWindow)
            m_mainWindow->keyboardFocusChanged();
    }
    m_focused = focused;
    return focused;
}

void Application::renderIfShown(bool shown)
{
    // A covered or minimised window is not drawn: the GUI would still draw into its back buffer in every
    // frame, and the first frame shown again would paint all of them.
    // OGRE's clock (particles, the animations it drives) goes on from the frame drawn next, not with
    // one step over the whole time the window was not drawn.
    if (shown && !m_drawnLastFrame)
        m_root->clearEventTimes();
    m_drawnLastFrame = shown;
    if (shown)
        m_root->renderOneFrame();
}

void Application::injectTimePulse(float seconds)
{
    // Pulses are ignored until CEGUI is up; after that the system and its default context get the
    // same pulse.
    if (m_guiSystem == nullptr)
        return;
    m_guiSystem->injectTimePulse(seconds);
    m_guiSystem->getDefaultGUIContext().injectTimePulse(seconds);
}

void Application::run()
{
    // A failed start leaves the loop out and also skips saving the options.
    if (m_shutdown)
        return;
    while (runFrame())
    {
    }
    // An option changed just before the window closed is kept too.
    if (m_document && !m_document->saveSettings())
        LOG_WARNING("Could not write the options to %s", Document::getOptionsPath().c_str());
    LOG_DEBUG("Application: run function has run its course");
}

void Application::pumpMessages()
{
    // Quit signals come first, so a close started by a signal meets the same pump.
    takeQuitSignals();
    // OGRE's pump takes close requests too: it passes them on only when it knows their atom.
    size_t window = 0;
    m_renderWindow->getCustomAttribute("WINDOW", &window);
    // Both the XDISPLAY and DISPLAY connections are asked; a close request found on either counts.
    for (const char* connection : {"XDISPLAY", "DISPLAY"})
    {
        void* display = nullptr;
        m_renderWindow->getCustomAttribute(connection, &display);
        if (desktop::takeCloseRequest(display, window))
            windowClosing(m_renderWindow);
    }
    // OGRE's pump runs last and delivers the remaining window events to the listeners.
    OgreBites::WindowEventUtilities::messagePump();
}

float Application::step()
{
    // Milliseconds since the last call, at microsecond precision; each call restarts the clock, so
    // a run of calls splits the frame into parts.
    float ms = m_stepTimer->getMicroseconds() / 1000.0f;
    m_stepTimer->reset();
    return ms;
}

void Application::takeQuitSignals()
{
    quitsignals::Taken taken = quitsignals::take();
    // Nothing happens without a pending signal.
    if (taken.count == 0)
        return;
    // The first ends the program as a close of its window does, which writes the savegame at once;
    // another, or one during that end, quits at once, after writing the savegame of a hero still in the game.
    if (!m_closeTimer)
    {
        LOG_INFO("%s: the program ends as at a close of its window", quitsignals::name(taken.signal));
        windowClosing(m_renderWindow);
        // The first signal is used up by the close; with exactly one signal nothing more is done.
        --taken.count;
    }
    if (taken.count == 0)
        return;
    LOG_WARNING("%s while the program ends (game state %d): it quits at once", quitsignals::name(taken.signal),
                m_document ? m_document->getGameState() : -1);
    // quitNow doesn't wait for the ordered end that a close starts.
    quitNow();
}

void Application::quitNow()
{
    // The document quits first, then the World's network is closed.
    if (m_document)
        m_document->quitNow();
    closeWorldNetwork();
}

void Application::displayLost()
{
    const int state = m_document ? m_document->getGameState() : -1;
    const bool inPlay = m_document && m_document->hasGameInPlay();
    // A save is tried only with a game in play, and its result chooses which message is logged.
    const bool saved = inPlay && m_document->saveGameInPlay();
    // The network is closed whether or not anything was saved.
    closeWorldNetwork();
    if (saved)
        LOG_WARNING("The connection to the X server is lost (game state %d): the game in play is saved to %s and "
                    "its network closed; the program ends",
                    state, m_document->getSaveFile().c_str());
    else if (inPlay)
        LOG_WARNING("The connection to the X server is lost (game state %d): the game in play could not be saved, "
                    "its network is closed; the program ends",
                    state);
    else if (m_document && m_document->savedSinceEndRequest())
        LOG_WARNING("The connection to the X server is lost (game state %d) after the request to end saved the "
                    "game to %s; the program ends",
                    state, m_document->getSaveFile().c_str());
    else
        LOG_WARNING("The connection to the X server is lost (game state %d) with no game in play: nothing is "
                    "saved; the program ends",
                    state);
}

bool Application::closeOverdue()
{
    // The ordered end takes a few frames; a stuck one must not keep a closed window.
    const unsigned long CLOSE_LIMIT_MS = 1200;
    // With no close yet, or one at most 1200 ms old, the program keeps running; 1201 ms after the
    // close it quits.
    if (!m_closeTimer || m_closeTimer->getMilliseconds() <= CLOSE_LIMIT_MS)
        return false;
    LOG_WARNING("The game did not end within %lu ms of the close request (game state %d): the program quits without "
                "the rest of its end",
                CLOSE_LIMIT_MS, m_document->getGameState());
    quitNow();
    return true;
}

bool Application::runFrame()
{
    if (m_shutdown || m_document->getGameState() == GAME_STATE_QUIT || closeOverdue())
        return false;
    // The first frame sets up the loop: the running flag, the frame statistics, the test hooks and
    // both timers.
    if (!m_stats)
    {
        m_running = true;
        m_stats = std::make_unique<FrameStats>();
        startTestHooks();
        m_frameTimer = std::make_unique<Ogre::Timer>();
        m_stepTimer = std::make_unique<Ogre::Timer>();
    }
    FrameStats& stats = *m_stats;
    float frameTime = m_frameTimer->getMicroseconds() / 1000.0f;
    // Capping is on unless cap_fps is other than exactly "true"; after a sleep the frame time is
    // read again, so the sleep counts in this frame.
    const int capSleep = debugOptionTrue("cap_fps", "true") ? FrameStats::capSleep(frameTime, m_minFrameMs) : 0;
    if (capSleep > 0)
    {
        PlatformHelper::sleep(capSleep);
        frameTime = m_frameTimer->getMicroseconds() / 1000.0f;
    }
    // Reset here, so the next frame's time starts from this point.
    m_frameTimer->reset();
    // The option is looked up only when a report is due.
    stats.addFrame(frameTime, stats.intervalEnds() && debugOptionTrue("print_fps", "false"));

    // This call drops the time before update, so the next step measures update alone.
    step();
    update();
    float updateTime = step();
    stats.addStep(FrameStats::APP_UPDATE, updateTime);
    if (updateTime > FrameStats::MIN_FRAME_MS)
        LOG_DEBUG("update time was %f", updateTime);

    pumpMessages();
    stats.addStep(FrameStats::MESSAGE_PUMP, step());

    // Only a running single-player game stops while its window is in the background.
    bool pausable = World::getWorld() != nullptr && m_document->isSinglePlayer() &&
                    m_document->getGameState() == GAME_STATE_RUNNING;
    // The window deactivates on focus loss only while the game can pause, so other states keep
    // running in the background.
    if (m_renderWindow->isDeactivatedOnFocusChange() != pausable)
        m_renderWindow->setDeactivateOnFocusChange(pausable);
    const bool active = windowActive();
    // The document is updated while the window is active or the game can't pause.
    if (active || !pausable)
        m_document->update(frameTime);
    stats.addStep(FrameStats::WORLD_UPDATE, step());

    try
    {
        m_mainWindow->update(frameTime);
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.getMessage().c_str());
        // A CEGUI error from the main window's update ends the loop.
        return false;
    }
    stats.addStep(FrameStats::SCENE_UPDATE, step());
    updateTestHooks();

    // The frame time is in milliseconds; the GUI takes seconds.
    injectTimePulse(frameTime / 1000.0f);
    stats.addStep(FrameStats::GUI_UPDATE, step());

    // The frames of the game's end after a close are not drawn: the window is going.
    renderIfShown(active && !m_closeTimer);
    stats.addStep(FrameStats::RENDER, step());

    // The music manager updates after the frame is drawn.
    MusicManager::getInstance().update();
    return true;
}

void Application::startTestHooks()
{
    const std::string stateFile = StateProbe::fileFromEnvironment();
    // The state probe exists only when the environment names its file.
    if (!stateFile.empty())
        m_probe = std::make_unique<StateProbe>(stateFile);
    m_minFrameMs = FrameStats::minFrameFromEnvironment();
    if (const char* seed = std::getenv("VELMORA_SEED"))
    {
        char* end = nullptr;
        long value = std::strtol(seed, &end, 10);
        // "42" is taken; "", "42x", "0", "-3" or a number above INT_MAX leave m_seed at 0 and the
        // clock seeds the world.
        if (end == seed || *end != '\0' || value <= 0 || value > INT_MAX)
            LOG_WARNING("VELMORA_SEED must be a number from 1 to %i; the clock seeds the world", INT_MAX);
        else
            m_seed = static_cast<int>(value);
    }
}

void Application::updateTestHooks()
{
    World* world = World::getWorld();
    // Without a World the flag is cleared, so the next World is seeded again.
    if (world == nullptr)
        m_seededWorld = false;
    else if (m_seed != 0 && !m_seededWorld && world->getLocalPlayer() != nullptr)
    {
        // After the local savegame, which seeds the World by the clock.
        world->setSeed(m_seed);
        m_seededWorld = true;
        LOG_INFO("world seed %i", m_seed);
    }
    if (m_probe)
        m_probe->update(*m_document, m_mainWindow->getScene());
}

void Application::update()
{
    // Scripts ask the World for a reload; the Document carries requests of the client itself.
    World* world = World::getWorld();
    // The requests of the document and of the World are merged, so items asked by one and sounds
    // by the other reload together.
    int bits = (m_document ? m_document->getDataReloadRequest() : 0) | (world ? world->getDataReloadBits() : 0);
    if (bits == 0)
        return;
    LOG_DEBUG("reload request %x", bits);
    // The document's request is cleared before the reload, whether or not the reload succeeds.
    if (m_document)
        m_document->clearDataReloadRequest();
    // A broken data file must not end the game: the old data is gone, the game goes on.
    try
    {
        cleanupResources(bits);
        loadResources(bits);
    }
    catch (const Ogre::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.getFullDescription().c_str());
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.getMessage().c_str());
    }
    // The World loads the rest (scripts, monsters, projectiles, fixed objects, world data) and clears its request.
    if (world != nullptr)
    {
        // The World gets the same bits, so it reloads its own share of what was asked.
        world->addDataReloadBits(bits);
        world->loadGameData();
    }
}

bool Application::windowClosing(Ogre::RenderWindow* window)
{
    // Close events of other windows are ignored.
    if (window == m_renderWindow)
    {
        LOG_DEBUG("Application got a window closing event.");
        if (m_document)
        {
            // Only the first close starts the timer, so closeOverdue measures from that one.
            if (!m_closeTimer)
                m_closeTimer = std::make_unique<Ogre::Timer>();
            // The document is told at every close, not only the first.
            m_document->onWindowClose();
        }
    }
    // Returning false keeps OGRE from closing the window here; the document's end runs over the
    // following frames.
    return false;
}

void Application::windowResized(Ogre::RenderWindow* window)
{
    if (window != m_renderWindow || m_guiSystem == nullptr)
        return;
    // CEGUI and the main window's mouse area take the new size in pixels.
    m_guiSystem->notifyDisplaySizeChanged(
        CEGUI::Sizef(static_cast<float>(window->getWidth()), static_cast<float>(window->getHeight())));
    if (m_mainWindow)
        m_mainWindow->setMouseArea(static_cast<int>(window->getWidth()), static_cast<int>(window->getHeight()));
}

void Application::windowFocusChange(Ogre::RenderWindow* window)
{
    if (window == m_renderWindow && m_mainWindow)
        m_mainWindow->keyboardFocusChanged();
}

Application::~Application()
{
    // Flushed at once, so the line shows before any output of the teardown.
    std::printf("deleting application\n");
    std::fflush(stdout);
    // The window leaves the message pump before the root destroys it.
    if (m_renderWindow != nullptr)
    {
        OgreBites::WindowEventUtilities::removeWindowEventListener(m_renderWindow, this);
        OgreBites::WindowEventUtilities::_removeRenderWindow(m_renderWindow);
    }
    // The GUI-side objects go while CEGUI still exists.
    m_tooltipManager.reset();
    m_debugPanel.reset();
    m_contentEditor.reset();
    m_mainWindow.reset();
    m_document.reset();
    m_resourceLoader.reset();
    m_resourceBackend.reset();
    if (m_guiSystem != nullptr)
    {
        try
        {
            // The widget registry is cleared before CEGUI's system is destroyed.
            widgetregistry::clear();
            CEGUI::OgreRenderer::destroySystem();
        }
        catch (const std::exception& e)
        {
            LOG_ERROR("Caught exception: [%s]", e.what());
        }
        // The logger made in initCEGUI is deleted after the system.
        delete CEGUI::Logger::getSingletonPtr();
    }
    // The finder goes before the root, whose resource groups it searches.
    SoundFiles::setFinder(nullptr);
    // The root goes before the log manager that was made before it.
    delete m_root;
    delete m_logManager;
    ItemFactory::cleanup();
    // The device too: the sound library complains of a device left open at the process's end.
    MusicManager::getInstance().stop();
    SoundSystem::close();
    // Services are uninstalled only after sound and music are closed.
    ClientServices::install(nullptr);
    LogDispatcher::getInstance().cleanup();
    LogDispatcher::destroyInstance();
    // PhysFS shuts down last, after everything that used its paths.
    PHYSFS_deinit();
}
