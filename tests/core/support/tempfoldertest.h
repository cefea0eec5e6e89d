#ifndef VELMORA_TEMPFOLDERTEST_H
#define VELMORA_TEMPFOLDERTEST_H

// A test with a folder of its own below /tmp, removed with all it holds after the test.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/velmora-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    void TearDown() override
    {
        // The test may have taken the folder's write permission away.
        chmod(m_dir.c_str(), 0700);
        ASSERT_EQ(0, std::system(("rm -rf '" + m_dir + "'").c_str()));
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

#endif
