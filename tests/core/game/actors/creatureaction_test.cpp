/*
 * Checks how a creature turns its command into an action and carries it out. The cases cover how
 * attack speed sets an attack's duration, how a running timer sends an ability back to its base
 * ability, when a ranged ability starts at once and when the creature walks first, which creature
 * a party ability reaches, how an action missing from the table is dropped, how a charge builds up
 * speed, and how blindness scatters an aim. The fixture spawns one PLAYER creature at (20, 20)
 * with five abilities. Each case writes its action, command or attributes directly, then calls
 * initAction, calcAction, performAction or the region's update, and reads the outcome from the
 * action, command, timers and other creatures. Cases in one test share that creature, so each loop
 * resets what the previous case left behind.
 */
#include "creature.h"
#include "creaturetestutil.h"
#include "fraction.h"

#include <cmath>
#include <memory>

using namespace creaturetest;

namespace
{
// Fixed ids leave the World's id counter to the objects the game makes.
constexpr int ACTOR_ID = 400000;
constexpr int ALLY_ID = 400001;
constexpr int ENEMY_ID = 400002;

class CreatureActionTest : public CreatureFixture
{
protected:
    void SetUp() override
    {
        CreatureFixture::SetUp();
        addBasicAbilities();
        // With time 2 the fireball lasts twice as long as an attack: at attack speed 2000 the
        // tests expect 1000 ms against the attack's 500. Its timer 1 is set to 3000 when it
        // starts, and while that timer runs the base ability "attack" is used instead.
        addAbility("<Ability type=\"fireball\" target_type=\"ranged\" base_ability=\"attack\" time=\"2\" "
                   "timer_nr=\"1\" timer_value=\"3000\"/>");
        // The party ability applies the flamesword modifier to whichever creature it reaches. The
        // party test uses up its 1000 ms in full with one performAction call.
        addAbility("<Ability type=\"bless\" target_type=\"party\" time=\"1000\" critical_percent=\"0.5\">"
                   "<Effect><CppImplementation type=\"basemod_at_target\"/></Effect>"
                   "<BaseAttributesMod><CppImplementation type=\"flamesword\"/></BaseAttributesMod></Ability>");
        // Fraction 1 is shared with the PLAYER ally spawned later, unlike the HOSTILE_TO_ALL
        // monsters.
        m_actor = spawn(ACTOR_ID, "PLAYER", 1, 20, 20);
        giveAbilities(m_actor, {"noaction", "walk", "attack", "fireball", "bless"});
    }

    void TearDown() override
    {
        // ObjectFactory::cleanup runs before the fixture's own teardown; the missile test
        // registers a projectile kind with ObjectFactory.
        ObjectFactory::cleanup();
        CreatureFixture::TearDown();
    }

    // Replaces the whole action, so nothing from an earlier case stays. initAction then settles
    // it: it may change the type, as the timer test shows, and it sets the duration, the timers
    // and the facing.
    void start(const std::string& action, float goalX, float goalY)
    {
        m_actor->getAction() = Action(action);
        m_actor->getAction().m_goalX = goalX;
        m_actor->getAction().m_goalY = goalY;
        m_actor->initAction();
    }

    TestCreature* m_actor = nullptr;
};
} // namespace

// The attack lasts 1000000 / attack speed ms, e.g. 2000 gives 500. Speeds from 5000 up stay at
// 200, and 0 gives 1000000, the figure a speed of 1 would give.
TEST_F(CreatureActionTest, AttackSpeedScalesTheAttackDuration)
{
    const struct
    {
        short attackSpeed;
        float time;
    } cases[] = {{1000, 1000}, {2000, 500}, {5000, 200}, {8000, 200}, {0, 1000000}};
    for (const auto& c : cases)
    {
        m_actor->getBaseAttrMod().m_attackSpeed = c.attackSpeed;
        start("attack", 25, 20);
        EXPECT_EQ("attack", m_actor->getAction().m_type);
        EXPECT_FLOAT_EQ(c.time, m_actor->getAction().m_time) << c.attackSpeed;
    }
    // The goal (25, 20) lies straight along +x from (20, 20), so the creature ends facing angle 0.
    EXPECT_FLOAT_EQ(0.0f, m_actor->getAngle());
}

