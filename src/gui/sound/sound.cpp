/*
 * Owns the OpenAL device and context and everything made in them. Named sounds are read from XML
 * data files, each one a list of buffers with weights plus a probability of playing. A registry of
 * sound objects keyed by name owns those objects and records who they belong to. One-shot ambient
 * sounds are registered objects that are also kept in a list, and update drops each of them once
 * its source is gone. init raises a context generation each time it opens a context, so streams
 * can tell a stale source from a current one.
 */
#include "sound.h"

#include "elementattributes.h"
#include "geometry.h"
#include "logger.h"
#include "random.h"
#include "soundfiles.h"
#include "soundobject.h"
#include "xmlutil.h"

#include <AL/alut.h>
#include <al.h>
#include <alc.h>
#include <tinyxml.h>

void* SoundSystem::s_device = nullptr;
void* SoundSystem::s_context = nullptr;
bool SoundSystem::s_available = false;
bool SoundSystem::s_failureLogged = false;
int SoundSystem::s_contextGeneration = 0;
float SoundSystem::s_soundVolume = 1.0f;
std::map<std::string, SoundInfo> SoundSystem::s_soundData;
std::map<std::string, SoundSystem::Entry> SoundSystem::s_soundObjects;
std::list<SoundObject*> SoundSystem::s_ambientList;
int SoundSystem::s_ambientCounter = 0;

namespace
{
/// The sound data file being read, for warnings.
std::string s_currentFile;

void logInitFailure(bool& logged)
{
    // Logs the first failure only, so repeated attempts without a device stay quiet.
    if (!logged)
        LOG_ERROR("Sound initialisation failed");
    logged = true;
}
} // namespace

bool SoundSystem::init()
{
    // A second call with a working device changes nothing.
    if (s_available)
        return true;

    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr)
    {
        logInitFailure(s_failureLogged);
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    // Partly made resources are freed so that a later call starts from nothing.
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE)
    {
        if (context != nullptr)
            alcDestroyContext(context);
        alcCloseDevice(device);
        logInitFailure(s_failureLogged);
        return false;
    }
    s_device = device;
    s_context = context;
    s_available = true;
    // Sources that ogg_stream made in an earlier context now carry an older generation and are
    // made again.
    ++s_contextGeneration;

    // ALUT only loads files here; it must not open a device of its own.
    if (alutInitWithoutContext(nullptr, nullptr) != AL_TRUE)
        LOG_ERROR("ALUT error: %s", alutGetErrorString(alutGetError()));
    // Loudness falls linearly with distance between each source's reference and maximum distance
    // and stays constant outside that range.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    checkErrors();
    return true;
}

void SoundSystem::close()
{
    // Runs even without a device so the maps are emptied; with one, objects and buffers go while
    // the context is still current.
    cleanup();
    if (!s_available)
        return;
    alutExit();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(s_context));
    alcCloseDevice(static_cast<ALCdevice*>(s_device));
    s_context = nullptr;
    s_device = nullptr;
    s_available = false;
}

bool SoundSystem::checkErrors()
{
    // True only when an error was pending; reading it also clears it.
    if (!s_available)
        return false;
    ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return false;
    const ALchar* text = alGetString(error);
    LOG_ERROR("AL error %i: %s", static_cast<int>(error), text != nullptr ? text : "");
    return true;
}

bool SoundSystem::loadSoundData(const std::string& file)
{
    // Without a device the data is skipped and counts as loaded.
    if (!s_available)
        return true;
    TiXmlDocument doc(file.c_str());
    if (!doc.LoadFile())
    {
        LOG_ERROR("Failed to load file %s", file.c_str());
        return false;
    }
    s_currentFile = file;
    loadSoundInfo(&doc);
    return true;
}

