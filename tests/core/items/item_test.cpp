/*
 * Tests for Item: ids drawn through the world link, the complete serialized form over a text
 * stream and a packet, reading that follows the parts byte, version 15 streams that carry no
 * modifier set, truncated input, gold's short form, price and gold bounds, display text, script
 * keys and calcPrice's increment. readHeader and readComplete read the way item readers do: the
 * header through Item::readHead first, then fromStringComplete on the item built from it. Several
 * tests write a marker after the record and read it back, which shows the reader used up exactly
 * the record's bytes.
 */
#include "item.h"

#include "itemfactory.h"
#include "itemtestutil.h"
#include "stdstreamconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Id source for the world link; nextId pre-increments, so its first id is 1001.
int s_nextId = 1000;
int nextId()
{
    return ++s_nextId;
}

// Fills the weapon, equip and use-up parts and spreads modifier bits from 0 to 31, with negative
// and fractional values, so a round trip that drops or mangles a field shows up.
Item fullItem()
{
    Item item(42);
    item.m_type = ITEM_WEAPON;
    item.m_subtype = "rune sword";
    item.m_size = ITEM_MEDIUM;
    item.m_price = 1234;
    item.m_levelRequirement = -7;
    item.m_charRequirement = "warrior|mage";
    item.m_magicPower = 55.5f;
    item.m_rarity = ITEM_RARE;
    item.m_magicMods.set(0);
    item.m_magicMods.set(13);
    item.m_magicMods.set(31);
    item.m_useupEffect = std::make_unique<DynAttributesMod>();
    item.m_useupEffect->m_dhealth = 25;
    item.m_useupEffect->m_dimmunityTime[STATUS_BURNING] = 4000;
    item.m_equipEffect = std::make_unique<BaseAttributesMod>();
    BaseAttributesMod& e = *item.m_equipEffect;
    e.m_darmor = 3;
    e.m_dblock = -2;
    e.m_dmaxHealth = 17.25f;
    e.m_dattack = 4;
    e.m_dpower = 7;
    e.m_dstrength = 5;
    e.m_ddexterity = 6;
    e.m_dmagicPower = 8;
    e.m_dwillpower = 9;
    e.m_dresistances[DAMAGE_AIR] = 11;
    e.m_dresistancesCap[DAMAGE_FIRE] = 12;
    e.m_dwalkSpeed = -300;
    e.m_dattackSpeed = 150;
    e.m_specialFlags = 0x1004;
    e.m_abilities = {"fireball", "heal"};
    e.m_immunity = 0x81;
    item.m_weaponAttribute = std::make_unique<WeaponAttribute>();
    WeaponAttribute& w = *item.m_weaponAttribute;
    w.m_weaponType = "sword";
    w.m_damage.m_minDamage[DAMAGE_FIRE] = 3;
    w.m_damage.m_maxDamage[DAMAGE_FIRE] = 9;
    w.m_damage.m_statusPower[STATUS_MUTE] = 2;
    w.m_attackRange = 1.5f;
    w.m_twoHanded = true;
    w.m_attackSpeed = -50;
    return item;
}

/// What a reader of items reads first: type, subtype and id, as a bare item.
std::unique_ptr<Item> readHeader(CharConv* cv)
{
    char type = 0;
    std::string subtype;
    int id = 0;
    // readHead fills type, subtype and id through its reference arguments; the item is then built
    // with that id, which the constructor keeps when it is not 0.
    Item::readHead(cv, type, subtype, id);
    auto item = std::make_unique<Item>(id);
    item->m_type = type;
    item->m_subtype = subtype;
    return item;
}

std::unique_ptr<Item> readComplete(CharConv* cv)
{
    std::unique_ptr<Item> item = readHeader(cv);
    // nullptr marks a failed read, which the truncation test relies on.
    if (!item->fromStringComplete(cv))
        return nullptr;
    return item;
}

void expectSameItem(const Item& a, const Item& b)
{
    // The shared field comparison does not cover id, magic power, rarity and modifier bits, so
    // they are compared here.
    expectSameItemFields(a, b, a.m_subtype);
    EXPECT_EQ(a.m_id, b.m_id);
    EXPECT_EQ(a.m_magicPower, b.m_magicPower);
    EXPECT_EQ(a.m_rarity, b.m_rarity);
    EXPECT_EQ(a.m_magicMods, b.m_magicMods);
}
} // namespace

