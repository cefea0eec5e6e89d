/*
 * Keeps the process-wide table of render infos by name and the table from object type to graphic
 * type, and fills render infos from XML files. loadRenderInfoData hands each RenderInfo element to
 * loadRenderInfo, which turns object elements into MovableObjectInfo, Action elements into
 * variants or aliases and State phases into prefixed actions, with loadActionPart reading the
 * timed parts. Render infos cache their parent pointer, so removal walks those caches, clears them
 * and tells the removal listener about every affected info before the registry destroys it. All
 * state is static, including the file name used in warnings.
 */
#include "renderinforegistry.h"

#include "elementattributes.h"
#include "logger.h"
#include "xmlutil.h"

#include <tinyxml.h>

#include <charconv>
#include <locale>
#include <sstream>

std::map<std::string, std::unique_ptr<RenderInfo>> RenderInfoRegistry::s_renderInfos;
std::map<std::string, std::string> RenderInfoRegistry::s_graphicTypes;
RenderInfoRegistry::RemovalListener RenderInfoRegistry::s_removalListener;
std::string RenderInfoRegistry::s_currentFile;

namespace
{
// Three numbers separated by white space; a missing or unreadable one is 0.
RenderVector parseVector(const std::string& text)
{
    // Tokens after the third are ignored; a missing one leaves its zero, e.g. "2 4" gives 2 4 0.
    float values[3] = {0.0f, 0.0f, 0.0f};
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::string token;
    for (float& value : values)
    {
        if (!(in >> token))
            break;
        float v = 0.0f;
        // from_chars ignores the locale and reads a leading number, so "1.5x" gives 1.5, while "x
        // 3" gives 0 3 0.
        auto result = std::from_chars(token.data(), token.data() + token.size(), v);
        value = result.ec == std::errc() ? v : 0.0f;
    }
    return RenderVector{values[0], values[1], values[2]};
}

RenderVector readVector(const ElementAttributes& attrs, const char* name)
{
    std::string text;
    // An absent attribute reads as the empty default, which parses to the zero vector.
    attrs.getString(name, text, "");
    return parseVector(text);
}
} // namespace

void RenderInfoRegistry::setRemovalListener(RemovalListener listener)
{
    s_removalListener = std::move(listener);
}

RenderInfo* RenderInfoRegistry::getRenderInfo(const std::string& name)
{
    std::string key = name;
    while (true)
    {
        auto it = s_renderInfos.find(key);
        if (it != s_renderInfos.end())
            return it->second.get();
        // The whole name is tried first, then cuts at its last '#': "tree#oak#big", "tree#oak",
        // "tree", then null.
        size_t cut = key.rfind('#');
        if (cut == std::string::npos)
            return nullptr;
        key.erase(cut);
    }
}

bool RenderInfoRegistry::registerRenderInfo(const std::string& name, std::unique_ptr<RenderInfo> info, bool replace)
{
    // A null info registers nothing, yet reports success.
    if (info == nullptr)
        return true;
    // The name is set before the duplicate check; a refused info is destroyed with its unique_ptr
    // on return.
    info->setName(name);
    if (s_renderInfos.count(name) != 0)
    {
        if (!replace)
        {
            LOG_ERROR("Duplicate RenderInfo %s", name.c_str());
            return false;
        }
        // Replacing goes through removeRenderInfo, so cached parent pointers to the old info are
        // cleared and the listener hears of it.
        removeRenderInfo(name);
    }
    s_renderInfos[name] = std::move(info);
    return true;
}

void RenderInfoRegistry::removeRenderInfo(const std::string& name)
{
    auto it = s_renderInfos.find(name);
    if (it == s_renderInfos.end())
        return;
    // Pointers, not names: an info found through a '#' cut or a chain of parents is
    // reached all the same.
    std::set<const RenderInfo*> affected = {it->second.get()};
    // Breadth-first over cached parents: if B caches A and C caches B, removing A clears both
    // caches and reports {A, B, C}. Infos whose parent was never resolved hold no pointer and are
    // not reported.
    std::set<const RenderInfo*> frontier = affected;
    while (!frontier.empty())
    {
        std::set<const RenderInfo*> next;
        for (auto& [key, info] : s_renderInfos)
        {
            if (info->getCachedParent() == nullptr || frontier.count(info->getCachedParent()) == 0)
                continue;
            // The child stays registered; its next getParentInfo asks the registry again.
            info->forgetParent();
            if (affected.insert(info.get()).second)
                next.insert(info.get());
        }
        frontier = std::move(next);
    }
    // The listener runs while every pointer in the set is still valid; the removed info is
    // destroyed only by the erase below.
    if (s_removalListener)
        s_removalListener(affected);
    s_renderInfos.erase(name);
}

