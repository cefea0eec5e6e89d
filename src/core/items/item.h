#ifndef VELMORA_ITEM_H
#define VELMORA_ITEM_H

#include "attributes.h"
#include "damage.h"

#include <memory>
#include <string>
#include <vector>

class CharConv;
class TiXmlNode;

enum ItemType
{
    ITEM_NOITEM = 0,
    ITEM_ARMOR = 1,
    ITEM_HELMET = 2,
    ITEM_RING = 3,
    ITEM_POTION = 4,
    ITEM_SHIELD = 5,
    ITEM_GLOVES = 6,
    ITEM_AMULET = 7,
    ITEM_WEAPON = 8,
    ITEM_GOLD_TYPE = 10,
};

enum ItemSize
{
    ITEM_BIG = 0,
    ITEM_MEDIUM = 1,
    ITEM_SMALL = 2,
    ITEM_GOLD = 3,
};

enum ItemRarity
{
    ITEM_NORMAL = 0,
    ITEM_MAGICAL = 1,
    ITEM_RARE = 2,
    ITEM_UNIQUE = 3,
};

/// Number of magic modifier kinds (weights of an ItemBasicData).
constexpr int NR_MAGIC_MODS = 31;

/// Names in files and scripts; "noitem" / "" for codes without a name.
const char* itemTypeName(int type);
const char* itemSizeName(int size);
const char* itemRarityName(int rarity);
/// "big" 0, "medium" 1, "small" 2; -1 for any other name.
int itemSizeByName(const std::string& name);

/// The weapon part of an item.
class WeaponAttribute
{
public:
    int getValue(const std::string& key) const;
    bool setValue(const std::string& key);

    /// Writes into a "WeaponAttribute" element in place.
    void writeToXML(TiXmlNode* node) const;

    bool operator==(const WeaponAttribute& other) const;

    std::string m_weaponType;
    Damage m_damage;
    float m_attackRange = 1.0f;
    bool m_twoHanded = false;
    /// Added to the wielder's attack speed.
    short m_attackSpeed = 0;
};

/// The type record of one item subtype, owned by the item registry.
class ItemBasicData
{
public:
    ItemBasicData();
    ItemBasicData(const ItemBasicData& other);
    ItemBasicData& operator=(const ItemBasicData& other);
    ~ItemBasicData();

    /// Writes the record into an "Item" element in place (content editor).
    void writeToXML(TiXmlNode* node) const;

    std::unique_ptr<DynAttributesMod> m_useupEffect;
    std::unique_ptr<BaseAttributesMod> m_equipEffect;
    std::unique_ptr<WeaponAttribute> m_weaponAttribute;
    signed char m_levelRequirement = 0;
    std::string m_charRequirement = "all";
    std::string m_subtype;
    int m_type = ITEM_NOITEM;
    /// 4: no valid size until the item file gives one.
    int m_size = 4;
    int m_price = 0;
    float m_modifierWeights[NR_MAGIC_MODS];
    float m_minEnchant = 0;
    float m_maxEnchant = 0;
    float m_enchantMultiplier = 0;
    /// Untranslated display name (domain "velmora").
    std::string m_name;
    /// The last "DropChance" read for this subtype.
    int m_dropLevel = 0;
    float m_dropProbability = 0;
};

/// What Player::checkItemRequirements reports: all met, level met, class met, and a fourth (always true).
struct ItemRequirementsMet
{
    bool m_all = true;
    bool m_level = true;
    bool m_class = true;
    bool m_other = true;
};

/// One player class as the item tooltip needs it: its name and item-requirement tags.
struct PlayerClassTags
{
    std::string m_name;
    std::vector<std::string> m_tags;
};

/// Links to parts of the game built elsewhere; a null entry means the part is
/// not there (no World: ids stay 0 and the process is no server).
struct ItemWorldLink
{
    int (*newObjectId)() = nullptr;
    bool (*isServer)() = nullptr;
    /// The registered player classes in ascending key order.
    std::vector<PlayerClassTags> (*playerClasses)() = nullptr;
};

/// One concrete item. Owned by whoever holds its pointer; deleted through the virtual destructor.
class Item
{
public:
    /// Bare item: id 0 takes a fresh object id when a World exists.
    explicit Item(int id = 0);
    /// Item of a registered subtype: type, subtype, size, price, parts and requirements copied.
    Item(const ItemBasicData& data, int id = 0);
    Item(const Item& other);
    Item& operator=(const Item&) = delete;
    virtual ~Item();

    /// Display text: "<amount> <name>" for size gold, else the name; translated.
    virtual std::string getString() const;
    /// Registered name of the subtype, the subtype itself when none.
    virtual std::string getName() const;
    /// Short form: type, subtype, id, rarity, and the amount for gold.
    virtual void toString(CharConv* cv) const;
    /// Reads the fields after type, subtype and id (which the caller read to create the item).
    virtual bool fromString(CharConv* cv);
    /// Reads what toString writes first and fromString leaves to the caller: type, subtype
    /// and id. False when the stream failed.
    static bool readHead(CharConv* cv, char& type, std::string& subtype, int& id);
    virtual int getValue(const std::string& key) const;
    virtual bool setValue(const std::string& key);

    /// Complete form: the short form, then every value (not dpower); the modifier set from data version 16.
    void toStringComplete(CharConv* cv) const;
    /// False when the stream failed; the item keeps what was read before.
    bool fromStringComplete(CharConv* cv);

    /// Adds the price increment computed from the item's parts.
    void calcPrice();

    /// The highest price of an item; a price read or computed beyond it is cut to it.
    static constexpr int MAX_PRICE = 100000000;
    /// The most gold a pile or a purse holds.
    static constexpr int MAX_GOLD = 1000000000;
    /// A price as an int of 0 to MAX_PRICE (NaN gives 0).
    static int boundPrice(double price);
    /// A gold amount as an int of 0 to MAX_GOLD (NaN gives 0).
    static int boundGold(double gold);

    /// Tooltip lines with colour tags.
    std::vector<std::string> getDescription(float priceFactor, const ItemRequirementsMet& requirements) const;

    static void setWorldLink(const ItemWorldLink& link) { s_worldLink = link; }
    static const ItemWorldLink& getWorldLink() { return s_worldLink; }
    /// The next object id of the World, 0 when there is none.
    static int newObjectId();
    static bool isServer();

    std::string m_subtype;
    int m_id;
    int m_type = ITEM_NOITEM;
    int m_size = ITEM_SMALL;
    /// Value in gold; for gold the amount.
    int m_price = 0;
    std::unique_ptr<DynAttributesMod> m_useupEffect;
    std::unique_ptr<BaseAttributesMod> m_equipEffect;
    std::unique_ptr<WeaponAttribute> m_weaponAttribute;
    signed char m_levelRequirement = 0;
    std::string m_charRequirement = "all";
    float m_magicPower = 0;
    int m_rarity = ITEM_NORMAL;
    /// Bit k: magic modifier kind k was applied.
    ModifierBits m_magicMods;

private:
    static ItemWorldLink s_worldLink;
};

#endif
