/*
 * Tests DropItem, the world object that wraps a dropped Item. It checks the falling animation over
 * time, the location key derived from a position, round trips of its record together with its
 * item, and reads whose item is missing or whose ids disagree. It also checks how a late packet
 * advances the fall, and that items and drops take their ids from the World counter. The helpers
 * dropOf and readDropItem build a drop around a typed item and read one back: the record head
 * first, then the rest.
 */
#include "dropitem.h"
#include "fixedpacketclock.h"

#include "item.h"
#include "worldtestutil.h"

#include <memory>

using namespace worldtest;

TEST(DropItemTest, FallsAndLandsAfterAbout432Milliseconds)
{
    // A new drop starts in the "drop" action at height 2.1 with angle 4.
    DropItem drop(new Item(5));
    EXPECT_EQ(GameObject::DROPITEM, drop.getBaseType());
    EXPECT_EQ("DROPITEM", drop.getType());
    EXPECT_EQ(GameObject::NETEVENT_STATE, drop.getNetEventMask());
    EXPECT_EQ(2.1f, drop.getHeight());
    EXPECT_EQ(4.0f, drop.getAngleAngle());
    EXPECT_EQ("drop", drop.getActionName());

    drop.update(150.0f);
    EXPECT_EQ("drop", drop.getActionName());
    EXPECT_NEAR(0.5f, drop.getActionPercent(), 1e-6);
    // The angle falls by 9.2665 per second: after 150 ms it is 4 - 1.39 = 2.61.
    EXPECT_NEAR(4.0f - 150.0f * 9.2665f / 1000, drop.getAngleAngle(), 1e-3);
    // After 431 ms in total the drop is still falling; the 432nd millisecond lands it at height
    // 0.1 with angle 0.
    drop.update(281.0f);
    EXPECT_EQ("drop", drop.getActionName());
    EXPECT_GT(drop.getHeight(), 0.1f);
    drop.update(1.0f);
    EXPECT_EQ("dropped", drop.getActionName());
    EXPECT_EQ(0.1f, drop.getHeight());
    EXPECT_EQ(0.0f, drop.getAngleAngle());
    drop.update(2000.0f);
    EXPECT_EQ("dropped", drop.getActionName());
    // After landing, the action percent stays at 432, however much more time passes.
    EXPECT_NEAR(432.0f, drop.getActionPercent(), 1e-3);
}

TEST(DropItemTest, DropPlaceKey)
{
    struct Case
    {
        float x;
        float y;
        int key;
    };
    // Each position is checked against its whole key.
    const Case cases[] = {{3.0f, 7.5f, 60015}, {0.2f, 0.3f, 1}, {10.24f, 0.0f, 200000}};
    for (const Case& c : cases)
    {
        DropItem drop(1);
        drop.setPosition(c.x, c.y);
        EXPECT_EQ(c.key, drop.getLocationId()) << c.x << " " << c.y;
    }
}

namespace
{
typedef std::unique_ptr<DropItem> DropItemPtr;

// The item gets the given id and type before it is wrapped, so a record written from it carries
// both.
DropItemPtr dropOf(int id, int type)
{
    Item* item = new Item(id);
    item->m_type = type;
    return DropItemPtr(new DropItem(item));
}

// The head gives the id for the constructor, and fromString then reads the rest of the record in
// the order toString wrote it.
DropItemPtr readDropItem(CharConv& in)
{
    DropItemPtr drop(new DropItem(readHead(in).m_id));
    drop->fromString(&in);
    return drop;
}
} // namespace

