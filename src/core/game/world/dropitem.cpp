#include "dropitem.h"

#include "charconv.h"
#include "item.h"
#include "itemfactory.h"
#include "logger.h"
#include "random.h"

#include <cmath>
#include <cstdint>

namespace
{
const float DROP_HEIGHT = 2.1f;
const float LANDED_HEIGHT = 0.1f;
const float START_SPIN = 4.0f;
} // namespace

DropItem::DropItem(int id) : GameObject(id)
{
    startDrop();
}

DropItem::DropItem(Item* item) : GameObject(item != nullptr ? item->m_id : 0), m_item(item)
{
    if (item != nullptr)
        m_subtype = item->m_subtype;
    startDrop();
}

DropItem::~DropItem() = default;

void DropItem::startDrop()
{
    setBaseType(DROPITEM);
    m_type = "DROPITEM";
    setState(STATE_ACTIVE, true);
    m_shape.m_angle = Random::rand() / 32768.0f * 3.14159f * 2;
    m_height = DROP_HEIGHT;
    // The fall lasts sqrt(0.11) + 0.1 seconds; the spin runs down in that time.
    m_spinRate = START_SPIN / (std::sqrt(0.11f) + 0.1f);
    m_angleAngle = START_SPIN;
    m_time = 0.0f;
}

void DropItem::toString(CharConv* cv) const
{
    GameObject::toString(cv);
    if (m_item != nullptr)
    {
        m_item->toString(cv);
    }
    else
    {
        // Keeps the record readable: an empty item of no type.
        Item empty(m_id);
        empty.toString(cv);
    }
    cv->writeFloat(m_angleAngle);
}

void DropItem::fromString(CharConv* cv)
{
    GameObject::fromString(cv);
    char type = 0;
    std::string subtype;
    int id = 0;
    if (!Item::readHead(cv, type, subtype, id))
        return;
    m_subtype = subtype;
    if (id != m_id)
        LOG_ERROR("inconsistent dropitem: id %i item id %i", m_id, id);
    m_item.reset(ItemFactory::createItem(static_cast<unsigned char>(type), subtype, id));
    if (m_item == nullptr)
    {
        // Read the item's record into a scrap item so the stream stays in step.
        LOG_ERROR("could not create item %s of dropitem %i", subtype.c_str(), m_id);
        Item scrap(-1);
        scrap.m_type = type;
        if (!scrap.fromString(cv))
            return;
    }
    else if (!m_item->fromString(cv))
        return;
    float angle = 0.0f;
    cv->readFloat(angle);
    if (cv->failed())
        return;
    m_angleAngle = angle;
    m_time = cv->getDelay();
}

bool DropItem::update(float time)
{
    m_time += time;
    if (m_height > LANDED_HEIGHT)
    {
        m_height = DROP_HEIGHT + m_time * 4 / 1000 - m_time * m_time * 20 / 1000000;
        m_angleAngle -= time * m_spinRate / 1000;
        if (m_height <= LANDED_HEIGHT)
        {
            m_height = LANDED_HEIGHT;
            m_angleAngle = 0.0f;
        }
    }
    return true;
}

std::string DropItem::getActionName() const
{
    return m_height > LANDED_HEIGHT ? "drop" : "dropped";
}

float DropItem::getActionPercent() const
{
    if (m_height > LANDED_HEIGHT)
        return m_time / 300;
    return std::fmod(m_time, 2000.0f);
}

namespace
{
/// The 0.5-unit lattice index of a coordinate, wrapped to 16 bits; positions
/// from a peer can be anything, so the value is bounded before it becomes an int.
int latticeIndex(float v)
{
    float index = 2 * v + 0.5f;
    if (!(index > -1.0e6f && index < 1.0e6f))
        index = 0.0f;
    return static_cast<int16_t>(static_cast<int>(index));
}
} // namespace

int DropItem::getLocationId() const
{
    return latticeIndex(m_shape.m_center.m_x) * 10000 + latticeIndex(m_shape.m_center.m_y);
}
