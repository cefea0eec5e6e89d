// Region: creating objects, groups and records in it.

#include "region.h"

#include "charconv.h"
#include "dialogue.h"
#include "dropitem.h"
#include "item.h"
#include "logger.h"
#include "objectfactory.h"
#include "player.h"
#include "projectile.h"
#include "random.h"
#include "trigger.h"
#include "world.h"
#include "worldobject.h"

#include <algorithm>
#include <cmath>

namespace
{
/// State codes createObject accepts beyond the object states.
const int STATE_KEEP = 30;
// Named group entries are created with this code: objects of type FIXED_OBJECT become inactive and
// all others active.
const int STATE_FIXED_INACTIVE = 31;

float roll()
{
    // Scales Random::rand() into the fraction that callers compare with probabilities and multiply
    // into angles and offsets.
    return Random::rand() / 32768.0f;
}

/// The fields a creator reads before it picks the class of a record; false when the stream ended.
bool readRecordHead(CharConv* cv, std::string& type, std::string& subtype, int& id)
{
    cv->readString(type);
    cv->readString(subtype);
    cv->readInt(id);
    return !cv->failed();
}

/// A group placed at (x, y) turned by angle; the turn is worked out once for all its points.
struct Placement
{
    // The sine and cosine are worked out once here rather than once for each point of the group.
    Placement(float x, float y, float angle) : m_x(x), m_y(y), m_cos(std::cos(angle)), m_sin(std::sin(angle)) {}

    /// Where the group's point c lands.
    Vector operator()(const Vector& c) const
    {
        // Turns c about the group origin, then shifts it to (x, y). For example, at a quarter turn
        // (cos 0, sin 1) the point (1, 0) lands at (x, y + 1).
        return Vector(m_x + c.m_x * m_cos - c.m_y * m_sin, m_y + c.m_y * m_cos + c.m_x * m_sin);
    }

    float m_x;
    float m_y;
    float m_cos;
    float m_sin;
};
} // namespace

void Region::discardObject(WorldObject* object)
{
    // The object is unlinked only if the region files this very pointer under its id, so another
    // object with the same id stays. The object is deleted in every case.
    if (getObject(object->getId()) == object)
        removeObject(object);
    delete object;
}

const std::string& Region::getEnvironment(float x, float y) const
{
    // The empty result is static so that the returned reference outlives the call.
    static const std::string none;
    if (m_environments.empty())
    {
        LOG_ERROR("no environments defined");
        return none;
    }
    // With no height map (a dimension of 0 or less), every position counts as height 0.
    float h = 0.0f;
    if (m_dimx > 0 && m_dimy > 0)
    {
        // Positions off the map take the height of the nearest cell.
        int cx = std::min(std::max(static_cast<int>(std::max(std::min(x / 4.0f, 1.0e6f), -1.0e6f)), 0), m_dimx - 1);
        int cy = std::min(std::max(static_cast<int>(std::max(std::min(y / 4.0f, 1.0e6f), -1.0e6f)), 0), m_dimy - 1);
        h = m_height(cx, cy);
    }
    // The environment is the first one whose key lies above h; a height at or above every key
    // takes the last. With keys {0, 5}, h = 3 picks key 5, and h = 5 also picks key 5.
    auto it = m_environments.upper_bound(h);
    if (it == m_environments.end())
        return m_environments.rbegin()->second;
    return it->second;
}

// Returns the new object's id, or 0 on every kind of failure.
int Region::createObject(const std::string& genericType, float x, float y, float angle, float height, int state)
{
    // Compared as strings, which looks at the length first: a region's generation makes thousands.
    static const std::string NOTYPE = "notype", NONE = "NONE", FIXED_OBJECT = "FIXED_OBJECT";
    const std::string& environment = getEnvironment(x, y);
    std::string scratch;
    const std::string& subtype = ObjectFactory::resolveObjectTemplate(environment, genericType, scratch);
    // A "notype" template places nothing on purpose and so returns without a log.
    if (subtype == NOTYPE)
        return 0;
    if (subtype.empty())
    {
        LOG_DEBUG("no subtype found for generictype %s", genericType.c_str());
        return 0;
    }
    const std::string* type = nullptr;
    WorldObject* object = ObjectFactory::createObjectOfSubtype(subtype, type, 0);
    if (object == nullptr)
    {
        if (*type == NONE)
            LOG_DEBUG("no base type for subtype %s", subtype.c_str());
        else
            LOG_DEBUG("could not create object for generictype %s", genericType.c_str());
        return 0;
    }
    // STATE_KEEP leaves the state the factory gave. Any other code that is not
    // STATE_FIXED_INACTIVE is set as the object state directly.
    if (state == STATE_FIXED_INACTIVE)
        object->setState(*type == FIXED_OBJECT ? GameObject::STATE_INACTIVE : GameObject::STATE_ACTIVE);
    else if (state != STATE_KEEP)
        object->setState(state);
    object->setHeight(height);
    // A failed insertion leaves no object behind: discardObject unlinks it if it got filed and
    // then deletes it.
    if (!insertObject(object, x, y, angle))
    {
        LOG_DEBUG("insertion of object %s failed", object->getNameId().c_str());
        discardObject(object);
        return 0;
    }
    return object->getId();
}

