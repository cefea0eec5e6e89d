#include "gameobject.h"

#include "charconv.h"
#include "eventsystem.h"
#include "logger.h"
#include "netevent.h"
#include "objectfactory.h"
#include "region.h"
#include "scriptkeys.h"
#include "world.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <cmath>
#include <optional>

void GameObject::writeLayerAttribute(TiXmlElement* element, short layer)
{
    const char* names[] = {nullptr, "BASE", "AIR", "NORMAL", nullptr, nullptr, nullptr, nullptr, "NOCOLLISION"};
    if (layer >= 0 && layer <= LAYER_NOCOLLISION && names[layer] != nullptr)
        element->SetAttribute("layer", names[layer]);
}

namespace
{
struct LayerName
{
    short layer;
    const char* name;
};

// In the order the script values compare them.
const LayerName LAYER_NAMES[] = {
    {GameObject::LAYER_BASE, "base"},
    {GameObject::LAYER_AIR, "air"},
    {GameObject::LAYER_DEAD, "dead"},
    {GameObject::LAYER_NORMAL, "normal"},
    {GameObject::LAYER_NOCOLLISION, "nocollision"},
};

// Shape type and both extents: a rectangle's two extents, a circle's radius twice.
void writeShapeExtents(CharConv* cv, const Shape& shape)
{
    cv->writeChar(static_cast<char>(shape.m_type));
    if (shape.m_type == Shape::RECT)
    {
        cv->writeFloat(shape.m_extent.m_x);
        cv->writeFloat(shape.m_extent.m_y);
    }
    else
    {
        cv->writeFloat(shape.m_radius);
        cv->writeFloat(shape.m_radius);
    }
}

// Shape type, both extents: a rectangle's go to its extents, anything else is a circle.
void readShapeExtents(CharConv* cv, Shape& shape)
{
    char type = 0;
    float first = 0.0f;
    float second = 0.0f;
    cv->readChar(type);
    cv->readFloat(first);
    cv->readFloat(second);
    if (cv->failed())
        return;
    if (type == Shape::RECT)
    {
        shape.m_type = Shape::RECT;
        shape.m_extent = Vector(first, second);
    }
    else
    {
        shape.m_type = Shape::CIRCLE;
        shape.m_radius = second;
    }
}
} // namespace

GameObject::GameObject(int id) : m_id(id)
{
    if (m_id == 0 && World::getWorld() != nullptr)
        m_id = World::newObjectId();
}

GameObject::GameObject(int id, const ObjectTypeName& type, const std::string& subtype)
    : m_id(id), m_type(type), m_subtype(subtype)
{
    if (m_id == 0 && World::getWorld() != nullptr)
        m_id = World::newObjectId();
}

GameObject::~GameObject() = default;

void GameObject::setPosition(float x, float y)
{
    m_shape.m_center = Vector(x, y);
}

void GameObject::toString(CharConv* cv) const
{
    cv->writeString(m_type);
    cv->writeString(m_subtype);
    cv->writeInt(m_id);
    cv->writeFloat(m_shape.m_center.m_x);
    cv->writeFloat(m_shape.m_center.m_y);
    cv->writeFloat(m_height);
    writeShapeExtents(cv, m_shape);
    cv->writeChar(static_cast<char>(m_layer));
    cv->writeFloat(m_shape.m_angle);
    cv->writeChar(static_cast<char>(m_state));
}

void GameObject::fromString(CharConv* cv)
{
    float x = 0.0f;
    float y = 0.0f;
    float height = 0.0f;
    cv->readFloat(x);
    cv->readFloat(y);
    cv->readFloat(height);
    if (cv->failed())
        return;
    m_shape.m_center = Vector(x, y);
    m_height = height;
    readShapeExtents(cv, m_shape);
    char layer = 0;
    float angle = 0.0f;
    char state = 0;
    cv->readChar(layer);
    cv->readFloat(angle);
    cv->readChar(state);
    if (cv->failed())
        return;
    m_layer = layer;
    m_shape.m_angle = angle;
    if (acceptsReadState(state))
        m_state = state;
}

TranslatableString GameObject::getName() const
{
    return ObjectFactory::getObjectName(m_subtype);
}

void GameObject::writeNetEvent(const NetEvent* event, CharConv* cv) const
{
    if (event->m_data & NETEVENT_TYPE)
    {
        cv->writeString(m_type);
        cv->writeString(m_subtype);
    }
    if (event->m_data & NETEVENT_SHAPE)
    {
        cv->writeFloat(m_shape.m_center.m_x);
        cv->writeFloat(m_shape.m_center.m_y);
        writeShapeExtents(cv, m_shape);
        cv->writeChar(static_cast<char>(m_layer));
        cv->writeFloat(m_shape.m_angle);
        cv->writeFloat(m_height);
    }
}

