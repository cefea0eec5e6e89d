/*
 * Serializes the game into one JSON object for outside test tools. It covers the document's game
 * and GUI state and the local player with its items. It adds the region's exits, locations,
 * camera, objects and drops with their screen pixels, plus the world's players, quests and party.
 * Every visible named CEGUI widget is listed with its rectangle. JsonObject and JsonArray write
 * into one shared string, opening in their constructors and closing in their destructors, so the
 * nesting follows C++ scopes. update writes the text every INTERVAL frames, or when the game state
 * or shown windows change, through a temporary file renamed over the target.
 */
#include "stateprobe.h"

#include "creature.h"
#include "document.h"
#include "dropitem.h"
#include "fraction.h"
#include "graphicobject.h"
#include "item.h"
#include "itemlist.h"
#include "logger.h"
#include "party.h"
#include "player.h"
#include "quest.h"
#include "region.h"
#include "scene.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <OgreCamera.h>
#include <OgreMatrix4.h>
#include <OgreViewport.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
/// Heights over the ground where a creature's body and an item on the ground show.
const float BODY_HEIGHT = 1.0f;
const float GROUND_HEIGHT = 0.1f;

/// Builds one JSON object: keys and values appended in order, commas put in between.
class JsonObject
{
public:
    // The brace opens here and closes when the object is destroyed, so a nested object or array
    // must leave scope before its parent writes its next key.
    explicit JsonObject(std::string& out) : m_out(out) { m_out += '{'; }
    ~JsonObject() { m_out += '}'; }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    // Writes the comma, the quoted name and the colon, then returns the string for exactly one
    // value; two adds give {"a":1,"b":true}.
    std::string& key(const char* name)
    {
        if (!m_first)
            m_out += ',';
        m_first = false;
        appendJsonString(m_out, name);
        m_out += ':';
        return m_out;
    }
    void add(const char* name, const std::string& value) { appendJsonString(key(name), value); }
    void add(const char* name, const char* value) { appendJsonString(key(name), value); }
    void add(const char* name, bool value) { key(name) += value ? "true" : "false"; }
    void add(const char* name, int value) { key(name) += std::to_string(value); }
    void add(const char* name, long value) { key(name) += std::to_string(value); }
    void add(const char* name, float value)
    {
        char buffer[32];
        // Three decimals, and 0.000 for NaN or infinity, which JSON cannot hold: 2.5 becomes
        // 2.500.
        std::snprintf(buffer, sizeof(buffer), "%.3f", std::isfinite(value) ? value : 0.0f);
        key(name) += buffer;
    }

private:
    std::string& m_out;
    bool m_first = true;
};

/// Appends the elements of a JSON array, one call per element.
class JsonArray
{
public:
    explicit JsonArray(std::string& out) : m_out(out) { m_out += '['; }
    ~JsonArray() { m_out += ']'; }
    JsonArray(const JsonArray&) = delete;
    JsonArray& operator=(const JsonArray&) = delete;

    // Each element after the first gets a leading comma; the caller appends exactly one value to
    // the returned string.
    std::string& next()
    {
        if (!m_first)
            m_out += ',';
        m_first = false;
        return m_out;
    }

private:
    std::string& m_out;
    bool m_first = true;
};

std::string text(const CEGUI::String& value)
{
    return std::string(value.c_str());
}

/// The pixel of the render window where the point shows; false when it lies behind the camera or off the view.
bool pixelOf(const Scene* scene, float x, float y, float height, int& px, int& py)
{
    if (scene == nullptr || !scene->isReady() || scene->getCamera() == nullptr || scene->getViewport() == nullptr)
        return false;
    // Game x and y become OGRE x and z, and the height becomes OGRE y, each times SCENE_SCALE.
    const Ogre::Vector3 point(x * SCENE_SCALE, height * SCENE_SCALE, y * SCENE_SCALE);
    // The frustum test rejects points behind the camera or outside the view before any projection.
    if (!scene->getCamera()->isVisible(point))
        return false;
    const Ogre::Viewport* viewport = scene->getViewport();
    const Ogre::Vector2 fraction = scene->getProjection(x, y, height);
    // The projection is a fraction of the viewport, offset by its corner and truncated: left 0,
    // width 800 and fraction 0.25 give pixel 200.
    px = viewport->getActualLeft() + static_cast<int>(fraction.x * static_cast<float>(viewport->getActualWidth()));
    py = viewport->getActualTop() + static_cast<int>(fraction.y * static_cast<float>(viewport->getActualHeight()));
    return true;
}

