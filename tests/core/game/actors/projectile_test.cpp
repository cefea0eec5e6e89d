/*
 * Tests Projectile flight, hits, bounces, stationary strikes, growth, steering, fragmentation and
 * serialisation inside a WorldFixture region. SetUp places an attacker on the players' side.
 * launch registers a projectile kind with ObjectFactory, creates one, gives it the attacker's
 * damage and inserts it into the region. run or explicit updates then advance the projectile in 50
 * ms frames, and HitRecordingCreature keeps one value per hit for the checks. Because the creature
 * ids are reused, loops remove and delete their creatures and projectiles at the end of each case.
 */
#include "projectile.h"

#include "netevent.h"
#include "objectfactory.h"
#include "stdstreamconv.h"
#include "worldtestutil.h"

#include <cmath>
#include <sstream>

using namespace worldtest;

namespace
{
// Two distinct fractions: creatures sharing PLAYERS with the attacker are never expected to be
// hit.
const short PLAYERS = 0;
const short MONSTERS = 9999;

class ProjectileTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_attacker = addCreature(1, PLAYERS, 5.0f, 10.0f);
        // Drops triggers raised while the attacker was added, so tests can expect an empty trigger
        // list.
        clearTriggers();
    }

    void TearDown() override
    {
        // Kinds registered by launch stay in ObjectFactory until this reset, so they do not carry
        // over into later tests.
        ObjectFactory::reset();
        WorldFixture::TearDown();
    }

    /// Ids of hand-made creatures lie far above those the World's counter gives the projectiles.
    HitRecordingCreature* addCreature(int id, short fraction, float x, float y)
    {
        HitRecordingCreature* creature = new HitRecordingCreature(900000 + id, "MONSTER", fraction);
        add(creature, x, y);
        return creature;
    }

    // Builds a test kind with a tiny radius, one damage effect and the given flags, lifetime and
    // counter; its subtype is "test_" plus the implementation.
    static ProjectileData kind(const std::string& implementation, unsigned char flags = 0, float lifetime = 2000.0f,
                               int counter = 1)
    {
        ProjectileData data = projectileKind("test_" + implementation, implementation, lifetime);
        data.m_flags = flags;
        data.m_counter = counter;
        data.m_radius = 0.1f;
        data.m_critPercent = 0.5f;
        data.m_effects = {"dmg_at_target"};
        return data;
    }

    /// Registers the kind and launches one from the attacker's side at (x, y) with the speed.
    Projectile* launch(const ProjectileData& data, float x, float y, const Vector& speed = Vector())
    {
        ObjectFactory::registerProjectile(data.m_subtype, new ProjectileData(data));
        Projectile* projectile = ObjectFactory::createProjectile(data.m_subtype, 0);
        Damage damage;
        damage.m_attacker = m_attacker->getId();
        damage.m_attackerFraction = PLAYERS;
        projectile->setDamage(&damage);
        projectile->setSpeed(speed);
        EXPECT_TRUE(m_region->insertProjectile(projectile, x, y));
        return projectile;
    }

    /// Updates the projectile in frames of 50 ms for the time (the region would delete it when finished).
    static void run(Projectile* projectile, float time)
    {
        // The 0.001 margin keeps rounding from adding a frame, so 1500 ms gives exactly 30
        // updates.
        for (float t = 0.0f; t < time - 0.001f; t += 50.0f)
            projectile->update(50.0f);
    }

    int countNetEvents(int type)
    {
        int n = 0;
        // Each matching event adds the bool result, that is 1.
        for (const NetEvent& event : m_region->getNetEvents())
            n += event.m_type == type;
        return n;
    }

    HitRecordingCreature* m_attacker = nullptr;
};
} // namespace

