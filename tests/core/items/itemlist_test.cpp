/*
 * Tests for Equipement, the store that maps position numbers to owned Item pointers and keeps a
 * separate gold count. A fixture registers a small set of item kinds with ItemFactory, and
 * TearDown clears the factory and the world link between tests. The tests cover which positions
 * accept an item and how insertItem chooses worn, inventory or extra places. They also cover gold
 * saturation, findItem and countItems, and the complete and short stream forms. Both forms are
 * read back into fresh Equipements and compared through contents(), which lists every occupied
 * position.
 */
#include "itemlist.h"

#include "itemfactory.h"
#include "itemtestutil.h"
#include "stdstreamconv.h"

#include <gtest/gtest.h>

namespace
{
// Read by the captureless isServer lambda in CompleteFormRoundTrip; a lambda without captures
// cannot hold the flag itself, so it has to live at namespace scope.
bool s_server = false;

// Each test builds its own Equipement from the item kinds that SetUp registers.
class EquipementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        add("sword", ITEM_WEAPON, ITEM_MEDIUM, false);
        add("great_sword", ITEM_WEAPON, ITEM_BIG, true);
        add("shield", ITEM_SHIELD, ITEM_BIG, false);
        add("ring", ITEM_RING, ITEM_SMALL, false);
        // The potions get a use-up effect, and ExtraPlacesAndFullInventory shows that only such
        // items land in the extra places from 3500.
        add("potion", ITEM_POTION, ITEM_SMALL, false)->m_useupEffect = std::make_unique<DynAttributesMod>();
        add("mana_potion", ITEM_POTION, ITEM_SMALL, false)->m_useupEffect = std::make_unique<DynAttributesMod>();
        add("helmet", ITEM_HELMET, ITEM_MEDIUM, false);
    }
    void TearDown() override
    {
        // Without this reset, the kinds registered by the next SetUp and the ids handed out by a
        // server link would mix with leftovers from the previous test.
        ItemFactory::cleanup();
        Item::setWorldLink(ItemWorldLink());
    }

    // Returns the data it registered so that a caller can attach effects before any item of that
    // subtype is made; only weapons get a WeaponAttribute, which carries the two-handed flag.
    static ItemBasicData* add(const std::string& subtype, int type, int size, bool twoHanded)
    {
        ItemBasicData* data = new ItemBasicData();
        data->m_subtype = subtype;
        data->m_type = type;
        data->m_size = size;
        data->m_price = 10;
        if (type == ITEM_WEAPON)
        {
            data->m_weaponAttribute = std::make_unique<WeaponAttribute>();
            data->m_weaponAttribute->m_twoHanded = twoHanded;
        }
        ItemFactory::registerItem(type, subtype, data);
        return data;
    }

    // The item type is looked up from the subtype, so only subtypes registered in SetUp can be
    // made; the id defaults to 0.
    static Item* make(const std::string& subtype, int id = 0)
    {
        return ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype, id);
    }

    /// "position subtype" of every item, in the order of the stored forms.
    static std::vector<std::string> contents(const Equipement& e)
    {
        std::vector<std::string> result;
        // 4000 is the first position that the Positions cases show as unusable, so this scan
        // covers every place that can hold an item.
        for (int p = 0; p < 4000; ++p)
        {
            if (const Item* item = e.getItem(p))
                result.push_back(std::to_string(p) + " " + item->m_subtype);
        }
        return result;
    }
};
} // namespace

