#ifndef VELMORA_GRAPHICSTESTENV_H
#define VELMORA_GRAPHICSTESTENV_H

#include "graphicmanager.h"
#include "graphicobject.h"
#include "renderinforegistry.h"

#include <gtest/gtest.h>

#include <OgrePrerequisites.h>

#include <string>
#include <vector>

// The OGRE stage for the whole test binary (see ogrestage.h).
class GraphicsTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};

// What the fake sound emitters saw, in order: "create <name>", "play <name> <sound>",
// "delete <name>".
struct SoundLog
{
    std::vector<std::string> calls;
    float x = 0.0f;
    float y = 0.0f;
    int live = 0;
};

// Each test starts with no graphic objects and no render infos and leaves none behind.
class GraphicsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Registers every render info of the XML text: ASSERT_TRUE(loadRenderInfos(...)), so that a test
    /// stops, saying why, when they could not be written or read.
    [[nodiscard]] static ::testing::AssertionResult loadRenderInfos(const std::string& xml);
    /// Brings every node's derived transform up to date, as a rendered frame would.
    static void updateSceneGraph();
    static size_t countMovables(const char* type);

    SoundLog m_sounds;
};

#endif
