/*
 * Round-trips each kind of NetEvent from a server World to a client World and checks what the
 * client ends up with. Each Case builds the server state and returns the event. It may also
 * prepare the client, and it may inspect the client region afterwards. run() makes the server
 * World and writes the event into a PacketRoundTrip. It then makes a fresh client World, reads the
 * packet back and checks the region's consistency. The written and applied flags hold the expected
 * results of writeNetEvent and processNetEvent, so refused and unsent events go through the same
 * path. A few tests build packets by hand to pin down the byte layout and how truncated records
 * are refused.
 */
#include "netevent.h"

#include "creaturetestutil.h"
#include "dialogue.h"
#include "dropitem.h"
#include "fixedpacketclock.h"
#include "fraction.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "regioncheck.h"
#include "worldtestutil.h"

#include <functional>

using namespace worldtest;

namespace
{
/// One NetEvent: the server's state and event, the client's state before
/// reading, and what the client shows afterwards.
struct Case
{
    // Label shown by SCOPED_TRACE; it starts with the number of the event type the case covers.
    const char* name;
    // Runs on the server World and returns the event to write; the state it builds is what
    // writeNetEvent reads from.
    std::function<NetEvent(World&, Region&)> server;
    // Optional; prepares the client World before the packet is read, for example the object an
    // update or deletion must find. Empty means the client starts with only the bare region.
    std::function<void(World&, Region&)> client;
    // Optional; inspects the client World after processNetEvent, whether or not the record was
    // applied.
    std::function<void(World&, Region&)> check;
    // Expected result of writeNetEvent; false cases stop right after writing, for events about
    // state the server does not have.
    bool written = true;
    // Expected result of processNetEvent; false means the client refused the record, which the
    // case names call ending the packet.
    bool applied = true;
};

/// A player known to the World, standing in the region when a position is given.
Player* addPlayer(World& world, Region* region, int id, float x = 0.0f, float y = 0.0f)
{
    Player* player = newPlayer(id);
    // Inserted without a slot; the World receives ownership through the unique_ptr.
    world.insertPlayer(std::unique_ptr<Player>(player), World::NO_SLOT);
    // A null region leaves the player known to the World but placed nowhere, which several cases
    // need so that an event can place or find the player.
    if (region != nullptr)
    {
        // insertObject returns whether the object was placed; EXPECT lets the helper go on so the
        // later checks still run.
        EXPECT_TRUE(region->insertObject(player, x, y));
    }
    return player;
}

/// Puts a new item of the registered small weapon "dagger" on the place.
void giveDagger(Player* player, short place)
{
    // Made fresh on each call from the registered subtype, so server and client each build their
    // own dagger; null means "dagger" was not registered.
    Item* item = ItemFactory::createItem(ITEM_WEAPON, "dagger", 0, 0, 0);
    // A fatal ASSERT here returns only from this void helper, not from the calling lambda.
    ASSERT_NE(nullptr, item);
    player->getEquipement()->swapItem(item, place);
    delete item;
}

/// The subtype of the player's item on the place; "" when none.
std::string itemAt(World& world, int id, short place)
{
    // The player id must be known to the World; getPlayer's result is used without a check.
    Item* item = world.getPlayer(id)->getEquipement()->getItem(place);
    return item != nullptr ? item->m_subtype : "";
}

/// A static object that counts its copies alive, so that a test sees one the region lost.
class CountedFixedObject : public TestObject
{
public:
    // Raised in the constructor and lowered in the destructor, so after a case it counts the
    // objects of this class still alive.
    static int s_alive;

    explicit CountedFixedObject(int id) : TestObject(id, "FIXED_OBJECT", 0.5f, LAYER_NORMAL, STATE_STATIC)
    {
        ++s_alive;
    }
    ~CountedFixedObject() override { --s_alive; }
    // Copying is deleted so every live object went through the counting constructor.
    CountedFixedObject(const CountedFixedObject&) = delete;
    CountedFixedObject& operator=(const CountedFixedObject&) = delete;
};

// Zeroed again by the test after each case, so a leak in one case does not also fail the next.
int CountedFixedObject::s_alive = 0;

/// Server and client in turn, one World at a time as in two processes.
class NetEventTest : public RecordWorldTest
{
protected:
    // Each call makes the World that World::getWorld() returns from then on, with region 1
    // inserted and owned through the unique_ptr. The returned reference belongs to that World.
    static Region& makeWorld(bool server)
    {
        createWorld(server);
        Region* region = new Region(16, 16, 1, "testregion");
        World::getWorld()->insertRegion(1, std::unique_ptr<Region>(region));
        return *region;
    }

    /// Sends the packet as if it had travelled for the given seconds.
    int m_age = 0;