TEST_F(CreatureActionTest, AnAbilityWhoseTimerRunsFallsBackToItsBaseAbility)
{
    m_actor->getBaseAttrMod().m_attackSpeed = 2000;
    start("fireball", 20, 25);
    EXPECT_EQ("fireball", m_actor->getAction().m_type);
    EXPECT_FLOAT_EQ(1000.0f, m_actor->getAction().m_time);
    // Timer 1 is stored at index 0, and getTimerPercent(1) reports it full.
    EXPECT_FLOAT_EQ(3000.0f, m_actor->getTimers()[0]);
    EXPECT_FLOAT_EQ(1.0f, m_actor->getTimerPercent(1));

    // The second start comes while timer 1 still holds 3000, so the fireball becomes a plain
    // attack of 500 ms and the timer is not restarted.
    start("fireball", 20, 25);
    EXPECT_EQ("attack", m_actor->getAction().m_type);
    EXPECT_FLOAT_EQ(500.0f, m_actor->getAction().m_time);
    EXPECT_FLOAT_EQ(3000.0f, m_actor->getTimers()[0]);
}

TEST_F(CreatureActionTest, RangedAbilitiesStartWhereverTheTargetIsUnlessTheCreatureIsBerserk)
{
    // Within the reach of a berserk's search, beyond that of a melee attack.
    spawn(ENEMY_ID, "MONSTER", Fraction::HOSTILE_TO_ALL, 26, 20);
    // The fireball command starts at once. The attack command walks first. Berserk makes the
    // fireball command walk too. In every case the goal object stays the enemy.
    const struct
    {
        const char* command;
        bool berserk;
        const char* action;
    } cases[] = {{"fireball", false, "fireball"}, {"attack", false, "walk"}, {"fireball", true, "walk"}};
    for (const auto& c : cases)
    {
        // The berserk timer is cleared at the top of each case, because the berserk case sets it
        // and it would otherwise carry into a later case.
        m_actor->getDynAttr().m_statusTimer[STATUS_BERSERK] = 0;
        m_actor->getAction() = Action("noaction");
        m_actor->getCommand().clear();
        m_actor->getCommand().m_type = c.command;
        m_actor->getCommand().m_goalObjectId = ENEMY_ID;
        if (c.berserk)
            m_actor->getDynAttr().m_statusTimer[STATUS_BERSERK] = 5000;
        // The action was reset to noaction, so calcAction derives the new action from the command
        // alone.
        m_actor->calcAction();
        EXPECT_EQ(c.action, m_actor->getAction().m_type) << c.command << c.berserk;
        EXPECT_EQ(ENEMY_ID, m_actor->getAction().m_goalObjectId);
    }
}

