#include "markup.h"

std::string escapeMarkup(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
    {
        // CEGUI reads a backslash as an escape: a peer's own backslash must not
        // take the escape away from the bracket after it.
        if (c == '[' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}
