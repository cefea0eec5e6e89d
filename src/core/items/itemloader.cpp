// Reads the item files into the registry and writes item records back for the
// content editor: one vocabulary for both directions.
#include "itemloader.h"

#include "clientservices.h"
#include "elementattributes.h"
#include "itemfactory.h"
#include "logger.h"
#include "xmlutil.h"

#include <tinyxml.h>

namespace
{
/// The "modchance_*" attributes of "Attribute", in the order they are read and written.
struct ModChance
{
    // Name of the XML attribute on the Attribute element.
    const char* attribute;
    // Index into ItemBasicData::m_modifierWeights that the attribute fills and is written from.
    int kind;
};

// readAttribute and ItemBasicData::writeToXML both walk this table, so each weight is read and
// written under the same name. The kinds are not in ascending order, and 11 and 21 appear nowhere,
// so those two weights are never read or written here.
const ModChance s_modChances[] = {
    {"modchance_health_mod", 0},
    {"modchance_strength_mod", 3},
    {"modchance_willpower_mod", 6},
    {"modchance_dexterity_mod", 4},
    {"modchance_magic_power_mod", 5},
    {"modchance_armor_mod", 1},
    {"modchance_block_mod", 2},
    {"modchance_resist_phys_mod", 7},
    {"modchance_resist_fire_mod", 8},
    {"modchance_resist_ice_mod", 9},
    {"modchance_resist_air_mod", 10},
    {"modchance_damage_phys_mod", 12},
    {"modchance_damage_fire_mod", 13},
    {"modchance_damage_ice_mod", 14},
    {"modchance_damage_air_mod", 15},
    {"modchance_damage_mult_phys_mod", 16},
    {"modchance_damage_mult_fire_mod", 17},
    {"modchance_damage_mult_ice_mod", 18},
    {"modchance_damage_mult_air_mod", 19},
    {"modchance_attack_speed_mod", 20},
    {"modchance_attack_mod", 22},
    {"modchance_power_mod", 23},
};

/// Item types in the order of the files' names.
const int s_itemTypes[] = {ITEM_ARMOR, ITEM_WEAPON, ITEM_HELMET, ITEM_GLOVES,
                           ITEM_RING,  ITEM_AMULET, ITEM_SHIELD, ITEM_POTION};

// Only the eight types of s_itemTypes are recognised. Any other name gives ITEM_NOITEM, which
// loadItem warns about and writeToXML replaces with weapon.
int typeByName(const std::string& name)
{
    for (int type : s_itemTypes)
    {
        if (name == itemTypeName(type))
            return type;
    }
    return ITEM_NOITEM;
}

// Builds names of the form damage_<stem>_power for a status index; reading and writing share it,
// so both use the same names.
std::string statusPowerAttribute(int status)
{
    return std::string("damage_") + statusXmlStem(status) + "_power";
}

// Creates the equip part on first use. Because writeToXML writes an EquipEffect element whenever
// this part exists, an Immunity or Ability child alone is enough to have one written back.
BaseAttributesMod& equipEffect(ItemBasicData& data)
{
    if (!data.m_equipEffect)
        data.m_equipEffect = std::make_unique<BaseAttributesMod>();
    return *data.m_equipEffect;
}

// Creates the weapon part on first use with default values. A SpecialFlag child creates it this
// way without reading anything, and it is then written back as a WeaponAttribute element.
WeaponAttribute& weaponAttribute(ItemBasicData& data)
{
    if (!data.m_weaponAttribute)
        data.m_weaponAttribute = std::make_unique<WeaponAttribute>();
    return *data.m_weaponAttribute;
}

// The level is read as a short and narrowed to signed char, so only values from -128 to 127 arrive
// unchanged. The price goes through Item::boundPrice, so a written file holds the bounded value.
void readAttribute(const ElementAttributes& a, ItemBasicData& data)
{
    short level = 0;
    a.getShort("level_requirement", level, 0);
    data.m_levelRequirement = static_cast<signed char>(level);
    a.getString("character_requirement", data.m_charRequirement, "all");
    a.getFloat("min_enchant", data.m_minEnchant, 0);
    a.getFloat("max_enchant", data.m_maxEnchant, 0);
    a.getFloat("enchant_multiplier", data.m_enchantMultiplier, 1);
    a.getInt("price", data.m_price, 0);
    data.m_price = Item::boundPrice(data.m_price);
    for (const ModChance& m : s_modChances)
        a.getFloat(m.attribute, data.m_modifierWeights[m.kind], 0);
}

// Reuses an existing use-up part, so a second UseupEffect element reads into the same object. One
// immunity time is read for each status effect.
void readUseupEffect(const ElementAttributes& a, ItemBasicData& data)
{
    if (!data.m_useupEffect)
        data.m_useupEffect = std::make_unique<DynAttributesMod>();
    DynAttributesMod& u = *data.m_useupEffect;
    a.getFloat("dhealth", u.m_dhealth, 0);
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
        a.getFloat(immunityXmlName(i), u.m_dimmunityTime[i], 0);
}

// Resistances and their caps are each read once per element in XML_ELEMENT_ORDER, with names built
// by elementAttribute from the two prefixes.
void readEquipEffect(const ElementAttributes& a, ItemBasicData& data)
{
    BaseAttributesMod& e = equipEffect(data);
    a.getShort("darmor", e.m_darmor, 0);
    a.getShort("dblock", e.m_dblock, 0);
    a.getFloat("dmax_health", e.m_dmaxHealth, 0);
    a.getShort("dattack", e.m_dattack, 0);
    a.getShort("dpower", e.m_dpower, 0);
    a.getShort("dstrength", e.m_dstrength, 0);
    a.getShort("ddexterity", e.m_ddexterity, 0);
    a.getShort("dwillpower", e.m_dwillpower, 0);
    a.getShort("dmagic_power", e.m_dmagicPower, 0);
    a.getString("flag", e.m_flag, "");
    a.getShort("dwalk_speed", e.m_dwalkSpeed, 0);
    a.getShort("dattack_speed", e.m_dattackSpeed, 0);
    for (int element : XML_ELEMENT_ORDER)
        a.getShort(elementAttribute("dresistances_", element), e.m_dresistances[element], 0);
    for (int element : XML_ELEMENT_ORDER)
        a.getShort(elementAttribute("dresistances_cap_", element), e.m_dresistancesCap[element], 0);
}

// Damage multipliers default to 1 and every other number to 0. two_handed counts only when it is
// exactly yes, so Yes or true leave the weapon one-handed. WeaponAttribute::writeToXML writes the
// same names back.
void readWeaponAttribute(const ElementAttributes& a, ItemBasicData& data)
{
    WeaponAttribute& w = weaponAttribute(data);
    Damage& d = w.m_damage;
    a.getString("weapon_type", w.m_weaponType, "notype");
    for (int element : XML_ELEMENT_ORDER)
        a.getFloat(elementAttribute("damage_min_", element), d.m_minDamage[element], 0);
    for (int element : XML_ELEMENT_ORDER)
        a.getFloat(elementAttribute("damage_max_", element), d.m_maxDamage[element], 0);
    for (int element : XML_ELEMENT_ORDER)
        a.getFloat(elementAttribute("multiplier_", element), d.m_multiplier[element], 1);
    a.getFloat("damage_attack", d.m_attack, 0);
    a.getFloat("damage_power", d.m_power, 0);
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
        a.getShort(statusPowerAttribute(i), d.m_statusPower[i], 0);
    a.getShort("dattack_speed", w.m_attackSpeed, 0);
    std::string twoHanded;
    a.getString("two_handed", twoHanded, "");
    w.m_twoHanded = (twoHanded == "yes");
    a.getFloat("attack_range", w.m_attackRange, 0);
}

/// The first child element of that name, inserted after point when missing
/// (with no point: before the first child element, or as the only child).
TiXmlElement* childOrInsert(TiXmlElement* parent, const char* name, TiXmlNode* point)
{
    // An existing child is returned where it stands and is never moved to point.
    TiXmlElement* child = parent->FirstChildElement(name);
    if (child != nullptr)
        return child;
    if (point != nullptr)
        return XMLUtil::insertChild(parent, point, TiXmlElement(name));
    // Without a point, the new element goes before the first child element, so it lands ahead of
    // existing content.
    TiXmlNode* first = parent->FirstChildElement();
    TiXmlNode* inserted = first != nullptr ? parent->InsertBeforeChild(first, TiXmlElement(name))
                                           : parent->InsertEndChild(TiXmlElement(name));
    return inserted != nullptr ? inserted->ToElement() : nullptr;
}
} // namespace

