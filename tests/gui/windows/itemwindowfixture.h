/*
 * Builds a single-player game for item window tests. SetUp makes a CEGUI root sheet and a tooltip
 * manager, installs a sound recorder, creates the world with one 16 by 16 region, and loads three
 * abilities. It then registers every item kind with its picture and render-info mapping, parses
 * the render infos, and places a local warrior at 8, 8. TearDown undoes this in layers: tooltips,
 * widgets, world, the factories and registries, the item pictures and the images it defined, and
 * finally the sound hook. Helpers let tests make and equip items, fire CEGUI events straight at
 * widgets, and read back tooltip texts and played sounds.
 */
#ifndef VELMORA_ITEMWINDOWFIXTURE_H
#define VELMORA_ITEMWINDOWFIXTURE_H

// The item windows on the NullRenderer over a single-player World: a warrior
// standing in one region, a few item types with pictures and drop sounds, a
// recording sound stub, the game screen and its tooltip manager.

#include "action.h"
#include "clientservices.h"
#include "dialogue.h"
#include "document.h"
#include "eventsystem.h"
#include "guitext.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "itemwindow.h"
#include "npcdata.h"
#include "objectfactory.h"
#include "player.h"
#include "region.h"
#include "renderinforegistry.h"
#include "tooltip.h"
#include "tooltipmanager.h"
#include "widgetregistry.h"
#include "world.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

namespace itemwindowtest
{
/// Remembers every sound the windows play.
class RecordingSounds : public ClientServices
{
public:
    // Appends the name, with "@position" added whenever a position is passed, so a test can tell a
    // sound played at a place from one played without. The volume is ignored.
    void playSound(const std::string& name, float /*volume*/, const Vector* position) override
    {
        played.push_back(position == nullptr ? name : name + "@position");
    }

    // Kept in play order and handed out by reference through sounds().
    std::vector<std::string> played;
};

/// Subtype, type, size, price, picture ("" none) and render info of the test's item types.
struct ItemKind
{
    const char* subtype;
    int type;
    int size;
    int price;
    const char* image;
    const char* renderInfo;
};

// SetUp registers each entry. Only great_axe becomes two-handed and only heal_potion gets a use-up
// effect. mage_robe alone requires "mage", a tag the warrior lacks, since his only tag is
// "warrior". plain_stone has an empty picture, so no item image is registered for it.
const ItemKind ITEM_KINDS[] = {
    {"short_sword", ITEM_WEAPON, ITEM_MEDIUM, 60, "Items/short_sword", "sword"},
    {"great_axe", ITEM_WEAPON, ITEM_BIG, 300, "Items/great_axe", "sword"},
    {"wooden_shield", ITEM_SHIELD, ITEM_MEDIUM, 40, "Items/wooden_shield", "shield"},
    {"leather_armor", ITEM_ARMOR, ITEM_BIG, 50, "Items/leather_armor", "shield"},
    {"mage_robe", ITEM_ARMOR, ITEM_BIG, 90, "Items/mage_robe", "shield"},
    {"copper_ring", ITEM_RING, ITEM_SMALL, 80, "Items/copper_ring", "ring"},
    {"heal_potion", ITEM_POTION, ITEM_SMALL, 20, "Items/heal_potion", "potion"},
    {"plain_stone", ITEM_AMULET, ITEM_SMALL, 5, "", "ring"},
};

/// Render infos: swords and shields drop with "metal_drop", potions with "glass_drop", rings silently.
const char* const RENDER_INFOS[][2] = {
    {"sword", "<RenderInfo><Action name=\"drop\"><Sound name=\"metal_drop\"/></Action></RenderInfo>"},
    {"shield", "<RenderInfo><Action name=\"drop\"><Sound name=\"metal_drop\"/></Action></RenderInfo>"},
    {"potion", "<RenderInfo><Action name=\"drop\"><Sound name=\"glass_drop\"/></Action></RenderInfo>"},
    {"ring", "<RenderInfo/>"},
};

class ItemWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
        // The sheet is registered under GameScreen and made the context's root, so windows added
        // under it belong to the drawn tree.
        m_sheet = manager.createWindow("DefaultWindow", "GameScreen");
        widgetregistry::add(m_sheet);
        context().setRootWindow(m_sheet);
        m_tooltips = std::make_unique<TooltipManager>();
        m_tooltips->setFadeInTime(200);
        m_tooltips->setFadeOutTime(200);
        m_sounds = new RecordingSounds();
        // Every playSound made by the code under test now lands in m_sounds. TearDown installs
        // nullptr to unhook it.
        ClientServices::install(m_sounds);

