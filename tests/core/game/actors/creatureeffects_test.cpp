/*
 * Checks the effects an ability runs at its critical moment. The cases cover fans of arrows, the
 * kind an arrow takes from the arrow flags, where a flying shot starts and how fast it flies, area
 * effects that pick creatures by relation, the battle cry, the monster slayer's reward, scaring,
 * the hammer bash, and effect names resolved when an ability file loads. The fixture registers
 * four projectile kinds and spawns a PLAYER caster of strength 100 at (20, 20). strike gives the
 * caster an ability, fills its damage record and calls performActionCritPart straight away, so no
 * action timing is involved. Effects act on creatures spawned around the caster, and the tests
 * then read their health, attributes and commands, or the region's projectiles.
 */
#include "creature.h"
#include "creaturetestutil.h"
#include "fraction.h"
#include "logcapture.h"
#include "tempfolder.h"

#include <cmath>

using namespace creaturetest;

namespace
{
// Fixed ids leave the World's id counter to the projectiles the effects make.
constexpr int CASTER = 300000;
constexpr int ALLY = 300001;
constexpr int ENEMY = 300002;
constexpr int FAR_ENEMY = 300003;

class CreatureEffectsTest : public CreatureFixture
{
protected:
    void SetUp() override
    {
        CreatureFixture::SetUp();
        // The arrow kinds and the fireball are registered before any ability makes a projectile of
        // them.
        for (const char* kind : {"arrow", "wind_arrow", "ice_arrow", "fireball"})
            worldtest::registerProjectileKind(kind, "fly", 1000);
        m_caster = spawn(CASTER, "PLAYER", 1, 20, 20);
        m_caster->getBaseAttr().m_strength = 100;
        // Strength 100 is set on the base and rebuilt before any test, so every strike works from
        // the same caster.
        m_caster->recalcAttributes();
    }

    void TearDown() override
    {
        ObjectFactory::cleanup();
        CreatureFixture::TearDown();
    }

    /// The caster's action becomes the ability with its damage; then its critical moment.
    void strike(const std::string& ability, float goalX, float goalY, WorldObject* target = nullptr)
    {
        // Giving the ability on each strike lets one caster use the abilities that different tests
        // add.
        giveAbilities(m_caster, {ability});
        m_caster->getAction().m_type = ability;
        // The damage record is the caster's own, so effects read it and may change it, as the bash
        // test's multiplier shows.
        m_caster->calcDamage(ability, m_caster->getDamage());
        m_caster->performActionCritPart(goalX, goalY, target);
    }

    std::vector<Projectile*> projectiles() const
    {
        // Copies the region's projectiles into a new list on each call; the fan test takes the
        // newly made ones to follow the earlier ones in it.
        std::vector<Projectile*> result;
        for (const auto& entry : m_region->getProjectiles())
            result.push_back(entry.second.get());
        return result;
    }

    TestCreature* m_caster = nullptr;
};
} // namespace

TEST_F(CreatureEffectsTest, FanAbilitiesSpreadArrowsAroundTheAimAtAFixedSpeed)
{
    addAbility("<Ability type=\"multi\" target_type=\"ranged\" radius=\"1\"><Effect>"
               "<CppImplementation type=\"multishot\"/></Effect><Projectile type=\"arrow\"/></Ability>");
    addAbility("<Ability type=\"volley\" target_type=\"ranged\" radius=\"1\"><Effect>"
               "<CppImplementation type=\"volley_shot\"/></Effect><Projectile type=\"arrow\"/></Ability>");
    // Multi fires 5 arrows 0.15 apart and volley fires 7 arrows 0.1 apart, centred on the aim.
    // Arrow k leans a = step * (k - count / 2): multi's first arrow is at -0.3 and its last at
    // 0.3. The integer count / 2 puts the middle arrow on the aim.
    const struct
    {
        const char* ability;
        int count;
        float step;
    } cases[] = {{"multi", 5, 0.15f}, {"volley", 7, 0.1f}};
    for (const auto& c : cases)
    {
        size_t before = projectiles().size();
        strike(c.ability, 30, 20);
        std::vector<Projectile*> shots = projectiles();
        ASSERT_EQ(before + c.count, shots.size()) << c.ability;
        for (int k = 0; k < c.count; ++k)
        {
            Projectile* shot = shots[before + k];
            float a = c.step * (k - c.count / 2);
            // The aim is along +x, so the normalized direction (1, -a) is each arrow's heading.
            Vector v(1, -a);
            v.normalize();
            // Every arrow flies at 0.0125, that is 1 / 80, whatever its heading, so its y speed is
            // the heading's y over 80. It starts 1.05 along its heading from the caster, and none
            // has a goal object.
            EXPECT_NEAR(0.0125f, shot->getSpeed().getLength(), 1e-6) << c.ability << k;
            EXPECT_NEAR(v.m_y / 80, shot->getSpeed().m_y, 1e-6) << c.ability << k;
            EXPECT_NEAR(20 + v.m_x * 1.05f, shot->getPosition().m_x, 1e-5) << c.ability << k;
            EXPECT_EQ(0, shot->getGoalObject());
        }
    }
}

