#ifndef VELMORA_TEXTFILE_H
#define VELMORA_TEXTFILE_H

#include <string>

/// How the text editor turns a file's bytes into the text it edits and back. The
/// file is UTF-8 both ways, and ends with a line break exactly when it did.
namespace textfile
{
/// A tab character of the file as the edit box shows it: three middle dots.
extern const char* const TAB_MARKER;

/// A file's text in the edit box.
struct EditText
{
    std::string m_text;
    /// The file ends with a line break (the edit box always shows one).
    bool m_finalNewline = true;
    /// Tabs are shown as markers. A file that holds the marker itself keeps its tabs,
    /// so that saving gives back every character as it was.
    bool m_tabsMarked = true;
};

/// Whether the bytes are UTF-8.
bool isUtf8(const std::string& bytes);
EditText toEditText(const std::string& bytes);
/// The file's bytes for an edit box text, which ends with a line break.
std::string toFileText(const std::string& text, bool finalNewline, bool tabsMarked);
/// The file name shown as a title: the part of the path after its last "/".
std::string titleOf(const std::string& path);

/// Reads the whole file; false when it cannot be read.
bool readFile(const std::string& path, std::string& bytes);
/// Writes the file safely (SafeFile::write): a failed write leaves the old file as it was;
/// false, with a log line, on failure.
bool writeFile(const std::string& path, const std::string& bytes);
} // namespace textfile

#endif
