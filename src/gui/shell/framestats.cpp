/*
 * Keeps the frame loop's timing: it sums each frame's length and its steps over INTERVAL frames
 * and logs their averages, works out the sleep that stretches a short frame to the cap, and reads
 * the longer cap a test may set in the environment.
 */
#include "framestats.h"

#include "logger.h"

#include <cstdlib>

int FrameStats::capSleep(float frameMs, float minFrameMs)
{
    // The fraction is cut off: a 12.7 ms frame against a 20 ms minimum sleeps 7 ms, and a frame at
    // or over the minimum sleeps 0.
    return frameMs < minFrameMs ? static_cast<int>(minFrameMs - frameMs) : 0;
}

float FrameStats::minFrameFromEnvironment()
{
    const char* text = std::getenv("VELMORA_FRAME_MS");
    if (text == nullptr)
        return MIN_FRAME_MS;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // The whole text must be a base-10 number in range, so "25ms", an empty text, 10 and 150 are
    // all refused.
    if (end == text || *end != '\0' || value < MIN_FRAME_MS || value > MAX_TEST_FRAME_MS)
    {
        LOG_WARNING("VELMORA_FRAME_MS must be a number of milliseconds from %.0f to %.0f; frames last at least %.0f",
                    MIN_FRAME_MS, MAX_TEST_FRAME_MS, MIN_FRAME_MS);
        return MIN_FRAME_MS;
    }
    LOG_INFO("frames last at least %li ms", value);
    return static_cast<float>(value);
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
