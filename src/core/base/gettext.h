#ifndef VELMORA_GETTEXT_H
#define VELMORA_GETTEXT_H

#include <map>
#include <string>
#include <vector>

/// The message catalogues: binds the text domains, chooses the language and
/// reports a language change once.
class Gettext
{
public:
    /// Binds every text domain to the folder and selects "menu" as the default domain.
    static void init(const std::string& localeFolder);
    /// Switches the language; null or empty follows the system: the user's language when the
    /// catalogues know it, else English.
    static void setLocale(const char* locale);
    /// Makes a language from the language table the thread's message language.
    static bool setWinThreadLocale(const std::string& code);
    static const std::string& getLocale() { return s_locale; }
    /// True while the language is the system's (the last change asked for none in particular).
    static bool followsSystem() { return s_followsSystem; }
    /// True once after each successful change.
    static bool getLocaleChanged();
    /// Forgets the chosen language (no change pending); the next setLocale sets it anew.
    static void cleanup();

    /// Every text domain the program binds, in binding order.
    static const std::vector<std::string>& getTextDomains();

    /// The catalogue's translation of text in domain, else the English catalogue's; the text itself
    /// when neither has one, which a language other than English logs once at the Debug level.
    static std::string translate(const std::string& text, const std::string& domain);

private:
    static std::string s_locale;
    static bool s_changed;
    static bool s_followsSystem;
    static const std::map<std::string, int> s_languages;
};

#endif