void Region::createObjectGroup(const std::string& templateName, float x, float y, float angle, const std::string& name,
                               int state)
{
    const std::string& environment = getEnvironment(x, y);
    std::string groupName = ObjectFactory::resolveGroupTemplate(environment, templateName);
    // A "notype" group template places nothing.
    if (groupName == "notype")
        return;
    const ObjectGroup* group = ObjectFactory::getObjectGroup(groupName);
    if (group == nullptr)
    {
        LOG_ERROR("object group template %s not found", templateName.c_str());
        return;
    }

    // A trigger is built only for named groups or for templates with locations. It collects the
    // ids and positions of named entries as they are made and is inserted last, so that it carries
    // every variable.
    std::unique_ptr<Trigger> trigger;
    if (!name.empty() || !group->m_locations.empty())
    {
        trigger.reset(new Trigger("create_template"));
        trigger->addVariable("templname", templateName);
        trigger->addVariable("name", name);
        trigger->addVariable("position", Vector(x, y));
        trigger->addVariable("angle", angle);
        addLocation(name + ":center", Vector(x, y));
        // The template's shape is copied, then recentred on (x, y) and turned by the group angle.
        Shape area = group->m_shape;
        area.m_center = Vector(x, y);
        area.m_angle += angle;
        addArea(name + ":area", area);
    }

    const Placement place(x, y, angle);
    for (const GroupObject& entry : group->m_objects)
    {
        // Each entry appears with its own probability. The negated test also skips an entry whose
        // probability is NaN, since any comparison with NaN is false.
        if (!(entry.m_probability > roll()))
            continue;
        Vector position = place(entry.m_center);
        // A random angle is drawn from [0, 2π) when m_probAngle is set; in either case the group's
        // angle is added on top.
        float objectAngle = entry.m_probAngle ? roll() * 6.28318f : entry.m_angle;
        objectAngle += angle;
        // Only unnamed entries take the caller's state; named ones get STATE_FIXED_INACTIVE.
        int objectState = entry.m_name.empty() ? state : STATE_FIXED_INACTIVE;
        int id = createObject(entry.m_subtype, position.m_x, position.m_y, objectAngle, entry.m_height, objectState);
        if (!entry.m_name.empty())
        {
            // The name is bound even when creation failed, in which case it is bound to id 0.
            setNameRef(entry.m_name, id);
            if (trigger)
                trigger->addVariable(entry.m_name, id);
        }
    }

    // Location and area names take the group name as a prefix only when one was given.
    auto fullName = [&name](const std::string& part) { return name.empty() ? part : name + ":" + part; };
    for (const auto& location : group->m_locations)
    {
        Vector position = place(location.second);
        addLocation(fullName(location.first), position);
        if (trigger)
            trigger->addVariable(location.first, position);
    }
    for (const auto& entry : group->m_areas)
    {
        Shape area = entry.second;
        area.m_center = place(entry.second.m_center);
        area.m_angle += angle;
        addArea(fullName(entry.first), area);
    }
    // release() gives up the unique_ptr's hold before the raw pointer goes to insertTrigger.
    if (trigger)
        insertTrigger(trigger.release());
}

void Region::createMonsterGroup(const std::string& groupName, float x, float y, float radius, std::list<int>* ids)
{
    const MonsterGroup* group = ObjectFactory::getMonsterGroup(groupName);
    if (group == nullptr)
    {
        LOG_DEBUG("monster group %s not found", groupName.c_str());
        return;
    }
    for (const MonsterGroup::SubGroup& entry : group->m_subgroups)
    {
        // Each of the subgroup's m_number tries places at most one monster.
        for (int i = 0; i < entry.m_number; ++i)
        {
            float dx = 0.0f;
            float dy = 0.0f;
            // Points are drawn in the square [-radius, radius]² until one falls inside the circle,
            // so that positions are spread evenly over the disc. A radius of 0 ends after the
            // first draw at (0, 0).
            do
            {
                dx = roll() * 2.0f * radius - radius;
                dy = roll() * 2.0f * radius - radius;
            } while (dx * dx + dy * dy > radius * radius);
            if (!(entry.m_prob > roll()))
                continue;
            float angle = roll() * 6.28318f;
            // The factory's state is kept. A failed creation pushes id 0 into ids.
            int id = createObject(entry.m_subtype, x + dx, y + dy, angle, 0.0f, STATE_KEEP);
            if (ids != nullptr)
                ids->push_back(id);
        }
    }
}

