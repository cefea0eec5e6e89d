/*
 * Drives Creature::update and its helpers frame by frame: taking commands (scripted, cutscene,
 * berserk, confused), timing actions under status effects, damage over time on the half-second
 * tick, death, sliding on collisions, the region border and pathfinding. Walker gives each test
 * creature fixed speeds, strength and the basic abilities, so elapsed times, positions and damage
 * are predictable. run steps a region in 50 ms frames until a predicate holds. Tests in the
 * fixture region use their own id ranges so their objects never clash. wallScenario builds a
 * separate region from a fixed random seed and is run twice to show the result repeats exactly.
 */
#include "creature.h"
#include "creaturetestutil.h"
#include "fraction.h"
#include "pathfind.h"

#include <memory>
#include <sstream>

using namespace creaturetest;

namespace
{
/// A creature that walks 1 unit per 500 ms and attacks once per 500 ms.
class Walker : public TestCreature
{
public:
    Walker(int id, const std::string& type, float maxHealth = 100.0f) : TestCreature(id, type, maxHealth)
    {
        // Walk and attack speed set the movement and attack rate described above; strength and
        // range 1 make an attack hit a neighbour.
        m_baseAttributes.m_walkSpeed = 2000;
        m_baseAttributes.m_attackSpeed = 2000;
        m_baseAttributes.m_strength = 100;
        m_baseAttributes.m_attackRange = 1;
        // Each listed ability gets a default entry, so the creature may take these actions without
        // loading their XML.
        for (const char* name : {"noaction", "walk", "attack", "die", "dead"})
            m_baseAttributes.m_abilities[name] = CreatureAbility();
        // recalcAttributes must follow the writes, because update reads the modified attributes,
        // not the base ones.
        recalcAttributes();
        // Spawning raises net events; clearing them lets tests see only bits raised afterwards.
        clearNetEventMask();
    }
};

// Builds a command; range defaults to 1, which is what a walk goal is measured against.
Command command(const std::string& type, float x, float y, int goalObject = 0, float range = 1.0f)
{
    Command c;
    c.m_type = type;
    c.m_goalX = x;
    c.m_goalY = y;
    c.m_goalObjectId = goalObject;
    c.m_range = range;
    return c;
}

class CreatureUpdateTest : public CreatureFixture
{
protected:
    void SetUp() override
    {
        CreatureFixture::SetUp();
        addBasicAbilities();
        // A self-targeted "wait" of 1000 ms, used wherever a test needs an action whose length is
        // known.
        addAbility("<Ability type=\"wait\" target_type=\"self\" time=\"1000\"/>");
    }

    void TearDown() override
    {
        // Clears the ObjectFactory before the fixture tears the world down.
        ObjectFactory::cleanup();
        CreatureFixture::TearDown();
    }