void RenderInfoRegistry::clearRenderInfos()
{
    LOG_DEBUG("clearing all renderinfos");
    std::set<const RenderInfo*> all;
    for (const auto& entry : s_renderInfos)
        all.insert(entry.second.get());
    // Graphic mappings are kept; clearGraphicMappings empties them.
    if (s_removalListener)
        s_removalListener(all);
    s_renderInfos.clear();
}

void RenderInfoRegistry::registerGraphicMapping(const std::string& objectType, const std::string& graphicType)
{
    s_graphicTypes[objectType] = graphicType;
}

std::string RenderInfoRegistry::getGraphicType(const std::string& objectType)
{
    auto it = s_graphicTypes.find(objectType);
    if (it != s_graphicTypes.end())
        return it->second;
    LOG_WARNING("No graphic type for object type %s", objectType.c_str());
    return "";
}

void RenderInfoRegistry::clearGraphicMappings()
{
    s_graphicTypes.clear();
}

std::string RenderInfoRegistry::getDropSound(const std::string& objectType)
{
    RenderInfo* info = getRenderInfo(getGraphicType(objectType));
    if (info == nullptr)
        return "";
    // Variant 1 is the second of several drop variants, or the only one; the name is also retried
    // at its '#' cuts.
    ActionRenderInfo* drop = info->findActionRenderInfo("drop", 1);
    if (drop == nullptr)
        return "";
    // The first SOUND part's name is the result; a drop without one gives empty.
    for (const ActionRenderPart& part : drop->parts)
        if (part.type == SOUND)
            return part.name;
    return "";
}

bool RenderInfoRegistry::loadRenderInfoData(const std::string& path)
{
    TiXmlDocument doc(path.c_str());
    if (!doc.LoadFile())
    {
        LOG_ERROR("Failed to load file %s", path.c_str());
        return false;
    }
    // Kept so loadRenderInfo's warnings can name the file.
    s_currentFile = path;
    XMLUtil::findElements(&doc, "RenderInfo",
                          [](TiXmlElement* element)
                          {
                              ElementAttributes attrs;
                              attrs.parse(element);
                              std::string name, parent, inherit;
                              attrs.getString("name", name, "");
                              attrs.getString("parent", parent, "");
                              attrs.getString("inherit", inherit, "");
                              auto info = std::make_unique<RenderInfo>(parent);
                              info->setInherit(parseInheritMask(inherit));
                              loadRenderInfo(element, info.get());
                              // Registered without replacing, so a name already present, from this
                              // file or an earlier one, is logged and the new info dropped; the
                              // file still counts as loaded.
                              registerRenderInfo(name, std::move(info), false);
                          });
    return true;
}

int RenderInfoRegistry::parseInheritMask(const std::string& text)
{
    // No inherit attribute means inheriting everything.
    if (text.empty())
        return INHERIT_ALL;
    static const std::pair<const char*, int> words[] = {
        {"animation", INHERIT_ANIMATION}, {"rotation", INHERIT_ROTATION},   {"movement", INHERIT_MOVEMENT},
        {"scale", INHERIT_SCALE},         {"transform", INHERIT_TRANSFORM}, {"sound", INHERIT_SOUND},
        {"object", INHERIT_OBJECT},
    };
    int mask = 0;
    // Each word is found as a substring anywhere, so separators don't matter: "animation, sound"
    // gives 0x81, and "transform" sets rotation, movement and scale (0xe). Text with none of the
    // words gives 0, inheriting nothing.
    for (const auto& [word, bits] : words)
        if (text.find(word) != std::string::npos)
            mask |= bits;
    return mask;
}

