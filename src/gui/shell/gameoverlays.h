#ifndef VELMORA_GAMEOVERLAYS_H
#define VELMORA_GAMEOVERLAYS_H

#include "itemlabellayout.h"
#include "regionnametimer.h"

#include <CEGUI/ForwardRefs.h>
#include <OgrePrerequisites.h>

#include <string>

class Document;
class DropItem;
class Scene;
class WorldObject;

/// The game screen's texts over the 3D view while the local player is in a region: the
/// object under the mouse (found by the ObjectPicker, stored in the GuiState for the
/// click handlers, named, with its health bar, highlighted), the clickable labels of the
/// items on the ground, the floating texts of the region and the region's name after
/// entering it. Label widgets are made on demand, reused by number and never destroyed.
class GameOverlays
{
public:
    /// Material of a highlight: the colour followed by this.
    static constexpr const char* HIGHLIGHT_SUFFIX = "_highlight_alpha_nodepth";

    /// Creates "MonsterHealthProgressBar", "ObjectInfoLabel", "ItemInfoLabel",
    /// "RegionInfoLabel" and "CursorItemImage" on the sheet (CEGUI exceptions reach the
    /// caller).
    GameOverlays(Document* document, Scene* scene, CEGUI::Window* sheet);
    GameOverlays(const GameOverlays&) = delete;
    GameOverlays& operator=(const GameOverlays&) = delete;

    /// Everything below in this order, once per frame while the local player is in a
    /// region; a CEGUI exception is logged and ends the frame's overlays. True when the
    /// cursor item image must be placed on the mouse again.
    bool update(float mouseX, float mouseY, bool buttonDown, const ItemLabelLayout::GroundFrame& view, float ms);

    /// Picks the object under the mouse (pixels of the view); buttonDown: a mouse button
    /// is held, which keeps the click target picked while it lives.
    void updateObjectInfo(float mouseX, float mouseY, bool buttonDown);
    /// The picking of a press of a button at the mouse: what lies under it now. When nothing
    /// does, but the mouse stayed where the last picking found an object, that object stays
    /// the one clicked: it shows highlighted and named, and only the view moved on under the
    /// mouse (the camera follows the walking hero).
    void pickForPress(float mouseX, float mouseY, bool buttonDown);
    /// The labels of the items on the ground while the item-label key is held; view:
    /// the ground under the screen.
    void updateItemLabels(const ItemLabelLayout::GroundFrame& view);
    /// The region's name, shown for a while after entering it; ms is the frame time.
    void updateRegionInfo(float ms);
    void updateFloatingText();
    /// The picture of the item the player holds on the cursor, sized by the item's size
    /// code, which becomes the image's ID. True when the ID changed: the image must be
    /// placed on the mouse again.
    bool updateCursorItemImage();

    /// The object whose graphic object is highlighted; 0 none.
    int getHighlightedObject() const { return m_highlightedObject; }

private:
    /// A click on an item label takes the item of the label's ID.
    bool onItemLabelClicked(const CEGUI::EventArgs& args);
    CEGUI::Window* getItemLabel(size_t index);
    CEGUI::Window* getFloatingTextLabel(size_t index, const std::string& colours);
    /// Width of the text in the widget's font, in fractions of the sheet's inner width.
    float textWidth(const CEGUI::Window* widget, const std::string& text) const;
    void setHighlight(int id, const std::string& colour);
    /// Names the world object under the mouse, with the health bar of a creature; the colour
    /// of its highlight (that of the hostile ones for an enemy of the player).
    std::string showObjectInfo(const WorldObject& object, const WorldObject& player);
    /// Names the item on the ground under the mouse, over it.
    void showItemInfo(const DropItem& drop);
    /// Hides the name, the health bar and the item's name.
    void hideObjectInfo();

    Document* m_document;
    Scene* m_scene;
    CEGUI::Window* m_sheet;
    CEGUI::Window* m_objectInfoLabel = nullptr;
    CEGUI::ProgressBar* m_healthBar = nullptr;
    CEGUI::Window* m_itemInfoLabel = nullptr;
    CEGUI::Window* m_regionInfoLabel = nullptr;
    CEGUI::Window* m_cursorItemImage = nullptr;
    int m_highlightedObject = 0;
    /// Where the last picking looked, in pixels of the view; negative before the first.
    float m_pickedX = -1.0f;
    float m_pickedY = -1.0f;
    ItemLabelLayout m_labelLayout;
    RegionNameTimer m_regionName;
};

#endif
