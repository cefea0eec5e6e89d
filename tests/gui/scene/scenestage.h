#ifndef VELMORA_SCENESTAGE_H
#define VELMORA_SCENESTAGE_H

#include "creature.h"
#include "player.h"
#include "region.h"
#include "scene.h"
#include "scenesource.h"
#include "world.h"

#include <string>

// The game's window, models and render infos, with the graphic types of the test
// objects, for a whole test or benchmark binary; the stage's own viewport makes way
// for the scene's.
bool startSceneStage(const std::string& outputDir, unsigned int width = 640, unsigned int height = 480);
void stopSceneStage();
/// The graphic types of the objects of the stage, and no others.
void registerStageMappings();

/// A creature of the subtype, alive, with a circle shape.
class SceneCreature : public Creature
{
public:
    SceneCreature(const std::string& type, const std::string& subtype);
};

/// A player of the World (which owns it) under the slot, alive, dressed in the render info.
Player* createScenePlayer(const std::string& renderInfo, int slot = -2);

/// The game as the scene sees it; outside a game m_character stands for the start menu's choice.
class TestSceneSource : public SceneSource
{
public:
    Player* getLocalPlayer() const override
    {
        return World::getWorld() != nullptr ? SceneSource::getLocalPlayer() : m_character;
    }
    std::string getSaveFile() const override { return m_saveFile; }
    void onRegionSceneBuilt() override { ++m_builds; }

    Player* m_character = nullptr;
    std::string m_saveFile;
    int m_builds = 0;
};

/// Daylight: grey ambient, a warm hero light and a white sun.
void lightRegion(Region* region);
/// A World with one region of size x size cells on grass, ready to take objects.
Region* createSceneWorld(short id = 1, short size = 8);
/// A world object of the type and subtype; state STATE_STATIC files it as a static object.
WorldObject* createSceneObject(const std::string& type, const std::string& subtype, int state,
                               short layer = GameObject::LAYER_NORMAL);

#endif
