#ifndef VELMORA_MUSIC_H
#define VELMORA_MUSIC_H

#include "ogg.h"

#include <string>

/// Background music: one Ogg Vorbis track at a time, fed from the frame loop.
/// Without a sound device every operation is a no-op.
class MusicManager
{
public:
    static MusicManager& getInstance();
    ~MusicManager();
    MusicManager(const MusicManager&) = delete;
    MusicManager& operator=(const MusicManager&) = delete;

    /// Stops a track that still plays, then starts the file; failures are logged.
    void play(const std::string& path);
    /// Refills the stream; stops the track at its end or when it broke off.
    void update();
    void stop();

    bool isPlaying() const { return m_playing; }
    const std::string& getFileName() const { return m_fileName; }
    const ogg_stream& getStream() const { return m_stream; }

    float getMusicVolume() const { return m_musicVolume; }
    /// Applies at once to a playing track, else to the next one.
    void setMusicVolume(float volume);

    /// The path of a track of the group "music" by its exact file name; empty when there is none.
    static std::string findTrack(const std::string& track);

private:
    MusicManager() = default;

    std::string m_fileName;
    bool m_playing = false;
    ogg_stream m_stream;
    float m_musicVolume = 1.0f;
};

#endif