// Gives false only when the document cannot be loaded; items with missing or bad attributes are
// still registered with a warning.
bool ItemLoader::loadItemData(const std::string& path)
{
    TiXmlDocument doc;
    if (!XMLUtil::loadDocument(doc, path))
        return false;
    findItems(&doc);
    return true;
}

void ItemLoader::findItems(TiXmlNode* node)
{
    // Every Item element found under node is loaded non-silently, and the results are neither
    // counted nor checked here.
    XMLUtil::findElements(node, "Item", [](TiXmlElement* element) { loadItem(element, false); });
}

// Attributes of the Item element are read first, so type, subtype and size are known before any
// child; the same ElementAttributes is then reparsed for each child. A missing subtype defaults to
// notype, and the item is registered under that name.
std::string ItemLoader::loadItem(TiXmlElement* element, bool silent)
{
    ItemBasicData* data = new ItemBasicData();
    ElementAttributes a;
    a.parse(element);

    std::string type;
    a.getString("type", type, "");
    data->m_type = typeByName(type);
    if (data->m_type == ITEM_NOITEM)
        LOG_WARNING("<Item> tag without valid type attribute found (type is %s).", type.c_str());

    a.getString("subtype", data->m_subtype, "notype");
    if (data->m_subtype == "notype")
        LOG_WARNING("<Item> tag without subtype attribute found (type is %s).", type.c_str());
    const std::string& subtype = data->m_subtype;

    a.getString("name", data->m_name, "");
    if (data->m_name.empty())
        LOG_WARNING("<Item> tag without name attribute found (subtype is %s).", subtype.c_str());

    std::string size;
    a.getString("size", size, "");
    // An unknown size leaves m_size at its default and only warns.
    int sizeCode = itemSizeByName(size);
    if (sizeCode >= 0)
        data->m_size = sizeCode;
    else
        LOG_WARNING("<Item> tag without valid size attribute found (subtype is %s).", subtype.c_str());

    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        const std::string& name = child->ValueStr();
        a.parse(child);
        if (name == "Image")
        {
            std::string image;
            a.getString("image", image, "");
            // The image and graphic mappings are skipped only when the subtype attribute is
            // present but empty, since a missing one becomes notype.
            if (!subtype.empty())
                ClientServices::get().registerItemImage(subtype, image);
        }
        else if (name == "Mesh" || name == "RenderInfo")
        {
            std::string graphic;
            // Mesh supplies its file attribute and RenderInfo its name attribute; both register
            // the same kind of graphic mapping.
            a.getString(name == "Mesh" ? "file" : "name", graphic, "");
            if (!subtype.empty())
                ClientServices::get().registerGraphicMapping(subtype, graphic);
        }
        else if (name == "Attribute")
            readAttribute(a, *data);
        else if (name == "DropChance")
        {
            // The drop is registered with the size already read from the Item element. Each
            // further DropChance element overwrites m_dropLevel and m_dropProbability and
            // registers again.
            a.getInt("level", data->m_dropLevel, 0);
            a.getFloat("probability", data->m_dropProbability, 0);
            ItemFactory::registerItemDrop(subtype,
                                          DropChance{data->m_dropLevel, data->m_dropProbability, data->m_size});
        }
        else if (name == "UseupEffect")
            readUseupEffect(a, *data);
        else if (name == "EquipEffect")
            readEquipEffect(a, *data);
        else if (name == "Immunity")
        {
            BaseAttributesMod& e = equipEffect(*data);
            std::string status;
            a.getString("type", status, "");
            // Sets bit i of m_immunity for each status whose name matches: status index 2 sets 1
            // << 2, value 4. An unknown name sets nothing.
            for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
            {
                if (status == statusEffectName(i))
                    e.m_immunity |= static_cast<unsigned char>(1 << i);
            }
        }
        else if (name == "Ability")
        {
            std::string ability;
            a.getString("type", ability, "");
            equipEffect(*data).m_abilities.insert(ability);
        }
        else if (name == "SpecialFlag")
            weaponAttribute(*data);
        else if (name == "WeaponAttribute")
            readWeaponAttribute(a, *data);
        else
            LOG_DEBUG("unexpected element of <Item>: %s", name.c_str());
    }

    // Returns the subtype string as it stands after ItemFactory::registerItem has received it.
    std::string result = subtype;
    ItemFactory::registerItem(data->m_type, result, data, silent);
    return result;
}

