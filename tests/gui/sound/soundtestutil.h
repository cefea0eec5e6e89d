#ifndef VELMORA_SOUNDTESTUTIL_H
#define VELMORA_SOUNDTESTUTIL_H

#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace soundtest
{
inline std::string fixture(const std::string& name)
{
    return std::string(VELMORA_SOUND_FIXTURES) + "/" + name;
}

/// A folder of the running test's own, so that tests can run side by side.
inline std::string outputDir()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = std::string(VELMORA_TEST_OUTPUT);
    mkdir(dir.c_str(), 0755);
    dir += "/" + std::string(test->test_suite_name()) + "." + test->name();
    mkdir(dir.c_str(), 0755);
    return dir;
}

/// A file in the test's folder, written with the given text.
inline std::string writeFile(const std::string& name, const std::string& text)
{
    std::string path = outputDir() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Runs step every 10 ms until done holds or the time is up; true when done held.
/// The null device plays in real time, so sounds take as long as they last.
inline bool runUntil(const std::function<bool()>& done, const std::function<void()>& step, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
} // namespace soundtest

#endif
