/*
 * Keeps one background track going through a single ogg_stream. play opens and starts a file,
 * update runs each frame to refill the stream and ends the track once it has been heard out or
 * broke off, and stop releases the stream. m_playing is what the view polls to decide when to
 * start the next track, and m_fileName names the track in log messages.
 */
#include "music.h"

#include "logger.h"
#include "sound.h"
#include "soundfiles.h"

#include <stdexcept>

MusicManager& MusicManager::getInstance()
{
    // Built on first use and destroyed at program exit, when the destructor stops any track.
    static MusicManager s_instance;
    return s_instance;
}

MusicManager::~MusicManager()
{
    stop();
}

void MusicManager::play(const std::string& path)
{
    if (!SoundSystem::isAvailable())
        return;
    // The view starts tracks only while idle; anyone else must not leak the open stream.
    stop();
    try
    {
        m_stream.open(path);
        if (m_stream.playback())
        {
            m_fileName = path;
            m_playing = true;
            return;
        }
        LOG_ERROR("Ogg refused to play file %s.", path.c_str());
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("Ogg errormessage: %s", e.what());
    }
    // Reached only after a failure; lets go of whatever open had already taken.
    m_stream.release();
}

void MusicManager::update()
{
    if (!m_playing)
        return;

    bool active = false;
    try
    {
        active = m_stream.update();
    }
    catch (const std::exception& e)
    {
        // A broken stream ends the track rather than the program.
        LOG_ERROR("Ogg errormessage: %s", e.what());
        stop();
        return;
    }
    if (!active)
    {
        stop();
        return;
    }
    if (m_stream.playing())
        return;

    // Whatever playback returns, the track ends here; the message only tells whether the stream
    // still accepted a restart.
    bool restarted = false;
    try
    {
        restarted = m_stream.playback();
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("Ogg errormessage: %s", e.what());
    }
    stop();
    if (restarted)
        LOG_ERROR("Ogg stream playing file %s was interrupted", m_fileName.c_str());
    else
        LOG_ERROR("Ogg abruptly stopped playing file %s", m_fileName.c_str());
}

void MusicManager::stop()
{
    m_playing = false;
    m_stream.release();
}

void MusicManager::setMusicVolume(float volume)
{
    m_musicVolume = volume;
    m_stream.setGain(volume);
}

std::string MusicManager::findTrack(const std::string& track)
{
    std::vector<std::string> found = SoundFiles::find("music", track);
    return found.empty() ? std::string() : found.front();
}