TEST_F(ProjectileTest, APiercingArrowHitsEachEnemyOnItsPathOnce)
{
    struct Case
    {
        unsigned char flags;
        size_t firstHits;
        size_t secondHits;
        int stateAt1500;
    };
    const Case cases[] = {
        {Projectile::PIERCING, 1, 1, Projectile::FLYING},
        {0, 1, 0, Projectile::FINISHED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.flags));
        HitRecordingCreature* ally = addCreature(2, PLAYERS, 8.0f, 10.0f);
        HitRecordingCreature* first = addCreature(3, MONSTERS, 10.0f, 10.0f);
        HitRecordingCreature* second = addCreature(4, MONSTERS, 14.0f, 10.0f);
        // At 0.01 per ms the arrow moves 0.5 per frame, reaching x 20 after 1500 ms and passing
        // the ally at 8 and the enemies at 10 and 14.
        Projectile* arrow = launch(kind("fly", c.flags), 5.0f, 10.0f, Vector(0.01f, 0.0f));

        run(arrow, 1500.0f);

        EXPECT_EQ(c.firstHits, first->m_hits.size());
        EXPECT_EQ(c.secondHits, second->m_hits.size());
        EXPECT_TRUE(ally->m_hits.empty());
        EXPECT_TRUE(m_attacker->m_hits.empty());
        // The piercing arrow still flies after passing both enemies, while the plain arrow
        // finished at the first; the 2000 ms lifetime finishes both after 500 more.
        EXPECT_EQ(c.stateAt1500, arrow->getState());
        run(arrow, 500.0f);
        EXPECT_EQ(Projectile::FINISHED, arrow->getState());

        m_region->deleteProjectile(arrow->getId());
        for (HitRecordingCreature* object : {ally, first, second})
        {
            m_region->removeObject(object);
            delete object;
        }
    }
}

TEST_F(ProjectileTest, FixedObjectsInTheAirStopAnArrowWithoutDamage)
{
    struct Case
    {
        short layer;
        int state;
    };
    // Only a fixed object on LAYER_NORMAL stops the arrow, while one on LAYER_BASE lets it fly on.
    const Case cases[] = {{GameObject::LAYER_NORMAL, Projectile::FINISHED},
                          {GameObject::LAYER_BASE, Projectile::FLYING}};
    int id = 900010;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        TestObject* wall = new TestObject(id++, "FIXED_OBJECT", 1.0f, c.layer, GameObject::STATE_STATIC);
        add(wall, 10.0f, 20.0f);
        Projectile* arrow = launch(kind("fly"), 5.0f, 20.0f, Vector(0.01f, 0.0f));
        run(arrow, 1000.0f);
        EXPECT_EQ(c.state, arrow->getState());
        // No "object_hit": damage only reaches creatures.
        EXPECT_TRUE(m_region->getTriggers().empty());
        m_region->deleteProjectile(arrow->getId());
        m_region->removeObject(wall);
        delete wall;
    }
}

TEST_F(ProjectileTest, ABouncingBoltJumpsFromEnemyToEnemyLosingPower)
{
    HitRecordingCreature* enemies[4];
    for (int i = 0; i < 4; ++i)
        enemies[i] = addCreature(10 + i, MONSTERS, 10.0f + 3.0f * i, 10.0f);
    // With counter 3 the bolt strikes three enemies 3 units apart; each bounce multiplies the
    // recorded value by 0.7 (1.0, 0.7, 0.49), and the fourth enemy is left alone.
    Projectile* bolt = launch(kind("fly", Projectile::BOUNCING, 2000.0f, 3), 5.0f, 10.0f, Vector(0.01f, 0.0f));

    run(bolt, 2000.0f);

    EXPECT_EQ(std::vector<float>{1.0f}, enemies[0]->m_hits);
    ASSERT_EQ(1u, enemies[1]->m_hits.size());
    EXPECT_FLOAT_EQ(0.7f, enemies[1]->m_hits[0]);
    ASSERT_EQ(1u, enemies[2]->m_hits.size());
    EXPECT_FLOAT_EQ(0.49f, enemies[2]->m_hits[0]);
    EXPECT_TRUE(enemies[3]->m_hits.empty());
    EXPECT_EQ(Projectile::FINISHED, bolt->getState());
}