void SoundSystem::loadSoundInfo(TiXmlNode* node)
{
    if (!s_available)
        return;
    // Each <Sound> names a sound; its name defaults to empty and its probability to 1. A name read
    // again replaces the probability and adds its files to the same entry.
    XMLUtil::findElements(node, "Sound",
                          [](TiXmlElement* element)
                          {
                              ElementAttributes attr;
                              attr.parse(element);
                              std::string name;
                              attr.getString("name", name, "");
                              float probability;
                              attr.getFloat("probability", probability, 1.0f);

                              auto it = s_soundData.find(name);
                              if (it == s_soundData.end())
                              {
                                  it = s_soundData.emplace(name, SoundInfo()).first;
                                  it->second.m_probability = 0.0f;
                              }
                              it->second.m_probability = probability;

                              for (TiXmlElement* child = element->FirstChildElement(); child != nullptr;
                                   child = child->NextSiblingElement())
                              {
                                  if (child->ValueStr() != "Soundfile")
                                  {
                                      LOG_WARNING("%s : unexpected element of <Sound>: %s", s_currentFile.c_str(),
                                                  child->Value());
                                      continue;
                                  }
                                  ElementAttributes fileAttr;
                                  fileAttr.parse(child);
                                  std::string source;
                                  fileAttr.getString("source", source, "");
                                  float weight;
                                  fileAttr.getFloat("weight", weight, 1.0f);
                                  // Weight defaults to 1 and is shared by every file the source
                                  // matches.
                                  loadSoundFile(source, name, weight);
                              }
                          });
}

void SoundSystem::loadSoundFile(const std::string& source, const std::string& soundName, float weight)
{
    if (!s_available)
        return;
    // Each matching path of the group "sound" becomes a buffer; a file that fails to load is
    // logged and left out, so weights and buffers stay paired by index.
    for (const std::string& path : SoundFiles::find("sound", source))
    {
        ALuint buffer = alutCreateBufferFromFile(path.c_str());
        if (buffer == AL_NONE)
        {
            LOG_ERROR("Could not load [%s]", path.c_str());
            continue;
        }
        // operator[] creates the entry when no <Sound> element declared the sound.
        SoundInfo& info = s_soundData[soundName];
        info.m_weights.push_back(weight);
        info.m_buffers.push_back(buffer);
    }
    checkErrors();
}

const SoundInfo* SoundSystem::getSoundInfo(const std::string& soundName)
{
    auto it = s_soundData.find(soundName);
    return it != s_soundData.end() ? &it->second : nullptr;
}

unsigned int SoundSystem::getSoundBuffer(const std::string& soundName)
{
    auto it = s_soundData.find(soundName);
    if (it == s_soundData.end())
        return 0;
    const SoundInfo& info = it->second;
    // With a probability of 0.25, a draw of 0.6 returns 0 and nothing plays; the sound is heard
    // only when the draw does not exceed the probability.
    if (info.m_probability < Random::randomFloat())
        return 0;
    if (info.m_buffers.empty())
        return 0;

    // Weighted pick: with weights 1 and 3 the sum is 4; a draw giving r = 2.5 leaves 1.5 after the
    // first weight and -1.5 after the second, so the second buffer is chosen.
    float sum = 0.0f;
    for (float w : info.m_weights)
        sum += w;
    float r = Random::randomFloat() * sum;
    for (size_t i = 0; i < info.m_weights.size(); ++i)
    {
        r -= info.m_weights[i];
        if (r <= 0.0f)
            return info.m_buffers[i];
    }
    // Reached when rounding leaves r just above zero after the last weight.
    return info.m_buffers[0];
}

SoundObject* SoundSystem::createSoundObject(const std::string& name, SoundObjectOwner owner)
{
    auto it = s_soundObjects.find(name);
    if (it != s_soundObjects.end())
    {
        // A duplicate name is logged and the existing object returned unchanged, owner included.
        LOG_ERROR("Sound object with name %s already exists", name.c_str());
        return it->second.m_object.get();
    }
    SoundObject* object = new SoundObject(name);
    // New objects start at the global sound volume.
    object->setGain(s_soundVolume);
    // The map owns the object through unique_ptr, so erasing its entry destroys it.
    s_soundObjects.emplace(name, Entry{std::unique_ptr<SoundObject>(object), owner});
    checkErrors();
    return object;
}

SoundObject* SoundSystem::getSoundObject(const std::string& name)
{
    auto it = s_soundObjects.find(name);
    return it != s_soundObjects.end() ? it->second.m_object.get() : nullptr;
}