    /// Runs the region for the frames of 50 ms, stopping early when done says so.
    void run(Region* region, int frames, const std::function<bool()>& done = nullptr)
    {
        // The predicate is checked before each frame, so a region that is already done gets no
        // frame at all, and a null predicate runs every frame.
        for (int i = 0; i < frames && !(done && done()); ++i)
            region->update(50);
    }
};

/// A region with a wall between a walker and its goal and a hostile monster behind it;
/// the walker goes around the wall, then kills the monster. Returns the trace, one line per frame.
std::string wallScenario(short regionId, bool& reachedGoal, bool& killed)
{
    // A fixed seed makes both calls of the scenario see the same random rolls, which is what lets
    // the traces be compared.
    Random::srand(7);
    Region* region = new Region(16, 16, regionId, "wall");
    // The World owns the region from here on; the raw pointer is only borrowed.
    World::getWorld()->insertRegion(regionId, std::unique_ptr<Region>(region));
    // Fixed ids leave the World's id counter to the objects the game makes.
    int id = 200000 + 10 * regionId;
    // A thin upright wall at (20, 20) lies on the straight line from the walker at (16, 20) to the
    // goal at (24, 20), so the walk must go round it.
    auto* wall = (new worldtest::TestObject(id, "FIXED_OBJECT"))->rect(0.5f, 6.0f);
    region->insertObject(wall, 20, 20);
    // A stand-in player: the region does not own it, the scenario does.
    std::unique_ptr<Walker> player(new Walker(id + 1, "PLAYER"));
    Walker* walker = player.get();
    walker->setFraction(1);
    region->insertObject(walker, 16, 20);
    // The monster has 20 health and is hostile to everyone, so the walker's attacks can finish it
    // within the frame limit.
    Walker* monster = new Walker(id + 2, "MONSTER", 20);
    monster->setFraction(Fraction::HOSTILE_TO_ALL);
    region->insertObject(monster, 27, 18);
    // The id is kept because the monster is looked up afresh each frame: getObject returns null
    // once it has been removed, which is how the kill is noticed.
    int monsterId = monster->getId();

    std::ostringstream trace;
    walker->getNextCommand() = command("walk", 24, 20);
    reachedGoal = false;
    killed = false;
    // At most 400 frames of 50 ms, 20 s of game time, for both the walk and the kill.
    for (int frame = 0; frame < 400; ++frame)
    {
        region->update(50);
        const Vector& p = walker->getPosition();
        // The trace holds only frame, position, action and command types, never ids, so runs in
        // regions with different ids can match.
        trace << frame << ' ' << p.m_x << ' ' << p.m_y << ' ' << walker->getAction().m_type << ' '
              << walker->getCommand().m_type << '\n';
        // In every frame the walker's shape must stay clear of the wall; the frame number shows
        // where it went in.
        EXPECT_FALSE(walker->getShape()->intersects(*wall->getShape())) << frame;
        // Both commands being "noaction" means the walk has ended; whether it ended near the goal
        // is decided once, and a walk that ended far off stops the scenario so the test fails with
        // the trace.
        if (!reachedGoal && walker->getCommand().m_type == "noaction" && walker->getNextCommand().m_type == "noaction")
        {
            reachedGoal = p.distanceTo(Vector(24, 20)) < 1.5f;
            if (!reachedGoal)
                break;
        }
        WorldObject* target = region->getObject(monsterId);
        // The monster gone from the region after the goal was reached counts as the kill.
        if (reachedGoal && target == nullptr)
        {
            killed = true;
            break;
        }
        // An attack command ends after one attack: the player clicks again.
        if (reachedGoal && walker->getCommand().m_type == "noaction" && target->getState() == GameObject::STATE_ACTIVE)
            walker->getNextCommand() = command("attack", 27, 18, monsterId);
    }
    // The region does not own the walker, so it is taken out before the unique_ptr deletes it on
    // return; otherwise the region would keep a dangling pointer.
    region->removeObject(walker);
    return trace.str();
}
} // namespace

TEST_F(CreatureUpdateTest, AWalkGoesAroundAWallAndAnAttackKillsTheSameWayEveryRun)
{
    bool reached = false;
    bool killed = false;
    // Regions 2 and 3 give different object ids but, with the same seed, must give the same trace
    // line for line.
    std::string first = wallScenario(2, reached, killed);
    EXPECT_TRUE(reached) << first;
    EXPECT_TRUE(killed) << first;
    std::string second = wallScenario(3, reached, killed);
    EXPECT_EQ(first, second);
}

TEST_F(CreatureUpdateTest, FrozenAndParalysedCreaturesActSlowerWhileTheirTimersRun)
{
    const struct
    {
        int status;
        float elapsed;
    } cases[] = {{-1, 100.0f}, {STATUS_FROZEN, 0.0f}, {STATUS_PARALYZED, 40.0f}};
    int id = 100100;
    for (const auto& c : cases)
    {
        // Each case stands 5 units east of the one before, so the creatures in the shared region
        // do not touch.
        Walker* creature = spawn<Walker>(id, "MONSTER", 1, 10.0f + 5 * (id - 100100), 10);
        ++id;
        giveAbilities(creature, {"wait"});
        if (c.status >= 0)
            creature->getDynAttr().m_statusTimer[c.status] = 5000;
        creature->getTimers()[2] = 500;
        creature->addCommand(command("wait", 0, 0), 50000);
        // calcAction picks the queued wait and initAction starts it, so update only advances an
        // action that already runs.
        creature->calcAction();
        creature->initAction();
        creature->update(100);
        EXPECT_EQ("wait", creature->getAction().m_type) << c.status;
        EXPECT_FLOAT_EQ(c.elapsed, creature->getAction().m_elapsedTime) << c.status;
        // The timers and the status timer each lose the full 100 ms whatever the status, so only
        // the action is slowed.
        EXPECT_FLOAT_EQ(400.0f, creature->getTimers()[2]) << c.status;
        if (c.status >= 0)
        {
            EXPECT_FLOAT_EQ(4900.0f, creature->getDynAttr().m_statusTimer[c.status]);
        }
    }
}