        EventSystem::init();
        Player::registerCreator();
        World::createWorld(true, 0, true, 1);
        m_region = new Region(16, 16, 1, "testregion");
        // The world holds the region through the unique_ptr, and m_region is only an observer of
        // it.
        World::getWorld()->insertRegion(1, std::unique_ptr<Region>(m_region));
        // Loaded before the warrior data that names them: attack as melee, fire_ball as ranged
        // with timer 1 set to 4000, and war_cry on self.
        addAbility("<Ability type=\"attack\" target_type=\"melee\" time=\"1000\"/>");
        addAbility("<Ability type=\"fire_ball\" target_type=\"ranged\" time=\"800\" timer_nr=\"1\" "
                   "timer_value=\"4000\"/>");
        addAbility("<Ability type=\"war_cry\" target_type=\"self\" time=\"500\"/>");

        for (const ItemKind& kind : ITEM_KINDS)
        {
            // Each kind gets fresh ItemBasicData handed to ItemFactory. Weapons always get a
            // WeaponAttribute, and potions get a use-up effect with m_dhealth 30.
            auto* data = new ItemBasicData();
            data->m_subtype = kind.subtype;
            data->m_name = kind.subtype;
            data->m_type = kind.type;
            data->m_size = kind.size;
            data->m_price = kind.price;
            if (kind.type == ITEM_WEAPON)
            {
                data->m_weaponAttribute = std::make_unique<WeaponAttribute>();
                data->m_weaponAttribute->m_twoHanded = std::string(kind.subtype) == "great_axe";
            }
            if (kind.type == ITEM_POTION)
            {
                data->m_useupEffect = std::make_unique<DynAttributesMod>();
                data->m_useupEffect->m_dhealth = 30;
            }
            if (std::string(kind.subtype) == "mage_robe")
                data->m_charRequirement = "mage";
            ItemFactory::registerItem(kind.type, kind.subtype, data);
            // An empty picture string skips both the item image and the CEGUI image.
            if (*kind.image != '\0')
            {
                ItemWindow::registerItemImage(kind.subtype, kind.image);
                defineImage(kind.image);
            }
            // Maps the subtype to a render info by name. The infos themselves are parsed in the
            // loop below, so the two meet by name alone.
            RenderInfoRegistry::registerGraphicMapping(kind.subtype, kind.renderInfo);
        }
        // Each XML string is parsed into a new RenderInfo registered under its name. "ring" has no
        // drop action, so copper_ring and plain_stone, both mapped to it, drop without a sound.
        for (const auto& [name, xml] : RENDER_INFOS)
        {
            TiXmlDocument doc;
            doc.Parse(xml);
            auto info = std::make_unique<RenderInfo>();
            RenderInfoRegistry::loadRenderInfo(doc.RootElement(), info.get());
            RenderInfoRegistry::registerRenderInfo(name, std::move(info), false);
        }

        auto* warrior = new PlayerBasicData();
        warrior->m_subtype = "warrior";
        warrior->m_basicAbility = "attack";
        warrior->m_baseAttributes.m_maxHealth = 120;
        // Indexing adds a default entry, so the warrior has fire_ball and war_cry among his
        // abilities without anything being set in them.
        warrior->m_baseAttributes.m_abilities["fire_ball"];
        warrior->m_baseAttributes.m_abilities["war_cry"];
        warrior->m_itemRequirementTags = {"warrior"};
        LearnableAbility attack;
        attack.m_type = "attack";
        attack.m_image = "skills/Attack";
        // Slot 0 holds attack with its picture, and slot 1 holds fire_ball with id 1 and no
        // picture set. Both skills/ images are defined just below.
        warrior->m_learnableAbilities[0] = attack;
        LearnableAbility fireBall;
        fireBall.m_type = "fire_ball";
        fireBall.m_id = 1;
        warrior->m_learnableAbilities[1] = fireBall;
        ObjectFactory::registerPlayer("warrior", warrior);
        defineImage("skills/Attack");
        defineImage("skills/fire_ball");

