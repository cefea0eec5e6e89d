// Loads every model, skeleton, material, texture, particle template, picture, sound,
// music track, catalogue and render info of a share folder, without a display, and
// names each file that is missing or broken, and each text the data shows without a
// German entry. Exit code 1 when anything is.
#include "configtemplates.h"
#include "datatexts.h"
#include "gettext.h"
#include "logger.h"
#include "renderinforegistry.h"
#include "xmlutil.h"

#include <AL/alut.h>
#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>
#include <OGRE/Ogre.h>
#include <OGRE/OgreDefaultHardwareBufferManager.h>
#include <tinyxml.h>
#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Number of problems reported; main returns 1 when it is not zero.
int g_faults = 0;
// Number of files and render infos that loaded; it is printed only in the success line.
int g_checked = 0;

// Prints the problem on standard output and counts it; no check stops at a fault, so one run lists
// every broken file it reaches.
void fault(const std::string& file, const std::string& why)
{
    std::cout << "missing or broken: " << file << ": " << why << "\n";
    ++g_faults;
}

// Turns OGRE's critical log lines (script errors among them) into faults.
class OgreFaults : public Ogre::LogListener
{
public:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool& skip) override
    {
        // The message still goes to the OGRE log file; only critical lines also become faults.
        skip = false;
        if (level == Ogre::LML_CRITICAL)
            fault("(OGRE)", message);
    }
};

// Without a render system there is no manager of shader programs; materials that use
// programs still parse with this one: every program it makes is an empty high-level one.
class HeadlessProgramManager : public Ogre::GpuProgramManager
{
protected:
    Ogre::Resource* createImpl(const Ogre::String&, Ogre::ResourceHandle, const Ogre::String&, bool,
                               Ogre::ManualResourceLoader*, const Ogre::NameValuePairList*) override
    {
        return nullptr;
    }
    Ogre::Resource* createImpl(const Ogre::String&, Ogre::ResourceHandle, const Ogre::String&, bool,
                               Ogre::ManualResourceLoader*, Ogre::GpuProgramType, const Ogre::String&) override
    {
        return nullptr;
    }
};

// The size test comes first so that the compare offset cannot underflow: "a.mesh" ends with
// ".mesh", but ".mesh" does not end with "a.mesh".
bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Full paths of the files of a group with that ending, by file name.
std::map<std::string, std::string> filesOf(const std::string& group, const std::string& ending)
{
    std::map<std::string, std::string> files;
    Ogre::FileInfoListPtr infos = Ogre::ResourceGroupManager::getSingleton().listResourceFileInfo(group);
    for (const Ogre::FileInfo& info : *infos)
        if (endsWith(info.filename, ending))
        {
            // The archive name is the folder the group was given; a slash is added when it is
            // missing so that the path joins cleanly.
            std::string folder = info.archive->getName();
            if (!endsWith(folder, "/"))
                folder += "/";
            // Keyed by bare file name, so when two folders of one group hold the same name, only
            // the path listed last is kept.
            files[info.filename] = folder + info.filename;
        }
    return files;
}

bool exists(const std::string& name, const std::string& group)
{
    return Ogre::ResourceGroupManager::getSingleton().resourceExists(group, name);
}

void checkImage(const std::string& name, const std::string& group, const std::string& user)
{
    // Checked before loading, so a missing picture is reported with the user that named it rather
    // than with OGRE's exception text.
    if (!exists(name, group))
    {
        fault(name, "not in group " + group + " (used by " + user + ")");
        return;
    }
    try
    {
        Ogre::Image image;
        image.load(name, group);
        // Counted as checked once it loads, even if its size then turns out to be zero.
        ++g_checked;
        if (image.getWidth() == 0 || image.getHeight() == 0)
            fault(name, "empty picture");
    }
    catch (const Ogre::Exception& e)
    {
        fault(name, e.getDescription());
    }
}