TEST_F(EquipementTest, Positions)
{
    // The cases bear out the layout for sizes 5, 14 and 30: worn places 1 to 11, big places 1000
    // to 1004, medium places 2000 to 2013, small places 3000 to 3029, and extra places 3500 to
    // 3504.
    Equipement e(5, 14, 30);
    struct Case
    {
        int position;
        bool place;
    } cases[] = {{0, false},    {1, true},     {11, true},   {12, false},   {999, false},
                 {1004, true},  {1005, false}, {2013, true}, {2014, false}, {3029, true},
                 {3030, false}, {3500, true},  {3504, true}, {3505, false}, {4000, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(nullptr, e.getItem(c.position)) << c.position;
        Item* item = new Item(1);
        // swapItem returns true even for a position that names no place; in that case the item
        // stays in the caller's pointer, so the delete below frees it.
        EXPECT_TRUE(e.swapItem(item, c.position));
        EXPECT_EQ(c.place, item == nullptr) << c.position;
        EXPECT_EQ(c.place, e.getItem(c.position) != nullptr) << c.position;
        delete item;
    }
    // Seven cases place an item: positions 1, 11, 1004, 2013, 3029, 3500 and 3504.
    EXPECT_EQ(7, e.getNumberItems());

    // Swapping with an empty pointer takes the item out.
    Item* out = nullptr;
    e.swapItem(out, 2013);
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(nullptr, e.getItem(2013));
    delete out;

    // With the second argument true, weapon and shield map to 9 and 10 instead of 4 and 5, and a
    // name that is not known gives 0.
    EXPECT_EQ(9, Equipement::getPositionByName("weapon", true));
    EXPECT_EQ(4, Equipement::getPositionByName("weapon"));
    EXPECT_EQ(10, Equipement::getPositionByName("shield", true));
    EXPECT_EQ(7, Equipement::getPositionByName("ring_right"));
    EXPECT_EQ(3000, Equipement::getPositionByName("small_items"));
    EXPECT_EQ(0, Equipement::getPositionByName("belt"));
}

TEST_F(EquipementTest, GoldAndClear)
{
    Equipement e(5, 14, 30);
    // Gold is not stored at a place; the returned 4000 marks that its value went into the gold
    // count, so clear() leaves that count alone.
    EXPECT_EQ(4000, e.insertItem(ItemFactory::createGold(150)));
    EXPECT_EQ(150, e.getGold());
    e.insertItem(make("ring"));
    e.clear();
    EXPECT_EQ(0, e.getNumberItems());
    EXPECT_EQ(150, e.getGold());

    e.setGold(Item::MAX_GOLD - 600);
    e.insertItem(ItemFactory::createGold(1000));
    // Here 600 below the cap plus 1000 would be 400 over it, so the result is clamped to MAX_GOLD;
    // a negative setGold is clamped to 0.
    EXPECT_EQ(Item::MAX_GOLD, e.getGold()) << "saturates";
    e.setGold(-5);
    EXPECT_EQ(0, e.getGold());
}

// An empty Equipement is written, its trailing gold value is swapped for each test value, and the
// record is read back, so each case shows how reading clamps gold: values above MAX_GOLD become
// MAX_GOLD and negative values become 0.
TEST_F(EquipementTest, GoldReadFromARecordIsBounded)
{
    const struct
    {
        int written;
        int read;
    } cases[] = {{777, 777}, {Item::MAX_GOLD, Item::MAX_GOLD}, {2147483647, Item::MAX_GOLD}, {-1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.written);
        std::stringstream stream;
        StdStreamConv out(&stream);
        Equipement(5, 14, 30).toStringComplete(&out);
        std::string text = stream.str();
        // The gold, 0, is the record's last digit.
        text = text.substr(0, text.find_last_of('0')) + std::to_string(c.written) + " ";
        std::stringstream written(text);
        StdStreamConv in(&written);
        Equipement back(5, 14, 30);
        ASSERT_TRUE(back.fromStringComplete(&in));
        EXPECT_EQ(c.read, back.getGold());
    }
}

TEST_F(EquipementTest, Wearing)
{
    Equipement e(5, 14, 30);
    EXPECT_EQ(5, e.insertItem(make("shield"), true, true));
    // The great sword cannot be worn while place 5 holds the shield, so it falls back to the first
    // big inventory place.
    EXPECT_EQ(1000, e.insertItem(make("great_sword"), true, true)) << "two hands need place 5 empty";
    Item* shield = nullptr;
    e.swapItem(shield, 5);
    delete shield;
    Item* great = nullptr;
    e.swapItem(great, 1000);
    // Once place 5 is empty, the same great sword goes to the weapon place 4.
    EXPECT_EQ(4, e.insertItem(great, true, true));
    EXPECT_EQ(1000, e.insertItem(make("shield"), true, true)) << "no shield beside a two-handed weapon";
    // The fourth argument true fills the second weapon set, places 9 and 10, which the two-handed
    // weapon at 4 does not block.
    EXPECT_EQ(9, e.insertItem(make("sword"), true, true, true));
    EXPECT_EQ(10, e.insertItem(make("shield"), true, true, true));
    EXPECT_EQ(6, e.insertItem(make("ring"), true, true));
    EXPECT_EQ(7, e.insertItem(make("ring"), true, true));
    // Both ring places, 6 and 7, are taken, so the third ring goes to the first small place.
    EXPECT_EQ(3000, e.insertItem(make("ring"), true, true));
    EXPECT_EQ(2, e.insertItem(make("helmet"), true, true));
    // With the third argument false, the helmet is not worn and goes to the first medium place.
    EXPECT_EQ(2000, e.insertItem(make("helmet"), false, false));
    EXPECT_EQ(3500, e.insertItem(make("potion"), true, true)) << "potions are never worn";

    EXPECT_EQ(7, e.getWornPosition(e.getItem(6), false, 7));
    EXPECT_EQ(7, e.getWornPosition(e.getItem(6), false, 0)) << "left ring place taken";
    // The item at 4 is the great sword; asking for the second set moves its worn place from 4 to
    // 9.
    EXPECT_EQ(9, e.getWornPosition(e.getItem(4), true, 0));
    EXPECT_EQ(3, e.getWornPosition(e.getItem(3500), false, 3)) << "potion: the requested place";
}

TEST_F(EquipementTest, ExtraPlacesAndFullInventory)
{
    Equipement e(5, 14, 30);
    EXPECT_EQ(3500, e.insertItem(make("potion")));
    EXPECT_EQ(3501, e.insertItem(make("mana_potion")));
    // The belt already holds a potion at 3500, so the second potion goes to the small places
    // rather than the next extra place.
    EXPECT_EQ(3000, e.insertItem(make("potion"))) << "same subtype already on the belt";
    Item* first = nullptr;
    e.swapItem(first, 3500);
    delete first;
    EXPECT_EQ(3001, e.insertItem(make("mana_potion"))) << "scan stops at the same subtype";
    EXPECT_EQ(3002, e.insertItem(make("ring"), true)) << "only use-up items go to the belt";

    // One big, one medium and two small places, so the third ring finds no room.
    Equipement small(1, 1, 2);
    EXPECT_EQ(3000, small.insertItem(make("ring"), false));
    EXPECT_EQ(3001, small.insertItem(make("ring"), false));
    Item* ring = make("ring");
    // A failed insert returns 0 and keeps the item with the caller, which must delete it.
    EXPECT_EQ(0, small.insertItem(ring, false));
    EXPECT_EQ("ring", ring->m_subtype) << "stays the caller's";
    delete ring;
    // getMaxIndex gives the last index for a size, one less than the count, so two small places
    // give 1 and one big place gives 0; a size that is not known also gives 0.
    EXPECT_EQ(1, small.getMaxIndex(ITEM_SMALL));
    EXPECT_EQ(0, small.getMaxIndex(ITEM_BIG));
    EXPECT_EQ(0, small.getMaxIndex(7));
    // getFreeIndex gives -1 when every place of that size is taken.
    EXPECT_EQ(-1, small.getInventory().getFreeIndex(ITEM_SMALL));
    EXPECT_EQ(0, small.getInventory().getFreeIndex(ITEM_MEDIUM));

    LogCapture log;
    Item* odd = new Item(3);
    odd->m_type = ITEM_RING;
    odd->m_subtype = "odd";
    odd->m_size = 4;
    Equipement roomy(5, 14, 30);
    // An item with size 4 matches no inventory area, so the insert logs an error and returns 0
    // without taking ownership.
    EXPECT_EQ(0, roomy.insertItem(odd, false));
    EXPECT_EQ(std::vector<std::string>{"[E] unknown item size item type 3 subtype odd"}, log.lines());
    delete odd;
}

TEST_F(EquipementTest, FindAndCount)
{
    Equipement e(5, 14, 30);
    // After these inserts the rings are at 6, 3000 and 3001 and the potions are at 3500 and 3002,
    // because the second potion finds its subtype on the belt.
    e.insertItem(make("ring"), false, true);
    e.insertItem(make("ring"), false);
    e.insertItem(make("ring"), false);
    e.insertItem(make("potion"));
    e.insertItem(make("potion"));
    Item* cursor = make("ring");
    // The cursor, 11, holds a fourth ring.
    e.swapItem(cursor, 11);

    // findItem returns the first position at or after the start that holds the subtype, checking
    // worn places, then the small places, then the extra places, and it returns 0 when none is
    // found; a start of 3001 still matches 3001.
    EXPECT_EQ(6, e.findItem("ring", 0));
    EXPECT_EQ(3000, e.findItem("ring", 7));
    EXPECT_EQ(3001, e.findItem("ring", 3001));
    EXPECT_EQ(0, e.findItem("ring", 3002));
    EXPECT_EQ(3002, e.findItem("potion", 0)) << "small places come before the extra places";
    EXPECT_EQ(3500, e.findItem("potion", 3003));
    EXPECT_EQ(0, e.findItem("sword", 0));
    EXPECT_EQ(4, e.countItems("ring")) << "cursor counted, not searched";
    EXPECT_EQ(2, e.countItems("potion"));
}

TEST_F(EquipementTest, CompleteFormRoundTrip)
{
    Equipement e(5, 14, 30);
    // A two-handed weapon, a ring, a helmet and a potion give one item in each of worn, medium and
    // extra places, and the ring also carries a magic mod and an equip effect to check that both
    // survive the complete form.
    e.insertItem(make("great_sword", 501), false, true);
    e.insertItem(make("ring", 502), false, true);
    e.insertItem(make("helmet", 503), false);
    e.insertItem(make("potion", 504));
    e.getItem(6)->m_magicMods.set(3);
    e.getItem(6)->m_equipEffect = std::make_unique<BaseAttributesMod>();
    e.getItem(6)->m_equipEffect->m_dstrength = 4;
    e.setGold(777);

    for (bool server : {false, true})
    {
        std::stringstream stream;
        StdStreamConv out(&stream);
        out.setVersion(DATA_VERSION);
        e.toStringComplete(&out);
        // The marker after the record checks that fromStringComplete reads exactly one record and
        // leaves the stream just past it.
        out.writeInt(-9);

        ItemWorldLink link;
        s_server = server;
        link.isServer = [] { return s_server; };
        link.newObjectId = [] { return 9000; };
        // The link is installed after writing, so only reading sees it; as a server it gives each
        // read item the id from newObjectId.
        Item::setWorldLink(link);

        Equipement back(5, 14, 30);
        // The shield is gone after reading, since contents() must match the source, so
        // fromStringComplete replaces what was there before.
        back.insertItem(make("shield"));
        StdStreamConv in(&stream);
        in.setVersion(DATA_VERSION);
        ASSERT_TRUE(back.fromStringComplete(&in));
        EXPECT_EQ(contents(e), contents(back));
        EXPECT_EQ(777, back.getGold());
        EXPECT_EQ(server ? 9000 : 502, back.getItem(6)->m_id) << "the server gives new ids";
        EXPECT_EQ(ModifierBits().set(3), back.getItem(6)->m_magicMods);
        EXPECT_EQ(4, back.getItem(6)->m_equipEffect->m_dstrength);
        int marker = 0;
        in.readInt(marker);
        EXPECT_EQ(-9, marker);
    }
}

TEST_F(EquipementTest, ShortFormRoundTripAndBadRecords)
{
    Equipement e(5, 14, 30);
    e.insertItem(make("sword", 11), false, true);
    e.insertItem(make("ring", 12), false);
    // Gold inserted this way goes to the gold count, and the 40-gold item stays an item held at
    // the cursor place 11.
    e.insertItem(ItemFactory::createGold(5, 13), false);
    Item* gold = ItemFactory::createGold(40, 14);
    e.swapItem(gold, 11);
    e.setGold(5);

    PacketRoundTrip pipe;
    e.toString(&pipe.out());
    Equipement back(5, 14, 30);
    ASSERT_TRUE(back.fromString(&pipe.in()));
    EXPECT_EQ(contents(e), contents(back));
    // The gold item keeps its amount in m_price, so the short form carries it even though it drops
    // the gold count.
    EXPECT_EQ(40, back.getItem(11)->m_price);
    EXPECT_EQ(12, back.getItem(3000)->m_id);
    EXPECT_EQ(0, back.getGold()) << "no gold in the short form";

    // An unknown subtype is an Error and a skipped record; the rest is read.
    {
        PacketRoundTrip p;
        CharConv* w = &p.out();
        // The record count is 3, but the first two records are skipped, so only the ring at 3001
        // is stored.
        w->writeShort(3);
        Item unknown(21);
        unknown.m_type = ITEM_ARMOR;
        unknown.m_subtype = "dragon_scale";
        // A default-constructed Item with no type, used as a second kind of record that cannot be
        // made.
        Item nothing(22);
        for (Item* item : {&unknown, &nothing})
        {
            w->writeShort(1);
            item->toString(w);
        }
        w->writeShort(3001);
        std::unique_ptr<Item>(make("ring", 23))->toString(w);
        Equipement r(5, 14, 30);
        LogCapture log(LOGLEVEL_ERROR);
        ASSERT_TRUE(r.fromString(&p.in()));
        EXPECT_EQ((std::vector<std::string>{"[E] unknown item subtype dragon_scale (type 1) skipped",
                                            "[E] unknown item subtype  (type 0) skipped"}),
                  log.lines());
        EXPECT_EQ(std::vector<std::string>{"3001 ring"}, contents(r));
    }

    // Counts beyond the places, negative counts and cut streams stop the reader.
    for (short count : {short(66), short(-1), short(2)})
    {
        PacketRoundTrip p;
        p.out().writeShort(count);
        p.out().writeShort(3000);
        std::unique_ptr<Item>(make("ring", 30))->toString(&p.out());
        Equipement r(5, 14, 30);
        LogCapture quiet;
        EXPECT_FALSE(r.fromString(&p.in())) << count;
        EXPECT_LE(r.getNumberItems(), 1);
    }

    // A place named twice keeps the later item; a position that names no place drops its item.
    PacketRoundTrip p;
    p.out().writeShort(3);
    // The two rings at 3000 are written first and the record at 5000 last, since it names no
    // place.
    for (int position : {3000, 3000, 5000})
    {
        p.out().writeShort(static_cast<short>(position));
        std::unique_ptr<Item>(make("ring", position + 1))->toString(&p.out());
    }
    Equipement twice(5, 14, 30);
    ASSERT_TRUE(twice.fromString(&p.in()));
    EXPECT_EQ(std::vector<std::string>{"3000 ring"}, contents(twice));
}
