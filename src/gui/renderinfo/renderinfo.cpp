/*
 * Maps the XML element names of objects and action parts to their type numbers, writes object
 * descriptions back into XML, and resolves which ActionRenderInfo a render info shows for an
 * action name and variant. Each lookup runs through the recursive search helper, which tries a
 * render info's own variants, then its alias, then the parent that RenderInfoRegistry resolves.
 * Every step is recorded in a LookupTrace, so a cycle or a chain deeper than MAX_CHAIN stops with
 * one logged error. writeToXML updates object elements in place, so the rest of a RenderInfo
 * element is kept.
 */
#include "renderinfo.h"

#include "logger.h"
#include "renderinforegistry.h"

#include <tinyxml.h>

#include <locale>
#include <set>
#include <sstream>
#include <tuple>

namespace
{
// Longest chain of aliases and parents one lookup follows.
const int MAX_CHAIN = 32;

// Pairs one XML element name with its type number; the tables below are searched linearly, by name
// and by type.
struct NamedType
{
    const char* name;
    int type;
};

const NamedType OBJECT_ELEMENTS[] = {
    {"Entity", ENTITY},
    {"ParticleSystem", PARTICLE_SYSTEM},
    {"BillboardSet", BILLBOARD_SET},
    {"BillboardChain", BILLBOARD_CHAIN},
    {"Subobject", SUBOBJECT},
    {"Soundobject", SOUNDOBJECT},
};

const NamedType PART_ELEMENTS[] = {
    {"Animation", ANIMATION},   {"Rotation", ROTATION}, {"Movement", MOVEMENT}, {"Scale", SCALE},
    {"Visibility", VISIBILITY}, {"Detach", DETACH},     {"Sound", SOUND},
};

// Returns the type of the first entry whose name matches exactly, case included, or 0 for an
// unknown name; no entry uses 0.
template <size_t N> int typeOf(const NamedType (&table)[N], const std::string& name)
{
    for (const NamedType& entry : table)
        if (name == entry.name)
            return entry.type;
    return 0;
}

// Six significant digits like "%g", whatever the C locale says about the decimal point.
std::string formatNumber(float value)
{
    std::ostringstream out;
    // The classic locale keeps '.' as the decimal point and adds no digit grouping, so the text
    // reads back the same in any locale; 1.25f gives "1.25" and 100000000.0f gives "1e+08".
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string formatVector(const RenderVector& v)
{
    // Written as "x y z", e.g. {1, 0.5, -2} gives "1 0.5 -2", the form parseVector in the registry
    // reads.
    return formatNumber(v.x) + " " + formatNumber(v.y) + " " + formatNumber(v.z);
}

const std::string& orMainmesh(const std::string& name)
{
    static const std::string mainmesh = "mainmesh";
    // Returns a reference to either the static or the argument, so the result lives only as long
    // as the caller's string.
    return name.empty() ? mainmesh : name;
}

bool isObjectElement(const TiXmlElement* element)
{
    return MovableObjectInfo::typeOfElement(element->ValueStr()) != 0;
}
} // namespace

const char* MovableObjectInfo::elementName(int type)
{
    for (const NamedType& entry : OBJECT_ELEMENTS)
        if (entry.type == type)
            return entry.name;
    return nullptr;
}

int MovableObjectInfo::typeOfElement(const std::string& name)
{
    return typeOf(OBJECT_ELEMENTS, name);
}

int ActionRenderPart::typeOfElement(const std::string& name)
{
    return typeOf(PART_ELEMENTS, name);
}

void MovableObjectInfo::writeToXML(TiXmlElement* element) const
{
    // An unknown type keeps the element's current tag.
    if (const char* name = elementName(type))
        element->SetValue(name);
    // The loader defaults objectname to "mainmesh", so both empty and "mainmesh" are left out and
    // read back as "mainmesh".
    if (objectname.empty() || objectname == "mainmesh")
        element->RemoveAttribute("objectname");
    else
        element->SetAttribute("objectname", objectname);
    element->SetAttribute("source", source);
    if (bone.empty())
        element->RemoveAttribute("bone");
    else
        element->SetAttribute("bone", bone);
    // Exact float comparison: only a scale of exactly 1, the loader's default, is left out.
    if (scale == 1.0f)
        element->RemoveAttribute("scale");
    else
        element->SetAttribute("scale", formatNumber(scale));
    const RenderVector zero;
    const std::pair<const char*, const RenderVector*> vectors[] = {{"position", &position}, {"rotation", &rotation}};
    for (const auto& [attr, vec] : vectors)
    {
        // A vector of three exact zeros is left out, since a missing attribute is read back as
        // zeros.
        if (*vec == zero)
            element->RemoveAttribute(attr);
        else
            element->SetAttribute(attr, formatVector(*vec));
    }
    // Only the non-default false is written.
    if (highlightable)
        element->RemoveAttribute("highlightable");
    else
        element->SetAttribute("highlightable", "false");
}

RenderInfo::RenderInfo(const std::string& parentName) : m_parentName(parentName) {}

MovableObjectInfo* RenderInfo::getObjectInfo(const std::string& objectname)
{
    for (MovableObjectInfo& info : m_objects)
        if (info.objectname == objectname)
            return &info;
    return nullptr;
}

void RenderInfo::removeObjectInfo(const std::string& objectname)
{
    // Only the first match is erased; returning at once also keeps the loop from advancing the
    // erased iterator.
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
    {
        if (it->objectname == objectname)
        {
            m_objects.erase(it);
            return;
        }
    }
}

void RenderInfo::clear()
{
    // Name, parent name and inherit mask stay, so the parent can be looked up again.
    m_actions.clear();
    m_actionReferences.clear();
    m_objects.clear();
    m_parent = nullptr;
}

void RenderInfo::addActionRenderInfo(const std::string& action, std::unique_ptr<ActionRenderInfo> entry)
{
    // A null entry is dropped. The multimap keeps entries of one name in insertion order, and that
    // is the order variant indexes count in.
    if (entry != nullptr)
        m_actions.emplace(action, std::move(entry));
}

void RenderInfo::addActionReference(const std::string& action, const std::string& reference)
{
    // A second reference for the same action replaces the first.
    m_actionReferences[action] = reference;
}

RenderInfo* RenderInfo::getParentInfo()
{
    if (m_parentName.empty())
        return nullptr;
    // Only a found parent is cached; while the registry has none, every call asks again.
    // RenderInfoRegistry::removeRenderInfo clears this cache when the parent goes.
    if (m_parent == nullptr)
        m_parent = RenderInfoRegistry::getRenderInfo(m_parentName);
    return m_parent;
}

bool RenderInfo::checkActionInheritance(int partType) const
{
    // INHERIT_ALL is -1, all bits set, so it is checked first; under any other mask VISIBILITY,
    // DETACH and unknown types are not inherited. Example: mask 0x81 allows ANIMATION and SOUND
    // and refuses ROTATION.
    if (m_inherit == INHERIT_ALL)
        return true;
    switch (partType)
    {
        case ANIMATION:
            return (m_inherit & INHERIT_ANIMATION) != 0;
        case ROTATION:
            return (m_inherit & INHERIT_ROTATION) != 0;
        case MOVEMENT:
            return (m_inherit & INHERIT_MOVEMENT) != 0;
        case SCALE:
            return (m_inherit & INHERIT_SCALE) != 0;
        case SOUND:
            return (m_inherit & INHERIT_SOUND) != 0;
        default:
            return false;
    }
}

namespace
{
// One lookup's memory of the (render info, action, climbing) steps it took: a step
// met again while it is still open is a cycle; one met after it failed fails again.
struct LookupTrace
{
    using Step = std::tuple<const RenderInfo*, std::string, bool>;
    std::set<Step> visited;
    // Steps on the current recursion path; meeting one of these again means a cycle.
    std::set<Step> open;
    // Set on a cycle or when depth passes MAX_CHAIN; once set, every level returns null.
    bool tooDeep = false;
};

ActionRenderInfo* search(RenderInfo* info, const std::string& action, int variant, bool climb, LookupTrace& trace,
                         int depth);
} // namespace

ActionRenderInfo* RenderInfo::lookup(const std::string& action, int variant, bool climb, bool& tooDeep)
{
    LookupTrace trace;
    ActionRenderInfo* found = search(this, action, variant, climb, trace, 0);
    tooDeep = trace.tooDeep;
    // A cycle discards any result, so callers get null and tell it from a plain miss by tooDeep.
    if (!tooDeep)
        return found;
    LOG_ERROR("RenderInfo %s: action %s leads into a cycle of aliases or parents (or a chain longer than %d)",
              m_name.c_str(), action.c_str(), MAX_CHAIN);
    return nullptr;
}

namespace
{
ActionRenderInfo* search(RenderInfo* info, const std::string& action, int variant, bool climb, LookupTrace& trace,
                         int depth)
{
    LookupTrace::Step step(info, action, climb);
    // Depths 0 to MAX_CHAIN are allowed, so at most 33 nested steps are searched.
    if (depth > MAX_CHAIN || trace.open.count(step) != 0)
    {
        trace.tooDeep = true;
        return nullptr;
    }
    // A closed step met again can only have failed, because a success ends the whole search.
    if (!trace.visited.insert(step).second)
        return nullptr;
    trace.open.insert(step);

    ActionRenderInfo* found = nullptr;
    auto range = info->getActions().equal_range(action);
    long count = std::distance(range.first, range.second);
    if (count > 0)
    {
        // Variants are picked modulo their count: with 3 variants, variant 4 gives index 1, the
        // second. A negative variant gives a negative remainder and so the first.
        long index = variant % count;
        auto it = range.first;
        if (index > 0)
            std::advance(it, index);
        found = it->second.get();
    }
    else
    {
        // Aliases are used only when the name has no variant of its own; an alias naming itself is
        // ignored. The alias is searched with climb set, so it falls back to parents even for
        // getActionRenderInfo.
        auto alias = info->getActionReferences().find(action);
        if (alias != info->getActionReferences().end() && alias->second != action)
            found = search(info, alias->second, variant, true, trace, depth + 1);
    }
    // The parent is tried only after own variants and alias fail, when climbing and no cycle was
    // met.
    if (found == nullptr && climb && !trace.tooDeep)
    {
        RenderInfo* parent = info->getParentInfo();
        if (parent != nullptr)
            found = search(parent, action, variant, true, trace, depth + 1);
    }
    // Closing the step lets another path reach it later without counting as a cycle; it stays in
    // visited.
    trace.open.erase(step);
    return trace.tooDeep ? nullptr : found;
}
} // namespace

ActionRenderInfo* RenderInfo::getActionRenderInfo(const std::string& action, int variant)
{
    bool tooDeep = false;
    return lookup(action, variant, false, tooDeep);
}

ActionRenderInfo* RenderInfo::getInheritedActionRenderInfo(const std::string& action, int variant)
{
    bool tooDeep = false;
    return lookup(action, variant, true, tooDeep);
}

ActionRenderInfo* RenderInfo::findActionRenderInfo(const std::string& action, int variant)
{
    std::string name = action;
    while (true)
    {
        bool tooDeep = false;
        ActionRenderInfo* found = lookup(name, variant, true, tooDeep);
        if (found != nullptr || tooDeep)
            return found;
        // Each retry drops the last '#' part and starts a new trace: "attack#2#fire", then
        // "attack#2", then "attack". A cycle stops the retries with null.
        size_t cut = name.rfind('#');
        if (cut == std::string::npos)
            return nullptr;
        name.erase(cut);
    }
}

void RenderInfo::writeToXML(TiXmlElement* element) const
{
    // Keyed by objectname with empty read as "mainmesh", as for elements without the attribute; of
    // several objects with one name the last wins.
    std::map<std::string, const MovableObjectInfo*> pending;
    for (const MovableObjectInfo& info : m_objects)
        pending[orMainmesh(info.objectname)] = &info;

    TiXmlElement* lastWritten = nullptr;
    std::vector<TiXmlElement*> stale;
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        // Action, State and other non-object children are left untouched.
        if (!isObjectElement(child))
            continue;
        const char* attr = child->Attribute("objectname");
        std::string name = attr != nullptr ? attr : "mainmesh";
        auto it = pending.find(name);
        if (it == pending.end())
        {
            // Elements with no object left, including a second element for a name already written,
            // are removed after the loop so the sibling walk stays intact.
            stale.push_back(child);
            continue;
        }
        it->second->writeToXML(child);
        pending.erase(it);
        lastWritten = child;
    }
    for (TiXmlElement* child : stale)
        element->RemoveChild(child);

    // New elements go in name order, each after the last written object element, else before the
    // first child element, else at the end, keeping object elements together.
    for (const auto& [name, info] : pending)
    {
        // Created as "Entity"; the object's writeToXML then sets the tag for its type.
        TiXmlElement fresh("Entity");
        TiXmlNode* inserted = nullptr;
        if (lastWritten != nullptr)
            inserted = element->InsertAfterChild(lastWritten, fresh);
        else if (TiXmlElement* first = element->FirstChildElement())
            inserted = element->InsertBeforeChild(first, fresh);
        else
            inserted = element->InsertEndChild(fresh);
        // The tree holds a copy of fresh, and the returned node is that copy; a failed insert
        // skips the object.
        if (inserted == nullptr || inserted->ToElement() == nullptr)
            continue;
        lastWritten = inserted->ToElement();
        info->writeToXML(lastWritten);
    }
}
