/*
 * Draws the in-game overlays on the CEGUI sheet over the scene: the hovered object's name and
 * health bar, the ground items' name labels, the region's name, the floating texts and the item
 * held at the cursor. Once per frame, update runs these steps in turn and reports whether the
 * cursor image changed size; pickForPress runs the same picking for a mouse press. Picking writes
 * the hovered object and item ids into the Document's GuiState and tracks the highlighted graphic
 * object in m_highlightedObject. Item labels and floating texts are pooled in widgetregistry under
 * a prefix plus an index, made on first use and hidden when not needed.
 */
#include "gameoverlays.h"

#include "clientservices.h"
#include "creature.h"
#include "dialogue.h"
#include "document.h"
#include "dropitem.h"
#include "floatingtext.h"
#include "floatingtextplacement.h"
#include "fraction.h"
#include "gettext.h"
#include "graphicobject.h"
#include "guitext.h"
#include "item.h"
#include "itemlist.h"
#include "itemwindow.h"
#include "logger.h"
#include "markup.h"
#include "objectpicker.h"
#include "options.h"
#include "player.h"
#include "region.h"
#include "scene.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <OgreViewport.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <vector>

namespace
{
// Colour-rect property texts for CEGUI, giving one colour to each corner: top-left, top-right,
// bottom-left and bottom-right.
const char* const WHITE_TEXT = "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF";
const char* const MAGICAL_TEXT = "tl:FF8888FF tr:FF8888FF bl:FF8888FF br:FF8888FF";
const char* const LABEL_BACKGROUND = "tl:77000000 tr:77000000 bl:77000000 br:77000000";
const float LABEL_ALPHA = 0.9f;
// Sizes and positions given through relativeDim are fractions of the sheet, and setRelativeWidth
// reads them back as the scale part of a UDim.
const float LABEL_HEIGHT = 0.03f;
/// A label's width is set again only when it is off by more than this.
const float WIDTH_TOLERANCE = 0.001f;
/// Pixels around a floating text.
const float FLOATING_TEXT_MARGIN = 15.0f;
// Pool prefixes: the labels are found or made as ItemLabel0, ItemLabel1 and so on, in index order.
const char* const ITEM_LABEL = "ItemLabel";
/// CEGUI 0.8's name of centred text in a static text.
const char* const CENTRED = "CentreAligned";
const char* const FLOATING_TEXT_LABEL = "FloatingTextLabel";

// Accepts a null widget and calls CEGUI only on a change, so a call every frame sets nothing while
// the state holds.
void setVisible(CEGUI::Window* widget, bool visible)
{
    if (widget != nullptr && widget->isVisible() != visible)
        widget->setVisible(visible);
}

void setText(CEGUI::Window* widget, const std::string& text)
{
    // The text is converted before the comparison, so an unchanged text is never set again.
    const CEGUI::String value = guiString(text);
    if (widget->getText() != value)
        widget->setText(value);
}

void setProperty(CEGUI::Window* widget, const char* name, const std::string& value)
{
    const CEGUI::String text = guiString(value);
    if (widget->getProperty(name) != text)
        widget->setProperty(name, text);
}

void setRelativeWidth(CEGUI::Window* widget, float width)
{
    // Only the scale part of the width is compared; a new width also sets the height back to
    // LABEL_HEIGHT and drops any pixel offsets.
    if (std::fabs(widget->getSize().d_width.d_scale - width) > WIDTH_TOLERANCE)
        widget->setSize(CEGUI::USize(relativeDim(width), relativeDim(LABEL_HEIGHT)));
}

const char* itemColours(const Item* item)
{
    // A null item, like any rarity other than magical, gets the white text.
    return item != nullptr && item->m_rarity == ITEM_MAGICAL ? MAGICAL_TEXT : WHITE_TEXT;
}

/// A colour of eight hex digits as the four corners of a text; any other text from the
/// region gives white.
std::string cornerColours(const std::string& colour)
{
    // Exactly eight hex digits of either case are kept, as "abcdef01" would be; "red", seven
    // digits or an empty text all give white.
    const bool valid =
        colour.size() == 8 && std::all_of(colour.begin(), colour.end(), [](char c) { return std::isxdigit(c) != 0; });
    const std::string value = valid ? colour : "FFFFFFFF";
    return "tl:" + value + " tr:" + value + " bl:" + value + " br:" + value;
}

CEGUI::Window* createText(const std::string& name, CEGUI::Window* sheet)
{
    // Makes a frameless static text as a child of the sheet; the caller sets its background, size
    // and position.
    CEGUI::Window* widget = CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/StaticText", name);
    sheet->addChild(widget);
    widget->setProperty("FrameEnabled", "false");
    return widget;
}

WorldObject* localPlayer()
{
    // Null when there is no World or it has no local player; every update step then leaves its
    // widgets as they are or hides them.
    World* world = World::getWorld();
    return world == nullptr ? nullptr : world->getLocalPlayer();
}
} // namespace

