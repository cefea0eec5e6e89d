#ifndef VELMORA_ITEMLIST_H
#define VELMORA_ITEMLIST_H

#include <memory>
#include <string>
#include <vector>

class CharConv;
class Item;

/// The inventory arrays of an Equipement, holding its items.
class ItemList
{
public:
    ItemList(short smallCount, short mediumCount, short bigCount);

    /// First empty index of the class (0 big, 1 medium, else small); -1 when full.
    int getFreeIndex(int size) const;
    /// The array of a size class: 0 big, 1 medium, anything else small.
    std::vector<std::unique_ptr<Item>>& getItems(int size);
    const std::vector<std::unique_ptr<Item>>& getItems(int size) const;

    short m_smallCount;
    short m_mediumCount;
    short m_bigCount;
    std::vector<std::unique_ptr<Item>> m_smallItems;
    std::vector<std::unique_ptr<Item>> m_mediumItems;
    std::vector<std::unique_ptr<Item>> m_bigItems;
};

/// The items of one creature: worn places, cursor, inventory, extra places and gold.
/// Owns every item in its places.
class Equipement
{
public:
    enum Position
    {
        NONE = 0,
        ARMOR = 1,
        HELMET = 2,
        GLOVES = 3,
        WEAPON = 4,
        SHIELD = 5,
        RING_LEFT = 6,
        RING_RIGHT = 7,
        AMULET = 8,
        WEAPON2 = 9,
        SHIELD2 = 10,
        CURSOR_ITEM = 11,
        BIG_ITEMS = 1000,
        MEDIUM_ITEMS = 2000,
        SMALL_ITEMS = 3000,
        EXTRA_ITEMS = 3500,
        GOLD_STORED = 4000,
    };
    static constexpr int NR_EQUIP_PLACES = 12;
    static constexpr int NR_EXTRA_PLACES = 5;

    Equipement(short bigCount, short mediumCount, short smallCount);
    Equipement(const Equipement&) = delete;
    Equipement& operator=(const Equipement&) = delete;
    virtual ~Equipement();

    /// Short form: the items without gold.
    virtual void toString(CharConv* cv) const;
    /// False when the stream failed or held an impossible count; what was read stays.
    virtual bool fromString(CharConv* cv);
    /// Complete form: every value of every item, then the gold.
    virtual void toStringComplete(CharConv* cv) const;
    virtual bool fromStringComplete(CharConv* cv);

    /// Deletes every item; the gold stays.
    void clear();

    /// The item at a position, null for an empty place or a position that names no place.
    Item* getItem(int position) const;
    /// Exchanges item with the content of the place; a position that names no place exchanges nothing.
    bool swapItem(Item*& item, int position);
    /// Exchanges the cursor item with the place.
    bool swapHandItem(int position);

    int getNumberItems() const;
    /// Highest index of the size class that holds an item; 0 when none.
    int getMaxIndex(int size) const;

    int getWornPosition(const Item* item, bool secondSet, int requested) const;
    /// The position where the item went (then owned here), 4000 for gold (deleted), 0 for
    /// no place (the item stays the caller's).
    short insertItem(Item* item, bool useExtraPlaces = true, bool wear = false, bool secondSet = false);
    /// First position from start on whose item has the subtype; 0 when none.
    short findItem(const std::string& subtype, short start = 0) const;
    static int getPositionByName(const std::string& name, bool secondSet = false);
    /// Items of the subtype in the small inventory, the extra places and the equipment places.
    int countItems(const std::string& subtype) const;

    int getGold() const { return m_gold; }
    /// Kept within 0 and Item::MAX_GOLD.
    void setGold(int gold);
    /// Adds gold, saturating at the int32 range.
    void addGold(int amount);

    ItemList& getInventory() { return m_inventory; }
    const ItemList& getInventory() const { return m_inventory; }

    /// How many item records the places can hold.
    int getCapacity() const;

private:
    std::unique_ptr<Item>* place(int position);
    const std::unique_ptr<Item>* place(int position) const;
    /// Calls f(position, item) for every occupied place in the order of the stored forms.
    template <typename F> void forEachItem(F f) const;
    bool readItems(CharConv* cv, bool complete);
    void writeItems(CharConv* cv, bool complete) const;

    std::unique_ptr<Item> m_equipItems[NR_EQUIP_PLACES];
    std::unique_ptr<Item> m_extraItems[NR_EXTRA_PLACES];
    ItemList m_inventory;
    int m_gold = 0;
};

#endif
