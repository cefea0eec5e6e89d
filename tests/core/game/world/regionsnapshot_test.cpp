/*
 * Tests the region snapshot that Region::toString writes and fromString reads back, and the id
 * lists exchanged through writeObjectIds and checkRegionData. fill gives a server region one of
 * each thing a snapshot carries. The snapshot tests create a server World, fill a region and write
 * it into a PacketRoundTrip. They then create a client World, add a region with the same id (1)
 * and read the bytes back into it. The checks compare the client region against the values fill
 * set, and regioncheck::isConsistent confirms the client's records after every read, including
 * reads that are refused.
 */
#include "region.h"

#include "dialogue.h"
#include "dropitem.h"
#include "item.h"
#include "regioncheck.h"
#include "worldtestutil.h"

using namespace worldtest;

namespace
{
/// A server region filled with one of everything a snapshot carries.
void fill(Region& region)
{
    // The World is needed because the player must be registered with it before the region takes
    // it.
    World* world = World::getWorld();
    region.setGround("grass");
    // Object 1 is static, so a client keeps it among the static objects and not among the ordinary
    // ones.
    region.insertObject(new TestObject(1, "FIXED_OBJECT", 2.0f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC),
                        10.0f, 10.0f);
    region.insertObject(new TestObject(2, "MONSTER"), 20.0f, 20.0f);
    // Object 3 sits on the spawnpoint layer; neither the client's object list nor writeObjectIds
    // contains it.
    region.insertObject(new TestObject(3, "SPAWNPOINT", 0.5f, GameObject::LAYER_SPAWNPOINT), 30.0f, 30.0f);
    Player* player = newPlayer(4, "anna");
    // The World takes ownership of the player, and the region is given the same pointer on the
    // next line.
    world->insertPlayer(std::unique_ptr<Player>(player), World::NO_SLOT);
    region.insertObject(player, 40.0f, 40.0f);
    Item* item = new Item(5);
    item->m_type = ITEM_POTION;
    item->m_subtype = "heal_1";
    // A dropped item is looked up by its item's id (5), not by an object id.
    region.dropItem(item, 50.0f, 50.0f);
    region.insertProjectile(ObjectFactory::createProjectile("arrow", 6), 12.0f, 14.0f);
    region.insertDialogue(new Dialogue(region.getId(), "talk", 7));
    region.addMusic("town.ogg");
    region.addMusic("night.ogg");
    region.setCutsceneMode(true);
    region.getCamera().m_distance = 15.0f;
    region.getCamera().m_phi = -170.0f;
    region.getCamera().m_position = Vector(8.0f, 9.0f);
    // Each light sets a different channel: light i gets current channel i = 0.1·(i+1), target
    // channel 2−i = 0.2·(i+1) and fade time 100·i. For example, light 2 gets current[2] = 0.3,
    // target[0] = 0.6 and a fade of 200.
    for (int i = 0; i < 3; ++i)
    {
        region.getLight(i).m_current[i] = 0.1f * (i + 1);
        region.getLight(i).m_target[2 - i] = 0.2f * (i + 1);
        region.getLight(i).m_fadeTime = 100.0f * i;
    }
}

class SnapshotTest : public RecordWorldTest
{
};
} // namespace