    // Order matters: everything on the server side, including writing the packet, finishes before
    // makeWorld(false) makes the client World current. The server region is not touched after
    // that.
    void run(const Case& c)
    {
        // Tags every failure below with the case name, since one test runs many cases.
        SCOPED_TRACE(c.name);
        Region& serverRegion = makeWorld(true);
        NetEvent event = c.server(*World::getWorld(), serverRegion);
        PacketRoundTrip packet;
        // ASSERT rather than EXPECT: reading a packet whose write went otherwise than expected
        // would only add noise.
        ASSERT_EQ(c.written, World::getWorld()->writeNetEvent(&serverRegion, &event, &packet.out()));
        // An unwritten event leaves nothing to read, so the client side is skipped entirely.
        if (!c.written)
            return;
        // Zero leaves the send time as written. A nonzero age backdates it from packettest::NOW,
        // so the reader sees a packet that travelled m_age seconds.
        if (m_age != 0)
            packet.setSendTime(packettest::NOW - m_age);

        Region& clientRegion = makeWorld(false);
        if (c.client)
            c.client(*World::getWorld(), clientRegion);
        // The check runs whether or not the record was applied, so refused cases can verify that
        // nothing changed.
        EXPECT_EQ(c.applied, World::getWorld()->processNetEvent(&clientRegion, &packet.in()));
        if (c.check)
            c.check(*World::getWorld(), clientRegion);
        // Checked after every case, refused ones included, so a record that leaves the region
        // inconsistent fails here even when the case has no check.
        EXPECT_TRUE(regioncheck::isConsistent(clientRegion));
    }
};
} // namespace

TEST_F(NetEventTest, ObjectsAndPlayers)
{
    const Case cases[] = {
        {"1 object created",
         [](World&, Region& region)
         {
             // The server region must hold the object, because the written record takes its type
             // and position from there; the next case leaves it out and nothing is written.
             region.insertObject(new TestObject(7, "MONSTER"), 10.0f, 12.0f);
             return NetEvent(NetEvent::OBJECT_CREATED, 0, 7);
         },
         nullptr,
         [](World&, Region& region)
         {
             ASSERT_NE(nullptr, region.getObject(7));
             EXPECT_EQ("MONSTER", region.getObject(7)->getType());
             EXPECT_EQ(Vector(10.0f, 12.0f), region.getObject(7)->getPosition());
         }},
        {"1 for an object gone in the same frame is not sent",
         [](World&, Region&) { return NetEvent(NetEvent::OBJECT_CREATED, 0, 7); }, nullptr, nullptr, false},
        {"2 object deleted", [](World&, Region&) { return NetEvent(NetEvent::OBJECT_DELETED, 0, 7); },
         [](World&, Region& region) { region.insertObject(new TestObject(7, "MONSTER"), 5.0f, 5.0f); },
         [](World&, Region& region) { EXPECT_EQ(nullptr, region.getObject(7)); }},
        {"2 never deletes a player", [](World&, Region&) { return NetEvent(NetEvent::OBJECT_DELETED, 0, 8); },
         [](World& world, Region& region) { addPlayer(world, &region, 8, 5.0f, 5.0f); },
         [](World& world, Region& region)
         {
             // Player 8 stays in both the World and the region: OBJECT_DELETED leaves ids that
             // belong to players alone.
             EXPECT_NE(nullptr, world.getPlayer(8));
             EXPECT_EQ(world.getPlayer(8), region.getObject(8));
         }},
        {"3 object changed",
         [](World&, Region& region)
         {
             TestObject* monster = new TestObject(7, "MONSTER");
             region.insertObject(monster, 5.0f, 5.0f);
             monster->moveTo(20.0f, 22.0f, true);
             // The mask is read after the move, so it covers the position change the client must
             // apply.
             return NetEvent(NetEvent::OBJECT_CHANGED, monster->getNetEventMask(), 7);
         },
         [](World&, Region& region) { region.insertObject(new TestObject(7, "MONSTER"), 5.0f, 5.0f); },
         [](World&, Region& region)
         {
             EXPECT_EQ(Vector(20.0f, 22.0f), region.getObject(7)->getPosition());
             // The lookup by position is checked as well, so the client must move the object
             // within the region rather than only change its coordinates.
             EXPECT_EQ(region.getObject(7), region.getObjectAt(20.0f, 22.0f, 0xFF, WorldObject::GROUP_ALL));
         }},
        {"3 for an object the client lacks ends the packet",
         [](World&, Region& region)
         {
             region.insertObject(new TestObject(7, "MONSTER"), 5.0f, 5.0f);
             // Written from the server's object, but the client has no object 7, so
             // processNetEvent returns false.
             return NetEvent(NetEvent::OBJECT_CHANGED, GameObject::NETEVENT_STATE, 7);
         },
         nullptr, nullptr, true, false},
        {"11 player left", [](World&, Region&) { return NetEvent(NetEvent::PLAYER_LEFT, 0, 8); },
         [](World& world, Region& region) { addPlayer(world, &region, 8, 5.0f, 5.0f); },
         [](World& world, Region& region)
         {
             // PLAYER_LEFT takes the player out of both the World's list and the region.
             EXPECT_EQ(nullptr, world.getPlayer(8));
             EXPECT_EQ(nullptr, region.getObject(8));
         }},
        {"11 leaves the local player alone", [](World&, Region&) { return NetEvent(NetEvent::PLAYER_LEFT, 0, 8); },
         [](World& world, Region& region) { world.setLocalPlayer(addPlayer(world, &region, 8, 5.0f, 5.0f)); },
         [](World& world, Region&) { EXPECT_NE(nullptr, world.getPlayer(8)); }},
        {"12 player changed region",
         [](World& world, Region& region)
         {
             // The record carries the server player's position; data 1 is the id of the region the
             // client also has.
             addPlayer(world, &region, 8, 20.0f, 24.0f);
             return NetEvent(NetEvent::PLAYER_CHANGED_REGION, 1, 8);
         },
         [](World& world, Region&) { addPlayer(world, nullptr, 8); },
         [](World& world, Region& region)
         {
             WorldObject* player = world.getPlayer(8);
             EXPECT_EQ(player, region.getObject(8));
             EXPECT_EQ(Vector(20.0f, 24.0f), player->getPosition());
             // The client both places the player and sets it active.
             EXPECT_EQ(GameObject::STATE_ACTIVE, player->getState());
         }},
    };
    // Each case gets its own pair of Worlds, because run() makes new ones every time.
    for (const Case& c : cases)
        run(c);
}

