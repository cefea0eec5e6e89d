// Item: its records, values by key and the world it reaches through its link.

#include "item.h"

#include "charconv.h"
#include "eventsystem.h"
#include "gettext.h"
#include "itemfactory.h"
#include "logger.h"
#include "scriptkeys.h"
#include "scriptvalue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Hooks into the surrounding world; newObjectId and isServer check each hook for null and fall
// back to 0 and false.
ItemWorldLink Item::s_worldLink;

namespace
{
/// Data version from which the complete form carries the magic-modifier set.
constexpr int MODIFIER_SET_VERSION = 16;

// Bits of the parts byte in the complete form; the present parts follow it in this order.
enum ItemParts
{
    PART_USEUP = 1,
    PART_EQUIP = 2,
    PART_WEAPON = 4,
};

// Gives the copy its own part, so two items never share one; a null part stays null.
template <typename T> std::unique_ptr<T> copyPart(const std::unique_ptr<T>& part)
{
    return part ? std::make_unique<T>(*part) : nullptr;
}

// Compares against the untranslated rarity names; -1 when none matches, which the rarity key
// setter ignores.
int rarityByName(const std::string& name)
{
    for (int r = ITEM_NORMAL; r <= ITEM_UNIQUE; ++r)
    {
        if (name == itemRarityName(r))
            return r;
    }
    return -1;
}

// The field order here must match readEquipEffect exactly; the ability count is written as a short
// and the immunity as one char.
void writeEquipEffect(CharConv* cv, const BaseAttributesMod& m)
{
    cv->writeShort(m.m_darmor);
    cv->writeShort(m.m_dblock);
    cv->writeFloat(m.m_dmaxHealth);
    cv->writeShort(m.m_dattack);
    cv->writeShort(m.m_dstrength);
    cv->writeShort(m.m_ddexterity);
    cv->writeShort(m.m_dmagicPower);
    cv->writeShort(m.m_dwillpower);
    for (short s : m.m_dresistances)
        cv->writeShort(s);
    for (short s : m.m_dresistancesCap)
        cv->writeShort(s);
    cv->writeShort(m.m_dwalkSpeed);
    cv->writeShort(m.m_dattackSpeed);
    cv->writeInt(static_cast<int>(m.m_specialFlags));
    cv->writeShort(static_cast<short>(m.m_abilities.size()));
    for (const std::string& name : m.m_abilities)
        cv->writeString(name);
    cv->writeChar(static_cast<char>(m.m_immunity));
}

/// dpower is not part of the stored form: it reads back as 0.
bool readEquipEffect(CharConv* cv, BaseAttributesMod& m)
{
    cv->readShort(m.m_darmor);
    cv->readShort(m.m_dblock);
    cv->readFloat(m.m_dmaxHealth);
    cv->readShort(m.m_dattack);
    cv->readShort(m.m_dstrength);
    cv->readShort(m.m_ddexterity);
    cv->readShort(m.m_dmagicPower);
    cv->readShort(m.m_dwillpower);
    for (short& s : m.m_dresistances)
        cv->readShort(s);
    for (short& s : m.m_dresistancesCap)
        cv->readShort(s);
    cv->readShort(m.m_dwalkSpeed);
    cv->readShort(m.m_dattackSpeed);
    int flags = 0;
    cv->readInt(flags);
    m.m_specialFlags = static_cast<unsigned int>(flags);
    short count = 0;
    cv->readShort(count);
    // Every name takes at least one byte: a larger count cannot be in the stream.
    if (cv->failed() || !cv->countFits(count))
    {
        LOG_WARNING("invalid ability count %i in item record", count);
        return false;
    }
    // Stops at the first failed read; the final failed check reports it.
    for (int i = 0; i < count && !cv->failed(); ++i)
    {
        std::string name;
        cv->readString(name);
        m.m_abilities.insert(name);
    }
    char immunity = 0;
    cv->readChar(immunity);
    m.m_immunity = static_cast<unsigned char>(immunity);
    return !cv->failed();
}

// Always 32 characters, highest bit first.
std::string modifierBitsText(const ModifierBits& bits)
{
    return bits.to_string('0', '1');
}

// Example: "101" sets bits 0 and 2; any character other than '1' leaves its bit clear, and text
// longer than 32 keeps only its last 32 characters.
ModifierBits modifierBitsFromText(const std::string& text)
{
    ModifierBits bits;
    // The last character is bit 0.
    int n = static_cast<int>(std::min<size_t>(text.size(), bits.size()));
    for (int i = 0; i < n; ++i)
    {
        if (text[text.size() - 1 - i] == '1')
            bits.set(i);
    }
    return bits;
}
} // namespace

