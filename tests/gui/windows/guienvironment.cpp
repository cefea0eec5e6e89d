#include "guienvironment.h"

#include <gtest/gtest.h>

namespace
{
/// CEGUI on the NullRenderer for the whole test program.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { startNullGui(); }
    void TearDown() override { stopNullGui(); }
};

const auto* const guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
