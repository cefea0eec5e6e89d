#ifndef VELMORA_SCENESOURCE_H
#define VELMORA_SCENESOURCE_H

#include <string>

class WorldObject;

/// What the scene asks of the game it shows: the local player, the savegame the
/// portrait goes beside, the player's camera and a word back when a region scene
/// was built. The view's document answers it.
class SceneSource
{
public:
    virtual ~SceneSource() = default;

    /// The player the scene follows; null while no game runs.
    virtual WorldObject* getLocalPlayer() const = 0;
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