// Any type outside the listed ones gives "noitem".
const char* itemTypeName(int type)
{
    switch (type)
    {
        case ITEM_ARMOR:
            return "armor";
        case ITEM_HELMET:
            return "helmet";
        case ITEM_RING:
            return "ring";
        case ITEM_POTION:
            return "potion";
        case ITEM_SHIELD:
            return "shield";
        case ITEM_GLOVES:
            return "gloves";
        case ITEM_AMULET:
            return "amulet";
        case ITEM_WEAPON:
            return "weapon";
        case ITEM_GOLD_TYPE:
            return "gold";
        default:
            return "noitem";
    }
}

const char* itemSizeName(int size)
{
    static const char* const names[] = {"big", "medium", "small", "gold"};
    return size >= 0 && size <= ITEM_GOLD ? names[size] : "";
}

// Only sizes ITEM_BIG through ITEM_SMALL are matched, so "gold" is never found here and the size
// key cannot set it.
int itemSizeByName(const std::string& name)
{
    for (int size = ITEM_BIG; size <= ITEM_SMALL; ++size)
    {
        if (name == itemSizeName(size))
            return size;
    }
    return -1;
}

const char* itemRarityName(int rarity)
{
    static const char* const names[] = {"normal", "magical", "rare", "unique"};
    return rarity >= 0 && rarity <= ITEM_UNIQUE ? names[rarity] : "";
}

// ---------------------------------------------------------------- WeaponAttribute

namespace
{
const scriptkeys::Key<WeaponAttribute> WEAPON_KEYS[] = {
    scriptkeys::member<&WeaponAttribute::m_weaponType>("weapon_type"),
    scriptkeys::member<&WeaponAttribute::m_attackRange>("attack_range"),
    scriptkeys::member<&WeaponAttribute::m_twoHanded>("two_handed"),
    scriptkeys::member<&WeaponAttribute::m_attackSpeed>("attack_speed"),
};
} // namespace

// Weapon keys win over damage keys; any other key is passed to the weapon's damage record.
int WeaponAttribute::getValue(const std::string& key) const
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return 0;
    if (scriptkeys::push(L, *this, WEAPON_KEYS, key))
        return 1;
    return m_damage.getValue(key);
}

bool WeaponAttribute::setValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return false;
    // When the weapon table does not know the key, the damage record decides and pops the value
    // itself.
    if (scriptkeys::store(L, *this, WEAPON_KEYS, key) == nullptr)
        return m_damage.setValue(key);
    scriptvalue::pop(L);
    return true;
}

bool WeaponAttribute::operator==(const WeaponAttribute& o) const
{
    return m_weaponType == o.m_weaponType && m_damage == o.m_damage && m_attackRange == o.m_attackRange &&
           m_twoHanded == o.m_twoHanded && m_attackSpeed == o.m_attackSpeed;
}

// ---------------------------------------------------------------- ItemBasicData

ItemBasicData::ItemBasicData()
{
    std::fill(m_modifierWeights, m_modifierWeights + NR_MAGIC_MODS, 0.0f);
}

// Shares operator= so the copy also gets its own parts.
ItemBasicData::ItemBasicData(const ItemBasicData& other)
{
    *this = other;
}

