#include "previewaction.h"

#include "creature.h"
#include "random.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
/// A creature owning the abilities, with its attack speed.
class Character : public Creature
{
public:
    Character(const std::vector<std::string>& abilities, short attackSpeed) : Creature(0)
    {
        m_type = "PLAYER";
        m_subtype = "tester";
        for (const std::string& ability : abilities)
            m_baseAttributes.m_abilities[ability] = CreatureAbility();
        m_baseAttributes.m_attackSpeed = attackSpeed;
        recalcAttributes();
    }
};

/// The ability table of the test: idling, the excluded actions, attacks of every kind and a passive.
class PreviewActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* xml : {
                 "<Ability type=\"noaction\" time=\"200\"/>",
                 "<Ability type=\"walk\" base_ability=\"walk\" time=\"1\"/>",
                 "<Ability type=\"die\" time=\"500\"/>",
                 "<Ability type=\"speak\" time=\"100\"/>",
                 "<Ability type=\"attack\" base_ability=\"attack\" target_type=\"melee\" time=\"1\"/>",
                 "<Ability type=\"bash\" base_ability=\"attack\" target_type=\"melee\" time=\"1\"/>",
                 "<Ability type=\"aimed_shot\" base_ability=\"range_attack\" target_type=\"ranged\" time=\"2\"/>",
                 "<Ability type=\"smite\" base_ability=\"holy_attack\" target_type=\"melee\" time=\"1\"/>",
                 "<Ability type=\"magic_attack\" target_type=\"ranged\" time=\"1\"/>",
                 "<Ability type=\"war_cry\" target_type=\"self\" time=\"700\"/>",
                 "<Ability type=\"steadfast\" target_type=\"passive\" time=\"50\"/>",
             })
        {
            TiXmlDocument doc;
            doc.Parse(xml);
            Action::loadAbility(doc.RootElement());
        }
    }

    void TearDown() override { Action::clearAbilityData(); }

    /// Steps of the ms each until the preview chose n times; the chosen types and times.
    static std::vector<std::pair<std::string, float>> choices(PreviewAction& preview, Creature& character, int n)
    {
        std::vector<std::pair<std::string, float>> chosen;
        while (static_cast<int>(chosen.size()) < n)
        {
            const Action before = preview.getAction();
            preview.step(character, before.m_time + 1, nullptr);
            chosen.emplace_back(preview.getAction().m_type, preview.getAction().m_time);
        }
        return chosen;
    }
};
} // namespace

TEST_F(PreviewActionTest, AttacksRunAtTheAttackSpeedAndEveryActionLastsLonger)
{
    struct Case
    {
        const char* action;
        float time;
        short attackSpeed;
        float expected;
    };
    const Case cases[] = {
        {"bash", 1, 1500, 1000000.0f / 1500 * 1.3f},
        {"bash", 1, 8000, 260},        // attack speeds above 5000 count as 5000
        {"aimed_shot", 2, 1000, 2600}, // a ranged attack
        {"smite", 1, 2000, 650},       // a holy attack
        {"magic_attack", 1, 4000, 325},
        {"war_cry", 700, 1500, 910},  // no attack: only longer
        {"unknown", 100, 1500, 130},  // no entry in the table
        {"bash", 1, 0, 1.3f},         // without attack speed it is not slowed to nothing
        {"noaction", 200, 1500, 260}, // an idle chosen at random
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PreviewAction::previewTime(c.action, c.time, c.attackSpeed), c.expected) << c.action;
}

TEST_F(PreviewActionTest, AnAbilityIsFollowedByThePlainIdleAndEachAbilityIsEquallyLikely)
{
    Character character({"noaction", "walk", "die", "speak", "attack", "bash", "war_cry", "steadfast"}, 1000);
    Random::srand(7);
    PreviewAction preview;
    EXPECT_EQ(preview.getAction().m_type, "noaction");
    EXPECT_EQ(preview.getAction().m_time, 2000);
    std::map<std::string, int> counts;
    std::string previous = "noaction";
    for (const auto& [type, time] : choices(preview, character, 6000))
    {
        if (previous != "noaction")
        {
            EXPECT_EQ(type, "noaction");
            EXPECT_EQ(time, 200);
        }
        else
            ++counts[type];
        previous = type;
    }
    // Only the abilities that are neither excluded nor passive, each about as often; the idle as often as all.
    EXPECT_EQ(counts.size(), 4u);
    const int abilities = counts["attack"] + counts["bash"] + counts["war_cry"];
    EXPECT_NEAR(counts["noaction"], abilities, abilities * 0.15);
    for (const char* ability : {"attack", "bash", "war_cry"})
        EXPECT_NEAR(counts[ability], abilities / 3.0, abilities / 3.0 * 0.2) << ability;
}

TEST_F(PreviewActionTest, ACharacterWithoutPlayableAbilitiesAlwaysIdles)
{
    Character character({"noaction", "walk", "die", "speak", "steadfast"}, 1500);
    Random::srand(11);
    PreviewAction preview;
    for (const auto& [type, time] : choices(preview, character, 50))
    {
        EXPECT_EQ(type, "noaction");
        EXPECT_FLOAT_EQ(time, 260);
    }
}

TEST_F(PreviewActionTest, AStepShowsThePreviewActionAndLeavesTheCharactersOwn)
{
    // Without "noaction" of its own the idle lasts 0 ms: the fraction stays 0.
    Character character({"bash"}, 1500);
    Action own("walk");
    own.m_time = 10;
    own.m_elapsedTime = 4;
    character.getAction() = own;
    Random::srand(3);
    PreviewAction preview;
    std::vector<std::pair<std::string, float>> shown;
    const auto show = [&shown](const std::string& name, float fraction) { shown.emplace_back(name, fraction); };
    const float steps[] = {500, 1600, 0, 1, 300, 700, 0.5f, 2000, 1, 1, 900, 16, 16, 16};
    for (int round = 0; round < 20; ++round)
    {
        for (float ms : steps)
        {
            preview.step(character, ms, show);
            EXPECT_EQ(character.getAction().m_type, "walk");
            EXPECT_EQ(character.getAction().m_time, 10);
            EXPECT_EQ(character.getAction().m_elapsedTime, 4);
        }
    }
    bool bashed = false;
    for (const auto& [name, fraction] : shown)
    {
        EXPECT_TRUE(name == "noaction" || name == "bash") << name;
        EXPECT_TRUE(std::isfinite(fraction));
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LE(fraction, 1.0f);
        bashed |= name == "bash";
    }
    EXPECT_TRUE(bashed);
    // The first step is a quarter of the first idle of 2000 ms.
    EXPECT_EQ(shown[0].first, "noaction");
    EXPECT_FLOAT_EQ(shown[0].second, 0.25f);
}