// Makes the fixed widgets, all hidden and letting the mouse pass through, and adds each one to
// widgetregistry. The health bar and the object info label share the same place and size, so the
// name stands over the bar.
GameOverlays::GameOverlays(Document* document, Scene* scene, CEGUI::Window* sheet)
    : m_document(document), m_scene(scene), m_sheet(sheet)
{
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    m_healthBar =
        static_cast<CEGUI::ProgressBar*>(manager.createWindow("TaharezLook/ProgressBar", "MonsterHealthProgressBar"));
    sheet->addChild(m_healthBar);
    m_healthBar->setPosition(CEGUI::UVector2(relativeDim(0.2f), relativeDim(0.02f)));
    m_healthBar->setSize(CEGUI::USize(relativeDim(0.6f), relativeDim(0.07f)));
    m_healthBar->setWantsMultiClickEvents(false);
    m_healthBar->setMousePassThroughEnabled(true);
    m_healthBar->setProgress(1.0f);
    m_healthBar->setVisible(false);
    widgetregistry::add(m_healthBar);

    m_objectInfoLabel = createText("ObjectInfoLabel", sheet);
    m_objectInfoLabel->setPosition(CEGUI::UVector2(relativeDim(0.2f), relativeDim(0.02f)));
    m_objectInfoLabel->setSize(CEGUI::USize(relativeDim(0.6f), relativeDim(0.07f)));
    m_objectInfoLabel->setProperty("BackgroundEnabled", "false");
    m_objectInfoLabel->setProperty("HorzFormatting", CENTRED);
    m_objectInfoLabel->setAlpha(1.0f);
    m_objectInfoLabel->setMousePassThroughEnabled(true);
    m_objectInfoLabel->setVisible(false);
    widgetregistry::add(m_objectInfoLabel);

    m_itemInfoLabel = createText("ItemInfoLabel", sheet);
    m_itemInfoLabel->setPosition(CEGUI::UVector2(relativeDim(0.2f), relativeDim(0.02f)));
    m_itemInfoLabel->setSize(CEGUI::USize(relativeDim(0.08f), relativeDim(LABEL_HEIGHT)));
    m_itemInfoLabel->setProperty("BackgroundEnabled", "true");
    m_itemInfoLabel->setProperty("BackgroundColours", LABEL_BACKGROUND);
    m_itemInfoLabel->setText("");
    m_itemInfoLabel->setVisible(false);
    m_itemInfoLabel->setAlpha(LABEL_ALPHA);
    m_itemInfoLabel->setMousePassThroughEnabled(true);
    widgetregistry::add(m_itemInfoLabel);

    m_regionInfoLabel = createText("RegionInfoLabel", sheet);
    m_regionInfoLabel->setPosition(CEGUI::UVector2(relativeDim(0.25f), relativeDim(0.05f)));
    m_regionInfoLabel->setSize(CEGUI::USize(relativeDim(0.5f), relativeDim(0.06f)));
    m_regionInfoLabel->setProperty("BackgroundEnabled", "false");
    m_regionInfoLabel->setProperty("HorzFormatting", CENTRED);
    m_regionInfoLabel->setVisible(false);
    m_regionInfoLabel->setAlwaysOnTop(true);
    m_regionInfoLabel->setMousePassThroughEnabled(true);
    m_regionInfoLabel->setID(0);
    widgetregistry::add(m_regionInfoLabel);

    m_cursorItemImage = manager.createWindow("TaharezLook/StaticImage", "CursorItemImage");
    sheet->addChild(m_cursorItemImage);
    m_cursorItemImage->setPosition(CEGUI::UVector2(relativeDim(0.05f), relativeDim(0.05f)));
    m_cursorItemImage->setSize(CEGUI::USize(relativeDim(0.04f), relativeDim(0.06f)));
    m_cursorItemImage->setProperty("FrameEnabled", "false");
    m_cursorItemImage->setProperty("BackgroundEnabled", "false");
    m_cursorItemImage->setProperty("Image", "TaharezLook/CloseButtonNormal");
    m_cursorItemImage->setVisible(false);
    m_cursorItemImage->setAlwaysOnTop(true);
    m_cursorItemImage->setMousePassThroughEnabled(true);
    // The image's ID holds the size code that updateCursorItemImage applied last, and starts at 0.
    m_cursorItemImage->setID(0);
    widgetregistry::add(m_cursorItemImage);
}

