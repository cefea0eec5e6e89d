// The driver of a sound test program is fixed before OpenAL first runs.
#include "sound.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{
/// Closes the device after the last test, as the program does at shutdown.
class CloseSound : public ::testing::Environment
{
public:
    void TearDown() override { SoundSystem::close(); }
};
} // namespace

int main(int argc, char** argv)
{
    std::istringstream settings(VELMORA_SOUND_ENVIRONMENT);
    std::string setting;
    while (std::getline(settings, setting, '|'))
    {
        size_t eq = setting.find('=');
        setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CloseSound());
    return RUN_ALL_TESTS();
}
