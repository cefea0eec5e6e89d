/*
 * Tests for ItemLoader, which reads item definitions from XML into ItemFactory and reports images
 * and meshes through the installed ClientServices. A recording services object collects those
 * calls into the fixture's vector, and TearDown uninstalls it and clears the factory. The tests
 * load sample files to check the logged warnings, the fields read, duplicate handling and the drop
 * table. They also write ItemBasicData back out with writeToXML and reload it through loadItem to
 * check that the writer and reader agree.
 */
#include "itemloader.h"

#include "clientservices.h"
#include "itemfactory.h"
#include "itemtestutil.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
const std::string ITEMS_DIR = VELMORA_TEST_DATA "/items/";

// Records each registration as a text line, so a test can compare the whole sequence of calls at
// once.
class RecordingServices : public ClientServices
{
public:
    void registerGraphicMapping(const std::string& type, const std::string& graphic) override
    {
        (*s_calls).push_back("graphic " + type + " " + graphic);
    }
    void registerItemImage(const std::string& subtype, const std::string& image) override
    {
        (*s_calls).push_back("image " + subtype + " " + image);
    }
    // Static because ClientServices::install receives a new instance built by the fixture; SetUp
    // points it at the fixture's m_calls before installing.
    static std::vector<std::string>* s_calls;
};
std::vector<std::string>* RecordingServices::s_calls = nullptr;

class ItemLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingServices::s_calls = &m_calls;
        ClientServices::install(new RecordingServices());
    }
    void TearDown() override
    {
        ClientServices::install(nullptr);
        ItemFactory::cleanup();
    }

    std::vector<std::string> m_calls;
};

// Formats each drop-table entry as "subtype level probability size"; std::to_string writes six
// decimals, so substr(0, 3) keeps one, turning 1.0f into "1.0" and 0.25f into "0.2".
std::vector<std::string> dropEntries()
{
    std::vector<std::string> entries;
    for (const auto& entry : ItemFactory::getDropTable())
    {
        entries.push_back(entry.first + " " + std::to_string(entry.second.m_level) + " " +
                          std::to_string(entry.second.m_probability).substr(0, 3) + " " +
                          std::to_string(entry.second.m_size));
    }
    return entries;
}
} // namespace

