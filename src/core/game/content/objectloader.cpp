/*
 * Reads monster, player class, object and projectile definitions from XML and hands each finished
 * record to ObjectFactory, which takes ownership. The load*Data entry points open a file through
 * dataload::loadFile, passing s_currentFile along, and give its root to the matching load
 * function. loadMonster and loadObject can also run on an already parsed node, with a source name
 * for messages. Each read function fills a heap record from attributes, with a default for each
 * missing one, and warns about unexpected children naming s_currentFile. The record is registered
 * last, so a record is never seen half filled. Each reader reuses one ElementAttributes and parses
 * each element again before reading from it.
 */
#include "objectloader.h"

#include "action.h"
#include "clientservices.h"
#include "dataloadutil.h"
#include "elementattributes.h"
#include "event.h"
#include "eventsystem.h"
#include "fixedobject.h"
#include "logger.h"
#include "objectfactory.h"
#include "projectile.h"
#include "scriptobject.h"
#include "treasure.h"
#include "worldloader.h"
#include "xmlutil.h"

#include <tinyxml.h>

#include <memory>

using dataload::asElement;
using dataload::isComment;

std::string ObjectLoader::s_currentFile;

namespace
{
/// "Mesh" and "RenderInfo" children name the graphic of a subtype; false for other elements.
bool readGraphic(TiXmlElement* element, const std::string& subtype, std::string* renderInfo = nullptr)
{
    // Mesh graphics are named by "file" and RenderInfo graphics by "name". Any other element is
    // left for the caller.
    const char* attribute = element->ValueStr() == "Mesh"         ? "file"
                            : element->ValueStr() == "RenderInfo" ? "name"
                                                                  : nullptr;
    if (attribute == nullptr)
        return false;
    ElementAttributes attr;
    attr.parse(element);
    std::string graphic;
    attr.getString(attribute, graphic, "");
    // The subtype's graphic mapping is registered even when the attribute is missing, with an
    // empty name.
    ClientServices::get().registerGraphicMapping(subtype, graphic);
    if (renderInfo != nullptr)
        *renderInfo = graphic;
    return true;
}

// Immunity names with their bits, ORed into m_immunity by loadCreatureBaseAttr.
const std::pair<const char*, unsigned char> s_immunities[] = {
    {"blind", 0x1}, {"poisoned", 0x2},   {"berserk", 0x4}, {"confused", 0x8},
    {"mute", 0x10}, {"paralyzed", 0x20}, {"frozen", 0x40}, {"burning", 0x80},
};

const std::pair<const char*, int> s_projectileFlags[] = {
    {"explodes", Projectile::EXPLODES},           {"multi_explodes", Projectile::MULTI_EXPLODES},
    {"piercing", Projectile::PIERCING},           {"bouncing", Projectile::BOUNCING},
    {"prob_bouncing", Projectile::PROB_BOUNCING},
};

// Bits of ScriptObjectData::m_interactionFlags, set or cleared by a Flags child.
const std::pair<const char*, unsigned char> s_scriptObjectFlags[] = {
    {"usable", 0x4},
    {"exact_picking", 0x2},
    {"collision_detect", 0x1},
};
} // namespace

void ObjectLoader::warnUnexpected(const char* parent, const TiXmlNode* node)
{
    // Messages name s_currentFile, so they point at whichever file or source is current when the
    // warning is raised.
    LOG_WARNING("%s : unexpected element of <%s>: %s", s_currentFile.c_str(), parent, node->Value());
}

bool ObjectLoader::loadMonsterData(const std::string& path)
{
    // Loading from a file is never silent, so duplicate monsters in a file always log a Warning.
    return dataload::loadFile(path, s_currentFile, [](TiXmlNode* doc) { loadMonster(doc, false); });
}

bool ObjectLoader::loadPlayerData(const std::string& path)
{
    return dataload::loadFile(path, s_currentFile, [](TiXmlNode* doc) { loadPlayer(doc); });
}

