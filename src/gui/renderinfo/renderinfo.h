#ifndef VELMORA_RENDERINFO_H
#define VELMORA_RENDERINFO_H

#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

/// Three floats; the graphics layer turns them into its own vectors.
struct RenderVector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline bool operator==(const RenderVector& a, const RenderVector& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

enum RenderObjectType
{
    ENTITY = 1,
    PARTICLE_SYSTEM = 2,
    BILLBOARD_SET = 3,
    BILLBOARD_CHAIN = 4,
    SUBOBJECT = 10,
    SOUNDOBJECT = 20,
};

enum ActionPartType
{
    ANIMATION = 1,
    ROTATION = 2,
    MOVEMENT = 3,
    SCALE = 4,
    VISIBILITY = 5,
    DETACH = 10,
    SOUND = 20,
};

enum RenderInfoInheritMask
{
    INHERIT_ANIMATION = 0x1,
    INHERIT_ROTATION = 0x2,
    INHERIT_MOVEMENT = 0x4,
    INHERIT_SCALE = 0x8,
    INHERIT_TRANSFORM = 0xe,
    INHERIT_SOUND = 0x80,
    INHERIT_OBJECT = 0x100,
    INHERIT_ALL = -1,
};

/// One object of a render info: an entity, particle system, nested object or sound emitter.
struct MovableObjectInfo
{
    int type = SUBOBJECT;
    std::string objectname;
    std::string source;
    /// Empty, a bone of "mainmesh", or "object:bone".
    std::string bone;
    RenderVector position;
    /// Degrees about x, y and z.
    RenderVector rotation;
    float scale = 1.0f;
    bool highlightable = true;

    /// Makes the element describe this object; attributes at their default are removed.
    void writeToXML(TiXmlElement* element) const;

    /// XML element name of a type, or null for an unknown type.
    static const char* elementName(int type);
    /// Type of an XML element name, or 0 when it names no object.
    static int typeOfElement(const std::string& name);
};

/// One timed part of an action; times are fractions of the action.
struct ActionRenderPart
{
    std::string objectname;
    std::string name;
    float start = 0.0f;
    float end = 1.0f;
    float start_val = 0.0f;
    float end_val = 0.0f;
    RenderVector start_vec;
    RenderVector end_vec;
    int type = 0;

    /// Type of a part element name, or 0 when it names no part.
    static int typeOfElement(const std::string& name);
};

/// An object that an action adds at a moment of its run.
struct ActionObjectInfo
{
    float time = 0.0f;
    MovableObjectInfo info;
};

/// What a render info shows for one variant of one action.
struct ActionRenderInfo
{
    std::vector<ActionRenderPart> parts;
    std::vector<ActionObjectInfo> objects;
    /// Milliseconds; only the phases of a state have one.
    float time = 0.0f;
};

/// The look and the animated actions of one kind of game object.
class RenderInfo
{
public:
    explicit RenderInfo(const std::string& parentName = std::string());
    RenderInfo(const RenderInfo&) = delete;
    RenderInfo& operator=(const RenderInfo&) = delete;

    std::string getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getParentName() const { return m_parentName; }
    int getInherit() const { return m_inherit; }
    void setInherit(int inherit) { m_inherit = inherit; }

    std::vector<MovableObjectInfo>& getObjects() { return m_objects; }
    const std::vector<MovableObjectInfo>& getObjects() const { return m_objects; }
    /// First object of that exact name, or null.
    MovableObjectInfo* getObjectInfo(const std::string& objectname);
    void removeObjectInfo(const std::string& objectname);

    /// Empties objects, actions and aliases and forgets the cached parent.
    void clear();

    /// Adds one more variant under the name; takes ownership.
    void addActionRenderInfo(const std::string& action, std::unique_ptr<ActionRenderInfo> entry);
    void addActionReference(const std::string& action, const std::string& reference);
    const std::multimap<std::string, std::unique_ptr<ActionRenderInfo>>& getActions() const { return m_actions; }
    const std::map<std::string, std::string>& getActionReferences() const { return m_actionReferences; }

    /// The parent from the registry, cached once found; null without one.
    RenderInfo* getParentInfo();
    /// The cached parent, without a lookup.
    RenderInfo* getCachedParent() const { return m_parent; }
    void forgetParent() { m_parent = nullptr; }

    /// Whether content of that part type is applied when it comes from elsewhere.
    bool checkActionInheritance(int partType) const;

    /// Own variants, else the alias (looked up with the parent fallback).
    ActionRenderInfo* getActionRenderInfo(const std::string& action, int variant);
    /// As getActionRenderInfo, climbing the parent chain.
    ActionRenderInfo* getInheritedActionRenderInfo(const std::string& action, int variant);
    /// As getInheritedActionRenderInfo, retrying with the name cut at its last '#'.
    ActionRenderInfo* findActionRenderInfo(const std::string& action, int variant);

    /// Brings the object elements of a "RenderInfo" element in line with the objects;
    /// attributes, actions and states of the element stay.
    void writeToXML(TiXmlElement* element) const;

private:
    /// One search; a cycle or an overlong chain logs one error, sets tooDeep and gives null.
    ActionRenderInfo* lookup(const std::string& action, int variant, bool climb, bool& tooDeep);

    std::vector<MovableObjectInfo> m_objects;
    std::multimap<std::string, std::unique_ptr<ActionRenderInfo>> m_actions;
    std::map<std::string, std::string> m_actionReferences;
    std::string m_parentName;
    RenderInfo* m_parent = nullptr;
    int m_inherit = INHERIT_ALL;
    std::string m_name;
};

#endif