TEST_F(NetEventTest, AFixedObjectOfTheClientsCopyIsDeletedWhenItGoes)
{
    // The client holds a fixed object (as a snapshot made it); the event ends it or brings another of its id.
    auto holdFixedObject = [](World&, Region& region)
    { ASSERT_TRUE(region.insertObject(new CountedFixedObject(7), 5.0f, 5.0f)); };
    const Case cases[] = {
        {"2 deletes it", [](World&, Region&) { return NetEvent(NetEvent::OBJECT_DELETED, 0, 7); }, holdFixedObject,
         [](World&, Region& region) { EXPECT_EQ(nullptr, region.getObject(7)); }},
        {"1 replaces it",
         [](World&, Region& region)
         {
             // The server's object is a plain TestObject, so afterwards the client's object 7 must
             // be a new one built from the packet, not the counted one updated in place.
             region.insertObject(
                 new TestObject(7, "FIXED_OBJECT", 0.5f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC), 10.0f,
                 12.0f);
             return NetEvent(NetEvent::OBJECT_CREATED, 0, 7);
         },
         holdFixedObject,
         [](World&, Region& region)
         {
             ASSERT_NE(nullptr, region.getObject(7));
             EXPECT_EQ(Vector(10.0f, 12.0f), region.getObject(7)->getPosition());
         }},
    };
    for (const Case& c : cases)
    {
        run(c);
        // Checked before deleteWorld, so a zero count means processing the event itself destroyed
        // the client's counted object; tearing the World down first would hide a leak.
        EXPECT_EQ(0, CountedFixedObject::s_alive) << c.name;
        // Deleted here so the next case starts without the counted object; the counter is then
        // zeroed so a failure shows only once.
        World::deleteWorld();
        CountedFixedObject::s_alive = 0;
    }
}