bool ObjectLoader::loadObjectData(const std::string& path)
{
    return dataload::loadFile(path, s_currentFile, [](TiXmlNode* doc) { loadObject(doc, false); });
}

bool ObjectLoader::loadProjectileData(const std::string& path)
{
    return dataload::loadFile(path, s_currentFile, [](TiXmlNode* doc) { loadProjectile(doc); });
}

bool ObjectLoader::loadMonster(TiXmlNode* node, bool silent, const std::string& source)
{
    // Messages during this call name the given source, or the current file when none is given.
    dataload::SourceScope scope(s_currentFile, source.empty() ? s_currentFile : source);
    XMLUtil::walk(node,
                  [silent, node](TiXmlNode* visited)
                  {
                      TiXmlElement* element = asElement(visited);
                      const std::string name = element != nullptr ? element->ValueStr() : "";
                      if (name == "Monster")
                          readMonster(element, silent && visited == node);
                      else if (name == "MonsterGroup")
                          readMonsterGroup(element);
                      else if (name == "EmotionSet")
                          loadEmotionSet(element);
                      else
                          return false;
                      return true;
                  });
    return true;
}

void ObjectLoader::readMonster(TiXmlElement* element, bool silent)
{
    // Owned until registration, so the record is freed if reading throws.
    std::unique_ptr<MonsterBasicData> data(new MonsterBasicData);
    data->m_type = "MONSTER";
    ElementAttributes attr;
    attr.parse(element);
    std::string layer;
    std::string name;
    attr.getString("subtype", data->m_subtype, "");
    attr.getString("race", data->m_race, "");
    attr.getString("fraction", data->m_fraction, "MONSTER");
    attr.getString("layer", layer, "NORMAL");
    // The display name defaults to the subtype and is translated in the event system's gettext
    // domain.
    attr.getString("name", name, data->m_subtype);
    data->m_name = TranslatableString(name, EventSystem::getGettextDomain());
    dataload::layerByName(layer, false, data->m_layer);
    data->m_baseAttributes.m_specialFlags = 0;
    data->m_baseAttributes.m_immunity = 0;

    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        const std::string& kind = child->ValueStr();
        // attr holds the child's attributes for every branch below; readGraphic parses its own
        // copy.
        attr.parse(child);
        if (readGraphic(child, data->m_subtype))
            continue;
        if (kind == "EmotionSet")
            attr.getString("name", data->m_emotionSet, "");
        else if (kind == "Dropslots")
            dataload::readDropSlots(child, data->m_dropSlots);
        else if (kind == "BasicAttributes")
            loadCreatureBaseAttr(child, data->m_baseAttributes);
        else if (kind == "Geometry")
            attr.getFloat("radius", data->m_radius, 0.0f);
        else if (kind == "AI")
        {
            MonsterAIVars& ai = data->m_ai;
            attr.getFloat("ai_sight_range", ai.m_sightRange, 12.0f);
            // Sight range is read first, because the shoot and action ranges default to the value
            // just read.
            attr.getFloat("ai_shoot_range", ai.m_shootRange, ai.m_sightRange);
            attr.getFloat("ai_action_range", ai.m_actionRange, ai.m_sightRange);
            attr.getFloat("ai_randaction_prob", ai.m_randomActionProb, 0.0f);
            attr.getFloat("ai_chase_range", ai.m_chaseRange, 20.0f);
            attr.getFloat("ai_warn_range", ai.m_warnRange, 4.0f);
        }
        else
            warnUnexpected("Monster", child);
    }
    // The subtype is copied before release, since the argument order in the call is unspecified
    // and data must not be used after release.
    std::string subtype = data->m_subtype;
    ObjectFactory::registerMonster(subtype, data.release(), silent);
}