TEST_F(CreatureUpdateTest, PoisonAndFireCostHealthOnTheServersHalfSecondTick)
{
    const struct
    {
        int status;
        short fireResistance;
        bool tick;
        bool server;
        float loss;
    } cases[] = {
        {STATUS_POISONED, 0, true, true, 900.0f / 180}, {STATUS_POISONED, 0, false, true, 0},
        {STATUS_POISONED, 0, true, false, 0},           {STATUS_BURNING, 0, true, true, 100 * 500 * 900.0f / 6000000},
        {STATUS_BURNING, 100, true, true, 0},
    };
    int id = 100200;
    for (const auto& c : cases)
    {
        // The world is made anew for each case so that its server flag can change between cases.
        World::deleteWorld();
        World::createWorld(c.server, 0, true, 1);
        World::getWorld()->setTimerTick(World::TIMER_500MS, c.tick);
        // The creature lives on the stack outside any region; update is called on it directly, and
        // the case's loss comes from its status timer alone.
        Walker creature(id++, "MONSTER", 900);
        creature.getBaseAttrMod().m_resistances[DAMAGE_FIRE] = c.fireResistance;
        creature.getDynAttr().m_statusTimer[c.status] = 5000;
        creature.update(10);
        EXPECT_FLOAT_EQ(900 - c.loss, creature.getDynAttr().m_health) << c.status << ' ' << c.tick;
    }
}

TEST_F(CreatureUpdateTest, CreaturesWithoutAbilitiesOrTimeDoNotHangTheFrame)
{
    TestCreature* bare = spawn(100300, "MONSTER", 1);
    // The victim stands in reach and is hostile, so only the bare creature's missing abilities
    // keep the attack from landing.
    Walker* victim = spawn<Walker>(100301, "PLAYER", Fraction::HOSTILE_TO_ALL, 12, 10);
    bare->getNextCommand() = command("attack", 12, 10, victim->getId());
    LogCapture log;
    // update must return even though the bare creature cannot act on its attack command.
    EXPECT_TRUE(bare->update(100));
    EXPECT_TRUE(bare->update(100));
    TestCreature* idle = spawn(100303, "MONSTER", 1, 40, 40);
    EXPECT_TRUE(idle->update(100));
    EXPECT_FLOAT_EQ(100.0f, victim->getDynAttr().m_health);

    Walker* stopped = spawn<Walker>(100302, "MONSTER", 1, 30, 30);
    stopped->getBaseAttr().m_walkSpeed = 0;
    stopped->recalcAttributes();
    stopped->getNextCommand() = command("walk", 40, 30);
    EXPECT_TRUE(stopped->update(100));
    EXPECT_EQ("walk", stopped->getAction().m_type);
    EXPECT_FLOAT_EQ(1000000.0f, stopped->getAction().m_time);
}