// Every material of the data, as "group/name"; textures are looked up in the material's group.
std::set<std::string> checkMaterials()
{
    std::set<std::string> names;
    for (const auto& entry : Ogre::MaterialManager::getSingleton().getResourceIterator())
    {
        auto* material = static_cast<Ogre::Material*>(entry.second.get());
        const std::string& name = material->getName();
        const std::string& group = material->getGroup();
        // OGRE's internal and auto-detect groups hold built-in materials, not the game's data.
        if (group == Ogre::RGN_INTERNAL || group == Ogre::RGN_AUTODETECT)
            continue;
        // Stored as group/name because a name is unique only within its group; checkModels and
        // checkParticles build the same key.
        names.insert(group + "/" + name);
        ++g_checked;
        for (Ogre::Technique* technique : material->getTechniques())
            for (Ogre::Pass* pass : technique->getPasses())
                for (Ogre::TextureUnitState* unit : pass->getTextureUnitStates())
                    if (!unit->getTextureName().empty())
                        checkImage(unit->getTextureName(), group, "material " + name);
    }
    return names;
}

void checkModels(const std::set<std::string>& materials)
{
    // Skeletons are loaded on their own first, so a broken one is reported with its path and not
    // only through the meshes that use it.
    for (const auto& [file, path] : filesOf("General", ".skeleton"))
    {
        try
        {
            Ogre::SkeletonManager::getSingleton().load(file, "General");
            ++g_checked;
        }
        catch (const Ogre::Exception& e)
        {
            fault(path, e.getDescription());
        }
    }
    for (const auto& [file, path] : filesOf("General", ".mesh"))
    {
        try
        {
            Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().load(file, "General");
            ++g_checked;
            // A mesh that names a skeleton it could not get reports the missing skeleton's name.
            if (mesh->hasSkeleton() && !mesh->getSkeleton())
                fault(path, "its skeleton " + mesh->getSkeletonName() + " is missing");
            for (Ogre::SubMesh* sub : mesh->getSubMeshes())
                if (materials.count("General/" + sub->getMaterialName()) == 0)
                    fault(path, "unknown material '" + sub->getMaterialName() + "'");
        }
        catch (const Ogre::Exception& e)
        {
            fault(path, e.getDescription());
        }
    }
}

std::set<std::string> checkParticles(const std::set<std::string>& materials)
{
    std::set<std::string> names;
    auto it = Ogre::ParticleSystemManager::getSingleton().getTemplateIterator();
    while (it.hasMoreElements())
    {
        // The key must be read before getNext, which moves the iterator on.
        std::string name = it.peekNextKey();
        Ogre::ParticleSystem* system = it.getNext();
        names.insert(name);
        ++g_checked;
        // A template's material is looked up in the template's own resource group.
        if (materials.count(system->getResourceGroupName() + "/" + system->getMaterialName()) == 0)
            fault("particle template " + name,
                  "unknown material " + system->getMaterialName() + " in group " + system->getResourceGroupName());
        if (system->getNumEmitters() == 0)
            fault("particle template " + name, "no emitter");
    }
    // Having no .particle file in the Particles group counts as one fault.
    if (filesOf("Particles", ".particle").empty())
        fault("resources/particle", "no particle scripts");
    return names;
}

// Every file that a CEGUI data file names beside it, through the attribute given.
void checkGuiReferences()
{
    struct Reference
    {
        const char* group;
        const char* ending;
        const char* element;
        const char* attribute;
        const char* targetGroup;
    };
    // Each row reads the files of a group that have the given ending and follows one attribute of
    // one element to a file expected in the target group; for example, the filename of every
    // Imageset element in a .scheme must be in GUI.
    const Reference references[] = {
        {"GUI", ".scheme", "Imageset", "filename", "GUI"},
        {"GUI", ".scheme", "Font", "filename", "GUI"},
        {"GUI", ".scheme", "LookNFeel", "filename", "GUI"},
        {"GUI", ".imageset", "Imageset", "imagefile", "GUI"},
        {"GUI", ".font", "Font", "filename", "GUI"},
        {"emotionsets", ".imageset", "Imageset", "imagefile", "emotionsets"},
        {"itempictures", ".imageset", "Imageset", "imagefile", "itempictures"},
    };
    for (const Reference& ref : references)
    {
        for (const auto& [file, path] : filesOf(ref.group, ref.ending))
        {
            TiXmlDocument doc(path.c_str());
            if (!doc.LoadFile())
            {
                fault(path, doc.ErrorDesc());
                continue;
            }
            XMLUtil::findElements(&doc, ref.element,
                                  [&, &user = file](TiXmlElement* element)
                                  {
                                      const char* target = element->Attribute(ref.attribute);
                                      if (target == nullptr)
                                          return;
                                      // Pictures are loaded and checked; any other target only has
                                      // to exist.
                                      if (endsWith(target, ".png"))
                                          checkImage(target, ref.targetGroup, user);
                                      else if (!exists(target, ref.targetGroup))
                                          fault(target, std::string("not in group ") + ref.targetGroup + " (used by " +
                                                            user + ")");
                                  });
        }
    }
    // Afterwards every picture of the three GUI groups is loaded, whether or not a data file names
    // it.
    for (const char* group : {"GUI", "itempictures", "emotionsets"})
        for (const auto& [file, path] : filesOf(group, ".png"))
            checkImage(file, group, "the GUI");
}

