#include "textfile.h"

#include "logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace textfile
{
const char* const TAB_MARKER = "\xC2\xB7\xC2\xB7\xC2\xB7";

namespace
{
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

/// Writes all bytes to the descriptor; false on an error.
bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}
} // namespace

bool isUtf8(const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size())
    {
        auto byte = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        unsigned int code = 0;
        if (byte < 0x80)
        {
            ++i;
            continue;
        }
        if ((byte & 0xE0) == 0xC0)
        {
            length = 2;
            code = byte & 0x1F;
        }
        else if ((byte & 0xF0) == 0xE0)
        {
            length = 3;
            code = byte & 0x0F;
        }
        else if ((byte & 0xF8) == 0xF0)
        {
            length = 4;
            code = byte & 0x07;
        }
        else
            return false;
        if (i + length > bytes.size())
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are no UTF-8.
        const unsigned int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

EditText toEditText(const std::string& bytes)
{
    EditText edit;
    edit.m_text = bytes;
    edit.m_finalNewline = !bytes.empty() && bytes.back() == '\n';
    edit.m_tabsMarked = bytes.find(TAB_MARKER) == std::string::npos;
    if (edit.m_tabsMarked)
        replaceAll(edit.m_text, "\t", TAB_MARKER);
    if (!edit.m_finalNewline)
        edit.m_text += '\n';
    return edit;
}

std::string toFileText(const std::string& text, bool finalNewline, bool tabsMarked)
{
    std::string bytes = text;
    if (tabsMarked)
        replaceAll(bytes, TAB_MARKER, "\t");
    if (!finalNewline && !bytes.empty() && bytes.back() == '\n')
        bytes.pop_back();
    return bytes;
}

std::string titleOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool readFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        return false;
    bytes = content.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    namespace fs = std::filesystem;
    // A link is followed: the file it names gets the text, the link stays.
    fs::path target = fs::path(path);
    std::error_code error;
    if (fs::symlink_status(target, error).type() == fs::file_type::symlink)
    {
        target = fs::canonical(target, error);
        if (error)
        {
            LOG_ERROR("can't write %s: %s", path.c_str(), error.message().c_str());
            return false;
        }
    }
    std::string temporary = target.string() + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
    {
        LOG_ERROR("can't write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // The new file gets the old one's permissions.
    struct stat old;
    mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        failure = errno;
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        ok = false;
        failure = errno;
    }
    if (ok)
        return true;
    LOG_ERROR("can't write %s: %s", path.c_str(), std::strerror(failure));
    ::unlink(temporary.c_str());
    return false;
}
} // namespace textfile