TEST_F(CreatureUpdateTest, ScriptedCommandsComeFirstAndRepeatUntilCleared)
{
    Walker* creature = spawn<Walker>(100400, "MONSTER", 1);
    giveAbilities(creature, {"wait"});
    Command repeated = command("wait", 0, 0);
    // REPEAT keeps the scripted command queued after it completes, so it runs again until the
    // commands are cleared.
    repeated.m_flags = Command::REPEAT;
    creature->getNextCommand() = command("walk", 20, 10);
    creature->addCommand(repeated, 50000);
    clearTriggers();

    // Each round is two 500 ms updates, the 1000 ms of one wait, so three rounds complete three
    // waits while the walk stays waiting as the next command.
    for (int i = 0; i < 3; ++i)
    {
        creature->update(500);
        EXPECT_EQ("wait", creature->getCommand().m_type) << i;
        EXPECT_EQ("walk", creature->getNextCommand().m_type) << i;
        creature->update(500);
    }
    EXPECT_EQ(std::vector<std::string>(3, "command_complete"), triggerTypes());
    // The repeated command is still queued after three completions; the success value of its
    // trigger is 1.
    EXPECT_EQ(1u, creature->getScriptCommands().size());
    EXPECT_FLOAT_EQ(1.0, triggerNumber("command_complete", "success"));

    clearTriggers();
    creature->update(500);
    creature->clearCommands();
    // The update and the clear together raise one more completion and then the all-complete
    // trigger, in this order.
    EXPECT_EQ((std::vector<std::string>{"command_complete", "all_commands_complete"}), triggerTypes());
    EXPECT_FALSE(creature->hasScriptedCommand());
    // Once the scripted queue is empty, the walk held as the next command is taken.
    creature->update(600);
    EXPECT_EQ("walk", creature->getCommand().m_type);
}

TEST_F(CreatureUpdateTest, InCutsceneModeOnlyScriptedCommandsAreTaken)
{
    Walker* creature = spawn<Walker>(100500, "MONSTER", 1);
    giveAbilities(creature, {"wait"});
    m_region->setCutsceneMode(true);
    creature->getNextCommand() = command("walk", 20, 10);
    // In cutscene mode the player-style next command is not taken, even though no other command is
    // waiting.
    creature->updateCommand();
    EXPECT_EQ("noaction", creature->getCommand().m_type);
    creature->addCommand(command("wait", 0, 0), 50000);
    creature->updateCommand();
    EXPECT_EQ("wait", creature->getCommand().m_type);
    // Switches cutscene mode off again so the fixture's region is left as it was found.
    m_region->setCutsceneMode(false);
}

TEST_F(CreatureUpdateTest, ADyingCreaturePlaysItsDeathThenLiesDeadThenIsRemoved)
{
    Walker* creature = spawn<Walker>(100600, "MONSTER", 1);
    creature->getDynAttr().m_health = 0;
    clearTriggers();
    // Health of zero alone is enough: the update starts dying and plays the "die" action for the
    // 100 ms of this update.
    creature->update(100);
    EXPECT_EQ(GameObject::STATE_DIEING, creature->getState());
    EXPECT_EQ("die", creature->getAction().m_type);
    EXPECT_FLOAT_EQ(100.0f, creature->getAction().m_elapsedTime);

    // 550 ms in all ends the death action; the creature lies dead with a 1000 ms "dead" action and
    // raises unit_dead with its id.
    creature->update(450);
    EXPECT_EQ(GameObject::STATE_DEAD, creature->getState());
    EXPECT_EQ("dead", creature->getAction().m_type);
    EXPECT_FLOAT_EQ(1000.0f, creature->getAction().m_time);
    EXPECT_FLOAT_EQ(100600.0f, triggerNumber("unit_dead", "unit"));
    EXPECT_FALSE(creature->isDestroyed());

    // The 1000 ms of lying dead run out, and only then is the creature destroyed.
    creature->update(1000);
    EXPECT_TRUE(creature->isDestroyed());
}

TEST_F(CreatureUpdateTest, TheBaseAttackIsTheFirstPlainMeleeOrRangedAbility)
{
    addAbility("<Ability type=\"bite\" target_type=\"melee\"/>");
    addAbility("<Ability type=\"arrows\" target_type=\"ranged\"/>");
    // A ranged ability with a timer number, which the cases show is passed over as a base attack.
    addAbility("<Ability type=\"blast\" target_type=\"ranged\" timer_nr=\"2\"/>");
    addAbility("<Ability type=\"aura\" target_type=\"self\"/>");
    const struct
    {
        std::vector<std::string> abilities;
        const char* attack;
    } cases[] = {
        {{"walk", "bite", "attack"}, "attack"},
        {{"walk", "bite", "arrows"}, "arrows"},
        {{"walk", "blast", "bite"}, "bite"},
        {{"walk", "aura", "blast"}, "attack"},
        {{}, "attack"},
    };
    int id = 100700;
    for (const auto& c : cases)
    {
        TestCreature* creature = spawn(id, "MONSTER", 1, 10.0f + id - 100700, 10);
        ++id;
        giveAbilities(creature, c.abilities);
        EXPECT_EQ(c.attack, creature->getBaseAttack());
    }
}

