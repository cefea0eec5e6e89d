#ifndef VELMORA_ITEMFACTORY_H
#define VELMORA_ITEMFACTORY_H

#include "item.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

/// One entry of the drop table: an item level, a relative weight and the item's size.
struct DropChance
{
    int m_level = 0;
    float m_probability = 0;
    int m_size = ITEM_SMALL;
};

/// One random-drop table of a monster type or treasure.
struct DropSlot
{
    /// Fills pnothing from the four chances.
    void init(float pbig, float pmedium, float psmall, float pgold, int minLevel, int maxLevel, int minGold,
              int maxGold, float magicProb, float magicPower);

    float m_pbig = 0;
    float m_pmedium = 0;
    float m_psmall = 0;
    float m_pgold = 0;
    float m_pnothing = 1;
    int m_minLevel = 0;
    /// Below 0 disables the slot.
    int m_maxLevel = -1;
    int m_minGold = 1;
    int m_maxGold = 1;
    float m_magicProb = 0;
    float m_magicPower = 0;
};

/// First index at which the running sum of weights reaches a roll in [0, total); 0 when none.
int chooseWeightedIndex(const float* weights, int count, float total);
int chooseWeightedIndexVector(const std::vector<float>& weights);

/// The item registry and the one place where items come into being.
class ItemFactory
{
public:
    static ItemBasicData* getItemBasicData(const std::string& subtype);
    /// 0 when the subtype is not registered.
    static int getItemType(const std::string& subtype);
    /// The subtype itself when it is not registered.
    static std::string getItemName(const std::string& subtype);

    /// A gold item of that amount; id 0 takes a fresh object id.
    static Item* createGold(int amount, int id = 0);
    /// Null for type 0; gold for type 10; a bare item (with a Warning) for an unknown subtype.
    static Item* createItem(int type, const std::string& subtype, int id = 0, float magicPower = 0, int rarity = 0);

    /// Takes ownership of data; a subtype registered already is replaced (Warning unless silent).
    static void registerItem(int type, const std::string& subtype, ItemBasicData* data, bool silent = false);
    static void registerItemDrop(const std::string& subtype, const DropChance& chance);
    /// Deletes the registered data and empties every table.
    static void cleanup();

    /// Applies up to maxCount random magic modifiers; returns how many.
    static int createMagicMods(Item* item, const float* weights, float magicPower, float minEnchant, float maxEnchant,
                               float enchantMultiplier, bool allowRepeats = false, int maxCount = 4);

    /// The weights of big, medium, small, gold and nothing for a roll of the slot.
    static void getDropWeights(const DropSlot& slot, float multiplier, float weights[5]);

    /// A random drop of the slot, or null when nothing drops (also for gold below 1).
    static Item* createItemFromDropSlot(const DropSlot& slot, float multiplier = 1.0f);

    /// Applies one magic modifier kind of strength w (already times the enchant multiplier).
    static void applyMagicMod(Item* item, int kind, float w);

    static const std::multimap<std::string, DropChance>& getDropTable() { return s_dropTable; }
    static const std::map<std::string, std::unique_ptr<ItemBasicData>>& getItemData() { return s_itemData; }

private:
    static std::map<std::string, std::unique_ptr<ItemBasicData>> s_itemData;
    static std::map<std::string, int> s_itemTypes;
    static std::multimap<std::string, DropChance> s_dropTable;
};

#endif
