/*
 * Tests SoundSystem on a real OpenAL device. It reads sound data from XML into SoundInfo entries
 * of buffers, weights and a probability, draws a buffer per request, and keeps SoundObjects by
 * name. Named objects stay until deleted, ambient one-shots get numbered names and leave at an
 * update once done, and caller-owned objects survive deleteAllSoundObjects. Each test registers
 * the fixture folder and an output folder holding a broken wave file. TearDown cleans up the
 * system, the volume and the folders because they are global.
 */
#include "sound.h"

#include "geometry.h"
#include "logcapture.h"
#include "random.h"
#include "soundfiles.h"
#include "soundobject.h"
#include "soundtestutil.h"

#include <al.h>
#include <gtest/gtest.h>
#include <map>

namespace
{
// The data nests sounds inside a Group and a Sound inside a Sound. It weights some files, points
// one file at a missing name and another at a file that is not a wave, so each reading rule has a
// case.
const char* const s_soundData = R"(<Sounds>
  <Sound name="beep"><Soundfile source="beep_mono.wav"/></Sound>
  <Group>
    <Sound name="quarter" probability="0.25"><Soundfile source="beep_mono.wav"/></Sound>
    <Sound name="never" probability="0"><Soundfile source="beep_mono.wav"/></Sound>
    <Sound name="split">
      <Soundfile source="beep_mono.wav" weight="3"/>
      <Soundfile source="chord_stereo.wav"/>
      <Soundfile source="missing.wav" weight="7"/>
      <Sound name="inner"/>
    </Sound>
  </Group>
  <Sound name="silent"/>
  <Sound name="broken"><Soundfile source="broken.wav"/></Sound>
</Sounds>
)";

class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SoundSystem::init());
        SoundFiles::addFolder("sound", VELMORA_SOUND_FIXTURES);
        std::string broken = soundtest::writeFile("broken.wav", "RIFF but not a wave file");
        // broken.wav lives in the output directory; cutting its path at the last slash yields that
        // folder, which is added as a second sound folder.
        SoundFiles::addFolder("sound", broken.substr(0, broken.rfind('/')));
        m_dataFile = soundtest::writeFile("sounds.xml", s_soundData);
    }

    void TearDown() override
    {
        SoundSystem::cleanup();
        SoundSystem::setSoundVolume(1.0f);
        SoundFiles::clearFolders();
    }

    /// How often each buffer comes back in n seeded requests (0 = nothing played).
    static std::map<unsigned int, int> draw(const std::string& sound, int n)
    {
        // A fixed seed makes the counts the same on every run.
        Random::srand(4711);
        std::map<unsigned int, int> counts;
        for (int i = 0; i < n; ++i)
            ++counts[SoundSystem::getSoundBuffer(sound)];
        return counts;
    }

    static bool ambientFinished()
    {
        // The update frees finished one-shots, so the count drops to 0 once all of them have
        // played.
        SoundSystem::update();
        return SoundSystem::getAmbientCount() == 0;
    }

    std::string m_dataFile;
};

TEST_F(SoundTest, SoundDataIsReadFromAnyDepth)
{
    LogCapture log;
    ASSERT_TRUE(SoundSystem::loadSoundData(m_dataFile));

    const struct
    {
        const char* name;
        float probability;
        std::vector<float> weights;
    } cases[] = {
        {"beep", 1.0f, {1.0f}},        {"quarter", 0.25f, {1.0f}}, {"never", 0.0f, {1.0f}},
        {"split", 1.0f, {3.0f, 1.0f}}, {"silent", 1.0f, {}},       {"broken", 1.0f, {}},
    };
    // split keeps weights 3 and 1 because missing.wav is dropped along with its weight of 7 and
    // logs nothing. broken.wav logs a load error and leaves broken with no buffers. Sounds without
    // files still get an entry with probability 1.
    for (const auto& c : cases)
    {
        const SoundInfo* info = SoundSystem::getSoundInfo(c.name);
        ASSERT_NE(nullptr, info) << c.name;
        EXPECT_FLOAT_EQ(c.probability, info->m_probability) << c.name;
        EXPECT_EQ(c.weights, info->m_weights) << c.name;
        EXPECT_EQ(c.weights.size(), info->m_buffers.size()) << c.name;
        for (unsigned int buffer : info->m_buffers)
            EXPECT_TRUE(alIsBuffer(buffer)) << c.name;
    }
    // Every file is its own buffer, also when two sounds use the same file.
    EXPECT_NE(SoundSystem::getSoundInfo("beep")->m_buffers[0], SoundSystem::getSoundInfo("quarter")->m_buffers[0]);

    // The message names the broken file by its full path in the output directory.
    EXPECT_TRUE(log.contains("Could not load [" + soundtest::outputDir() + "/broken.wav]"));
    // A sound inside a sound is no sound of its own.
    EXPECT_EQ(nullptr, SoundSystem::getSoundInfo("inner"));
    EXPECT_TRUE(log.contains(m_dataFile + " : unexpected element of <Sound>: Sound"));
    EXPECT_FALSE(log.contains("missing.wav"));
    EXPECT_FALSE(log.contains("AL error"));
    // Log lines carry the source location of the sound code.
    EXPECT_TRUE(log.contains("src/gui/sound.cpp:")) << log.text();
}

