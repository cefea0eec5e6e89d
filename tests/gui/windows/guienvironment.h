#ifndef VELMORA_GUIENVIRONMENT_H
#define VELMORA_GUIENVIRONMENT_H

// The window tests run on CEGUI's NullRenderer with a display of 1024 x 768, the
// stock look, the game's layouts and tooltip type, and this font (not the default).
#define TEST_FONT "DejaVuSans-10-NoScale"
constexpr float TEST_DISPLAY_WIDTH = 1024;
constexpr float TEST_DISPLAY_HEIGHT = 768;

/// Starts CEGUI on the NullRenderer with the stock look, the game's layouts, looks,
/// animations and window types, and stand-ins for the images the build draws.
void startNullGui();
void stopNullGui();

#endif