TEST_F(NetEventTest, PlayerPartsPartiesAndFractions)
{
    // Both Worlds build daggers from this registration; the test ends with ItemFactory::cleanup.
    registerSmallWeapon("dagger", 10);
    const Case cases[] = {
        {"15 waypoint learned",
         [](World& world, Region&)
         {
             addPlayer(world, nullptr, 8);
             // Data 3 is the waypoint; the client is expected to know exactly that one.
             return NetEvent(NetEvent::PLAYER_WAYPOINT_LEARNED, 3, 8);
         },
         [](World& world, Region&) { addPlayer(world, nullptr, 8); },
         [](World& world, Region&) { EXPECT_EQ(std::set<short>{3}, world.getPlayer(8)->getKnownWaypoints()); }},
        {"20 item set",
         [](World& world, Region&)
         {
             // The server's item decides what is sent; the client player starts with an empty
             // weapon place.
             giveDagger(addPlayer(world, nullptr, 8), Equipement::WEAPON);
             return NetEvent(NetEvent::PLAYER_ITEM_SET, Equipement::WEAPON, 8);
         },
         [](World& world, Region&) { addPlayer(world, nullptr, 8); },
         [](World& world, Region&) { EXPECT_EQ("dagger", itemAt(world, 8, Equipement::WEAPON)); }},
        {"20 without item is not sent",
         [](World& world, Region&)
         {
             // No item at the place, so writeNetEvent has nothing to send and returns false.
             addPlayer(world, nullptr, 8);
             return NetEvent(NetEvent::PLAYER_ITEM_SET, Equipement::WEAPON, 8);
         },
         nullptr, nullptr, false},
        {"21 item removed",
         [](World& world, Region&)
         {
             addPlayer(world, nullptr, 8);
             return NetEvent(NetEvent::PLAYER_ITEM_REMOVED, Equipement::WEAPON, 8);
         },
         [](World& world, Region&) { giveDagger(addPlayer(world, nullptr, 8), Equipement::WEAPON); },
         [](World& world, Region&) { EXPECT_EQ("", itemAt(world, 8, Equipement::WEAPON)); }},
        {"21 for an unknown player ends the packet",
         [](World& world, Region&)
         {
             // Only the server knows player 8; the client lacks it and refuses the record.
             addPlayer(world, nullptr, 8);
             return NetEvent(NetEvent::PLAYER_ITEM_REMOVED, Equipement::WEAPON, 8);
         },
         nullptr, nullptr, true, false},
        {"22 weapon set",
         [](World& world, Region&)
         {
             // The swap command switches the server player to its second weapon set. The event's
             // data stays 0, yet the client ends on the second set, so the set travels in the
             // payload.
             addPlayer(world, nullptr, 8)->onClientCommand(ClientCommand(COMMAND_SWAP_WEAPON_SETS), 0.0f);
             return NetEvent(NetEvent::PLAYER_WEAPON_SET, 0, 8);
         },
         [](World& world, Region&) { addPlayer(world, nullptr, 8); },
         [](World& world, Region&) { EXPECT_TRUE(world.getPlayer(8)->isUsingSecondWeaponSet()); }},
        {"24 party member",
         [](World& world, Region&)
         {
             addPlayer(world, nullptr, 8);
             // The server player moves from party 0 to party 3. The client starts with it in party
             // 0 at fraction 0 and must end with it only in party 3.
             world.getParty(0)->removeMember(8);
             world.getParty(3)->addMember(8);
             return NetEvent(NetEvent::PARTY_MEMBER, 0, 8);
         },
         [](World& world, Region&)
         {
             addPlayer(world, nullptr, 8)->setFraction(0);
             world.getParty(0)->addMember(8);
         },
         [](World& world, Region&)
         {
             EXPECT_EQ(3, world.getPlayer(8)->getFraction());
             EXPECT_EQ(std::set<int>{8}, world.getParty(3)->getMembers());
             EXPECT_TRUE(world.getParty(0)->getMembers().empty());
         }},
        {"24 naming no party ends the packet",
         [](World& world, Region&)
         {
             // Fraction -1 means no party; the server still writes the record, but the client
             // refuses it.
             addPlayer(world, nullptr, 8)->setFraction(-1);
             return NetEvent(NetEvent::PARTY_MEMBER, 0, 8);
         },
         [](World& world, Region&) { addPlayer(world, nullptr, 8); }, nullptr, true, false},
        {"25 party candidate",
         [](World& world, Region&)
         {
             addPlayer(world, nullptr, 8);
             // Candidate of party 2 on the server and of party 1 on the client; afterwards the
             // client lists it only under party 2.
             world.getParty(2)->addCandidate(8);
             return NetEvent(NetEvent::PARTY_CANDIDATE, 0, 8);
         },
         [](World& world, Region&)
         {
             addPlayer(world, nullptr, 8);
             world.getParty(1)->addCandidate(8);
         },
         [](World& world, Region&)
         {
             EXPECT_EQ(2, world.getPlayer(8)->getCandidateParty());
             EXPECT_EQ(std::set<int>{8}, world.getParty(2)->getCandidates());
             EXPECT_TRUE(world.getParty(1)->getCandidates().empty());
         }},
        {"28 party relation",
         [](World& world, Region&)
         {
             world.getParty(1)->setRelation(2, 2);
             // The event carries the party whose relation changed as data and the other party as
             // id.
             return NetEvent(NetEvent::PARTY_RELATION, 1, 2);
         },
         nullptr, [](World& world, Region&) { EXPECT_EQ(2, world.getParty(1)->getRelation(2)); }},
        {"29 fraction relation",
         [](World& world, Region&)
         {
             world.createFraction("goblins");
             world.createFraction("orcs");
             // The check reads the pair in the event's order, 10002 then 10001, and expects the
             // same relation 2.
             world.setRelation(static_cast<short>(10001), static_cast<short>(10002), 2);
             return NetEvent(NetEvent::FRACTION_RELATION, 10002, 10001);
         },
         [](World& world, Region&)
         {
             // Mirrors the server's fractions, created in the same order.
             world.createFraction("goblins");
             world.createFraction("orcs");
         },
         [](World& world, Region&) { EXPECT_EQ(2, world.getRelation(10002, 10001)); }},
    };
    for (const Case& c : cases)
        run(c);
    // Pairs with registerSmallWeapon at the start of the test.
    ItemFactory::cleanup();
}