std::set<std::string> checkSounds()
{
    std::set<std::string> names;
    std::map<std::string, std::string> wavs = filesOf("sound", ".wav");
    for (const auto& [file, path] : wavs)
    {
        // alut loads the file into an OpenAL buffer, and AL_NONE means the load failed.
        ALuint buffer = alutCreateBufferFromFile(path.c_str());
        ALint size = 0;
        if (buffer != AL_NONE)
            alGetBufferi(buffer, AL_SIZE, &size);
        // A buffer of zero bytes counts as a failure, just like a failed load.
        if (buffer == AL_NONE || size == 0)
            fault(path, alutGetErrorString(alutGetError()));
        else
            ++g_checked;
        // The buffer is deleted at once, since only the load is being tested.
        if (buffer != AL_NONE)
            alDeleteBuffers(1, &buffer);
    }
    for (const auto& [file, path] : filesOf("sounddata", ".xml"))
    {
        TiXmlDocument doc(path.c_str());
        if (!doc.LoadFile())
        {
            fault(path, doc.ErrorDesc());
            continue;
        }
        XMLUtil::findElements(&doc, "Sound",
                              [&, &soundFile = file](TiXmlElement* sound)
                              {
                                  const char* name = sound->Attribute("name");
                                  // A sound without a name is recorded under the empty name.
                                  names.insert(name != nullptr ? name : "");
                                  for (TiXmlElement* f = sound->FirstChildElement("Soundfile"); f != nullptr;
                                       f = f->NextSiblingElement("Soundfile"))
                                  {
                                      const char* source = f->Attribute("source");
                                      // Sources are matched against the bare file names of the
                                      // sound group, since wavs is keyed that way.
                                      if (source == nullptr || wavs.count(source) == 0)
                                          fault(source != nullptr ? source : "(no source)",
                                                "sound file of " + std::string(name ? name : "") + " in " + soundFile +
                                                    " not in group sound");
                                  }
                              });
    }
    return names;
}

void checkMusic()
{
    std::map<std::string, std::string> tracks = filesOf("music", ".ogg");
    // main_title.ogg must be among the tracks.
    if (tracks.count("main_title.ogg") == 0)
        fault("main_title.ogg", "not in group music");
    for (const auto& [file, path] : tracks)
    {
        OggVorbis_File vf;
        // ov_fopen returns 0 on success; on failure vf was never opened, so ov_clear is skipped.
        if (ov_fopen(path.c_str(), &vf) != 0)
        {
            fault(path, "not an Ogg Vorbis file");
            continue;
        }
        // total is the file's length in samples per channel, over all its logical streams.
        ogg_int64_t total = ov_pcm_total(&vf, -1);
        char buffer[8192];
        int section = 0;
        long read = 0;
        ogg_int64_t decoded = 0;
        const int channels = ov_info(&vf, -1)->channels;
        // Decodes to 16-bit signed little-endian samples (big-endian 0, word size 2, signed 1);
        // bytes read divided by 2 * channels gives samples per channel, so 8192 bytes of stereo
        // are 2048.
        while ((read = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &section)) > 0)
            decoded += read / (2 * channels);
        // A negative read is a decode error, and a short count means decoding stopped early.
        if (read < 0 || total <= 0 || decoded != total)
            fault(path, "does not decode completely");
        else
            ++g_checked;
        ov_clear(&vf);
    }
}

