#include "framestats.h"

#include "logger.h"

int FrameStats::capSleep(float frameMs)
{
    return frameMs < MIN_FRAME_MS ? static_cast<int>(MIN_FRAME_MS - frameMs) : 0;
}

bool FrameStats::addFrame(float frameMs, bool report)
{
    m_frame += frameMs;
    if (++m_frames < INTERVAL)
        return false;
    if (report)
        log();
    *this = FrameStats();
    return true;
}

void FrameStats::log() const
{
    const float n = INTERVAL;
    LOG_DEBUG("average stats over %i frames", INTERVAL);
    LOG_DEBUG("frame time: %f (%f fps)", m_frame / n, 1000.0f / (m_frame / n));
    LOG_DEBUG("app update time: %f", m_steps[APP_UPDATE] / n);
    LOG_DEBUG("message pump time: %f", m_steps[MESSAGE_PUMP] / n);
    LOG_DEBUG("world update time: %f", m_steps[WORLD_UPDATE] / n);
    LOG_DEBUG("scene update time: %f", m_steps[SCENE_UPDATE] / n);
    LOG_DEBUG("gui update time: %f", m_steps[GUI_UPDATE] / n);
    LOG_DEBUG("ogre  time: %f \n", m_steps[RENDER] / n);
}