TEST_F(NetEventTest, RegionParts)
{
    const Case cases[] = {
        {"30 dropped item created",
         [](World&, Region& region)
         {
             // Item id 40 doubles as the event id; the client finds the drop item by it.
             Item* item = new Item(40);
             item->m_type = ITEM_POTION;
             item->m_subtype = "heal_1";
             region.dropItem(item, 5.0f, 5.0f);
             return NetEvent(NetEvent::DROPITEM_CREATED, 0, 40);
         },
         nullptr,
         [](World&, Region& region)
         {
             ASSERT_NE(nullptr, region.getDropItem(40));
             EXPECT_EQ("heal_1", region.getDropItem(40)->getItem()->m_subtype);
             EXPECT_EQ(Vector(5.0f, 5.0f), region.getDropItem(40)->getPosition());
         }},
        {"31 dropped item deleted", [](World&, Region&) { return NetEvent(NetEvent::DROPITEM_DELETED, 0, 40); },
         [](World&, Region& region) { region.dropItem(new Item(40), 5.0f, 5.0f); },
         [](World&, Region& region) { EXPECT_EQ(nullptr, region.getDropItem(40)); }},
        {"40 cutscene mode", [](World&, Region&) { return NetEvent(NetEvent::CUTSCENE_MODE, 1, 1); }, nullptr,
         [](World&, Region& region) { EXPECT_TRUE(region.getCutsceneMode()); }},
        {"41 camera",
         [](World&, Region& region)
         {
             // Every camera field gets a distinct value, so a skipped or swapped field shows in
             // the check.
             RegionCamera& camera = region.getCamera();
             camera.m_distance = 20.0f;
             camera.m_phi = 30.0f;
             camera.m_theta = 60.0f;
             camera.m_position = Vector(3.0f, 4.0f);
             return NetEvent(NetEvent::CAMERA, 0, 1);
         },
         nullptr,
         [](World&, Region& region)
         {
             const RegionCamera& camera = region.getCamera();
             EXPECT_EQ(20.0f, camera.m_distance);
             EXPECT_EQ(30.0f, camera.m_phi);
             EXPECT_EQ(60.0f, camera.m_theta);
             EXPECT_EQ(Vector(3.0f, 4.0f), camera.m_position);
         }},
        {"42 lights",
         [](World&, Region& region)
         {
             // Two different lights and fields are changed, showing the event carries more than
             // one light.
             region.getLight(1).m_target[2] = 0.5f;
             region.getLight(2).m_fadeTime = 300.0f;
             return NetEvent(NetEvent::LIGHTS, 0, 1);
         },
         nullptr,
         [](World&, Region& region)
         {
             EXPECT_EQ(0.5f, region.getLight(1).m_target[2]);
             EXPECT_EQ(300.0f, region.getLight(2).m_fadeTime);
         }},
        {"70 music list leaves the lights",
         [](World&, Region& region)
         {
             // The client changes light 0 before reading; the music list must leave it as it was.
             region.addMusic("a.ogg");
             region.addMusic("b.ogg");
             return NetEvent(NetEvent::MUSIC_LIST, 0, 1);
         },
         [](World&, Region& region) { region.getLight(0).m_current[0] = 0.25f; },
         [](World&, Region& region)
         {
             EXPECT_EQ((std::list<std::string>{"a.ogg", "b.ogg"}), region.getMusicList());
             EXPECT_EQ(0.25f, region.getLight(0).m_current[0]);
         }},
        {"62 for a dialogue the server no longer has",
         [](World&, Region&) { return NetEvent(NetEvent::DIALOGUE_CHANGED, 0, 12); }, nullptr, nullptr},
    };
    for (const Case& c : cases)
        run(c);
}

TEST_F(NetEventTest, UnknownTypeIsLoggedAndDoesNotStopThePacket)
{
    LogCapture log;
    // Type 99 is unknown to both sides. It is still written, and the client returns true and logs
    // the type, so later records of the packet could still be read.
    Case c = {"99", [](World&, Region&) { return NetEvent(99, 0, 0); }, nullptr, nullptr};
    run(c);
    EXPECT_TRUE(log.contains("unknown event type 99"));
}

TEST_F(NetEventTest, WireLayoutAndTruncation)
{
    // Server World only. The event is written with a null region, and the player's own position
    // ends up in the payload.
    Region& region = makeWorld(true);
    addPlayer(*World::getWorld(), &region, 8, 20.0f, 24.0f);
    NetEvent event(NetEvent::PLAYER_CHANGED_REGION, 1, 8);
    PacketRoundTrip packet;
    ASSERT_TRUE(World::getWorld()->writeNetEvent(nullptr, &event, &packet.out()));
    // Layout: one byte of type 12, int data 1, int id 8, then the position as two floats, 17 bytes
    // in all.
    EXPECT_EQ(Bytes().byte(12).intValue(1).intValue(8).floatValue(20.0f).floatValue(24.0f).get(), packet.payload());

    // Cut inside the payload: refused, the player stays where it was.
    Region& client = makeWorld(false);
    Player* player = addPlayer(*World::getWorld(), nullptr, 8);
    // packet.in(12) keeps 12 bytes: the 9 of type, data and id plus 3 of the x float, so the
    // position cannot be read.
    EXPECT_FALSE(World::getWorld()->processNetEvent(&client, &packet.in(12)));
    // The player is neither inserted into the region nor moved: nothing of the truncated record is
    // applied.
    EXPECT_EQ(nullptr, client.getObject(8));
    EXPECT_EQ(Vector(0.0f, 0.0f), player->getPosition());
}

namespace
{
Projectile* arrow(Region& region, int id)
{
    // Used on both sides, so server and client arrows share id and kind.
    Projectile* projectile = ObjectFactory::createProjectile("arrow", id);
    EXPECT_TRUE(region.insertProjectile(projectile, 10.0f, 12.0f));
    return projectile;
}
} // namespace

