#ifndef VELMORA_OBJECTTYPENAME_H
#define VELMORA_OBJECTTYPENAME_H

#include <string>

/// An object's type name ("PLAYER", "MONSTER", "FIXED_OBJECT", ...) with the kind
/// the name stands for, worked out whenever the name is set: region searches ask
/// every object they pass for its kind, and a number is cheaper to compare than a name.
class ObjectTypeName
{
public:
    enum Kind
    {
        KIND_OTHER,
        KIND_PLAYER,
        KIND_MONSTER,
        KIND_FIXED_OBJECT,
        KIND_TREASURE,
    };

    ObjectTypeName() = default;
    ObjectTypeName(const std::string& name) : m_kind(kindOf(name)), m_name(name) {}
    ObjectTypeName(const char* name) : ObjectTypeName(std::string(name)) {}

    ObjectTypeName& operator=(const std::string& name)
    {
        m_name = name;
        m_kind = kindOf(m_name);
        return *this;
    }
    ObjectTypeName& operator=(const char* name) { return *this = std::string(name); }

    Kind kind() const { return m_kind; }
    const std::string& str() const { return m_name; }
    operator const std::string&() const { return m_name; }
    const char* c_str() const { return m_name.c_str(); }
    bool empty() const { return m_name.empty(); }
    size_t size() const { return m_name.size(); }

    friend bool operator==(const ObjectTypeName& a, const ObjectTypeName& b) { return a.m_name == b.m_name; }
    friend bool operator==(const ObjectTypeName& a, const std::string& b) { return a.m_name == b; }
    friend bool operator==(const std::string& a, const ObjectTypeName& b) { return a == b.m_name; }
    friend bool operator==(const ObjectTypeName& a, const char* b) { return a.m_name == b; }
    friend bool operator==(const char* a, const ObjectTypeName& b) { return b.m_name == a; }
    friend bool operator!=(const ObjectTypeName& a, const ObjectTypeName& b) { return !(a == b); }
    friend bool operator!=(const ObjectTypeName& a, const std::string& b) { return !(a == b); }
    friend bool operator!=(const std::string& a, const ObjectTypeName& b) { return !(a == b); }
    friend bool operator!=(const ObjectTypeName& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const ObjectTypeName& b) { return !(a == b); }

    static Kind kindOf(const std::string& name)
    {
        if (equals(name, "PLAYER"))
            return KIND_PLAYER;
        if (equals(name, "MONSTER"))
            return KIND_MONSTER;
        if (equals(name, "FIXED_OBJECT"))
            return KIND_FIXED_OBJECT;
        if (equals(name, "TREASURE"))
            return KIND_TREASURE;
        return KIND_OTHER;
    }

private:
    /// Compares the length first: a region's generation names thousands of objects.
    template <size_t N> static bool equals(const std::string& name, const char (&text)[N])
    {
        return name.size() == N - 1 && std::char_traits<char>::compare(name.data(), text, N - 1) == 0;
    }

    // The kind first: the searches read it next to the other fields they test.
    Kind m_kind = KIND_OTHER;
    std::string m_name;
};

#endif