void addPixel(JsonObject& object, const Scene* scene, float x, float y, float height)
{
    int px = 0;
    int py = 0;
    // The pixel key is left out when the point does not show, so readers must treat it as
    // optional.
    if (pixelOf(scene, x, y, height, px, py))
    {
        std::string& out = object.key("pixel");
        out += '[' + std::to_string(px) + ',' + std::to_string(py) + ']';
    }
}

// One item as a JSON object; place is the equipment slot it was found in.
void describeItem(std::string& out, int place, const Item& item)
{
    JsonObject object(out);
    object.add("place", place);
    object.add("id", item.m_id);
    object.add("subtype", item.m_subtype);
    object.add("name", item.getName());
    object.add("type", itemTypeName(item.m_type));
    object.add("size", item.m_size);
    object.add("price", item.m_price);
    object.add("level", static_cast<int>(item.m_levelRequirement));
    object.add("rarity", item.m_rarity);
    // Damage figures appear only for items with weapon attributes.
    if (item.m_weaponAttribute)
    {
        object.add("damage_min", item.m_weaponAttribute->m_damage.getSumMinDamage());
        object.add("damage_max", item.m_weaponAttribute->m_damage.getSumMaxDamage());
    }
}

void describeItems(JsonObject& parent, const char* name, const Equipement* equipement)
{
    // The key and its array are written even without equipment, which gives an empty list.
    std::string& out = parent.key(name);
    JsonArray items(out);
    if (equipement == nullptr)
        return;
    auto add = [&](int place)
    {
        // Empty places are skipped, so the listed places have gaps.
        if (const Item* item = equipement->getItem(place))
            describeItem(items.next(), place, *item);
    };
    for (int place = Equipement::ARMOR; place <= Equipement::CURSOR_ITEM; ++place)
        add(place);
    for (int size = ITEM_BIG; size <= ITEM_SMALL; ++size)
    {
        // Inventory places are numbered by size in blocks of 1000: size 1 gives places 2000 to
        // 2000 plus getMaxIndex(1).
        const int first = (size + 1) * 1000;
        for (int place = first; place <= first + equipement->getMaxIndex(size); ++place)
            add(place);
    }
    for (int place = Equipement::EXTRA_ITEMS; place < Equipement::EXTRA_ITEMS + Equipement::NR_EXTRA_PLACES; ++place)
        add(place);
}

void describePlayer(JsonObject& parent, const Player& player, const Scene* scene)
{
    std::string& out = parent.key("player");
    JsonObject object(out);
    const Region* region = player.getRegion();
    object.add("id", player.getId());
    object.add("name", player.getOwnName().getRawText());
    object.add("class", player.getSubtype());
    object.add("state", static_cast<int>(player.getState()));
    object.add("region", region != nullptr ? region->getName() : std::string());
    object.add("region_id", static_cast<int>(player.getRegionId()));
    object.add("x", player.getPosition().m_x);
    object.add("y", player.getPosition().m_y);
    addPixel(object, scene, player.getPosition().m_x, player.getPosition().m_y, BODY_HEIGHT);
    const BaseAttributes& base = player.getBaseAttr();
    object.add("level", static_cast<int>(base.m_level));
    object.add("experience", player.getDynAttr().m_experience);
    object.add("experience_needed", base.m_experience);
    object.add("health", player.getDynAttr().m_health);
    object.add("max_health", player.getBaseAttrMod().m_maxHealth);
    object.add("strength", static_cast<int>(player.getBaseAttrMod().m_strength));
    object.add("attribute_points", static_cast<int>(player.getAttributePoints()));
    object.add("skill_points", static_cast<int>(player.getSkillPoints()));
    object.add("left_action", player.getLeftAction());
    object.add("right_action", player.getRightAction());
    object.add("action", player.getAction().m_type);
    object.add("dialogue", player.getDialogueId());
    object.add("trade_partner", player.getTradePartnerId());
    object.add("fraction", static_cast<int>(player.getFraction()));
    const Equipement* equipement = player.getEquipement();
    object.add("gold", equipement != nullptr ? equipement->getGold() : 0);
    {
        // This block closes the abilities array before describeItems writes the next key.
        std::string& list = object.key("abilities");
        JsonArray abilities(list);
        for (const auto& [name, ability] : base.m_abilities)
            appendJsonString(abilities.next(), name);
    }
    describeItems(object, "items", equipement);
}