TEST_F(NetEventTest, ProjectilesAndDialogues)
{
    // The last case sends DIALOGUE_CHANGED for a dialogue the server lacks; the client keeps its
    // copy, as its check asserts.
    const Case cases[] = {
        {"5 projectile created",
         [](World&, Region& region)
         {
             arrow(region, 70);
             return NetEvent(NetEvent::PROJECTILE_CREATED, 0, 70);
         },
         nullptr,
         [](World&, Region& region)
         {
             ASSERT_NE(nullptr, region.getProjectile(70));
             EXPECT_EQ(Vector(10.0f, 12.0f), region.getProjectile(70)->getPosition());
         }},
        {"6 projectile deleted", [](World&, Region&) { return NetEvent(NetEvent::PROJECTILE_DELETED, 0, 70); },
         [](World&, Region& region) { arrow(region, 70); },
         [](World&, Region& region) { EXPECT_EQ(nullptr, region.getProjectile(70)); }},
        {"7 projectile changed",
         [](World&, Region& region)
         {
             // Only the lifetime flag is in the mask, so the event carries the new lifetime of
             // 400.
             arrow(region, 70)->setLifetime(400.0f);
             return NetEvent(NetEvent::PROJECTILE_CHANGED, Projectile::NETEVENT_LIFETIME, 70);
         },
         [](World&, Region& region) { arrow(region, 70); },
         [](World&, Region& region) { EXPECT_EQ(400.0f, region.getProjectile(70)->getLifetime()); }},
        {"7 for a projectile the client lacks ends the packet",
         [](World&, Region& region)
         {
             arrow(region, 70);
             // The client has no projectile 70, so the record is refused.
             return NetEvent(NetEvent::PROJECTILE_CHANGED, Projectile::NETEVENT_LIFETIME, 70);
         },
         nullptr, nullptr, true, false},
        {"60 dialogue created",
         [](World&, Region& region)
         {
             // The id the region files the dialogue under is the third argument, 12.
             region.insertDialogue(new Dialogue(1, "talk", 12));
             return NetEvent(NetEvent::DIALOGUE_CREATED, 0, 12);
         },
         nullptr, [](World&, Region& region) { EXPECT_NE(nullptr, region.getDialogue(12)); }},
        {"61 dialogue deleted", [](World&, Region&) { return NetEvent(NetEvent::DIALOGUE_DELETED, 0, 12); },
         [](World&, Region& region) { region.insertDialogue(new Dialogue(1, "talk", 12)); },
         [](World&, Region& region) { EXPECT_EQ(nullptr, region.getDialogue(12)); }},
        {"62 dialogue changed",
         [](World&, Region& region)
         {
             region.insertDialogue(new Dialogue(1, "talk", 12));
             // A change for a dialogue both sides hold; it must still be there afterwards.
             return NetEvent(NetEvent::DIALOGUE_CHANGED, 0, 12);
         },
         [](World&, Region& region) { region.insertDialogue(new Dialogue(1, "talk", 12)); },
         [](World&, Region& region) { EXPECT_NE(nullptr, region.getDialogue(12)); }},
        {"62 gone at the server, still here",
         [](World&, Region&) { return NetEvent(NetEvent::DIALOGUE_CHANGED, 0, 12); },
         [](World&, Region& region) { region.insertDialogue(new Dialogue(1, "talk", 12)); },
         [](World&, Region& region) { EXPECT_NE(nullptr, region.getDialogue(12)); }},
    };
    for (const Case& c : cases)
        run(c);
}

namespace
{
/// A dialogue record of id 12 as the server writes it: one speaker on a pane, two names, a question.
void writeDialogueRecord(CharConv& cv, int type)
{
    // The head is one char of type and two ints, data 0 and id 12: nine bytes, which is where the
    // cut loop in the test below starts.
    cv.writeChar(static_cast<char>(type));
    cv.writeInt(0);
    cv.writeInt(12);
    cv.writeInt(12);
    // Four pane slots. A zero id writes only that int and moves on, so only the first slot carries
    // a speaker entry.
    for (int id : {5, 0, 0, 0})
    {
        cv.writeInt(id);
        if (id == 0)
            continue;
        cv.writeInt(id);
        cv.writeString("joy");
        cv.writeShort(1);
        cv.writeChar(1);
        cv.writeChar(0);
    }
    cv.writeInt(2);
    cv.writeString("main_player");
    cv.writeInt(5);
    cv.writeString("npc");
    cv.writeInt(6);
    cv.writeInt(1);
    // TranslatableString writes itself through the same CharConv, so its bytes sit inline in the
    // record.
    TranslatableString("Hello", "").toString(&cv);
    cv.writeChar(1);
    cv.writeString("main_player");
    cv.writeInt(1);
    TranslatableString("Bye", "").toString(&cv);
    cv.writeString("end");
    cv.writeInt(0);
    cv.writeInt(0);
}
} // namespace

