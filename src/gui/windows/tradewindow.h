#ifndef VELMORA_TRADEWINDOW_H
#define VELMORA_TRADEWINDOW_H

#include "itemwindow.h"

#include <vector>

class Equipement;

/// The goods of the local player's trade partner (the player's own stash when it
/// trades with itself) in three grids by item size, each with pages. Layout
/// "TradeWindow.layout"; the window makes the slots.
class TradeWindow : public ItemWindow
{
public:
    /// One grid: its slots' name prefix, rows and columns, first window ID and page buttons.
    struct Grid
    {
        const char* name;
        int rows;
        int columns;
        int firstId;
        const char* previousButton;
        const char* nextButton;
        float x;
        float y;
        float columnStep;
        float rowStep;
        float width;
        float height;

        int pageSize() const { return rows * columns; }
    };
    /// Big, medium and small items.
    static const Grid GRIDS[3];

    explicit TradeWindow(Document* document);
    void update() override;
    void updateTranslation() override;

    /// Back to the first page of every grid.
    void reset();
    int getPage(int grid) const { return m_pages[grid]; }

    /// The position in the goods that a slot of that window ID shows on the current pages.
    int getSlotPosition(int id) const;

    bool onSlotMouseButtonPressed(const CEGUI::EventArgs& args);
    bool onSlotMouseEnter(const CEGUI::EventArgs& args);
    bool onWindowMouseButtonPressed(const CEGUI::EventArgs& args);
    bool onPageButton(const CEGUI::EventArgs& args);
    bool onCloseButton(const CEGUI::EventArgs& args);

private:
    /// The title names the trader, or says "Chest" for the player's own stash.
    void updateTitle();
    /// The partner's items, or the player's stash; null without a player, partner or items.
    Equipement* getGoods() const;
    /// The grid of a slot's window ID: 0 big, 1 medium, 2 small.
    static int gridOf(int id);

    int m_pages[3] = {0, 0, 0};
    /// The slots of each grid by their index.
    std::vector<CEGUI::Window*> m_slots[3];
    CEGUI::Window* m_pageButtons[6] = {};
};

#endif