void describeObjects(JsonObject& parent, const Region& region, const WorldObject& player, const Scene* scene)
{
    World* world = World::getWorld();
    std::string& out = parent.key("objects");
    JsonArray objects(out);
    for (const auto& [id, owned] : region.getObjects())
    {
        const WorldObject* object = owned;
        const bool creature = object->isCreature();
        // Only creatures, treasures and script objects are listed; other world objects are
        // skipped.
        if (!creature && object->getType() != "TREASURE" && object->getType() != "SCRIPTOBJECT")
            continue;
        JsonObject entry(objects.next());
        entry.add("id", id);
        entry.add("type", object->getType());
        entry.add("subtype", object->getSubtype());
        entry.add("name", object->getName().getTranslation());
        entry.add("state", static_cast<int>(object->getState()));
        entry.add("x", object->getPosition().m_x);
        entry.add("y", object->getPosition().m_y);
        // Creatures are projected at body height, treasures and script objects at 0.5.
        addPixel(entry, scene, object->getPosition().m_x, object->getPosition().m_y, creature ? BODY_HEIGHT : 0.5f);
        // Health, action and hostility appear only for creatures; hostile is false when there is
        // no World.
        if (const auto* c = dynamic_cast<const Creature*>(object))
        {
            entry.add("health", c->getDynAttr().m_health);
            entry.add("max_health", c->getBaseAttrMod().m_maxHealth);
            entry.add("action", c->getAction().m_type);
            entry.add("hostile", world != nullptr &&
                                     world->getCreatureRelation(player.getFraction(), object) == Fraction::HOSTILE);
        }
    }
}

void describeDrops(JsonObject& parent, const Region& region, const Scene* scene)
{
    std::string& out = parent.key("drops");
    JsonArray drops(out);
    for (const auto& [id, drop] : region.getDropItems())
    {
        // A drop without an item still gets an entry, with an empty subtype and gold false.
        const Item* item = drop->getItem();
        JsonObject entry(drops.next());
        entry.add("id", id);
        entry.add("subtype", item != nullptr ? item->m_subtype : std::string());
        entry.add("gold", item != nullptr && item->m_size == ITEM_GOLD);
        entry.add("x", drop->getPosition().m_x);
        entry.add("y", drop->getPosition().m_y);
        addPixel(entry, scene, drop->getPosition().m_x, drop->getPosition().m_y, GROUND_HEIGHT);
    }
}

void describeRegion(JsonObject& parent, const Region& region)
{
    std::string& out = parent.key("region");
    JsonObject entry(out);
    entry.add("name", region.getName());
    {
        // This block closes the exits array before the locations key follows.
        std::string& list = entry.key("exits");
        JsonArray exits(list);
        for (const RegionExit& exit : region.getExits())
        {
            JsonObject item(exits.next());
            item.add("name", exit.m_exitname);
            item.add("destination", exit.m_destinationRegion);
            item.add("x", exit.m_shape.m_center.m_x);
            item.add("y", exit.m_shape.m_center.m_y);
        }
    }
    std::string& list = entry.key("locations");
    JsonObject locations(list);
    for (const auto& [name, place] : region.getLocations())
    {
        // Each location name becomes a key holding an [x, y] array; std::to_string writes six
        // decimals, so 3.5 gives 3.500000.
        std::string& point = locations.key(name.c_str());
        JsonArray xy(point);
        xy.next() += std::to_string(place.m_x);
        xy.next() += std::to_string(place.m_y);
    }
}

/// The camera's projection times view matrix, rows first, and the viewport in pixels: a test
/// projects any ground point with it.
void describeCamera(JsonObject& parent, const Scene* scene)
{
    // The camera key is left out until the scene is ready.
    if (scene == nullptr || !scene->isReady() || scene->getCamera() == nullptr || scene->getViewport() == nullptr)
        return;
    const Ogre::Camera* camera = scene->getCamera();
    const Ogre::Matrix4 matrix = camera->getProjectionMatrix() * camera->getViewMatrix();
    const Ogre::Viewport* viewport = scene->getViewport();
    std::string& out = parent.key("camera");
    JsonObject entry(out);
    {
        std::string& list = entry.key("matrix");
        JsonArray values(list);
        // The 16 values go row after row with %.6g. A ground point (x, h, y) times SCENE_SCALE,
        // with w of 1, multiplied by this matrix gives clip coordinates.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                char buffer[32];
                std::snprintf(buffer, sizeof(buffer), "%.6g", static_cast<double>(matrix[row][column]));
                values.next() += buffer;
            }
    }
    entry.add("scale", SCENE_SCALE);
    std::string& list = entry.key("viewport");
    JsonArray values(list);
    // Left, top, width and height of the viewport in pixels.
    for (int value :
         {viewport->getActualLeft(), viewport->getActualTop(), viewport->getActualWidth(), viewport->getActualHeight()})
        values.next() += std::to_string(value);
}

