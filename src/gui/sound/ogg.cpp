/*
 * Streams one Ogg Vorbis file into an OpenAL source. open reads the header and creates two
 * buffers, playback fills and queues them and starts the source, update refills each buffer the
 * source has finished with, and release stops and frees everything but the source. The source is
 * kept across tracks and is made again only when SoundSystem reports a new context generation.
 * m_endOfData marks that the decoder has run dry; after that no buffer is refilled.
 */
#include "ogg.h"

#include "logger.h"
#include "sound.h"

#include <al.h>
#include <stdexcept>

ogg_stream::~ogg_stream()
{
    // Buffers are detached and deleted through the source, so release must run before the source
    // is deleted.
    release();
    deleteSource();
}

void ogg_stream::deleteSource()
{
    // A source of a context that has been closed went with that context.
    if (m_sourceCreated && SoundSystem::isAvailable() && m_sourceGeneration == SoundSystem::getContextGeneration())
        alDeleteSources(1, &m_source);
    m_sourceCreated = false;
    m_source = 0;
}

void ogg_stream::open(const std::string& path)
{
    if (m_open)
        release();
    if (!SoundSystem::isAvailable())
        throw std::runtime_error("Could not create a music source.");

    if (!m_sourceCreated || m_sourceGeneration != SoundSystem::getContextGeneration())
    {
        // Clears any pending error so the check below sees only the error of alGenSources.
        alGetError();
        alGenSources(1, &m_source);
        if (alGetError() != AL_NO_ERROR)
        {
            m_sourceCreated = false;
            throw std::runtime_error("Could not create a music source.");
        }
        m_sourceCreated = true;
        m_sourceGeneration = SoundSystem::getContextGeneration();
    }

    m_file = fopen(path.c_str(), "rb");
    if (m_file == nullptr)
        throw std::runtime_error("Could not open Ogg file.");

    int result = ov_open(m_file, &m_oggStream, nullptr, 0);
    if (result < 0)
    {
        fclose(m_file);
        m_file = nullptr;
        throw std::runtime_error("Could not open Ogg stream. " + errorString(result));
    }

    m_vorbisInfo = ov_info(&m_oggStream, -1);
    m_vorbisComment = ov_comment(&m_oggStream, -1);
    // Every channel count other than one is given the stereo format.
    m_format = m_vorbisInfo->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    m_open = true;
    m_endOfData = false;

    alGenBuffers(2, m_buffers);
    oggcheck();

    // At the listener and with no rolloff, the music sounds the same wherever the listener moves.
    alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(m_source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSource3f(m_source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
    alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    // A gain set while no track was open takes effect here.
    alSourcef(m_source, AL_GAIN, m_gain);
}

void ogg_stream::release()
{
    if (!m_open)
        return;
    m_open = false;
    if (SoundSystem::isAvailable())
    {
        // Stopped first so every queued buffer is finished and can be unqueued; the source is then
        // unbound before the buffers are deleted.
        alSourceStop(m_source);
        empty();
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteBuffers(2, m_buffers);
        oggcheck();
    }
    m_buffers[0] = m_buffers[1] = 0;
    ov_clear(&m_oggStream); // closes the file too
    m_file = nullptr;
    m_vorbisInfo = nullptr;
    m_vorbisComment = nullptr;
}

bool ogg_stream::playback()
{
    if (!m_open || !SoundSystem::isAvailable())
        return false;
    if (playing())
        return true;

    // Drops buffers left queued from an earlier play before they are refilled.
    empty();
    if (m_endOfData || !stream(m_buffers[0]))
        return false;
    // A track shorter than one buffer plays from the first alone.
    ALsizei count = 1;
    if (stream(m_buffers[1]))
        count = 2;
    else
        m_endOfData = true;
    alSourceQueueBuffers(m_source, count, m_buffers);
    alSourcePlay(m_source);
    oggcheck();
    return true;
}

bool ogg_stream::playing() const
{
    if (!m_sourceCreated || !SoundSystem::isAvailable())
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool ogg_stream::update()
{
    if (!m_open || !SoundSystem::isAvailable())
        return false;

    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    oggcheck();
    // Each finished buffer is refilled and queued again; once the decoder is dry it stays
    // unqueued, so the queue shrinks to nothing.
    while (processed-- > 0)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        oggcheck();
        if (!m_endOfData && stream(buffer))
        {
            alSourceQueueBuffers(m_source, 1, &buffer);
            oggcheck();
        }
        else
        {
            m_endOfData = true;
        }
    }

    if (playing())
        return true;
    // Stopped after the last data: the track has been heard to its end.
    if (m_endOfData)
        return false;
    // Ran dry during a stall: go on with what is queued.
    alSourcePlay(m_source);
    oggcheck();
    return true;
}

bool ogg_stream::stream(unsigned int buffer)
{
    char data[BUFFER_SIZE];
    int size = 0;
    while (size < BUFFER_SIZE)
    {
        int section = 0;
        // ov_read may return less than asked, so the loop keeps reading until the buffer is full
        // or ov_read returns 0 at the end of the file; the arguments ask for little-endian signed
        // 16-bit samples.
        long result = ov_read(&m_oggStream, data + size, BUFFER_SIZE - size, 0, 2, 1, &section);
        if (result > 0)
            size += static_cast<int>(result);
        else if (result < 0)
            throw std::runtime_error(errorString(static_cast<int>(result)));
        else
            break;
    }
    if (size == 0)
        return false;

    if (!alIsBuffer(buffer))
        LOG_DEBUG("specified number is not a buffer");
    // At 44100 Hz stereo, 65536 bytes hold 16384 frames, about 0.37 s of sound.
    alBufferData(buffer, m_format, data, size, static_cast<ALsizei>(m_vorbisInfo->rate));
    oggcheck();
    return true;
}

void ogg_stream::empty()
{
    ALint queued = 0;
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    while (queued-- > 0)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        oggcheck();
    }
}

void ogg_stream::oggcheck()
{
    // Logs and clears the pending error without throwing, so callers carry on.
    ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return;
    const ALchar* text = alGetString(error);
    LOG_ERROR("AL error message %s", text != nullptr ? text : "");
}

void ogg_stream::setGain(float gain)
{
    m_gain = gain;
    // Only a source of the current context is touched; otherwise the gain waits for the next open.
    if (m_sourceCreated && SoundSystem::isAvailable() && m_sourceGeneration == SoundSystem::getContextGeneration())
        alSourcef(m_source, AL_GAIN, m_gain);
}

int ogg_stream::getChannels() const
{
    // 0 while no track is open.
    return m_vorbisInfo != nullptr ? m_vorbisInfo->channels : 0;
}

std::string ogg_stream::errorString(int code)
{
    switch (code)
    {
        case OV_EREAD:
            return "Read from media.";
        case OV_EFAULT:
            return "Internal logic fault (bug or heap/stack corruption.";
        case OV_ENOTVORBIS:
            return "Not Vorbis data.";
        case OV_EBADHEADER:
            return "Invalid Vorbis header.";
        case OV_EVERSION:
            return "Vorbis version mismatch.";
        default:
            return "Unknown Ogg error.";
    }
}
