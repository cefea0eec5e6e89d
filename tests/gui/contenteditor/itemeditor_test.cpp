/*
 * Tests the item tab: how its type, size, enchant and damage widgets fill the record, how the
 * record prints as Item XML, and how copying, submitting and creating items interact with
 * ItemFactory. The widgets are read into the record only on a frame after a change, so several
 * tests first change the price spinner to force that read. Copies and submits leave the subtype
 * EditorItem and do not change the registered source types. Icon names and the icon camera are
 * pure functions, tested without the editor.
 */
#include "itemeditor.h"

#include "editortest.h"
#include "editorwidgets.h"
#include "itemfactory.h"

#include <cmath>

namespace
{
namespace W = EditorWidget;
using editortest::choose;
using editortest::click;
using editortest::text;
using editortest::type;

using ItemEditorTest = editortest::TabTest<ItemEditor>;
} // namespace

TEST_F(ItemEditorTest, AtStartTheTypeCodeIsZeroAndPrintsAsAWeaponUntilAGeneralWidgetChanges)
{
    // The type box shows "Armor" before any read, but the record's type is still 0, which prints
    // as weapon. Image is printed before RenderInfo.
    EXPECT_EQ(text(W::ITEM_TYPE), "Armor");
    EXPECT_EQ(m_tab->getRecord().m_type, 0);
    const std::string xml = text(W::ITEM_XML);
    EXPECT_EQ(xml.find("<Item subtype=\"EditorItem\" type=\"weapon\""), 0u) << xml;
    EXPECT_LT(xml.find("<Image image=\"noMedia.png\" />"), xml.find("<RenderInfo name=\"EditorRenderInfo\" />")) << xml;
    // A change to a general widget makes the next frame read the type box, and the record becomes
    // armor.
    ContentEditorTab::setSpinnerValue(W::ITEM_PRICE, 12);
    frame();
    EXPECT_EQ(m_tab->getRecord().m_type, ITEM_ARMOR);
    EXPECT_NE(text(W::ITEM_XML).find("type=\"armor\""), std::string::npos);
}

TEST_F(ItemEditorTest, TheTypeAndSizeComeFromTheWordsOfTheirBoxes)
{
    struct Case
    {
        const char* typeText;
        int type;
        const char* sizeText;
        int size;
    };
    // "Wand" falls under the weapon type and "Huge" under the big size.
    for (const Case& c :
         {Case{"Ring", ITEM_RING, "Small", ITEM_SMALL}, Case{"Potion", ITEM_POTION, "Medium", ITEM_MEDIUM},
          Case{"Wand", ITEM_WEAPON, "Huge", ITEM_BIG}})
    {
        type(W::ITEM_TYPE, c.typeText);
        type(W::ITEM_SIZE, c.sizeText);
        // Adding 1 to the price makes each pass change a spinner, so the frame rereads the type
        // and size boxes.
        ContentEditorTab::setSpinnerValue(W::ITEM_PRICE, ContentEditorTab::getSpinnerValue(W::ITEM_PRICE, 0) + 1);
        frame();
        EXPECT_EQ(m_tab->getRecord().m_type, c.type) << c.typeText;
        EXPECT_EQ(m_tab->getRecord().m_size, c.size) << c.sizeText;
    }
}

TEST_F(ItemEditorTest, AMaximumBelowItsMinimumIsRaisedToIt)
{
    ContentEditorTab::setSpinnerValue(W::ITEM_ENCHANT_MIN, 5);
    ContentEditorTab::setSpinnerValue(W::ITEM_ENCHANT_MAX, 2);
    frame();
    // A maximum of 2 under a minimum of 5 is raised to 5, in both the record and the spinner.
    EXPECT_FLOAT_EQ(m_tab->getRecord().m_maxEnchant, 5.0f);
    EXPECT_DOUBLE_EQ(ContentEditorTab::getSpinnerValue(W::ITEM_ENCHANT_MAX, 0), 5.0);

    // Each damage element likewise; the fire row is the second row and the fourth element.
    ContentEditorTab::setSpinnerValue(W::ITEM_WEAPON_MIN[1], 9);
    ContentEditorTab::setSpinnerValue(W::ITEM_WEAPON_MAX[1], 3);
    ContentEditorTab::setSpinnerValue(W::ITEM_WEAPON_CRIT, 5);
    frame();
    ASSERT_NE(m_tab->getRecord().m_weaponAttribute, nullptr);
    const Damage& damage = m_tab->getRecord().m_weaponAttribute->m_damage;
    EXPECT_FLOAT_EQ(damage.m_maxDamage[DAMAGE_FIRE], 9.0f);
    EXPECT_DOUBLE_EQ(ContentEditorTab::getSpinnerValue(W::ITEM_WEAPON_MAX[1], 0), 9.0);
    // The critical chance is entered in percent and stored as a fraction, so 5 becomes 0.05. It
    // does not appear in the printed XML.
    EXPECT_FLOAT_EQ(damage.m_critChance, 0.05f);
    EXPECT_EQ(text(W::ITEM_XML).find("crit"), std::string::npos) << text(W::ITEM_XML);
}