void describeWorld(JsonObject& parent, const World& world)
{
    {
        std::string& out = parent.key("players");
        JsonArray players(out);
        // Every player of the world, in any region, with only its position and fraction.
        for (const auto& [id, object] : world.getPlayers())
        {
            JsonObject entry(players.next());
            const Region* region = object->getRegion();
            entry.add("id", id);
            entry.add("name", object->getOwnName().getRawText());
            entry.add("region", region != nullptr ? region->getName() : std::string());
            entry.add("x", object->getPosition().m_x);
            entry.add("y", object->getPosition().m_y);
            entry.add("fraction", static_cast<int>(object->getFraction()));
        }
    }
    {
        std::string& out = parent.key("quests");
        JsonArray quests(out);
        for (const auto& [table, quest] : world.getQuests())
        {
            JsonObject entry(quests.next());
            entry.add("table", table);
            entry.add("state", quest->getState());
            entry.add("description", quest->getDescription());
        }
    }
    const WorldObject* player = world.getLocalPlayer();
    Party* party = player != nullptr ? player->getParty() : nullptr;
    // The party key appears only when the local player has a party.
    if (party != nullptr)
    {
        std::string& out = parent.key("party");
        JsonObject entry(out);
        entry.add("id", party->getId());
        entry.add("leader", party->getLeader());
        // Members and candidates share one loop over pairs of name and list, each written as an
        // array of ids.
        for (const auto& [name, ids] :
             {std::make_pair("members", &party->getMembers()), std::make_pair("candidates", &party->getCandidates())})
        {
            std::string& list = entry.key(name);
            JsonArray array(list);
            for (int id : *ids)
                array.next() += std::to_string(id);
        }
    }
}

/// The rows of a list box with the pixels they cover, as far as they show.
void describeRows(JsonObject& parent, const CEGUI::Listbox& list)
{
    std::string& out = parent.key("rows");
    JsonArray rows(out);
    const CEGUI::Rectf area = list.getListRenderArea();
    const CEGUI::Vector2f origin = list.getUnclippedOuterRect().get().getPosition();
    const CEGUI::Scrollbar* scrollbar = list.getVertScrollbar();
    // Rows are laid out from the list area's top minus the scroll offset. With an area top of 100,
    // a scroll of 40 and rows of 20, row 0 sits at 60 and is hidden, and row 2 sits at 100.
    float top = origin.d_y + area.top() - (scrollbar != nullptr ? scrollbar->getScrollPosition() : 0.0f);
    for (size_t i = 0; i < list.getItemCount(); ++i)
    {
        const CEGUI::ListboxItem* item = list.getListboxItemFromIndex(i);
        const float height = item->getPixelSize().d_height;
        JsonObject row(rows.next());
        row.add("text", text(item->getText()));
        row.add("selected", item->isSelected());
        // A rect is given only for a row lying within the area, with a pixel of slack on each
        // side; hidden rows keep their text and selection.
        if (top >= origin.d_y + area.top() - 1 && top + height <= origin.d_y + area.bottom() + 1)
        {
            std::string& rect = row.key("rect");
            rect += '[' + std::to_string(static_cast<int>(origin.d_x + area.left())) + ',' +
                    std::to_string(static_cast<int>(top)) + ',' +
                    std::to_string(static_cast<int>(origin.d_x + area.right())) + ',' +
                    std::to_string(static_cast<int>(top + height)) + ']';
        }
        top += height;
    }
}

void describeWidget(JsonArray& widgets, const CEGUI::Window* window)
{
    // An invisible window hides its whole subtree, since this return comes before the child loop.
    if (!window->isVisible())
        return;
    const std::string name = text(window->getName());
    // Unnamed and __auto_ windows are not listed, but their children still are.
    if (!name.empty() && name.compare(0, 7, "__auto_") != 0)
    {
        const CEGUI::Rectf rect = window->getUnclippedOuterRect().get();
        JsonObject entry(widgets.next());
        entry.add("name", name);
        entry.add("type", text(window->getType()));
        std::string& out = entry.key("rect");
        out += '[' + std::to_string(static_cast<int>(rect.left())) + ',' +
               std::to_string(static_cast<int>(rect.top())) + ',' + std::to_string(static_cast<int>(rect.right())) +
               ',' + std::to_string(static_cast<int>(rect.bottom())) + ']';
        entry.add("text", text(window->getText()));
        entry.add("disabled", window->isEffectiveDisabled());
        // Clicks go through it to what lies below.
        entry.add("through", window->isMousePassThroughEnabled());
        if (window->isPropertyPresent("Image"))
            entry.add("image", text(window->getProperty("Image")));
        if (const auto* list = dynamic_cast<const CEGUI::Listbox*>(window))
            describeRows(entry, *list);
    }
    for (size_t i = 0; i < window->getChildCount(); ++i)
        describeWidget(widgets, window->getChildAtIdx(i));
}
} // namespace

