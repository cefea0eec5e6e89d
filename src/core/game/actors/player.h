#ifndef VELMORA_PLAYER_H
#define VELMORA_PLAYER_H

#include "creature.h"
#include "gamedata.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Dialogue;
class Region;
struct ClientCommand;
struct ItemRequirementsMet;

/// The camera through which a person sees its player; distance in world units, angles in degrees.
struct PlayerCamera
{
    /// Sets the goals within the allowed limits; the fade turns the yaw through the smaller angle.
    void moveTo(float distance, float pitch, float yaw, float time);
    /// Moves the three values toward their goals by the elapsed milliseconds.
    void update(float time);

    float m_distance = 20.0f;
    float m_pitch = 70.0f;
    float m_yaw = 270.0f;
    float m_goalDistance = 20.0f;
    float m_goalPitch = 70.0f;
    float m_goalYaw = 270.0f;
    /// Milliseconds until the values reach their goals.
    float m_fadeTime = 0.0f;
};

/// The creature one person steers through a client: its character class,
/// look, points, action slots, weapon sets, stash, waypoints, revive and
/// portal positions, messages and camera.
class Player : public Creature
{
public:
    /// Net-event mask bits a player adds.
    enum PlayerNetEventBit
    {
        NETEVENT_WAYPOINT = 0x400000,
        NETEVENT_POSITIONS = 0x2000000,
        NETEVENT_POINTS = 0x4000000,
    };

    /// Message lines kept at most.
    static constexpr int MAX_MESSAGE_LINES = 11;
    /// Milliseconds a message line stays per character of the line before it.
    static constexpr float MESSAGE_TIME_PER_CHAR = 500.0f;
    /// The longest delay (ms) a remote command's action is shortened by.
    static constexpr float MAX_COMMAND_DELAY = 1000.0f;
    /// Game time (ms) after the end of its dialogue in which a player's answer to it counts as late.
    static constexpr double LATE_DIALOGUE_COMMAND = 5000.0;

    Player(int id, const std::string& subtype);
    ~Player() override;

    // Operations of the object kinds.
    void toString(CharConv* cv) const override;
    void fromString(CharConv* cv) override;
    void writeNetEvent(const NetEvent* event, CharConv* cv) const override;
    void processNetEvent(const NetEvent* event, CharConv* cv) override;
    bool update(float time) override;
    /// The creature's action name with the animation suffix of the weapon in hand.
    std::string getActionName() const override;
    int getValue(const std::string& key) override;
    bool setValue(const std::string& key) override;
    bool init() override;
    bool destroy() override;
    int getWeaponKind() const override;
    bool canAct() const override;
    void gainLevel() override;
    void recalcAttributes() override;
    void calcActionDamages() override;
    void calcBaseDamageKind(int kind, Damage& damage) override;
    /// Picks up gold lying near, then starts the action.
    void initAction() override;
    /// "take_item" picks the goal item up; other actions hit as creatures do.
    void performActionCritPart(float goalX, float goalY, WorldObject* target) override;
    void setRevivePosition(const RegionLocation& position) override;
    RegionLocation getRevivePosition() const override { return m_revivePosition; }
    void revive() override;
    void addWaypoint(short id, bool shareWithParty) override;
    void setUsingWaypoint(bool on) override;

    // Serialisation.
    /// The savegame record of a character; always the current data version.
    void toSavegame(CharConv* cv) const;
    /// Reads a savegame record; false (with an Error line) when the record is malformed:
    /// an unknown class, a count or value out of range, or data that ends early.
    bool fromSavegame(CharConv* cv, bool local);
    /// A character read for the start menu or before it enters a game: in no World (id 0), so
    /// its record keeps the script section as read; null when the record is refused.
    static std::unique_ptr<Player> readCharacter(CharConv* cv);
    /// One item in complete form with its place; false when it could not be read.
    bool readItem(CharConv* cv);
    /// One worn item in short form with its place.
    bool readWornItem(CharConv* cv);
    /// The payload of a World NetEvent about this player (15, 20, 21, 22); false when
    /// it must not be sent (an item event of an empty place, another type).
    bool writeEvent(const NetEvent& event, CharConv* cv) const;
    /// Applies a World NetEvent about this player read from the server; false when it cannot be applied.
    bool processEvent(const NetEvent& event, CharConv* cv);

