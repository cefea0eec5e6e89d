#ifndef VELMORA_PACKETHEADER_H
#define VELMORA_PACKETHEADER_H

class CharConv;

/// What a game packet carries after its header; one byte on the wire.
enum PacketContentType
{
    /// client to server: the savegame record of the joining player
    PACKET_SAVEGAME = 203,
    /// server to client: NetEvents
    PACKET_NET_EVENT = 204,
    /// client to server: one ClientCommand
    PACKET_CLIENT_COMMAND = 205,
    /// client to server: request for an object, projectile or dropped item
    PACKET_DATA_REQUEST = 206,
    /// server to client: snapshot of a region
    PACKET_REGION_DATA = 207,
    /// server to client: player records
    PACKET_PLAYER_DATA = 208,
    /// server to client: the player's id at the server and its fraction
    PACKET_PLAYER_ID = 209,
    /// server to client: the player changed region
    PACKET_REGION_CHANGE = 210,
    /// server to client: message text
    PACKET_MESSAGE = 211,
    /// client to server: chat line
    PACKET_CHAT = 212,
    /// server to client: party
    PACKET_PARTY = 213,
    /// server to client: Lua code to run
    PACKET_SCRIPT = 214,
    /// server to client: world map
    PACKET_WORLD_MAP = 215,
    /// server to client: the ids of the region's objects (sent every 2000 ms)
    PACKET_REGION_CHECK = 216,
    /// server to client: quest
    PACKET_QUEST = 217,
    /// server to client: fraction
    PACKET_FRACTION = 218,
    /// server to client: the savegame was refused
    PACKET_SAVEGAME_REJECTED = 219,
};

/// Opens every game packet: content type and a count (or an argument of that type).
struct PacketHeader
{
    /// A PacketContentType.
    int m_content = 0;
    short m_number = 0;

    PacketHeader() = default;
    PacketHeader(int content, short number) : m_content(content), m_number(number) {}

    void toString(CharConv* cv) const;
    /// False when the data ended early.
    bool fromString(CharConv* cv);
};

#endif
