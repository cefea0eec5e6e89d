#ifndef VELMORA_PLATFORMHELPER_H
#define VELMORA_PLATFORMHELPER_H

#include <string>

/// The program's folders and files, the desktop's video mode and the few
/// operating-system calls the game logic needs.
class PlatformHelper
{
public:
    static std::string getPreloadFileName() { return "vlpreload.cfg"; }
    /// The program's folder, ending in "/": PhysFS's answer once it is
    /// initialised (then kept), before that the executable's folder.
    static std::string getBaseDirectory();
    /// Puts the user folder below another folder until the next call (tests that
    /// run side by side keep their files apart); an empty one gives the program's back.
    static void setBaseDirectory(const std::string& folder);
    /// The user folder below the base folder.
    static std::string getUserDirectoryName() { return ".velmora"; }
    static std::string getSaveDirectory() { return getUserDirectoryName() + "/save"; }

    /// "<width> x <height>" of the desktop.
    static std::string getDesktopResolution();
    /// " @ <bits>-bit colour".
    static std::string getDesktopColourDepth();
    /// The game logic has no display connection: the client tells the desktop's
    /// mode; until then it is 1024 x 768 @ 32-bit colour. Values of 0 or less are ignored.
    static void setDesktopMode(int width, int height, int colourDepth);

    /// Reads width and height from a mode text such as "800 x 600 @ 16-bit colour".
    /// A text without a blank, or that ends before the height, leaves both unchanged
    /// and returns false.
    static bool parseVideoMode(const std::string& text, int& width, int& height);
    /// The mode text with a new size and the old colour-depth part; "" when the
    /// text has no blank or ends before the height.
    static std::string formatVideoMode(const std::string& text, int width, int height);

    /// Full path of the running executable; "" when the system does not tell.
    static std::string getExecutablePath();
    /// The executable's folder, ending in "/"; "./" when unknown.
    static std::string getExecutableDirectory();
    static void sleep(int milliseconds);
};

#endif