TEST_F(SnapshotTest, RoundTripReproducesTheRegion)
{
    createWorld(true);
    Region* server = new Region(16, 16, 1, "meadow");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(server));
    fill(*server);
    PacketRoundTrip packet;
    // The dimensions are written ahead of the snapshot, and the reader consumes them before
    // calling fromString.
    packet.out().writeShort(server->getDimX());
    packet.out().writeShort(server->getDimY());
    server->toString(&packet.out());
    // The lights are copied by value before the World is recreated; the comparisons further down
    // use these copies.
    RegionLight lights[3];
    for (int i = 0; i < 3; ++i)
        lights[i] = server->getLight(i);

    createWorld(false);
    // A stale copy: a monster the server no longer has, and the local player.
    Region* client = new Region(16, 16, 1, "");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(client));
    // Monster 9 is not in the snapshot, so after the read the client's object list must lose it
    // and hold only ids 2 and 4.
    client->insertObject(new TestObject(9, "MONSTER"), 5.0f, 5.0f);
    Player* local = newPlayer(4, "anna");
    World::getWorld()->insertPlayer(std::unique_ptr<Player>(local), World::LOCAL_SLOT);
    World::getWorld()->setLocalPlayer(local);
    // The local player starts at (1, 1), so finding it at (40, 40) later shows the snapshot moved
    // it.
    client->insertObject(local, 1.0f, 1.0f);

    CharConv& in = packet.in();
    short dimx = 0;
    short dimy = 0;
    in.readShort(dimx);
    in.readShort(dimy);
    EXPECT_EQ(16, dimx);
    ASSERT_TRUE(client->fromString(&in));
    // After the dimensions, fromString must consume exactly the bytes toString wrote.
    EXPECT_EQ(0, in.remaining());

    EXPECT_EQ("meadow", client->getName());
    EXPECT_EQ("grass", client->getGround());
    // The static fixed object is the only static entry, kept in its own map keyed by id.
    ASSERT_EQ(1u, client->getStaticObjects().size());
    EXPECT_EQ(Vector(10.0f, 10.0f), client->getStaticObjects().at(1)->getPosition());
    EXPECT_EQ((std::vector<int>{2, 4}),
              [&]
              {
                  std::vector<int> ids;
                  for (const auto& entry : client->getObjects())
                      ids.push_back(entry.first);
                  return ids;
              }());
    // The local player is the same object, moved to where the server has it.
    EXPECT_EQ(local, client->getObject(4));
    EXPECT_EQ(Vector(40.0f, 40.0f), local->getPosition());
    ASSERT_NE(nullptr, client->getProjectile(6));
    EXPECT_EQ(Vector(12.0f, 14.0f), client->getProjectile(6)->getPosition());
    EXPECT_NE(nullptr, client->getDialogue(7));
    ASSERT_NE(nullptr, client->getDropItem(5));
    EXPECT_EQ("heal_1", client->getDropItem(5)->getItem()->m_subtype);
    // The music list keeps the order in which addMusic was called.
    EXPECT_EQ((std::list<std::string>{"town.ogg", "night.ogg"}), client->getMusicList());
    EXPECT_TRUE(client->getCutsceneMode());
    EXPECT_EQ(15.0f, client->getCamera().m_distance);
    EXPECT_EQ(-170.0f, client->getCamera().m_phi);
    EXPECT_EQ(Vector(8.0f, 9.0f), client->getCamera().m_position);
    for (int i = 0; i < 3; ++i)
    {
        // Only the channel that each light actually set is compared.
        EXPECT_EQ(lights[i].m_current[i], client->getLight(i).m_current[i]);
        EXPECT_EQ(lights[i].m_target[2 - i], client->getLight(i).m_target[2 - i]);
        EXPECT_EQ(lights[i].m_fadeTime, client->getLight(i).m_fadeTime);
    }
    EXPECT_TRUE(regioncheck::isConsistent(*client));

    // Cut anywhere, the snapshot is refused rather than read past its end.
    std::vector<unsigned char> bytes = packet.payload();
    short copyId = 2;
    // The reads are cut at 2 bytes, at 10 bytes, at half the payload and at one byte short of the
    // end.
    for (size_t cut : {size_t(2), size_t(10), bytes.size() / 2, bytes.size() - 1})
    {
        // Each copy gets a fresh region id starting at 2, since id 1 already belongs to the client
        // region.
        Region* copy = new Region(16, 16, copyId, "");
        World::getWorld()->insertRegion(copyId++, std::unique_ptr<Region>(copy));
        CharConv& part = packet.in(static_cast<int>(cut));
        part.readShort(dimx);
        part.readShort(dimy);
        EXPECT_FALSE(copy->fromString(&part)) << cut;
        EXPECT_TRUE(regioncheck::isConsistent(*copy));
    }
}