TEST(ItemTest, IdsComeFromTheWorldWhenThereIsOne)
{
    // Without a world link the given id is kept, 0 included. Once newObjectId is set, Item(0)
    // draws a fresh id; the link is reset afterwards so later tests start without one.
    EXPECT_EQ(0, Item(0).m_id);
    EXPECT_EQ(17, Item(17).m_id);
    ItemWorldLink link;
    link.newObjectId = &nextId;
    Item::setWorldLink(link);
    // Taken before the constructor runs, because that call advances s_nextId.
    int expected = s_nextId + 1;
    EXPECT_EQ(expected, Item(0).m_id);
    Item::setWorldLink(ItemWorldLink());
}

TEST(ItemTest, CompleteFormRoundTripsWithoutDpower)
{
    Item item = fullItem();
    // Form 0 is a text stream at DATA_VERSION, form 1 a packet.
    for (int form = 0; form < 2; ++form)
    {
        std::stringstream stream;
        StdStreamConv text(&stream);
        text.setVersion(DATA_VERSION);
        PacketRoundTrip pipe;
        CharConv* out = form == 0 ? static_cast<CharConv*>(&text) : &pipe.out();
        item.toStringComplete(out);
        out->writeInt(4711);
        CharConv* in = form == 0 ? static_cast<CharConv*>(&text) : &pipe.in();

        std::unique_ptr<Item> back = readComplete(in);
        ASSERT_TRUE(back) << form;
        // fullItem sets m_dpower to 7, but the complete form does not store it, so the expected
        // item has it zeroed before the comparison.
        EXPECT_EQ(0, back->m_equipEffect->m_dpower) << "dpower is not stored";
        Item expected(item);
        expected.m_equipEffect->m_dpower = 0;
        expectSameItem(expected, *back);
        int marker = 0;
        in->readInt(marker);
        EXPECT_EQ(4711, marker) << "the stream stays in step";
    }
}

TEST(ItemTest, CompleteFormFollowsThePartsByte)
{
    // The reader's item may have parts (from its registered data or a random
    // modifier) that the written item had not: they must not be read.
    Item plain(5);
    plain.m_type = ITEM_RING;
    plain.m_subtype = "ring";
    plain.m_equipEffect = std::make_unique<BaseAttributesMod>();
    plain.m_equipEffect->m_dstrength = 2;
    PacketRoundTrip pipe;
    plain.toStringComplete(&pipe.out());
    pipe.out().writeShort(99);

    CharConv* in = &pipe.in();
    std::unique_ptr<Item> header = readHeader(in);
    Item& reader = *header;
    // The reader already holds weapon and use-up parts; after the read both are gone, so the read
    // drops any part the written record did not mark.
    reader.m_weaponAttribute = std::make_unique<WeaponAttribute>();
    reader.m_useupEffect = std::make_unique<DynAttributesMod>();
    ASSERT_TRUE(reader.fromStringComplete(in));
    EXPECT_FALSE(reader.m_weaponAttribute);
    EXPECT_FALSE(reader.m_useupEffect);
    ASSERT_TRUE(reader.m_equipEffect);
    EXPECT_EQ(2, reader.m_equipEffect->m_dstrength);
    short marker = 0;
    in->readShort(marker);
    EXPECT_EQ(99, marker);
}

TEST(ItemTest, Version15StreamCarriesNoModifierSet)
{
    Item item = fullItem();
    // The pipe works at version 15, where the complete form has no modifier set: the reader's own
    // bit 5 survives and the marker still lines up.
    PacketRoundTrip pipe(15);
    item.toStringComplete(&pipe.out());
    pipe.out().writeInt(-1);
    CharConv* in = &pipe.in();
    EXPECT_EQ(15, in->getVersion());

    std::unique_ptr<Item> header = readHeader(in);
    Item& reader = *header;
    reader.m_magicMods.set(5);
    ASSERT_TRUE(reader.fromStringComplete(in));
    EXPECT_EQ(ModifierBits().set(5), reader.m_magicMods) << "the set stays as the item was made";
    int marker = 0;
    in->readInt(marker);
    EXPECT_EQ(-1, marker);
}