TEST_F(SoundTest, UnreadableDataFileIsReported)
{
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {{"bad.xml", "<Sounds><Sound name=\"a\"></Sounds>"}, {"empty.xml", ""}};
    for (const auto& c : cases)
    {
        LogCapture log;
        std::string path = soundtest::writeFile(c.name, c.text);
        // A file with an unclosed element and an empty file both fail with the same message naming
        // the path.
        EXPECT_FALSE(SoundSystem::loadSoundData(path));
        EXPECT_TRUE(log.contains("Failed to load file " + path)) << log.text();
    }
    // A missing file also fails, and the failed loads leave no sound named a behind.
    EXPECT_FALSE(SoundSystem::loadSoundData(soundtest::outputDir() + "/nothing.xml"));
    EXPECT_EQ(nullptr, SoundSystem::getSoundInfo("a"));
}

TEST_F(SoundTest, ChanceOfASoundFollowsItsProbability)
{
    ASSERT_TRUE(SoundSystem::loadSoundData(m_dataFile));
    const int n = 4000;
    const struct
    {
        const char* sound;
        double low;
        double high;
    } cases[] = {
        {"quarter", 0.20, 0.30}, {"beep", 1.0, 1.0}, {"never", 0.0, 0.001}, {"silent", 0.0, 0.0}, {"unknown", 0.0, 0.0},
    };
    for (const auto& c : cases)
    {
        std::map<unsigned int, int> counts = draw(c.sound, n);
        // A request that plays nothing returns buffer 0, so the played share is 1 minus the zeros
        // over n. For quarter, about 1000 of 4000 draws should play, giving 0.25, inside 0.20 to
        // 0.30. Unknown names and sounds without files never play.
        double played = 1.0 - static_cast<double>(counts[0]) / n;
        EXPECT_GE(played, c.low) << c.sound;
        EXPECT_LE(played, c.high) << c.sound;
    }
}

TEST_F(SoundTest, FilesAreChosenByWeight)
{
    ASSERT_TRUE(SoundSystem::loadSoundData(m_dataFile));
    const SoundInfo* split = SoundSystem::getSoundInfo("split");
    ASSERT_EQ(2u, split->m_buffers.size());

    std::map<unsigned int, int> counts = draw("split", 4000);
    // split has probability 1, so every request returns a buffer.
    EXPECT_EQ(0, counts[0]);
    // With weights 3 and 1, 4000 draws give about 3000 and 1000, a ratio near 3; the missing
    // file's weight of 7 takes no share.
    double ratio = static_cast<double>(counts[split->m_buffers[0]]) / counts[split->m_buffers[1]];
    EXPECT_GT(ratio, 2.6);
    EXPECT_LT(ratio, 3.4);
}