void ObjectLoader::readMonsterGroup(TiXmlElement* element)
{
    std::unique_ptr<MonsterGroup> group(new MonsterGroup);
    ElementAttributes attr;
    attr.parse(element);
    std::string name;
    attr.getString("name", name, "");
    for (TiXmlNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling())
    {
        TiXmlElement* sub = asElement(child);
        if (sub != nullptr && sub->ValueStr() == "SubGroup")
        {
            attr.parse(sub);
            MonsterGroup::SubGroup entry;
            attr.getString("subtype", entry.m_subtype, "");
            attr.getInt("number", entry.m_number, 1);
            attr.getFloat("prob", entry.m_prob, 1.0f);
            // Only subgroups whose number checkLimit accepts in the range 0 to MAX_NUMBER are
            // kept; the rest are dropped.
            if (dataload::checkLimit(s_currentFile, "SubGroup", "number", entry.m_number, 0, dataload::MAX_NUMBER))
                group->m_subgroups.push_back(entry);
        }
        else if (!isComment(child))
            warnUnexpected("MonsterGroup", child);
    }
    // A duplicate group name is refused, and the factory deletes the new group.
    ObjectFactory::registerMonsterGroup(name, group.release());
}

bool ObjectLoader::loadEmotionSet(TiXmlElement* element)
{
    // A raw pointer is used because registerEmotionSet takes ownership, including of a set it
    // refuses.
    EmotionSet* set = new EmotionSet;
    ElementAttributes attr;
    attr.parse(element);
    attr.getString("name", set->m_name, "");
    attr.getString("default_image", set->m_defaultImage, "");
    for (TiXmlElement* child = element->FirstChildElement("Emotion"); child != nullptr;
         child = child->NextSiblingElement("Emotion"))
    {
        attr.parse(child);
        std::string name;
        std::string image;
        attr.getString("name", name, "");
        attr.getString("image", image, "");
        // A repeated emotion name keeps the image of its last element.
        set->m_emotionImages[name] = image;
    }
    ObjectFactory::registerEmotionSet(set);
    return true;
}

bool ObjectLoader::loadCreatureBaseAttr(TiXmlElement* element, BaseAttributes& basic)
{
    ElementAttributes attr;
    attr.parse(element);
    short level = 1;
    attr.getFloat("experience", basic.m_experience, 0.0f);
    attr.getShort("level", level, 1);
    // Only the low byte of the level is kept. For example, 300 & 0xff gives 44.
    basic.m_level = static_cast<signed char>(level & 0xff);
    attr.getFloat("max_health", basic.m_maxHealth, 1.0f);
    attr.getShort("armor", basic.m_armor, 0);
    attr.getShort("block", basic.m_block, 0);
    attr.getShort("attack", basic.m_attack, 1);
    attr.getShort("power", basic.m_power, 1);
    attr.getShort("strength", basic.m_strength, 1);
    attr.getShort("dexterity", basic.m_dexterity, 1);
    attr.getShort("magic_power", basic.m_magicPower, 1);
    attr.getShort("willpower", basic.m_willpower, 1);
    const std::pair<const char*, int> damageTypes[] = {
        {"fire", DAMAGE_FIRE}, {"ice", DAMAGE_ICE}, {"air", DAMAGE_AIR}, {"physical", DAMAGE_PHYSICAL}};
    for (const auto& type : damageTypes)
        attr.getShort(std::string("resistances_") + type.first, basic.m_resistances[type.second], 0);
    for (const auto& type : damageTypes)
        attr.getShort(std::string("resistances_cap_") + type.first, basic.m_resistancesCap[type.second], 50);
    attr.getShort("walk_speed", basic.m_walkSpeed, 2000);
    attr.getShort("attack_speed", basic.m_attackSpeed, 1500);
    attr.getFloat("step_length", basic.m_stepLength, 1.0f);
    attr.getFloat("attack_range", basic.m_attackRange, 1.0f);

    bool exceeds = false;
    // A cap lower than its resistance is raised to it. Resistance 60 with cap 50 gives cap 60,
    // with one Warning for the whole element.
    for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
        exceeds = exceeds || basic.m_resistancesCap[i] < basic.m_resistances[i];
    if (exceeds)
    {
        LOG_WARNING("%s : resistance exceeds resistance cap", s_currentFile.c_str());
        for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
        {
            if (basic.m_resistancesCap[i] < basic.m_resistances[i])
                basic.m_resistancesCap[i] = basic.m_resistances[i];
        }
    }

    for (TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        TiXmlElement* child = asElement(node);
        const std::string kind = child != nullptr ? child->ValueStr() : "";
        attr.parse(child);
        if (kind == "Ability")
        {
            std::string type;
            attr.getString("type", type, "");
            // operator[] creates the ability on first use; a repeated type overwrites the earlier
            // values.
            CreatureAbility& ability = basic.m_abilities[type];
            attr.getFloat("time", ability.m_time, 0.0f);
            attr.getInt("timer_nr", ability.m_timerNr, -1);
            attr.getFloat("timer_value", ability.m_timerValue, -1.0f);
            attr.getFloat("rating", ability.m_rating, 0.0f);
            attr.getFloat("all_target_rating", ability.m_allTargetRating, 0.0f);
            attr.getFloat("all_target_rating_radius", ability.m_allTargetRatingRange, -1.0f);
            attr.getFloat("random_rating", ability.m_randomRating, 0.01f);
        }
        else if (kind == "Immunity")
        {
            std::string type;
            attr.getString("type", type, "");
            for (const auto& immunity : s_immunities)
            {
                // Immunity names are ORed into the mask, and an unknown name adds nothing.
                if (type == immunity.first)
                    basic.m_immunity |= immunity.second;
            }
        }
        else if (kind == "SpecialFlag")
            continue;
        else if (!isComment(node))
            warnUnexpected("BasicAttributes", node);
    }
    return true;
}