TEST_F(CreatureEffectsTest, ArrowsTakeTheKindOfTheArrowFlagsAndOtherProjectilesKeepTheirs)
{
    addAbility("<Ability type=\"shoot\" target_type=\"ranged\"><Effect><CppImplementation type=\"proj_at_self\"/>"
               "</Effect><Projectile type=\"arrow\"/></Ability>");
    addAbility("<Ability type=\"cast\" target_type=\"ranged\"><Effect><CppImplementation type=\"proj_at_self\"/>"
               "</Effect><Projectile type=\"fireball\"/></Ability>");
    // Ice arrows give ice_arrow and wind arrows give wind_arrow; with both flags the wind kind
    // wins. A projectile that is not an arrow, here the fireball, keeps its kind whatever the
    // flags. proj_at_self starts it at the caster's position.
    const struct
    {
        const char* ability;
        unsigned int flags;
        const char* kind;
    } cases[] = {
        {"shoot", 0, "arrow"},
        {"shoot", BaseAttributes::ICE_ARROWS, "ice_arrow"},
        {"shoot", BaseAttributes::WIND_ARROWS, "wind_arrow"},
        {"shoot", BaseAttributes::WIND_ARROWS | BaseAttributes::ICE_ARROWS, "wind_arrow"},
        {"cast", BaseAttributes::WIND_ARROWS | BaseAttributes::ICE_ARROWS, "fireball"},
    };
    for (const auto& c : cases)
    {
        m_caster->getBaseAttr().m_specialFlags = c.flags;
        size_t before = projectiles().size();
        strike(c.ability, 30, 20);
        ASSERT_EQ(before + 1, projectiles().size());
        EXPECT_EQ(c.kind, projectiles().back()->getSubtype()) << c.flags;
        EXPECT_EQ(Vector(20, 20), projectiles().back()->getPosition());
    }
}

TEST_F(CreatureEffectsTest, AFlyingShotStartsAheadByTheRadiusOfTheCommandAndFliesAtTheAbilitysSpeed)
{
    addAbility("<Ability type=\"bolt\" target_type=\"ranged\" radius=\"-1\"><Effect>"
               "<CppImplementation type=\"proj_fly_at_target\"/></Effect>"
               "<Projectile type=\"fireball\" speed=\"10000\" counter=\"3\"/></Ability>");
    // The command's range 2 puts the bolt 1.05 * 2.5 ahead of the caster on the line to the enemy,
    // at y 22.625. The ability's speed 10000 shows as 0.01 along y. Unlike a fan arrow, the bolt
    // keeps the target as its goal object, and it takes the counter 3 from its Projectile element.
    TestCreature* enemy = spawn(ENEMY, "MONSTER", Fraction::HOSTILE_TO_ALL, 20, 30);
    m_caster->getCommand().m_range = 2;
    strike("bolt", 20, 30, enemy);
    ASSERT_EQ(1u, projectiles().size());
    Projectile* bolt = projectiles().front();
    EXPECT_NEAR(20 + 1.05f * 2.5f, bolt->getPosition().m_y, 1e-5);
    EXPECT_NEAR(0.01f, bolt->getSpeed().m_y, 1e-7);
    EXPECT_EQ(ENEMY, bolt->getGoalObject());
    EXPECT_EQ(3, bolt->getCounter());
}