ItemBasicData& ItemBasicData::operator=(const ItemBasicData& o)
{
    // Skips self-assignment; every other assignment deep-copies the three parts.
    if (this == &o)
        return *this;
    m_useupEffect = copyPart(o.m_useupEffect);
    m_equipEffect = copyPart(o.m_equipEffect);
    m_weaponAttribute = copyPart(o.m_weaponAttribute);
    m_levelRequirement = o.m_levelRequirement;
    m_charRequirement = o.m_charRequirement;
    m_subtype = o.m_subtype;
    m_type = o.m_type;
    m_size = o.m_size;
    m_price = o.m_price;
    std::copy(o.m_modifierWeights, o.m_modifierWeights + NR_MAGIC_MODS, m_modifierWeights);
    m_minEnchant = o.m_minEnchant;
    m_maxEnchant = o.m_maxEnchant;
    m_enchantMultiplier = o.m_enchantMultiplier;
    m_name = o.m_name;
    m_dropLevel = o.m_dropLevel;
    m_dropProbability = o.m_dropProbability;
    return *this;
}

ItemBasicData::~ItemBasicData() = default;

// ---------------------------------------------------------------- Item

int Item::newObjectId()
{
    return s_worldLink.newObjectId != nullptr ? s_worldLink.newObjectId() : 0;
}

bool Item::isServer()
{
    return s_worldLink.isServer != nullptr && s_worldLink.isServer();
}

// An id of 0 asks the world link for a fresh one, which is 0 again when no link is set.
Item::Item(int id) : m_id(id != 0 ? id : newObjectId()) {}

// Takes type, size, price, parts and requirements from the registered data; rarity, magic power
// and modifiers keep their defaults.
Item::Item(const ItemBasicData& data, int id) : Item(id)
{
    m_type = data.m_type;
    m_subtype = data.m_subtype;
    m_size = data.m_size;
    m_price = data.m_price;
    m_useupEffect = copyPart(data.m_useupEffect);
    m_equipEffect = copyPart(data.m_equipEffect);
    m_weaponAttribute = copyPart(data.m_weaponAttribute);
    m_levelRequirement = data.m_levelRequirement;
    m_charRequirement = data.m_charRequirement;
}

// Keeps the same id and deep-copies every part.
Item::Item(const Item& o)
    : m_subtype(o.m_subtype), m_id(o.m_id), m_type(o.m_type), m_size(o.m_size), m_price(o.m_price),
      m_useupEffect(copyPart(o.m_useupEffect)), m_equipEffect(copyPart(o.m_equipEffect)),
      m_weaponAttribute(copyPart(o.m_weaponAttribute)), m_levelRequirement(o.m_levelRequirement),
      m_charRequirement(o.m_charRequirement), m_magicPower(o.m_magicPower), m_rarity(o.m_rarity),
      m_magicMods(o.m_magicMods)
{
}

Item::~Item()
{
    EventSystem::forgetContext(this);
}

std::string Item::getName() const
{
    return ItemFactory::getItemName(m_subtype);
}

// A gold pile reads as its price, a space and its translated name; other items show only the name.
std::string Item::getString() const
{
    std::string name = Gettext::translate(getName(), "velmora");
    if (m_size == ITEM_GOLD)
        return std::to_string(m_price) + " " + name;
    return name;
}

// Short form: type, subtype, id, rarity, and the price only for gold. readHead reads the first
// three, so the reader can create the item before calling fromString for the rest.
void Item::toString(CharConv* cv) const
{
    cv->writeChar(static_cast<char>(m_type));
    cv->writeString(m_subtype);
    cv->writeInt(m_id);
    cv->writeChar(static_cast<char>(m_rarity));
    if (m_type == ITEM_GOLD_TYPE)
        cv->writeInt(m_price);
}