void SoundSystem::deleteSoundObject(const std::string& name)
{
    auto it = s_soundObjects.find(name);
    if (it == s_soundObjects.end())
    {
        LOG_ERROR("Cant delete Sound Object %s", name.c_str());
        return;
    }
    eraseObject(it);
}

void SoundSystem::deleteSoundObject(SoundObject* object)
{
    if (object == nullptr)
        return;
    // Only the registered object itself, never another one of the same name.
    auto it = s_soundObjects.find(object->getName());
    if (it == s_soundObjects.end() || it->second.m_object.get() != object)
    {
        LOG_ERROR("Cant delete Sound Object %s", object->getName().c_str());
        return;
    }
    eraseObject(it);
}

void SoundSystem::eraseObject(std::map<std::string, Entry>::iterator it)
{
    // The one-shot list must never point at a deleted object.
    s_ambientList.remove(it->second.m_object.get());
    s_soundObjects.erase(it);
}

void SoundSystem::deleteAllSoundObjects()
{
    s_ambientList.clear();
    // The one-shot list is emptied whole, but only objects owned by System are destroyed; the rest
    // stay registered.
    for (auto it = s_soundObjects.begin(); it != s_soundObjects.end();)
    {
        if (it->second.m_owner == SoundObjectOwner::System)
            it = s_soundObjects.erase(it);
        else
            ++it;
    }
}

std::string SoundSystem::playAmbientSound(const std::string& soundName, float volume, const Vector* position)
{
    if (!s_available)
        return std::string();
    std::string name;
    // The counter skips any name already taken, so a new one-shot never replaces a registered
    // object.
    do
    {
        name = "ambient#" + std::to_string(s_ambientCounter++);
    } while (s_soundObjects.count(name) != 0);

    SoundObject* object = createSoundObject(name);
    // Example: a volume of 0.5 under a global volume of 0.8 gives a gain of 0.4.
    object->setGain(s_soundVolume * volume);
    object->setSound(soundName);
    if (position != nullptr)
        object->setPosition(position->m_x, position->m_y);
    else
        object->setRelativePosition(0.0f, 0.0f);
    s_ambientList.push_back(object);
    return name;
}

void SoundSystem::setSoundVolume(float volume)
{
    s_soundVolume = volume;
    // Objects made later pick the volume up in createSoundObject.
    for (auto& entry : s_soundObjects)
        entry.second.m_object->setGain(volume);
}

bool SoundSystem::setListenerPosition(float x, float y)
{
    if (!s_available)
        return false;
    // Returns true when setting the position raised an AL error.
    alListener3f(AL_POSITION, x, y, 0.0f);
    return checkErrors();
}

void SoundSystem::update()
{
    for (auto it = s_ambientList.begin(); it != s_ambientList.end();)
    {
        SoundObject* object = *it;
        object->update();
        // An object whose source is gone after its update is removed from both the list and the
        // map.
        if (object->hasSource())
        {
            ++it;
            continue;
        }
        it = s_ambientList.erase(it);
        // Copied first, because erasing the entry destroys the object that holds the name.
        const std::string name = object->getName();
        s_soundObjects.erase(name);
    }
}

void SoundSystem::deleteBuffers()
{
    if (s_available)
    {
        // Buffers are deleted only while a device exists; the map is cleared either way.
        for (auto& sound : s_soundData)
        {
            if (!sound.second.m_buffers.empty())
                alDeleteBuffers(static_cast<ALsizei>(sound.second.m_buffers.size()), sound.second.m_buffers.data());
        }
        checkErrors();
    }
    s_soundData.clear();
}

void SoundSystem::clearSoundData()
{
    // A buffer still bound to a source cannot be deleted: every source goes first.
    for (auto& entry : s_soundObjects)
        entry.second.m_object->deleteSource();
    deleteBuffers();
}

void SoundSystem::cleanup()
{
    // The list goes before the objects it points at, and the objects with their sources go before
    // the buffers they may hold.
    s_ambientList.clear();
    s_soundObjects.clear();
    deleteBuffers();
}
