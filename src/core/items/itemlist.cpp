/*
 * Keeps every item a creature holds in owning slots and maps integer positions onto them. Worn
 * places and the cursor sit at 1 to 11, the big, medium and small inventory arrays start at 1000,
 * 2000 and 3000, and the extra places start at 3500. ItemList owns the three size-class arrays,
 * and Equipement adds the worn and extra places. Equipement's private place() turns a position
 * into a slot pointer or null, and the getters, swaps and search all build on it. insertItem
 * decides where a new item lands, and writeItems and readItems serialise the occupied slots in
 * forEachItem's fixed order, so a written record reads back into the same positions.
 */
#include "itemlist.h"

#include "charconv.h"
#include "item.h"
#include "itemfactory.h"
#include "logger.h"

#include <algorithm>
#include <limits>

// Negative counts are clamped to zero before the arrays are sized. This works because the header
// declares the three counts ahead of the vectors, so the counts are initialised first. For
// example, (-3, 4, 2) gives no small slots, four medium and two big, all empty.
ItemList::ItemList(short smallCount, short mediumCount, short bigCount)
    : m_smallCount(std::max<short>(smallCount, 0)), m_mediumCount(std::max<short>(mediumCount, 0)),
      m_bigCount(std::max<short>(bigCount, 0)), m_smallItems(m_smallCount), m_mediumItems(m_mediumCount),
      m_bigItems(m_bigCount)
{
}

// Any size value that is neither big nor medium, gold included, selects the small array, so a
// caller with an unchecked size still gets a valid array.
std::vector<std::unique_ptr<Item>>& ItemList::getItems(int size)
{
    if (size == ITEM_BIG)
        return m_bigItems;
    if (size == ITEM_MEDIUM)
        return m_mediumItems;
    return m_smallItems;
}

// Reuses the non-const overload, which only picks a reference and changes nothing.
const std::vector<std::unique_ptr<Item>>& ItemList::getItems(int size) const
{
    return const_cast<ItemList*>(this)->getItems(size);
}

// Scans from index 0, so items fill the lowest free slot first. A zero-length array behaves like a
// full one and gives -1.
int ItemList::getFreeIndex(int size) const
{
    const std::vector<std::unique_ptr<Item>>& items = getItems(size);
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i] == nullptr)
            return static_cast<int>(i);
    }
    return -1;
}

// Takes the counts big first while ItemList takes them small first, so they are passed on in
// reverse order.
Equipement::Equipement(short bigCount, short mediumCount, short smallCount)
    : m_inventory(smallCount, mediumCount, bigCount)
{
}

Equipement::~Equipement()
{
    clear();
}

// Empties every worn, cursor, extra and inventory slot but keeps the arrays at their sizes and
// leaves m_gold alone. readItems relies on this to start from an empty set.
void Equipement::clear()
{
    for (std::unique_ptr<Item>& item : m_equipItems)
        item.reset();
    for (std::unique_ptr<Item>& item : m_extraItems)
        item.reset();
    for (int size : {ITEM_BIG, ITEM_MEDIUM, ITEM_SMALL})
    {
        for (std::unique_ptr<Item>& item : m_inventory.getItems(size))
            item.reset();
    }
}

// Returns the owning slot of a position, or null. Position 0 and positions 12 to 999 name no
// place. The extra range must be tested before the small one, because the small test has no upper
// bound and would otherwise take 3500 to 3504 as small indexes 500 to 504. Inventory positions
// past an array's end give null: with 20 small slots, 3019 is the last small place and 3020 gives
// null.
std::unique_ptr<Item>* Equipement::place(int position)
{
    auto inventory = [this](int size, int index) -> std::unique_ptr<Item>*
    {
        std::vector<std::unique_ptr<Item>>& items = m_inventory.getItems(size);
        return index < static_cast<int>(items.size()) ? &items[index] : nullptr;
    };
    if (position >= ARMOR && position <= CURSOR_ITEM)
        return &m_equipItems[position];
    if (position >= EXTRA_ITEMS && position < EXTRA_ITEMS + NR_EXTRA_PLACES)
        return &m_extraItems[position - EXTRA_ITEMS];
    if (position >= BIG_ITEMS && position < MEDIUM_ITEMS)
        return inventory(ITEM_BIG, position - BIG_ITEMS);
    if (position >= MEDIUM_ITEMS && position < SMALL_ITEMS)
        return inventory(ITEM_MEDIUM, position - MEDIUM_ITEMS);
    if (position >= SMALL_ITEMS)
        return inventory(ITEM_SMALL, position - SMALL_ITEMS);
    return nullptr;
}

