/*
 * Tests how TranslatableString fills "$1" to "$9" with arguments, that an empty domain leaves the
 * text as it is, how its length counts, and its text form written and read through StdStreamConv,
 * including which argument counts fromString refuses.
 */
#include "stdstreamconv.h"
#include "translatablestring.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// A domain without a catalogue: the text itself comes back, then the arguments go in.
const char* const NO_CATALOGUE = "velmora-test-without-catalogue";
} // namespace

TEST(TranslatableStringTest, Placeholders)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> args;
        const char* expected;
    };
    // "$$" gives one "$" and a "$" at the very end is kept; a "$" followed by anything other than
    // the number of an existing argument, "$0" included, makes the whole result empty.
    const Case cases[] = {
        {"Hello $1, you have $2 gold", {"Ann", "12"}, "Hello Ann, you have 12 gold"},
        {"$1$2", {"a", "b"}, "ab"},
        {"$$", {"a", "b"}, "$"},
        {"100$$", {"a", "b"}, "100$"},
        {"$x", {"a", "b"}, ""},
        {"$3", {"a", "b"}, ""},
        {"$0", {"a", "b"}, ""},
        {"$1", {}, ""},
        {"costs 5$", {}, "costs 5$"},
        {"$9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}, "nine"},
        // inserted text is never scanned again
        {"$$1", {"a"}, "$1"},
        {"$1$2", {"$2", "b"}, "$2b"},
    };
    for (const Case& c : cases)
    {
        TranslatableString t;
        t.setDomain(NO_CATALOGUE);
        t.setTextWithArgs(c.text, c.args);
        EXPECT_EQ(c.expected, t.getTranslation()) << c.text;
    }
}

TEST(TranslatableStringTest, EmptyDomainIsNotTranslated)
{
    TranslatableString t;
    t.setTextWithArgs("Hello $1", {"Ann"});
    // With no domain set the placeholders are not filled and the raw text comes back.
    EXPECT_EQ("Hello $1", t.getTranslation());
}

TEST(TranslatableStringTest, LengthCountsArgumentsInPlaceOfPlaceholders)
{
    TranslatableString t;
    t.setTextWithArgs("Hi $1", {"Bob"});
    // "Hi Bob" has six characters, where the raw "Hi $1" has five.
    EXPECT_EQ(6, t.getLength());
}

TEST(TranslatableStringTest, TextFormRoundTrip)
{
    TranslatableString t;
    t.setDomain("menu");
    t.setTextWithArgs("Hi $1 and $2", {"Bob", ""});
    std::stringstream stream;
    StdStreamConv cv(&stream);
    t.toString(&cv);
    // The form is the escaped text, the domain, the argument count and each argument, every token
    // followed by a blank; the empty second argument appears as "#empty#".
    EXPECT_EQ("Hi#~#$1#~#and#~#$2 menu 2 Bob #empty# ", stream.str());

    TranslatableString back;
    // back starts with other text and three arguments, so equality proves fromString replaced all
    // of them.
    back.setTextWithArgs("old", {"x", "y", "z"});
    EXPECT_TRUE(back.fromString(&cv));
    EXPECT_EQ(t, back);
}

TEST(TranslatableStringTest, ArgumentCountOutsideZeroToNineIsRefused)
{
    struct Case
    {
        const char* text;
        bool accepted;
        size_t arguments;
    };
    // Each text is raw text, domain, count and arguments. A count below 0 or above 9, or one
    // larger than the arguments present, is refused, and a refusal leaves no arguments at all, not
    // the "x" set before.
    const Case cases[] = {
        {"t d -1 ", false, 0},
        {"t d 10 a b c d e f g h i j ", false, 0},
        {"t d 2147483647 ", false, 0},
        {"t d 9 a b c d e f g h i ", true, 9},
        {"t d 0 ", true, 0},
        // a count the data cannot hold
        {"t d 3 a ", false, 0},
    };
    for (const Case& c : cases)
    {
        std::stringstream stream(c.text);
        StdStreamConv cv(&stream);
        TranslatableString t;
        t.setTextWithArgs("old", {"x"});
        EXPECT_EQ(c.accepted, t.fromString(&cv)) << c.text;
        EXPECT_EQ(c.arguments, t.getArguments().size()) << c.text;
    }
}
