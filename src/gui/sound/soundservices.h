#ifndef VELMORA_SOUNDSERVICES_H
#define VELMORA_SOUNDSERVICES_H

#include "clientservices.h"

/// Hands the game logic's sound and music requests to the sound system and the
/// music manager. Other client layers derive from it to add their own services.
class SoundServices : public ClientServices
{
public:
    void setMusicVolume(float volume) override;
    float getMusicVolume() const override;
    void stopMusic() override;
    void setSoundVolume(float volume) override;
    float getSoundVolume() const override;
    void playSound(const std::string& name, float volume, const Vector* position) override;
};

#endif
