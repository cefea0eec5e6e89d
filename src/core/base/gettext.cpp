#include "gettext.h"

#include "logger.h"

#include <langinfo.h>
#include <libintl.h>
#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>

std::string Gettext::s_locale;
bool Gettext::s_changed = false;
bool Gettext::s_followsSystem = false;
const std::map<std::string, int> Gettext::s_languages = {{"en", 1033}, {"de", 1031}, {"it", 1040}, {"pl", 1045},
                                                         {"pt", 2070}, {"ru", 1049}, {"uk", 1058}};

namespace
{
const char* const TEXT_DOMAINS[] = {
    "defend_rareredarad",
    "fortify_rareredarad",
    "goblin_raid",
    "herb_collector",
    "vudiveriduzer",
    "maylons_grave",
    "menu",
    "rescue_willard",
    "rob_the_robber",
    "scout",
    "velmora",
    "testquest",
    "the_ambush_of_the_undead",
    "the_ambush",
    "the_besieged_farm",
    "the_goblinslayer",
    "the_poolmonster",
    "the_trader",
    "tools",
    "tutorial",
};

// The user's language from the environment, as gettext itself would pick it.
std::string systemLanguage()
{
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* var : vars)
    {
        const char* value = std::getenv(var);
        if (value == nullptr || value[0] == '\0')
            continue;
        std::string v(value);
        if (v == "C" || v == "POSIX" || v.compare(0, 2, "C.") == 0)
            return "";
        return v.substr(0, 2);
    }
    return "";
}

bool isPlainLocale(const char* name)
{
    return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The messages locale of this thread, whichever way it was set.
const char* messagesLocaleName()
{
    locale_t current = uselocale(static_cast<locale_t>(0));
    if (current == LC_GLOBAL_LOCALE)
        return std::setlocale(LC_MESSAGES, nullptr);
    return nl_langinfo_l(NL_LOCALE_NAME(LC_MESSAGES), current);
}

// The process's locale with a real (UTF-8) messages part, or none.
locale_t makeMessagesLocale()
{
    for (const char* name : {"", "C.UTF-8", "C.utf8", "en_US.UTF-8"})
    {
        locale_t base = duplocale(LC_GLOBAL_LOCALE);
        if (base == static_cast<locale_t>(0))
            return base;
        locale_t made = newlocale(LC_MESSAGES_MASK, name, base);
        if (made == static_cast<locale_t>(0))
        {
            freelocale(base);
            continue;
        }
        if (!isPlainLocale(nl_langinfo_l(NL_LOCALE_NAME(LC_MESSAGES), made)))
            return made;
        freelocale(made);
    }
    return static_cast<locale_t>(0);
}

// Kept for the whole run once made.
locale_t s_messagesLocale = static_cast<locale_t>(0);

// gettext ignores LANGUAGE while the messages locale is "C": make it a real
// (UTF-8) locale. It is set for this thread (the program's only one) and the
// process's locale stays "C": the GUI library reports any other process locale
// as an error, and LC_NUMERIC must stay "C" so that numbers in data files keep
// parsing. True when a usable locale is set.
bool ensureMessageLocale()
{
    if (!isPlainLocale(messagesLocaleName()))
        return true;
    if (s_messagesLocale == static_cast<locale_t>(0))
        s_messagesLocale = makeMessagesLocale();
    if (s_messagesLocale == static_cast<locale_t>(0))
        return false;
    uselocale(s_messagesLocale);
    return true;
}
} // namespace

void Gettext::init(const std::string& localeFolder)
{
    ensureMessageLocale();
    for (const char* domain : TEXT_DOMAINS)
    {
        bindtextdomain(domain, localeFolder.c_str());
        bind_textdomain_codeset(domain, "UTF-8");
    }
    textdomain("menu");
}

const std::vector<std::string>& Gettext::getTextDomains()
{
    static const std::vector<std::string> domains(std::begin(TEXT_DOMAINS), std::end(TEXT_DOMAINS));
    return domains;
}

void Gettext::setLocale(const char* locale)
{
    std::string loc = (locale == nullptr) ? "" : locale;
    const bool system = loc.empty();
    if (system)
    {
        // Message ids are keys, not texts: without a language of ours the player reads English.
        loc = systemLanguage();
        if (s_languages.find(loc) == s_languages.end())
            loc = "en";
    }
    if (loc == s_locale)
    {
        s_followsSystem = system;
        return;
    }
    std::string code = loc.substr(0, 2);
    // A text the language has none for is the English catalogue's: a few message ids are keys (the
    // regions' names) whose English text only that catalogue holds.
    const std::string languages = code == "en" ? code : code + ":en";
    setenv("LANGUAGE", languages.c_str(), 1);
    if (setWinThreadLocale(code))
    {
        s_locale = loc;
        s_changed = true;
        s_followsSystem = system;
    }
    else
    {
        LOG_DEBUG("Could not change locale to %s", code.c_str());
    }
    // gettext keeps looked-up translations until the domain is selected again
    std::string domain = textdomain(nullptr) != nullptr ? textdomain(nullptr) : "menu";
    textdomain(domain.c_str());
}

bool Gettext::setWinThreadLocale(const std::string& code)
{
    if (s_languages.find(code) == s_languages.end())
        return false;
    LOG_DEBUG("Setting locale to : %s", code.c_str());
    // The language itself travels in LANGUAGE; the messages locale only has to let it through.
    return ensureMessageLocale();
}

void Gettext::cleanup()
{
    s_locale.clear();
    s_changed = false;
    s_followsSystem = false;
}

bool Gettext::getLocaleChanged()
{
    bool changed = s_changed;
    s_changed = false;
    return changed;
}

std::string Gettext::translate(const std::string& text, const std::string& domain)
{
    const char* found = dgettext(domain.c_str(), text.c_str());
    // gettext hands back the id itself when neither the language's catalogue nor the English one has
    // an entry; such ids are English.
    if (found == text.c_str() && !text.empty() && s_locale.compare(0, 2, "en") != 0 && !s_locale.empty())
    {
        static std::set<std::string> reported;
        if (reported.insert(s_locale.substr(0, 2) + '\n' + domain + '\n' + text).second)
            LOG_DEBUG("no %s text for \"%s\" in the domain %s", s_locale.substr(0, 2).c_str(), text.c_str(),
                      domain.c_str());
    }
    return found;
}