TEST_F(ItemLoaderTest, FaultyFileWarnsAndLoadsTheGoodItems)
{
    {
        LogCapture log;
        // The file loads even though it produces warnings: debug lines flag unexpected child
        // elements, and warnings flag missing or invalid attributes.
        ASSERT_TRUE(ItemLoader::loadItemData(ITEMS_DIR + "items.xml"));
        EXPECT_EQ((std::vector<std::string>{
                      "[D] unexpected element of <Item>: Item",
                      "[D] unexpected element of <Item>: Sparkle",
                      "[W] <Item> tag without valid type attribute found (type is staff).",
                      "[W] <Item> tag without valid size attribute found (subtype is odd_staff).",
                      "[W] <Item> tag without subtype attribute found (type is armor).",
                      "[W] <Item> tag without name attribute found (subtype is notype).",
                      "[W] <Item> tag without valid type attribute found (type is ).",
                      "[W] <Item> tag without name attribute found (subtype is nameless).",
                  }),
                  log.lines());
    }
    // Only two subtypes lead to client registrations, and for the sword the image comes before its
    // graphic.
    EXPECT_EQ((std::vector<std::string>{"image short_sword Items/ShortSword", "graphic short_sword short_sword_ri",
                                        "graphic heal_potion potion.mesh"}),
              m_calls);
    std::vector<std::string> subtypes;
    for (const auto& entry : ItemFactory::getItemData())
        subtypes.push_back(entry.first);
    // Subtypes warned about for a bad size or a missing name are still registered, and the list
    // comes back in alphabetical order; hidden_potion is absent and is checked below.
    EXPECT_EQ((std::vector<std::string>{"heal_potion", "lucky_ring", "nameless", "notype", "odd_staff", "short_sword"}),
              subtypes);

    const ItemBasicData* sword = ItemFactory::getItemBasicData("short_sword");
    ASSERT_NE(nullptr, sword);
    EXPECT_EQ(ITEM_WEAPON, sword->m_type);
    EXPECT_EQ(ITEM_WEAPON, ItemFactory::getItemType("short_sword"));
    EXPECT_EQ(ITEM_MEDIUM, sword->m_size);
    EXPECT_EQ(3, sword->m_levelRequirement) << "low 8 bits of 259";
    EXPECT_EQ("warrior|rogue", sword->m_charRequirement);
    EXPECT_EQ(100, sword->m_price);
    EXPECT_EQ(10.0f, sword->m_minEnchant);
    EXPECT_EQ(40.0f, sword->m_maxEnchant);
    EXPECT_EQ(1.0f, sword->m_enchantMultiplier);
    EXPECT_EQ(2.0f, sword->m_modifierWeights[12]);
    EXPECT_EQ(1.5f, sword->m_modifierWeights[22]);
    EXPECT_EQ("Short sword", ItemFactory::getItemName("short_sword"));
    ASSERT_TRUE(sword->m_weaponAttribute);
    const WeaponAttribute& w = *sword->m_weaponAttribute;
    EXPECT_EQ("sword", w.m_weaponType);
    EXPECT_EQ(4.0f, w.m_damage.m_minDamage[DAMAGE_PHYSICAL]);
    EXPECT_EQ(8.0f, w.m_damage.m_maxDamage[DAMAGE_PHYSICAL]);
    EXPECT_EQ(1.5f, w.m_damage.m_multiplier[DAMAGE_FIRE]);
    EXPECT_EQ(5, w.m_damage.m_statusPower[STATUS_POISONED]);
    // A negative attack speed is stored as read, and a two-handed value other than "yes" counts as
    // false.
    EXPECT_EQ(-100, w.m_attackSpeed);
    EXPECT_FALSE(w.m_twoHanded) << "only \"yes\" is two-handed";
    EXPECT_EQ(0.0f, w.m_attackRange) << "a WeaponAttribute element without range gives 0";
    EXPECT_EQ(nullptr, ItemFactory::getItemBasicData("hidden_potion"));

    const ItemBasicData* potion = ItemFactory::getItemBasicData("heal_potion");
    ASSERT_NE(nullptr, potion);
    ASSERT_TRUE(potion->m_useupEffect);
    EXPECT_EQ(20.0f, potion->m_useupEffect->m_dhealth);
    EXPECT_EQ(0.0f, potion->m_useupEffect->m_dimmunityTime[STATUS_POISONED]) << "the second element resets it";
    EXPECT_FALSE(potion->m_equipEffect);

    const ItemBasicData* ring = ItemFactory::getItemBasicData("lucky_ring");
    ASSERT_NE(nullptr, ring);
    ASSERT_TRUE(ring->m_equipEffect);
    EXPECT_EQ((std::set<std::string>{"fireball", "heal"}), ring->m_equipEffect->m_abilities);
    EXPECT_EQ(0x1 | 0x40, ring->m_equipEffect->m_immunity);
    EXPECT_EQ(2, ring->m_equipEffect->m_darmor);
    EXPECT_EQ(4, ring->m_equipEffect->m_dpower);
    EXPECT_EQ(7, ring->m_equipEffect->m_dresistances[DAMAGE_FIRE]);
    EXPECT_EQ(3, ring->m_equipEffect->m_dresistancesCap[DAMAGE_AIR]);
    EXPECT_EQ("lucky", ring->m_equipEffect->m_flag);
    EXPECT_EQ(0, ring->m_price) << "no Attribute element";
    EXPECT_EQ(0.0f, ring->m_enchantMultiplier);

    const ItemBasicData* staff = ItemFactory::getItemBasicData("odd_staff");
    ASSERT_NE(nullptr, staff);
    // An invalid type leaves ITEM_NOITEM while the raw size 4 is kept, and the weapon attribute
    // exists only because of a SpecialFlag.
    EXPECT_EQ(ITEM_NOITEM, staff->m_type);
    EXPECT_EQ(4, staff->m_size);
    ASSERT_TRUE(staff->m_weaponAttribute);
    EXPECT_EQ(1.0f, staff->m_weaponAttribute->m_attackRange) << "made by SpecialFlag alone";

    // A second definition replaces the first; the drop chances of both stay.
    LogCapture log;
    ASSERT_TRUE(ItemLoader::loadItemData(ITEMS_DIR + "more_items.xml"));
    EXPECT_EQ(std::vector<std::string>{"[W] Duplicate item data: short_sword"}, log.lines());
    EXPECT_EQ("Short sword again", ItemFactory::getItemName("short_sword"));
    // short_sword has two drop entries, one from each file, while heal_potion keeps its single
    // entry.
    EXPECT_EQ((std::vector<std::string>{"heal_potion 1 0.0 2", "short_sword 2 1.0 1", "short_sword 5 2.0 0"}),
              dropEntries());
}

TEST_F(ItemLoaderTest, UnreadableFile)
{
    LogCapture log;
    // A file that cannot be parsed and a file that does not exist fail the same way, with one
    // error each and no items registered.
    EXPECT_FALSE(ItemLoader::loadItemData(ITEMS_DIR + "broken.xml"));
    EXPECT_FALSE(ItemLoader::loadItemData(ITEMS_DIR + "missing.xml"));
    EXPECT_EQ((std::vector<std::string>{"[E] Failed to load file " + ITEMS_DIR + "broken.xml",
                                        "[E] Failed to load file " + ITEMS_DIR + "missing.xml"}),
              log.lines());
    EXPECT_TRUE(ItemFactory::getItemData().empty());
}

