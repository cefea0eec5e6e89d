/*
 * Tests Gettext and TranslatableString against the test catalogues. The tests cover switching
 * languages, keeping text domains apart, refusing a language that cannot be set, taking the
 * language from the environment, falling back to the English text, and keeping the process's
 * numeric and global locale at C. The fixture saves the locale state before each test and restores
 * it after.
 */
#include "gettext.h"
#include "logcapture.h"
#include "translatablestring.h"

#include <gtest/gtest.h>

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

namespace
{
// The environment variable's value, or none.
std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void restoreEnvironment(const char* name, const std::optional<std::string>& value)
{
    // An absent variable is restored as absent, not as an empty value.
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// Catalogues of tests/data/po: "menu" in de and it, "velmora" in de. Each test
// leaves the language, the messages locale and the default domain as it found them.
class GettextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_locale = Gettext::getLocale();
        m_language = environment("LANGUAGE");
        m_messages = std::setlocale(LC_MESSAGES, nullptr);
        // uselocale with a null argument only reports the thread's current locale, so it can be
        // put back in TearDown.
        m_threadLocale = uselocale(static_cast<locale_t>(0));
        // textdomain(nullptr) asks for the current domain without changing it; if none is
        // reported, gettext's default name "messages" is kept.
        const char* domain = textdomain(nullptr);
        m_domain = domain != nullptr ? domain : "messages";
        Gettext::init(VELMORA_TEST_LOCALE);
        // Each test starts in English with the change flag already read, so a test's first
        // getLocaleChanged reports only its own switch.
        Gettext::setLocale("en");
        Gettext::getLocaleChanged();
    }

    void TearDown() override
    {
        Gettext::cleanup();
        // Only a saved non-empty locale is set back.
        if (!m_locale.empty())
            Gettext::setLocale(m_locale.c_str());
        // Reads the flag so the restoring switch is not reported to whatever runs next.
        Gettext::getLocaleChanged();
        restoreEnvironment("LANGUAGE", m_language);
        std::setlocale(LC_MESSAGES, m_messages.c_str());
        uselocale(m_threadLocale);
        textdomain(m_domain.c_str());
    }

private:
    std::string m_locale;
    std::optional<std::string> m_language;
    std::string m_messages;
    locale_t m_threadLocale = LC_GLOBAL_LOCALE;
    std::string m_domain;
};

// Builds a "menu" text whose $1, $2 placeholders are filled from args in order.
TranslatableString menuText(const std::string& text, const std::vector<std::string>& args = {})
{
    TranslatableString t;
    t.setDomain("menu");
    t.setTextWithArgs(text, args);
    return t;
}
} // namespace

TEST_F(GettextTest, SwitchesBetweenTwoLanguages)
{
    TranslatableString gold = menuText("Hello $1, you have $2 gold", {"Ann", "12"});
    TranslatableString close = menuText("Close");
    EXPECT_EQ("Hello Ann, you have 12 gold", gold.getTranslation());
    EXPECT_EQ("Close", close.getTranslation());

    Gettext::setLocale("de");
    EXPECT_EQ("de", Gettext::getLocale());
    // getLocaleChanged reports a switch once and then resets, so the second call is false.
    EXPECT_TRUE(Gettext::getLocaleChanged());
    EXPECT_FALSE(Gettext::getLocaleChanged());
    // the German text puts the arguments the other way round
    EXPECT_EQ("12 Gold gehören dir, Ann", gold.getTranslation());
    EXPECT_EQ("Schließen", close.getTranslation());

    Gettext::setLocale("it_IT");
    EXPECT_EQ("it_IT", Gettext::getLocale());
    EXPECT_TRUE(Gettext::getLocaleChanged());
    EXPECT_FALSE(Gettext::getLocaleChanged());
    EXPECT_EQ("Ciao Ann, hai 12 monete d'oro", gold.getTranslation());
    EXPECT_EQ("Chiudi", close.getTranslation());
    // "$$" gives a literal dollar sign, so "Price: $1$$" with 7 becomes "Prezzo: 7$".
    EXPECT_EQ("Prezzo: 7$", menuText("Price: $1$$", {"7"}).getTranslation());

    // The same objects translate again in the current language on each call; no new strings are
    // needed after a switch.
    Gettext::setLocale("en");
    EXPECT_EQ("Close", close.getTranslation());
}

TEST_F(GettextTest, DomainsAreSeparate)
{
    Gettext::setLocale("de");
    EXPECT_EQ("Schwert", TranslatableString("Sword", "velmora").getTranslation());
    EXPECT_EQ("Sword", TranslatableString("Sword", "menu").getTranslation());
    EXPECT_EQ("Start game", TranslatableString("Start game", "velmora").getTranslation());
    EXPECT_EQ("Spiel starten", TranslatableString("Start game", "menu").getTranslation());
}

TEST_F(GettextTest, UnknownLanguageIsNotTakenOver)
{
    LogCapture log;
    Gettext::setLocale("de");
    Gettext::getLocaleChanged();
    // fr is refused: the language stays German, the change flag stays false and the log names the
    // failed switch.
    Gettext::setLocale("fr");
    EXPECT_EQ("de", Gettext::getLocale());
    EXPECT_FALSE(Gettext::getLocaleChanged());
    EXPECT_NE(std::string::npos, log.text().find("Gettext::setLocale > Could not change locale to fr\n")) << log.text();
}