TEST_F(CreatureUpdateTest, AWalkerSlidesAlongAnObstacleAndStopsAtItsGoalObject)
{
    Walker* creature = spawn<Walker>(100800, "MONSTER", 1, 10, 10);
    creature->getAction().m_time = 500;
    // The wall spans x 10.6 to 11.4 and y 5 to 15, just east of the creature at (10, 10).
    Shape wall;
    wall.m_type = Shape::RECT;
    wall.m_center = Vector(11, 10);
    wall.m_extent = Vector(0.4f, 5);

    creature->setSpeed(Vector(0.002f, 0.002f));
    // A diagonal move into the wall keeps only the part along it: the x part is dropped and the y
    // part stays.
    EXPECT_TRUE(creature->slideAlong(wall));
    EXPECT_NEAR(0.0f, creature->getSpeed().m_x, 1e-6);
    EXPECT_NEAR(0.002f, creature->getSpeed().m_y, 1e-6);

    creature->setSpeed(Vector(-0.002f, 0.0f));
    // A move away from the wall is not a slide: false is returned and the speed is left alone.
    EXPECT_FALSE(creature->slideAlong(wall));
    EXPECT_EQ(Vector(-0.002f, 0.0f), creature->getSpeed());

    creature->setSpeed(Vector(0.002f, 0.0f));
    // A move straight into the wall has nothing left to slide along, so the speed becomes zero.
    EXPECT_TRUE(creature->slideAlong(wall));
    EXPECT_EQ(Vector(0.0f, 0.0f), creature->getSpeed());

    Walker* goal = spawn<Walker>(100801, "MONSTER", 1, 11.05f, 10);
    creature->getCommand() = command("attack", 11.05f, 10, goal->getId());
    creature->setSpeed(Vector(0.002f, 0.0f));
    // When the goal object stands in the way of an attack, collision handling stops the creature
    // and sets its stuck counter to the expected 15.
    creature->handleCollisions(50);
    EXPECT_EQ(Vector(0.0f, 0.0f), creature->getSpeed());
    EXPECT_FLOAT_EQ(15.0f, creature->getStuckCounter());
}

TEST_F(CreatureUpdateTest, AWalkOverTheRegionsBorderStopsThereAndTheNextCommandIsTaken)
{
    // The region is 64 units wide; goals beyond its east border, straight ahead and aslant.
    // The walker stops with its whole body inside, where the ground ends.
    const struct
    {
        Vector goal;
        float y;
    } cases[] = {{Vector(70, 30), 30}, {Vector(66, 34), 34}};
    int id = 103100;
    for (const auto& c : cases)
    {
        // The walker starts 4 units west of the border; the goals lie 6 units beyond it, one
        // straight east and one aslant.
        Walker* walker = spawn<Walker>(id++, "PLAYER", 1, 60, 30);
        auto idle = [walker]
        { return walker->getCommand().m_type == "noaction" && walker->getNextCommand().m_type == "noaction"; };
        walker->getNextCommand() = command("walk", c.goal.m_x, c.goal.m_y);
        run(m_region, 200, idle);
        ASSERT_TRUE(idle()) << c.goal.m_x << " " << c.goal.m_y;
        EXPECT_GT(walker->getPosition().m_x, 63.0f);
        // The whole body, position plus outer radius, must end inside x 64, and the walker must
        // still have come within 1 unit of the border.
        EXPECT_LE(walker->getPosition().m_x + walker->getShape()->getOuterRadius(), 64.0f);
        EXPECT_NEAR(c.y, walker->getPosition().m_y, 1.0f);

        // The walk back west checks that a walk ended at the border leaves the walker free to take
        // the next command.
        walker->getNextCommand() = command("walk", 56, 30);
        run(m_region, 200, idle);
        // A walk is done within its range (1) of the goal, measured from the walker's edge.
        EXPECT_LT(walker->getPosition().distanceTo(Vector(56, 30)), 1.5f);
        // Out of the region; the test keeps the stand-in player.
        m_region->deleteObject(walker->getId());
    }
}

