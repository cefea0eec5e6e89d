/*
 * Holds a dialogue's id, region and topic base. An id of 0 is replaced by World::newObjectId only
 * while a World exists, and destruction makes EventSystem forget the dialogue as a context.
 */
#include "dialogue.h"

#include "charconv.h"
#include "eventsystem.h"
#include "world.h"

Dialogue::Dialogue(short regionId, const std::string& topicBase, int id)
    : m_id(id), m_regionId(regionId), m_topicBase(topicBase)
{
    if (m_id == 0 && World::getWorld() != nullptr)
        m_id = World::newObjectId();
}

Dialogue::~Dialogue()
{
    EventSystem::forgetContext(this);
}

void Dialogue::update(float /*time*/) {}

void Dialogue::removeSpeaker(int /*id*/) {}

void Dialogue::toString(CharConv* cv) const
{
    cv->writeInt(m_id);
}

void Dialogue::fromString(CharConv* /*cv*/) {}
