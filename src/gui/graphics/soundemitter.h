#ifndef VELMORA_SOUNDEMITTER_H
#define VELMORA_SOUNDEMITTER_H

#include <functional>
#include <memory>
#include <string>

/// A named sound source of a graphic object: a sound object of the sound system, or
/// a stand-in that tests install (GraphicManager::setSoundEmitterFactory).
class SoundEmitter
{
public:
    virtual ~SoundEmitter() = default;
    /// Plays the named sound when the emitter is idle.
    virtual void setSound(const std::string& /*soundName*/) {}
    /// World position (x, y) in world units.
    virtual void setPosition(float /*x*/, float /*y*/) {}
    virtual void update() {}
};

/// Makes the emitter registered under the name; deleting it deletes the sound object.
using SoundEmitterFactory = std::function<std::unique_ptr<SoundEmitter>(const std::string& name)>;

#endif