TEST_F(ProjectileTest, ABoltWithoutAnotherEnemyInReachFinishes)
{
    HitRecordingCreature* enemy = addCreature(10, MONSTERS, 10.0f, 10.0f);
    // This second enemy lies 20 units beyond the first, out of the bolt's reach, so the bolt
    // finishes after one hit (reached after 500 ms).
    addCreature(11, MONSTERS, 30.0f, 10.0f);
    Projectile* bolt = launch(kind("fly", Projectile::BOUNCING, 2000.0f, 3), 5.0f, 10.0f, Vector(0.01f, 0.0f));
    run(bolt, 700.0f);
    EXPECT_EQ(1u, enemy->m_hits.size());
    EXPECT_EQ(Projectile::FINISHED, bolt->getState());
}

TEST_F(ProjectileTest, StationaryKindsStrikeOncePerRun)
{
    struct Case
    {
        const char* implementation;
        float time;
        size_t strikes;
        int state;
    };
    // The multi-effect kind strikes three times within its 3000 ms lifetime; the plain stationary
    // kind strikes once per run, its second strike falling between 3000 and 7400 ms and its third
    // between 7400 and 7600 ms.
    const Case cases[] = {
        {"stationary_multi_effect", 2999.0f, 3, Projectile::STABLE},
        {"stationary_multi_effect", 3000.0f, 3, Projectile::FINISHED},
        {"stationary", 3000.0f, 1, Projectile::STABLE},
        {"stationary", 7400.0f, 2, Projectile::STABLE},
        {"stationary", 7600.0f, 3, Projectile::STABLE},
        {"stationary", 9000.0f, 3, Projectile::FINISHED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.implementation) + " " + std::to_string(c.time));
        HitRecordingCreature* enemy = addCreature(10, MONSTERS, 30.0f, 30.0f);
        ProjectileData data = kind(c.implementation, 0, 3000.0f, 3);
        data.m_radius = 2.0f;
        Projectile* field = launch(data, 30.0f, 30.0f);
        for (float t = 0.0f; t < c.time - 0.5f;)
        {
            // The last step is shortened to land exactly on c.time, so cases just below and at a
            // boundary (2999 and 3000) differ.
            float step = std::min(50.0f, c.time - t);
            field->update(step);
            t += step;
        }
        EXPECT_EQ(c.strikes, enemy->m_hits.size());
        EXPECT_EQ(c.state, field->getState());
        m_region->deleteProjectile(field->getId());
        m_region->removeObject(enemy);
        delete enemy;
    }
}

TEST_F(ProjectileTest, AGrowingRingReachesItsRadiusAtTheEndAndTouchesEachEnemyOnce)
{
    HitRecordingCreature* near = addCreature(10, MONSTERS, 31.0f, 30.0f);
    HitRecordingCreature* far = addCreature(11, MONSTERS, 33.0f, 30.0f);
    HitRecordingCreature* ally = addCreature(12, PLAYERS, 30.0f, 31.0f);
    ProjectileData data = kind("grow", 0, 1000.0f);
    data.m_radius = 4.0f;
    Projectile* ring = launch(data, 30.0f, 30.0f);
    // A grow kind starts with radius 0 and reaches its full radius of 4 only at the end of its
    // 1000 ms lifetime.
    EXPECT_EQ(0.0f, ring->getShape()->m_radius);

    run(ring, 950.0f);
    EXPECT_LT(ring->getShape()->m_radius, 4.0f);
    EXPECT_EQ(Projectile::GROWING, ring->getState());
    run(ring, 50.0f);
    EXPECT_NEAR(4.0f, ring->getShape()->m_radius, 1e-4);
    EXPECT_EQ(Projectile::FINISHED, ring->getState());
    // The enemies at distance 1 and 3 are each touched once while the ring grows, and the ally at
    // distance 1 is never touched.
    EXPECT_EQ(1u, near->m_hits.size());
    EXPECT_EQ(1u, far->m_hits.size());
    EXPECT_TRUE(ally->m_hits.empty());
}

TEST_F(ProjectileTest, TinyUpdatesChangeNothing)
{
    Projectile* arrow = launch(kind("fly"), 5.0f, 20.0f, Vector(0.01f, 0.0f));
    // An update of 0.1 ms is accepted but neither moves the arrow nor advances its timer.
    EXPECT_TRUE(arrow->update(0.1f));
    EXPECT_EQ(Vector(5.0f, 20.0f), arrow->getPosition());
    EXPECT_EQ(0.0f, arrow->getTimer());
}