TEST(ItemTest, TruncatedCompleteFormFails)
{
    Item item = fullItem();
    PacketRoundTrip full;
    item.toStringComplete(&full.out());
    ZEPHRawPacket* raw = full.out().getRawPacket();
    // Cut the record inside the equip effect.
    PacketRoundTrip cut;
    ZEPHRawPacket* target = cut.out().getRawPacket();
    // Both packets start at the same position, so this offset skips the same prefix in the full
    // packet and half the record body is copied.
    int header = target->position;
    zephPacketWriteBytes(target, raw->buffer + header, (raw->position - header) / 2);
    EXPECT_EQ(nullptr, readComplete(&cut.in()));
}

TEST(ItemTest, GoldForms)
{
    std::unique_ptr<Item> gold(ItemFactory::createGold(250, 9));
    PacketRoundTrip shortPipe;
    gold->toString(&shortPipe.out());
    PacketRoundTrip completePipe;
    gold->toStringComplete(&completePipe.out());
    ZEPHRawPacket* a = shortPipe.out().getRawPacket();
    ZEPHRawPacket* b = completePipe.out().getRawPacket();
    // Gold's complete form is byte for byte its short form.
    ASSERT_EQ(a->position, b->position);
    EXPECT_EQ(0, memcmp(a->buffer, b->buffer, a->position)) << "complete form of gold is the short form";

    CharConv* in = &shortPipe.in();
    char type = 0;
    std::string subtype;
    int id = 0;
    char rarity = 0;
    int amount = 0;
    // The short form is type char, subtype string, id int, rarity char and amount int, with
    // nothing after it.
    in->readChar(type);
    in->readString(subtype);
    in->readInt(id);
    in->readChar(rarity);
    in->readInt(amount);
    EXPECT_EQ(10, type);
    EXPECT_EQ("gold", subtype);
    EXPECT_EQ(9, id);
    EXPECT_EQ(0, rarity);
    EXPECT_EQ(250, amount);
    EXPECT_EQ(0, in->remaining());
}

TEST(ItemTest, PricesAndGoldAreBoundedWhereTheyAreRead)
{
    // Each case writes a price and reads it back: values above the bound clamp to MAX_PRICE, or
    // MAX_GOLD for the gold type, and negatives become 0.
    const struct
    {
        int type;
        int written;
        int read;
    } cases[] = {
        {ITEM_WEAPON, 1234, 1234},
        {ITEM_WEAPON, Item::MAX_PRICE, Item::MAX_PRICE},
        {ITEM_WEAPON, 2000000000, Item::MAX_PRICE},
        {ITEM_WEAPON, -7, 0},
        {ITEM_GOLD_TYPE, Item::MAX_GOLD, Item::MAX_GOLD},
        {ITEM_GOLD_TYPE, 2147483647, Item::MAX_GOLD},
        {ITEM_GOLD_TYPE, -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.written));
        Item item = fullItem();
        item.m_type = c.type;
        item.m_price = c.written;
        PacketRoundTrip pipe;
        item.toStringComplete(&pipe.out());
        std::unique_ptr<Item> back = readComplete(&pipe.in());
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(c.read, back->m_price);
    }
    // Computed prices too: a factor on the highest price, or NaN, stays a price.
    EXPECT_EQ(Item::MAX_PRICE, Item::boundPrice(1.5 * 2000000000.0));
    EXPECT_EQ(0, Item::boundPrice(std::nan("")));
    EXPECT_EQ(Item::MAX_GOLD, Item::boundGold(2.0 * Item::MAX_GOLD));
}

TEST(ItemTest, DisplayText)
{
    // The amount prefix follows the size, not the type: size ITEM_GOLD prints the price, a space
    // and the subtype even for a ring, while gold of size ITEM_SMALL prints the subtype alone.
    Item gold(1);
    gold.m_type = ITEM_GOLD_TYPE;
    gold.m_subtype = "gold";
    gold.m_size = ITEM_GOLD;
    gold.m_price = 25;
    EXPECT_EQ("25 gold", gold.getString());
    gold.m_size = ITEM_SMALL;
    EXPECT_EQ("gold", gold.getString());
    Item odd(2);
    odd.m_type = ITEM_RING;
    odd.m_subtype = "odd";
    odd.m_size = ITEM_GOLD;
    odd.m_price = 3;
    EXPECT_EQ("3 odd", odd.getString());
}

