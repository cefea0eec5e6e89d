/*
 * Drives one region through a fixed-seed random run while m_objects holds, by id, every object the
 * region should contain. Each step changes the region first and then mirrors the change in
 * m_objects, so that any() and brute only ever see objects the region still has. After each step,
 * regioncheck::isConsistent checks the region's records. Then compareSearch runs a random circle
 * or rectangle query through getObjectsInShape and compares the ids it returns against brute, a
 * linear scan over the map.
 */
#include "region.h"
#include "regioncheck.h"
#include "worldtestutil.h"

#include <algorithm>
#include <map>
#include <random>
#include <vector>

using namespace worldtest;

namespace
{
// A seeded run of inserts, moves, layer changes and deletes on one region. After
// every step the region's records must be consistent, and a search must find
// exactly what a search over every object finds.
class RegionSequenceTest : public WorldFixture
{
protected:
    // Returns a uniform integer in 0..n-1, so n must be at least 1; any() meets this because
    // moves, layer changes and deletes only happen once the map holds 20 objects or more.
    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    float coordinate() { return std::uniform_real_distribution<float>(0.0f, 63.99f)(m_random); }
    short layer()
    {
        // Every object gets exactly one of these three layers, while a search uses a mask that may
        // combine several.
        const short layers[] = {GameObject::LAYER_BASE, GameObject::LAYER_AIR, GameObject::LAYER_NORMAL};
        return layers[roll(3)];
    }

    void insert(int id)
    {
        const char* types[] = {"MONSTER", "PLAYER", "FIXED_OBJECT"};
        // Mostly small objects, some larger than a cell.
        float radius = roll(10) == 0 ? 3.0f + roll(6) : 0.2f + 0.1f * roll(15);
        // The radius just drawn is 3 to 8 (3 + roll(6)) for about one object in ten and 0.2 to 1.6
        // in steps of 0.1 otherwise; the type and layer are drawn independently of it.
        TestObject* object = new TestObject(id, types[roll(3)], radius, layer());
        keepStandIn(object);
        // About one object in four is reshaped by rect, using its radius and half its radius.
        if (roll(4) == 0)
            object->rect(radius, 0.5f * radius);
        // A failed ASSERT only returns from insert, leaving the object out of the map; the loop's
        // HasFatalFailure check then ends the run.
        ASSERT_TRUE(m_region->insertObject(object, coordinate(), coordinate())) << id;
        m_objects[id] = object;
    }

    WorldObject* any()
    {
        auto it = m_objects.begin();
        // Walks the ordered map to a uniformly chosen entry; this would be undefined on an empty
        // map.
        std::advance(it, roll(static_cast<int>(m_objects.size())));
        return it->second;
    }

    // Iterates the map in ascending id order, so its result is already sorted the way
    // compareSearch sorts the region's ids. An object counts when its layer shares a bit with the
    // layer mask, its group shares a bit with the group mask, and its shape intersects the query.
    std::vector<int> brute(const Shape& shape, short layer, short group) const
    {
        std::vector<int> found;
        for (const auto& entry : m_objects)
        {
            const WorldObject* object = entry.second;
            if ((object->getLayer() & layer) != 0 && (object->getGroup() & group) != 0 &&
                object->getShape()->intersects(shape))
                found.push_back(entry.first);
        }
        return found;
    }

    void compareSearch()
    {
        Shape shape;
        shape.m_center = Vector(coordinate(), coordinate());
        if (roll(2) == 0)
        {
            shape.m_type = Shape::CIRCLE;
            // Circle radii run from 0.5 to 8.4 in steps of 0.1.
            shape.m_radius = 0.5f + roll(80) * 0.1f;
        }
        else
        {
            shape.m_type = Shape::RECT;
            // Each rectangle extent runs from 0.5 to 6.4, drawn separately for x and y.
            shape.m_extent = Vector(0.5f + roll(60) * 0.1f, 0.5f + roll(60) * 0.1f);
            // Half the rectangles are unrotated; the others turn by a whole number of degrees from
            // 0 to 359, converted to radians.
            shape.m_angle = roll(2) == 0 ? 0.0f : roll(360) * 3.14159f / 180.0f;
        }
        // Both masks are nonzero: the layer mask is 1..7 and the group mask is 1..15.
        const short layer = static_cast<short>(1 + roll(7));
        short group = static_cast<short>(1 + roll(15));
        if (group == WorldObject::GROUP_PLAYER)
            group = WorldObject::GROUP_ALL;
        WorldObjectList result;
        ASSERT_TRUE(m_region->getObjectsInShape(&shape, &result, layer, group));
        std::vector<int> ids;
        for (WorldObject* object : result)
            ids.push_back(object->getId());
        std::sort(ids.begin(), ids.end());
        // The duplicate check runs before the comparison, because an object listed twice would
        // otherwise show up only as an unequal vector.
        ASSERT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << "an object found twice";
        // The final check needs more than 5000 hits over 10000 searches, which means an average of
        // over half a hit per search.
        m_found += ids.size();
        ASSERT_EQ(brute(shape, layer, group), ids)
            << "at " << shape.m_center.m_x << " " << shape.m_center.m_y << " layer " << layer << " group " << group;
    }

    // A fixed seed makes every run repeat the same sequence, so the step reported in a failure can
    // be reproduced.
    std::mt19937 m_random{20260214u};
    // Holds borrowed pointers keyed by id. The ascending order is what makes brute's output
    // sorted.
    std::map<int, WorldObject*> m_objects;
    size_t m_found = 0;
};
} // namespace

TEST_F(RegionSequenceTest, TenThousandStepsKeepTheRecordsAndSearchesRight)
{
    int nextId = 1;
    for (int step = 0; step < 10000; ++step)
    {
        // 0 insert, 1 move, 2 layer change, 3 delete; between 20 and 150 objects.
        int op = roll(4);
        // Below 20 objects, every step inserts. Above 150, a step never inserts and chooses evenly
        // among move, layer change and delete.
        if (m_objects.size() < 20)
            op = 0;
        else if (m_objects.size() > 150)
            op = 1 + roll(3);
        if (op == 0)
        {
            insert(nextId++);
        }
        else if (op == 1)
        {
            WorldObject* object = any();
            ASSERT_TRUE(m_region->moveObject(object, coordinate(), coordinate())) << step;
        }
        else if (op == 2)
        {
            WorldObject* object = any();
            short newLayer = layer();
            ASSERT_TRUE(m_region->changeObjectLayer(object, newLayer)) << step;
            // The object's own layer is set only after the region accepts the change, so brute
            // filters on the same layer the region now records.
            object->setLayer(newLayer);
        }
        else
        {
            WorldObject* object = any();
            // The id is read from the object for both the region call and the map erase, before
            // the object may be freed below.
            ASSERT_TRUE(m_region->deleteObject(object->getId())) << step;
            m_objects.erase(object->getId());
            // A stand-in player stays the test's until the end.
            if (object->getTypeKind() != ObjectTypeName::KIND_PLAYER)
                delete object;
        }
        ASSERT_TRUE(regioncheck::isConsistent(*m_region)) << "step " << step << " op " << op;
        compareSearch();
        // ASSERTs fail only out of the helper they are in, so this check is what stops the loop at
        // the first fatal failure and reports its step.
        if (HasFatalFailure())
            FAIL() << "step " << step;
    }
    // The searches were not vacuous.
    EXPECT_GT(m_found, 5000u);
    // Clears the triggers the run has raised before the fixture tears down.
    clearTriggers();
}
