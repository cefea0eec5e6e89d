// The per-frame refresh of the control panel and the open inventory on CEGUI's
// NullRenderer, for a warrior with a full belt, worn items and a filled inventory.
// Most frames change nothing; one in ten changes health, gold and one belt place.
// build/bench/gui/windows_benchmarks
#include "controlpanel.h"
#include "document.h"
#include "eventsystem.h"
#include "guienvironment.h"
#include "inventory.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "objectfactory.h"
#include "player.h"
#include "region.h"
#include "renderinforegistry.h"
#include "tooltipmanager.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
// Entry i of KINDS, TYPES and SIZES together describe one item kind: subtype, image name, item
// type and size. The constructor loops over exactly six indices, so a new kind needs an entry in
// all three arrays and a larger loop bound.
const char* const KINDS[][2] = {{"sword", "Items/sword"}, {"shield", "Items/shield"}, {"potion", "Items/potion"},
                                {"ring", "Items/ring"},   {"armour", "Items/armour"}, {"cap", "Items/cap"}};
const int TYPES[] = {ITEM_WEAPON, ITEM_SHIELD, ITEM_POTION, ITEM_RING, ITEM_ARMOR, ITEM_HELMET};
const int SIZES[] = {ITEM_MEDIUM, ITEM_MEDIUM, ITEM_SMALL, ITEM_SMALL, ITEM_BIG, ITEM_MEDIUM};

/// The game screen with the two windows over a single-player World.
class ItemWindowsStage
{
public:
    // Setup order: the null GUI and the root sheet come first, because both windows are attached
    // to the sheet. Items are registered before the player is equipped, and the windows are made
    // only once the equipment is filled.
    ItemWindowsStage()
    {
        startNullGui();
        m_sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GameScreen");
        widgetregistry::add(m_sheet);
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(m_sheet);
        m_tooltips = std::make_unique<TooltipManager>();

        EventSystem::init();
        Player::registerCreator();
        World::createWorld(true, 0, true, 1);
        // The World takes ownership of the region through the unique_ptr. The raw pointer stays
        // usable until World::deleteWorld in the destructor.
        auto* region = new Region(16, 16, 1, "benchregion");
        World::getWorld()->insertRegion(1, std::unique_ptr<Region>(region));
        for (int i = 0; i < 6; ++i)
        {
            auto* data = new ItemBasicData();
            data->m_subtype = KINDS[i][0];
            data->m_type = TYPES[i];
            data->m_size = SIZES[i];
            data->m_price = 10 * (i + 1);
            ItemFactory::registerItem(TYPES[i], KINDS[i][0], data);
            ItemWindow::registerItemImage(KINDS[i][0], KINDS[i][1]);
            CEGUI::ImageManager::getSingleton().create("BasicImage", KINDS[i][1]);
            // A render info without a drop sound.
            RenderInfoRegistry::registerGraphicMapping(KINDS[i][0], "silent");
        }
        auto* warrior = new PlayerBasicData();
        warrior->m_subtype = "warrior";
        warrior->m_basicAbility = "attack";
        warrior->m_baseAttributes.m_maxHealth = 200;
        ObjectFactory::registerPlayer("warrior", warrior);
        // The player is inserted into the region and then handed to the World. m_player only
        // borrows it, and is valid until the world is deleted.
        m_player = new Player(World::newObjectId(), "warrior");
        region->insertObject(m_player, 8, 8);
        World::getWorld()->insertPlayer(std::unique_ptr<Player>(m_player), World::LOCAL_SLOT);
        World::getWorld()->setLocalPlayer(m_player);

        Equipement* items = m_player->getEquipement();
        // Each pair is a subtype and a place. Offsets pick a later slot of a group, so
        // MEDIUM_ITEMS + 3 is the fourth medium place. place makes a fresh item every time, so a
        // subtype may repeat.
        const std::pair<const char*, int> placed[] = {
            {"sword", Equipement::WEAPON},           {"shield", Equipement::SHIELD},
            {"armour", Equipement::ARMOR},           {"cap", Equipement::HELMET},
            {"ring", Equipement::RING_LEFT},         {"sword", Equipement::MEDIUM_ITEMS},
            {"cap", Equipement::MEDIUM_ITEMS + 3},   {"armour", Equipement::BIG_ITEMS + 1},
            {"ring", Equipement::SMALL_ITEMS + 7},   {"potion", Equipement::SMALL_ITEMS},
            {"potion", Equipement::SMALL_ITEMS + 1}, {"potion", Equipement::SMALL_ITEMS + 2},
        };
        for (const auto& [subtype, position] : placed)
            place(subtype, position);
        // Fills every extra place with a potion.
        for (int i = 0; i < Equipement::NR_EXTRA_PLACES; ++i)
            place("potion", Equipement::EXTRA_ITEMS + i);
        items->setGold(1234);

        m_panel = std::make_unique<ControlPanel>(&m_document);
        m_inventory = std::make_unique<Inventory>(&m_document);
        m_sheet->addChild(m_panel->getCEGUIWindow());
        m_sheet->addChild(m_inventory->getCEGUIWindow());
        // Both windows are brought up to date once, after being attached to the sheet and before
        // any frame() runs.
        m_panel->updateSilently();
        m_inventory->updateSilently();
    }

    // The explicit resets matter. Without them, the window and tooltip members would be destroyed
    // after stopNullGui, since members are destroyed only after this body ends.
    ~ItemWindowsStage()
    {
        m_panel.reset();
        m_inventory.reset();
        m_tooltips.reset();
        World::deleteWorld();
        Player::unregisterCreator();
        ObjectFactory::reset();
        ItemFactory::cleanup();
        EventSystem::cleanup();
        RenderInfoRegistry::clearGraphicMappings();
        stopNullGui();
    }

    // The pointer is deleted after the swap, so it must then hold whatever left that place.
    // Deleting a null pointer does nothing.
    void place(const std::string& subtype, int position)
    {
        Item* item = ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype, 0, 0, 0);
        m_player->getEquipement()->swapItem(item, position);
        delete item;
    }

    /// One frame of the view's refresh while the inventory is open.
    void frame()
    {
        m_panel->update();
        m_inventory->update();
    }

    Player* m_player = nullptr;
    // Both windows get this document's address. It is declared before them, so it outlives them.
    Document m_document;

private:
    // Root window of CEGUI's default context and the parent of both windows.
    CEGUI::Window* m_sheet = nullptr;
    std::unique_ptr<TooltipManager> m_tooltips;
    std::unique_ptr<ControlPanel> m_panel;
    std::unique_ptr<Inventory> m_inventory;
};

void BM_ControlPanelAndInventoryFrame(benchmark::State& state)
{
    // The stage is built once, outside the timed loop.
    ItemWindowsStage stage;
    int frame = 0;
    for (auto _ : state)
    {
        // With Arg 0 the short circuit skips the counter, so nothing changes. With Arg 1, frames
        // 10, 20, 30 and so on change state. At frame 10, health becomes 110, gold becomes 1003
        // and a ring is placed. At frame 20, a potion is placed.
        if (state.range(0) != 0 && ++frame % 10 == 0)
        {
            stage.m_player->getDynAttr().m_health = static_cast<float>(100 + frame % 50);
            stage.m_player->getEquipement()->setGold(1000 + frame % 7);
            // The new item's creation and the swap fall inside the timed loop.
            stage.place(frame % 20 == 0 ? "potion" : "ring", Equipement::EXTRA_ITEMS + 4);
        }
        stage.frame();
    }
}
// 0: nothing changes; 1: one frame in ten changes health, gold and a belt place.
BENCHMARK(BM_ControlPanelAndInventoryFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
