/*
 * Makes square render-to-texture pictures for the content editor and publishes them to CEGUI.
 * create gives a camera a viewport on a manual OGRE texture. showAsImage wraps that texture in a
 * GUI texture named after the image's set and defines a BasicImage over it. release takes down the
 * image, then the GUI texture, then the texture; the same image name must reach showAsImage and
 * release, since the GUI texture's name is derived from it.
 */
#include "editortexture.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Ogre/Renderer.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreRenderTexture.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

namespace
{
CEGUI::OgreRenderer* guiRenderer()
{
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    return system != nullptr ? dynamic_cast<CEGUI::OgreRenderer*>(system->getRenderer()) : nullptr;
}

std::string setOf(const std::string& image)
{
    // For example "editor_imageset" for "editor_imageset/editor_img"; a name without '/' is its
    // own set.
    return image.substr(0, image.find('/'));
}
} // namespace

namespace editortexture
{
Ogre::RenderTarget* create(const std::string& texture, int size, Ogre::Camera* camera)
{
    Ogre::TexturePtr made = Ogre::TextureManager::getSingleton().createManual(
        texture, Ogre::RGN_DEFAULT, Ogre::TEX_TYPE_2D, size, size, 0, Ogre::PF_R8G8B8A8, Ogre::TU_RENDERTARGET);
    Ogre::RenderTarget* target = made->getBuffer()->getRenderTarget();
    target->setAutoUpdated(false);
    Ogre::Viewport* viewport = target->addViewport(camera, 0, 0, 0, 1, 1);
    viewport->setClearEveryFrame(true, Ogre::FBT_COLOUR | Ogre::FBT_DEPTH);
    viewport->setOverlaysEnabled(false);
    viewport->setBackgroundColour(Ogre::ColourValue(0, 0, 0, 1));
    return target;
}

bool showAsImage(const Ogre::TexturePtr& texture, const std::string& image, int size)
{
    CEGUI::OgreRenderer* renderer = guiRenderer();
    if (renderer == nullptr)
        return false;
    Ogre::TexturePtr shown = texture;
    CEGUI::Texture& guiTexture = renderer->createTexture(setOf(image), shown);
    auto& basic = static_cast<CEGUI::BasicImage&>(CEGUI::ImageManager::getSingleton().create("BasicImage", image));
    basic.setTexture(&guiTexture);
    // The area covers the whole texture, 0 to 512 on both axes for a 512-pixel preview.
    basic.setArea(CEGUI::Rectf(0, 0, float(size), float(size)));
    basic.setOffset(CEGUI::Vector2f(0, 0));
    basic.setAutoScaled(CEGUI::ASM_Disabled);
    return true;
}

void release(const std::string& texture, const std::string& image)
{
    if (CEGUI::OgreRenderer* renderer = guiRenderer())
    {
        // The image goes before the GUI texture it refers to.
        if (CEGUI::ImageManager::getSingleton().isDefined(image))
            CEGUI::ImageManager::getSingleton().destroy(image);
        if (renderer->isTextureDefined(setOf(image)))
            renderer->destroyTexture(setOf(image));
    }
    if (Ogre::TextureManager* textures = Ogre::TextureManager::getSingletonPtr())
        textures->remove(texture, Ogre::RGN_DEFAULT);
}
} // namespace editortexture
