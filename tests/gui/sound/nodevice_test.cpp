// Runs without any OpenAL driver: sound is unavailable and every call is a no-op.
#include "clientservices.h"
#include "geometry.h"
#include "logcapture.h"
#include "music.h"
#include "sound.h"
#include "soundfiles.h"
#include "soundobject.h"
#include "soundservices.h"
#include "soundtestutil.h"

#include <gtest/gtest.h>

namespace
{
// Runs one session of sound and music calls twice with no device, then requires the whole log to
// be the single initialisation error.
TEST(NoSoundDevice, EverySoundAndMusicCallIsANoOpAfterOneMessage)
{
    LogCapture log;
    // With no device, init fails and isAvailable stays false, and the later init calls in the loop
    // must not log again.
    EXPECT_FALSE(SoundSystem::init());
    EXPECT_FALSE(SoundSystem::isAvailable());

    SoundFiles::addFolder("sound", VELMORA_SOUND_FIXTURES);
    SoundFiles::addFolder("music", VELMORA_SOUND_FIXTURES);
    std::string data =
        soundtest::writeFile("sounds.xml", R"(<Sound name="beep"><Soundfile source="beep_mono.wav"/></Sound>)");
    Vector at(2.0f, 3.0f);

    // What the game does in a session, twice over.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_FALSE(SoundSystem::init());
        SoundSystem::loadSoundData(data);
        // The sound data leaves nothing behind, so no buffer is found for "beep" and
        // getSoundBuffer gives 0.
        EXPECT_EQ(0u, SoundSystem::getSoundBuffer("beep"));
        EXPECT_FALSE(SoundSystem::checkErrors());

        SoundObject* torch = SoundSystem::createSoundObject("torch");
        // createSoundObject still returns an object, but it never gets an OpenAL source.
        ASSERT_NE(nullptr, torch);
        torch->setPosition(1.0f, 1.0f);
        torch->setSound("beep");
        torch->update();
        EXPECT_FALSE(torch->hasSource());
        // Ambient sounds return an empty name instead of an ambient# number.
        EXPECT_EQ("", SoundSystem::playAmbientSound("beep", 1.0f, &at));
        EXPECT_EQ("", SoundSystem::playAmbientSound("beep", 0.5f));
        EXPECT_FALSE(SoundSystem::setListenerPosition(4.0f, 5.0f));
        SoundSystem::setSoundVolume(0.5f);
        SoundSystem::update();
        SoundSystem::deleteAllSoundObjects();

        MusicManager& music = MusicManager::getInstance();
        music.setMusicVolume(0.5f);
        music.play(soundtest::fixture("short_mono.ogg"));
        music.play(MusicManager::findTrack("tune_mono.ogg"));
        EXPECT_FALSE(music.isPlaying());
        music.update();
        music.stop();

        ClientServices::install(new SoundServices());
        ClientServices::get().playSound("beep", 1.0f, &at);
        ClientServices::get().stopMusic();
        ClientServices::install(nullptr);

        SoundSystem::clearSoundData();
        SoundSystem::cleanup();
        SoundSystem::close();
    }
    // One message in total, although init was called three times.
    EXPECT_EQ(std::vector<std::string>{"[E] Sound initialisation failed"}, log.lines());

    // Volumes and folders are global, so they are reset for the other tests.
    SoundSystem::setSoundVolume(1.0f);
    MusicManager::getInstance().setMusicVolume(1.0f);
    SoundFiles::clearFolders();
}
} // namespace