bool ObjectLoader::loadPlayer(TiXmlNode* node)
{
    // Every PlayerClass element under the node is read by readPlayerClass.
    XMLUtil::findElements(node, "PlayerClass", readPlayerClass);
    return true;
}

void ObjectLoader::readPlayerClass(TiXmlElement* element)
{
    std::unique_ptr<PlayerBasicData> data(new PlayerBasicData);
    ElementAttributes attr;
    attr.parse(element);
    attr.getString("type", data->m_subtype, "");
    attr.getString("name", data->m_name, data->m_subtype);
    // Looks read again replace the class's looks instead of doubling them.
    ObjectFactory::removePlayerLooks(data->m_subtype);

    for (TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        TiXmlElement* child = asElement(node);
        const std::string kind = child != nullptr ? child->ValueStr() : "";
        attr.parse(child);
        if (kind == "BasicAttributes")
            loadCreatureBaseAttr(child, data->m_baseAttributes);
        else if (kind == "BasicAbility")
            attr.getString("type", data->m_basicAbility, "");
        else if (kind == "ItemRequirementTag")
        {
            std::string tag;
            attr.getString("name", tag, "");
            data->m_itemRequirementTags.push_back(tag);
        }
        else if (kind == "Look")
        {
            PlayerLook look;
            std::string gender;
            attr.getString("name", look.m_name, "");
            attr.getString("render_info", look.m_renderInfo, "");
            attr.getString("gender", gender, "");
            attr.getString("emotionset", look.m_emotionSet, "");
            attr.getString("hair", look.m_hair, "");
            attr.getString("item_suffix", look.m_itemSuffix, "");
            // Only "female" or "FEMALE" gives 2; any other value, empty included, gives 1.
            look.m_gender = gender == "female" || gender == "FEMALE" ? 2 : 1;
            ObjectFactory::registerPlayerLook(data->m_subtype, look);
        }
        else if (kind == "SkilltreeTabs")
        {
            attr.getString("tab1", data->m_tabNames[0], "");
            attr.getString("tab2", data->m_tabNames[1], "");
            attr.getString("tab3", data->m_tabNames[2], "");
        }
        else if (kind == "Item")
        {
            std::string item;
            attr.getString("type", item, "");
            data->m_startItems.push_back(item);
        }
        else if (kind == "LearnableAbility")
        {
            LearnableAbility ability;
            // Each ability's id is the count read before it, so ids run 0, 1, 2 in file order.
            ability.m_id = static_cast<int>(data->m_learnableAbilities.size());
            attr.getString("type", ability.m_type, "");
            attr.getInt("skilltree_tab", ability.m_skilltreeTab, 0);
            attr.getFloat("skilltree_posx", ability.m_skilltreePosX, 0.0f);
            attr.getFloat("skilltree_posy", ability.m_skilltreePosY, 0.0f);
            attr.getShort("required_level", ability.m_requiredLevel, 0);
            attr.getString("image", ability.m_image, "");
            for (TiXmlNode* sub = child->FirstChild(); sub != nullptr; sub = sub->NextSibling())
            {
                TiXmlElement* required = asElement(sub);
                if (required != nullptr && required->ValueStr() == "RequiredAbility")
                {
                    // Reparsing attr for the nested element changes what attr holds, so all of the
                    // ability's own attributes are read before this loop.
                    attr.parse(required);
                    std::string type;
                    attr.getString("type", type, "");
                    ability.m_requiredAbilities.push_back(type);
                }
                else if (!isComment(sub))
                    warnUnexpected("LearnableAbility", sub);
            }
            data->m_learnableAbilities[ability.m_id] = ability;
        }
        else if (!isComment(node))
            warnUnexpected("PlayerClass", node);
    }
    // The subtype is copied before release for the same reason as in readMonster.
    std::string subtype = data->m_subtype;
    ObjectFactory::registerPlayer(subtype, data.release());
}

