/*
 * Runs every graphics test inside one OGRE stage; gtest takes ownership of the environment.
 */
#include "graphicstestenv.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GraphicsTestEnvironment());
    return RUN_ALL_TESTS();
}
