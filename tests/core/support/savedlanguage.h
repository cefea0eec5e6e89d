#ifndef VELMORA_SAVEDLANGUAGE_H
#define VELMORA_SAVEDLANGUAGE_H

#include "gettext.h"

#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

/// Keeps the program's language, the environment variables gettext and the system language are read
/// from, and the thread's locale as they were, and brings them back when it goes.
class SavedLanguage
{
public:
    SavedLanguage()
        : m_locale(Gettext::getLocale()), m_followsSystem(Gettext::followsSystem()),
          m_thread(uselocale(static_cast<locale_t>(0)))
    {
        for (const char* name : VARIABLES)
            m_variables.push_back(read(name));
    }

    ~SavedLanguage()
    {
        Gettext::cleanup();
        restoreVariables();
        if (m_followsSystem)
            Gettext::setLocale(nullptr);
        else if (!m_locale.empty())
            Gettext::setLocale(m_locale.c_str());
        restoreVariables();
        Gettext::getLocaleChanged();
        uselocale(m_thread);
    }

    SavedLanguage(const SavedLanguage&) = delete;
    SavedLanguage& operator=(const SavedLanguage&) = delete;

    /// Makes the system's language the one given in LANG alone (LANGUAGE is the program's).
    static void setSystemLanguage(const char* lang)
    {
        for (const char* name : {"LC_ALL", "LC_MESSAGES"})
            unsetenv(name);
        setenv("LANG", lang, 1);
    }

private:
    static constexpr const char* VARIABLES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    static std::optional<std::string> read(const char* name)
    {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }

    void restoreVariables() const
    {
        for (size_t i = 0; i < m_variables.size(); ++i)
        {
            if (m_variables[i])
                setenv(VARIABLES[i], m_variables[i]->c_str(), 1);
            else
                unsetenv(VARIABLES[i]);
        }
    }

    std::string m_locale;
    bool m_followsSystem;
    locale_t m_thread;
    std::vector<std::optional<std::string>> m_variables;
};

#endif