void checkCatalogues(const std::string& share)
{
    for (const std::string& domain : Gettext::getTextDomains())
    {
        // Only German catalogues are required, one per text domain.
        std::string path = share + "/translation/de/LC_MESSAGES/" + domain + ".mo";
        if (!std::ifstream(path).good())
            fault(path, "no catalogue");
        else
            ++g_checked;
    }
}

// Every text the game data shows has a German entry in the catalogue of its domain.
void checkGermanTexts(const std::string& share)
{
    // One map per text domain, each filled from that domain's German .mo file.
    std::map<std::string, std::map<std::string, std::string>> catalogues;
    for (const std::string& domain : Gettext::getTextDomains())
        datatexts::readCatalogue(share + "/translation/de/LC_MESSAGES/" + domain + ".mo", catalogues[domain]);
    const std::pair<const char*, const char*> groups[] = {
        {"world", ".xml"},     {"npc", ".xml"},           {"quests", ".xml"},        {"items", ".xml"},
        {"abilities", ".xml"}, {"monsters", ".xml"},      {"playerclasses", ".xml"}, {"projectiles", ".xml"},
        {"objects", ".xml"},   {"object_groups", ".xml"}, {"obj_templates", ".xml"}, {"lua", ".lua"},
    };
    for (const auto& [group, ending] : groups)
    {
        for (const auto& [file, path] : filesOf(group, ending))
        {
            std::vector<datatexts::Text> texts;
            if (!datatexts::fileTexts(group, path, texts))
                fault(path, "cannot be read");
            // Each pair of domain and text is reported once per file, however often the file
            // repeats it.
            std::set<std::pair<std::string, std::string>> reported;
            for (const datatexts::Text& text : texts)
            {
                auto catalogue = catalogues.find(text.domain);
                // A domain outside getTextDomains has no catalogue, so every text in it is
                // reported.
                if ((catalogue == catalogues.end() || catalogue->second.count(text.text) == 0) &&
                    reported.insert({text.domain, text.text}).second)
                    fault(path, "no German text for \"" + text.text + "\" in the domain " + text.domain);
            }
            ++g_checked;
        }
    }
}