const std::unique_ptr<Item>* Equipement::place(int position) const
{
    return const_cast<Equipement*>(this)->place(position);
}

// Null both for an empty place and for a position that place() rejects, so callers cannot tell the
// two apart from the result.
Item* Equipement::getItem(int position) const
{
    const std::unique_ptr<Item>* p = place(position);
    return p != nullptr ? p->get() : nullptr;
}

// Hands ownership of item to the place, and hands the place's former content, possibly null, back
// to the caller through the same reference. When the position names no place, item is left as it
// was and still belongs to the caller. The result is true either way.
bool Equipement::swapItem(Item*& item, int position)
{
    std::unique_ptr<Item>* p = place(position);
    if (p != nullptr)
    {
        Item* old = p->release();
        p->reset(item);
        item = old;
    }
    return true;
}

// The cursor slot trades content with the place, and either side may be empty. A position that
// names no place leaves both untouched and still gives true.
bool Equipement::swapHandItem(int position)
{
    std::unique_ptr<Item>* p = place(position);
    if (p != nullptr)
        std::swap(*p, m_equipItems[CURSOR_ITEM]);
    return true;
}

// Visits worn places 0 to 11 (cursor included), then the big, medium and small inventory, then the
// extra places. writeItems writes in this order and getNumberItems counts with the same walk, so
// the count written matches the records that follow.
template <typename F> void Equipement::forEachItem(F f) const
{
    for (int i = 0; i < NR_EQUIP_PLACES; ++i)
    {
        if (m_equipItems[i] != nullptr)
            f(i, m_equipItems[i].get());
    }
    const int bases[] = {BIG_ITEMS, MEDIUM_ITEMS, SMALL_ITEMS};
    const int sizes[] = {ITEM_BIG, ITEM_MEDIUM, ITEM_SMALL};
    for (int c = 0; c < 3; ++c)
    {
        const std::vector<std::unique_ptr<Item>>& items = m_inventory.getItems(sizes[c]);
        for (size_t i = 0; i < items.size(); ++i)
        {
            if (items[i] != nullptr)
                f(bases[c] + static_cast<int>(i), items[i].get());
        }
    }
    for (int i = 0; i < NR_EXTRA_PLACES; ++i)
    {
        if (m_extraItems[i] != nullptr)
            f(EXTRA_ITEMS + i, m_extraItems[i].get());
    }
}

int Equipement::getNumberItems() const
{
    int n = 0;
    forEachItem([&n](int, const Item*) { ++n; });
    return n;
}

// Adds CURSOR_ITEM (11), the five extra places and the three inventory counts. With 4 big, 8
// medium and 20 small slots this gives 11 + 5 + 32 = 48; readItems rejects any count above it.
int Equipement::getCapacity() const
{
    return CURSOR_ITEM + NR_EXTRA_PLACES + m_inventory.m_bigCount + m_inventory.m_mediumCount +
           m_inventory.m_smallCount;
}

// Walks down from the end to the last occupied slot. A size outside the big-to-small range, an
// empty array and a single item at index 0 all give 0.
int Equipement::getMaxIndex(int size) const
{
    if (size < ITEM_BIG || size > ITEM_SMALL)
        return 0;
    const std::vector<std::unique_ptr<Item>>& items = m_inventory.getItems(size);
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i)
    {
        if (items[i] != nullptr)
            return i;
    }
    return 0;
}