TEST_F(CreatureUpdateTest, ABodyOverTheBorderMayComeBackButNotGoFartherOut)
{
    // Placed with its edge over the south border, as a script may put it.
    Walker* walker = spawn<Walker>(103300, "PLAYER", 1, 30, 0.2f);
    const struct
    {
        Vector speed;
        bool moves;
    } cases[] = {{Vector(0, -0.002f), false}, {Vector(0, 0.002f), true}, {Vector(0.002f, 0), true}};
    for (const auto& c : cases)
    {
        walker->setSpeed(c.speed, false);
        walker->handleCollisions(50);
        EXPECT_EQ(walker->getSpeed().getLength() > 0.0f, c.moves) << c.speed.m_x << " " << c.speed.m_y;
    }
}

TEST_F(CreatureUpdateTest, AWalkAlongTheBorderGoesAroundAnObstacleOnTheInside)
{
    // A wall from the inside over the east border: the only way round is inside the region.
    auto* wall = (new worldtest::TestObject(103200, "FIXED_OBJECT"))->rect(1.5f, 0.4f);
    m_region->insertObject(wall, 63, 30);
    Walker* walker = spawn<Walker>(103201, "PLAYER", 1, 63.4f, 26);
    walker->getNextCommand() = command("walk", 63.4f, 34);
    run(m_region, 400,
        [walker]
        { return walker->getCommand().m_type == "noaction" && walker->getNextCommand().m_type == "noaction"; });
    EXPECT_LT(walker->getPosition().distanceTo(Vector(63.4f, 34)), 1.5f)
        << walker->getPosition().m_x << " " << walker->getPosition().m_y;
}

TEST_F(CreatureUpdateTest, AWalkToTheGroundBehindAnObstacleGoesRoundItToTheNearestPointItReaches)
{
    // A stall with crates beside it, the gap between them no wider than a walker, and a wall across
    // the way of a walk from beyond the walker's own field.
    m_region->insertObject((new worldtest::TestObject(103400, "FIXED_OBJECT"))->rect(1.2f, 0.8f), 30, 20);
    m_region->insertObject(new worldtest::TestObject(103401, "FIXED_OBJECT", 0.8f), 33, 19.5f);
    // This wall spans x 47 to 53 at y 55.6 to 56.4, straight across the way north from (50, 60) to
    // (50, 36).
    m_region->insertObject((new worldtest::TestObject(103402, "FIXED_OBJECT"))->rect(3.0f, 0.4f), 50, 56);
    const struct
    {
        const char* what;
        Vector from;
        Vector goal;
        float near; // the nearest point the walker reaches
    } cases[] = {
        {"the ground behind the stall", Vector(22, 20.5f), Vector(32, 22.5f), 1.0f},
        // A field to the gap itself led through the stall, whose inside is not marked.
        {"the gap beside the stall", Vector(23.5f, 19.5f), Vector(31.5f, 19.5f), 1.3f},
        {"the ground far behind a wall", Vector(50, 60), Vector(50, 36), 1.0f},
    };
    int id = 103410;
    for (const auto& c : cases)
    {
        Walker* walker = spawn<Walker>(id++, "PLAYER", 1, c.from.m_x, c.from.m_y);
        auto idle = [walker]
        { return walker->getCommand().m_type == "noaction" && walker->getNextCommand().m_type == "noaction"; };
        // A walk range of 0.5 makes the walker stop close to the goal; each case still allows its
        // own distance, as the goal may not be reachable.
        walker->getNextCommand() = command("walk", c.goal.m_x, c.goal.m_y, 0, 0.5f);
        // Up to 1200 frames, 60 s of game time, for a detour round the obstacles.
        run(m_region, 1200, idle);
        EXPECT_TRUE(idle()) << c.what;
        EXPECT_LT(walker->getPosition().distanceTo(c.goal), c.near)
            << c.what << ": stops at " << walker->getPosition().m_x << " " << walker->getPosition().m_y;
        m_region->deleteObject(walker->getId());
    }
}

