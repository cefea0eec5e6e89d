#ifndef VELMORA_ITEMWINDOW_H
#define VELMORA_ITEMWINDOW_H

#include "window.h"

#include <map>
#include <string>

class Item;
class Player;

/// Base of the windows that show items in slots: the control panel's belt, the
/// inventory and the trade window.
///
/// A slot is a static image whose window ID is the Equipement position it shows.
/// Its state lives in the widget: the property "Image" (the item's picture, empty
/// for none), the user string "idstr" (subtype ":" id of the item shown) and the
/// property "BackgroundColours" (normal, red for an item the player cannot use or
/// pay, blue for a magical one). The class also keeps the process-wide table of
/// item pictures and builds the item tooltips that compare with what is worn.
class ItemWindow : public Window
{
public:
    /// The picture of an item subtype without one of its own.
    static constexpr const char* DEFAULT_IMAGE = "noMedia.png";
    static constexpr const char* NORMAL_BACKGROUND = "tl:FF000000 tr:FF000000 bl:FF000000 br:FF000000";
    static constexpr const char* FAILED_BACKGROUND = "tl:FFAA5555 tr:FFAA5555 bl:FFAA5555 br:FFAA5555";
    static constexpr const char* MAGICAL_BACKGROUND = "tl:FF5555AA tr:FF5555AA bl:FF5555AA br:FF5555AA";

    explicit ItemWindow(Document* document) : Window(document) {}

    /// Stores the picture of an item subtype, replacing an earlier one. The item
    /// loader calls it (through the client services) for every item with a picture.
    static void registerItemImage(const std::string& subtype, const std::string& image);
    /// Forgets the picture of a subtype.
    static void removeItemImage(const std::string& subtype);
    /// The picture of the subtype, DEFAULT_IMAGE when none is registered.
    static std::string getItemImage(const std::string& subtype);
    /// The picture that can be drawn for the subtype (drawableImage of its picture).
    static std::string getShownItemImage(const std::string& subtype);
    /// The image when the GUI knows it, else DEFAULT_IMAGE when the GUI knows that,
    /// else "": a widget is never given an image that would make CEGUI raise.
    static std::string drawableImage(const std::string& image);

    /// Shows the item (null: none) in the slot for the player; gold is what the
    /// player can pay, -1 when prices do not matter. A slot that receives another
    /// item plays that item's drop sound, at most one per refresh and none while silent.
    void updateItemWindow(CEGUI::Window* slot, const Item* item, const Player* player, int gold = -1);
    /// The tooltip of the item (nothing for null) beside those of the items it is
    /// compared with, or of the item on the cursor.
    void getItemDescription(CEGUI::Window* hovered, const Item* item, const Player* player, float priceFactor);

    /// Left button: item click on the slot's position; right button: use it.
    bool onSlotMouseButtonPressed(const CEGUI::EventArgs& args);
    /// The tooltip of the player's item at the slot's position.
    bool onSlotMouseEnter(const CEGUI::EventArgs& args);

protected:
    /// The slot's subscriptions: button down to onSlotMouseButtonPressed, button up
    /// consumed, mouse enter to onSlotMouseEnter, no double clicks.
    void subscribeSlot(CEGUI::Window* slot);
    /// An item sound was played in the current refresh; each update starts it at m_silent.
    bool m_soundPlayed = false;

private:
    static std::map<std::string, std::string>& images();
};

#endif