TEST_F(CreatureActionTest, AMissileAtATargetBehindSomethingFixedWalksOnUntilItsWayIsFree)
{
    addAbility("<Ability type=\"shot\" target_type=\"ranged\" base_ability=\"shot\" time=\"1\" "
               "critical_percent=\"0.5\"><Effect><CppImplementation type=\"proj_fly_at_target\"/></Effect>"
               "<Damage><CppImplementation type=\"attack\"/></Damage>"
               "<Projectile type=\"arrow\" speed=\"15000\"/></Ability>");
    // The arrow's projectile kind carries dmg_at_target, so an arrow that arrives hurts what it
    // strikes; the wall scenario below checks this through the enemy's health.
    ProjectileData arrow = worldtest::projectileKind("arrow", "fly", 1000);
    arrow.m_effects.push_back("dmg_at_target");
    ObjectFactory::registerProjectile("arrow", new ProjectileData(arrow));
    giveAbilities(m_actor, {"shot"});
    TestCreature* enemy = spawn(ENEMY_ID, "MONSTER", Fraction::HOSTILE_TO_ALL, 30, 20);
    constexpr int IN_THE_WAY = 400003;
    // The arrow is aimed from (20, 20) at (30, 20) with range 12. An obstacle of radius 0.4 on
    // that line makes the creature walk first. One 1.5 off the line does not, nor does a hostile
    // monster in between. A shot at a point ignores the obstacle, and so does a fireball, which
    // lands where the enemy is.
    const struct
    {
        const char* what;
        const char* command;
        int goalObject;
        const char* standing; // the type of what stands at (x, y), if anything
        float x, y;
        const char* action;
    } cases[] = {
        {"nothing between", "shot", ENEMY_ID, nullptr, 0, 0, "shot"},
        {"a tree just ahead", "shot", ENEMY_ID, "FIXED_OBJECT", 21.1f, 20.1f, "walk"},
        {"a tree halfway", "shot", ENEMY_ID, "FIXED_OBJECT", 25, 20, "walk"},
        {"a tree beside the way", "shot", ENEMY_ID, "FIXED_OBJECT", 25, 21.5f, "shot"},
        {"another enemy between, whom the missile hits", "shot", ENEMY_ID, "MONSTER", 25, 20, "shot"},
        {"a shot at a point, not at the enemy", "shot", 0, "FIXED_OBJECT", 25, 20, "shot"},
        {"a spell that strikes where the enemy is", "fireball", ENEMY_ID, "FIXED_OBJECT", 25, 20, "fireball"},
    };
    for (const auto& c : cases)
    {
        if (c.standing != nullptr)
        {
            // Each case places at most one obstacle, always under the id IN_THE_WAY, so the
            // cleanup at the end of the loop knows where to find it.
            auto* thing = new worldtest::TestObject(IN_THE_WAY, c.standing, 0.4f);
            thing->setFraction(Fraction::HOSTILE_TO_ALL);
            ASSERT_TRUE(m_region->insertObject(thing, c.x, c.y)) << c.what;
        }
        m_actor->getAction() = Action("noaction");
        m_actor->getCommand().clear();
        m_actor->getCommand().m_type = c.command;
        m_actor->getCommand().m_goalX = 30;
        m_actor->getCommand().m_goalY = 20;
        m_actor->getCommand().m_goalObjectId = c.goalObject;
        m_actor->getCommand().m_range = 12;
        m_actor->calcAction();
        EXPECT_EQ(c.action, m_actor->getAction().m_type) << c.what;
        // The action keeps the command's goal object, which is 0 for the shot at a point.
        EXPECT_EQ(c.goalObject, m_actor->getAction().m_goalObjectId) << c.what;
        // Takes the obstacle out of the region and frees it through the unique_ptr, so the next
        // case starts with the way clear.
        std::unique_ptr<WorldObject> thing(m_region->getObject(IN_THE_WAY));
        m_region->removeObject(thing.get());
    }

    // Behind a wall the walk leads round its end, and the missile from there reaches the enemy.
    m_actor->getBaseAttr().m_walkSpeed = 2000;
    // Together with the walk speed set just above, these let the walk round the wall and the shot
    // fit within the 200 frames below.
    m_actor->getBaseAttr().m_attackSpeed = 1000;
    m_actor->getBaseAttr().m_strength = 100;
    m_actor->recalcAttributes();
    // The wall is a 0.5 by 3 rectangle at (23, 20) across the straight line to the enemy. To shoot
    // past it the creature must leave that line by more than 3 in y, which the last check expects.
    ASSERT_TRUE(m_region->insertObject((new worldtest::TestObject(IN_THE_WAY, "FIXED_OBJECT"))->rect(0.5f, 3), 23, 20));
    m_actor->getAction() = Action("noaction");
    m_actor->getCommand().clear();
    // The shot goes in as the next command, so the creature takes it up by itself during the
    // region's updates, not through a direct calcAction.
    Command& shot = m_actor->getNextCommand();
    shot.m_type = "shot";
    shot.m_goalX = 30;
    shot.m_goalY = 20;
    shot.m_goalObjectId = ENEMY_ID;
    shot.m_range = 12;
    // Runs at most 200 frames of 50 ms, 10 s in all, and stops as soon as the enemy loses health.
    for (int frame = 0; frame < 200 && enemy->getDynAttr().m_health == 100; ++frame)
        m_region->update(50);
    EXPECT_LT(enemy->getDynAttr().m_health, 100.0f);
    EXPECT_GT(std::fabs(m_actor->getPosition().m_y - 20), 3.0f) << "stands at " << m_actor->getPosition().m_y;
}