bool GameOverlays::update(float mouseX, float mouseY, bool buttonDown, const ItemLabelLayout::GroundFrame& view,
                          float ms)
{
    // The order matters: updateItemLabels hides the item info label that updateObjectInfo may just
    // have shown while item labels are on. A CEGUI exception in any step is logged, the steps
    // after it are skipped for this frame, and false is returned.
    try
    {
        updateObjectInfo(mouseX, mouseY, buttonDown);
        updateItemLabels(view);
        updateRegionInfo(ms);
        updateFloatingText();
        return updateCursorItemImage();
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.getMessage().c_str());
    }
    return false;
}

// The text's width as a fraction of the sheet's width: a 120 px text on a 1200 px sheet gives 0.1.
// It is 0 with no font or a sheet without width.
float GameOverlays::textWidth(const CEGUI::Window* widget, const std::string& text) const
{
    const CEGUI::Font* font = widget->getFont();
    const float sheetWidth = m_sheet->getUnclippedInnerRect().get().getWidth();
    if (font == nullptr || sheetWidth <= 0.0f)
        return 0.0f;
    return font->getTextExtent(guiString(text), 1.0f) / sheetWidth;
}

void GameOverlays::updateObjectInfo(float mouseX, float mouseY, bool buttonDown)
{
    WorldObject* player = localPlayer();
    Region* region = player == nullptr ? nullptr : player->getRegion();
    // Without a region or a ready scene the picking is skipped and the hover state and labels keep
    // their last values.
    if (region == nullptr || !m_scene->isReady())
        return;
    GuiState& gui = m_document->getGuiState();
    m_pickedX = mouseX;
    // The mouse point is stored so that pickForPress can tell whether the mouse has moved since
    // the last pick.
    m_pickedY = mouseY;

    int picked = 0;
    bool scan = true;
    // During a cutscene or the player's dialogue nothing is picked: picked stays 0, so the info is
    // hidden, the hover cleared and the highlight removed.
    if (region->getCutsceneMode() || region->getDialogue(player->getDialogueId()) != nullptr)
    {
        scan = false;
    }
    else if (buttonDown)
    {
        // The attacked object stays picked, even when the mouse leaves it, while it lives.
        picked = gui.clickTarget;
        const WorldObject* target = region->getObject(gui.clickTarget);
        // With the button held the click target stays picked. If there is no target, nothing is
        // picked; a target that has left the region or is no longer active is replaced by a fresh
        // pick, and the old id goes to the picker as its last argument.
        scan = gui.clickTarget != 0 && (target == nullptr || target->getState() != GameObject::STATE_ACTIVE);
    }
    const Ogre::Viewport* viewport = m_scene->getViewport();
    // A viewport without size is skipped, which also avoids dividing by zero when the mouse is
    // turned into viewport fractions.
    if (scan && viewport->getActualWidth() > 0 && viewport->getActualHeight() > 0)
    {
        picked = ObjectPicker::pick(m_scene->getCamera(), *region, *player,
                                    mouseX / static_cast<float>(viewport->getActualWidth()),
                                    mouseY / static_cast<float>(viewport->getActualHeight()), picked);
    }

    std::string colour = "white";
    GameObject* object = picked == 0 ? nullptr : region->getGameObject(picked);
    // The player itself counts as hovered but shows no info, and picked is cleared so it is not
    // highlighted.
    if (picked == player->getId())
    {
        hideObjectInfo();
        gui.hoveredObject = picked;
        picked = 0;
    }
    else if (object == nullptr)
    {
        // Nothing, or the held target has gone from the region.
        hideObjectInfo();
        gui.hoveredObject = 0;
        gui.hoveredItem = 0;
        picked = 0;
    }
    else
    {
        // Only active world objects show their name and health. A drop item then takes the item
        // slot and clears hoveredObject, so at most one of the two ids is set for a drop.
        if (object->getBaseType() == GameObject::WORLDOBJECT && object->getState() == GameObject::STATE_ACTIVE)
        {
            gui.hoveredObject = picked;
            gui.hoveredItem = 0;
            colour = showObjectInfo(*static_cast<const WorldObject*>(object), *player);
        }
        else
        {
            setVisible(m_objectInfoLabel, false);
            setVisible(m_healthBar, false);
        }

        if (object->getBaseType() == GameObject::DROPITEM)
        {
            gui.hoveredItem = picked;
            gui.hoveredObject = 0;
            showItemInfo(*static_cast<const DropItem*>(object));
        }
        else
        {
            setVisible(m_itemInfoLabel, false);
        }
    }
    // The highlight uses the colour from showObjectInfo, which is white for anything but a hostile
    // world object; a picked value of 0 removes the highlight.
    setHighlight(picked, colour);
}

