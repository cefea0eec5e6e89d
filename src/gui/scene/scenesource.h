#ifndef VELMORA_SCENESOURCE_H
#define VELMORA_SCENESOURCE_H

#include <string>

class Player;

/// What the scene asks of the client beyond the World: the character it follows and
/// previews, the savegame the portrait goes beside and a word back when a region scene
/// was built. The view answers it from its document.
class SceneSource
{
public:
    virtual ~SceneSource() = default;

    /// The World's local player; outside a game the character chosen in the start menu, if
    /// the source knows one. Null when none.
    virtual Player* getLocalPlayer() const;

    /// The savegame path; empty while none was chosen (then no portrait is written).
    virtual std::string getSaveFile() const = 0;
    /// The scene of a new region was built.
    virtual void onRegionSceneBuilt() {}
};

#endif
