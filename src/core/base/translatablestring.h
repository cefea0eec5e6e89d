#ifndef VELMORA_TRANSLATABLESTRING_H
#define VELMORA_TRANSLATABLESTRING_H

#include <string>
#include <vector>

class CharConv;

/// A text translated when shown: message id, gettext domain and up to nine arguments.
class TranslatableString
{
public:
    static constexpr int MAX_ARGUMENTS = 9;

    TranslatableString() = default;
    TranslatableString(const std::string& text, const std::string& domain) : m_text(text), m_domain(domain) {}

    const std::string& getTranslation() const;

    void setText(const std::string& text);
    void setDomain(const std::string& domain);
    void setTextWithArgs(const std::string& text, const std::vector<std::string>& args);

    const std::string& getRawText() const { return m_text; }
    const std::string& getDomain() const { return m_domain; }
    const std::vector<std::string>& getArguments() const { return m_args; }

    /// Length of the text once every argument replaced its two-character placeholder.
    int getLength() const;

    void toString(CharConv* cv) const;
    /// False for an argument count outside 0..9 or data that ends early; the
    /// string then keeps no arguments.
    bool fromString(CharConv* cv);

    bool operator==(const TranslatableString& o) const
    {
        return m_text == o.m_text && m_domain == o.m_domain && m_args == o.m_args;
    }

private:
    std::string m_text;
    std::string m_domain;
    std::vector<std::string> m_args;
    mutable std::string m_translation;
    mutable bool m_cached = false;
    mutable std::string m_cacheLocale;
};

#endif