TEST_F(SoundTest, SecondObjectOfANameIsTheFirst)
{
    SoundObject* first = SoundSystem::createSoundObject("door");
    first->setVolume(0.3f);
    LogCapture log;
    // Asking again for an existing name returns the held object unchanged and logs a notice.
    EXPECT_EQ(first, SoundSystem::createSoundObject("door"));
    EXPECT_FLOAT_EQ(0.3f, first->getVolume());
    EXPECT_TRUE(log.contains("Sound object with name door already exists"));

    // An object of the same name that the sound system does not hold is not a handle on the held one.
    SoundObject stranger("door");
    SoundSystem::deleteSoundObject(&stranger);
    EXPECT_EQ(first, SoundSystem::getSoundObject("door"));
    EXPECT_EQ(1u, log.count("Cant delete Sound Object door"));

    SoundSystem::deleteSoundObject(first);
    EXPECT_EQ(nullptr, SoundSystem::getSoundObject("door"));
    // Deleting by a name that is already gone logs the same message again, making two.
    SoundSystem::deleteSoundObject("door");
    EXPECT_EQ(2u, log.count("Cant delete Sound Object door"));
}

TEST_F(SoundTest, OneShotSoundsAreNumberedAndFreedWhenDone)
{
    ASSERT_TRUE(SoundSystem::loadSoundData(m_dataFile));
    std::string first = SoundSystem::playAmbientSound("beep", 1.0f);
    ASSERT_EQ(0u, first.find("ambient#"));
    // Skips the 8 characters of "ambient#" to read the counter, so the test works from whatever
    // number the counter has reached.
    int n = std::stoi(first.substr(8));
    Vector at(3.0f, 4.0f);
    EXPECT_EQ("ambient#" + std::to_string(n + 1), SoundSystem::playAmbientSound("beep", 0.5f, &at));
    // A sound that plays nothing still takes a number and goes at the next update.
    EXPECT_EQ("ambient#" + std::to_string(n + 2), SoundSystem::playAmbientSound("unknown", 1.0f));
    // Three ambients count, including the one with nothing to play.
    EXPECT_EQ(3u, SoundSystem::getAmbientCount());

    SoundObject* atListener = SoundSystem::getSoundObject(first);
    SoundObject* positioned = SoundSystem::getSoundObject("ambient#" + std::to_string(n + 1));
    ASSERT_TRUE(atListener->hasSource());
    ASSERT_TRUE(positioned->hasSource());
    ALint relative = -1;
    alGetSourcei(atListener->getSource(), AL_SOURCE_RELATIVE, &relative);
    // Without a position the sound is relative to the listener; with one it sits at that point
    // with z at 0.
    EXPECT_EQ(AL_TRUE, relative);
    alGetSourcei(positioned->getSource(), AL_SOURCE_RELATIVE, &relative);
    EXPECT_EQ(AL_FALSE, relative);
    ALfloat x = 0, y = 0, z = 0;
    alGetSource3f(positioned->getSource(), AL_POSITION, &x, &y, &z);
    EXPECT_EQ((std::vector<float>{3.0f, 4.0f, 0.0f}), (std::vector<float>{x, y, z}));

    SoundSystem::update();
    // The first update removes only the one-shot that plays nothing.
    EXPECT_EQ(2u, SoundSystem::getAmbientCount());
    ASSERT_TRUE(soundtest::runUntil(
        ambientFinished, [] {}, 2000));
    EXPECT_EQ(nullptr, SoundSystem::getSoundObject(first));
    // Numbers are not reused, so the next one-shot gets n + 3.
    EXPECT_EQ("ambient#" + std::to_string(n + 3), SoundSystem::playAmbientSound("beep", 1.0f));
}

TEST_F(SoundTest, RegionChangeWhileOneShotsPlayLeavesNothingBehind)
{
    ASSERT_TRUE(SoundSystem::loadSoundData(m_dataFile));
    // A caller-owned object survives deleteAllSoundObjects with its source, while the system's
    // named objects and every ambient are removed.
    SoundObject* preview = SoundSystem::createSoundObject("preview", SoundObjectOwner::Caller);
    preview->setSound("beep");
    SoundSystem::createSoundObject("torch")->setSound("beep");
    std::string first = SoundSystem::playAmbientSound("beep", 1.0f);
    SoundSystem::playAmbientSound("beep", 1.0f);
    // An ambient one-shot can be deleted by its name like any named object.
    SoundSystem::deleteSoundObject(first);
    EXPECT_EQ(1u, SoundSystem::getAmbientCount());

    SoundSystem::deleteAllSoundObjects();
    EXPECT_EQ(0u, SoundSystem::getAmbientCount());
    EXPECT_EQ(nullptr, SoundSystem::getSoundObject("torch"));
    EXPECT_EQ(preview, SoundSystem::getSoundObject("preview"));
    EXPECT_TRUE(preview->hasSource());

    // The frame after the change walks the list again.
    SoundSystem::update();
    SoundSystem::playAmbientSound("beep", 1.0f);
    SoundSystem::deleteAllSoundObjects();
    SoundSystem::update();
    // The caller still has to delete its own object.
    SoundSystem::deleteSoundObject(preview);
    EXPECT_EQ(nullptr, SoundSystem::getSoundObject("preview"));
}

