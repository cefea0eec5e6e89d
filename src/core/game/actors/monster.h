#ifndef VELMORA_MONSTER_H
#define VELMORA_MONSTER_H

#include "creature.h"
#include "gamedata.h"
#include "region.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

/// A computer-controlled creature of a monster type: it picks its own commands,
/// follows the secondary commands scripts give it, is scaled by difficulty and
/// player count, and rewards its killer when it dies.
class Monster : public Creature
{
public:
    /// Net-event bit of the AI variables.
    static constexpr int NETEVENT_AI = 0x10000000;

    enum AIState
    {
        AI_INACTIVE = 0,
        AI_ACTIVE = 1,
    };

    /// A creature the AI considers and its distance.
    typedef std::vector<std::pair<Creature*, float>> CreatureDistList;

    Monster(int id, const MonsterBasicData& type);
    ~Monster() override;

    /// The creature creator of "MONSTER": a monster of the registered type, null without one.
    static WorldObject* create(const std::string& type, const std::string& subtype, int id,
                               const MonsterBasicData* data);
    /// Makes the object factory create "MONSTER" objects through create.
    static void registerCreator();

    // Scaling by the game's difficulty (1 easy to 4 insane; any other value counts as 2)
    // and the number of players.
    static float healthFactor(int difficulty, int players);
    static float attributeFactor(int difficulty, int players);
    /// Drop chances grow with the number of players.
    static float dropMultiplier(int players);
    /// The experience a party member levelGap levels below the monster gains of amount.
    static float experienceShare(float amount, int levelGap);
    /// Party members farther than this from the dying monster gain nothing.
    static constexpr float EXPERIENCE_SHARE_DISTANCE = 20.0f;

    void toString(CharConv* cv) const override;
    void fromString(CharConv* cv) override;
    void writeNetEvent(const NetEvent* event, CharConv* cv) const override;
    void processNetEvent(const NetEvent* event, CharConv* cv) override;
    /// Counts the AI timer down, then the creature's update.
    bool update(float time) override;
    int getValue(const std::string& key) override;
    bool setValue(const std::string& key) override;
    /// Type, circle shape and layer of a plain monster: replaces the type's shape and layer.
    bool init() override;
    bool takeDamage(Damage* damage) override;
    void finishCommand(bool success, bool dropRepeat) override;
    /// A secondary command joins the secondary list; any other is a scripted command.
    void addCommand(const Command& command, float time) override;
    void clearCommands() override;
    /// The AI step: looks for enemies and allies, rates the abilities and adopts the best command.
    void updateCommand() override;
    /// A monster that found nothing to do stands without looking again until IDLE_LOOK_INTERVAL
    /// has passed, unless it was hit, alarmed or given a command meanwhile.
    void calcAction() override;
    /// How long an idle monster stands before it looks for enemies again, in ms.
    static constexpr float IDLE_LOOK_INTERVAL = 250.0f;
    /// On the server: experience for the killer and its party, then the drops.
    void die() override;

    /// Rates every ability against the enemies in sight.
    virtual void evalCommands();
    /// Rates one ability against its fitting targets; the best command is kept.
    virtual void evalCommand(const std::string& ability);

    MonsterAIVars& getAIVars() { return m_ai; }
    const MonsterAIVars& getAIVars() const { return m_ai; }
    int getAITarget() const { return m_aiTarget; }
    void setAITarget(int id) { m_aiTarget = id; }
    float getAITimer() const { return m_aiTimer; }
    void setAITimer(float time) { m_aiTimer = time; }
    int getAIState() const { return m_aiState; }
    void setAIState(int state) { m_aiState = state; }
    float getBestRating() const { return m_bestRating; }
    const Command& getChosenCommand() const { return m_chosenCommand; }
    const CreatureDistList& getEnemiesInSight() const { return m_enemiesInSight; }
    const CreatureDistList& getEnemiesInRange() const { return m_enemiesInRange; }
    const CreatureDistList& getAllies() const { return m_allies; }
    std::list<Command>& getSecondaryCommands() { return m_secondaryCommands; }
    bool isGuarding() const { return m_guarding; }
    const Vector& getGuardPoint() const { return m_guardPoint; }
    DropSlot* getDropSlots() { return m_dropSlots; }

private:
    /// The AI variables in the order of the saved and sent forms.
    void writeAIVars(CharConv* cv) const;
    void readAIVars(CharConv* cv);
    /// Every ally of this monster inside the warn radius without a target takes the attacker as its target.
    void alarmAllies(int attacker);
    void rewardKill();
    /// Owns "walk" with a rating of 0 or more.
    bool usableWalk() const;
    /// Takes the guard point from the first secondary command when it is a guard command.
    void updateGuard(Region& region);
    /// The hostile candidates in sight, and those with a free line within shoot range.
    void findEnemies(Region& region, const WorldObjectList& candidates);
    /// Without enemies in sight the target is followed within the chase range, else forgotten.
    void chaseTarget(Region& region);
    /// Allied creatures within 12 of the monster; nearby, when given, holds the creatures of layer
    /// mask 3 that a search of a circle of at least that radius about the monster found.
    void findAllies(Region& region, const WorldObjectList* nearby);

    MonsterAIVars m_ai;
    int m_aiTarget = 0;
    /// While above 0 the monster keeps its target and halves its shoot range.
    float m_aiTimer = 0;
    /// While above 0 an idle monster keeps standing without an AI step.
    float m_idleTimer = 0;
    int m_aiState = AI_ACTIVE;
    CreatureDistList m_enemiesInSight;
    CreatureDistList m_enemiesInRange;
    /// Allied creatures near the monster, itself included.
    CreatureDistList m_allies;
    float m_bestRating = 0;
    Command m_chosenCommand;
    std::list<Command> m_secondaryCommands;
    bool m_guarding = false;
    float m_guardRange = 0;
    Vector m_guardPoint;
    /// Distance from the guard point beyond which the monster walks back; belongs to one AI step.
    float m_guardTolerance = 0;
    DropSlot m_dropSlots[4];
    /// Lists one AI step fills, kept to save their allocations from step to step.
    WorldObjectList m_nearby;
    WorldObjectList m_candidates;
    WorldObjectList m_inLine;
};

#endif
