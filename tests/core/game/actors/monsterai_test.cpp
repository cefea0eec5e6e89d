/*
 * Tests the monster AI's looking and choosing. SetUp loads walk and one ability for each target
 * type from XML. Helpers put a goblin at (20, 20) and hostile players at a chosen gap between the
 * shapes. Each test calls updateCommand and then reads the enemies in sight, the allies, the best
 * rating and the chosen or current command. A second fixture runs whole regions frame by frame to
 * check walking, attacking, idle looking and guarding over time. The last test records a fighting
 * goblin's net events on a server and replays them on a client world over a simulated delayed,
 * lossy link.
 */
#include "monstertestutil.h"

#include "logcapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <random>

using namespace monstertest;
using creaturetest::TestCreature;

namespace
{
// Parsed in SetUp into the ability table: walk lasts 500 ms, and each other ability has one of the
// target types melee, ranged, circle, self, party or passive.
const char* const ABILITIES[] = {
    "<Ability type=\"walk\" time=\"500\"/>",
    "<Ability type=\"attack\" time=\"1000\" target_type=\"melee\"/>",
    "<Ability type=\"fireball\" time=\"1000\" target_type=\"ranged\"/>",
    "<Ability type=\"whirl\" time=\"1000\" target_type=\"circle\"/>",
    "<Ability type=\"heal\" time=\"1000\" target_type=\"self\"/>",
    "<Ability type=\"bless\" time=\"1000\" target_type=\"party\"/>",
    "<Ability type=\"dance\" time=\"1000\" target_type=\"passive\"/>",
};

class MonsterAITest : public MonsterFixture
{
protected:
    void SetUp() override
    {
        MonsterFixture::SetUp();
        for (const char* xml : ABILITIES)
        {
            TiXmlDocument doc;
            doc.Parse(xml);
            // The table is loaded once per test in SetUp, after the base fixture has built the
            // world.
            Action::loadAbility(doc.RootElement());
        }
    }

    /// A goblin at (20, 20) that walks and owns the ability with the rating (and no random part).
    Monster* goblinWith(const std::string& ability, float rating, float x = 20, float y = 20)
    {
        MonsterBasicData type = goblinType();
        // Using operator[] alone adds walk with default values, so the goblin can approach
        // targets; only the given ability gets a rating.
        type.m_baseAttributes.m_abilities["walk"];
        type.m_baseAttributes.m_abilities[ability].m_rating = rating;
        return spawnMonster(type, x, y);
    }

    /// A player hostile to every monster whose shape is gap units from a goblin at (20, 20).
    TestCreature* enemyAt(float gap, float y = 20)
    {
        // The goblin's centre is at 20, and the expected gaps assume both shapes have a radius of
        // 0.5, so a centre at 21 + gap leaves exactly gap units between the shapes.
        return spawn(World::newObjectId(), "PLAYER", Fraction::HOSTILE_TO_ALL, 21 + gap, y);
    }

