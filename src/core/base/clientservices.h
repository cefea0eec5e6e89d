#ifndef VELMORA_CLIENTSERVICES_H
#define VELMORA_CLIENTSERVICES_H

#include <string>

struct Vector;

/// The frame statistics of the render window.
struct RenderStatistics
{
    float m_averageFps = 0.0f;
    float m_worstFps = 0.0f;
    /// Milliseconds.
    float m_worstFrameTime = 0.0f;
    unsigned m_triangleCount = 0;
    unsigned m_batchCount = 0;
};

/// What the game logic asks of the client: sound, music, graphics, windows and
/// developer tools. The client installs its own implementation at start-up; a
/// headless program keeps this default, which only remembers values.
class ClientServices
{
public:
    virtual ~ClientServices() = default;

    virtual void setMusicVolume(float volume) { m_musicVolume = volume; }
    virtual float getMusicVolume() const { return m_musicVolume; }
    virtual void stopMusic() {}
    virtual void setSoundVolume(float volume) { m_soundVolume = volume; }
    virtual float getSoundVolume() const { return m_soundVolume; }
    /// A one-shot sound at a world position, or at the listener without one.
    virtual void playSound(const std::string& /*name*/, float /*volume*/, const Vector* /*position*/) {}

    /// The graphic type (render info or mesh) shown for an object type.
    virtual void registerGraphicMapping(const std::string& /*objectType*/, const std::string& /*graphicType*/) {}
    /// The image shown for an item subtype in the item windows.
    virtual void registerItemImage(const std::string& /*subtype*/, const std::string& /*image*/) {}
    /// Makes a content-editor component refill its lists.
    virtual void markEditorComponentDirty(const std::string& /*component*/) {}

    virtual void clearRenderStatistics() {}
    /// Reads the render window's statistics and writes them to the benchmark
    /// log when there is one; without a renderer every value is 0.
    virtual RenderStatistics getRenderStatistics() { return RenderStatistics(); }

    static ClientServices& get();
    /// Takes ownership; null restores the default. The new services get the current volumes.
    static void install(ClientServices* services);

private:
    float m_musicVolume = 1.0f;
    float m_soundVolume = 1.0f;
};

#endif
