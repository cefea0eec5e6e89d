// Runs on OpenAL's wave file writer: what is played ends up as samples in a file.
#include "logcapture.h"
#include "music.h"
#include "sound.h"
#include "soundfiles.h"
#include "soundtestutil.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Summary of the written wave file: channel count, bits per sample, frame count and the largest
// absolute sample value on a scale where 1.0 is full level.
struct Mix
{
    int channels = 0;
    int bits = 0;
    size_t frames = 0;
    double peak = 0.0;
};

// Builds the number from the last of the four bytes down, so the bytes 10 00 00 00 give 16. The
// chunk loop keeps at + 8 within the file before it reads the size.
uint32_t le32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

/// Reads the chunks of the written file by hand: it is in the extensible format.
Mix readMix(const std::string& file)
{
    Mix mix;
    // Anything that does not start with a RIFF header naming WAVE yields the empty Mix, which has
    // zero channels.
    if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0)
        return mix;
    size_t at = 12;
    while (at + 8 <= file.size())
    {
        std::string id = file.substr(at, 4);
        size_t size = le32(file, at + 4);
        size_t body = at + 8;
        if (id == "fmt ")
        {
            // Channels are read at byte 2 and bits per sample at byte 14 of the fmt body; only the
            // low byte of each 16-bit field is taken.
            mix.channels = static_cast<unsigned char>(file[body + 2]);
            mix.bits = static_cast<unsigned char>(file[body + 14]);
        }
        else if (id == "data")
        {
            // A data chunk whose stated size runs past the end of the file is cut to the bytes
            // actually present.
            size = std::min(size, file.size() - body);
            // step is the size of one sample in bytes, so 4 for 32-bit data. The step > 0 guard
            // keeps the loop from running when no fmt chunk came first.
            size_t step = static_cast<size_t>(mix.bits / 8);
            for (size_t i = body; step > 0 && i + step <= body + size; i += step)
            {
                double v = 0.0;
                // 32-bit samples are read as floats and 16-bit ones as signed integers divided by
                // 32768; samples of any other width count as 0.
                if (mix.bits == 32)
                {
                    float f;
                    std::memcpy(&f, file.data() + i, 4);
                    v = f;
                }
                else if (mix.bits == 16)
                {
                    int16_t s;
                    std::memcpy(&s, file.data() + i, 2);
                    v = s / 32768.0;
                }
                mix.peak = std::max(mix.peak, std::fabs(v));
            }
            // For example, 88200 bytes of 32-bit stereo give 88200 / 4 / 2 = 11025 frames.
            mix.frames = size / step / static_cast<size_t>(std::max(mix.channels, 1));
        }
        // Chunk bodies are padded to an even length, so an odd size skips one more byte.
        at = body + size + (size & 1);
    }
    return mix;
}

TEST(WaveWriter, PlayedSoundAndMusicReachTheOutput)
{
    // Only errors are captured, and the run must end with none logged.
    LogCapture log(LOGLEVEL_ERROR);
    ASSERT_TRUE(SoundSystem::init());
    SoundFiles::addFolder("sound", VELMORA_SOUND_FIXTURES);
    ASSERT_TRUE(SoundSystem::loadSoundData(
        soundtest::writeFile("sounds.xml", R"(<Sound name="beep"><Soundfile source="beep_mono.wav"/></Sound>)")));

    SoundSystem::playAmbientSound("beep", 1.0f);
    ASSERT_TRUE(
        soundtest::runUntil([] { return SoundSystem::getAmbientCount() == 0; }, [] { SoundSystem::update(); }, 2000));
    MusicManager& music = MusicManager::getInstance();
    music.play(soundtest::fixture("short_mono.ogg"));
    ASSERT_TRUE(music.isPlaying());
    ASSERT_TRUE(soundtest::runUntil([&] { return !music.isPlaying(); }, [&] { music.update(); }, 2000));

    // Closing the device completes the file.
    SoundSystem::close();
    // The output file is read only after close, which completes it.
    SoundFiles::clearFolders();
    EXPECT_EQ("", log.text());

    Mix mix = readMix(soundtest::readFile(VELMORA_WAVE_OUTPUT));
    // The output is stereo even though both inputs are mono.
    EXPECT_EQ(2, mix.channels);
    // 0.2 s of effect and 0.3 s of music at the device's rate of at least 22050 Hz.
    EXPECT_GT(mix.frames, 11000u);
    // A peak above 0.2 shows that real signal was written and not just silence.
    EXPECT_GT(mix.peak, 0.2);
}
} // namespace
