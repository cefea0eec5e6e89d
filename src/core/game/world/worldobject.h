#ifndef VELMORA_WORLDOBJECT_H
#define VELMORA_WORLDOBJECT_H

#include "gameobject.h"
#include "regionlocation.h"

#include <set>
#include <string>

class Creature;
class Damage;
class Party;

/// A game object that can be seen, named, hit, used and flagged by scripts:
/// everything in a region except projectiles and dropped items.
class WorldObject : public GameObject
{
public:
    /// Interaction flag bits.
    enum InteractionFlag
    {
        COLLISION_DETECTION = 0x1,
        EXACT_PICKING = 0x2,
        USABLE = 0x4,
    };

    /// Search groups (ObjectGroupMask bits).
    enum Group
    {
        GROUP_MONSTER = 0x1,
        GROUP_PLAYER = 0x2,
        GROUP_CREATURE = 0x3,
        GROUP_FIXED = 0x4,
        GROUP_DEAD = 0x8,
        GROUP_ALL = 0xF,
    };

    /// Net-event mask bits WorldObject adds.
    enum NetEventDataBit
    {
        NETEVENT_ANIMATION = 0x200,
        NETEVENT_FLAGS = 0x40000,
        NETEVENT_NAME = 0x8000000,
    };

    /// Where a region filed the object. The region records it when filing and
    /// removes the object from exactly there, whatever has changed since.
    struct GridLocation
    {
        enum Place
        {
            NOT_FILED,
            LARGE_OBJECTS,
            CELL,
        };

        /// The cell of the position when it was last stored (may lie outside the grid).
        int m_x = 0;
        int m_y = 0;
        /// Index in the cell's list.
        int m_index = 0;
        Place m_place = NOT_FILED;
        /// Which list of the cell (Gridunit::ListIndex) for m_place CELL.
        int m_list = 0;
    };

    explicit WorldObject(int id);
    WorldObject(int id, const ObjectTypeName& type, const std::string& subtype);
    ~WorldObject() override;

    void toString(CharConv* cv) const override;
    void fromString(CharConv* cv) override;
    TranslatableString getName() const override;
    void writeNetEvent(const NetEvent* event, CharConv* cv) const override;
    void processNetEvent(const NetEvent* event, CharConv* cv) override;
    bool update(float time) override;
    std::string getActionName() const override { return m_animationName; }
    float getActionPercent() const override { return m_animationTime / m_animationDuration; }
    void getFlags(std::set<std::string>& flags) const override;
    int getValue(const std::string& key) override;
    bool setValue(const std::string& key) override;

    // Operations WorldObject adds, in this order.
    /// Kind-specific set-up (type, subtype, layer, shape); false refuses the object.
    virtual bool init() { return true; }
    /// Releases what the object holds; runs right before a destroyed object leaves its region.
    virtual bool destroy() { return true; }
    virtual bool takeDamage(Damage* damage);
    virtual bool reactOnUse(int userId);
    /// Kept in the region's map of large objects instead of a grid cell.
    virtual bool isLarge() const;
    virtual bool isCreature() const;
    /// What a click on an object asks of the creature that clicked it.
    enum class ClickAction
    {
        NONE,
        ATTACK,
        TALK,
        USE,
    };
    /// The meaning of a left click on this object by the clicker, whose relation toward it is
    /// given: a creature is attacked when hostile and active, else talked to (not by itself);
    /// everything else is used.
    virtual ClickAction getClickAction(const WorldObject& clicker, int relation) const;
    /// The object as a creature; null for every other kind (cheaper than a dynamic cast).
    virtual Creature* asCreature() { return nullptr; }
    virtual void clearFlags();

    // Steps only players and creatures take; their kinds override these.
    /// Where a dead player comes back to life.
    virtual void setRevivePosition(const RegionLocation& /*position*/) {}
    virtual RegionLocation getRevivePosition() const { return RegionLocation(); }
    /// Brings a dead player back to life.
    virtual void revive() {}
    /// The dialogue the creature takes part in; 0 for none.
    virtual int getDialogueId() const { return 0; }
    /// A player learns the waypoint of a region (and its party too when asked).
    virtual void addWaypoint(short /*regionId*/, bool /*party*/) {}
    /// A player starts (or stops) choosing a waypoint to travel to.
    virtual void setUsingWaypoint(bool /*using*/) {}

    /// Moves through the region (keeping the grid current) when in one.
    bool moveTo(float x, float y, bool announce = false);
    /// ObjectGroupMask value the grid and the searches file the object by.
    int getGroup() const;
    void setAnimation(const std::string& name, float duration, bool repeat);
    void setFlag(const std::string& flag, bool on = true);
    bool hasFlag(const std::string& flag) const { return m_flags.count(flag) != 0; }
    void setName(const TranslatableString& name);
    /// The party of the object's fraction id; null when none.
    Party* getParty() const;

    void setFraction(short fraction) { m_fraction = fraction; }
    void setRace(const std::string& race) { m_race = race; }
    void setInteractionFlags(unsigned char flags) { m_interactionFlags = flags; }

    const std::string& getRace() const { return m_race; }
    short getFraction() const { return m_fraction; }
    unsigned char getInteractionFlags() const { return m_interactionFlags; }
    const TranslatableString& getOwnName() const { return m_name; }
    GridLocation& getGridLocation() { return m_gridLocation; }
    const GridLocation& getGridLocation() const { return m_gridLocation; }
    const std::string& getAnimationName() const { return m_animationName; }
    float getAnimationDuration() const { return m_animationDuration; }
    float getAnimationTime() const { return m_animationTime; }
    bool getAnimationRepeat() const { return m_animationRepeat; }
    const std::set<std::string>& getFlagSet() const { return m_flags; }

protected:
    std::string m_race;
    short m_fraction = -1;
    unsigned char m_interactionFlags = 0;
    TranslatableString m_name;
    GridLocation m_gridLocation;
    std::string m_animationName;
    float m_animationDuration = 1.0f;
    float m_animationTime = 0.0f;
    bool m_animationRepeat = false;
    std::set<std::string> m_flags;

private:
    /// The keys scripts read and write with getValue and setValue, beside the fraction, the
    /// position and the layer.
    static const scriptkeys::Key<WorldObject> s_scriptKeys[];

    /// Reads a flag count and the names; false when the record ends early.
    bool readFlags(CharConv* cv);
    void writeFlags(CharConv* cv) const;
    /// The object's region; null (and a Debug line naming the operation) outside regions.
    Region* getRegionFor(const char* operation) const;
};

#endif