TEST_F(CreatureActionTest, APartyAbilityReachesTheAllyNearestItsGoalElseTheCaster)
{
    // The goal (30, 30) lies 1 from an ally at x 31 and 20 from an ally at x 50. Only the near
    // ally is blessed; otherwise the blessing falls on the caster.
    const struct
    {
        float allyX;
        bool allyBlessed;
    } cases[] = {{50, false}, {31, true}};
    for (const auto& c : cases)
    {
        TestCreature* ally = spawn(ALLY_ID, "PLAYER", 1, c.allyX, 30);
        // Clears the flags and rebuilds, so the flamesword from the previous case is not mistaken
        // for this case's blessing.
        m_actor->getBaseAttr().m_specialFlags = 0;
        m_actor->recalcAttributes();
        m_actor->getCommand().clear();
        m_actor->getCommand().m_type = "bless";
        start("bless", 30, 30);
        float dt = 1000;
        // Passing the whole 1000 ms of the action lets it finish within one call; dt comes back as
        // 0 because all of it is used.
        m_actor->performAction(dt);
        EXPECT_FLOAT_EQ(0.0f, dt);
        bool actorBlessed = m_actor->getBaseAttrMod().m_specialFlags & BaseAttributes::FLAMESWORD;
        bool allyBlessed = ally->getBaseAttrMod().m_specialFlags & BaseAttributes::FLAMESWORD;
        EXPECT_EQ(c.allyBlessed, allyBlessed) << c.allyX;
        EXPECT_EQ(!c.allyBlessed, actorBlessed) << c.allyX;
        EXPECT_EQ("noaction", m_actor->getAction().m_type);
        EXPECT_EQ("noaction", m_actor->getCommand().m_type);
        // Deleting the ally frees its id for the next case's spawn.
        m_region->deleteObject(ALLY_ID);
    }
}

TEST_F(CreatureActionTest, AnActionMissingFromTheTableIsDroppedWithAnError)
{
    m_actor->getAction() = Action("unknown");
    m_actor->getAction().m_time = 500;
    m_actor->getCommand().m_type = "unknown";
    LogCapture log;
    float dt = 100;
    // On the first performAction, an action type with no entry in the ability table is logged as
    // an error, and both action and command fall back to noaction.
    m_actor->performAction(dt);
    EXPECT_TRUE(log.contains("action information missing for action unknown"));
    EXPECT_EQ("noaction", m_actor->getAction().m_type);
    EXPECT_EQ("noaction", m_actor->getCommand().m_type);
}

