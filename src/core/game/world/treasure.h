#ifndef VELMORA_TREASURE_H
#define VELMORA_TREASURE_H

#include "fixedobject.h"
#include "itemfactory.h"

/// The registered data of one treasure type.
struct TreasureData
{
    std::string m_subtype;
    DropSlot m_dropSlots[4];
    short m_layer = GameObject::LAYER_BASE;
    Shape m_shape;
};

/// A chest that drops random items once when used and turns inactive 3000 ms later.
class Treasure : public FixedObject
{
public:
    Treasure(int id, const TreasureData& data);

    void toString(CharConv* cv) const override;
    void fromString(CharConv* cv) override;
    void writeNetEvent(const NetEvent* event, CharConv* cv) const override;
    void processNetEvent(const NetEvent* event, CharConv* cv) override;
    bool update(float time) override;
    /// Adds "open" once opened; the object's own flags are not added.
    void getFlags(std::set<std::string>& flags) const override;
    bool init() override;
    /// Opens the treasure and drops what its slots yield.
    bool reactOnUse(int userId) override;

    bool isOpened() const { return m_opened; }

private:
    DropSlot m_dropSlots[4];
    float m_openTime = 0.0f;
    bool m_opened = false;
};

#endif
