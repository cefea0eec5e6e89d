#ifndef VELMORA_PROJECTILE_H
#define VELMORA_PROJECTILE_H

#include "damage.h"
#include "gameobject.h"

#include <list>
#include <memory>
#include <set>
#include <string>

class WorldObject;

/// The registered data of one projectile kind.
struct ProjectileData
{
    std::string m_subtype;
    unsigned char m_flags = 0;
    float m_radius = 0.0f;
    /// Milliseconds.
    float m_lifetime = 0.0f;
    int m_counter = 1;
    float m_critPercent = 0.0f;
    /// The subtype of the projectiles this one creates.
    std::string m_newProjectileType;
    /// "fly", "fly_guided", "grow", "grow_effect_at_each", "stationary", "stationary_multi_effect".
    std::string m_implementation;
    /// "dmg_at_target", "dmg_at_enemies_in_radius", "create_projectile", "thunderstorm".
    std::list<std::string> m_effects;
    /// Script effect; -2 for none.
    int m_effectCode = -2;
};

/// The carrier of an ability's effect: it flies until it hits, steers towards
/// enemies, grows to touch every enemy once, or stands and strikes, and
/// applies its kind's effects to what it touches.
class Projectile : public GameObject
{
public:
    enum Flag
    {
        EXPLODES = 0x1,
        MULTI_EXPLODES = 0x2,
        PIERCING = 0x4,
        BOUNCING = 0x8,
        PROB_BOUNCING = 0x10,
    };

    enum State
    {
        FLYING = 41,
        GROWING = 43,
        STABLE = 44,
        FINISHED = 46,
    };

    enum NetEventDataBit
    {
        NETEVENT_POSITION = 0x8,
        NETEVENT_LIFETIME = 0x10,
        NETEVENT_GOAL = 0x100,
        NETEVENT_RADIUS = 0x200,
        /// The bits that writeNetEvent writes; a state change (0x4) carries nothing.
        NETEVENT_WRITTEN = NETEVENT_POSITION | NETEVENT_LIFETIME | NETEVENT_GOAL | NETEVENT_RADIUS,
    };

    /// Id 0 takes a fresh id.
    Projectile(const ProjectileData& data, int id);
    ~Projectile() override;

    void toString(CharConv* cv) const override;
    void fromString(CharConv* cv) override;
    void writeNetEvent(const NetEvent* event, CharConv* cv) const override;
    void processNetEvent(const NetEvent* event, CharConv* cv) override;
    bool update(float time) override;
    bool isDestroyed() const override { return m_state == FINISHED; }
    /// Never static: its states are those of its flight.
    bool canHaveState(int state) const override { return state != STATE_STATIC; }
    std::string getActionName() const override;
    float getActionPercent() const override;

    /// Stores a copy (none for null) and takes the fraction from its attacker.
    void setDamage(const Damage* damage);
    Damage* getDamage() const { return m_damage.get(); }

    void setGoalObject(int id) { m_goalObject = id; }
    int getGoalObject() const { return m_goalObject; }
    void setLifetime(float lifetime) { m_lifetime = lifetime; }
    float getLifetime() const { return m_lifetime; }
    void setMaxRadius(float radius) { m_maxRadius = radius; }
    /// The largest radius of a growing kind, the radius of the shape of any other.
    void setRadius(float radius);
    float getMaxRadius() const { return m_maxRadius; }
    void setProjectileFlags(unsigned char flags) { m_flags = flags; }
    unsigned char getProjectileFlags() const { return m_flags; }
    void setCounter(int counter) { m_counter = counter; }
    int getCounter() const { return m_counter; }
    float getTimer() const { return m_timer; }
    short getFraction() const { return m_fraction; }
    const std::string& getImplementation() const { return m_implementation; }
    const std::set<int>& getHitObjects() const { return m_hitObjects; }

private:
    void handleFlying(float step);
    void handleGrowing(float step);
    void handleStable(float step);
    void finish();
    /// Applies the kind's effects to the object (or, for null, to what the effect finds).
    void doEffect(WorldObject* target);
    /// A new projectile of the kind's follow-up type with a copy of the damage, at the centre.
    Projectile* createFollowUp(const std::string& subtype, const Vector& position, bool withSpeed);
    /// Steers a guided projectile towards its goal or the best hostile creature near it.
    void steer(float step, WorldObject* attacker);
    /// Sends the projectile to the next hostile creature within reach; false when there is none.
    bool bounce(const Vector& from);
    WorldObject* getAttacker() const;

    std::unique_ptr<Damage> m_damage;
    std::set<int> m_hitObjects;
    unsigned char m_flags;
    float m_maxRadius = 0.0f;
    int m_goalObject = 0;
    float m_timer = 0.0f;
    float m_lifetime;
    float m_critPercent;
    int m_counter;
    short m_fraction = 0;
    std::string m_implementation;
};

#endif