TEST_F(ProjectileTest, AGuidedMissileSteersOnlyTowardsEnemiesInReach)
{
    struct Case
    {
        float enemyY;
        bool turns;
    };
    // An enemy 4 units off the line lies in reach and pulls the missile towards positive y; one at
    // y 30 does not. In both cases the speed keeps its length of 0.01.
    const Case cases[] = {{14.0f, true}, {30.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.enemyY);
        HitRecordingCreature* enemy = addCreature(10, MONSTERS, 12.0f, c.enemyY);
        Projectile* missile = launch(kind("fly_guided"), 10.0f, 10.0f, Vector(0.01f, 0.0f));
        missile->update(50.0f);
        missile->update(50.0f);
        EXPECT_NEAR(0.01f, missile->getSpeed().getLength(), 1e-6);
        EXPECT_EQ(c.turns, missile->getSpeed().m_y > 0.0f);
        m_region->deleteProjectile(missile->getId());
        m_region->removeObject(enemy);
        delete enemy;
    }
}

TEST_F(ProjectileTest, MultiExplosionFragmentsNeverBreakUpAgain)
{
    // Lifetime 100 and no effects: the shell breaks up after two 50 ms frames without striking
    // anything.
    ProjectileData data = kind("fly", Projectile::MULTI_EXPLODES, 100.0f);
    data.m_radius = 1.0f;
    data.m_effects.clear();
    Projectile* shell = launch(data, 30.0f, 30.0f, Vector(0.01f, 0.0f));
    int shellId = shell->getId();
    // Clears the creation event of the shell itself, so only fragments are counted.
    m_region->getNetEvents().clear();

    for (int i = 0; i < 20; ++i)
        m_region->update(50.0f);

    EXPECT_EQ(4, countNetEvents(NetEvent::PROJECTILE_CREATED));
    // Four fragments are created and five projectiles deleted, the shell plus each fragment, with
    // no further break-up.
    EXPECT_EQ(5, countNetEvents(NetEvent::PROJECTILE_DELETED));
    EXPECT_EQ(nullptr, m_region->getProjectile(shellId));
    EXPECT_TRUE(m_region->getProjectiles().empty());
}

TEST_F(ProjectileTest, FragmentsLieAroundTheCentreWithHalfTheDamage)
{
    ProjectileData data = kind("stationary", Projectile::MULTI_EXPLODES, 100.0f);
    data.m_radius = 2.0f;
    data.m_effects.clear();
    // A standing shell keeps its place; its speed only sets where the fragments lie.
    Projectile* shell = launch(data, 30.0f, 30.0f, Vector(0.0f, 0.03f));
    // One update of the full 100 ms lifetime makes the shell break up.
    shell->update(100.0f);

    std::vector<Projectile*> fragments;
    for (const auto& entry : m_region->getProjectiles())
    {
        if (entry.second.get() != shell)
            fragments.push_back(entry.second.get());
    }
    ASSERT_EQ(4u, fragments.size());
    for (Projectile* fragment : fragments)
    {
        // Fragments lie at the shell's radius of 2 from its centre, have half that radius, lose
        // MULTI_EXPLODES and deal half the fire damage.
        EXPECT_NEAR(2.0f, fragment->getPosition().distanceTo(Vector(30.0f, 30.0f)), 1e-4);
        EXPECT_EQ(1.0f, fragment->getMaxRadius());
        EXPECT_EQ(0, fragment->getProjectileFlags() & Projectile::MULTI_EXPLODES);
        EXPECT_FLOAT_EQ(0.5f, fragment->getDamage()->m_multiplier[DAMAGE_FIRE]);
    }
}

