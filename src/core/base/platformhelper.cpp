/*
 * Keeps process-wide state: desktop mode values set by the client, an override base folder and a
 * cached PhysFS base folder. getBaseDirectory prefers the override, then PhysFS's answer once it
 * is initialised, then the executable's folder. The video-mode parse and format helpers share
 * heightStart, so they accept and reject the same texts.
 */
#include "platformhelper.h"

#include <physfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
int s_desktopWidth = 1024;
int s_desktopHeight = 768;
int s_desktopColourDepth = 32;

// The decimal number at the start of text, as atoi reads it, but saturating
// instead of overflowing.
int leadingInt(const std::string& text, size_t pos = 0)
{
    long long value = std::strtoll(text.c_str() + pos, nullptr, 10);
    // strtoll saturates at the long long range, and the clamp then maps 99999999999 to INT_MAX
    // instead of wrapping; text not starting with a number gives 0.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Where the height starts: three characters (" x ") after the first blank;
// npos when there is no blank or the text ends before it.
size_t heightStart(const std::string& text)
{
    size_t blank = text.find(' ');
    // For "800 x 600" the blank is at 3 and the height starts at 6. "800 x" fails because 3 + 3 >=
    // 5.
    if (blank == std::string::npos || blank + 3 >= text.size())
        return std::string::npos;
    return blank + 3;
}
} // namespace

namespace
{
std::string s_baseDirectory;
} // namespace

void PlatformHelper::setBaseDirectory(const std::string& folder)
{
    s_baseDirectory = folder;
    if (!s_baseDirectory.empty() && s_baseDirectory.back() != '/')
        s_baseDirectory += '/';
}

std::string PlatformHelper::getBaseDirectory()
{
    if (!s_baseDirectory.empty())
        return s_baseDirectory;
    // Cached only once PhysFS gives a non-empty folder, so calls made before it is initialised
    // keep asking.
    static std::string fromPhysFS;
    if (!fromPhysFS.empty())
        return fromPhysFS;
    if (PHYSFS_isInit())
    {
        const char* dir = PHYSFS_getBaseDir();
        if (dir != nullptr && dir[0] != '\0')
        {
            fromPhysFS = dir;
            return fromPhysFS;
        }
    }
    return getExecutableDirectory();
}

std::string PlatformHelper::getDesktopResolution()
{
    return std::to_string(s_desktopWidth) + " x " + std::to_string(s_desktopHeight);
}

std::string PlatformHelper::getDesktopColourDepth()
{
    return " @ " + std::to_string(s_desktopColourDepth) + "-bit colour";
}

void PlatformHelper::setDesktopMode(int width, int height, int colourDepth)
{
    if (width > 0)
        s_desktopWidth = width;
    if (height > 0)
        s_desktopHeight = height;
    if (colourDepth > 0)
        s_desktopColourDepth = colourDepth;
}

bool PlatformHelper::parseVideoMode(const std::string& text, int& width, int& height)
{
    size_t start = heightStart(text);
    if (start == std::string::npos)
        return false;
    width = leadingInt(text);
    height = leadingInt(text, start);
    return true;
}

std::string PlatformHelper::formatVideoMode(const std::string& text, int width, int height)
{
    size_t start = heightStart(text);
    if (start == std::string::npos)
        return "";
    // The first blank after the height starts the kept suffix: "800 x 600 @ 16-bit colour" with
    // 1024 and 768 gives "1024 x 768 @ 16-bit colour".
    size_t suffix = text.find(' ', start);
    std::string result = std::to_string(width) + " x " + std::to_string(height);
    if (suffix != std::string::npos)
        result += text.substr(suffix);
    return result;
}

std::string PlatformHelper::getExecutablePath()
{
    std::vector<char> buffer(256);
    for (;;)
    {
        ssize_t len = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (len < 0)
            return "";
        // readlink adds no terminator and cuts silently, so a result that fills the buffer may be
        // cut. The buffer doubles up to 65536 bytes before giving up.
        if (static_cast<size_t>(len) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(len));
        if (buffer.size() >= 65536)
            return "";
        buffer.resize(buffer.size() * 2);
    }
}

std::string PlatformHelper::getExecutableDirectory()
{
    std::string path = getExecutablePath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "./";
    return path.substr(0, slash + 1);
}

void PlatformHelper::sleep(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