TEST_F(NetEventTest, ACutDialogueRecordChangesNothing)
{
    // Both event types share the record body, and each gets the same checks.
    for (int type : {static_cast<int>(NetEvent::DIALOGUE_CREATED), static_cast<int>(NetEvent::DIALOGUE_CHANGED)})
    {
        PacketRoundTrip packet;
        writeDialogueRecord(packet.out(), type);
        // Length of the whole record, the upper bound for the cuts.
        const int length = static_cast<int>(packet.payload().size());
        Region& region = makeWorld(false);
        region.insertDialogue(new Dialogue(1, "talk", 12));
        // The full record is read first into a region already holding dialogue 12. This shows the
        // record is complete and readable before any cut is tried.
        ASSERT_TRUE(World::getWorld()->processNetEvent(&region, &packet.in()));
        ASSERT_NE(nullptr, region.getDialogue(12));
        const Dialogue& whole = *region.getDialogue(12);
        // Two speakers, pane 0 on id 5 and a question with one answer show that every part of the
        // record was read.
        EXPECT_EQ(2u, whole.getSpeakers().size());
        EXPECT_EQ(5, whole.getPositionId(0));
        ASSERT_NE(nullptr, whole.getQuestion());
        EXPECT_EQ(1u, whole.getQuestion()->m_answers.size());

        // Every cut after the event's head (a change with nothing after it is the server's "gone"),
        // into a region without the dialogue and into one with a good copy.
        for (int cut = type == NetEvent::DIALOGUE_CHANGED ? 10 : 9; cut < length; ++cut)
        {
            // A cut at 9 leaves only the head. For DIALOGUE_CHANGED that is the accepted "gone"
            // form, so its cuts start at 10, while DIALOGUE_CREATED already refuses a bare head.
            SCOPED_TRACE(std::to_string(type) + " cut at " + std::to_string(cut));
            Region& empty = makeWorld(false);
            // A created record cut short must not leave a dialogue in a region that had none.
            if (type == NetEvent::DIALOGUE_CREATED)
            {
                EXPECT_FALSE(World::getWorld()->processNetEvent(&empty, &packet.in(cut)));
                EXPECT_EQ(nullptr, empty.getDialogue(12));
            }
            Region& held = makeWorld(false);
            Dialogue* good = new Dialogue(1, "talk", 12);
            held.insertDialogue(good);
            // The good copy must survive as the same object and unchanged: nothing partly read may
            // reach it before the record is refused.
            EXPECT_FALSE(World::getWorld()->processNetEvent(&held, &packet.in(cut)));
            ASSERT_EQ(good, held.getDialogue(12));
            // The fresh dialogue has no speakers, pane 0 at id 0, no state for speaker 5 and no
            // question, so any of these set means part of the cut record got in.
            EXPECT_TRUE(good->getSpeakers().empty());
            EXPECT_EQ(0, good->getPositionId(0));
            EXPECT_EQ(nullptr, good->getSpeakerState(5));
            EXPECT_EQ(nullptr, good->getQuestion());
        }
    }
}

TEST_F(NetEventTest, FloatingTextLosesThePacketsAgeAndKeepsItsColour)
{
    // Static so the capture-less server and check lambdas can share the id that createFloatingText
    // returns.
    static int id = 0;
    // Two seconds of travel time, for the first case only; run() backdates the packet by it.
    m_age = 2;
    Case c = {"80 floating text two seconds old",
              [](World&, Region& region)
              {
                  id = region.createFloatingText(TranslatableString("ouch", ""), 3.0f, 4.0f, FloatingText::BIG,
                                                 "FF00FF00", 5000.0f, 0.2f);
                  return NetEvent(NetEvent::FLOATING_TEXT, 0, id);
              },
              nullptr,
              [](World&, Region& region)
              {
                  ASSERT_EQ(1u, region.getFloatingTexts().count(id));
                  const FloatingText& text = *region.getFloatingTexts().at(id);
                  EXPECT_EQ("ouch", text.m_text.getRawText());
                  // Expected 3000: the 5000 the text was made with, less 2000 for the two seconds
                  // the packet aged.
                  EXPECT_EQ(3000.0f, text.m_time);
                  EXPECT_EQ(5000.0f, text.m_maxTime);
                  EXPECT_EQ(0.2f, text.m_rise);
                  EXPECT_EQ(FloatingText::BIG, text.m_size);
                  EXPECT_EQ(Vector(3.0f, 4.0f), text.m_position);
                  EXPECT_EQ("FF00FF00", text.m_colour) << "as the host shows it";
              }};
    run(c);
    // Reset so the next case is read without age.
    m_age = 0;
    // Id 99 was never created on the server. The record is still written, and the client adds no
    // text.
    Case gone = {"80 for a text that is gone", [](World&, Region&) { return NetEvent(NetEvent::FLOATING_TEXT, 0, 99); },
                 nullptr, [](World&, Region& region) { EXPECT_TRUE(region.getFloatingTexts().empty()); }};
    run(gone);
}

namespace
{
/// A creature of the region with an equipment; a potion at the returned position when asked.
creaturetest::TestCreature* trader(Region& region, bool potion, int* position = nullptr)
{
    // Always id 30, the id equipementOf looks up.
    creaturetest::TestCreature* creature = new creaturetest::TestCreature(30, "NPC");
    creature->setEquipement(new Equipement(5, 5, 5));
    if (potion)
    {
        Item* item = new Item(41);
        item->m_type = ITEM_POTION;
        item->m_subtype = "heal_1";
        item->m_price = 17;
        // insertItem picks the place and returns it; callers read it through position, because
        // later events name that place.
        int at = creature->getEquipement()->insertItem(item);
        if (position != nullptr)
            *position = at;
    }
    // Gold 55 is set with or without the potion, so the whole-equipment case can check it.
    creature->getEquipement()->setGold(55);
    EXPECT_TRUE(region.insertObject(creature, 20.0f, 20.0f));
    return creature;
}

Equipement* equipementOf(Region& region)
{
    // dynamic_cast yields null when object 30 is not a creature, and the helper then returns null
    // as well.
    Creature* creature = dynamic_cast<Creature*>(region.getObject(30));
    return creature != nullptr ? creature->getEquipement() : nullptr;
}
} // namespace