TEST_F(ProjectileTest, ProjectilesWithoutLifetimeOrCounterStillEnd)
{
    struct Case
    {
        const char* implementation;
        float lifetime;
        int counter;
        size_t strikes;
    };
    // A fly kind with zero lifetime ends without striking; stationary kinds with zero or negative
    // lifetime, or with counter 0, still strike once before ending. The 25 frames give them 1250
    // ms.
    const Case cases[] = {
        {"fly", 0.0f, 1, 0},
        {"stationary", 0.0f, 1, 1},
        {"stationary_multi_effect", -5.0f, 3, 1},
        {"stationary_multi_effect", 1000.0f, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.implementation);
        HitRecordingCreature* enemy = addCreature(10, MONSTERS, 30.0f, 30.0f);
        ProjectileData data = kind(c.implementation, 0, c.lifetime, c.counter);
        data.m_radius = 2.0f;
        Projectile* projectile = launch(data, 30.0f, 30.0f);
        for (int i = 0; i < 25; ++i)
            projectile->update(50.0f);
        EXPECT_EQ(Projectile::FINISHED, projectile->getState());
        EXPECT_EQ(c.strikes, enemy->m_hits.size());
        m_region->deleteProjectile(projectile->getId());
        m_region->removeObject(enemy);
        delete enemy;
    }
}

TEST_F(ProjectileTest, RecordsAndChangedPartsComeBack)
{
    Projectile* source = launch(kind("fly_guided", Projectile::PIERCING, 1500.0f), 5.0f, 6.0f, Vector(0.02f, 0.01f));
    source->setGoalObject(77);
    source->setMaxRadius(3.0f);
    const int parts = Projectile::NETEVENT_POSITION | Projectile::NETEVENT_GOAL | Projectile::NETEVENT_LIFETIME |
                      Projectile::NETEVENT_RADIUS;
    // The mask names the parts carried by the change event; the receiver reads only those parts.
    NetEvent change(NetEvent::PROJECTILE_CHANGED, parts, source->getId());
    std::stringstream stream;
    StdStreamConv out(&stream);
    source->toString(&out);
    // The full record and the change event go into one stream, so they must be read back in the
    // same order.
    source->writeNetEvent(&change, &out);

    ProjectileData other = kind("fly");
    // Both copies start from a plain fly kind with other ids, so every matching value below must
    // have come from the stream.
    Projectile record(other, 5);
    Projectile changed(other, 6);
    StdStreamConv in(&stream);
    RecordHead head = readHead(in);
    record.fromString(&in);
    changed.processNetEvent(&change, &in);

    EXPECT_EQ("PROJECTILE", head.m_type);
    for (const Projectile* copy : {&record, &changed})
    {
        EXPECT_EQ(Vector(5.0f, 6.0f), copy->getPosition());
        EXPECT_EQ(Vector(0.02f, 0.01f), copy->getSpeed());
        EXPECT_EQ(77, copy->getGoalObject());
        EXPECT_EQ(1500.0f, copy->getLifetime());
        EXPECT_EQ(3.0f, copy->getMaxRadius());
    }
    // Flags, implementation and fraction are checked only on the full record, since the change
    // mask does not carry them.
    EXPECT_EQ(Projectile::PIERCING, record.getProjectileFlags());
    EXPECT_EQ("fly_guided", record.getImplementation());
    EXPECT_EQ(PLAYERS, record.getFraction());
    EXPECT_FALSE(in.failed());
}

TEST_F(ProjectileTest, OnAClientAnArrowFliesAndStopsButStrikesNothing)
{
    // Replaces the fixture's world and region with a new World and a region under id 1, so the
    // attacker must be added again.
    World::createWorld(false, 0, true, 1);
    m_region = new Region(16, 16, 1, "testregion");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(m_region));
    m_attacker = addCreature(1, PLAYERS, 5.0f, 10.0f);
    HitRecordingCreature* enemy = addCreature(3, MONSTERS, 10.0f, 10.0f);
    Projectile* arrow = launch(kind("fly"), 5.0f, 10.0f, Vector(0.01f, 0.0f));

    run(arrow, 1000.0f);

    EXPECT_TRUE(enemy->m_hits.empty());
    EXPECT_EQ(Projectile::FINISHED, arrow->getState());
    // The enemy takes no damage here, yet its id still enters the arrow's hit set, which is what
    // finishes the arrow.
    EXPECT_EQ(1u, arrow->getHitObjects().count(enemy->getId()));
}
