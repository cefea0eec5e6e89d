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
};

#endif