TEST_F(CreatureActionTest, AChargeBuildsUpSpeedTowardsItsLimit)
{
    addAbility("<Ability type=\"charge\" target_type=\"melee\" base_ability=\"walk\"/>");
    addAbility("<Ability type=\"storm_charge\" target_type=\"melee\" base_ability=\"walk\"/>");
    // Each calcAction on the same command raises its speed factor: 3 first, then 3.5 for charge or
    // 4 for storm_charge. After 60 more calls it settles at 1.4 / 0.3, about 4.67, for charge and
    // at 8 for storm_charge. The command is cleared only between abilities, so the factor builds
    // up across calls.
    const struct
    {
        const char* ability;
        float second;
        float limit;
    } cases[] = {{"charge", 3.5f, 1.4f / 0.3f}, {"storm_charge", 4.0f, 8.0f}};
    for (const auto& c : cases)
    {
        // Speed and command are reset for each ability, so the second ability builds up from the
        // start.
        m_actor->setSpeed(Vector(0, 0));
        m_actor->getCommand().clear();
        m_actor->getCommand().m_type = c.ability;
        m_actor->getCommand().m_goalX = 20;
        m_actor->getCommand().m_goalY = 40;
        float expected[] = {3.0f, c.second};
        for (float factor : expected)
        {
            m_actor->getAction() = Action("noaction");
            m_actor->calcAction();
            EXPECT_EQ("walk", m_actor->getAction().m_type) << c.ability;
            EXPECT_FLOAT_EQ(factor, m_actor->getCommand().m_speedFactor) << c.ability;
            // The goal lies straight along +y, so all the speed is along y, and the expected value
            // there is the square root of the factor.
            EXPECT_NEAR(std::sqrt(factor), m_actor->getSpeed().m_y, 1e-5) << c.ability;
        }
        for (int i = 0; i < 60; ++i)
        {
            m_actor->getAction() = Action("noaction");
            m_actor->calcAction();
        }
        EXPECT_NEAR(c.limit, m_actor->getCommand().m_speedFactor, 1e-3) << c.ability;
    }
}

TEST_F(CreatureActionTest, ABlindCreaturesAimScattersAndDropsItsTarget)
{
    TestCreature* enemy = spawn(ENEMY_ID, "MONSTER", Fraction::HOSTILE_TO_ALL, 24, 20);
    m_actor->getBaseAttr().m_strength = 100;
    m_actor->recalcAttributes();
    // The enemy stands 4 units away along +x. A creature that is not blind keeps its target and
    // hits. A blind one drops the target id to 0, and whether its scattered aim still hits depends
    // on the case's random draws.
    const struct
    {
        bool blind;
        std::function<bool(const std::vector<int>&)> rolls;
        bool hit;
    } cases[] = {
        {false, [](const std::vector<int>&) { return true; }, true},
        // The aim moves about 2 units sideways: past the enemy.
        {true, [](const std::vector<int>& r) { return std::abs(r[0] - 16383) < 300 && r[1] < 300; }, false},
        // The aim moves about 2 units further along the line: through the enemy.
        {true, [](const std::vector<int>& r) { return r[0] < 300 && std::abs(r[1] - 16383) < 300; }, true},
    };
    for (const auto& c : cases)
    {
        enemy->getDynAttr().m_health = 100;
        // A timer of 5000 makes the creature blind for this case; 0 clears what the previous case
        // set.
        m_actor->getDynAttr().m_statusTimer[STATUS_BLIND] = c.blind ? 5000 : 0;
        m_actor->getCommand().clear();
        m_actor->getCommand().m_type = "attack";
        m_actor->getCommand().m_goalObjectId = ENEMY_ID;
        m_actor->getAction() = Action("attack");
        m_actor->getAction().m_goalX = 24;
        m_actor->getAction().m_goalY = 20;
        m_actor->getAction().m_goalObjectId = ENEMY_ID;
        m_actor->getAction().m_time = 1000;
        // The action is set up by hand, not through initAction, so its damage record is filled
        // here for the blow to deal.
        m_actor->calcDamage("attack", m_actor->getDamage());
        // The case's condition on the first two random draws is passed to seedWhere before the
        // action runs, to set where the scattered aim falls.
        seedWhere(c.rolls);
        float dt = 600;
        // 600 of the action's 1000 ms are enough to reach the moment the blow lands, as the hit in
        // the case without blindness shows.
        m_actor->performAction(dt);
        EXPECT_EQ(c.blind ? 0 : ENEMY_ID, m_actor->getAction().m_goalObjectId) << c.blind;
        EXPECT_EQ(c.hit, enemy->getDynAttr().m_health < 100) << c.blind << c.hit;
    }
}