bool Item::readHead(CharConv* cv, char& type, std::string& subtype, int& id)
{
    cv->readChar(type);
    cv->readString(subtype);
    cv->readInt(id);
    return !cv->failed();
}

int Item::boundPrice(double price)
{
    // The negated test also sends NaN to 0; example: -5 gives 0, 12.7 gives 12 and anything at or
    // above MAX_PRICE gives MAX_PRICE.
    if (!(price > 0))
        return 0;
    return price >= MAX_PRICE ? MAX_PRICE : static_cast<int>(price);
}

int Item::boundGold(double gold)
{
    if (!(gold > 0))
        return 0;
    return gold >= MAX_GOLD ? MAX_GOLD : static_cast<int>(gold);
}

// Reads into locals first, so a failed stream leaves rarity and price unchanged.
bool Item::fromString(CharConv* cv)
{
    char rarity = 0;
    cv->readChar(rarity);
    int price = m_price;
    if (m_type == ITEM_GOLD_TYPE)
        cv->readInt(price);
    if (cv->failed())
        return false;
    m_rarity = static_cast<signed char>(rarity);
    // A stored gold amount outside 0..MAX_GOLD is logged and cut to the bound.
    if (m_type == ITEM_GOLD_TYPE && boundGold(price) != price)
    {
        LOG_WARNING("gold pile %i of %i cut to %i", m_id, price, boundGold(price));
        price = boundGold(price);
    }
    m_price = price;
    return true;
}

// Gold stops after the short form; other items add price, level, requirement, magic power, the
// parts byte, the present parts and, from MODIFIER_SET_VERSION on, the modifier set.
void Item::toStringComplete(CharConv* cv) const
{
    toString(cv);
    if (m_type == ITEM_GOLD_TYPE)
        return;
    cv->writeInt(m_price);
    cv->writeChar(static_cast<char>(m_levelRequirement));
    cv->writeString(m_charRequirement);
    cv->writeFloat(m_magicPower);
    char parts = 0;
    if (m_useupEffect)
        parts |= PART_USEUP;
    if (m_equipEffect)
        parts |= PART_EQUIP;
    if (m_weaponAttribute)
        parts |= PART_WEAPON;
    cv->writeChar(parts);

    if (m_useupEffect)
    {
        cv->writeFloat(m_useupEffect->m_dhealth);
        for (float t : m_useupEffect->m_dimmunityTime)
            cv->writeFloat(t);
    }
    if (m_equipEffect)
        writeEquipEffect(cv, *m_equipEffect);
    if (m_weaponAttribute)
    {
        cv->writeString(m_weaponAttribute->m_weaponType);
        m_weaponAttribute->m_damage.toString(cv);
        cv->writeFloat(m_weaponAttribute->m_attackRange);
        cv->writeChar(m_weaponAttribute->m_twoHanded ? 1 : 0);
        cv->writeShort(m_weaponAttribute->m_attackSpeed);
    }
    if (cv->getVersion() >= MODIFIER_SET_VERSION)
        cv->writeString(modifierBitsText(m_magicMods));
}

