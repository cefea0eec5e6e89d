#ifndef VELMORA_FRAMESTATS_H
#define VELMORA_FRAMESTATS_H

/// The frame loop's timing sums, logged as averages every 100 frames.
class FrameStats
{
public:
    enum Step
    {
        APP_UPDATE,
        MESSAGE_PUMP,
        WORLD_UPDATE,
        SCENE_UPDATE,
        GUI_UPDATE,
        RENDER,
        STEP_COUNT
    };
    static const int INTERVAL = 100;
    /// The shortest frame with the frame cap on.
    static constexpr float MIN_FRAME_MS = 20;
    /// The longest shortest frame a test may ask for.
    static constexpr float MAX_TEST_FRAME_MS = 100;

    /// Milliseconds to sleep so that a frame of this length lasts the minimum, the fraction cut off.
    static int capSleep(float frameMs, float minFrameMs = MIN_FRAME_MS);
    /// The shortest frame with the cap on: MIN_FRAME_MS, or the longer one a test program asks for in
    /// VELMORA_FRAME_MS (up to MAX_TEST_FRAME_MS), so that the programs a test runs side by side
    /// render fewer frames than a player's; a value out of range is logged and left out.
    static float minFrameFromEnvironment();

    /// Counts a frame of that length. At the end of an interval the averages
    /// are logged when report is set, the sums start again and true is returned.
    bool addFrame(float frameMs, bool report);
    void addStep(Step step, float ms) { m_steps[step] += ms; }
    /// Whether the next frame ends the interval.
    bool intervalEnds() const { return m_frames + 1 == INTERVAL; }

private:
    void log() const;

    int m_frames = 0;
    float m_frame = 0;
    float m_steps[STEP_COUNT] = {};
};

#endif
