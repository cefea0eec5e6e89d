/*
 * Gives the data loaders and benchmark scripts the running client's services. Graphic mappings and
 * item images go to static registries, and dirty components go to the content editor when one
 * exists. Frame statistics come from the render target given at construction.
 */
#include "shellservices.h"

#include "benchmarktab.h"
#include "contenteditor.h"
#include "itemwindow.h"
#include "logger.h"
#include "renderinforegistry.h"

#include <OgreLogManager.h>
#include <OgreRenderTarget.h>
#include <OgreStringConverter.h>

namespace
{
/// The benchmark log that start-up creates; null when there is none.
Ogre::Log* benchmarkLog()
{
    Ogre::LogManager* manager = Ogre::LogManager::getSingletonPtr();
    if (manager == nullptr)
        return nullptr;
    try
    {
        // OGRE's getLog throws when no log has that name; the catch turns that into null.
        return manager->getLog(BenchmarkTab::logName());
    }
    catch (const Ogre::Exception&)
    {
        return nullptr;
    }
}
} // namespace

void ShellServices::registerGraphicMapping(const std::string& objectType, const std::string& graphicType)
{
    RenderInfoRegistry::registerGraphicMapping(objectType, graphicType);
}

void ShellServices::registerItemImage(const std::string& subtype, const std::string& image)
{
    ItemWindow::registerItemImage(subtype, image);
}

void ShellServices::markEditorComponentDirty(const std::string& component)
{
    // Without an editor the mark is dropped.
    if (ContentEditor* editor = ContentEditor::getSingletonPtr())
        editor->markComponentDirty(component);
}

void ShellServices::clearRenderStatistics()
{
    // Without a render target there is nothing to reset.
    if (m_window != nullptr)
        m_window->resetStatistics();
}

RenderStatistics ShellServices::getRenderStatistics()
{
    RenderStatistics statistics;
    // Without a render target the statistics stay at their defaults and nothing is logged.
    if (m_window == nullptr)
        return statistics;
    const Ogre::RenderTarget::FrameStats& frame = m_window->getStatistics();
    statistics.m_averageFps = frame.avgFPS;
    statistics.m_worstFps = frame.worstFPS;
    statistics.m_worstFrameTime = static_cast<float>(frame.worstFrameTime);
    statistics.m_triangleCount = static_cast<unsigned>(frame.triangleCount);
    statistics.m_batchCount = static_cast<unsigned>(frame.batchCount);
    // Each call appends a block with the same figures to the benchmark log when that log exists.
    Ogre::Log* log = benchmarkLog();
    if (log != nullptr)
    {
        log->logMessage("------------------------------");
        log->logMessage("avarage FPS:     " + Ogre::StringConverter::toString(frame.avgFPS, 6));
        log->logMessage("worst FPS:       " + Ogre::StringConverter::toString(frame.worstFPS, 6));
        log->logMessage("worst FrameTime: " + Ogre::StringConverter::toString(frame.worstFrameTime));
        log->logMessage("Triangles:       " + Ogre::StringConverter::toString(frame.triangleCount));
        log->logMessage("Batches:         " + Ogre::StringConverter::toString(frame.batchCount));
    }
    return statistics;
}