// Loads the scheme, every font and every imageset through CEGUI without a display, and
// makes one window of each type the game relies on.
void checkGui(const std::string& share)
{
    // CEGUI exceptions are reported through fault, so their echo on standard error is turned off.
    CEGUI::Exception::setStdErrEnabled(false);
    // Created here so that CEGUI logs to a file of its own; it is deleted only after the system is
    // destroyed.
    new CEGUI::DefaultLogger();
    CEGUI::Logger::getSingleton().setLogFilename("datacheck-cegui.log");
    // The null renderer needs no display; the display size is set by hand instead.
    CEGUI::NullRenderer& renderer = CEGUI::NullRenderer::bootstrapSystem();
    renderer.setDisplaySize(CEGUI::Sizef(1280, 720));
    CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(1280, 720));
    auto* provider = static_cast<CEGUI::DefaultResourceProvider*>(CEGUI::System::getSingleton().getResourceProvider());
    const std::string gui = share + "/resources/gui/";
    const std::pair<const char*, std::string> groups[] = {
        {"schemes", gui + "schemes/"},
        {"imagesets", gui + "imagesets/"},
        {"fonts", gui + "fonts/"},
        {"looknfeels", gui + "looknfeel/"},
        {"emotionsets", share + "/resources/emotionsets/"},
        {"itempictures", share + "/resources/itempictures/"},
    };
    // Each CEGUI group points straight at a folder below the share folder; the defaults set below
    // let the scheme and the other files be found by bare name.
    for (const auto& [group, folder] : groups)
        provider->setResourceGroupDirectory(group, folder);
    CEGUI::Scheme::setDefaultResourceGroup("schemes");
    CEGUI::ImageManager::setImagesetDefaultResourceGroup("imagesets");
    CEGUI::Font::setDefaultResourceGroup("fonts");
    CEGUI::WidgetLookManager::setDefaultResourceGroup("looknfeels");

    // Runs one load, counting it on success and turning a CEGUI exception into a fault for that
    // file.
    auto guarded = [](const std::string& file, const std::function<void()>& load)
    {
        try
        {
            load();
            ++g_checked;
        }
        catch (const CEGUI::Exception& e)
        {
            fault(file, e.getMessage().c_str());
        }
    };
    guarded("TaharezLook.scheme", [] { CEGUI::SchemeManager::getSingleton().createFromFile("TaharezLook.scheme"); });
    for (const auto& [file, path] : filesOf("GUI", ".font"))
        guarded(path,
                [&, file = file]
                {
                    // Strips the 5-character .font ending to get the name the font is checked
                    // under, so Sans.font becomes Sans; a font already defined is not loaded
                    // again.
                    if (!CEGUI::FontManager::getSingleton().isDefined(file.substr(0, file.size() - 5)))
                        CEGUI::FontManager::getSingleton().createFromFile(file);
                });
    for (const auto& [file, path] : filesOf("GUI", ".imageset"))
        guarded(path,
                [&, file = file]
                {
                    // TaharezLook.imageset is left out here; every other GUI imageset is loaded
                    // from the imagesets group.
                    if (file != "TaharezLook.imageset")
                        CEGUI::ImageManager::getSingleton().loadImageset(file);
                });
    for (const char* group : {"emotionsets", "itempictures"})
        for (const auto& [file, path] : filesOf(group, ".imageset"))
            guarded(path, [&, file = file] { CEGUI::ImageManager::getSingleton().loadImageset(file, group); });
    for (const auto& [file, path] : filesOf("itempictures", ".png"))
        guarded(path,
                [&, file = file] { CEGUI::ImageManager::getSingleton().addFromImageFile(file, file, "itempictures"); });
    // These images are asked for by name and must come out of the files loaded above.
    for (const char* image : {"TaharezLook/MouseArrow", "CharScreen/PlusBtnReleased", "CharScreen/PlusBtnPressed"})
        if (!CEGUI::ImageManager::getSingleton().isDefined(image))
            fault(image, "image not defined by the GUI files");
    // Every item's picture, as the item windows ask for it.
    for (const auto& [file, path] : filesOf("items", ".xml"))
    {
        TiXmlDocument doc(path.c_str());
        // An unreadable item file is skipped here; checkGermanTexts reads the same group and
        // reports it there.
        if (!doc.LoadFile())
            continue;
        for (TiXmlElement* item = doc.RootElement() != nullptr ? doc.RootElement()->FirstChildElement("Item") : nullptr;
             item != nullptr; item = item->NextSiblingElement("Item"))
            for (TiXmlElement* image = item->FirstChildElement("Image"); image != nullptr;
                 image = image->NextSiblingElement("Image"))
            {
                const char* name = image->Attribute("image");
                // An absent or empty image attribute passes and counts as checked.
                if (name != nullptr && *name != '\0' && !CEGUI::ImageManager::getSingleton().isDefined(name))
                    fault(path, std::string("item picture not defined by the GUI files: ") + name);
                else
                    ++g_checked;
            }
    }
    for (const char* type :
         {"TaharezLook/CustomTooltip", "TaharezLook/Tooltip", "TaharezLook/FrameWindow", "TaharezLook/ItemSlot"})
        guarded(type,
                [type] {
                    // Each window is made and destroyed at once; success shows that its type is
                    // defined.
                    CEGUI::WindowManager::getSingleton().destroyWindow(
                        CEGUI::WindowManager::getSingleton().createWindow(type));
                });
    // The system is destroyed first and the logger after it.
    CEGUI::NullRenderer::destroySystem();
    delete CEGUI::Logger::getSingletonPtr();
}

// Animations and bones of the skeleton of a mesh, or empty without one.
struct MeshFacts
{
    // True once the mesh exists in General, even if it then fails to load.
    bool exists = false;
    std::set<std::string> animations;
    std::set<std::string> bones;
};

// A failing load is swallowed, so the facts keep no animations or bones, and any bone looked up in
// them is reported as missing; checkModels has already reported the mesh itself.
MeshFacts meshFacts(const std::string& mesh)
{
    MeshFacts facts;
    if (!exists(mesh, "General"))
        return facts;
    facts.exists = true;
    try
    {
        Ogre::MeshPtr m = Ogre::MeshManager::getSingleton().load(mesh, "General");
        if (Ogre::SkeletonPtr s = m->getSkeleton())
        {
            for (unsigned short i = 0; i < s->getNumAnimations(); ++i)
                facts.animations.insert(s->getAnimation(i)->getName());
            for (Ogre::Bone* bone : s->getBones())
                facts.bones.insert(bone->getName());
        }
    }
    catch (const Ogre::Exception&)
    {
    }
    return facts;
}

