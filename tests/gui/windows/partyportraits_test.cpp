/*
 * Checks how PartyPortraits, built on a "GameScreen" sheet, shows party members as image and
 * health-bar widgets found by indexed names through widgetregistry. SetUp makes sure a
 * "Portraits/Hero" image exists for the portraits to show, and TearDown removes every widget and
 * that image. Each check calls update with a list of members and a mask of shown windows, then
 * reads the places back.
 */
#include "document.h"
#include "partyportraits.h"
#include "widgetregistry.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

namespace
{
class PartyPortraitsOnSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ImageManager is a singleton shared by all tests, so the image is created only when
        // no image of that name is defined yet.
        if (!CEGUI::ImageManager::getSingleton().isDefined("Portraits/Hero"))
            CEGUI::ImageManager::getSingleton().create("BasicImage", "Portraits/Hero");
    }

    void TearDown() override
    {
        destroyAllWidgets();
        CEGUI::ImageManager::getSingleton().destroy("Portraits/Hero");
    }

    static std::vector<PartyMemberView> party(int count)
    {
        std::vector<PartyMemberView> members;
        for (int i = 0; i < count; ++i)
            members.push_back({100 + i, "Portraits/Hero", "Member " + std::to_string(i), 35.7f, 120.0f});
        return members;
    }

    /// The places shown, as the ids they show (-1 for a hidden place).
    static std::vector<int> shownIds()
    {
        std::vector<int> ids;
        for (int i = 0; i < PartyPortraits::MAX_SHOWN; ++i)
        {
            const CEGUI::Window* image = widgetregistry::get("PartyMemberImage" + std::to_string(i));
            const CEGUI::Window* bar = widgetregistry::get("PartyMemberHealthBar" + std::to_string(i));
            // A place's image and its health bar must be shown or hidden together.
            EXPECT_EQ(image->isVisible(), bar->isVisible()) << i;
            ids.push_back(image->isVisible() ? static_cast<int>(image->getID()) : -1);
        }
        return ids;
    }

    CEGUI::Window* sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GameScreen");
    // Declared after sheet, so it is built once the sheet exists.
    PartyPortraits portraits{sheet};
};

TEST_F(PartyPortraitsOnSheet, ShowsUpToSevenMembersUnlessALeftWindowCoversThem)
{
    struct Case
    {
        int members;
        int shownWindows;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {0, 0, {-1, -1, -1, -1, -1, -1, -1}},
        {2, SHOW_CONTROL_PANEL, {100, 101, -1, -1, -1, -1, -1}},
        {9, 0, {100, 101, 102, 103, 104, 105, 106}},
        {1, 0, {100, -1, -1, -1, -1, -1, -1}},
        {3, SHOW_PARTY_INFO, {-1, -1, -1, -1, -1, -1, -1}},
        {3, SHOW_CHAR_INFO, {-1, -1, -1, -1, -1, -1, -1}},
        {3, SHOW_QUEST_INFO, {-1, -1, -1, -1, -1, -1, -1}},
    };
    // All cases run on the same portraits in turn, so an update must also hide places that an
    // earlier case showed: nine members followed by one leave only place 0 showing.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.members) + " members, windows " + std::to_string(c.shownWindows));
        portraits.update(party(c.members), c.shownWindows);
        EXPECT_EQ(c.ids, shownIds());
    }
}

TEST_F(PartyPortraitsOnSheet, APortraitShowsImageNameAndHealth)
{
    std::vector<PartyMemberView> members = {
        {7, "Portraits/Hero", "Bob [colour='FFFF0000']", 35.7f, 120.0f},
        {8, "Portraits/Unknown", "Ann", 0.0f, 0.0f},
    };
    portraits.update(members, 0);
    const CEGUI::Window* image = widgetregistry::get("PartyMemberImage0");
    auto* bar = static_cast<CEGUI::ProgressBar*>(widgetregistry::get("PartyMemberHealthBar0"));
    EXPECT_EQ("Portraits/Hero", image->getProperty("Image"));
    EXPECT_EQ("Bob \\[colour='FFFF0000']", image->getTooltipText());
    EXPECT_NEAR(35.7f / 120.0f, bar->getProgress(), 1e-6f);
    // The tooltip drops the fraction: 35.7 shows as 35, not 36.
    EXPECT_EQ("35/120", bar->getTooltipText());

    EXPECT_EQ("", widgetregistry::get("PartyMemberImage1")->getProperty("Image"));
    auto* empty = static_cast<CEGUI::ProgressBar*>(widgetregistry::get("PartyMemberHealthBar1"));
    // A maximum of 0 still yields a progress of 0.
    EXPECT_EQ(0.0f, empty->getProgress());
    EXPECT_EQ("0/0", empty->getTooltipText());
}
} // namespace
