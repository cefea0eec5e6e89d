#ifndef VELMORA_DROPITEM_H
#define VELMORA_DROPITEM_H

#include "gameobject.h"

#include <memory>

class Item;

/// An item lying on the ground of a region. It shares its id with its item
/// and falls with a spin when dropped: from 2.1 units above the ground it
/// lands after about 432 ms.
class DropItem : public GameObject
{
public:
    /// Without item (a record read next gives it one).
    explicit DropItem(int id);
    /// Takes the item over; the id and subtype are the item's.
    explicit DropItem(Item* item);
    ~DropItem() override;

    void toString(CharConv* cv) const override;
    void fromString(CharConv* cv) override;
    bool update(float time) override;
    std::string getActionName() const override;
    float getActionPercent() const override;

    /// Key of the 0.5-unit drop place at the centre.
    int getLocationId() const;

    Item* getItem() const { return m_item.get(); }
    /// Hands the item to the caller (a taker); the drop is left without one.
    Item* releaseItem() { return m_item.release(); }
    float getAngleAngle() const { return m_angleAngle; }
    float getTime() const { return m_time; }

private:
    /// Base type, type, random facing, height and spin of a fresh drop.
    void startDrop();

    std::unique_ptr<Item> m_item;
    /// How far the view turns the item about its own axis; 0 once landed.
    float m_angleAngle = 4.0f;
    /// Milliseconds since the drop began.
    float m_time = 0.0f;
    /// Radians per second the spin angle falls by.
    float m_spinRate = 0.0f;
};

#endif
