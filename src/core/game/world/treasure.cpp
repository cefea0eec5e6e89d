/*
 * Treasure is a fixed object whose four drop slots are copied from its registered data. The first
 * use sets the opened flag, flags it for network sync, and drops whatever items the slots yield at
 * its centre. Once opened, update accumulates time and sets the object inactive after 3000. The
 * opened flag is the only state written to saved records and net events.
 */
#include "treasure.h"

#include "logger.h"
#include "region.h"

Treasure::Treasure(int id, const TreasureData& data) : FixedObject(id)
{
    // init runs first to set the defaults. The registered data then overrides subtype, layer and
    // shape.
    Treasure::init();
    for (int i = 0; i < 4; ++i)
        m_dropSlots[i] = data.m_dropSlots[i];
    m_subtype = data.m_subtype;
    m_layer = data.m_layer;
    m_shape = data.m_shape;
}

bool Treasure::init()
{
    FixedObject::init();
    m_layer = LAYER_BASE;
    m_state = STATE_ACTIVE;
    m_subtype = "treasure";
    m_type = "TREASURE";
    m_interactionFlags = COLLISION_DETECTION | EXACT_PICKING | USABLE;
    m_opened = false;
    return true;
}

void Treasure::toString(CharConv* cv) const
{
    writeRecordWith(cv, m_opened);
}

void Treasure::fromString(CharConv* cv)
{
    readRecordWith(cv, m_opened);
}

void Treasure::writeNetEvent(const NetEvent* event, CharConv* cv) const
{
    writeNetEventWith(event, cv, NETEVENT_FLAGS, m_opened);
}

void Treasure::processNetEvent(const NetEvent* event, CharConv* cv)
{
    processNetEventWith(event, cv, NETEVENT_FLAGS, m_opened);
}

bool Treasure::update(float time)
{
    if (m_opened)
        m_openTime += time;
    // The state check keeps setState from being called again on every frame after deactivation.
    if (m_openTime > 3000.0f && m_state != STATE_INACTIVE)
        setState(STATE_INACTIVE, true);
    return true;
}

void Treasure::getFlags(std::set<std::string>& flags) const
{
    if (m_opened)
        flags.insert("open");
}

bool Treasure::reactOnUse(int /*userId*/)
{
    // A second use does nothing but still counts as handled.
    if (m_opened)
        return true;
    // Marking the flags bit tells clients that the opened flag changed.
    addToNetEventMask(NETEVENT_FLAGS);
    LOG_DEBUG("treasure opened");
    m_openTime = 0.0f;
    m_opened = true;
    Region* region = getRegion();
    for (const DropSlot& slot : m_dropSlots)
    {
        Item* item = ItemFactory::createItemFromDropSlot(slot, 1.0f);
        if (item == nullptr)
            continue;
        // An item without a place stays with us, so it is ours to delete.
        if (region == nullptr || !region->dropItem(item, m_shape.m_center.m_x, m_shape.m_center.m_y))
            delete item;
    }
    return true;
}
