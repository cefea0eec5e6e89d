#ifndef VELMORA_STATEPROBE_H
#define VELMORA_STATEPROBE_H

#include <string>

class Document;
class Scene;

/// A hidden hook for tests that drive the real program from outside: when the
/// environment names a file in VELMORA_STATE_FILE, the program writes there, every
/// few frames, what a person sees on its screen as one JSON object: the game and
/// window state, the local player with its items and quests, the creatures, players
/// and items of its region with the pixels where they show, and every visible named
/// widget with its rectangle and text. The file is written beside and renamed over,
/// so a reader never sees half of it.
class StateProbe
{
public:
    /// Frames between two writes.
    static constexpr int INTERVAL = 4;

    /// The file the environment names; empty when the hook is off.
    static std::string fileFromEnvironment();

    explicit StateProbe(const std::string& file);

    /// Once per frame after the view's update; writes every INTERVAL frames and in the
    /// frame the game state or the shown windows changed.
    void update(const Document& document, const Scene* scene);

    /// The JSON object for the frame.
    static std::string describe(const Document& document, const Scene* scene, long frame);

private:
    static void describeInto(std::string& out, const Document& document, const Scene* scene, long frame);

    std::string m_file;
    /// A failed write is logged once.
    bool m_failed = false;
    long m_frame = 0;
    int m_lastGameState = -1;
    int m_lastShownWindows = -1;
};

/// Appends the text as a JSON string literal: quotes, backslashes and control
/// characters escaped, other bytes (UTF-8) as they are.
void appendJsonString(std::string& out, const std::string& text);

#endif