TEST_F(SoundTest, VolumeAppliesToPlayingSourcesAtOnce)
{
    ASSERT_TRUE(SoundSystem::loadSoundData(m_dataFile));
    SoundSystem::setSoundVolume(0.8f);
    SoundObject* own = SoundSystem::createSoundObject("own");
    own->setVolume(0.5f);
    own->setSound("beep");
    SoundObject* ambient = SoundSystem::getSoundObject(SoundSystem::playAmbientSound("beep", 0.5f));
    ASSERT_TRUE(own->hasSource());
    ASSERT_TRUE(ambient->hasSource());

    auto gain = [](SoundObject* o)
    {
        ALfloat g = -1.0f;
        alGetSourcef(o->getSource(), AL_GAIN, &g);
        return g;
    };
    // Gain is the global volume times the object's volume, so 0.8 * 0.5 = 0.4 for both.
    EXPECT_FLOAT_EQ(0.4f, gain(own));
    EXPECT_FLOAT_EQ(0.4f, gain(ambient));

    // The one-shot sound loses its own factor; the named object keeps its volume.
    SoundSystem::setSoundVolume(0.6f);
    EXPECT_FLOAT_EQ(0.3f, gain(own));
    // At 0.6 the named object gives 0.6 * 0.5 = 0.3, but the one-shot now plays at 0.6, and a new
    // object starts at the global volume.
    EXPECT_FLOAT_EQ(0.6f, gain(ambient));
    EXPECT_FLOAT_EQ(0.6f, SoundSystem::createSoundObject("later")->getGain());
}

TEST_F(SoundTest, ClearingSoundDataWhilePlayingDetachesEveryBuffer)
{
    ASSERT_TRUE(SoundSystem::loadSoundData(m_dataFile));
    std::vector<unsigned int> buffers = SoundSystem::getSoundInfo("beep")->m_buffers;
    SoundObject* torch = SoundSystem::createSoundObject("torch");
    torch->setSound("beep");
    SoundSystem::playAmbientSound("beep", 1.0f);
    ASSERT_TRUE(torch->isPlaying());

    LogCapture log;
    SoundSystem::clearSoundData();
    // Buffers are detached from every source before they are deleted, so no AL error is logged.
    EXPECT_FALSE(log.contains("AL error")) << log.text();
    EXPECT_FALSE(torch->hasSource());
    EXPECT_EQ("", torch->getCurrentSound());
    EXPECT_FALSE(alIsBuffer(buffers[0]));
    EXPECT_EQ(nullptr, SoundSystem::getSoundInfo("beep"));

    // The ambient whose data is gone leaves at the next update.
    SoundSystem::update();
    EXPECT_EQ(0u, SoundSystem::getAmbientCount());
    // With the data cleared, setting the sound finds nothing and gets no source.
    torch->setSound("beep");
    EXPECT_FALSE(torch->hasSource());
}

TEST_F(SoundTest, ListenerFollowsThePosition)
{
    EXPECT_FALSE(SoundSystem::setListenerPosition(12.5f, -3.0f));
    // z starts at 1 so the check proves that the listener's z is set to 0.
    ALfloat x = 0, y = 0, z = 1;
    alGetListener3f(AL_POSITION, &x, &y, &z);
    EXPECT_EQ((std::vector<float>{12.5f, -3.0f, 0.0f}), (std::vector<float>{x, y, z}));
    // The distance model must be linear and clamped.
    EXPECT_EQ(AL_LINEAR_DISTANCE_CLAMPED, alGetInteger(AL_DISTANCE_MODEL));
}
} // namespace