TEST_F(NetEventTest, CreatureEquipement)
{
    // Equipment records name registered subtypes only.
    ItemBasicData* potion = new ItemBasicData();
    potion->m_subtype = "heal_1";
    potion->m_type = ITEM_POTION;
    potion->m_size = ITEM_SMALL;
    // Same subtype and type as the trader's potion; the registration stays in force until the test
    // ends with ItemFactory::cleanup.
    ItemFactory::registerItem(ITEM_POTION, "heal_1", potion);
    // Static so the capture-less lambdas share the place insertItem chose. Later cases reuse the
    // value the first two set, so the order of the cases matters.
    static int position = 0;
    const Case cases[] = {
        {"50 the whole equipment",
         [](World&, Region& region)
         {
             trader(region, true, &position);
             return NetEvent(NetEvent::CREATURE_EQUIPEMENT, 0, 30);
         },
         [](World&, Region& region)
         {
             // The client's creature gets no setEquipement; the event must bring the server's gold
             // and item.
             creaturetest::TestCreature* creature = new creaturetest::TestCreature(30, "NPC");
             region.insertObject(creature, 20.0f, 20.0f);
         },
         [](World&, Region& region)
         {
             Equipement* equipement = equipementOf(region);
             ASSERT_NE(nullptr, equipement);
             EXPECT_EQ(55, equipement->getGold());
             ASSERT_NE(nullptr, equipement->getItem(position));
             // Price 17 shows that item fields beyond the subtype travel.
             EXPECT_EQ(17, equipement->getItem(position)->m_price);
         }},
        {"51 one item",
         [](World&, Region& region)
         {
             trader(region, true, &position);
             // The place travels as the event's data.
             return NetEvent(NetEvent::CREATURE_ITEM_SET, position, 30);
         },
         [](World&, Region& region) { trader(region, false); },
         [](World&, Region& region)
         {
             ASSERT_NE(nullptr, equipementOf(region)->getItem(position));
             EXPECT_EQ("heal_1", equipementOf(region)->getItem(position)->m_subtype);
         }},
        {"51 for an empty place is not sent",
         [](World&, Region& region)
         {
             // A trader without the potion: the place is empty, so nothing is written.
             trader(region, false);
             return NetEvent(NetEvent::CREATURE_ITEM_SET, position, 30);
         },
         nullptr, nullptr, false},
        {"52 item removed",
         [](World&, Region& region)
         {
             // The server's place is empty while the client's trader holds the potion; the check
             // expects the recorded place to be empty afterwards.
             trader(region, false);
             return NetEvent(NetEvent::CREATURE_ITEM_REMOVED, position, 30);
         },
         [](World&, Region& region) { trader(region, true); },
         [](World&, Region& region) { EXPECT_EQ(nullptr, equipementOf(region)->getItem(position)); }},
        {"50 for an object that is no creature ends the packet",
         [](World&, Region& region)
         {
             // Server object 30 is a creature but the client's is a plain TestObject, so the
             // equipment record is refused.
             trader(region, false);
             return NetEvent(NetEvent::CREATURE_EQUIPEMENT, 0, 30);
         },
         [](World&, Region& region) { region.insertObject(new TestObject(30, "NPC"), 20.0f, 20.0f); }, nullptr, true,
         false},
    };
    for (const Case& c : cases)
        run(c);
    ItemFactory::cleanup();
}

TEST_F(NetEventTest, OddRecordsLeaveTheRegionConsistent)
{
    const Case cases[] = {
        {"12 for the local player standing in the region moves it there",
         [](World& world, Region& region)
         {
             // The server puts player 8 at (30, 30); the client's local player stands at (5, 5) in
             // the same region.
             addPlayer(world, &region, 8, 30.0f, 30.0f);
             return NetEvent(NetEvent::PLAYER_CHANGED_REGION, 1, 8);
         },
         [](World& world, Region& region) { world.setLocalPlayer(addPlayer(world, &region, 8, 5.0f, 5.0f)); },
         [](World& world, Region& region)
         {
             EXPECT_EQ(world.getPlayer(8), region.getObject(8));
             EXPECT_EQ(Vector(30.0f, 30.0f), world.getPlayer(8)->getPosition());
             // The lookup by position finds the player at its new place, so the region's own index
             // follows the move.
             EXPECT_EQ(world.getPlayer(8), region.getObjectAt(30.0f, 30.0f, 0xFF, WorldObject::GROUP_ALL));
         }},
    };
    for (const Case& c : cases)
        run(c);

    // A second dialogue of a taken id is given away, once.
    Region& region = makeWorld(false);
    region.insertDialogue(new Dialogue(1, "first", 12));
    region.insertDialogue(new Dialogue(1, "second", 12));
    ASSERT_NE(nullptr, region.getDialogue(12));
    // Both inserts use id 12; the region keeps returning the first dialogue.
    EXPECT_EQ("first", region.getDialogue(12)->getTopicBase());
}