// Picks the worn place a type belongs to, with weapons and shields following the chosen set. A
// ring keeps a requested ring side. Otherwise it goes left when the left hand is empty and right
// when it is not, whether or not the right is occupied. Other types return requested unchanged.
int Equipement::getWornPosition(const Item* item, bool secondSet, int requested) const
{
    switch (item->m_type)
    {
        case ITEM_WEAPON:
            return secondSet ? WEAPON2 : WEAPON;
        case ITEM_SHIELD:
            return secondSet ? SHIELD2 : SHIELD;
        case ITEM_HELMET:
            return HELMET;
        case ITEM_GLOVES:
            return GLOVES;
        case ITEM_ARMOR:
            return ARMOR;
        case ITEM_AMULET:
            return AMULET;
        case ITEM_RING:
            if (requested == RING_LEFT || requested == RING_RIGHT)
                return requested;
            return m_equipItems[RING_LEFT] != nullptr ? RING_RIGHT : RING_LEFT;
        default:
            return requested;
    }
}

void Equipement::setGold(int gold)
{
    m_gold = Item::boundGold(gold);
}

// Adds in double rather than int, then passes the result through Item::boundGold like setGold
// does.
void Equipement::addGold(int amount)
{
    m_gold = Item::boundGold(static_cast<double>(m_gold) + amount);
}

// The order of attempts runs as follows. A gold item is added to m_gold and deleted. With wear
// set, the item goes to the matching worn place of the chosen set if it is free. Next, an item
// with a use-up effect takes the first free extra place. Finally, the item takes the first free
// slot of its size class. On NONE the caller still owns item.
short Equipement::insertItem(Item* item, bool useExtraPlaces, bool wear, bool secondSet)
{
    if (item == nullptr)
        return NONE;
    if (item->m_size == ITEM_GOLD)
    {
        addGold(item->m_price);
        delete item;
        return GOLD_STORED;
    }

    // A two-handed weapon takes its set's weapon place only when that set's shield place is empty.
    // A shield is refused while the set holds a two-handed weapon, and null counts as not
    // two-handed.
    auto twoHanded = [](const Item* weapon)
    { return weapon != nullptr && weapon->m_weaponAttribute && weapon->m_weaponAttribute->m_twoHanded; };
    // Stores into a worn place and gives back its position. Every caller checks first that the
    // place is empty, so nothing is deleted here.
    auto put = [this, item](int position)
    {
        m_equipItems[position].reset(item);
        return static_cast<short>(position);
    };
    const std::unique_ptr<Item>* e = m_equipItems;
    if (wear)
    {
        switch (item->m_type)
        {
            case ITEM_WEAPON:
                if (!secondSet && e[WEAPON] == nullptr && (!twoHanded(item) || e[SHIELD] == nullptr))
                    return put(WEAPON);
                if (secondSet && e[WEAPON2] == nullptr && (!twoHanded(item) || e[SHIELD2] == nullptr))
                    return put(WEAPON2);
                break;
            case ITEM_SHIELD:
                if (!secondSet && e[SHIELD] == nullptr && !twoHanded(e[WEAPON].get()))
                    return put(SHIELD);
                if (secondSet && e[SHIELD2] == nullptr && !twoHanded(e[WEAPON2].get()))
                    return put(SHIELD2);
                break;
            case ITEM_ARMOR:
                if (e[ARMOR] == nullptr)
                    return put(ARMOR);
                break;
            case ITEM_GLOVES:
                if (e[GLOVES] == nullptr)
                    return put(GLOVES);
                break;
            case ITEM_HELMET:
                if (e[HELMET] == nullptr)
                    return put(HELMET);
                break;
            case ITEM_RING:
                // Left is tried before right; with both occupied, the ring falls through to the
                // extra and inventory places.
                if (e[RING_LEFT] == nullptr)
                    return put(RING_LEFT);
                if (e[RING_RIGHT] == nullptr)
                    return put(RING_RIGHT);
                break;
            case ITEM_AMULET:
                if (e[AMULET] == nullptr)
                    return put(AMULET);
                break;
            default:
                break;
        }
    }

    // An extra place is refused when any extra place already holds the same subtype, even if a
    // free place comes earlier. For example, suppose subtype A sits at 0, place 1 is empty and
    // subtype B sits at 2. A new B sets empty to 1, then finds B at 2 and goes to the inventory.
    if (useExtraPlaces && item->m_useupEffect)
    {
        int empty = -1;
        bool sameSubtype = false;
        for (int i = 0; i < NR_EXTRA_PLACES; ++i)
        {
            if (m_extraItems[i] == nullptr)
            {
                if (empty < 0)
                    empty = i;
            }
            else if (m_extraItems[i]->m_subtype == item->m_subtype)
            {
                sameSubtype = true;
                break;
            }
        }
        if (!sameSubtype && empty >= 0)
        {
            m_extraItems[empty].reset(item);
            return static_cast<short>(EXTRA_ITEMS + empty);
        }
    }

    // getFreeIndex maps an unknown size to the small array, so i can be valid here while the
    // switch below still rejects the size and returns NONE.
    int i = m_inventory.getFreeIndex(item->m_size);
    if (i == -1)
        return NONE;
    switch (item->m_size)
    {
        case ITEM_SMALL:
            m_inventory.m_smallItems[i].reset(item);
            return static_cast<short>(SMALL_ITEMS + i);
        case ITEM_MEDIUM:
            m_inventory.m_mediumItems[i].reset(item);
            return static_cast<short>(MEDIUM_ITEMS + i);
        case ITEM_BIG:
            m_inventory.m_bigItems[i].reset(item);
            return static_cast<short>(BIG_ITEMS + i);
        default:
            LOG_ERROR("unknown item size item type %i subtype %s", item->m_type, item->m_subtype.c_str());
            return NONE;
    }
}

