#ifndef VELMORA_RESOURCELOADER_H
#define VELMORA_RESOURCELOADER_H

#include <string>
#include <vector>

/// One data file of a resource group.
struct ResourceFile
{
    std::string archive; ///< the folder it was found in
    std::string name;    ///< its name within the group

    /// The path handed to the data loaders.
    std::string path() const { return archive + "/" + name; }
};

/// The kinds of game data the loaders read, one file at a time.
enum class DataKind
{
    Abilities,
    PlayerClasses,
    Items,
    ObjectTemplates,
    ObjectGroups,
    RenderInfos,
    Sounds,
};

/// What loading the game data needs of the graphics, the GUI and the
/// registries; the application provides the real one, tests a recording one.
class ResourceBackend
{
public:
    virtual ~ResourceBackend() = default;

    /// The group's files matching the pattern, in the order found.
    virtual std::vector<ResourceFile> findFiles(const std::string& group, const std::string& pattern) = 0;
    virtual void loadGroup(const std::string& group) = 0;
    /// Unloads the group's reloadable resources.
    virtual void unloadGroup(const std::string& group) = 0;
    /// An imageset named after the image file; an existing one stays.
    virtual void createImagesetFromImage(const std::string& file, const std::string& group) = 0;
    /// The imageset a ".imageset" file of the group defines; an existing one stays.
    virtual void createImageset(const std::string& file, const std::string& group) = 0;
    /// Parses a particle script again; failures are logged and skipped.
    virtual void parseParticleScript(const std::string& file) = 0;
    /// Removes every particle system template and empties the particle pool.
    virtual void clearParticleSystems() = 0;
    /// Every graphic object rebuilds its visual on next use.
    virtual void resetGraphicObjects() = 0;
    virtual void createGroundMesh() = 0;
    /// The loading bar at this fraction (0 to 1).
    virtual void showProgress(float fraction) = 0;
    virtual void setReadyToStart() = 0;

    virtual bool worldExists() = 0;
    virtual void initScriptEngine() = 0;
    virtual void loadData(DataKind kind, const std::string& path) = 0;
    /// Releases the registries the bits name, before a reload.
    virtual void clearData(int bits) = 0;
    virtual void markItemEditorDirty() = 0;
    virtual void stopMusic() = 0;
};

/// Loads the game data that a DataReloadBits set selects, in a fixed order,
/// and advances the loading bar as it goes.
class ResourceLoader
{
public:
    explicit ResourceLoader(ResourceBackend& backend) : m_backend(backend) {}

    /// running: the frame loop has started (a reload, not the start-up).
    void loadResources(int bits, bool running);
    void cleanupResources(int bits);

private:
    /// Hands every matching file to the loader, then shows the progress.
    void loadEach(const std::string& group, DataKind kind, float progress);

    ResourceBackend& m_backend;
};

#endif