TEST_F(GettextTest, SameLocaleAgainChangesNothing)
{
    Gettext::setLocale("de");
    EXPECT_TRUE(Gettext::getLocaleChanged());
    Gettext::setLocale("de");
    EXPECT_FALSE(Gettext::getLocaleChanged());
}

TEST_F(GettextTest, EmptyLocaleTakesTheSystemLanguage)
{
    const std::optional<std::string> saved = environment("LC_MESSAGES");
    setenv("LC_MESSAGES", "it_IT.UTF-8", 1);
    // A null locale takes the language from the environment, and it_IT.UTF-8 is reduced to "it".
    // The variable is restored right after the call, before any check can fail. A non-empty LC_ALL
    // outranks LC_MESSAGES, so in that case the test is skipped.
    Gettext::setLocale(nullptr);
    restoreEnvironment("LC_MESSAGES", saved);
    if (std::getenv("LC_ALL") != nullptr && std::getenv("LC_ALL")[0] != '\0')
        GTEST_SKIP() << "LC_ALL overrides LC_MESSAGES here";
    EXPECT_EQ("it", Gettext::getLocale());
    EXPECT_EQ("Chiudi", menuText("Close").getTranslation());
}

TEST_F(GettextTest, WithoutALanguageOfOursTheTextsAreEnglish)
{
    // C, POSIX and fr_FR all yield English, even after German was set before each of them.
    for (const char* system : {"C.UTF-8", "POSIX", "fr_FR.UTF-8"})
    {
        SCOPED_TRACE(system);
        Gettext::setLocale("de");
        const std::optional<std::string> all = environment("LC_ALL");
        setenv("LC_ALL", system, 1);
        Gettext::setLocale(nullptr);
        restoreEnvironment("LC_ALL", all);
        EXPECT_EQ("en", Gettext::getLocale());
        EXPECT_EQ("Close", menuText("Close").getTranslation());
    }
}

// Some message ids are keys (a region's name): where the language has no text, the English catalogue's shows.
TEST_F(GettextTest, ALanguageWithoutATextShowsTheEnglishOne)
{
    struct Case
    {
        const char* locale;
        const char* domain;
        const char* id;
        const char* shown;
    };
    const Case cases[] = {
        // a language of the table without any catalogue
        {"pl", "velmora", "town", "Elmfield"},
        {"ru_RU", "menu", "warrior_female", "Female warrior"},
        {"uk_UA", "velmora", "Sword", "Sword"},
        // a language with a catalogue of one domain only
        {"it_IT", "velmora", "town", "Elmfield"},
        // a catalogue without that entry
        {"it_IT", "menu", "warrior_female", "Female warrior"},
        {"de_DE", "menu", "warrior_female", "Female warrior"},
        // the language's own text comes first
        {"it_IT", "menu", "Close", "Chiudi"},
        {"de_DE", "velmora", "town", "Ulmenfeld"},
        {"en_GB", "velmora", "town", "Elmfield"},
    };
    // Both the TranslatableString path and Gettext::translate must show the same text for each
    // case.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.locale) + " " + c.domain + " " + c.id);
        Gettext::setLocale(c.locale);
        EXPECT_EQ(c.shown, TranslatableString(c.id, c.domain).getTranslation());
        EXPECT_EQ(c.shown, Gettext::translate(c.id, c.domain));
    }
}

TEST_F(GettextTest, NumbersKeepTheirFormat)
{
    Gettext::setLocale("de");
    // a German LC_NUMERIC would turn 1.5 into "1,5" and break reading data files
    EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
    EXPECT_EQ(1.5, std::atof("1.5"));
}

TEST_F(GettextTest, TheProcessLocaleStaysC)
{
    // The GUI library logs an error on every parse while the process's locale is another one.
    Gettext::setLocale("de");
    EXPECT_EQ("Schließen", menuText("Close").getTranslation());
    EXPECT_STREQ("C", std::setlocale(LC_ALL, nullptr));
}

// Runs a whole fixture cycle by hand and checks that the thread locale, the language, LANGUAGE and
// the change flag afterwards match those before it.
TEST(GettextStateTest, ATestLeavesTheLanguageAsItFoundIt)
{
    // Derives from the fixture only to reach its protected SetUp and TearDown.
    struct Probe : GettextTest
    {
        void TestBody() override { Gettext::setLocale("de"); }
        void run()
        {
            SetUp();
            TestBody();
            TearDown();
        }
    };
    const std::string before = Gettext::getLocale();
    const std::optional<std::string> language = environment("LANGUAGE");
    const locale_t thread = uselocale(static_cast<locale_t>(0));
    Probe().run();
    EXPECT_EQ(thread, uselocale(static_cast<locale_t>(0)));
    EXPECT_EQ(before, Gettext::getLocale());
    EXPECT_EQ(language, environment("LANGUAGE"));
    EXPECT_FALSE(Gettext::getLocaleChanged());
}