std::string GameOverlays::showObjectInfo(const WorldObject& object, const WorldObject& player)
{
    std::string text;
    // The health bar is shown only for creatures, filled to health over maximum health: 30 of 120
    // gives 0.25, and a maximum of 0 gives an empty bar. Other world objects show the label with
    // an empty text.
    if (const auto* creature = dynamic_cast<const Creature*>(&object))
    {
        setVisible(m_healthBar, true);
        const float maxHealth = creature->getBaseAttrMod().m_maxHealth;
        const float progress = maxHealth > 0.0f ? creature->getDynAttr().m_health / maxHealth : 0.0f;
        if (m_healthBar->getProgress() != progress)
            m_healthBar->setProgress(progress);
        text = escapeMarkup(creature->getName().getTranslation());
    }
    else
    {
        setVisible(m_healthBar, false);
    }
    setVisible(m_objectInfoLabel, true);
    setText(m_objectInfoLabel, text);
    // A World exists here, because the player was found through it. The returned name is used by
    // setHighlight as the start of a material name.
    if (World::getWorld()->getCreatureRelation(object.getFraction(), &player) == Fraction::HOSTILE)
        return Options::getInstance().getEhlColor();
    return "white";
}

void GameOverlays::showItemInfo(const DropItem& drop)
{
    const Item* item = drop.getItem();
    // The label is shown only while item labels are off; otherwise every drop already has its own
    // label and updateItemLabels hides this one later in the same frame.
    if (!m_document->getGuiState().showItemLabels)
        setVisible(m_itemInfoLabel, true);
    const std::string text = item == nullptr ? std::string() : escapeMarkup(item->getString());
    setText(m_itemInfoLabel, text);
    setRelativeWidth(m_itemInfoLabel, textWidth(m_itemInfoLabel, text));
    setProperty(m_itemInfoLabel, "TextColours", itemColours(item));
    const Ogre::Vector2 screen = m_scene->getProjection(drop.getPosition().m_x, drop.getPosition().m_y, 0);
    // The label stands up and to the left of the drop's projected point, by 0.03 and 0.05 of the
    // sheet, and is held at 0 at the top and left edges.
    m_itemInfoLabel->setPosition(
        CEGUI::UVector2(relativeDim(std::max(0.0f, screen.x - 0.03f)), relativeDim(std::max(0.0f, screen.y - 0.05f))));
}