bool Item::fromStringComplete(CharConv* cv)
{
    if (!fromString(cv))
        return false;
    if (m_type == ITEM_GOLD_TYPE)
        return true;

    // The header goes into locals so a failed read leaves these fields unchanged.
    int price = 0;
    char level = 0;
    std::string charRequirement;
    float magicPower = 0;
    char parts = 0;
    cv->readInt(price);
    cv->readChar(level);
    cv->readString(charRequirement);
    cv->readFloat(magicPower);
    cv->readChar(parts);
    if (cv->failed())
        return false;
    if (boundPrice(price) != price)
    {
        LOG_WARNING("price %i of item %i cut to %i", price, m_id, boundPrice(price));
        price = boundPrice(price);
    }
    m_price = price;
    m_levelRequirement = static_cast<signed char>(level);
    m_charRequirement = charRequirement;
    m_magicPower = magicPower;

    // The parts byte decides what follows: a part the new item got from its
    // registered data (or from a random modifier) but the writer did not have is
    // dropped, so that the stream is read exactly as it was written.
    m_useupEffect = (parts & PART_USEUP) ? std::make_unique<DynAttributesMod>() : nullptr;
    m_equipEffect = (parts & PART_EQUIP) ? std::make_unique<BaseAttributesMod>() : nullptr;
    m_weaponAttribute = (parts & PART_WEAPON) ? std::make_unique<WeaponAttribute>() : nullptr;

    if (m_useupEffect)
    {
        cv->readFloat(m_useupEffect->m_dhealth);
        for (float& t : m_useupEffect->m_dimmunityTime)
            cv->readFloat(t);
    }
    if (m_equipEffect && !readEquipEffect(cv, *m_equipEffect))
        return false;
    if (m_weaponAttribute)
    {
        WeaponAttribute& w = *m_weaponAttribute;
        cv->readString(w.m_weaponType);
        w.m_damage.fromString(cv);
        cv->readFloat(w.m_attackRange);
        char twoHanded = 0;
        cv->readChar(twoHanded);
        w.m_twoHanded = twoHanded != 0;
        cv->readShort(w.m_attackSpeed);
    }
    // The set is replaced only when its text was read; older streams keep the current set.
    if (cv->getVersion() >= MODIFIER_SET_VERSION)
    {
        std::string bits;
        cv->readString(bits);
        if (!cv->failed())
            m_magicMods = modifierBitsFromText(bits);
    }
    return !cv->failed();
}

namespace
{
// Gold piles are bound by boundGold and other items by boundPrice, so a script cannot store a
// negative or oversized price.
void storePrice(lua_State* L, Item& item)
{
    int price = scriptvalue::toInt(L, -1);
    item.m_price = item.m_type == ITEM_GOLD_TYPE ? Item::boundGold(price) : Item::boundPrice(price);
}

// Entries with a null setter, such as "type", can be read but not written; "price" and "value" are
// the same field.
const scriptkeys::Key<Item> ITEM_KEYS[] = {
    {"type", [](lua_State* L, const Item& item) { scriptvalue::pushString(L, itemTypeName(item.m_type)); }, nullptr},
    scriptkeys::member<&Item::m_subtype>("subtype"),
    {"size", [](lua_State* L, const Item& item) { scriptvalue::pushString(L, itemSizeName(item.m_size)); },
     [](lua_State* L, Item& item)
     {
         // An unknown size name leaves the size unchanged.
         int size = itemSizeByName(scriptvalue::toString(L, -1));
         if (size >= 0)
             item.m_size = size;
     }},
    {"price", &scriptkeys::pushMember<&Item::m_price>, &storePrice},
    {"value", &scriptkeys::pushMember<&Item::m_price>, &storePrice},
    scriptkeys::member<&Item::m_magicPower>("magic_power"),
    scriptkeys::member<&Item::m_charRequirement>("char_requirement"),
    {"level_requirement",
     [](lua_State* L, const Item& item)
     { scriptvalue::pushNumber(L, std::abs(static_cast<int>(item.m_levelRequirement))); },
     &scriptkeys::storeMember<&Item::m_levelRequirement>},
    {"rarity", [](lua_State* L, const Item& item) { scriptvalue::pushString(L, itemRarityName(item.m_rarity)); },
     [](lua_State* L, Item& item)
     {
         int rarity = rarityByName(scriptvalue::toString(L, -1));
         if (rarity >= 0)
             item.m_rarity = rarity;
     }},
};
} // namespace

// Tries the item's own keys, then the weapon, use-up and equip parts in that order; the first that
// pushes a value wins, and 0 means no record knows the key.
int Item::getValue(const std::string& key) const
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return 0;
    if (scriptkeys::push(L, *this, ITEM_KEYS, key))
        return 1;
    int n = 0;
    if (m_weaponAttribute)
        n = m_weaponAttribute->getValue(key);
    if (n == 0 && m_useupEffect)
        n = m_useupEffect->getValue(key);
    if (n == 0 && m_equipEffect)
        n = m_equipEffect->getValue(key);
    return n;
}

