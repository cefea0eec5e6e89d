#ifndef VELMORA_EDITORTEXTURE_H
#define VELMORA_EDITORTEXTURE_H

#include <OgrePrerequisites.h>

#include <string>

/// The content editor's pictures: square textures that a camera renders into when asked,
/// shown in the GUI as images "<set>/<image>" whose GUI texture is named after the set.
namespace editortexture
{
/// A texture of size x size pixels in the default group that the camera renders into
/// only when its target is updated; cleared to black, without overlays. Raises OGRE's
/// exception when it cannot be made.
Ogre::RenderTarget* create(const std::string& texture, int size, Ogre::Camera* camera);
/// The whole texture as the GUI image; false without the GUI's OGRE renderer. Raises
/// CEGUI's exception when the image exists already.
bool showAsImage(const Ogre::TexturePtr& texture, const std::string& image, int size);
/// Lets go of the image, its GUI texture and the texture; what does not exist is skipped.
void release(const std::string& texture, const std::string& image);
} // namespace editortexture

#endif
