#ifndef VELMORA_CLIENTCOMMAND_H
#define VELMORA_CLIENTCOMMAND_H

#include "geometry.h"

#include <string>

class CharConv;

/// What a player asks of the World; one signed byte on the wire.
enum ClientCommandCode
{
    COMMAND_GAMEFIELD_CLICK = 0,
    COMMAND_GAMEFIELD_SHIFT_CLICK = 1,
    COMMAND_GAMEFIELD_RIGHT_CLICK = 2,
    COMMAND_SAVE_EXIT = 3,
    COMMAND_SET_LEFT_ACTION = 6,
    COMMAND_SET_RIGHT_ACTION = 7,
    /// id: the item place
    COMMAND_ITEM_CLICK = 8,
    /// id: the item place (use the item)
    COMMAND_ITEM_RIGHT_CLICK = 9,
    COMMAND_SWAP_WEAPON_SETS = 10,
    /// id: 0 strength, 1 dexterity, 2 magic power, 3 willpower
    COMMAND_RAISE_ATTRIBUTE = 13,
    /// action: the ability type
    COMMAND_LEARN_ABILITY = 14,
    COMMAND_SET_ALTERNATE_ACTION = 15,
    COMMAND_SWAP_RIGHT_ALTERNATE_ACTION = 16,
    /// number: 0 for the cursor item, else an amount of gold
    COMMAND_DROP = 20,
    /// id: the answer, -1 to abort
    COMMAND_DIALOGUE_ANSWER = 21,
    COMMAND_PARTY_ACCEPT = 30,
    COMMAND_PARTY_REJECT = 31,
    COMMAND_PARTY_APPLY = 32,
    COMMAND_PARTY_KICK = 33,
    COMMAND_PARTY_PEACE = 34,
    COMMAND_PARTY_WAR = 35,
    COMMAND_PARTY_LEAVE = 36,
    /// id: a place of the trade partner
    COMMAND_TRADE_SWAP_CURSOR = 37,
    /// id: a place of the trade partner
    COMMAND_TRADE_TAKE = 38,
    COMMAND_DIALOGUE_END = 39,
    COMMAND_TRADE_SELL_CURSOR = 40,
    /// id: the destination region, -999 for the town portal
    COMMAND_WAYPOINT_TRAVEL = 45,
    /// id: -1 for the whole text
    COMMAND_DIALOGUE_TEXT_READ = 50,
    COMMAND_DEBUG = 100,
};

/// A player's command: built by the client's input handling, carried to the
/// server in packets of content type 205. Fields a code does not use stay 0.
struct ClientCommand
{
    /// A ClientCommandCode; only -128..127 survive the trip.
    int m_code = 0;
    /// An ability or action name, or empty.
    std::string m_action;
    Vector m_goal;
    /// The target object's id, or another id the code needs.
    int m_id = 0;
    /// An amount, a place number or an index.
    int m_number = 0;
    /// Written and read, never used.
    short m_reserved = 0;

    ClientCommand() = default;
    explicit ClientCommand(int code) : m_code(code) {}

    void toString(CharConv* cv) const;
    /// False when the data ended early.
    bool fromString(CharConv* cv);

    bool operator==(const ClientCommand& o) const
    {
        return m_code == o.m_code && m_action == o.m_action && m_goal == o.m_goal && m_id == o.m_id &&
               m_number == o.m_number && m_reserved == o.m_reserved;
    }
};

#endif
