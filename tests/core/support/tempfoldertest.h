#ifndef VELMORA_TEMPFOLDERTEST_H
#define VELMORA_TEMPFOLDERTEST_H

// A test with a folder of its own (tempfolder.h), removed with all it holds after the test.

#include "tempfolder.h"

#include <gtest/gtest.h>

#include <string>

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.made()); }
    std::string path(const std::string& name) const { return m_folder / name; }

    TempFolder m_folder;
    const std::string& m_dir = m_folder.path();
};

#endif
