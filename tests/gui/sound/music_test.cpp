/*
 * Tests MusicManager, a singleton that streams Ogg Vorbis files through one OpenAL source, using
 * fixture files and a live sound device. play opens a file and starts the stream, update refills
 * it the way the frame loop does, and stop ends it. Failures close the stream and log one error.
 * Because the singleton outlives each test, TearDown stops playback, resets the volume and clears
 * the sound folders. The last test also reaches the manager through ClientServices once
 * SoundServices is installed.
 */
#include "music.h"

#include "clientservices.h"
#include "geometry.h"
#include "logcapture.h"
#include "sound.h"
#include "soundfiles.h"
#include "soundservices.h"
#include "soundtestutil.h"

#include <al.h>
#include <chrono>
#include <gtest/gtest.h>

namespace
{
class MusicTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(SoundSystem::init()); }

    void TearDown() override
    {
        MusicManager::getInstance().stop();
        MusicManager::getInstance().setMusicVolume(1.0f);
        SoundFiles::clearFolders();
    }

    static MusicManager& music() { return MusicManager::getInstance(); }

    // Starts at -1 so that a failed query cannot pass for a real gain.
    static ALfloat sourceGain()
    {
        ALfloat gain = -1.0f;
        alGetSourcef(music().getStream().getSource(), AL_GAIN, &gain);
        return gain;
    }

    /// Feeds the stream as the frame loop does until the track stops.
    static bool playToEnd(int timeoutMs)
    {
        return soundtest::runUntil([] { return !music().isPlaying(); }, [] { music().update(); }, timeoutMs);
    }
};

TEST_F(MusicTest, TracksPlayToTheirEndAndStopSilently)
{
    const struct
    {
        const char* file;
        int channels;
        ALenum format;
        double seconds;
    } cases[] = {
        {"short_mono.ogg", 1, AL_FORMAT_MONO16, 0.3},
        {"tune_stereo.ogg", 2, AL_FORMAT_STEREO16, 1.0},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        auto start = std::chrono::steady_clock::now();
        music().play(soundtest::fixture(c.file));
        ASSERT_TRUE(music().isPlaying()) << log.text();
        EXPECT_EQ(soundtest::fixture(c.file), music().getFileName());
        EXPECT_EQ(c.channels, music().getStream().getChannels());
        EXPECT_EQ(c.format, music().getStream().getFormat());
        EXPECT_TRUE(music().getStream().playing());

        // The timeout is the track length plus two seconds, for example 2300 ms for the 0.3 s mono
        // file.
        ASSERT_TRUE(playToEnd(static_cast<int>(c.seconds * 1000) + 2000)) << c.file;
        double heard = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // At least 90 percent of the length must pass, for example 0.27 s for the short file, so a
        // track that ends at once fails.
        EXPECT_GE(heard, c.seconds * 0.9) << c.file;
        EXPECT_FALSE(music().getStream().isOpen());
        // A track that plays to its end logs nothing at all.
        EXPECT_EQ("", log.text()) << c.file;
    }
}

TEST_F(MusicTest, FilesThatCannotPlayLeaveTheManagerIdle)
{
    // The text file and the empty file fail as not Vorbis data, and the missing file fails to
    // open. Each failure must give exactly one error line.
    std::string text = soundtest::writeFile("notes.ogg", "these are not Vorbis data, only words of text");
    std::string empty = soundtest::writeFile("empty.ogg", "");
    const struct
    {
        std::string path;
        const char* message;
    } cases[] = {
        {soundtest::fixture("missing.ogg"), "Ogg errormessage: Could not open Ogg file."},
        {text, "Ogg errormessage: Could not open Ogg stream. Not Vorbis data."},
        {empty, "Ogg errormessage: Could not open Ogg stream. Not Vorbis data."},
    };
    for (const auto& c : cases)
    {
        LogCapture log(LOGLEVEL_ERROR);
        music().play(c.path);
        EXPECT_FALSE(music().isPlaying()) << c.path;
        EXPECT_FALSE(music().getStream().isOpen()) << c.path;
        EXPECT_EQ(std::vector<std::string>{std::string("[E] ") + c.message}, log.lines()) << log.text();
        // update is called after each failure, so it also runs on the idle manager between cases.
        music().update();
    }
}

TEST_F(MusicTest, ErrorCodesHaveTheirTexts)
{
    const struct
    {
        int code;
        const char* text;
    } cases[] = {
        {-128, "Read from media."},         {-129, "Internal logic fault (bug or heap/stack corruption."},
        {-132, "Not Vorbis data."},         {-133, "Invalid Vorbis header."},
        {-134, "Vorbis version mismatch."}, {-3, "Unknown Ogg error."},
        {-130, "Unknown Ogg error."},       {0, "Unknown Ogg error."},
    };
    // Codes outside the table, such as -3, -130 and 0, all fall back to the same unknown-error
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(c.text, ogg_stream::errorString(c.code)) << c.code;
}