bool ObjectLoader::loadObject(TiXmlNode* node, bool silent, const std::string& source)
{
    dataload::SourceScope scope(s_currentFile, source.empty() ? s_currentFile : source);
    XMLUtil::walk(node,
                  [silent, node](TiXmlNode* visited)
                  {
                      TiXmlElement* element = asElement(visited);
                      const std::string name = element != nullptr ? element->ValueStr() : "";
                      // Only the three object element kinds are handled; any other element is left
                      // to the walk.
                      if (name != "Object" && name != "ScriptObject" && name != "Treasure")
                          return false;
                      readObjectType(element, silent && visited == node);
                      return true;
                  });
    return true;
}

void ObjectLoader::readObjectType(TiXmlElement* element, bool silent)
{
    // Exactly one of the three records is allocated. layer and shape point into it so the shared
    // code below fills whichever one is used.
    std::unique_ptr<FixedObjectData> fixed;
    std::unique_ptr<ScriptObjectData> script;
    std::unique_ptr<TreasureData> treasure;
    short* layer = nullptr;
    Shape* shape = nullptr;
    if (element->ValueStr() == "ScriptObject")
    {
        script.reset(new ScriptObjectData);
        // 6 is 0x4 | 0x2, so by the flag table usable and exact_picking start set and
        // collision_detect off.
        script->m_interactionFlags = 6;
        layer = &script->m_layer;
        shape = &script->m_shape;
    }
    else if (element->ValueStr() == "Treasure")
    {
        treasure.reset(new TreasureData);
        // Treasure drop slots are cleared before reading, so slots the file omits stay empty.
        for (DropSlot& slot : treasure->m_dropSlots)
            clearDropSlot(slot);
        layer = &treasure->m_layer;
        shape = &treasure->m_shape;
    }
    else
    {
        fixed.reset(new FixedObjectData);
        layer = &fixed->m_layer;
        shape = &fixed->m_shape;
    }
    // A layer name outside the list gives the attribute's default.
    *layer = GameObject::LAYER_NORMAL;

    ElementAttributes attr;
    attr.parse(element);
    std::string subtype;
    std::string layerName;
    attr.getString("subtype", subtype, "");
    attr.getString("layer", layerName, "NORMAL");
    dataload::layerByName(layerName, true, *layer);

    for (TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        TiXmlElement* child = asElement(node);
        if (child == nullptr)
        {
            if (!isComment(node))
                warnUnexpected("Object", node);
            continue;
        }
        const std::string& kind = child->ValueStr();
        attr.parse(child);
        // Only script objects keep the graphic name as their render info.
        if (readGraphic(child, subtype, script ? &script->m_renderInfo : nullptr))
            continue;
        if (kind == "Geometry")
            dataload::readShape(attr, "shape", *shape);
        else if (kind == "Event" && script)
        {
            std::unique_ptr<Event> event(new Event);
            std::string trigger;
            WorldLoader::loadEvent(child, event.get(), trigger, &s_currentFile);
            script->m_events.insert(std::make_pair(trigger, std::move(event)));
        }
        else if (kind == "Flags" && script)
        {
            for (const auto& flag : s_scriptObjectFlags)
            {
                std::string value;
                attr.getString(flag.first, value, "");
                // "true" sets a bit, "false" clears it, and any other value or a missing attribute
                // keeps the default. For example, usable="false" turns 6 into 2.
                if (value == "true")
                    script->m_interactionFlags |= flag.second;
                else if (value == "false")
                    script->m_interactionFlags &= static_cast<unsigned char>(~flag.second);
            }
        }
        else if (kind == "Dropslots" && treasure)
            dataload::readDropSlots(child, treasure->m_dropSlots);
        else
            warnUnexpected("Object", node);
    }

    // The silent flag reaches only fixed objects; script objects and treasures always warn on
    // duplicates.
    if (script)
        ObjectFactory::registerScriptObject(subtype, script.release());
    else if (treasure)
    {
        // A treasure keeps its subtype in the record, which Treasure objects are built from.
        treasure->m_subtype = subtype;
        ObjectFactory::registerTreasure(subtype, treasure.release());
    }
    else
        ObjectFactory::registerFixedObject(subtype, fixed.release(), silent);
}