TEST(ItemTest, ScriptKeys)
{
    LuaState lua;
    lua_State* L = lua.get();
    Item item(3);
    item.m_type = 9;
    item.m_levelRequirement = -5;

    // Renders booleans as "true" or "false" and anything else with lua_tostring, then pops so
    // every read leaves the stack as it found it.
    auto read = [&](const char* key)
    {
        EXPECT_EQ(1, item.getValue(key)) << key;
        std::string value = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    };
    // Type 9 reads as "noitem". A level requirement of -5 reads back as 5, and writing 300 below
    // stores 44, so this key does not map the field one to one.
    EXPECT_EQ("noitem", read("type"));
    EXPECT_EQ("5", read("level_requirement"));
    EXPECT_EQ("small", read("size"));
    EXPECT_EQ("normal", read("rarity"));

    // 'huge' is not one of the size names, yet setValue still returns true and the size is
    // ITEM_SMALL.
    lua.push("'huge'");
    EXPECT_TRUE(item.setValue("size"));
    EXPECT_EQ(ITEM_SMALL, item.m_size);
    lua.push("'rare'");
    EXPECT_TRUE(item.setValue("rarity"));
    EXPECT_EQ(ITEM_RARE, item.m_rarity);
    lua.push("300");
    EXPECT_TRUE(item.setValue("level_requirement"));
    EXPECT_EQ(44, item.m_levelRequirement);
    EXPECT_EQ(0, lua_gettop(L));

    // A bare item: an unknown key leaves it bare; an equip key makes the equip effect.
    lua.push("1");
    EXPECT_FALSE(item.setValue("wings"));
    EXPECT_EQ(1, lua_gettop(L));
    EXPECT_FALSE(item.m_equipEffect);
    // The 1 left on the stack by the failed "wings" call is the value this call takes, which
    // creates the equip effect with armor 1.
    EXPECT_TRUE(item.setValue("armor"));
    ASSERT_TRUE(item.m_equipEffect);
    EXPECT_EQ(1, item.m_equipEffect->m_darmor);
    EXPECT_EQ("1", read("armor"));
    // An unknown key pushes nothing and returns 0.
    EXPECT_EQ(0, item.getValue("wings"));

    // The weapon part and its damage come first.
    item.m_weaponAttribute = std::make_unique<WeaponAttribute>();
    lua.push("true");
    EXPECT_TRUE(item.setValue("two_handed"));
    lua.push("{2, 6}");
    // Damage keys go to the weapon part's Damage.
    EXPECT_TRUE(item.setValue("ice_dmg"));
    EXPECT_EQ(6.0f, item.m_weaponAttribute->m_damage.m_maxDamage[DAMAGE_ICE]);
    EXPECT_EQ("true", read("two_handed"));
    lua.push("'bow'");
    EXPECT_TRUE(item.setValue("weapon_type"));
    EXPECT_EQ("bow", read("weapon_type"));
    EXPECT_EQ(0, lua_gettop(L));
}

// The item's own keys and its weapon's read back what a script wrote; the type is only read.
TEST(ItemTest, EveryKeyReadsBackWhatAScriptWrote)
{
    // The weapon part is made up front so the weapon keys have something to write to.
    LuaState lua;
    Item item(4);
    item.m_type = ITEM_WEAPON;
    item.m_weaponAttribute = std::make_unique<WeaponAttribute>();
    const KeyCase cases[] = {
        {"subtype", "'short_sword'"},
        {"size", "'big'"},
        {"price", "250"},
        {"value", "40"},
        {"magic_power", "2.5"},
        {"char_requirement", "'mage'"},
        {"level_requirement", "12"},
        {"rarity", "'unique'"},
        {"weapon_type", "'sword'"},
        {"attack_range", "3.5"},
        {"two_handed", "true"},
        {"attack_speed", "700"},
    };
    expectKeysReadBack(
        lua, [&](const char* key) { return item.setValue(key); }, [&](const char* key) { return item.getValue(key); },
        cases);
    // "value" was written after "price", so its 40 replaced the 250.
    EXPECT_EQ(40, item.m_price) << "price and value are one number";

    lua.push("'ring'");
    // The type key is read-only: setValue fails and the type stays ITEM_WEAPON.
    EXPECT_FALSE(item.setValue("type"));
    EXPECT_EQ(ITEM_WEAPON, item.m_type);
    EXPECT_FALSE(item.m_equipEffect) << "a key nobody writes leaves no equip effect behind";
}

