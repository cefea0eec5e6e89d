#ifndef VELMORA_DESKTOPKEYS_H
#define VELMORA_DESKTOPKEYS_H

/// Turns the X server's own repetition of held keys on, with this delay and
/// interval; false without a display.
bool setDesktopKeyRepeat(int delayMs, int intervalMs);

#endif