TEST_F(CreatureUpdateTest, AWalkerInAnotherRegionGetsNoDirectionAndAFarOneGoesStraight)
{
    Walker* target = spawn<Walker>(100900, "MONSTER", 1, 30, 30);
    // A query with these arguments gets the zero vector, meaning no direction at all.
    EXPECT_EQ(Vector(0, 0), target->getPathDirection(10, 10, 5, 1, GameObject::LAYER_NORMAL));
    // From (0, 30), straight west of the target at (30, 30), the direction must be exactly east, a
    // unit vector along x.
    Vector far = target->getPathDirection(0, 30, 1, 1, GameObject::LAYER_NORMAL);
    EXPECT_NEAR(1.0f, far.m_x, 1e-6);
    EXPECT_NEAR(0.0f, far.m_y, 1e-6);
    // From (25, 30) the direction must still point east along the same line, with no sideways
    // part.
    Vector near = target->getPathDirection(25, 30, 1, 1, GameObject::LAYER_NORMAL);
    EXPECT_GT(near.m_x, 0.0f);
    EXPECT_NEAR(0.0f, near.m_y, 1e-6);
    // After the queries, path information is kept at index 0 of the target.
    ASSERT_NE(nullptr, target->getPathInfo(0));
    EXPECT_EQ(129, target->getPathInfo(0)->m_dim);
}

TEST_F(CreatureUpdateTest, ABerserkAttacksTheNearestActiveHostileAtShortRange)
{
    Walker* berserk = spawn<Walker>(101000, "PLAYER", 1, 20, 20);
    // An attack range of 6 puts every creature placed below within reach.
    berserk->getBaseAttr().m_attackRange = 6;
    berserk->recalcAttributes();
    // An ally at distance 1 is nearest but is not hostile.
    spawn<Walker>(101001, "PLAYER", 1, 21, 20);
    spawn<Walker>(101002, "MONSTER", Fraction::HOSTILE_TO_ALL, 25, 20);
    spawn<Walker>(101003, "MONSTER", Fraction::HOSTILE_TO_ALL, 20, 23);
    // The dying monster at distance 2 is the nearest hostile, but only active hostiles count, so
    // the one at distance 3 is chosen over the one at distance 5.
    Walker* dying = spawn<Walker>(101004, "MONSTER", Fraction::HOSTILE_TO_ALL, 20, 18);
    dying->setState(GameObject::STATE_DIEING);
    berserk->getDynAttr().m_statusTimer[STATUS_BERSERK] = 5000;
    // The walk command must be replaced by the berserk attack.
    berserk->getNextCommand() = command("walk", 40, 40);

    berserk->updateCommand();
    const Command& c = berserk->getCommand();
    EXPECT_EQ("attack", c.m_type);
    EXPECT_EQ(101003, c.m_goalObjectId);
    EXPECT_EQ(Vector(20, 23), Vector(c.m_goalX, c.m_goalY));
    // The berserk attack gets a range of 2, not the default of 1 from the command helper.
    EXPECT_FLOAT_EQ(2.0f, c.m_range);
}

TEST_F(CreatureUpdateTest, AConfusedCreatureTurnsItsCommandAsideAndSometimesSwapsIt)
{
    const struct
    {
        std::function<bool(const std::vector<int>&)> rolls;
        const char* type;
        bool turned;
    } cases[] = {
        {[](const std::vector<int>& r) { return r[0] >= 10923 && r[2] < 9830; }, "attack", true},
        {[](const std::vector<int>& r) { return r[0] >= 10923 && r[2] > 9831; }, "walk", true},
        {[](const std::vector<int>& r) { return r[0] < 10922; }, "walk", false},
    };
    int id = 102000;
    for (const auto& c : cases)
    {
        // The creatures stand 10 units apart in y, and each walk goal lies 10 units east of its
        // own creature.
        Walker* confused = spawn<Walker>(id, "PLAYER", 1, 20, 10 + 10 * (id - 102000));
        ++id;
        confused->getDynAttr().m_statusTimer[STATUS_CONFUSED] = 5000;
        confused->getNextCommand() = command("walk", 30, confused->getPosition().m_y);
        seedWhere(c.rolls);
        confused->updateCommand();
        const Command& result = confused->getCommand();
        EXPECT_EQ(c.type, result.m_type);
        Vector goal(result.m_goalX, result.m_goalY);
        // Turned or not, the goal stays 10 units away; turning shows only as a y that differs from
        // the creature's own.
        EXPECT_NEAR(10.0f, goal.distanceTo(confused->getPosition()), 1e-4);
        EXPECT_EQ(c.turned, goal.m_y != confused->getPosition().m_y);
    }
}

