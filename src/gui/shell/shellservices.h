#ifndef VELMORA_SHELLSERVICES_H
#define VELMORA_SHELLSERVICES_H

#include "soundservices.h"

namespace Ogre
{
class RenderTarget;
}

/// The client services of the running program: sound and music, the graphic types
/// the data loaders name for object types, the item pictures, the content editor's
/// lists to refill, and the frame statistics of the render window for benchmark scripts.
class ShellServices : public SoundServices
{
public:
    explicit ShellServices(Ogre::RenderTarget* window) : m_window(window) {}

    void registerGraphicMapping(const std::string& objectType, const std::string& graphicType) override;
    void registerItemImage(const std::string& subtype, const std::string& image) override;
    /// Tells the content editor, when there is one.
    void markEditorComponentDirty(const std::string& component) override;
    void clearRenderStatistics() override;
    RenderStatistics getRenderStatistics() override;

private:
    Ogre::RenderTarget* m_window;
};

#endif
