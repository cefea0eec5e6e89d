/*
 * Tests how a named emitter plays sounds through its OpenAL source. A new sound is ignored while
 * one is still playing, and the source carries distance fading and keeps its relative or absolute
 * position. A source is taken only when there is something to play. Each test starts the sound
 * system, adds the fixture folder and loads two sounds from an XML file written into the test's
 * folder; TearDown shuts the system down and clears the folders.
 */
#include "soundobject.h"

#include "logcapture.h"
#include "sound.h"
#include "soundfiles.h"
#include "soundtestutil.h"

#include <al.h>
#include <gtest/gtest.h>

namespace
{
class SoundObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SoundSystem::init());
        SoundFiles::addFolder("sound", VELMORA_SOUND_FIXTURES);
        ASSERT_TRUE(SoundSystem::loadSoundData(soundtest::writeFile("objects.xml", R"(
            <Sounds>
              <Sound name="beep"><Soundfile source="beep_mono.wav"/></Sound>
              <Sound name="chord"><Soundfile source="chord_stereo.wav"/></Sound>
            </Sounds>)")));
    }

    void TearDown() override
    {
        SoundSystem::cleanup();
        SoundFiles::clearFolders();
    }

    // The -1 start value remains if the query writes nothing, for example when no source is bound.
    static ALint boundBuffer(const SoundObject& o)
    {
        ALint buffer = -1;
        alGetSourcei(o.getSource(), AL_BUFFER, &buffer);
        return buffer;
    }
};

TEST_F(SoundObjectTest, ANewSoundWaitsUntilTheLastHasEnded)
{
    SoundObject object("emitter");
    object.setSound("beep");
    ASSERT_TRUE(object.isPlaying());
    ALint beep = boundBuffer(object);
    EXPECT_EQ(static_cast<ALint>(SoundSystem::getSoundInfo("beep")->m_buffers[0]), beep);

    // While beep still plays, this request is dropped rather than queued: the current sound and
    // the bound buffer stay those of beep.
    object.setSound("chord");
    EXPECT_EQ("beep", object.getCurrentSound());
    EXPECT_EQ(beep, boundBuffer(object));

    // The empty step leaves the object alone, so only real playback time passes, up to 2 s, until
    // beep ends.
    ASSERT_TRUE(soundtest::runUntil([&] { return !object.isPlaying(); }, [] {}, 2000));
    object.setSound("chord");
    EXPECT_EQ("chord", object.getCurrentSound());
    EXPECT_TRUE(object.isPlaying());
    EXPECT_EQ(static_cast<ALint>(SoundSystem::getSoundInfo("chord")->m_buffers[0]), boundBuffer(object));

    // The source goes with the first look after the end.
    ASSERT_TRUE(soundtest::runUntil([&] { return !object.hasSource(); }, [&] { object.update(); }, 2000));
    // The source is released by update once playback has ended, and the current sound then reads
    // as empty.
    EXPECT_EQ("", object.getCurrentSound());
}

TEST_F(SoundObjectTest, SourcesFadeWithDistanceAndFollowTheirMode)
{
    SoundObject object("emitter");
    // The point is set before any source exists; the checks below show that the source made by
    // setSound receives it.
    object.setRelativePosition(1.0f, 2.0f);
    object.setSound("beep");
    ASSERT_TRUE(object.hasSource());
    // Distance fading values that the source made for beep is expected to carry: reference
    // distance 5, rolloff 0.5, maximum distance 20.
    const struct
    {
        ALenum param;
        float value;
    } cases[] = {{AL_REFERENCE_DISTANCE, 5.0f}, {AL_ROLLOFF_FACTOR, 0.5f}, {AL_MAX_DISTANCE, 20.0f}};
    for (const auto& c : cases)
    {
        ALfloat value = -1.0f;
        alGetSourcef(object.getSource(), c.param, &value);
        EXPECT_FLOAT_EQ(c.value, value) << c.param;
    }

    // A source made for a new sound keeps the mode and point set before it.
    ALint relative = -1;
    ALfloat x = 0, y = 0, z = 0;
    alGetSourcei(object.getSource(), AL_SOURCE_RELATIVE, &relative);
    alGetSource3f(object.getSource(), AL_POSITION, &x, &y, &z);
    EXPECT_EQ(AL_TRUE, relative);
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 0.0f}), (std::vector<float>{x, y, z}));

    // setPosition turns relative mode off and replaces the point, so the source is placed in world
    // coordinates from now on.
    object.setPosition(-7.0f, 8.0f);
    alGetSourcei(object.getSource(), AL_SOURCE_RELATIVE, &relative);
    alGetSource3f(object.getSource(), AL_POSITION, &x, &y, &z);
    EXPECT_EQ(AL_FALSE, relative);
    EXPECT_EQ((std::vector<float>{-7.0f, 8.0f, 0.0f}), (std::vector<float>{x, y, z}));
}

TEST_F(SoundObjectTest, NothingToPlayTakesNoSource)
{
    LogCapture log;
    SoundObject object("emitter");
    // Both the empty name and a name missing from the loaded data are expected to leave the object
    // without a source and without a current sound.
    for (const char* name : {"", "unknown"})
    {
        object.setSound(name);
        EXPECT_FALSE(object.hasSource()) << name;
        EXPECT_EQ("", object.getCurrentSound()) << name;
    }
    object.update();
    // Neither the refused requests nor the update that follows may write anything to the log.
    EXPECT_EQ("", log.text());
}
} // namespace
