#ifndef VELMORA_OGG_H
#define VELMORA_OGG_H

#include <cstdio>
#include <string>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

/// One Ogg Vorbis file streamed into an OpenAL source through two buffers that
/// are refilled as they are played. Failures are thrown as std::runtime_error
/// with the message to log; the music manager catches them.
class ogg_stream
{
public:
    static constexpr int BUFFER_SIZE = 65536;

    ogg_stream() = default;
    ~ogg_stream();
    ogg_stream(const ogg_stream&) = delete;
    ogg_stream& operator=(const ogg_stream&) = delete;

    void open(const std::string& path);
    /// Closes the file and lets go of the buffers; the source stays for the next track.
    void release();
    /// Starts the source with the first data; false when the stream has none.
    bool playback();
    /// The source state is playing.
    bool playing() const;
    /// Refills the played buffers; false once the track has been played to its end.
    bool update();
    bool isOpen() const { return m_open; }

    float getGain() const { return m_gain; }
    /// Also the gain of the source at once while a track is open.
    void setGain(float gain);
    int getChannels() const;
    /// The OpenAL format of the open track (16-bit mono or stereo).
    int getFormat() const { return m_format; }
    unsigned int getSource() const { return m_source; }

    static std::string errorString(int code);

private:
    bool stream(unsigned int buffer);
    void empty();
    void oggcheck();
    void deleteSource();

    FILE* m_file = nullptr;
    OggVorbis_File m_oggStream{};
    vorbis_info* m_vorbisInfo = nullptr;
    vorbis_comment* m_vorbisComment = nullptr;
    unsigned int m_buffers[2] = {0, 0};
    unsigned int m_source = 0;
    bool m_sourceCreated = false;
    int m_sourceGeneration = 0;
    int m_format = 0;
    float m_gain = 1.0f;
    bool m_open = false;
    bool m_endOfData = false;
};

#endif