TEST_F(ItemLoaderTest, WriterRoundTripsThroughTheReader)
{
    ASSERT_TRUE(ItemLoader::loadItemData(ITEMS_DIR + "items.xml"));
    for (const char* subtype : {"short_sword", "heal_potion", "lucky_ring"})
    {
        // The data is copied so the abilities and immunity can be cleared without changing the
        // factory's entry that loadItem is about to replace.
        ItemBasicData data = *ItemFactory::getItemBasicData(subtype);
        if (data.m_equipEffect)
        {
            // The writer leaves the "Ability" and "Immunity" elements to the editor.
            data.m_equipEffect->m_abilities.clear();
            data.m_equipEffect->m_immunity = 0;
        }
        TiXmlElement elem("Item");
        data.writeToXML(&elem);
        {
            LogCapture quiet;
            // loadItem returns the subtype it registered; with the entry already present and the
            // second argument true, it must not log anything, so any line in quiet points to a
            // written attribute the reader rejects.
            ASSERT_EQ(subtype, ItemLoader::loadItem(&elem, true));
            EXPECT_TRUE(quiet.lines().empty()) << subtype << ": " << printXml(elem);
        }
        const ItemBasicData& back = *ItemFactory::getItemBasicData(subtype);
        expectSameItemFields(data, back, subtype);
        EXPECT_EQ(data.m_size, back.m_size);
        EXPECT_EQ(data.m_name, back.m_name);
        EXPECT_EQ(data.m_enchantMultiplier, back.m_enchantMultiplier);
        for (int i = 0; i < NR_MAGIC_MODS; ++i)
            EXPECT_EQ(data.m_modifierWeights[i], back.m_modifierWeights[i]) << subtype << " " << i;
        EXPECT_EQ(data.m_dropLevel, back.m_dropLevel);
        EXPECT_EQ(data.m_dropProbability, back.m_dropProbability);
    }
}

TEST_F(ItemLoaderTest, WriterEdgeCases)
{
    ItemBasicData bare;
    TiXmlDocument doc;
    doc.Parse("<Item subtype=\"old\"><Image image=\"x\"/><!-- keep --><UseupEffect dhealth=\"5\"/>"
              "<Mesh file=\"m\"/><Ability type=\"a\"/></Item>");
    TiXmlElement* elem = doc.RootElement();
    // Default data writes type weapon and size small; with an empty subtype, the old subtype
    // attribute and the UseupEffect are removed.
    bare.writeToXML(elem);
    // The image, the comment and the mesh are kept in place, and the new Attribute and DropChance
    // are inserted after the mesh and before the Ability; an enchant multiplier of 0 is written,
    // while a price of 0 is omitted.
    EXPECT_EQ("<Item type=\"weapon\" size=\"small\"><Image image=\"x\" /><!-- keep --><Mesh file=\"m\" />"
              "<Attribute enchant_multiplier=\"0\" /><DropChance /><Ability type=\"a\" /></Item>",
              printXml(*elem));

    // The insertion point: the first Image after the Mesh.
    TiXmlDocument doc2;
    doc2.Parse("<Item><RenderInfo name=\"r\"/><Ability/><Image image=\"i\"/></Item>");
    ItemBasicData data;
    data.m_type = ITEM_ARMOR;
    data.m_size = ITEM_BIG;
    data.m_subtype = "plate";
    data.m_enchantMultiplier = 1;
    data.m_equipEffect = std::make_unique<BaseAttributesMod>();
    data.m_equipEffect->m_darmor = 12;
    data.m_dropLevel = 4;
    data.m_dropProbability = 0.5f;
    data.writeToXML(doc2.RootElement());
    // With an enchant multiplier of 1, the Attribute element stays empty, and the new elements
    // follow the Image, which comes after RenderInfo and Ability.
    EXPECT_EQ("<Item type=\"armor\" subtype=\"plate\" size=\"big\"><RenderInfo name=\"r\" /><Ability />"
              "<Image image=\"i\" /><Attribute /><EquipEffect darmor=\"12\" />"
              "<DropChance level=\"4\" probability=\"0.5\" /></Item>",
              printXml(*doc2.RootElement()));

    WeaponAttribute weapon;
    weapon.m_twoHanded = true;
    weapon.m_damage.m_statusPower[STATUS_BURNING] = 2;
    TiXmlElement w("WeaponAttribute");
    weapon.writeToXML(&w);
    // Only the values set here are written, together with attack_range 1 from the default
    // WeaponAttribute; the two-handed flag is written as "yes".
    EXPECT_EQ("<WeaponAttribute damage_burning_power=\"2\" attack_range=\"1\" two_handed=\"yes\" />", printXml(w));
}
