#ifndef VELMORA_FIXEDOBJECT_H
#define VELMORA_FIXEDOBJECT_H

#include "worldobject.h"

class TiXmlNode;

/// The registered data of one fixed-object type.
struct FixedObjectData
{
    /// Writes layer and geometry into the element describing the type in an
    /// object file; the centre and angle are not written.
    void writeToXML(TiXmlNode* node) const;

    short m_layer = GameObject::LAYER_NORMAL;
    Shape m_shape;
};

/// Scenery and obstacles: a static world object that is no creature.
class FixedObject : public WorldObject
{
public:
    explicit FixedObject(int id);
    FixedObject(int id, const std::string& subtype);

    /// Does nothing: scenery has no animation of its own.
    bool update(float time) override;
    bool init() override;

protected:
    // Kinds that add one bool send it after the WorldObject record, and in
    // changed parts after the WorldObject parts when its bit is set.
    void writeRecordWith(CharConv* cv, bool value) const;
    void readRecordWith(CharConv* cv, bool& value);
    void writeNetEventWith(const NetEvent* event, CharConv* cv, int bit, bool value) const;
    void processNetEventWith(const NetEvent* event, CharConv* cv, int bit, bool& value);
};

#endif