void GameOverlays::pickForPress(float mouseX, float mouseY, bool buttonDown)
{
    // When the mouse has not moved and this fresh pick finds nothing, the object or item hovered
    // before is restored if it is still in the region. A press therefore still finds the target
    // the cursor rested on, even when the pick now misses it.
    GuiState& gui = m_document->getGuiState();
    const bool still = mouseX == m_pickedX && mouseY == m_pickedY;
    const int named = gui.hoveredObject;
    const int namedItem = gui.hoveredItem;
    updateObjectInfo(mouseX, mouseY, buttonDown);
    if (!still || gui.hoveredObject != 0 || gui.hoveredItem != 0)
        return;
    WorldObject* player = localPlayer();
    const Region* region = player == nullptr ? nullptr : player->getRegion();
    if (region == nullptr)
        return;
    if (named != 0 && region->getGameObject(named) != nullptr)
        gui.hoveredObject = named;
    else if (namedItem != 0 && region->getGameObject(namedItem) != nullptr)
        gui.hoveredItem = namedItem;
}

void GameOverlays::hideObjectInfo()
{
    setVisible(m_objectInfoLabel, false);
    setVisible(m_itemInfoLabel, false);
    setVisible(m_healthBar, false);
}

void GameOverlays::setHighlight(int id, const std::string& colour)
{
    // A repeated id changes nothing; a graphic object missing from the scene is skipped on either
    // side.
    if (id == m_highlightedObject)
        return;
    const std::string material = colour + HIGHLIGHT_SUFFIX;
    if (GraphicObject* old = m_scene->getGraphicObject(m_highlightedObject))
        old->setHighlight(false, material);
    if (id != 0)
    {
        if (GraphicObject* graphicObject = m_scene->getGraphicObject(id))
            graphicObject->setHighlight(true, material);
    }
    m_highlightedObject = id;
}

CEGUI::Window* GameOverlays::getItemLabel(size_t index)
{
    // Returns the pooled label for this index, making and registering it on first use, so indices
    // must be used from 0 upwards for the hiding loops to reach every label.
    const std::string name = ITEM_LABEL + std::to_string(index);
    if (CEGUI::Window* label = widgetregistry::find(name))
        return label;
    CEGUI::Window* label = createText(name, m_sheet);
    label->setProperty("BackgroundEnabled", "true");
    label->setProperty("BackgroundColours", LABEL_BACKGROUND);
    label->setPosition(CEGUI::UVector2(relativeDim(0.2f), relativeDim(0.02f)));
    label->setSize(CEGUI::USize(relativeDim(0.0f), relativeDim(LABEL_HEIGHT)));
    label->setText("");
    label->setAlpha(LABEL_ALPHA);
    // Under the windows, also those opened before it was made, and staying there when clicked.
    label->moveToBack();
    label->setRiseOnClickEnabled(false);
    // A click takes the ground item whose id updateItemLabels stored in this label's ID.
    label->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                          CEGUI::Event::Subscriber(&GameOverlays::onItemLabelClicked, this));
    widgetregistry::add(label);
    return label;
}

bool GameOverlays::onItemLabelClicked(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    // The ID holds the drop item's id, set each frame in updateItemLabels.
    m_document->onTakeItem(static_cast<int>(mouse.window->getID()));
    return true;
}

