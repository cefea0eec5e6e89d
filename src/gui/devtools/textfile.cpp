/*
 * Converts between a file's raw bytes and the text the editor shows, so that toFileText undoes
 * toEditText. It checks that the bytes are UTF-8, swaps tabs for the marker unless the file
 * already holds one, and keeps a final line break in the edit text while recording whether the
 * file had one. Files are read whole in binary mode and written through SafeFile.
 */
#include "textfile.h"

#include "safefile.h"

#include <fstream>
#include <sstream>

namespace textfile
{
const char* const TAB_MARKER = "\xC2\xB7\xC2\xB7\xC2\xB7";

namespace
{
// The search resumes after the inserted text, so a replacement that contains the searched text is
// not matched again and the loop ends.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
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
        // A lead byte gives the sequence length and its payload bits. For example, C3 A9 gives
        // length 2 and code 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80 and so
        // passes.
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
        // For example, C0 80 yields code 0, which is below 0x80 for length 2, so this overlong
        // form is rejected.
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
    // When the file already holds the marker, its tabs stay real. Turning markers back into tabs
    // on save could not tell the file's own markers from converted tabs.
    edit.m_tabsMarked = bytes.find(TAB_MARKER) == std::string::npos;
    if (edit.m_tabsMarked)
        replaceAll(edit.m_text, "\t", TAB_MARKER);
    // For example, "x" becomes "x\n" with m_finalNewline false, and toFileText drops that line
    // break again.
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
    // Binary mode keeps "\r\n" pairs as they are. An empty file gives empty bytes and true,
    // because only the input stream's bad bit is checked.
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
    return SafeFile::write(path, bytes);
}
} // namespace textfile
