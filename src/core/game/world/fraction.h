#ifndef VELMORA_FRACTION_H
#define VELMORA_FRACTION_H

#include <map>
#include <string>

class CharConv;

/// A fraction of the world files (ids from 10001) with its relations toward
/// other ids; the entry DEFAULT answers for ids without an entry.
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
        /// Ids from here on count as fractions in the relation rules.
        FRACTION_IDS = 10000,
        FIRST_FRACTION = 10001,
    };

    enum Relation
    {
        NEUTRAL = 0,
        ALLIED = 1,
        HOSTILE = 2,
    };

    /// Neutral by default, no type.
    Fraction(short id, const std::string& name);

    /// Id, name, type, the entry count and each entry (id, one-byte relation).
    void toString(CharConv* cv) const;
    /// Reads what follows id and name; false for a record that ends early.
    bool fromString(CharConv* cv);

    /// The entry for the id, else the default entry.
    int getRelation(short id);
    void setRelation(short id, int relation) { m_relations[id] = relation; }

    short getId() const { return m_id; }
    const std::string& getName() const { return m_name; }
    const std::string& getType() const { return m_type; }
    void setType(const std::string& type) { m_type = type; }
    const std::map<short, int>& getRelations() const { return m_relations; }

private:
    short m_id;
    std::string m_name;
    std::string m_type;
    std::map<short, int> m_relations;
};

#endif