// Mirrors readWeaponAttribute's names, with two_handed given as yes or no. A node that is not an
// element gets nothing.
void WeaponAttribute::writeToXML(TiXmlNode* node) const
{
    TiXmlElement* elem = node != nullptr ? node->ToElement() : nullptr;
    if (elem == nullptr)
        return;
    const Damage& d = m_damage;
    XMLUtil::setStringAttribute(elem, "weapon_type", m_weaponType, "");
    for (int element : XML_ELEMENT_ORDER)
        XMLUtil::setDoubleAttribute(elem, elementAttribute("damage_min_", element).c_str(), d.m_minDamage[element], 0);
    for (int element : XML_ELEMENT_ORDER)
        XMLUtil::setDoubleAttribute(elem, elementAttribute("damage_max_", element).c_str(), d.m_maxDamage[element], 0);
    for (int element : XML_ELEMENT_ORDER)
        XMLUtil::setDoubleAttribute(elem, elementAttribute("multiplier_", element).c_str(), d.m_multiplier[element], 1);
    XMLUtil::setDoubleAttribute(elem, "damage_attack", d.m_attack, 0);
    XMLUtil::setDoubleAttribute(elem, "damage_power", d.m_power, 0);
    for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
        XMLUtil::setIntAttribute(elem, statusPowerAttribute(i).c_str(), d.m_statusPower[i]);
    XMLUtil::setIntAttribute(elem, "dattack_speed", m_attackSpeed);
    XMLUtil::setDoubleAttribute(elem, "attack_range", m_attackRange, 0);
    XMLUtil::setStringAttribute(elem, "two_handed", m_twoHanded ? "yes" : "no", "");
}