// Searches the segments in this order: worn places 0 to SHIELD2, big, medium, small, extra. The
// cursor place is never searched. Each segment starts at max(start, its base), so a start inside a
// later segment skips everything before it: start 2005 searches medium from 2005, then small and
// extra. Passing a found position plus one continues the search.
short Equipement::findItem(const std::string& subtype, short start) const
{
    auto search = [&](int from, int to) -> int
    {
        for (int p = from; p <= to; ++p)
        {
            const Item* item = getItem(p);
            if (item != nullptr && item->m_subtype == subtype)
                return p;
        }
        return NONE;
    };
    int found = NONE;
    if (start < CURSOR_ITEM)
        found = search(std::max<int>(start, 0), SHIELD2);
    if (found == NONE)
        found = search(std::max<int>(start, BIG_ITEMS), BIG_ITEMS + m_inventory.m_bigCount - 1);
    if (found == NONE)
        found = search(std::max<int>(start, MEDIUM_ITEMS), MEDIUM_ITEMS + m_inventory.m_mediumCount - 1);
    if (found == NONE)
        found = search(std::max<int>(start, SMALL_ITEMS), SMALL_ITEMS + m_inventory.m_smallCount - 1);
    if (found == NONE)
        found = search(std::max<int>(start, EXTRA_ITEMS), EXTRA_ITEMS + NR_EXTRA_PLACES - 1);
    return static_cast<short>(found);
}

// Maps names to base positions. Weapon and shield follow secondSet, the inventory names give the
// first position of their array, and an unknown name gives NONE (0).
int Equipement::getPositionByName(const std::string& name, bool secondSet)
{
    static const std::pair<const char*, int> names[] = {{"armor", ARMOR},
                                                        {"helmet", HELMET},
                                                        {"gloves", GLOVES},
                                                        {"ring_left", RING_LEFT},
                                                        {"ring_right", RING_RIGHT},
                                                        {"amulet", AMULET},
                                                        {"big_items", BIG_ITEMS},
                                                        {"medium_items", MEDIUM_ITEMS},
                                                        {"small_items", SMALL_ITEMS}};
    if (name == "weapon")
        return secondSet ? WEAPON2 : WEAPON;
    if (name == "shield")
        return secondSet ? SHIELD2 : SHIELD;
    for (const auto& entry : names)
    {
        if (name == entry.first)
            return entry.second;
    }
    return NONE;
}

