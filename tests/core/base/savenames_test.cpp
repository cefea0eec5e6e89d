/*
 * Exercises SaveNames' rules for hero names and for turning a bare savegame file name into a path
 * inside the save folder; resolveInFolder returns an empty string for every name it refuses.
 */
#include "savenames.h"

#include "tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(SaveNamesTest, HeroNamesComeFromTheAllowList)
{
    // Length counts characters, not bytes: 31 'a's pass, 30 'a's and one two-byte letter (32
    // bytes) pass, 32 'a's fail. A leading blank or dot, path separators, control characters, ';'
    // and brackets are refused, and so are byte sequences that are not well formed.
    const std::pair<std::string, bool> cases[] = {
        {"Anna Lee", true},
        {"Dark-Knight_2", true},
        {"O'Brien", true},
        {"J\xc3\xb6rg", true},                              // Jörg
        {"\xce\x91\xce\xb8\xce\xb7\xce\xbd\xce\xac", true}, // Greek
        {"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", true},         // Cyrillic
        {std::string(31, 'a'), true},
        {std::string(30, 'a') + "\xc3\xa4", true}, // 31 characters, 32 bytes
        {std::string(32, 'a'), false},
        {"", false},
        {" lead", false},
        {".hidden", false},
        {"../a", false},
        {"a/b", false},
        {"a\\b", false},
        {std::string("nul\0x", 5), false},
        {"tab\tname", false},
        {"semi;colon", false},
        {"[colour]", false},
        {"\xc3\x97", false},     // the multiplication sign is no letter
        {"\xc3", false},         // cut off
        {"\xc0\xaf", false},     // overlong '/'
        {"\xed\xa0\x80", false}, // surrogate
        {"\xe4\xb8\x80", false}, // a script the fonts do not draw
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(SaveNames::isValidHeroName(name), valid) << name;
}

TEST(SaveNamesTest, OnlyBareNamesResolveAndOnlyInsideTheFolder)
{
    namespace fs = std::filesystem;
    TempFolder folder;
    ASSERT_TRUE(folder.made());
    fs::create_directories(folder / "save");
    ASSERT_TRUE(folder.write("outside.sav", "0"));
    ASSERT_TRUE(folder.write("save/Hero.sav", "0"));
    // link.sav lies inside the save folder but points at a file outside it, and resolveInFolder
    // must refuse it although its name is bare.
    fs::create_symlink(folder / "outside.sav", folder / "save/link.sav");
    const std::string save = folder / "save";

    // A bare name is joined with one '/', whether or not the file or the folder exists, and a
    // trailing '/' on the folder is not doubled.
    EXPECT_EQ(SaveNames::resolveInFolder(save, "Hero.sav"), save + "/Hero.sav");
    EXPECT_EQ(SaveNames::resolveInFolder(save, "missing.sav"), save + "/missing.sav");
    EXPECT_EQ(SaveNames::resolveInFolder(save + "/", "Hero.sav"), save + "/Hero.sav");
    // The missing folder's text already ends in '/', so the expected result is that text with the
    // name appended.
    const std::string missingFolder = folder / "none/";
    EXPECT_EQ(SaveNames::resolveInFolder(missingFolder, "Hero.sav"), missingFolder + "Hero.sav");
    // Refused: any separator, the names "." and "..", the empty name, a name containing "..", the
    // link leading outside, and a name with an embedded NUL.
    const std::string refused[] = {"../outside.sav",      "..", ".", "", "a/b.sav", "a\\b.sav", "x..sav", "link.sav",
                                   std::string("a\0b", 3)};
    for (const std::string& name : refused)
        EXPECT_EQ(SaveNames::resolveInFolder(save, name), "") << name;
}
