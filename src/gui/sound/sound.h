#ifndef VELMORA_SOUND_H
#define VELMORA_SOUND_H

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SoundObject;
class TiXmlNode;
struct Vector;

/// One named sound of the sound data: the files it may play, each with a
/// weight, and the chance that a request plays anything at all.
struct SoundInfo
{
    float m_probability = 1.0f;
    std::vector<float> m_weights;
    /// OpenAL buffer per file, in the order of the weights.
    std::vector<unsigned int> m_buffers;
};

/// Who deletes a sound object. Objects of the sound system go with
/// deleteAllSoundObjects; a caller's objects only when the caller deletes them.
enum class SoundObjectOwner
{
    System,
    Caller,
};

/// Positional sound effects over OpenAL. Without a device every operation is a
/// no-op, so the game runs silently on machines without sound.
class SoundSystem
{
public:
    /// Opens the default device and its context; false (logged once) when sound is unavailable.
    static bool init();
    /// Deletes every sound object and buffer, then closes the context and the device.
    static void close();
    static bool isAvailable() { return s_available; }
    /// Counts the contexts opened, so that holders of sources notice a new one.
    static int getContextGeneration() { return s_contextGeneration; }

    /// True when OpenAL reports an error, after logging it.
    static bool checkErrors();

    /// Reads one sound data file; false when it cannot be parsed.
    static bool loadSoundData(const std::string& file);
    static void loadSoundInfo(TiXmlNode* node);
    static void loadSoundFile(const std::string& source, const std::string& soundName, float weight);
    /// A buffer chosen by chance and weight, or 0 when nothing is to play.
    static unsigned int getSoundBuffer(const std::string& soundName);
    static const SoundInfo* getSoundInfo(const std::string& soundName);

    /// The new object, or the existing one of that name.
    static SoundObject* createSoundObject(const std::string& name, SoundObjectOwner owner = SoundObjectOwner::System);
    static SoundObject* getSoundObject(const std::string& name);
    static void deleteSoundObject(const std::string& name);
    static void deleteSoundObject(SoundObject* object);
    /// Every object the sound system owns, the one-shot sounds among them.
    static void deleteAllSoundObjects();

    /// Plays a one-shot sound at a world position, or at the listener without one.
    /// Returns the name of the throw-away object ("ambient#N"), empty when none was made.
    static std::string playAmbientSound(const std::string& soundName, float volume, const Vector* position = nullptr);

    static void setSoundVolume(float volume);
    static float getSoundVolume() { return s_soundVolume; }
    static bool setListenerPosition(float x, float y);
    /// Frees the one-shot sounds that have finished.
    static void update();
    /// Silences every object and forgets the sound data (data reload).
    static void clearSoundData();
    /// Deletes the sound data and every object, the caller's too (shutdown).
    static void cleanup();

    static size_t getAmbientCount() { return s_ambientList.size(); }

private:
    struct Entry
    {
        std::unique_ptr<SoundObject> m_object;
        SoundObjectOwner m_owner;
    };

    static void deleteBuffers();
    static void eraseObject(std::map<std::string, Entry>::iterator it);

    static void* s_device;
    static void* s_context;
    static bool s_available;
    static bool s_failureLogged;
    static int s_contextGeneration;
    static float s_soundVolume;
    static std::map<std::string, SoundInfo> s_soundData;
    static std::map<std::string, Entry> s_soundObjects;
    static std::list<SoundObject*> s_ambientList;
    static int s_ambientCounter;
};

#endif
