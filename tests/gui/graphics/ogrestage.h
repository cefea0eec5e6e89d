#ifndef VELMORA_OGRESTAGE_H
#define VELMORA_OGRESTAGE_H

#include <OgrePrerequisites.h>

#include <string>
#include <vector>

// A GL window (under Xvfb in tests) with the game's models, materials and particle
// templates as resources, a lit scene manager "DefaultSceneManager" with a camera, and
// the graphic manager started on it. For the graphics tests and benchmarks.
namespace ogrestage
{
/// Files go into outputDir (OGRE's log, screenshots).
bool start(const std::string& outputDir, unsigned int width = 640, unsigned int height = 480);
void stop();

Ogre::Root* root();
Ogre::RenderWindow* window();

/// Renders a few frames and writes the picture as outputDir/name.png; returns the path.
std::string screenshot(const std::string& name);
/// Renders a few frames and returns the window's pixels, three bytes (RGB) each.
std::vector<unsigned char> grab(unsigned int& width, unsigned int& height);
} // namespace ogrestage

#endif