// Tries the item keys, the weapon and the use-up effect before the equip effect.
bool Item::setValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return false;
    if (scriptkeys::store(L, *this, ITEM_KEYS, key) != nullptr)
    {
        scriptvalue::pop(L);
        return true;
    }
    if (m_weaponAttribute && m_weaponAttribute->setValue(key))
        return true;
    if (m_useupEffect && m_useupEffect->setValue(key))
        return true;
    bool made = false;
    // With no equip effect, a temporary one tests the key: it stays when the key is accepted, so
    // setting an equip key can give the item an equip effect, and is removed otherwise.
    if (!m_equipEffect)
    {
        m_equipEffect = std::make_unique<BaseAttributesMod>();
        made = true;
    }
    if (m_equipEffect->setValue(key))
        return true;
    if (made)
        m_equipEffect.reset();
    return false;
}

// Adds a value derived from the parts to the current price, so each call raises it again; items
// with a use-up effect keep their price.
void Item::calcPrice()
{
    if (m_useupEffect)
        return;
    float v = 0.0f;
    float w = 1.0f;
    if (m_weaponAttribute)
    {
        const Damage& d = m_weaponAttribute->m_damage;
        for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
        {
            // Example: physical 10-20 with multiplier 1 and no critical chance gives a term of 15.
            float term = (d.m_minDamage[i] + d.m_maxDamage[i]) * 0.5f * d.m_multiplier[i];
            if (i == DAMAGE_PHYSICAL)
                term = term * (2.0f * d.m_critChance + 1.0f);
            v += term;
            // A multiplier above 1 adds its bonus in percent, so 1.5 adds 50.
            if (d.m_multiplier[i] > 1.0f)
                v += (d.m_multiplier[i] - 1.0f) * 100.0f;
        }
        // An attack speed of 0 doubles the sum and 500 multiplies it by 2.5; continuing the
        // example, 15 becomes 30.
        v = static_cast<float>(m_weaponAttribute->m_attackSpeed + 2000) / 1000.0f * v;
        v += 0.1f * d.m_attack;
        v += 0.1f * d.m_power;
        for (short power : d.m_statusPower)
            v += 0.2f * power;
        float r = m_weaponAttribute->m_attackRange;
        // sqrt(r) limited to 1..1.5; testing r first keeps a negative range finite.
        float f = r < 1.0f ? 1.0f : std::min(std::sqrt(r), 1.5f);
        v = v * f;
    }
    if (m_equipEffect)
    {
        const BaseAttributesMod& m = *m_equipEffect;
        v += m.m_darmor;
        v += m.m_dblock;
        v += 0.1f * m.m_dattack;
        v += 0.2f * m.m_dmaxHealth;
        v += m.m_dstrength;
        v += m.m_ddexterity;
        v += m.m_dwillpower;
        v += m.m_dmagicPower;
        // Example: an attack speed bonus of 200 gives 1.1; only the equip effect sets this factor.
        w = 1.0f + m.m_dattackSpeed / 2000.0f;
        for (short res : m.m_dresistances)
            v += 0.6f * res;
        for (short cap : m.m_dresistancesCap)
            v += cap;
    }
    // Continuing the example with v = 30 and w = 1: (30 * 4 * 0.5 + 2) gives 62.
    float p = (v * (0.1f * v + 1.0f) * 0.5f + 2.0f) * w;
    if (std::isnan(p))
        p = 0.0f;
    // NaN becomes 0 and the result is limited to ±100000 before boundPrice, which turns a negative
    // total into 0.
    p = std::max(std::min(p, 100000.0f), -100000.0f);
    m_price = boundPrice(static_cast<double>(m_price) + p);
}
