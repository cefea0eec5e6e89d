#ifndef VELMORA_TEMPFOLDER_H
#define VELMORA_TEMPFOLDER_H

// A new folder of its own below the system's temporary folder, removed with all it holds when it
// goes. Its name is one nobody else has: no other test, suite or user of the machine meets its files.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

class TempFolder
{
public:
    TempFolder()
    {
        std::error_code error;
        std::filesystem::path system = std::filesystem::temp_directory_path(error);
        std::string pattern = ((error ? std::filesystem::path("/tmp") : system) / "velmora-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
        else
            m_error = "cannot make a folder " + pattern + ": " + std::strerror(errno);
    }
    ~TempFolder()
    {
        if (m_path.empty())
            return;
        namespace fs = std::filesystem;
        std::error_code error;
        // The test may have taken the folder's write permission away.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_path, error);
        EXPECT_FALSE(error) << "cannot remove " << m_path << ": " << error.message();
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// Success when the folder was made, else a failure that says why: ASSERT_TRUE(folder.made()).
    ::testing::AssertionResult made() const
    {
        if (m_path.empty())
            return ::testing::AssertionFailure() << m_error;
        return ::testing::AssertionSuccess();
    }
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    /// Writes the bytes to the file of that name in the folder: success, or a failure that says why.
    ::testing::AssertionResult write(const std::string& name, const std::string& bytes) const
    {
        if (m_path.empty())
            return made();
        const std::string file = *this / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            return ::testing::AssertionFailure() << "cannot write " << file << ": " << std::strerror(errno);
        out << bytes;
        out.close();
        if (!out)
            return ::testing::AssertionFailure() << "cannot write " << file;
        return ::testing::AssertionSuccess();
    }

private:
    std::string m_path;
    std::string m_error;
};

#endif