    static Command guardCommand(float x, float y, float range, int object = 0)
    {
        // A repeating secondary guard around the point (x, y) or around the object with the given
        // id, fighting enemies within range.
        Command guard;
        guard.m_type = "guard";
        guard.m_goalX = x;
        guard.m_goalY = y;
        guard.m_goalObjectId = object;
        guard.m_range = range;
        guard.m_flags = Command::SECONDARY | Command::REPEAT;
        return guard;
    }
};

TEST_F(MonsterAITest, AMeleeRatingFallsWithTheGapBeyondTheAttackRange)
{
    // Gaps of up to 1, the attack range, keep the full rating of 1. Beyond that the values fit 3 /
    // (gap + 2): a gap of 4 gives 3/6 = 0.5 and a gap of 7 gives 3/9 = 1/3.
    const std::pair<float, float> cases[] = {{4, 0.5f}, {0.5f, 1}, {1, 1}, {7, 1 / 3.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        Monster* monster = goblinWith("attack", 1);
        TestCreature* enemy = enemyAt(c.first);

        monster->updateCommand();

        ASSERT_EQ(1u, monster->getEnemiesInSight().size());
        // The second value of each entry in the sight list is the gap between the shapes, not the
        // distance between centres.
        EXPECT_NEAR(c.first, monster->getEnemiesInSight()[0].second, 1e-4);
        EXPECT_NEAR(c.second, monster->getBestRating(), 1e-5);
        const Command& command = monster->getCommand();
        EXPECT_EQ("attack", command.m_type);
        EXPECT_EQ(enemy->getId(), command.m_goalObjectId);
        EXPECT_FLOAT_EQ(enemy->getPosition().m_x, command.m_goalX);
        // An attack command aims at the enemy's id and position, with a range of 1, and marks the
        // command for the network.
        EXPECT_FLOAT_EQ(1, command.m_range);
        EXPECT_TRUE(monster->getNetEventMask() & Creature::NETEVENT_COMMAND);
        discard(monster->getId());
        discard(enemy->getId());
    }
}

TEST_F(MonsterAITest, TheRandomPartAddsAtMostItsWeight)
{
    MonsterBasicData type = goblinType();
    // Only a random part of 2 is set, so the best rating is the random draw alone, times 2.
    type.m_baseAttributes.m_abilities["attack"].m_randomRating = 2;
    Monster* monster = spawnMonster(type, 20, 20);
    enemyAt(0.5f);
    for (unsigned seed : {1u, 2u, 3u, 4u})
    {
        // Re-seeding with the same seed before updateCommand makes it draw the same random float
        // the test drew.
        Random::srand(seed);
        float expected = Random::randomFloat() * 2;
        Random::srand(seed);
        monster->updateCommand();
        EXPECT_FLOAT_EQ(expected, monster->getBestRating());
    }
}

TEST_F(MonsterAITest, OnlyFittingPositiveAbilitiesAreChosen)
{
    struct Case
    {
        // One row per owned ability and rating, with the command expected. heal and bless are
        // chosen even though the enemy is 2 units away, because self and party abilities do not
        // depend on the distance to the enemy.
        const char* ability;
        float rating;
        const char* chosen;
    } cases[] = {
        {"attack", -1, "noaction"}, // a negative rating is never chosen
        {"attack", 0, "noaction"},  // nor one that is not above 0
        {"dance", 5, "noaction"},   // passive abilities are not used
        {"unknown", 5, "noaction"}, // nor those missing from the ability table
        {"heal", 5, "heal"},        {"bless", 5, "bless"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ability);
        LogCapture log;
        Monster* monster = goblinWith(c.ability, c.rating);
        TestCreature* enemy = enemyAt(2);

        monster->updateCommand();

        EXPECT_EQ(c.chosen, monster->getCommand().m_type);
        if (std::string(c.chosen) == "heal")
        {
            // A self ability targets the monster itself. The range of 20 is the value the test
            // expects for it.
            EXPECT_EQ(monster->getId(), monster->getCommand().m_goalObjectId);
            EXPECT_FLOAT_EQ(20, monster->getCommand().m_range);
        }
        // Only the ability missing from the table logs "unknown action unknown"; the other rows
        // must log nothing of the kind.
        EXPECT_EQ(std::string(c.ability) == "unknown", log.contains("unknown action unknown"));
        discard(monster->getId());
        discard(enemy->getId());
    }
}

TEST_F(MonsterAITest, WithoutEnemiesInSightNothingIsRatedNotEvenSelfAbilities)
{
    Monster* monster = goblinWith("heal", 5);
    // At x = 40 the gap is 19, beyond the sight range of 12.
    spawn(World::newObjectId(), "PLAYER", Fraction::HOSTILE_TO_ALL, 40, 20); // beyond the sight range 12

    monster->updateCommand();

    EXPECT_TRUE(monster->getEnemiesInSight().empty());
    EXPECT_EQ("noaction", monster->getCommand().m_type);
    // With nobody in sight the monster still lists allies, and it counts itself as one.
    ASSERT_EQ(1u, monster->getAllies().size());
    EXPECT_EQ(monster, monster->getAllies()[0].first);
}

TEST_F(MonsterAITest, SightAndAlliesKeepTheirOwnRadiiAndLayers)
{
    // Around a goblin at (20, 20): goblins (allied) and hostile players at these gaps to the
    // east, and one of each on the ground only (layer base) to the north.
    const float allyGaps[] = {3, 8, 11, 15};
    // The low enemy at (20, 24) is 3 units away. So sight 5 sees the gaps 3 and 4, sight 12 adds
    // 9, and sight 20 adds 16, giving 2, 3 and 4 enemies.
    const float enemyGaps[] = {4, 9, 16};
    for (float sight : {5.0f, 12.0f, 20.0f})
    {
        SCOPED_TRACE(sight);
        Monster* monster = goblinWith("attack", 1);
        monster->getAIVars().m_sightRange = sight;
        std::vector<int> placed;
        for (float gap : allyGaps)
            placed.push_back(spawnMonster(goblinType(), 21 + gap, 21)->getId());
        for (float gap : enemyGaps)
            placed.push_back(enemyAt(gap, 19)->getId());
        Monster* lowAlly = spawnMonster(goblinType(), 19, 26);
        TestCreature* lowEnemy = spawn(World::newObjectId(), "PLAYER", Fraction::HOSTILE_TO_ALL, 20, 24);
        for (WorldObject* low : {static_cast<WorldObject*>(lowAlly), static_cast<WorldObject*>(lowEnemy)})
        {
            low->setLayer(GameObject::LAYER_BASE);
            placed.push_back(low->getId());
        }

        monster->updateCommand();

        // Enemies: hostile creatures of either layer whose gap is below the sight range.
        std::vector<int> enemies;
        for (const auto& entry : monster->getEnemiesInSight())
            enemies.push_back(entry.first->getId());
        std::vector<int> expectedEnemies;
        // The expected lists are rebuilt with the region's own circle query, so they must also
        // match the order the monster found the objects in.
        Shape circle = Shape::circle(monster->getPosition(), sight);
        WorldObjectList inSight;
        m_region->getObjectsInShape(&circle, &inSight, GameObject::LAYER_NORMAL, WorldObject::GROUP_CREATURE);
        for (WorldObject* object : inSight)
        {
            // Only shapes strictly closer than the sight range count, not the whole circle the
            // query returns.
            if (object->getType() == "PLAYER" && monster->getShape()->getDistance(*object->getShape()) < sight)
                expectedEnemies.push_back(object->getId());
        }
        EXPECT_EQ(expectedEnemies, enemies);
        EXPECT_EQ(sight == 5.0f ? 2u : sight == 12.0f ? 3u : 4u, enemies.size());

        // Allies: goblins within 12, itself included, the low one left out; in search order.
        std::vector<int> allies;
        for (const auto& entry : monster->getAllies())
            allies.push_back(entry.first->getId());
        std::vector<int> expectedAllies;
        // The ally search always uses a radius of 12, whatever the sight range. Itself and the
        // goblins at gaps 3, 8 and 11 make 4; the one at gap 15 and the low one are left out.
        Shape area = Shape::circle(monster->getPosition(), 12);
        WorldObjectList near;
        m_region->getObjectsInShape(&area, &near, GameObject::LAYER_AIR, WorldObject::GROUP_CREATURE);
        for (WorldObject* object : near)
        {
            if (object->getType() == "MONSTER")
                expectedAllies.push_back(object->getId());
        }
        EXPECT_EQ(expectedAllies, allies);
        EXPECT_EQ(4u, allies.size());

        discard(monster->getId());
        for (int id : placed)
            discard(id);
    }
}

TEST_F(MonsterAITest, EnemiesMustBeHostileAbleToActAndNotIgnored)
{
    struct Case
    {
        // One row per way of changing the player before the monster looks, with the number of
        // enemies then expected.
        const char* name;
        std::function<void(TestCreature&)> setup;
        size_t enemies;
    } cases[] = {
        {"a hostile player", [](TestCreature&) {}, 1},
        {"a neutral one", [](TestCreature& c) { c.setFraction(Fraction::NEUTRAL_TO_ALL); }, 0},
        {"one in a dialogue", [](TestCreature& c) { c.setDialogueId(5); }, 0},
        {"a dying one", [](TestCreature& c) { c.setState(GameObject::STATE_DIEING); }, 0},
        {"one ignored by the AI",
         [](TestCreature& c)
         {
             c.getBaseAttr().m_specialFlags |= BaseAttributes::IGNORED_BY_AI;
             c.recalcAttributes();
         },
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Monster* monster = goblinWith("attack", 1);
        TestCreature* enemy = enemyAt(2);
        c.setup(*enemy);

        monster->updateCommand();

        EXPECT_EQ(c.enemies, monster->getEnemiesInSight().size());
        EXPECT_EQ(c.enemies == 1 ? "attack" : "noaction", monster->getCommand().m_type);
        discard(monster->getId());
        discard(enemy->getId());
    }
}

TEST_F(MonsterAITest, ARangedAbilityNeedsAFreeLineElseTheMonsterWalksCloser)
{
    struct Case
    {
        const char* name;
        // The blocker stands at (24, 20), between the goblin at 20 and an enemy centred at 27.
        const char* blocker; // type of the object halfway, or none
        float gap;
        const char* chosen;
        float range;
    } cases[] = {
        {"free line", nullptr, 6, "fireball", 20},
        {"an ally on the line", "MONSTER", 6, "fireball", 20},
        {"a wall on the line", "FIXED_OBJECT", 6, "walk", 0.5f},
        {"beyond the shoot range", nullptr, 12.5f, "walk", 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Monster* monster = goblinWith("fireball", 1);
        // The sight range is widened to 14 so the enemy at a gap of 12.5 is still seen and only
        // the shoot range rules it out.
        monster->getAIVars().m_sightRange = 14;
        monster->getAIVars().m_shootRange = 12;
        TestCreature* enemy = enemyAt(c.gap);
        int blockerId = 0;
        if (c.blocker != nullptr)
        {
            auto* blocker = new worldtest::TestObject(World::newObjectId(), c.blocker, 0.5f);
            if (std::string(c.blocker) == "MONSTER")
                blocker->setFraction(m_monsterFraction);
            add(blocker, 24, 20);
            blockerId = blocker->getId();
        }

        monster->updateCommand();

        EXPECT_EQ(c.chosen, monster->getCommand().m_type);
        if (std::string(c.chosen) != "noaction")
        {
            EXPECT_EQ(enemy->getId(), monster->getCommand().m_goalObjectId);
            EXPECT_FLOAT_EQ(c.range, monster->getCommand().m_range);
        }
        // The blocker id is 0 in rows without one.
        for (int id : {monster->getId(), enemy->getId(), blockerId})
            discard(id);
    }
}

TEST_F(MonsterAITest, AnAreaBonusCountsEveryEnemyInsideTheArea)
{
    MonsterBasicData type = goblinType();
    CreatureAbility& whirl = type.m_baseAttributes.m_abilities["whirl"];
    whirl.m_rating = 1;
    whirl.m_allTargetRating = 0.5f;
    // With -1 the area is the attack range of 1 plus the radius of 0.5, so 1.5. The three enemies
    // at a gap of 0.2 fall inside and the one at 5 does not.
    whirl.m_allTargetRatingRange = -1; // attack range 1 plus radius 0.5
    Monster* monster = spawnMonster(type, 20, 20);
    enemyAt(0.2f);
    enemyAt(0.2f, 21);
    enemyAt(0.2f, 19);
    enemyAt(5); // outside the area

    monster->updateCommand();

    EXPECT_EQ(4u, monster->getEnemiesInSight().size());
    EXPECT_EQ("whirl", monster->getCommand().m_type);
    // 1 for the target plus 0.5 for each of the three enemies in the area: 1 + 3 x 0.5 = 2.5.
    EXPECT_FLOAT_EQ(2.5f, monster->getBestRating());
}

TEST_F(MonsterAITest, AHitFromOutsideTheSightIsChasedWithinTheChaseRange)
{
    Monster* monster = goblinWith("attack", 1);
    TestCreature* archer = enemyAt(15); // beyond the sight range 12, within the chase range 20
    Damage hit;
    hit.m_attacker = archer->getId();
    hit.m_attackerFraction = Fraction::HOSTILE_TO_ALL;
    // The hit makes the archer the AI target even though it is out of sight.
    ASSERT_TRUE(monster->takeDamage(&hit));

    monster->updateCommand();
    EXPECT_EQ("attack", monster->getCommand().m_type);
    EXPECT_EQ(archer->getId(), monster->getCommand().m_goalObjectId);
    EXPECT_EQ(archer->getId(), monster->getAITarget());

    // At x = 50 the archer is about 29 units from the goblin, beyond the chase range of 20, so the
    // target is dropped and nothing is chosen.
    archer->moveTo(50, 20);
    // The current command is cleared so updateCommand chooses again instead of keeping the attack.
    monster->getCommand().clear();
    monster->updateCommand();
    EXPECT_EQ(0, monster->getAITarget());
    EXPECT_EQ("noaction", monster->getCommand().m_type);

    // Without "walk" the target is not followed either.
    MonsterBasicData rooted = goblinType();
    // This type has no walk ability, so the target is dropped even though the archer, 15 units
    // away, is inside the chase range.
    rooted.m_baseAttributes.m_abilities["attack"].m_rating = 1;
    Monster* tree = spawnMonster(rooted, 20, 30);
    tree->setAITarget(archer->getId());
    archer->moveTo(36, 30);
    tree->updateCommand();
    EXPECT_EQ(0, tree->getAITarget());
}

TEST_F(MonsterAITest, ATauntedMonsterSeesOnlyItsTargetAndShootsHalfAsFar)
{
    Monster* monster = goblinWith("fireball", 1);
    TestCreature* near = enemyAt(2);
    TestCreature* taunter = enemyAt(8, 24);
    Damage taunt;
    taunt.m_attacker = taunter->getId();
    taunt.m_attackerFraction = Fraction::HOSTILE_TO_ALL;
    taunt.m_taunt = 30;
    monster->getBaseAttrMod().m_willpower = 10;
    ASSERT_TRUE(monster->takeDamage(&taunt));
    // (30 - 10) / 10 x 3000 = 6000, the same rule as in the taunt test.
    EXPECT_FLOAT_EQ(6000, monster->getAITimer());

    monster->updateCommand();
    // While the taunt timer runs, the closer enemy at a gap of 2 is left out of the sight list.
    ASSERT_EQ(1u, monster->getEnemiesInSight().size());
    EXPECT_EQ(taunter, monster->getEnemiesInSight()[0].first);
    // Shoot range 12 halved: the taunter is out of range and the monster walks to it.
    EXPECT_TRUE(monster->getEnemiesInRange().empty());
    EXPECT_EQ("walk", monster->getCommand().m_type);
    EXPECT_EQ(taunter->getId(), monster->getCommand().m_goalObjectId);

    // Running 6000 ms empties the timer. The next look sees both enemies again and fires at the
    // closer one.
    monster->update(6000);
    monster->updateCommand();
    EXPECT_EQ(2u, monster->getEnemiesInSight().size());
    EXPECT_EQ(near->getId(), monster->getCommand().m_goalObjectId);
    EXPECT_EQ("fireball", monster->getCommand().m_type);
}

TEST_F(MonsterAITest, AGuardIgnoresFarEnemiesAndReturnsToItsPost)
{
    Monster* monster = goblinWith("attack", 1);
    // The guard is around (20, 20) with a range of 5.
    monster->addCommand(guardCommand(20, 20, 5), 0);
    TestCreature* intruder = enemyAt(8); // 9 units from the post

    monster->updateCommand();
    EXPECT_TRUE(monster->isGuarding());
    EXPECT_EQ(1u, monster->getEnemiesInSight().size());
    // The intruder is seen but is 9 units from the post, beyond the guard range of 5, so it is not
    // attacked.
    EXPECT_EQ("noaction", monster->getCommand().m_type);

    // Near the post the intruder is fought.
    intruder->moveTo(24, 20);
    monster->updateCommand();
    EXPECT_EQ("attack", monster->getCommand().m_type);

    // Far from the post with nothing to fight, the monster walks back.
    discard(intruder->getId());
    // The guard is still in the secondary list. At 10 units from the post, with no enemy,
    // updateCommand makes a repeating walk back to the post with a range of 2.
    monster->moveTo(30, 20);
    monster->getCommand().clear();
    monster->updateCommand();
    const Command& command = monster->getCommand();
    EXPECT_EQ("walk", command.m_type);
    EXPECT_FLOAT_EQ(20, command.m_goalX);
    EXPECT_FLOAT_EQ(2, command.m_range);
    EXPECT_EQ(Command::REPEAT, command.m_flags);
    EXPECT_EQ(1u, monster->getSecondaryCommands().size());

    // Within the tolerance (radius + 2) it stays.
    monster->moveTo(22, 20);
    monster->getCommand().clear();
    monster->updateCommand();
    EXPECT_EQ("noaction", monster->getCommand().m_type);
}

TEST_F(MonsterAITest, AGuardedObjectThatLeftEndsTheGuard)
{
    Monster* monster = goblinWith("attack", 1);
    auto* chest = new worldtest::TestObject(World::newObjectId(), "FIXED_OBJECT", 1.0f);
    add(chest, 30, 20);
    // With an object id set, the guard point is taken from the object's position (30, 20) and not
    // from the command's x and y.
    monster->addCommand(guardCommand(0, 0, 5, chest->getId()), 0);
    Command patrol;
    patrol.m_type = "walk";
    patrol.m_goalX = 10;
    patrol.m_flags = Command::SECONDARY;
    // The patrol waits in the secondary list behind the guard.
    monster->addCommand(patrol, 0);

    monster->updateCommand();
    EXPECT_TRUE(monster->isGuarding());
    EXPECT_FLOAT_EQ(30, monster->getGuardPoint().m_x);
    // 9 units from the chest, beyond its tolerance 1 + 0.5 + 2.
    EXPECT_EQ("walk", monster->getCommand().m_type);
    EXPECT_FLOAT_EQ(2, monster->getCommand().m_range);

    // Once the chest is gone the guard ends. Only the patrol is left, and it becomes the current
    // command unchanged.
    discard(chest->getId());
    monster->getCommand().clear();
    monster->updateCommand();
    EXPECT_FALSE(monster->isGuarding());
    ASSERT_EQ(1u, monster->getSecondaryCommands().size());
    // The next secondary command is followed as it is.
    EXPECT_EQ("walk", monster->getCommand().m_type);
    EXPECT_FLOAT_EQ(10, monster->getCommand().m_goalX);
    EXPECT_EQ(Command::SECONDARY, monster->getCommand().m_flags);
}

TEST_F(MonsterAITest, AnInactiveMonsterLooksButDoesNotAct)
{
    Monster* monster = goblinWith("attack", 1);
    monster->setAIState(Monster::AI_INACTIVE);
    // At a gap of 15 the enemy is beyond the sight range of 12 but inside the chase range, and it
    // is already the target.
    TestCreature* enemy = enemyAt(15);
    monster->setAITarget(enemy->getId());
    Command patrol;
    patrol.m_type = "walk";
    patrol.m_flags = Command::SECONDARY;
    monster->addCommand(patrol, 0);

    monster->updateCommand();

    EXPECT_EQ(1u, monster->getEnemiesInSight().size());
    EXPECT_EQ(enemy->getId(), monster->getAITarget());
    // An inactive monster still looks and chooses an attack, but the chosen command is not made
    // current, and the patrol does not start either.
    EXPECT_EQ("attack", monster->getChosenCommand().m_type);
    EXPECT_EQ("noaction", monster->getCommand().m_type);
}

TEST_F(MonsterAITest, ScriptsCutscenesAndDialoguesHoldTheAI)
{
    struct Case
    {
        // One row per condition, applied to the monster or its region before it looks.
        const char* name;
        std::function<void(Monster&, Region&)> setup;
    } cases[] = {
        {"a scripted command", [](Monster& m, Region&) { m.addCommand(Command(), 1000); }},
        {"a cutscene", [](Monster&, Region& r) { r.setCutsceneMode(true); }},
        {"a dialogue", [](Monster& m, Region&) { m.setDialogueId(3); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Monster* monster = goblinWith("attack", 1);
        TestCreature* enemy = enemyAt(1);
        // In each row the monster does not even look: the sight list stays empty even though the
        // enemy is 1 unit away.
        c.setup(*monster, *m_region);

        monster->updateCommand();

        EXPECT_TRUE(monster->getEnemiesInSight().empty());
        EXPECT_NE("attack", monster->getCommand().m_type);
        // Cutscene mode belongs to the region, so it is turned off again before the next row.
        m_region->setCutsceneMode(false);
        discard(monster->getId());
        discard(enemy->getId());
    }
}
} // namespace

namespace
{
/// Monsters and players that act frame by frame with the basic abilities.
class MonsterScenarioTest : public MonsterFixture
{
protected:
    void SetUp() override
    {
        MonsterFixture::SetUp();
        creaturetest::addBasicAbilities();
        // A fixed seed keeps the frame-by-frame scenarios repeatable.
        Random::srand(5);
    }

    /// A goblin that walks 1 unit per 500 ms and strikes with rating 1.
    Monster* fighter(float x, float y)
    {
        MonsterBasicData type = goblinType();
        // The basic abilities the monster needs to stand, walk and die are added with default
        // values.
        for (const char* name : {"noaction", "walk", "die", "dead"})
            type.m_baseAttributes.m_abilities[name];
        type.m_baseAttributes.m_abilities["attack"].m_rating = 1;
        // A strength of 50 makes sure the attack lowers the player's health within the frame
        // limit.
        type.m_baseAttributes.m_strength = 50;
        return spawnMonster(type, x, y);
    }

    TestCreature* hero(float x, float y)
    {
        // The last argument gives the player 10000 health, so a fight never kills it during these
        // tests.
        TestCreature* player = spawn(World::newObjectId(), "PLAYER", Fraction::HOSTILE_TO_ALL, x, y, 10000);
        return player;
    }
};

TEST_F(MonsterScenarioTest, AMonsterSeesAPlayerWalksUpAndAttacks)
{
    Monster* monster = fighter(20, 20);
    TestCreature* player = hero(27, 20); // 6 units between the shapes

    std::vector<std::string> actions;
    float health = player->getDynAttr().m_health;
    // Runs at most 120 frames of 50 ms, stopping at the first frame that costs the player health.
    // Each change of action is recorded once.
    for (int frame = 0; frame < 120 && player->getDynAttr().m_health == health; ++frame)
    {
        m_region->update(50);
        if (actions.empty() || actions.back() != monster->getAction().m_type)
            actions.push_back(monster->getAction().m_type);
    }

    ASSERT_GE(actions.size(), 2u);
    EXPECT_EQ("walk", actions[0]);
    EXPECT_EQ("attack", actions.back());
    EXPECT_LT(player->getDynAttr().m_health, health);
    EXPECT_LE(monster->getShape()->getDistance(*player->getShape()), 1.0f);
    EXPECT_EQ(player->getId(), monster->getCommand().m_goalObjectId);
}

TEST_F(MonsterScenarioTest, AnIdleMonsterLooksAgainWithinItsIntervalAndAtOnceWhenHit)
{
    const float FRAME = 20;
    // The number of 20 ms frames one idle look interval takes, rounded up to a whole frame.
    const int LOOK_FRAMES = static_cast<int>(Monster::IDLE_LOOK_INTERVAL / FRAME) + 1;
    struct Case
    {
        const char* name;
        bool hit;
        float playerX; // the player comes here after the monster stood idle
        int latestFrame;
        // The rows are 40 units apart, so neither case's goblin sees the other case's player.
        float y; // each case in a row of its own
    };
    // The sight range is 12, the chase range 20.
    const Case cases[] = {{"walks into sight", false, 28, LOOK_FRAMES, 10}, {"hits from afar", true, 36, 1, 50}};
    for (const Case& c : cases)
    {
        Monster* monster = fighter(20, c.y);
        // At x = 60 the player is out of sight, so the goblin stands idle for the three warm-up
        // frames.
        TestCreature* player = hero(60, c.y);
        for (int frame = 0; frame < 3; ++frame)
            m_region->update(FRAME);
        ASSERT_EQ("noaction", monster->getCommand().m_type) << c.name;

        ASSERT_TRUE(m_region->moveObject(player, c.playerX, c.y)) << c.name;
        if (c.hit)
        {
            Damage hit;
            hit.m_attacker = player->getId();
            hit.m_attackerFraction = Fraction::HOSTILE_TO_ALL;
            ASSERT_TRUE(monster->takeDamage(&hit)) << c.name;
        }
        int frames = 0;
        // Frames are counted until the goblin's command aims at the player, with 50 frames as a
        // safety limit.
        while (monster->getCommand().m_goalObjectId != player->getId() && frames < 50)
        {
            m_region->update(FRAME);
            ++frames;
        }
        EXPECT_LE(frames, c.latestFrame) << c.name;
    }
}

TEST_F(MonsterScenarioTest, AGuardLeftFarFromItsPostWalksBackAndStays)
{
    Monster* monster = fighter(32, 20);
    Command guard;
    guard.m_type = "guard";
    guard.m_goalX = 20;
    guard.m_goalY = 20;
    guard.m_range = 3;
    guard.m_flags = Command::SECONDARY | Command::REPEAT;
    monster->addCommand(guard, 0);
    // The player is 10 units from the post, beyond the guard range of 3, so the goblin ignores it
    // while walking back.
    TestCreature* player = hero(20, 30); // 10 units from the post: left alone

    // 200 frames of 50 ms are 10 seconds, enough to walk the 12 units back to the post.
    for (int frame = 0; frame < 200; ++frame)
        m_region->update(50);

    // The goblin must end within the tolerance of radius 0.5 + 2 = 2.5, standing still, with the
    // guard still waiting in the secondary list.
    EXPECT_LE(monster->getPosition().distanceTo(Vector(20, 20)), 2.5f);
    EXPECT_EQ("noaction", monster->getAction().m_type);
    EXPECT_FLOAT_EQ(10000, player->getDynAttr().m_health);
    EXPECT_EQ(1u, monster->getSecondaryCommands().size());
}
} // namespace

TEST_F(MonsterScenarioTest, AClientCopyFollowsTheGoblinFromOneNetEventPerStep)
{
    const float FRAME = 20; // the walk step (500 ms) and noaction (200 ms) end exactly on frames
    MonsterBasicData type = goblinType();
    for (const char* name : {"noaction", "walk", "die", "dead"})
        type.m_baseAttributes.m_abilities[name];
    type.m_baseAttributes.m_abilities["attack"].m_rating = 1;
    Monster* fighter = spawnMonster(type, 20, 20);
    // An idle goblin far from everyone. Counting its events checks that a repeated noaction sends
    // nothing.
    Monster* idle = spawnMonster(type, 55, 55); // nobody in sight
    TestCreature* player = hero(27, 20);
    const int fighterId = fighter->getId();
    const int idleId = idle->getId();
    const int playerId = player->getId();
    // Events from spawning are thrown away so only those produced by updates are recorded.
    m_region->getNetEvents().clear();

    // The server: what each frame sends about the fighter, and where it is then.
    struct Frame
    {
        // The packets written for the fighter in one frame, with the fighter's action and position
        // at the end of that frame.
        std::vector<std::unique_ptr<PacketRoundTrip>> packets;
        std::string action;
        Vector position;
    };
    std::vector<Frame> frames(250);
    int idleEvents = 0;
    for (Frame& frame : frames)
    {
        m_region->update(FRAME);
        for (const NetEvent& event : m_region->getNetEvents())
        {
            // The first frame starts the idle goblin's noaction with its own time.
            if (event.m_type == NetEvent::OBJECT_CHANGED && event.m_id == idleId && &frame != &frames[0])
                ++idleEvents;
            if (event.m_type != NetEvent::OBJECT_CHANGED || event.m_id != fighterId)
                continue;
            frame.packets.push_back(std::make_unique<PacketRoundTrip>());
            // Each fighter event is written the way the world sends it, and kept to be replayed on
            // the client.
            ASSERT_TRUE(World::getWorld()->writeNetEvent(m_region, &event, &frame.packets.back()->out()));
        }
        m_region->getNetEvents().clear();
        frame.action = fighter->getAction().m_type;
        frame.position = fighter->getPosition();
    }
    EXPECT_EQ(0, idleEvents) << "an idle goblin restarts noaction on every client by itself";
    for (size_t i = 0; i < frames.size(); ++i)
    {
        // At most one event per frame, and never events on two frames in a row, so the end of one
        // step and the start of the next are sent together.
        EXPECT_LE(frames[i].packets.size(), 1u) << i;
        // The end of a step and the start of the next go out in one event.
        EXPECT_FALSE(i > 0 && !frames[i].packets.empty() && !frames[i - 1].packets.empty()) << i;
    }

    // The client: the same goblin and player where the server had them at the start, over a link
    // that hands each frame's packets over together, in order, after its delay (in frames); a lost
    // datagram is sent again after the retransmission time until it arrives.
    struct Link
    {
        const char* name;
        int delay;
        float loss;
        int retransmission;
    };
    // The direct link delivers every frame at once. The other delays 5 frames of 20 ms and loses 2
    // % of datagrams, each loss costing 15 more frames.
    const Link links[] = {{"direct", 0, 0.0f, 0}, {"100 ms and 2 % loss", 5, 0.02f, 15}};
    for (const Link& link : links)
    {
        // A fixed seed makes the losses repeatable; the check below the loop makes sure this seed
        // does lose some of the fighter's datagrams.
        std::mt19937 random(32);
        std::uniform_real_distribution<float> roll(0.0f, 1.0f);
        std::vector<size_t> arrival(frames.size());
        int lostWithEvents = 0;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            size_t at = i + link.delay;
            // Each failed roll is another retransmission, so a datagram can be lost several times
            // in a row.
            while (roll(random) < link.loss)
            {
                at += link.retransmission;
                if (!frames[i].packets.empty())
                    ++lostWithEvents;
            }
            // A frame never arrives before the frame sent before it, so packets stay in order
            // behind a lost one.
            arrival[i] = std::max(at, i > 0 ? arrival[i - 1] : 0);
        }
        if (link.loss > 0)
        {
            EXPECT_GT(lostWithEvents, 0) << link.name << ": the seed loses some of the goblin's datagrams";
        }

        // The client gets its own world. The copy and the player are made with the server's ids at
        // the server's starting positions, so the events find them.
        World::createWorld(false, 0, true, 1);
        creaturetest::addBasicAbilities(); // a starting World reloads the ability table
        m_region = new Region(16, 16, 1, "testregion");
        World::getWorld()->insertRegion(1, std::unique_ptr<Region>(m_region));
        World::getWorld()->createFraction("MONSTER");
        Monster* copy = new Monster(fighterId, type);
        ASSERT_TRUE(m_region->insertObject(copy, 20, 20));
        TestCreature* copiedPlayer = new TestCreature(playerId, "PLAYER", 10000);
        keepStandIn(copiedPlayer);
        ASSERT_TRUE(m_region->insertObject(copiedPlayer, 27, 20));
        std::vector<std::string> seen;
        int events = 0;
        size_t next = 0;
        float lag = 0.0f;
        // Runs until the last frame's packets have arrived, so the client may run longer than the
        // server's 250 frames.
        for (size_t frame = 0; frame <= arrival.back(); ++frame)
        {
            m_region->update(FRAME);
            for (; next < frames.size() && arrival[next] == frame; ++next)
            {
                for (const auto& packet : frames[next].packets)
                {
                    ASSERT_TRUE(World::getWorld()->processNetEvent(m_region, &packet->in())) << link.name;
                    ++events;
                    // Once an event is processed, the copy's action must be the one the server had
                    // on that frame.
                    EXPECT_EQ(frames[next].action, copy->getAction().m_type) << link.name << " " << next;
                    // Without delay the copy stands where the server had the goblin; a late event
                    // steers it there over the rest of the step instead.
                    if (link.delay == 0)
                    {
                        EXPECT_LT(copy->getPosition().distanceTo(frames[next].position), 0.05f) << next;
                    }
                }
            }
            if (seen.empty() || seen.back() != copy->getAction().m_type)
                seen.push_back(copy->getAction().m_type);
            // The copy keeps to the server's goblin of the link's delay ago, however late a lost
            // datagram comes.
            size_t then = std::min(frame - std::min(frame, static_cast<size_t>(link.delay)), frames.size() - 1);
            lag = std::max(lag, copy->getPosition().distanceTo(frames[then].position));
        }
        // The largest gap seen between the copy and the server position it should match must stay
        // under 0.3.
        EXPECT_LT(lag, 0.3f) << link.name << ": a third of the goblin's step";
        EXPECT_GE(events, 3) << link.name;
        EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), "walk")) << link.name;
        EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), "attack")) << link.name;
        // After the last delivery the copy must stand within 0.5 of where the server's goblin
        // ended.
        EXPECT_LT(copy->getPosition().distanceTo(frames.back().position), 0.5f) << link.name;
    }
}
