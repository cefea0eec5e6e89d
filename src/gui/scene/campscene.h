#ifndef VELMORA_CAMPSCENE_H
#define VELMORA_CAMPSCENE_H

#include <OgrePrerequisites.h>

#include <string>
#include <vector>

/// The night camp behind the start menu: a fire, chests, stools, stones,
/// trees, items lying about and a dog, lit by the moon and the fire, on a
/// grass plane under a night sky.
namespace CampScene
{
/// Builds the camp below the node and places the camera (which it attaches to
/// a node of its own). A mesh, material or particle template that the
/// resources lack is logged and its object left out, so that the menu always
/// shows. Returns what was left out, one entry per object.
std::vector<std::string> build(Ogre::SceneManager* manager, Ogre::SceneNode* node, Ogre::Camera* camera);

/// Places the node where the start menu's character stands by the fire.
void placeCharacter(Ogre::SceneNode* node);

/// Objects of the camp, the two planes and the fire's particles included.
size_t getObjectCount();
} // namespace CampScene

#endif