TEST_F(CreatureUpdateTest, AWalkerPushedBackTooOftenGivesUpAndOneOnItsGoalIsDone)
{
    Walker* walker = spawn<Walker>(103000, "MONSTER", 1, 20, 20);
    walker->getCommand() = command("walk", 28, 20);
    walker->moveTowards(28, 20, nullptr);
    // The first move gives a speed of 1 straight east, towards the goal.
    EXPECT_NEAR(1.0f, walker->getSpeed().m_x, 1e-6);
    walker->setStuckCounter(20);
    walker->moveTowards(28, 20, nullptr);
    // A move towards the goal brings the stuck counter down from 20 to 12.
    EXPECT_FLOAT_EQ(12.0f, walker->getStuckCounter());

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ("walk", walker->getCommand().m_type) << i;
        walker->setSpeed(Vector(-1, 0));
        // Each push back raises the counter by 10; after four, 12 becomes 52, and the walker gives
        // up its command and action.
        walker->moveTowards(28, 20, nullptr);
    }
    EXPECT_FLOAT_EQ(52.0f, walker->getStuckCounter());
    EXPECT_EQ("noaction", walker->getCommand().m_type);
    EXPECT_EQ("noaction", walker->getAction().m_type);

    walker->getCommand() = command("walk", 20, 20);
    walker->getAction().m_type = "walk";
    walker->setStuckCounter(0);
    // A walker already on its goal ends the walk at once, with the stuck counter at zero.
    walker->moveTowards(20, 20, nullptr);
    EXPECT_EQ("noaction", walker->getCommand().m_type);
    EXPECT_EQ("noaction", walker->getAction().m_type);
}

TEST_F(CreatureUpdateTest, FlameArmourBurnsHostileNeighboursOnTheServersHalfSecondTick)
{
    Walker* wearer = spawn<Walker>(104000, "PLAYER", 1, 20, 20);
    wearer->getBaseAttr().m_specialFlags = BaseAttributes::FLAMEARMOR;
    wearer->getBaseAttr().m_magicPower = 100;
    wearer->recalcAttributes();
    // At 1.9 units east the neighbour is close enough to burn; the hostile at 3 units is not.
    Walker* neighbour = spawn<Walker>(104001, "MONSTER", Fraction::HOSTILE_TO_ALL, 21.9f, 20);
    Walker* farOne = spawn<Walker>(104002, "MONSTER", Fraction::HOSTILE_TO_ALL, 23, 20);
    Walker* ally = spawn<Walker>(104003, "PLAYER", 1, 20, 21.5f);

    // Without the half-second tick the armour does nothing.
    wearer->update(10);
    EXPECT_FLOAT_EQ(100.0f, neighbour->getDynAttr().m_health);
    World::getWorld()->setTimerTick(World::TIMER_500MS, true);
    wearer->update(10);
    // The tick is switched off again at once, so no later update burns anyone.
    World::getWorld()->setTimerTick(World::TIMER_500MS, false);
    float loss = 100.0f - neighbour->getDynAttr().m_health;
    // With magic power 100 one tick should cost the neighbour between 15 and 25 health; the ally,
    // the far hostile and the wearer must lose none.
    EXPECT_GE(loss, 15.0f);
    EXPECT_LE(loss, 25.0f);
    EXPECT_FLOAT_EQ(100.0f, farOne->getDynAttr().m_health);
    EXPECT_FLOAT_EQ(100.0f, ally->getDynAttr().m_health);
    EXPECT_FLOAT_EQ(100.0f, wearer->getDynAttr().m_health);
}
