#ifndef VELMORA_SCENESOURCE_H
#define VELMORA_SCENESOURCE_H

#include <string>

/// What the scene asks of the client beyond the World: the savegame the portrait goes
/// beside, the player's camera and a word back when a region scene was built. The
/// view answers it from its document.
class SceneSource
{
public:
    virtual ~SceneSource() = default;

    /// The savegame path; empty while none was chosen (then no portrait is written).
    virtual std::string getSaveFile() const = 0;
    /// Distance (world units), pitch and yaw (degrees) of the local player's camera.
    virtual void getPlayerCamera(float& distance, float& pitch, float& yaw) const
    {
        distance = 20.0f;
        pitch = 70.0f;
        yaw = 270.0f;
    }
    /// The scene of a new region was built.
    virtual void onRegionSceneBuilt() {}
};

#endif