TEST_F(ItemEditorTest, ACopyTakesEveryFieldButTheSubtypeAndLeavesTheRegisteredType)
{
    choose(W::ITEM_COPY_BOX, "short_sword");
    click(W::ITEM_COPY_BUTTON);
    frame();
    EXPECT_EQ(m_tab->getRecord().m_subtype, ItemEditor::SUBTYPE);
    EXPECT_EQ(m_tab->getRecord().m_price, 60);
    EXPECT_EQ(text(W::ITEM_NAME), "Short sword");
    EXPECT_EQ(text(W::ITEM_TYPE), "Weapon");
    EXPECT_EQ(text(W::ITEM_SIZE), "Medium");
    EXPECT_EQ(text(W::ITEM_WEAPON_TYPE), "OneHand");
    // The copied maximum physical damage of 8 shows in the first damage row.
    EXPECT_DOUBLE_EQ(ContentEditorTab::getSpinnerValue(W::ITEM_WEAPON_MAX[0], 0), 8.0);
    // The copy leaves the registered short_sword unchanged.
    EXPECT_EQ(ItemFactory::getItemBasicData("short_sword")->m_subtype, "short_sword");
    EXPECT_NE(text(W::ITEM_XML).find("damage_max_physical=\"8\""), std::string::npos) << text(W::ITEM_XML);
}

TEST_F(ItemEditorTest, ASubmittedItemEntersTheRegistryUnderItsSubtype)
{
    // The submitted text keeps the subtype EditorItem, so the registry entry is keyed by it, and
    // the widgets are refilled from the submitted item.
    type(W::ITEM_XML, "<Item type=\"ring\" subtype=\"EditorItem\" name=\"Ring of tests\" size=\"small\">"
                      "<Image image=\"Items/ring\"/><RenderInfo name=\"EditorRenderInfo\"/><Attribute price=\"77\"/>"
                      "</Item>");
    click(W::ITEM_SUBMIT);
    frame();
    ASSERT_NE(ItemFactory::getItemBasicData("EditorItem"), nullptr);
    EXPECT_EQ(ItemFactory::getItemType("EditorItem"), ITEM_RING);
    EXPECT_EQ(m_tab->getRecord().m_price, 77);
    EXPECT_EQ(text(W::ITEM_TYPE), "Ring");
    EXPECT_DOUBLE_EQ(ContentEditorTab::getSpinnerValue(W::ITEM_PRICE, 0), 77.0);
}

TEST_F(ItemEditorTest, BeforeAPreviewNothingIsCreated)
{
    // Without a preview createItem returns nullptr, leaves the counter at 1, makes no icon, and
    // registers no numbered item.
    EXPECT_EQ(m_tab->createItem(), nullptr);
    EXPECT_EQ(m_tab->getCounter(), 1);
    EXPECT_EQ(m_tab->getIconCount(), 0u);
    EXPECT_EQ(ItemFactory::getItemBasicData("EditorItem1"), nullptr);
    EXPECT_FALSE(text(W::STATUS).empty());
}

TEST(ItemEditorNames, TheIconsAreNumberedAndFramedFromAbove)
{
    // For each n, the names follow the patterns item_tex_n, item_imageset_n and
    // item_imageset_n/item_img_n.
    for (int n : {1, 2, 17})
    {
        const ItemEditor::IconNames names = ItemEditor::iconNames(n);
        const std::string number = std::to_string(n);
        EXPECT_EQ(names.texture, "item_tex_" + number);
        EXPECT_EQ(names.guiTexture, "item_imageset_" + number);
        EXPECT_EQ(names.image, "item_imageset_" + number + "/item_img_" + number);
    }
    Ogre::Vector3 eye;
    Ogre::Vector3 target;
    // For a box 2 wide, 2 high and 1 deep, the target is the middle of its bottom face at (0,0,0),
    // and the eye sits straight above it at 2√2, about 2.83.
    ItemEditor::frameIcon(Ogre::Vector3(-1, 0, -0.5f), Ogre::Vector3(1, 2, 0.5f), eye, target);
    EXPECT_TRUE(eye.positionEquals(Ogre::Vector3(0, 2 * std::sqrt(2.0f), 0), 1e-4f)) << eye;
    EXPECT_TRUE(target.positionEquals(Ogre::Vector3(0, 0, 0), 1e-4f)) << target;
}
