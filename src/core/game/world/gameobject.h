#ifndef VELMORA_GAMEOBJECT_H
#define VELMORA_GAMEOBJECT_H

#include "geometry.h"
#include "objecttypename.h"
#include "translatablestring.h"

#include <set>
#include <string>

class CharConv;
class TiXmlElement;
class Region;
struct NetEvent;
namespace scriptkeys
{
template <class Owner> struct Key;
}

/// Root of everything that stands in a region: world objects, projectiles and
/// dropped items. Changes clients must see are collected as bits of the
/// net-event mask and sent once per frame.
class GameObject
{
public:
    enum BaseType
    {
        WORLDOBJECT = 1,
        PROJECTILE = 2,
        DROPITEM = 3,
    };

    /// ObjectState values; projectiles use their own.
    enum State
    {
        STATE_INACTIVE = 0,
        STATE_ACTIVE = 1,
        STATE_DIEING = 2,
        STATE_DEAD = 3,
        STATE_REGION_DATA_WAITING = 4,
        STATE_REGION_DATA_COMPLETE = 5,
        STATE_ENTER_REGION = 6,
        STATE_QUIT = 9,
        STATE_STATIC = 10,
    };

    /// ObjectLayer bits.
    enum Layer
    {
        LAYER_BASE = 0x1,
        LAYER_AIR = 0x2,
        LAYER_NORMAL = 0x3,
        LAYER_DEAD = 0x4,
        LAYER_NOCOLLISION = 0x8,
        LAYER_SPAWNPOINT = 0x10,
    };

    /// Sets the "layer" attribute of a data file's element to the layer's name ("NORMAL", "BASE",
    /// "AIR", "NOCOLLISION"); any other layer leaves the attribute as it is.
    static void writeLayerAttribute(TiXmlElement* element, short layer);

    /// Net-event mask bits of the parts GameObject owns.
    enum NetEventDataBit
    {
        NETEVENT_TYPE = 0x1,
        NETEVENT_SHAPE = 0x2,
        NETEVENT_STATE = 0x4,
        NETEVENT_SPEED = 0x8,
    };

    /// Id 0 takes the next id of the World's counter (stays 0 without a World).
    explicit GameObject(int id);
    /// The same with its type and subtype.
    GameObject(int id, const ObjectTypeName& type, const std::string& subtype);
    virtual ~GameObject();

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // The virtual operations, in this order.
    /// Stores the centre only; moving inside a region goes through the region.
    virtual void setPosition(float x, float y);
    virtual void toString(CharConv* cv) const;
    /// Reads the record after type, subtype and id (the creator reads those).
    virtual void fromString(CharConv* cv);
    virtual TranslatableString getName() const;
    virtual void writeNetEvent(const NetEvent* event, CharConv* cv) const;
    virtual void processNetEvent(const NetEvent* event, CharConv* cv);
    virtual bool update(float time);
    virtual bool isDestroyed() const { return m_destroyed; }
    virtual std::string getActionName() const { return ""; }
    virtual float getActionPercent() const { return 0.0f; }
    virtual void getFlags(std::set<std::string>& flags) const;
    /// Pushes the named value onto the script stack; the number of values pushed.
    virtual int getValue(const std::string& key);
    /// Takes the value on top of the script stack; true when the key was handled.
    virtual bool setValue(const std::string& key);
    /// Whether the kind can be in the state (a creature or a projectile is never static).
    virtual bool canHaveState(int state) const;

    /// Whether a state read from a peer's record or NetEvent is taken: one the kind cannot have
    /// is refused (the state stays) with a Warning, throttled by the World as a peer may repeat it.
    bool acceptsReadState(int state) const;

    /// Only for an object whose server gave it another id, before it enters a region.
    void setId(int id) { m_id = id; }
    void setType(const std::string& type) { m_type = type; }
    void setSubtype(const std::string& subtype) { m_subtype = subtype; }
    void setLayer(short layer) { m_layer = layer; }
    void setAngle(float angle) { m_shape.m_angle = angle; }
    void setHeight(float height) { m_height = height; }
    void setSpeed(const Vector& speed, bool announce = false);
    void setState(int state, bool announce = false);
    void setRegionId(short id) { m_regionId = id; }
    void setDestroyed(bool destroyed) { m_destroyed = destroyed; }
    void addToNetEventMask(int bits) { m_netEventMask |= bits; }
    void clearNetEventMask() { m_netEventMask = 0; }

    /// The region the object is in; null outside regions or without a World.
    Region* getRegion() const;
    /// "subtype:id", unique for log lines and scene nodes.
    std::string getNameId() const;

    int getId() const { return m_id; }
    short getRegionId() const { return m_regionId; }
    int getState() const { return m_state; }
    int getBaseType() const { return m_baseType; }
    const std::string& getType() const { return m_type; }
    ObjectTypeName::Kind getTypeKind() const { return m_type.kind(); }
    const std::string& getSubtype() const { return m_subtype; }
    Shape* getShape() { return &m_shape; }
    const Shape* getShape() const { return &m_shape; }
    const Vector& getPosition() const { return m_shape.m_center; }
    float getAngle() const { return m_shape.m_angle; }
    int getNetEventMask() const { return m_netEventMask; }
    float getHeight() const { return m_height; }
    short getLayer() const { return m_layer; }
    const Vector& getSpeed() const { return m_speed; }

    /// Script name of a layer value ("nolayer" for values without one).
    static const char* getLayerName(short layer);
    /// Layer value of a script name; fallback for unknown names.
    static short getLayerByName(const std::string& name, short fallback);

protected:
    void setBaseType(int type) { m_baseType = type; }

    // What the region searches test of every object they look at comes first, close together.
    int m_id;
    short m_regionId = -1;
    short m_layer = LAYER_BASE;
    int m_state = STATE_ACTIVE;
    int m_baseType = WORLDOBJECT;
    Shape m_shape;
    ObjectTypeName m_type;
    std::string m_subtype;
    int m_netEventMask = 0;
    float m_height = 0.0f;
    Vector m_speed;
    bool m_destroyed = false;

private:
    /// The keys scripts read and write with getValue and setValue.
    static const scriptkeys::Key<GameObject> s_scriptKeys[];
};

#endif