// Counts the small inventory, the extra places and all worn places including the cursor; the big
// and medium arrays are not looked at.
int Equipement::countItems(const std::string& subtype) const
{
    int n = 0;
    auto count = [&](const Item* item)
    {
        if (item != nullptr && item->m_subtype == subtype)
            ++n;
    };
    for (const std::unique_ptr<Item>& item : m_inventory.m_smallItems)
        count(item.get());
    for (const std::unique_ptr<Item>& item : m_extraItems)
        count(item.get());
    for (const std::unique_ptr<Item>& item : m_equipItems)
        count(item.get());
    return n;
}

// Writes the item count, then for each occupied place a newline, its position and the item in
// short or complete form, in forEachItem order.
void Equipement::writeItems(CharConv* cv, bool complete) const
{
    cv->writeShort(static_cast<short>(getNumberItems()));
    forEachItem(
        [cv, complete](int position, const Item* item)
        {
            cv->writeNewline();
            cv->writeShort(static_cast<short>(position));
            if (complete)
                item->toStringComplete(cv);
            else
                item->toString(cv);
        });
}

bool Equipement::readItems(CharConv* cv, bool complete)
{
    // Clears first, so on a false result the items read before the failure stay in place and the
    // earlier content is gone.
    clear();
    short n = 0;
    cv->readShort(n);
    // A record holds at most one item per place; each item takes several bytes.
    if (cv->failed() || n > getCapacity() || !cv->countFits(n))
    {
        LOG_ERROR("invalid item count %i", n);
        return false;
    }
    // In the complete form on the server, items are created with id 0 instead of the id read from
    // the record.
    bool server = complete && Item::isServer();
    for (int k = 0; k < n; ++k)
    {
        short position = 0;
        char type = 0;
        std::string subtype;
        int id = 0;
        cv->readShort(position);
        if (!Item::readHead(cv, type, subtype, id))
            return false;

        Item* item = nullptr;
        // Gold is accepted without a registry entry. Any other subtype must be registered in
        // ItemFactory, otherwise its record is skipped without failing the whole read.
        bool known = type == ITEM_GOLD_TYPE || ItemFactory::getItemBasicData(subtype) != nullptr;
        if (known)
            item = ItemFactory::createItem(type, subtype, server ? 0 : id, 0, 0);
        if (item == nullptr)
        {
            // Read the record into a scrap item so that the stream stays in step.
            LOG_ERROR("unknown item subtype %s (type %i) skipped", subtype.c_str(), type);
            Item scrap(-1);
            scrap.m_type = type;
            bool ok = complete ? scrap.fromStringComplete(cv) : scrap.fromString(cv);
            if (!ok)
                return false;
            continue;
        }
        bool ok = complete ? item->fromStringComplete(cv) : item->fromString(cv);
        if (!ok)
        {
            delete item;
            return false;
        }
        // Hands item to the place; whatever comes back is owned here again.
        swapItem(item, position);
        // Displaced by a place named twice, or no place at all.
        delete item;
    }
    return true;
}

void Equipement::toString(CharConv* cv) const
{
    writeItems(cv, false);
}

bool Equipement::fromString(CharConv* cv)
{
    return readItems(cv, false);
}

void Equipement::toStringComplete(CharConv* cv) const
{
    // Gold follows the items after one newline, which is where fromStringComplete reads it.
    writeItems(cv, true);
    cv->writeNewline();
    cv->writeInt(m_gold);
}

// Out-of-range gold is logged and stored bounded rather than rejected. A failed read of the gold
// gives false with the items already loaded.
bool Equipement::fromStringComplete(CharConv* cv)
{
    if (!readItems(cv, true))
        return false;
    int gold = 0;
    cv->readInt(gold);
    if (cv->failed())
        return false;
    if (Item::boundGold(gold) != gold)
        LOG_WARNING("gold %i cut to %i", gold, Item::boundGold(gold));
    m_gold = Item::boundGold(gold);
    return true;
}
