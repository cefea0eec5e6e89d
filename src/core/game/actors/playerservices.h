#ifndef VELMORA_PLAYERSERVICES_H
#define VELMORA_PLAYERSERVICES_H

#include <string>
#include <vector>

class CharConv;
class WorldObject;
struct ClientCommand;
struct NetEvent;
struct PlayerLook;
class TranslatableString;

/// What the World and the parties ask of the player class: the player class
/// registers one implementation, and the World keeps its players as world
/// objects. Without a registration players are plain world objects: records
/// cannot be read, commands and messages go nowhere.
class PlayerServices
{
public:
    virtual ~PlayerServices() = default;

    /// The registered services (not owned), or null.
    static PlayerServices* get() { return s_services; }
    static void set(PlayerServices* services) { s_services = services; }

    /// The party the player applied to, -1 when none.
    virtual int getCandidateParty(const WorldObject* player) const = 0;
    virtual void setCandidateParty(WorldObject* player, int party) = 0;

    /// A new player read from a savegame record; null when the record is refused.
    virtual WorldObject* createFromSavegame(CharConv* cv, bool local) = 0;
    virtual void toSavegame(const WorldObject* player, CharConv* cv) const = 0;
    /// A character read for the start menu or before it enters a game: not in the World (id 0), so its
    /// record keeps the script section as read; null when the record is refused.
    virtual WorldObject* createCharacterFromSavegame(CharConv* cv) { return createFromSavegame(cv, false); }
    /// A new empty player of the subtype and id; its record follows through fromString.
    virtual WorldObject* create(const std::string& subtype, int id) = 0;
    /// Dresses the player in a look of its class.
    virtual void setLook(WorldObject* player, const PlayerLook& look);
    /// After entering the World: computes what the player's actions deal.
    virtual void onEnterWorld(WorldObject* player) = 0;
    virtual void onClientCommand(WorldObject* player, const ClientCommand& command, float delay) = 0;
    /// Adds a line to the player's message list.
    virtual void addMessage(WorldObject* player, const std::string& text) = 0;
    /// The player says the line above its head when it is silent and in no dialogue.
    virtual void speak(WorldObject* player, const TranslatableString& line) = 0;
    /// Ends the current command and sets the action "noaction".
    virtual void stopAction(WorldObject* player) = 0;
    /// Writes the payload of a player event (items 20 and 21, weapon set 22);
    /// false when the event must not be sent.
    virtual bool writeEvent(const WorldObject* player, const NetEvent& event, CharConv* cv) const = 0;
    /// Applies a player event read from the server; false when it cannot be applied.
    virtual bool processEvent(WorldObject* player, const NetEvent& event, CharConv* cv) = 0;
    /// A console line typed here (without its "$"): item, get, set or Lua.
    virtual void runConsoleCommand(WorldObject* player, const std::string& command) = 0;
    /// Runs the local player's pending script text and its variables update.
    virtual void runScriptUpdate(WorldObject* player) = 0;
    /// Takes a remote player's pending script text, which its client runs; empty when none.
    virtual std::string takeScriptText(WorldObject* player) = 0;

    // What the client's document reads of the local player and asks of it.
    virtual std::string getLeftAction(const WorldObject* player) const;
    virtual std::string getRightAction(const WorldObject* player) const;
    /// The trade partner's id, 0 when none.
    virtual int getTradePartner(const WorldObject* player) const;
    /// Whether the player fills a script's role: "all", "male", "female", "leader" or "non-leader".
    virtual bool checkRole(const WorldObject* player, const std::string& role) const;
    virtual bool isUsingWaypoint(const WorldObject* player) const;
    /// An item hangs on the cursor (equipment place 11).
    virtual bool hasCursorItem(const WorldObject* player) const;
    virtual bool checkAbility(const WorldObject* player, const std::string& ability) const;
    /// The ability type of the learnable ability of that id, "" when none.
    virtual std::string getLearnableAbility(const WorldObject* player, int id) const;
    /// The lowest id of a learnable ability of that type, -1 when none.
    virtual int findLearnableAbility(const WorldObject* player, const std::string& ability) const;
    /// The required levels of the class's learnable abilities of that type, in id order.
    virtual std::vector<int> getRequiredLevels(const WorldObject* player, const std::string& ability) const;
    /// Moves the player's camera to distance, pitch and yaw at once; the camera clamps them.
    virtual void moveCamera(WorldObject* player, float dDistance, float dPitch, float dYaw);

private:
    static PlayerServices* s_services;
};

#endif