TEST_F(CreatureEffectsTest, AreaEffectsChooseTheirCreaturesByRelation)
{
    addAbility("<Ability type=\"quake\" target_type=\"self\" radius=\"3\"><Effect>"
               "<CppImplementation type=\"dmg_at_enemies_in_radius\"/></Effect>"
               "<Damage><CppImplementation type=\"attack\"/></Damage></Ability>");
    addAbility("<Ability type=\"rally\" target_type=\"self\" radius=\"3\"><Effect>"
               "<CppImplementation type=\"basemod_at_allies_in_radius\"/></Effect>"
               "<BaseAttributesMod><CppImplementation type=\"flamesword\"/></BaseAttributesMod></Ability>");
    // The ally and the enemy stand 2 from the caster, inside radius 3; the far enemy is about 14
    // away.
    TestCreature* ally = spawn(ALLY, "PLAYER", 1, 22, 20);
    TestCreature* enemy = spawn(ENEMY, "MONSTER", Fraction::HOSTILE_TO_ALL, 20, 22);
    TestCreature* farEnemy = spawn(FAR_ENEMY, "MONSTER", Fraction::HOSTILE_TO_ALL, 30, 30);

    // The quake hurts only hostile creatures in range: the enemy loses health, while the caster,
    // ally and far enemy keep 100.
    strike("quake", 20, 20);
    EXPECT_LT(enemy->getDynAttr().m_health, 100.0f);
    for (TestCreature* untouched : {m_caster, ally, farEnemy})
        EXPECT_FLOAT_EQ(100.0f, untouched->getDynAttr().m_health) << untouched->getId();

    // The rally gives flamesword to the caster and the ally in range, and to neither enemy.
    strike("rally", 20, 20);
    for (TestCreature* creature : {m_caster, ally, enemy, farEnemy})
    {
        bool flamesword = creature->getBaseAttrMod().m_specialFlags & BaseAttributes::FLAMESWORD;
        EXPECT_EQ(creature == m_caster || creature == ally, flamesword) << creature->getId();
    }
}

TEST_F(CreatureEffectsTest, ABattleCryHalvesHostileSpeedsUntilItRunsOut)
{
    addAbility("<Ability type=\"battle_cry\" target_type=\"self\" radius=\"5\"><Effect>"
               "<CppImplementation type=\"battle_cry\"/></Effect></Ability>");
    // Walk speed 2001 shows the rounding: the enemy keeps 1001, so the amount taken away from 2001
    // comes out as 1000. The ally, a PLAYER of fraction 1 inside the radius, is not slowed.
    TestCreature* enemy = spawn(ENEMY, "MONSTER", Fraction::HOSTILE_TO_ALL, 22, 20);
    TestCreature* ally = spawn(ALLY, "PLAYER", 1, 20, 22);
    for (TestCreature* creature : {enemy, ally})
    {
        creature->getBaseAttr().m_walkSpeed = 2001;
        creature->getBaseAttr().m_attackSpeed = 1500;
        creature->recalcAttributes();
    }

    strike("battle_cry", 20, 20);
    EXPECT_EQ(1001, enemy->getBaseAttrMod().m_walkSpeed);
    EXPECT_EQ(750, enemy->getBaseAttrMod().m_attackSpeed);
    EXPECT_EQ(2001, ally->getBaseAttrMod().m_walkSpeed);

    // After 9999 ms the slowing still holds. One more ms, 10000 in all, ends it: both speeds are
    // restored and the list of timed modifiers is empty.
    enemy->update(9999);
    EXPECT_EQ(1001, enemy->getBaseAttrMod().m_walkSpeed);
    enemy->update(1);
    EXPECT_EQ(2001, enemy->getBaseAttrMod().m_walkSpeed);
    EXPECT_EQ(1500, enemy->getBaseAttrMod().m_attackSpeed);
    EXPECT_TRUE(enemy->getDynAttr().m_timedMods.empty());
}