    // Client commands, chat and console lines (playercommands.cpp).
    /// Carries out one command of the person; delay is the packet's age in seconds (0 locally).
    bool onClientCommand(const ClientCommand& command, float delay);
    /// Ends the current command and sets the action "noaction".
    void stopAction();
    /// Says the chat line above the head when silent and in no dialogue.
    void speak(const TranslatableString& line);
    /// A console line typed here (without its "$"): "item <subtype> <power>", "get <key>",
    /// "set <key> <value>" or Lua; what it returns is shown as messages.
    void runConsoleCommand(const std::string& command);
    /// Runs the local player's pending script text, then its variables update.
    void runScriptUpdate();
    /// Takes a remote player's pending script text, which its client runs; empty when none.
    std::string takeScriptText();

    // Clicks and items (playeritems.cpp).
    bool onGamefieldClick(const ClientCommand& command);
    /// False when the player is not active.
    bool useItem(const ClientCommand& command);
    /// Puts the item of a non-worn place (11 or above) on a worn place (below 11) and back.
    void swapEquipItems(int from, int to);
    /// An item hangs on the cursor (equipment place 11).
    bool hasCursorItem() const;
    /// Where the item went: a place, 4000 for gold, 0 when there was no room (the
    /// item then lies on the ground, or stays the caller's outside a region).
    short insertItem(Item* item, bool equip, bool announce);
    ItemRequirementsMet checkItemRequirements(const Item* item) const;

    // Levels and attributes (playerlevel.cpp).
    /// 0 strength, 1 dexterity, 2 magic power, 3 willpower.
    void raiseAttribute(int attribute);
    bool checkAbilityLearnable(const std::string& type) const;
    /// The ability type of the learnable ability of that id, "" when none.
    std::string getLearnableAbility(int id) const;
    /// The lowest id of a learnable ability of that type, -1 when none.
    int findLearnableAbility(const std::string& type) const;
    /// The required levels of the class's learnable abilities of that type, in id order.
    std::vector<int> getRequiredLevels(const std::string& type) const;

    // Queries.
    Item* getWeapon() const;
    Item* getShield() const;
    /// "#Unarmed", or "#OneHand"/"#TwoHands" and the weapon type.
    std::string getActionPrefix() const;
    std::string getLeftAction() const { return m_leftAction; }
    std::string getRightAction() const { return m_rightAction; }
    const std::string& getAlternateAction() const { return m_alternateAction; }
    bool checkRole(const std::string& role) const;
    bool checkWaypoint(short id) const;
    bool isUsingWaypoint() const { return m_usingWaypoint; }
    bool isUsingSecondWeaponSet() const { return m_secondWeaponSet; }
    /// Leads its party, or has none.
    bool isPartyLeader() const;

    // Messages.
    void addMessage(const std::string& text);
    void updateMessageTimer(float time);
    const std::string& getMessages() const { return m_messages; }
    float getMessageTimer() const { return m_messageTimer; }

    void setPortalPosition(const RegionLocation& position);
    const RegionLocation& getPortalPosition() const { return m_portalPosition; }
    PlayerCamera& getCamera() { return m_camera; }
    const PlayerLook& getLook() const { return m_look; }
    void setLook(const PlayerLook& look);
    short getAttributePoints() const { return m_attributePoints; }
    short getSkillPoints() const { return m_skillPoints; }
    void setAttributePoints(short points);
    void setSkillPoints(short points);
    int getCandidateParty() const { return m_candidateParty; }
    void setCandidateParty(int party) { m_candidateParty = party; }
    Equipement* getStash() const { return m_stash.get(); }
    const std::set<short>& getKnownWaypoints() const { return m_waypoints; }
    const std::map<int, LearnableAbility>& getLearnableAbilities() const { return m_learnableAbilities; }
    const std::list<std::string>& getSavedScriptVariables() const { return m_scriptVariables; }
    const Damage& getBaseActionDamage() const { return m_baseDamage; }
    const Damage& getLeftActionDamage() const { return m_leftDamage; }
    const Damage& getRightActionDamage() const { return m_rightDamage; }