bool Region::createObjectFromString(CharConv* cv, const std::map<int, std::unique_ptr<Player>>& players)
{
    std::string type;
    std::string subtype;
    int id = 0;
    // Returns false, without creating anything, when the head or the rest of the record cannot be
    // read or the object cannot be placed.
    if (!readRecordHead(cv, type, subtype, id))
        return false;

    // A player's record updates the World's player; any other makes a new object.
    bool player = ObjectTypeName::kindOf(type) == ObjectTypeName::KIND_PLAYER;
    WorldObject* object = nullptr;
    // made owns a newly built object only until it is handed to insertObject; players stay owned
    // by the World.
    std::unique_ptr<WorldObject> made;
    if (player)
    {
        auto it = players.find(id);
        if (it == players.end())
        {
            LOG_ERROR("player (%s) with id %i does not exist", subtype.c_str(), id);
            LOG_ERROR("failed to create Object %s", subtype.c_str());
            return false;
        }
        object = it->second.get();
    }
    else
    {
        made.reset(ObjectFactory::createObject(type, subtype, id));
        object = made.get();
        if (object == nullptr)
        {
            LOG_ERROR("failed to create Object %s", subtype.c_str());
            return false;
        }
    }
    // A player's existing object is overwritten in place by the record.
    object->fromString(cv);
    if (cv->failed())
    {
        LOG_ERROR("record of object %i ends early", id);
        return false;
    }

    if (player)
    {
        // A player stands in one region only.
        World* world = World::getWorld();
        // The region the player's record names loses the player only when it holds this same
        // pointer.
        Region* other = world != nullptr ? world->getRegion(object->getRegionId()) : nullptr;
        if (other != nullptr && other != this && other->getObject(id) == object)
            other->removeObject(object);
    }
    WorldObject* old = getObject(id);
    // A different object under the same id is replaced: the older one is erased first.
    if (old != nullptr && old != object)
    {
        LOG_DEBUG("Object %i already exists", id);
        eraseObject(old);
    }
    const Vector& position = object->getPosition();
    // From here on, the region's insertion decides ownership. If that insertion fails, a
    // non-player object is deleted, while a player is left to the World.
    made.release();
    if (insertObject(object, position.m_x, position.m_y, object->getAngle()))
        return true;
    if (!player)
        discardObject(object);
    return false;
}

bool Region::createProjectileFromString(CharConv* cv)
{
    std::string type;
    std::string subtype;
    int id = 0;
    if (!readRecordHead(cv, type, subtype, id))
        return false;
    std::unique_ptr<Projectile> projectile(ObjectFactory::createProjectile(subtype, id));
    if (!projectile)
        return false;
    projectile->fromString(cv);
    if (cv->failed())
    {
        LOG_ERROR("record of projectile %i ends early", id);
        return false;
    }
    if (getProjectile(id) != nullptr)
    {
        LOG_DEBUG("Projectile %i already exists", id);
        deleteProjectile(id);
    }
    const Vector& position = projectile->getPosition();
    // On a failed insertion the unique_ptr still owns the projectile and deletes it; it is
    // released only after success.
    if (!insertProjectile(projectile.get(), position.m_x, position.m_y))
        return false;
    projectile.release();
    return true;
}

bool Region::createDialogueFromString(CharConv* cv)
{
    int id = 0;
    cv->readInt(id);
    if (cv->failed())
        return false;
    // The dialogue is built for this region's id and then filled from the stream.
    std::unique_ptr<Dialogue> dialogue(new Dialogue(m_id, "", id));
    // A record that ends early leaves the copy there is.
    if (!dialogue->fromString(cv))
    {
        LOG_ERROR("record of dialogue %i ends early", id);
        return false;
    }
    // A received dialogue replaces any existing one with the same id.
    if (getDialogue(id) != nullptr)
    {
        LOG_DEBUG("Dialogue %i already exists", id);
        deleteDialogue(id);
    }
    insertDialogue(dialogue.release());
    return true;
}

void Region::createDropItemFromString(CharConv* cv)
{
    std::string type;
    std::string subtype;
    int id = 0;
    if (!readRecordHead(cv, type, subtype, id))
        return;
    std::unique_ptr<DropItem> dropItem(new DropItem(id));
    dropItem->fromString(cv);
    // A record that yields no item counts as a failure, just like a short stream.
    if (cv->failed() || dropItem->getItem() == nullptr)
    {
        LOG_ERROR("record of dropped item %i ends early", id);
        return;
    }
    // A record of id 0 gave the item a fresh id: it is filed under the one it has.
    id = dropItem->getId();
    if (getDropItem(id) != nullptr)
        deleteDropItem(id, true);
    // The key is read before the call, so the result does not depend on the order in which the
    // arguments are evaluated around the move.
    int placeKey = dropItem->getLocationId();
    // On refusal, insertDropItem's by-value parameter still holds the item and destroys it.
    if (!m_objects.insertDropItem(std::move(dropItem), placeKey))
        LOG_ERROR("dropped item %i has the id of another object", id);
}