bool ObjectLoader::loadProjectile(TiXmlNode* node)
{
    XMLUtil::findElements(node, "Projectile", readProjectile);
    return true;
}

void ObjectLoader::readProjectile(TiXmlElement* element)
{
    std::unique_ptr<ProjectileData> data(new ProjectileData);
    ElementAttributes attr;
    attr.parse(element);
    attr.getString("subtype", data->m_subtype, "");
    attr.getFloat("radius", data->m_radius, 0.1f);
    attr.getFloat("lifetime", data->m_lifetime, 0.0f);
    attr.getInt("counter", data->m_counter, 0);
    attr.getString("new_projectile_type", data->m_newProjectileType, "");
    attr.getString("implementation", data->m_implementation, "");
    attr.getFloat("critical_percent", data->m_critPercent, 1.0f);
    // Flags start empty, and each Flag child ORs in one bit by name; unknown names add nothing.
    data->m_flags = 0;

    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        attr.parse(child);
        if (readGraphic(child, data->m_subtype))
            continue;
        if (child->ValueStr() == "Flag")
        {
            std::string name;
            attr.getString("name", name, "");
            for (const auto& flag : s_projectileFlags)
            {
                if (name == flag.first)
                    data->m_flags |= static_cast<unsigned char>(flag.second);
            }
        }
        else if (child->ValueStr() == "Effect")
        {
            AbilityImplementation effect;
            // The record's Lua code so far is handed in and read back after loading, so several
            // Effect children keep working on the same code. Their C++ effect names are appended
            // in order.
            effect.m_luaImplementation = data->m_effectCode;
            Action::loadEffectImplementation(child, effect);
            for (const CppCode& code : effect.m_cppImplementation)
                data->m_effects.push_back(code.m_name);
            data->m_effectCode = effect.m_luaImplementation;
        }
    }
    // The subtype is copied before release, as in the other readers.
    std::string subtype = data->m_subtype;
    ObjectFactory::registerProjectile(subtype, data.release());
}