void GameObject::processNetEvent(const NetEvent* event, CharConv* cv)
{
    if (event->m_data & NETEVENT_TYPE)
    {
        std::string type;
        std::string subtype;
        cv->readString(type);
        cv->readString(subtype);
        if (cv->failed())
            return;
        // A region files its objects by their kind: one in a region keeps its kind.
        if (m_regionId != -1 && ObjectTypeName::kindOf(type) != m_type.kind())
            LOG_WARNING("object %i of type %s cannot become %s", m_id, m_type.c_str(), type.c_str());
        else
        {
            m_type = type;
            m_subtype = subtype;
        }
    }
    if (event->m_data & NETEVENT_SHAPE)
    {
        float x = 0.0f;
        float y = 0.0f;
        cv->readFloat(x);
        cv->readFloat(y);
        if (cv->failed())
            return;
        m_shape.m_center = Vector(x, y);
        readShapeExtents(cv, m_shape);
        char layer = 0;
        float angle = 0.0f;
        float height = 0.0f;
        cv->readChar(layer);
        cv->readFloat(angle);
        cv->readFloat(height);
        if (cv->failed())
            return;
        m_layer = layer;
        m_shape.m_angle = angle;
        m_height = height;
    }
}

bool GameObject::update(float /*time*/)
{
    return true;
}

void GameObject::getFlags(std::set<std::string>& /*flags*/) const {}

void GameObject::setSpeed(const Vector& speed, bool announce)
{
    m_speed = speed;
    if (speed.getLength() > 0.001f)
        m_shape.m_angle = std::atan2(speed.m_y, speed.m_x);
    if (announce)
        addToNetEventMask(NETEVENT_SPEED);
}

void GameObject::setState(int state, bool announce)
{
    m_state = state;
    if (announce)
        addToNetEventMask(NETEVENT_STATE);
}

bool GameObject::canHaveState(int /*state*/) const
{
    return true;
}

bool GameObject::acceptsReadState(int state) const
{
    if (canHaveState(state))
        return true;
    World* world = World::getWorld();
    std::optional<logging::ThrottleScope> throttle;
    if (world != nullptr)
        throttle.emplace(world->getRefusalLog(), world->getGameTime(), "refused states");
    LOG_WARNING("object %s of type %s cannot be in state %i: it stays in state %i", getNameId().c_str(), m_type.c_str(),
                state, m_state);
    return false;
}

Region* GameObject::getRegion() const
{
    World* world = World::getWorld();
    if (world == nullptr)
        return nullptr;
    return world->getRegion(m_regionId);
}

std::string GameObject::getNameId() const
{
    return m_subtype + ":" + std::to_string(m_id);
}

const char* GameObject::getLayerName(short layer)
{
    for (const LayerName& entry : LAYER_NAMES)
    {
        if (entry.layer == layer)
            return entry.name;
    }
    return "nolayer";
}

short GameObject::getLayerByName(const std::string& name, short fallback)
{
    for (const LayerName& entry : LAYER_NAMES)
    {
        if (name == entry.name)
            return entry.layer;
    }
    return fallback;
}

namespace
{
std::string topAsString(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    return text != nullptr ? text : "";
}
} // namespace

const scriptkeys::Key<GameObject> GameObject::s_scriptKeys[] = {
    {"id", [](lua_State* L, const GameObject& object) { lua_pushinteger(L, object.m_id); }, nullptr},
    {"region",
     [](lua_State* L, const GameObject& object)
     {
         Region* region = object.getRegion();
         lua_pushstring(L, region != nullptr ? region->getName().c_str() : "noregion");
     },
     nullptr},
    {"subtype", [](lua_State* L, const GameObject& object) { lua_pushstring(L, object.m_subtype.c_str()); }, nullptr},
    {"angle",
     [](lua_State* L, const GameObject& object) { lua_pushnumber(L, object.m_shape.m_angle * 180.0 / 3.14159); },
     [](lua_State* L, GameObject& object)
     { object.m_shape.m_angle = static_cast<float>(lua_tonumber(L, -1) * 3.14159 / 180.0); },
     NETEVENT_SHAPE},
    {"height", [](lua_State* L, const GameObject& object) { lua_pushnumber(L, object.m_height); },
     [](lua_State* L, GameObject& object) { object.m_height = static_cast<float>(lua_tonumber(L, -1)); },
     NETEVENT_SHAPE},
    {"position", [](lua_State* L, const GameObject& object) { EventSystem::pushVector(L, object.m_shape.m_center); },
     nullptr},
    {"speed", [](lua_State* L, const GameObject& object) { EventSystem::pushVector(L, object.m_speed); }, nullptr},
    {"layer", [](lua_State* L, const GameObject& object) { lua_pushstring(L, getLayerName(object.m_layer)); },
     [](lua_State* L, GameObject& object) { object.m_layer = getLayerByName(topAsString(L), object.m_layer); },
     NETEVENT_SHAPE},
    {"type", [](lua_State* L, const GameObject& object) { lua_pushstring(L, object.m_type.c_str()); }, nullptr},
    {"state", nullptr,
     [](lua_State* L, GameObject& object)
     {
         std::string state = topAsString(L);
         if (state == "active" && object.m_state == STATE_INACTIVE)
             object.setState(STATE_ACTIVE, true);
         else if (state == "inactive" && object.m_state == STATE_ACTIVE)
             object.setState(STATE_INACTIVE, true);
     }},
};

int GameObject::getValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    return L != nullptr && scriptkeys::push(L, *this, s_scriptKeys, key) ? 1 : 0;
}

bool GameObject::setValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr || lua_gettop(L) == 0)
        return false;
    const scriptkeys::Key<GameObject>* stored = scriptkeys::store(L, *this, s_scriptKeys, key);
    if (stored == nullptr)
        return false;
    addToNetEventMask(stored->netBits);
    lua_pop(L, 1);
    return true;
}