        // Placed at 8, 8, the middle of the 16 by 16 region. The world then holds the player
        // through the unique_ptr, and he becomes the local player.
        m_player = new Player(World::newObjectId(), "warrior");
        EXPECT_TRUE(m_region->insertObject(m_player, 8, 8));
        World::getWorld()->insertPlayer(std::unique_ptr<Player>(m_player), World::LOCAL_SLOT);
        World::getWorld()->setLocalPlayer(m_player);
        m_document.setGameState(GAME_STATE_RUNNING);
    }

    void TearDown() override
    {
        // The tooltip manager is reset before the widgets go, while the tooltip widgets it holds
        // still exist.
        m_tooltips.reset();
        destroyAllWidgets();
        World::deleteWorld();
        Player::unregisterCreator();
        ObjectFactory::reset();
        ItemFactory::cleanup();
        Action::clearAbilityData();
        Dialogue::cleanupNPCData();
        EventSystem::cleanup();
        RenderInfoRegistry::clearRenderInfos();
        RenderInfoRegistry::clearGraphicMappings();
        for (const ItemKind& kind : ITEM_KINDS)
            ItemWindow::removeItemImage(kind.subtype);
        // Only images this fixture created are destroyed, so images defined elsewhere survive.
        for (const std::string& image : m_images)
            CEGUI::ImageManager::getSingleton().destroy(image);
        ClientServices::install(nullptr);
    }

    static CEGUI::GUIContext& context() { return CEGUI::System::getSingleton().getDefaultGUIContext(); }

    static void addAbility(const std::string& xml)
    {
        TiXmlDocument doc;
        doc.Parse(xml.c_str());
        Action::loadAbility(doc.RootElement());
    }

    /// An image of that name for the test; gone after it.
    void defineImage(const std::string& name)
    {
        // An image that is already defined is neither created again nor listed, so TearDown never
        // destroys an image this fixture did not create.
        if (CEGUI::ImageManager::getSingleton().isDefined(name))
            return;
        CEGUI::ImageManager::getSingleton().create("BasicImage", name);
        m_images.push_back(name);
    }

    /// A new item of a registered subtype, owned by the caller.
    static Item* makeItem(const std::string& subtype)
    {
        // The type is looked up from the subtype, so the subtype must be one that SetUp
        // registered.
        return ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype, 0, 0, 0);
    }

    /// Puts a new item of the subtype at the player's place; the item.
    Item* give(const std::string& subtype, int position)
    {
        Item* item = makeItem(subtype);
        Item* held = item;
        // After the swap, held is what the call hands back in exchange, and it is deleted.
        // Deleting a null pointer does nothing. The returned pointer is the item that was put in.
        m_player->getEquipement()->swapItem(held, position);
        delete held;
        return item;
    }

    /// Sends a mouse button down to the widget as CEGUI does.
    static void press(CEGUI::Window* widget, CEGUI::MouseButton button)
    {
        // Only the button is set, and the cursor position in the args stays at its default.
        CEGUI::MouseEventArgs args(widget);
        args.button = button;
        widget->fireEvent(CEGUI::Window::EventMouseButtonDown, args);
    }

    static void click(const std::string& button)
    {
        // Fires Clicked straight at the button, without any mouse injection.
        CEGUI::WindowEventArgs args(widgetregistry::get(button));
        widgetregistry::get(button)->fireEvent(CEGUI::PushButton::EventClicked, args);
    }

    static void enter(CEGUI::Window* widget)
    {
        CEGUI::WindowEventArgs args(widget);
        // Sends only the enter event; no matching leave follows.
        widget->fireEvent(CEGUI::Window::EventMouseEntersArea, args);
    }

    static std::string property(const std::string& widget, const char* name)
    {
        return widgetregistry::get(widget)->getProperty(name).c_str();
    }

    /// The texts of the tooltips in the order they were made, markup removed.
    std::vector<std::string> tooltipTexts() const
    {
        std::vector<std::string> texts;
        // Tooltips are named Tooltip__0, Tooltip__1 and so on. The loop stops at the first missing
        // index, so a gap hides every later tooltip.
        for (int i = 0; const Tooltip* tooltip = m_tooltips->getTooltip("Tooltip__" + std::to_string(i)); ++i)
            texts.push_back(stripColourMarkup(std::string(tooltip->getWidget()->getText().c_str())));
        return texts;
    }

    std::vector<std::string>& sounds() { return m_sounds->played; }

    Document m_document;
    CEGUI::Window* m_sheet = nullptr;
    std::unique_ptr<TooltipManager> m_tooltips;
    RecordingSounds* m_sounds = nullptr;
    Region* m_region = nullptr;
    Player* m_player = nullptr;
    std::vector<std::string> m_images;
};
} // namespace itemwindowtest

#endif
