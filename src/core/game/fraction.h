#ifndef VELMORA_FRACTION_H
#define VELMORA_FRACTION_H

#include <map>
#include <string>

/// A fraction of the world files (ids from 10001). Only what objects need so
/// far: its id and name; relations come with the World's relation rules.
class Fraction
{
public:
    /// Special fraction ids.
    enum Id
    {
        NOFRACTION = -1,
        DEFAULT = -2,
        NEUTRAL_TO_ALL = 9998,
        HOSTILE_TO_ALL = 9999,
        FIRST_FRACTION = 10001,
    };

    Fraction(short id, const std::string& name) : m_id(id), m_name(name) {}

    short getId() const { return m_id; }
    const std::string& getName() const { return m_name; }
    /// 0 neutral, 1 allied, 2 hostile toward a fraction or party id.
    void setRelation(short id, int relation) { m_relations[id] = relation; }
    /// The relation toward an id; neutral when none was set.
    int getRelation(short id) const
    {
        auto it = m_relations.find(id);
        return it != m_relations.end() ? it->second : 0;
    }

private:
    short m_id;
    std::string m_name;
    std::map<short, int> m_relations;
};

#endif