void checkRenderInfos(const std::set<std::string>& particles, const std::set<std::string>& sounds)
{
    std::ostringstream log;
    // Collects the registry's error and warning messages into log while the files load.
    class Sink : public Log
    {
    public:
        explicit Sink(std::ostream& out) : Log(LOGLEVEL_ERROR | LOGLEVEL_WARNING, 0) { m_stream = &out; }
    };
    LogDispatcher::getInstance().addLog("datacheck", new Sink(log));
    std::map<std::string, std::string> files = filesOf("renderinfo", ".xml");
    for (const auto& [file, path] : files)
        if (!RenderInfoRegistry::loadRenderInfoData(path))
            fault(path, "cannot be read");
    // Replacing the log with nullptr ends the collecting, and each gathered line then becomes one
    // fault.
    LogDispatcher::getInstance().addLog("datacheck", nullptr);
    std::istringstream lines(log.str());
    for (std::string line; std::getline(lines, line);)
        fault("render infos", line);

    for (const auto& [name, info] : RenderInfoRegistry::getRenderInfos())
    {
        const std::string where = "render info " + name;
        ++g_checked;
        // A parent that is named but did not resolve is reported.
        if (!info->getParentName().empty() && info->getParentInfo() == nullptr)
            fault(where, "unknown parent " + info->getParentName());
        // The main mesh, own or inherited, whose skeleton animations and bones refer to.
        std::map<std::string, MeshFacts> meshes;
        // Walks from the info up through its parents; the child's own entries are met first, so a
        // parent's mesh under the same object name does not replace them.
        for (RenderInfo* r = info.get(); r != nullptr; r = r->getParentInfo())
        {
            for (const MovableObjectInfo& object : r->getObjects())
                if (object.type == ENTITY && meshes.count(object.objectname) == 0)
                    meshes[object.objectname] = meshFacts(object.source);
            // Stops when the chain leads back to this info, so a parent that names its child does
            // not loop.
            if (r->getParentInfo() == info.get())
                break;
        }
        auto checkObject = [&](const MovableObjectInfo& object)
        {
            // Entities need their mesh in General, particle systems need a known template, and
            // sub-objects need either a render info or a mesh.
            if (object.type == ENTITY && !exists(object.source, "General"))
                fault(where, "mesh " + object.source + " not found");
            if (object.type == PARTICLE_SYSTEM && particles.count(object.source) == 0)
                fault(where, "particle template " + object.source + " not found");
            if (object.type == SUBOBJECT && RenderInfoRegistry::getRenderInfo(object.source) == nullptr &&
                !exists(object.source, "General"))
                fault(where, "sub-object " + object.source + " is neither a render info nor a mesh");
            if (object.bone.empty())
                return;
            // A bone is written as owner:bone or as a bare bone of mainmesh; for example,
            // shield:hand looks up hand in the mesh named shield.
            size_t colon = object.bone.find(':');
            std::string owner = colon == std::string::npos ? "mainmesh" : object.bone.substr(0, colon);
            std::string bone = colon == std::string::npos ? object.bone : object.bone.substr(colon + 1);
            auto mesh = meshes.find(owner);
            // As with animations, a parent without that mesh leaves its bones to its children.
            if (mesh == meshes.end() && owner == "mainmesh")
                return;
            // An owner other than mainmesh must be a known mesh that has the bone.
            if (mesh == meshes.end() || mesh->second.bones.count(bone) == 0)
                fault(where, "no bone " + object.bone + " for " + object.objectname);
        };
        for (const MovableObjectInfo& object : info->getObjects())
            checkObject(object);
        for (const auto& [action, entry] : info->getActions())
        {
            for (const ActionObjectInfo& added : entry->objects)
                checkObject(added.info);
            for (const ActionRenderPart& part : entry->parts)
            {
                // Sound parts must name a sound from the sound data files.
                if (part.type == SOUND && sounds.count(part.name) == 0)
                    fault(where, "action " + action + " plays unknown sound " + part.name);
                // A part without an object name belongs to mainmesh.
                std::string target = part.objectname.empty() ? "mainmesh" : part.objectname;
                auto mesh = meshes.find(target);
                // A parent without a main mesh of its own leaves the animations to its children.
                if (part.type == ANIMATION && meshes.count("mainmesh") != 0 &&
                    (mesh == meshes.end() || mesh->second.animations.count(part.name) == 0))
                    fault(where, "action " + action + " plays unknown animation " + part.name);
            }
        }
        for (const auto& [action, reference] : info->getActionReferences())
            if (info->findActionRenderInfo(action, 0) == nullptr)
                fault(where, "alias " + action + " leads nowhere");
    }
    RenderInfoRegistry::clearRenderInfos();
}
} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 is kept for wrong usage, apart from 1 for faults in the data.
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <share folder>\n";
        return 2;
    }
    const std::string share = argv[1];

    // The log manager is made before Root, so OGRE logs into this file and the listener sees
    // script errors raised while the groups are initialised.
    auto* logManager = new Ogre::LogManager();
    // The arguments make it the default log, with no debugger output and file output kept.
    logManager->createLog("datacheck-ogre.log", true, false, false);
    OgreFaults ogreFaults;
    logManager->getDefaultLog()->addListener(&ogreFaults);
    // With empty plugin, config and log file names, no plugins file or configuration is read.
    auto* root = new Ogre::Root("", "", "");
    // Software buffer and texture managers let meshes and pictures load without a render system.
    auto* buffers = new Ogre::DefaultHardwareBufferManager();
    auto* textures = new Ogre::DefaultTextureManager();
    auto* programs = new HeadlessProgramManager();
    // Sound files are loaded into buffers the way the game does, on a silent device.
    setenv("ALSOFT_DRIVERS", "null", 0);
    // A failed OpenAL start counts as one fault, and the other checks still run.
    if (!alutInit(&argc, argv))
        fault("(OpenAL)", alutGetErrorString(alutGetError()));
    try
    {
        // ParticleFX supplies what particle scripts use, and the STBI codec decodes pictures.
        root->loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/Plugin_ParticleFX");
        root->loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/Codec_STBI");
        // Both managers must be ready before initialiseAllResourceGroups parses the material and
        // particle scripts.
        Ogre::MaterialManager::getSingleton().initialise();
        Ogre::ParticleSystemManager::getSingleton()._initialise();
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        // The resource groups and their folders below the share folder, as the program sets them up.
        for (const auto& [group, folders] : configtemplates::resourceGroups())
            for (const char* folder : folders)
                groups.addResourceLocation(share + "/" + folder, "FileSystem", group);
        // Parses every script of every group; critical OGRE messages raised here already become
        // faults through the listener.
        groups.initialiseAllResourceGroups();

        // The order matters: models and particle templates are checked against the material names,
        // and render infos against the particle and sound names.
        std::set<std::string> materials = checkMaterials();
        checkModels(materials);
        std::set<std::string> particles = checkParticles(materials);
        checkGuiReferences();
        checkGui(share);
        std::set<std::string> sounds = checkSounds();
        checkMusic();
        checkCatalogues(share);
        checkGermanTexts(share);
        checkRenderInfos(particles, sounds);
    }
    catch (const Ogre::Exception& e)
    {
        // An OGRE exception that escapes a check skips the checks after it and counts as one
        // fault.
        fault("(OGRE)", e.getDescription());
    }
    alutExit();
    // Teardown runs in reverse: the listener comes off before its log manager goes, resources are
    // removed before their managers are deleted, and Root is deleted before the log manager.
    logManager->getDefaultLog()->removeListener(&ogreFaults);
    Ogre::MeshManager::getSingleton().removeAll();
    Ogre::SkeletonManager::getSingleton().removeAll();
    Ogre::MaterialManager::getSingleton().removeAll();
    textures->removeAll();
    delete textures;
    delete programs;
    delete buffers;
    delete root;
    delete logManager;
    LogDispatcher::destroyInstance();

    // The success line and exit code 0 appear only when no fault was counted.
    if (g_faults == 0)
        std::cout << "all data loaded: " << g_checked << " files and render infos\n";
    return g_faults == 0 ? 0 : 1;
}