void GameOverlays::updateItemLabels(const ItemLabelLayout::GroundFrame& view)
{
    WorldObject* player = localPlayer();
    Region* region = player == nullptr ? nullptr : player->getRegion();
    size_t shown = 0;
    // With item labels on, every drop in the region is measured with the item info label's font
    // and passed to the layout, which gives the labels to place. The texts are kept by id so that
    // each placed label can fetch its own.
    if (region != nullptr && m_scene->isReady() && m_document->getGuiState().showItemLabels)
    {
        setVisible(m_itemInfoLabel, false);
        std::vector<ItemLabelLayout::Item> items;
        std::map<int, std::string> texts;
        for (const auto& [id, dropItem] : region->getDropItems())
        {
            const Item* item = dropItem->getItem();
            const std::string& text = texts[id] = item == nullptr ? std::string() : escapeMarkup(item->getString());
            items.push_back({id, dropItem->getPosition(), textWidth(m_itemInfoLabel, text)});
        }
        for (const ItemLabelLayout::Label& placed : m_labelLayout.layout(view, items))
        {
            CEGUI::Window* label = getItemLabel(shown++);
            setVisible(label, true);
            setText(label, texts[placed.id]);
            setRelativeWidth(label, placed.textWidth);
            label->setID(static_cast<CEGUI::uint>(placed.id));
            // The label starts half of ItemLabelLayout::LABEL_SPACING right of the placed left
            // edge, held at 0 at the sheet's edges.
            label->setPosition(
                CEGUI::UVector2(relativeDim(std::max(0.0f, placed.left + ItemLabelLayout::LABEL_SPACING / 2)),
                                relativeDim(std::max(0.0f, placed.top))));
            setProperty(label, "TextColours", itemColours(region->getDropItemItem(placed.id)));
        }
    }
    // Hides the pooled labels from the first unused index up to the first name missing from the
    // registry. With labels off or no region, shown is 0, so all of them are hidden.
    for (size_t i = shown; CEGUI::Window* label = widgetregistry::find(ITEM_LABEL + std::to_string(i)); ++i)
        setVisible(label, false);
}

CEGUI::Window* GameOverlays::getFloatingTextLabel(size_t index, const std::string& colours)
{
    // The colours are applied only when the label is made; the caller sets them again on every
    // use.
    const std::string name = FLOATING_TEXT_LABEL + std::to_string(index);
    if (CEGUI::Window* label = widgetregistry::find(name))
        return label;
    CEGUI::Window* label = createText(name, m_sheet);
    label->setProperty("BackgroundEnabled", "false");
    label->setText("");
    label->setAlpha(LABEL_ALPHA);
    label->setFont("DejaVuSerif-12");
    label->setProperty("TextColours", colours);
    label->setMousePassThroughEnabled(true);
    widgetregistry::add(label);
    return label;
}

void GameOverlays::updateFloatingText()
{
    WorldObject* player = localPlayer();
    Region* region = player == nullptr ? nullptr : player->getRegion();
    size_t shown = 0;
    if (region != nullptr && m_scene->isReady())
    {
        const CEGUI::Sizef sheet = m_sheet->getPixelSize();
        std::vector<CEGUI::Window*> labels;
        std::vector<FloatingTextPlacement::Box> boxes;
        // Newest first: it keeps its place and older texts stack above it.
        const auto& texts = region->getFloatingTexts();
        // Each text is projected, placed and faded by FloatingTextPlacement, and texts off the
        // screen take no label, so the pool indices stay packed. The sizes and boxes are in
        // pixels, and separate then moves the boxes apart before the labels are positioned.
        for (auto entry = texts.rbegin(); entry != texts.rend(); ++entry)
        {
            const FloatingText* text = entry->second.get();
            const Ogre::Vector2 screen = m_scene->getProjection(text->m_position.m_x, text->m_position.m_y, 1.0f);
            const FloatingTextPlacement place =
                FloatingTextPlacement::place(screen.x, screen.y, text->m_time, text->m_maxTime, text->m_rise);
            if (!place.visible)
                continue;
            const std::string colours = cornerColours(text->m_colour);
            CEGUI::Window* label = getFloatingTextLabel(shown++, colours);
            setProperty(label, "TextColours", colours);
            const std::string content = escapeMarkup(text->m_text.getTranslation());
            setText(label, content);
            // The small size uses the 12-point font and every other size the 16-point one; the
            // font is set only when it differs.
            const char* fontName = text->m_size == FloatingText::SMALL ? "DejaVuSerif-12" : "DejaVuSerif-16";
            const CEGUI::Font* font = label->getFont();
            if (font == nullptr || font->getName() != fontName)
            {
                label->setFont(fontName);
                font = label->getFont();
            }
            // The box is 15 px larger than the text in each direction, and only this margin
            // remains without a font.
            float width = FLOATING_TEXT_MARGIN;
            float height = FLOATING_TEXT_MARGIN;
            if (font != nullptr)
            {
                width += font->getTextExtent(guiString(content), 1.0f);
                height += font->getFontHeight();
            }
            label->setSize(CEGUI::USize(CEGUI::UDim(0, width), CEGUI::UDim(0, height)));
            if (label->getAlpha() != place.alpha)
                label->setAlpha(place.alpha);
            labels.push_back(label);
            // The box is centred on the point and stands on it: at x 0.5 on a 1000 px sheet, a 115
            // px wide box has its left edge at 442.5.
            boxes.push_back({place.x * sheet.d_width - width / 2.0f, place.y * sheet.d_height - height, width, height});
        }
        FloatingTextPlacement::separate(boxes);
        for (size_t i = 0; i < labels.size(); ++i)
        {
            labels[i]->setPosition(CEGUI::UVector2(CEGUI::UDim(0, boxes[i].left), CEGUI::UDim(0, boxes[i].top)));
            setVisible(labels[i], true);
        }
    }
    for (size_t i = shown; CEGUI::Window* label = widgetregistry::find(FLOATING_TEXT_LABEL + std::to_string(i)); ++i)
        setVisible(label, false);
}

