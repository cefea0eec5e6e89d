#include "gettext.h"
#include "logcapture.h"
#include "translatablestring.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace
{
// Catalogues of tests/data/po: "menu" in de and it, "velmora" in de.
class GettextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Gettext::init(VELMORA_TEST_LOCALE);
        Gettext::setLocale("en");
        Gettext::getLocaleChanged();
    }
};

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
    EXPECT_EQ("Prezzo: 7$", menuText("Price: $1$$", {"7"}).getTranslation());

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
    const char* saved = std::getenv("LC_MESSAGES");
    std::string savedValue = saved != nullptr ? saved : "";
    setenv("LC_MESSAGES", "it_IT.UTF-8", 1);
    Gettext::setLocale(nullptr);
    if (saved != nullptr)
        setenv("LC_MESSAGES", savedValue.c_str(), 1);
    else
        unsetenv("LC_MESSAGES");
    if (std::getenv("LC_ALL") != nullptr && std::getenv("LC_ALL")[0] != '\0')
        GTEST_SKIP() << "LC_ALL overrides LC_MESSAGES here";
    EXPECT_EQ("it", Gettext::getLocale());
    EXPECT_EQ("Chiudi", menuText("Close").getTranslation());
}

TEST_F(GettextTest, NumbersKeepTheirFormat)
{
    Gettext::setLocale("de");
    // a German LC_NUMERIC would turn 1.5 into "1,5" and break reading data files
    EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
    EXPECT_EQ(1.5, std::atof("1.5"));
}