TEST_F(MusicTest, DamagedDataEndsTheTrackWithAMessage)
{
    // Good headers, then a damaged page far enough in to be met by a refill.
    std::string data = soundtest::readFile(soundtest::fixture("noise_stereo.ogg"));
    ASSERT_GT(data.size(), 10000u);
    // XORs 200 bytes starting at four fifths of the file. For a 10000-byte file, bytes 8000 to
    // 8199 change while the headers at the start stay intact, so play still succeeds.
    for (size_t i = data.size() * 4 / 5; i < data.size() * 4 / 5 + 200; ++i)
        data[i] = static_cast<char>(data[i] ^ 0x5a);
    std::string damaged = soundtest::writeFile("damaged.ogg", data);

    LogCapture log(LOGLEVEL_ERROR);
    music().play(damaged);
    ASSERT_TRUE(music().isPlaying()) << log.text();
    ASSERT_TRUE(playToEnd(4000));
    // The damaged page ends the track during update with exactly one error line.
    EXPECT_EQ(std::vector<std::string>{"[E] Ogg errormessage: Unknown Ogg error."}, log.lines());
    EXPECT_FALSE(music().getStream().isOpen());

    // The source is kept for the next track.
    music().play(soundtest::fixture("short_mono.ogg"));
    EXPECT_TRUE(music().isPlaying());
}

TEST_F(MusicTest, ATrackCutOffFromItsDataStopsWithAMessage)
{
    LogCapture log(LOGLEVEL_ERROR);
    music().play(soundtest::fixture("tune_mono.ogg"));
    ASSERT_TRUE(music().isPlaying());
    // Someone else stops the source and takes its queued data away.
    unsigned int source = music().getStream().getSource();
    // Stopping the source and unqueuing every buffer leaves nothing to play, and the next update
    // reports this as an interruption.
    alSourceStop(source);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    while (queued-- > 0)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }

    music().update();
    EXPECT_FALSE(music().isPlaying());
    EXPECT_FALSE(music().getStream().isOpen());
    EXPECT_EQ(std::vector<std::string>{"[E] Ogg stream playing file " + soundtest::fixture("tune_mono.ogg") +
                                       " was interrupted"},
              log.lines());
}

TEST_F(MusicTest, PlayDuringATrackStartsTheNewOne)
{
    LogCapture log;
    music().play(soundtest::fixture("tune_mono.ogg"));
    unsigned int source = music().getStream().getSource();
    music().play(soundtest::fixture("tune_stereo.ogg"));
    EXPECT_TRUE(music().isPlaying());
    EXPECT_EQ(soundtest::fixture("tune_stereo.ogg"), music().getFileName());
    EXPECT_EQ(2, music().getStream().getChannels());
    // The new track keeps the same OpenAL source and has two buffers queued after the switch.
    EXPECT_EQ(source, music().getStream().getSource());
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(2, queued);

    music().stop();
    EXPECT_FALSE(music().isPlaying());
    EXPECT_FALSE(music().getStream().playing());
    // A second stop on an idle manager does nothing and logs nothing.
    music().stop();
    EXPECT_EQ("", log.text());
}

TEST_F(MusicTest, VolumeReachesThePlayingTrackAtOnce)
{
    // A volume set before play reaches the source when the track starts, and one set during play
    // reaches it at once.
    music().setMusicVolume(0.4f);
    music().play(soundtest::fixture("tune_mono.ogg"));
    EXPECT_FLOAT_EQ(0.4f, sourceGain());
    music().setMusicVolume(0.7f);
    EXPECT_FLOAT_EQ(0.7f, sourceGain());
    music().stop();

    music().setMusicVolume(0.2f);
    music().play(soundtest::fixture("short_mono.ogg"));
    EXPECT_FLOAT_EQ(0.2f, sourceGain());
    EXPECT_FLOAT_EQ(0.2f, music().getMusicVolume());
}

TEST_F(MusicTest, TracksAreFoundByExactName)
{
    SoundFiles::addFolder("music", VELMORA_SOUND_FIXTURES);
    const struct
    {
        const char* track;
        std::string path;
    } cases[] = {
        {"tune_mono.ogg", soundtest::fixture("tune_mono.ogg")},
        {"missing.ogg", ""},
        {"../sound/fixtures/tune_mono.ogg", ""},
        {"*.ogg", ""},
        {"tune_m?no.ogg", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.path, MusicManager::findTrack(c.track)) << c.track;
}

TEST_F(MusicTest, GameLogicReachesSoundAndMusicThroughItsServices)
{
    SoundFiles::addFolder("sound", VELMORA_SOUND_FIXTURES);
    ASSERT_TRUE(SoundSystem::loadSoundData(
        soundtest::writeFile("services.xml", R"(<Sound name="beep"><Soundfile source="beep_mono.wav"/></Sound>)")));
    // Volumes set on ClientServices before SoundServices is installed must carry over into the
    // music manager and the sound system.
    ClientServices::get().setMusicVolume(0.5f);
    ClientServices::get().setSoundVolume(0.25f);
    ClientServices::install(new SoundServices());

    // The volumes the options set before the client started carry over.
    EXPECT_FLOAT_EQ(0.5f, music().getMusicVolume());
    EXPECT_FLOAT_EQ(0.25f, SoundSystem::getSoundVolume());
    ClientServices::get().setMusicVolume(0.75f);
    EXPECT_FLOAT_EQ(0.75f, music().getMusicVolume());

    size_t before = SoundSystem::getAmbientCount();
    Vector at(1.0f, 1.0f);
    // playSound with a position starts one more ambient sound.
    ClientServices::get().playSound("beep", 1.0f, &at);
    EXPECT_EQ(before + 1, SoundSystem::getAmbientCount());

    music().play(soundtest::fixture("short_mono.ogg"));
    ClientServices::get().stopMusic();
    EXPECT_FALSE(music().isPlaying());

    // The volumes, the installed services and the sound system are reset so that later tests start
    // from defaults.
    ClientServices::get().setMusicVolume(1.0f);
    ClientServices::get().setSoundVolume(1.0f);
    ClientServices::install(nullptr);
    SoundSystem::cleanup();
}
} // namespace