TEST_F(CreatureEffectsTest, OnlyAKillBelowZeroHealthRewardsAMonsterSlayer)
{
    addAbility("<Ability type=\"finish\" target_type=\"melee\"/>");
    m_caster->getBaseAttr().m_attackSpeed = 1000;
    giveAbilities(m_caster, {"monster_slayer"});
    TestCreature* enemy = spawn(ENEMY, "MONSTER", Fraction::HOSTILE_TO_ALL, 21, 20);
    // Health 0 counts as no kill and leaves strength 100 and attack speed 1000. Health -1 rewards
    // strength +5 and attack speed +100. The cases run in order on the same caster, so the second
    // reward starts from unchanged figures.
    const struct
    {
        float health;
        short strength;
        short attackSpeed;
    } cases[] = {{0.0f, 100, 1000}, {-1.0f, 105, 1100}};
    for (const auto& c : cases)
    {
        enemy->getDynAttr().m_health = c.health;
        strike("finish", 21, 20, enemy);
        EXPECT_EQ(c.strength, m_caster->getBaseAttrMod().m_strength) << c.health;
        EXPECT_EQ(c.attackSpeed, m_caster->getBaseAttrMod().m_attackSpeed) << c.health;
    }
    // The reward is timed: after 10000 ms strength is back at 100.
    m_caster->update(10000);
    EXPECT_EQ(100, m_caster->getBaseAttrMod().m_strength);
}

TEST_F(CreatureEffectsTest, ScaredEnemiesMayFleeAsFarAsTheTauntOutweighsTheirWill)
{
    addAbility("<Ability type=\"scare\" target_type=\"self\" radius=\"5\"><Effect>"
               "<CppImplementation type=\"scare\"/></Effect></Ability>");
    // With taunt 10 and both draws low, a victim of willpower 10 flees 3 units and one of
    // willpower 3 flees 8. A high first draw, or a low first and a high second, makes the victim
    // stay. A flight is a single walk command with 5000 as its second value.
    const struct
    {
        std::function<bool(const std::vector<int>&)> rolls;
        short willpower;
        float flight;
    } cases[] = {
        {[](const std::vector<int>& r) { return r[0] < 16000 && r[1] < 16000; }, 10, 3.0f},
        {[](const std::vector<int>& r) { return r[0] < 16000 && r[1] < 16000; }, 3, 8.0f},
        {[](const std::vector<int>& r) { return r[0] > 17000; }, 10, 0.0f},
        {[](const std::vector<int>& r) { return r[0] < 16000 && r[1] > 17000; }, 10, 0.0f},
    };
    giveAbilities(m_caster, {"scare"});
    m_caster->getAction().m_type = "scare";
    // Each case spawns a new victim under its own id, counting up from ENEMY.
    int id = ENEMY;
    for (const auto& c : cases)
    {
        TestCreature* victim = spawn(id++, "MONSTER", Fraction::HOSTILE_TO_ALL, 22, 20);
        victim->getBaseAttrMod().m_willpower = c.willpower;
        m_caster->calcDamage("scare", m_caster->getDamage());
        // Taunt is set after calcDamage fills the record, so the fill cannot overwrite it.
        m_caster->getDamage().m_taunt = 10;
        seedWhere(c.rolls);
        m_caster->performActionCritPart(20, 20, nullptr);
        auto& commands = victim->getScriptCommands();
        if (c.flight == 0)
        {
            EXPECT_TRUE(commands.empty()) << c.willpower;
        }
        else
        {
            ASSERT_EQ(1u, commands.size()) << c.willpower;
            const Command& flee = commands.front().first;
            EXPECT_EQ("walk", flee.m_type);
            // The flight distance is measured from the walk's goal to where the victim stands.
            EXPECT_NEAR(c.flight, Vector(flee.m_goalX, flee.m_goalY).distanceTo(victim->getPosition()), 1e-4);
            EXPECT_FLOAT_EQ(5000.0f, commands.front().second);
        }
        m_region->deleteObject(victim->getId());
        delete victim;
    }
}

