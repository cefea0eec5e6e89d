/*
 * Describes one change the server queues for its clients, as a type, a number and an id; party.cpp
 * fills the fields in its own way per type.
 */
#ifndef VELMORA_NETEVENT_H
#define VELMORA_NETEVENT_H

/// One change the server tells its clients about: what happened (type), to
/// what (id) and a type-specific number (data, e.g. the changed-parts mask).
struct NetEvent
{
    enum NetEventType
    {
        OBJECT_CREATED = 1,
        OBJECT_DELETED = 2,
        OBJECT_CHANGED = 3,
        PROJECTILE_CREATED = 5,
        PROJECTILE_DELETED = 6,
        PROJECTILE_CHANGED = 7,
        PLAYER_LEFT = 11,
        PLAYER_CHANGED_REGION = 12,
        PLAYER_WAYPOINT_LEARNED = 15,
        PLAYER_ITEM_SET = 20,
        PLAYER_ITEM_REMOVED = 21,
        PLAYER_WEAPON_SET = 22,
        // Party.cpp queues this with data 0 and the new member's player id.
        PARTY_MEMBER = 24,
        // Party.cpp queues this with data 0 and the candidate's player id.
        PARTY_CANDIDATE = 25,
        // Party.cpp puts the party whose relation changed in data and the other party in id.
        PARTY_RELATION = 28,
        FRACTION_RELATION = 29,
        DROPITEM_CREATED = 30,
        DROPITEM_DELETED = 31,
        CUTSCENE_MODE = 40,
        CAMERA = 41,
        LIGHTS = 42,
        CREATURE_EQUIPEMENT = 50,
        CREATURE_ITEM_SET = 51,
        CREATURE_ITEM_REMOVED = 52,
        DIALOGUE_CREATED = 60,
        DIALOGUE_DELETED = 61,
        DIALOGUE_CHANGED = 62,
        MUSIC_LIST = 70,
        FLOATING_TEXT = 80,
    };

    NetEvent() = default;
    NetEvent(int type, int data, int id) : m_type(type), m_data(data), m_id(id) {}

    int m_type = 0;
    int m_data = 0;
    int m_id = 0;
};

#endif
