/*
 * Keeps a message id, a gettext domain and arguments, and builds the shown text when asked.
 * getTranslation translates the id and fills the $1..$9 placeholders from the arguments. It caches
 * the result until the locale changes or a setter runs. toString and fromString carry the id,
 * domain and arguments but not the cache.
 */
#include "translatablestring.h"

#include "charconv.h"
#include "gettext.h"
#include "logger.h"

const std::string& TranslatableString::getTranslation() const
{
    // Without a domain, the text is shown as it is, with its placeholders left in place.
    if (m_domain.empty() || m_text.empty())
        return m_text;
    if (m_cached && m_cacheLocale == Gettext::getLocale())
        return m_translation;

    m_translation = Gettext::translate(m_text, m_domain);
    size_t pos = 0;
    while ((pos = m_translation.find('$', pos)) != std::string::npos)
    {
        if (pos + 1 >= m_translation.size())
            break;
        char c = m_translation[pos + 1];
        std::string replacement;
        if (c == '$')
            replacement = "$";
        else if (c >= '1' && c <= '9' && static_cast<size_t>(c - '1') < m_args.size())
            replacement = m_args[c - '1'];
        // Every '$' pair is replaced, and unknown ones by nothing. With the one argument "x", "$1
        // and $2 $$" becomes "x and  $".
        m_translation.replace(pos, 2, replacement);
        // Skips past the inserted text so that a '$' inside an argument is not expanded.
        pos += replacement.size();
    }
    m_cached = true;
    m_cacheLocale = Gettext::getLocale();
    return m_translation;
}

void TranslatableString::setText(const std::string& text)
{
    m_text = text;
    m_cached = false;
}

void TranslatableString::setDomain(const std::string& domain)
{
    m_domain = domain;
    m_cached = false;
}

void TranslatableString::setTextWithArgs(const std::string& text, const std::vector<std::string>& args)
{
    m_text = text;
    m_args = args;
    m_cached = false;
}

int TranslatableString::getLength() const
{
    int len = static_cast<int>(m_text.size());
    for (const std::string& arg : m_args)
        len += static_cast<int>(arg.size()) - 2;
    return len;
}

void TranslatableString::toString(CharConv* cv) const
{
    cv->writeString(m_text);
    cv->writeString(m_domain);
    cv->writeInt(static_cast<int>(m_args.size()));
    for (const std::string& arg : m_args)
        cv->writeString(arg);
}

bool TranslatableString::fromString(CharConv* cv)
{
    cv->readString(m_text);
    cv->readString(m_domain);
    int count = 0;
    cv->readInt(count);
    m_args.clear();
    m_cached = false;
    if (count < 0 || count > MAX_ARGUMENTS)
    {
        LOG_WARNING("invalid number of arguments: %i", count);
        return false;
    }
    m_args.resize(count);
    for (std::string& arg : m_args)
        cv->readString(arg);
    // A short read shows only in the converter's failed state, so it is checked once after all the
    // strings.
    if (cv->failed())
    {
        m_args.clear();
        return false;
    }
    return true;
}