TEST_F(CreatureEffectsTest, AHammerBashHitsTheTargetInFullAndSplashesHalfAroundIt)
{
    addAbility("<Ability type=\"bash\" target_type=\"melee\"><Effect><CppImplementation type=\"dmg_at_target\"/>"
               "<CppImplementation type=\"hammer_bash\"/></Effect></Ability>");
    TestCreature* target = spawn(ENEMY, "MONSTER", Fraction::HOSTILE_TO_ALL, 21, 20);
    TestCreature* bystander = spawn(FAR_ENEMY, "MONSTER", Fraction::HOSTILE_TO_ALL, 21, 21.2f);
    TestCreature* ally = spawn(ALLY, "PLAYER", 1, 21, 18.8f);
    giveAbilities(m_caster, {"bash"});
    m_caster->getAction().m_type = "bash";
    // The bash deals 10: the target drops to 90, and the enemy 1.2 away from it drops to 95, half
    // the blow. The ally 1.2 away on the other side is spared. The splash leaves multiplier 0.5 on
    // the caster's record.
    Damage& d = m_caster->getDamage();
    m_caster->calcDamage("bash", d);
    // Setting both minimum and maximum to 10 removes the random spread, so exact health figures
    // can be checked.
    d.m_minDamage[DAMAGE_PHYSICAL] = d.m_maxDamage[DAMAGE_PHYSICAL] = 10;
    m_caster->performActionCritPart(21, 20, target);
    EXPECT_FLOAT_EQ(90.0f, target->getDynAttr().m_health);
    EXPECT_FLOAT_EQ(95.0f, bystander->getDynAttr().m_health);
    EXPECT_FLOAT_EQ(100.0f, ally->getDynAttr().m_health);
    EXPECT_FLOAT_EQ(0.5f, d.m_multiplier[DAMAGE_PHYSICAL]);
}

// The names of an ability file are resolved as it loads: a name without code gets one Warning that
// names the file, and does nothing when the ability is used.
TEST_F(CreatureEffectsTest, ANameWithoutCodeIsNamedOnceWhenTheFileLoads)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(
        "abilities.xml",
        "<Abilities>"
        "<Ability type=\"odd\" target_type=\"melee\"><Effect><CppImplementation type=\"no_such_effect\"/>"
        "<CppImplementation type=\"dmg_at_target\"/></Effect>"
        "<Damage><CppImplementation type=\"attack\"/></Damage></Ability>"
        "<Ability type=\"odder\" target_type=\"melee\"><Effect><CppImplementation type=\"no_such_effect\"/>"
        "</Effect><BaseAttributesMod><CppImplementation type=\"firesword\"/></BaseAttributesMod></Ability>"
        "</Abilities>"));
    const std::string file = folder / "abilities.xml";
    // Two abilities use the same unknown name, yet the load writes only one warning.
    LogCapture log(LOGLEVEL_WARNING);
    ASSERT_TRUE(Action::loadAbilityData(file));
    EXPECT_EQ(std::vector<std::string>{"[W] " + file + ": no built-in code is named \"no_such_effect\""}, log.lines());

    const AbilityInfo* odd = Action::getActionInfo("odd");
    ASSERT_NE(nullptr, odd);
    std::vector<std::pair<std::string, bool>> effects;
    // Collects each effect's name and whether it resolved to an index, in the file's order; the
    // unknown name stays in the list with a negative index.
    for (const CppCode& code : odd->m_effect.m_cppImplementation)
        effects.emplace_back(code.m_name, code.m_index >= 0);
    EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"no_such_effect", false}, {"dmg_at_target", true}}), effects);
    // The modifier name in odder resolves to the same index that findCode gives for it.
    EXPECT_EQ(Action::findCode(Action::BASE_MOD_CODE, "firesword").m_index,
              Action::getActionInfo("odder")->m_baseModImplementation.m_cppImplementation.front().m_index);

    // The known effect still strikes.
    TestCreature* enemy = spawn(ENEMY, "MONSTER", Fraction::HOSTILE_TO_ALL, 21, 20);
    // The odd ability still deals damage through dmg_at_target despite the unknown name before it.
    strike("odd", 21, 20, enemy);
    EXPECT_LT(enemy->getDynAttr().m_health, 100.0f);
}
