#ifndef VELMORA_SOUNDOBJECT_H
#define VELMORA_SOUNDOBJECT_H

#include <string>

/// A named emitter that plays one sound at a time from a point of the plane or
/// relative to the listener. It holds an OpenAL source only while a sound plays.
class SoundObject
{
public:
    explicit SoundObject(const std::string& name);
    ~SoundObject();
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    /// Starts the sound unless one still plays.
    void setSound(const std::string& soundName);
    void setPosition(float x, float y);
    /// Relative to the listener.
    void setRelativePosition(float x, float y);
    /// Lets go of the source once its sound has ended.
    void update();
    void setBuffer(unsigned int buffer);
    bool createSource();
    /// Stops the sound and lets go of the source and the buffer bound to it.
    void deleteSource();

    const std::string& getName() const { return m_name; }
    const std::string& getCurrentSound() const { return m_currentSound; }
    bool hasSource() const { return m_hasSource; }
    unsigned int getSource() const { return m_source; }
    bool isPlaying() const;

    float getVolume() const { return m_volume; }
    void setVolume(float volume);
    float getGain() const { return m_gain; }
    /// The global factor; a playing source takes gain * volume at once.
    void setGain(float gain);

private:
    void applyPosition();
    void applyGain();
    /// The OpenAL state of the source; stopped without one.
    int sourceState() const;
    bool sourceStopped() const;

    unsigned int m_source = 0;
    bool m_hasSource = false;
    std::string m_currentSound;
    std::string m_name;
    float m_volume = 1.0f;
    float m_gain = 1.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
    bool m_relative = false;
};

#endif