// Writes the Item element's own attributes, then keeps the child order Mesh or RenderInfo, Image,
// Attribute, the optional parts, DropChance. Each newly created child is inserted after the last
// one handled, while existing children stay where they are.
void ItemBasicData::writeToXML(TiXmlNode* node) const
{
    TiXmlElement* elem = node != nullptr ? node->ToElement() : nullptr;
    if (elem == nullptr)
        return;

    std::string type = itemTypeName(m_type);
    // A type with no file name in s_itemTypes is written as weapon, so the file reads back as a
    // valid type.
    if (typeByName(type) == ITEM_NOITEM)
        type = "weapon";
    XMLUtil::setStringAttribute(elem, "type", type, "");
    XMLUtil::setStringAttribute(elem, "subtype", m_subtype, "");
    XMLUtil::setStringAttribute(elem, "name", m_name, "");
    // The files know the three inventory sizes: any other is written as small.
    int size = (m_size == ITEM_BIG || m_size == ITEM_MEDIUM) ? m_size : ITEM_SMALL;
    XMLUtil::setStringAttribute(elem, "size", itemSizeName(size), "");

    TiXmlNode* point = elem->FirstChildElement("Mesh");
    if (point == nullptr)
        point = elem->FirstChildElement("RenderInfo");
    // An Image counts as the insertion point only when it follows the Mesh or RenderInfo element;
    // without either, the first Image is used.
    TiXmlElement* image = point != nullptr ? point->NextSiblingElement("Image") : elem->FirstChildElement("Image");
    if (image != nullptr)
        point = image;

    TiXmlElement* attr = childOrInsert(elem, "Attribute", point);
    // m_levelRequirement is written as an int and read back through a short.
    XMLUtil::setIntAttribute(attr, "level_requirement", m_levelRequirement);
    XMLUtil::setStringAttribute(attr, "character_requirement", m_charRequirement, "all");
    XMLUtil::setDoubleAttribute(attr, "min_enchant", m_minEnchant, 0);
    XMLUtil::setDoubleAttribute(attr, "max_enchant", m_maxEnchant, 0);
    XMLUtil::setDoubleAttribute(attr, "enchant_multiplier", m_enchantMultiplier, 1);
    XMLUtil::setIntAttribute(attr, "price", m_price);
    for (const ModChance& m : s_modChances)
        XMLUtil::setDoubleAttribute(attr, m.attribute, m_modifierWeights[m.kind], 0);
    point = attr;

    // Removes the element of an absent part, so a part dropped from the data also disappears from
    // the file. A present part is written into its existing element, or into a new one after
    // point, and that element becomes the point for the next part.
    auto writePart = [&](const char* name, bool present, auto write)
    {
        TiXmlElement* child = elem->FirstChildElement(name);
        if (!present)
        {
            if (child != nullptr)
                elem->RemoveChild(child);
            return;
        }
        if (child == nullptr)
            child = XMLUtil::insertChild(elem, point, TiXmlElement(name));
        write(child);
        point = child;
    };
    writePart("UseupEffect", m_useupEffect != nullptr, [this](TiXmlElement* e) { m_useupEffect->writeToXML(e); });
    writePart("EquipEffect", m_equipEffect != nullptr, [this](TiXmlElement* e) { m_equipEffect->writeToXML(e); });
    writePart("WeaponAttribute", m_weaponAttribute != nullptr,
              [this](TiXmlElement* e) { m_weaponAttribute->writeToXML(e); });

    // DropChance is inserted after the last part handled, or after Attribute when there are none.
    TiXmlElement* drop = childOrInsert(elem, "DropChance", point);
    XMLUtil::setIntAttribute(drop, "level", m_dropLevel);
    XMLUtil::setDoubleAttribute(drop, "probability", m_dropProbability, 0);
}
