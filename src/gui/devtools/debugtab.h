#ifndef VELMORA_DEBUGTAB_H
#define VELMORA_DEBUGTAB_H

namespace OIS
{
class Keyboard;
class Mouse;
} // namespace OIS

/// A tab of the debug panel. The panel updates every tab each frame, shown or not.
class DebugTab
{
public:
    virtual ~DebugTab() = default;
    virtual void update(OIS::Keyboard* keyboard, OIS::Mouse* mouse) = 0;

protected:
    DebugTab() = default;
    DebugTab(const DebugTab&) = default;
    DebugTab& operator=(const DebugTab&) = default;
};

#endif