// Each case starts at price 100, and calcPrice adds the increment. A bare item gains 2, and a
// weapon range of 4 gives 62 where range 1 or a negative range gives 32. Attack speed 1000 raises
// armor 10 from 12 to 18, the limit case ends at 100000, and a use-up effect keeps the price as it
// was.
TEST(ItemTest, PriceIncrement)
{
    struct Case
    {
        const char* name;
        int increment;
        void (*setup)(Item&);
    } cases[] = {
        {"bare item", 2, [](Item&) {}},
        {"zero weapon", 2, [](Item& i) { i.m_weaponAttribute = std::make_unique<WeaponAttribute>(); }},
        {"weapon 10-10", 32,
         [](Item& i)
         {
             i.m_weaponAttribute = std::make_unique<WeaponAttribute>();
             i.m_weaponAttribute->m_damage.m_minDamage[DAMAGE_PHYSICAL] = 10;
             i.m_weaponAttribute->m_damage.m_maxDamage[DAMAGE_PHYSICAL] = 10;
         }},
        {"range 4 limits the factor to 1.5", 62,
         [](Item& i)
         {
             i.m_weaponAttribute = std::make_unique<WeaponAttribute>();
             i.m_weaponAttribute->m_damage.m_minDamage[DAMAGE_PHYSICAL] = 10;
             i.m_weaponAttribute->m_damage.m_maxDamage[DAMAGE_PHYSICAL] = 10;
             i.m_weaponAttribute->m_attackRange = 4;
         }},
        {"negative range counts as 1", 32,
         [](Item& i)
         {
             i.m_weaponAttribute = std::make_unique<WeaponAttribute>();
             i.m_weaponAttribute->m_damage.m_minDamage[DAMAGE_PHYSICAL] = 10;
             i.m_weaponAttribute->m_damage.m_maxDamage[DAMAGE_PHYSICAL] = 10;
             i.m_weaponAttribute->m_attackRange = -4;
         }},
        // v = 1 * (2 * 0.25 + 1) + (1.02 - 1) * 100 = 3.5, times 2 by the speed term: 7;
        // p = 7 * (0.7 + 1) * 0.5 + 2 = 7.95.
        {"multiplier and critical chance", 7,
         [](Item& i)
         {
             // The 7.95 in the comment above ends up as an increment of 7.
             i.m_weaponAttribute = std::make_unique<WeaponAttribute>();
             i.m_weaponAttribute->m_damage.m_critChance = 0.25f;
             i.m_weaponAttribute->m_damage.m_minDamage[DAMAGE_PHYSICAL] = 1;
             i.m_weaponAttribute->m_damage.m_maxDamage[DAMAGE_PHYSICAL] = 1;
             i.m_weaponAttribute->m_damage.m_multiplier[DAMAGE_AIR] = 1.02f;
         }},
        {"armor 10", 12,
         [](Item& i)
         {
             i.m_equipEffect = std::make_unique<BaseAttributesMod>();
             i.m_equipEffect->m_darmor = 10;
         }},
        {"attack speed 1000 multiplies by 1.5", 18,
         [](Item& i)
         {
             i.m_equipEffect = std::make_unique<BaseAttributesMod>();
             i.m_equipEffect->m_darmor = 10;
             i.m_equipEffect->m_dattackSpeed = 1000;
         }},
        {"limit", 100000,
         [](Item& i)
         {
             i.m_equipEffect = std::make_unique<BaseAttributesMod>();
             i.m_equipEffect->m_darmor = 30000;
         }},
        {"potion keeps its price", 0,
         [](Item& i)
         {
             i.m_useupEffect = std::make_unique<DynAttributesMod>();
             i.m_equipEffect = std::make_unique<BaseAttributesMod>();
             i.m_equipEffect->m_darmor = 10;
         }},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh item, so no part carries over between cases.
        Item item(1);
        item.m_price = 100;
        c.setup(item);
        item.calcPrice();
        EXPECT_EQ(100 + c.increment, item.m_price) << c.name;
    }
}