void appendJsonString(std::string& out, const std::string& value)
{
    out += '"';
    for (char c : value)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (c == '\n')
            out += "\\n";
        else if (byte < 0x20 || byte == 0x7f)
        {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\u%04x", byte);
            out += buffer;
        }
        else
            out += c;
    }
    out += '"';
}

std::string StateProbe::fileFromEnvironment()
{
    // An unset variable gives an empty name.
    const char* file = std::getenv("VELMORA_STATE_FILE");
    return file != nullptr ? std::string(file) : std::string();
}

StateProbe::StateProbe(const std::string& file) : m_file(file)
{
    LOG_INFO("the state of every few frames goes to %s", file.c_str());
}

std::string StateProbe::describe(const Document& document, const Scene* scene, long frame)
{
    std::string out;
    describeInto(out, document, scene, frame);
    return out;
}

// Appends to out rather than replacing it.
void StateProbe::describeInto(std::string& out, const Document& document, const Scene* scene, long frame)
{
    // The root object is declared first, so it is destroyed after the widgets array and closes the
    // text last.
    JsonObject root(out);
    const GuiState& gui = document.getGuiState();
    root.add("frame", frame);
    root.add("game_state", document.getGameState());
    root.add("server", document.isServer());
    root.add("single_player", document.isSinglePlayer());
    root.add("sheet", gui.sheet);
    root.add("shown_windows", gui.shownWindows);
    root.add("hovered_object", gui.hoveredObject);
    root.add("hovered_item", gui.hoveredItem);
    root.add("hovered_ability", gui.hoveredAbility);
    root.add("save_file", document.getSaveFile());
    // The region whose scene is built, -1 while none is.
    root.add("scene_region_id", scene != nullptr ? static_cast<int>(scene->getRegionId()) : -1);

    World* world = World::getWorld();
    // Only a Player as local player is described; otherwise the player, region, camera, objects
    // and drops keys are all missing.
    const auto* player = dynamic_cast<const Player*>(world != nullptr ? world->getLocalPlayer() : nullptr);
    if (player != nullptr)
    {
        describePlayer(root, *player, scene);
        if (const Region* region = player->getRegion())
        {
            describeRegion(root, *region);
            describeCamera(root, scene);
            describeObjects(root, *region, *player, scene);
            describeDrops(root, *region, scene);
        }
    }
    if (world != nullptr)
        describeWorld(root, *world);

    // Widgets must be the last key, because its array stays open until describeInto returns.
    std::string& list = root.key("widgets");
    JsonArray widgets(list);
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    // Without a CEGUI system or root window the widgets array stays empty.
    if (system != nullptr && system->getDefaultGUIContext().getRootWindow() != nullptr)
        describeWidget(widgets, system->getDefaultGUIContext().getRootWindow());
}

void StateProbe::update(const Document& document, const Scene* scene)
{
    // m_frame counts update calls and numbers the snapshots.
    ++m_frame;
    const int state = document.getGameState();
    const int shown = document.getGuiState().shownWindows;
    // Between intervals a snapshot is written only when the game state or shown windows differ
    // from the last written ones.
    if (m_frame % INTERVAL != 0 && state == m_lastGameState && shown == m_lastShownWindows)
        return;
    m_lastGameState = state;
    m_lastShownWindows = shown;
    const std::string json = describe(document, scene, m_frame) + "\n";
    // Writing a temporary file and renaming it means the target is replaced only when the whole
    // text was written and closed.
    const std::string temp = m_file + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(json.data(), 1, json.size(), file) == json.size();
    // fclose runs whenever the file opened, even after a failed write, so the handle is released;
    // ok needs both the write and the close to succeed.
    ok = file != nullptr && std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), m_file.c_str()) != 0)
    {
        // Only the first failure is logged, as m_failed is never cleared; the temporary file is
        // removed on each failure.
        if (!m_failed)
            LOG_ERROR("could not write the state to %s", m_file.c_str());
        m_failed = true;
        std::remove(temp.c_str());
    }
}