bool GameOverlays::updateCursorItemImage()
{
    const auto* player = dynamic_cast<const Creature*>(localPlayer());
    // The item is the one held in the player's cursor slot of the equipment; true is returned only
    // when the image's size changes.
    const Item* item = player == nullptr ? nullptr : player->getEquipement()->getItem(Equipement::CURSOR_ITEM);
    if (item == nullptr)
    {
        setVisible(m_cursorItemImage, false);
        return false;
    }
    setVisible(m_cursorItemImage, true);
    // The item's own picture; the table is consulted first, the GUI's images only on a change.
    const CEGUI::String& shown = m_cursorItemImage->getProperty("Image");
    // The image is set only when the shown one is neither the item's table image nor the one
    // getShownItemImage gives.
    if (shown != CEGUI::String(ItemWindow::getItemImage(item->m_subtype)))
    {
        const std::string image = ItemWindow::getShownItemImage(item->m_subtype);
        if (shown != CEGUI::String(image))
            m_cursorItemImage->setProperty("Image", image);
    }
    const auto sizeCode = static_cast<CEGUI::uint>(item->m_size);
    // The size code of the last applied size is stored in the ID, so an unchanged size returns
    // false. A code of 3 or more leaves the size as it is but is still stored and returns true.
    if (sizeCode == m_cursorItemImage->getID())
        return false;
    // Big, medium and small items; any other code keeps the size.
    const float sizes[][2] = {{0.06f, 0.075f}, {0.045f, 0.06f}, {0.033f, 0.043f}};
    if (sizeCode < 3)
        m_cursorItemImage->setSize(CEGUI::USize(relativeDim(sizes[sizeCode][0]), relativeDim(sizes[sizeCode][1])));
    m_cursorItemImage->setID(sizeCode);
    return true;
}

void GameOverlays::updateRegionInfo(float ms)
{
    WorldObject* player = localPlayer();
    Region* region = player == nullptr ? nullptr : player->getRegion();
    if (region == nullptr)
        return;
    // Stopped, the music picks a track of the new region.
    if (m_regionName.update(player->getId(), region->getId(), ms))
        ClientServices::get().stopMusic();
    // The label's visibility comes from m_regionName, which is told whether the minimap is shown.
    // Nothing changes while the visibility holds, and the translated name is set only when the
    // label appears.
    const bool visible = m_regionName.isShown((m_document->getGuiState().shownWindows & SHOW_MINIMAP) != 0);
    if (visible == m_regionInfoLabel->isVisible())
        return;
    m_regionInfoLabel->setVisible(visible);
    if (visible)
        setText(m_regionInfoLabel, escapeMarkup(Gettext::translate(region->getName(), "velmora")));
}