    /// Makes this class the object factory's maker of "PLAYER" objects and the item
    /// descriptions' list of classes.
    static void registerCreator();
    /// Takes back the list of classes (the object factory's maker stays until its reset).
    static void unregisterCreator();

private:
    // The steps of a click on the game field: each plans the next command.
    void planCommand(const std::string& type, const Vector& at, int object, float range);
    /// A click on an object; true for a melee blow whose goal must come into reach.
    bool planTargetClick(const ClientCommand& command, int targetType, int id, const Region& region);
    /// A left click on the ground: walk there, or take the item.
    void planGroundClick(const ClientCommand& command, int id);
    /// An ability used toward a point; true for a melee blow.
    bool planAbilityClick(const ClientCommand& command, int targetType);
    /// An ability the player lacks becomes its base ability, else no action.
    void useOwnedAbility(const AbilityInfo* info);
    /// A melee goal beyond the reach moves to just inside it.
    void bringMeleeGoalIntoReach();

    // The steps of an item command on equipment place p.
    /// A left click: the cursor's item goes to the place (worn, or swapped), or the place's to the cursor.
    void clickItemPlace(int p);
    /// A right click in a trade: the partner buys the item, or the stash takes it; an emptied belt
    /// place is refilled.
    void tradeItem(int p, Creature* partner);
    void drinkItem(int p, const Item& item);
    /// Opens a portal home where the player stands, outside the home region.
    void openTownPortal(int p);
    /// A right click on an item that is not worn puts it on its worn place.
    void wearItem(int p, Item* item);
    /// Deletes the item of the place; a belt place is refilled from the small inventory.
    void useUpItem(int p);

    /// Gold item in the region lying near the player is picked up when an action starts.
    void pickUpGold();
    /// Plays a sound at the player's position in its region.
    void playSound(const std::string& name) const;
    /// A World NetEvent about this player, on the server only.
    void announce(int type, int data) const;
    /// Takes the action name of a command; false (Warning) for an ability the player lacks.
    bool acceptAction(const std::string& action) const;

    void handleDrop(const ClientCommand& command);
    void handleTrade(const ClientCommand& command);
    void handleParty(const ClientCommand& command);
    void handleWaypointTravel(const ClientCommand& command);
    void handleDialogue(const ClientCommand& command);
    void handleDebug(const ClientCommand& command);
    /// Starts the next command at once and shortens it by the delay (ms).
    void compensateDelay(float delay);

    /// Reads the script section of a savegame record.
    bool readScriptSection(CharConv* cv, bool local);
    void writeScriptSection(CharConv* cv) const;

    short m_attributePoints = 0;
    short m_skillPoints = 0;
    bool m_secondWeaponSet = false;
    Damage m_baseDamage;
    Damage m_leftDamage;
    Damage m_rightDamage;
    std::string m_baseAction;
    std::string m_leftAction;
    std::string m_rightAction;
    std::string m_alternateAction;
    std::string m_messages;
    int m_candidateParty = -1;
    PlayerCamera m_camera;
    PlayerLook m_look;
    bool m_usingWaypoint = false;
    RegionLocation m_revivePosition;
    RegionLocation m_portalPosition;
    std::set<short> m_waypoints;
    std::list<std::string> m_scriptVariables;
    float m_messageTimer = 0.0f;
    std::map<int, LearnableAbility> m_learnableAbilities;
    std::unique_ptr<Equipement> m_stash;
};

#endif
