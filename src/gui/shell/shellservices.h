#ifndef VELMORA_SHELLSERVICES_H
#define VELMORA_SHELLSERVICES_H

#include "soundservices.h"

namespace Ogre
{
class RenderTarget;
}

/// The client services of the running program: sound and music, and the
/// frame statistics of the render window for benchmark scripts.
class ShellServices : public SoundServices
{
public:
    explicit ShellServices(Ogre::RenderTarget* window) : m_window(window) {}

    void clearRenderStatistics() override;
    RenderStatistics getRenderStatistics() override;

private:
    Ogre::RenderTarget* m_window;
};

#endif
