/*
 * Forwards each sound and music call of ClientServices. Music volume and stopping go to the
 * MusicManager singleton; sound volume and one-shot sounds go to the static SoundSystem.
 */
#include "soundservices.h"

#include "music.h"
#include "sound.h"

void SoundServices::setMusicVolume(float volume)
{
    MusicManager::getInstance().setMusicVolume(volume);
}

float SoundServices::getMusicVolume() const
{
    return MusicManager::getInstance().getMusicVolume();
}

void SoundServices::stopMusic()
{
    MusicManager::getInstance().stop();
}

void SoundServices::setSoundVolume(float volume)
{
    SoundSystem::setSoundVolume(volume);
}

float SoundServices::getSoundVolume() const
{
    return SoundSystem::getSoundVolume();
}

void SoundServices::playSound(const std::string& name, float volume, const Vector* position)
{
    // The returned object name is dropped; SoundSystem::update frees the one-shot once it has
    // finished.
    SoundSystem::playAmbientSound(name, volume, position);
}