void RenderInfoRegistry::loadRenderInfo(TiXmlElement* element, RenderInfo* info)
{
    if (element == nullptr || info == nullptr)
        return;
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        const std::string& tag = child->ValueStr();
        ElementAttributes attrs;
        attrs.parse(child);
        if (MovableObjectInfo::typeOfElement(tag) != 0)
        {
            MovableObjectInfo object;
            loadMovableObjectInfo(child, object);
            // Objects are appended to those the info already holds.
            info->getObjects().push_back(object);
        }
        else if (tag == "Action")
        {
            std::string name, reference;
            attrs.getString("name", name, "");
            attrs.getString("reference", reference, "");
            // A reference wins over any content of the element and is stored even under an empty
            // name; an Action with neither name nor reference is skipped.
            if (!reference.empty())
            {
                info->addActionReference(name, reference);
            }
            else if (!name.empty())
            {
                auto entry = std::make_unique<ActionRenderInfo>();
                loadActionPart(child, *entry);
                info->addActionRenderInfo(name, std::move(entry));
            }
        }
        else if (tag == "State")
        {
            std::string state;
            attrs.getString("name", state, "");
            // Each phase becomes an action named prefix plus state name, e.g. an Activation of
            // state "open" becomes "activate:open", with a default time of 10 ms, or 1000 ms for
            // Active.
            static const std::tuple<const char*, const char*, float> phases[] = {
                {"Activation", "activate:", 10.0f},
                {"Active", "active:", 1000.0f},
                {"Deactivation", "deactivate:", 10.0f}};
            for (TiXmlElement* phase = child->FirstChildElement(); phase != nullptr;
                 phase = phase->NextSiblingElement())
            {
                // Children matching no phase tag are skipped without a warning; repeated phase
                // elements add further variants.
                for (const auto& [phaseTag, prefix, defaultTime] : phases)
                {
                    if (phase->ValueStr() != phaseTag)
                        continue;
                    ElementAttributes phaseAttrs;
                    phaseAttrs.parse(phase);
                    auto entry = std::make_unique<ActionRenderInfo>();
                    phaseAttrs.getFloat("time", entry->time, defaultTime);
                    loadActionPart(phase, *entry);
                    info->addActionRenderInfo(prefix + state, std::move(entry));
                }
            }
        }
        else
        {
            LOG_WARNING("%s : unexpected element of <RenderInfo>: %s", s_currentFile.c_str(), tag.c_str());
        }
    }
}

void RenderInfoRegistry::loadMovableObjectInfo(TiXmlElement* element, MovableObjectInfo& info)
{
    ElementAttributes attrs;
    attrs.parse(element);
    info.type = MovableObjectInfo::typeOfElement(element->ValueStr());
    // This "mainmesh" default is the value MovableObjectInfo::writeToXML leaves out.
    attrs.getString("objectname", info.objectname, "mainmesh");
    attrs.getString("source", info.source, "");
    attrs.getString("bone", info.bone, "");
    attrs.getFloat("scale", info.scale, 1.0f);
    info.position = readVector(attrs, "position");
    info.rotation = readVector(attrs, "rotation");
    attrs.getBool("highlightable", info.highlightable, true);
}

void RenderInfoRegistry::loadActionPart(TiXmlElement* element, ActionRenderInfo& entry)
{
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        const std::string& tag = child->ValueStr();
        ElementAttributes attrs;
        attrs.parse(child);
        // Object elements inside an action become objects added at their time; tags naming no part
        // are skipped.
        if (MovableObjectInfo::typeOfElement(tag) != 0)
        {
            ActionObjectInfo object;
            loadMovableObjectInfo(child, object.info);
            attrs.getFloat("time", object.time, 0.0f);
            entry.objects.push_back(object);
            continue;
        }
        int type = ActionRenderPart::typeOfElement(tag);
        if (type == 0)
            continue;
        ActionRenderPart part;
        part.type = type;
        attrs.getString("name", part.name, "");
        attrs.getString("objectname", part.objectname, "");
        attrs.getFloat("start", part.start, 0.0f);
        attrs.getFloat("end", part.end, 1.0f);
        attrs.getFloat("start_val", part.start_val, 0.0f);
        attrs.getFloat("end_val", part.end_val, 0.0f);
        part.start_vec = readVector(attrs, "start_vec");
        part.end_vec = readVector(attrs, "end_vec");
        // For these two types the time attribute is read into start, after start itself was read.
        if (type == DETACH || type == VISIBILITY)
            attrs.getFloat("time", part.start, 0.0f);
        if (type == VISIBILITY)
        {
            bool visible = true;
            attrs.getBool("visible", visible, true);
            // Visibility is stored as start_val 1 or 0.
            part.start_val = visible ? 1.0f : 0.0f;
        }
        entry.parts.push_back(part);
    }
}

std::string RenderInfoRegistry::uniqueName(const std::string& name,
                                           const std::function<bool(const std::string&)>& taken)
{
    if (!taken(name))
        return name;
    // Appends ".1", ".2" and on until taken refuses a candidate: with "tree" and "tree.1" taken,
    // the result is "tree.2". Returns only once taken gives false.
    for (int i = 1;; ++i)
    {
        std::string candidate = name + "." + std::to_string(i);
        if (!taken(candidate))
            return candidate;
    }
}