TEST(DropItemTest, RecordRoundTripsWithTheItem)
{
    DropItemPtr drop = dropOf(44, ITEM_POTION);
    drop->getItem()->m_subtype = "heal_1";
    drop->setPosition(3.0f, 7.5f);
    // The update moves the angle away from its start value, so the angle check on the copy means
    // something.
    drop->update(100.0f);

    PacketRoundTrip packet;
    drop->toString(&packet.out());
    ZEPHNetworkPacket& in = packet.in();
    DropItemPtr copy = readDropItem(in);
    EXPECT_FALSE(in.failed());
    // The whole record was used up, including the item part.
    EXPECT_EQ(0, in.remaining());
    EXPECT_EQ(44, copy->getId());
    EXPECT_EQ("heal_1", copy->getSubtype());
    EXPECT_EQ(Vector(3.0f, 7.5f), copy->getPosition());
    EXPECT_EQ(drop->getAngleAngle(), copy->getAngleAngle());
    ASSERT_NE(nullptr, copy->getItem());
    EXPECT_EQ(44, copy->getItem()->m_id);
    EXPECT_EQ(ITEM_POTION, copy->getItem()->m_type);
    EXPECT_EQ("heal_1", copy->getItem()->m_subtype);
}

TEST(DropItemTest, ADropWithoutItemReadsItsWholeRecord)
{
    DropItemPtr drop(new DropItem(46));
    drop->setPosition(2.0f, 3.0f);
    PacketRoundTrip packet;
    drop->toString(&packet.out());
    // A trailing int after the record shows whether reading a drop without an item uses exactly
    // its own bytes.
    packet.out().writeInt(1234);

    LogCapture log;
    ZEPHNetworkPacket& in = packet.in();
    DropItemPtr copy = readDropItem(in);
    EXPECT_EQ(nullptr, copy->getItem());
    EXPECT_TRUE(log.contains("could not create item"));
    // What follows the record is still read in step.
    int next = 0;
    in.readInt(next);
    EXPECT_EQ(1234, next);
    EXPECT_FALSE(in.failed());
}

TEST(DropItemTest, InconsistentIdsAreLoggedAndKept)
{
    DropItemPtr drop = dropOf(44, ITEM_RING);
    PacketRoundTrip packet;
    // The record is written by hand: the object part with id 44, then the item with id 45, then
    // one float to complete the record.
    drop->GameObject::toString(&packet.out());
    drop->getItem()->m_id = 45;
    drop->getItem()->toString(&packet.out());
    packet.out().writeFloat(1.0f);

    LogCapture log;
    DropItemPtr copy = readDropItem(packet.in());
    EXPECT_EQ(44, copy->getId());
    ASSERT_NE(nullptr, copy->getItem());
    EXPECT_EQ(45, copy->getItem()->m_id);
    std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("[E]"));
    EXPECT_NE(std::string::npos, text.find("inconsistent dropitem: id 44 item id 45"));
    // The first and last "inconsistent" are found at the same place, so the error is logged once.
    EXPECT_EQ(text.find("inconsistent"), text.rfind("inconsistent"));
}

TEST(DropItemTest, LatePacketStartsTheFallFurtherOn)
{
    DropItemPtr drop = dropOf(8, ITEM_POTION);
    PacketRoundTrip packet;
    drop->toString(&packet.out());
    // The packet was sent three units before NOW.
    packet.setSendTime(packettest::NOW - 3);
    DropItemPtr copy = readDropItem(packet.in());
    // The packet's age in seconds becomes the fall time as it is.
    EXPECT_EQ(3.0f, copy->getTime());
}

TEST(DropItemTest, ItemsAndDroppedItemsShareTheObjectIds)
{
    // A server world supplies the object counter, so Item(0) takes a positive id below the next
    // one handed out.
    World::createWorld(true, 0, true, 1);
    Item* item = new Item(0);
    int next = World::newObjectId();
    EXPECT_GT(item->m_id, 0);
    EXPECT_LT(item->m_id, next);
    DropItem drop(item);
    EXPECT_EQ(item->m_id, drop.getId());
    EXPECT_TRUE(Item::isServer());
    World::deleteWorld();
    EXPECT_FALSE(Item::isServer());
    // Without a world, Item(0) keeps id 0.
    EXPECT_EQ(0, Item(0).m_id);
}