TEST_F(SnapshotTest, RegionCheckActsOnDifferencesThatPersist)
{
    createWorld(false);
    Region* client = new Region(16, 16, 1, "meadow");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(client));
    client->insertObject(new TestObject(1, "MONSTER"), 10.0f, 10.0f);
    client->insertObject(new TestObject(2, "MONSTER"), 20.0f, 20.0f);
    client->dropItem(new Item(40), 30.0f, 30.0f);

    // Writes the layout that writeObjectIds produces: an object count and ids, a projectile count
    // of 0, a dropped-item count and ids, and a cutscene byte of 0.
    auto check = [&](const std::vector<int>& objects, const std::vector<int>& drops)
    {
        PacketRoundTrip packet;
        packet.out().writeShort(static_cast<short>(objects.size()));
        for (int id : objects)
            packet.out().writeInt(id);
        packet.out().writeShort(0);
        packet.out().writeShort(static_cast<short>(drops.size()));
        for (int id : drops)
            packet.out().writeInt(id);
        packet.out().writeChar(0);
        client->checkRegionData(&packet.in());
    };

    LogCapture log;
    // Object 2 and the dropped item are missing once, object 3 is new: nothing yet.
    check({1, 3}, {});
    EXPECT_NE(nullptr, client->getObject(2));
    EXPECT_NE(nullptr, client->getDropItem(40));
    EXPECT_FALSE(log.contains("is missing"));
    // Object 2 is back in the next list: it stays; the item and object 3 still differ.
    check({1, 2, 3}, {});
    EXPECT_NE(nullptr, client->getObject(2));
    EXPECT_EQ(nullptr, client->getDropItem(40));
    EXPECT_TRUE(log.contains("dropitem 40 does not exist at server"));
    EXPECT_TRUE(log.contains("object 3 is missing"));
    EXPECT_FALSE(log.contains("object 2 does not exist"));
    // Object 2 is now absent from two lists in a row, and the second of these checks removes it.
    check({1}, {});
    check({1}, {});
    EXPECT_EQ(nullptr, client->getObject(2));
    EXPECT_TRUE(log.contains("object 2 does not exist at server"));
    EXPECT_TRUE(regioncheck::isConsistent(*client));

    // The server's own list: objects on layers a client holds, projectiles, dropped items, cutscene mode.
    createWorld(true);
    Region* server = new Region(16, 16, 1, "meadow");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(server));
    fill(*server);
    PacketRoundTrip ids;
    server->writeObjectIds(&ids.out());
    // The expected bytes are: count 2 with ids 2 and 4 (the monster and the player, leaving out
    // static object 1 and spawnpoint 3), then one projectile id 6, then one dropped item id 5,
    // then cutscene mode as byte 1.
    EXPECT_EQ(
        Bytes().shortValue(2).intValue(2).intValue(4).shortValue(1).intValue(6).shortValue(1).intValue(5).byte(1).get(),
        ids.payload());
}

// A snapshot names states some kinds cannot have: a player or a projectile is never static. The
// client refuses those states with one Warning each and keeps its own; the static fixed object is
// the region's. The next snapshot and the end of the World delete every object once.
TEST_F(SnapshotTest, StatesAKindCannotHaveAreRefused)
{
    createWorld(true);
    Region* server = new Region(16, 16, 1, "meadow");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(server));
    fill(*server);
    // The projectile's original state is saved, so the test can confirm the client keeps it when
    // the static state is refused.
    const int flying = server->getProjectile(6)->getState();
    World::getWorld()->getPlayer(4)->setState(GameObject::STATE_STATIC);
    server->getProjectile(6)->setState(GameObject::STATE_STATIC);
    PacketRoundTrip packet;
    // No dimensions precede this snapshot, so fromString reads straight from the start of the
    // packet.
    server->toString(&packet.out());

    createWorld(false);
    Region* client = new Region(16, 16, 1, "");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(client));
    Player* local = newPlayer(4, "anna");
    World::getWorld()->insertPlayer(std::unique_ptr<Player>(local), World::LOCAL_SLOT);
    World::getWorld()->setLocalPlayer(local);
    // The same snapshot is read twice, so the second pass replaces every object the first pass
    // created.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        // A capture scoped to each pass counts only that pass's warnings, which must be exactly
        // two: one for the player and one for the projectile.
        LogCapture log(LOGLEVEL_WARNING);
        ASSERT_TRUE(client->fromString(&packet.in()));
        EXPECT_EQ(2u, log.count("cannot be in state 10"));
        EXPECT_EQ(local, client->getObject(4));
        EXPECT_EQ(GameObject::STATE_ACTIVE, local->getState());
        // The local player is owned by the World through its LOCAL_SLOT, not by the region.
        EXPECT_FALSE(client->isOwned(local));
        ASSERT_NE(nullptr, client->getProjectile(6));
        EXPECT_EQ(flying, client->getProjectile(6)->getState());
        EXPECT_EQ((std::vector<int>{1}),
                  [&]
                  {
                      std::vector<int> ids;
                      for (const auto& entry : client->getStaticObjects())
                          ids.push_back(entry.first);
                      return ids;
                  }());
        // The check covers the whole World, because the player is recorded both in the World and
        // in the region.
        EXPECT_TRUE(regioncheck::isConsistent(*World::getWorld()));
    }
}
