#ifndef VELMORA_SAVEGAMELIST_H
#define VELMORA_SAVEGAMELIST_H

#include "window.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// The start menu's list of the savegames in the save folder: per row the hero's
/// name, level and class, its portrait and a delete button; below the rows the
/// button that opens the character creation. A row keeps the file it was read
/// from: selecting and deleting use that file, never the name inside it.
///
/// The list scrolls (scroll bar and mouse wheel). Only the rows in view have
/// widgets: the i-th row from the top of the view is made of the widgets named
/// with i in front, and only the portraits of rows in view are read.
class SavegameList : public Window
{
public:
    /// Rows are this many pixels apart.
    static constexpr float ROW_GAP = 2;
    /// The longest side of a portrait that is shown; the game writes them 256 x 256.
    static constexpr std::uint32_t MAX_PORTRAIT_SIDE = 1024;
    /// Portraits kept in the GUI at most; those of rows out of view longest go first.
    static constexpr size_t MAX_LOADED_PORTRAITS = 32;
    /// Width of the scroll bar in pixels.
    static constexpr float SCROLLBAR_WIDTH = 14;

    explicit SavegameList(Document* document);

    /// Reads the save folder again, one row per text savegame by file name, and fills the rows in view.
    void update() override;
    void updateTranslation() override;
    /// Selects the savegame that the options name and scrolls its row into view.
    void selectDefaultSavegame();
    /// Rows in view whose portrait changed on disk show the new one (the scene saves portraits as it
    /// draws them); one look at the file per row in view.
    void updatePortraits();

    bool onNewCharButton(const CEGUI::EventArgs& args);
    /// A row clicked: its savegame becomes the selected one.
    bool onItemClicked(const CEGUI::EventArgs& args);
    /// A row's delete button: selects the row and asks the question "DeleteChar".
    bool onDeleteButton(const CEGUI::EventArgs& args);
    /// Deletes the savegame asked about with its portrait.
    bool onDeleteYes(const CEGUI::EventArgs& args);
    bool onDeleteNo(const CEGUI::EventArgs& args);

    /// Savegames the last refresh listed.
    int getRowCount() const { return static_cast<int>(m_rows.size()); }
    /// The file of a listed row; "" for another row.
    std::string getRowFile(int row) const;
    /// The number in front of the widgets that show the row; -1 while the row is out of view.
    int getShownIndex(int row) const;
    /// Scrolls as little as needed to bring the row into view.
    void scrollToRow(int row);
    /// Pixels of the list scrolled out of view at the top.
    float getScrollPosition() const { return m_scroll; }
    /// Portraits whose pictures the GUI holds.
    size_t getLoadedPortraitCount() const;

private:
    /// What a row shows of its savegame.
    struct Row
    {
        std::string file;
        /// The hero's name, or the file's name when the header is cut short.
        std::string name;
        /// Class and level; only when the header is whole.
        bool complete = false;
        std::string playerClass;
        int level = 0;
        /// The portrait's path checked against the folder; found the first time the row shows.
        bool portraitResolved = false;
        std::string portraitPath;
    };
    /// A portrait file read into the GUI or refused.
    struct Portrait
    {
        /// The modification time of the version read, shown or not.
        long long time = 0;
        bool loaded = false;
        /// When a row in view last showed it.
        std::uint64_t lastUse = 0;
    };

    /// The widgets of the index-th row in view, made on first need.
    CEGUI::Window* getShownRow(size_t index);
    /// Places the rows in view, the button and the scroll bar for the scroll position and fills them.
    void layout();
    /// Shows the row's savegame in the widgets of the index-th row in view.
    void fillShownRow(size_t index, Row& row);
    /// The image of the row's portrait, loaded when it is new or changed on disk; "" without one.
    std::string getPortraitImage(Row& row);
    /// Reads the portrait file into the GUI as the image; false (with a Warning) when it is refused.
    bool loadPortrait(const std::string& portrait, const std::string& path, const std::string& image);
    /// Lets go of loaded portraits beyond the limit that no row in view shows.
    void dropUnusedPortraits();
    /// Forgets the loaded picture of a portrait file.
    void dropPortrait(const std::string& portraitFile);
    /// Selects the savegame of the row that holds the widget (the row itself or one of its
    /// children); the row's file, "" when the widget is in no filled row.
    std::string selectRowOf(const CEGUI::Window* widget);
    /// The selected savegame's row stands out.
    void markSelectedRow();
    bool onScrolled(const CEGUI::EventArgs& args);
    bool onMouseWheel(const CEGUI::EventArgs& args);
    /// Pixels from one row to the next.
    float rowStep() const;
    static void hideQuestion();

    std::vector<Row> m_rows;
    /// The widgets of the rows in view, from the top, and the row each shows (-1 none).
    std::vector<CEGUI::Window*> m_shownRows;
    std::vector<int> m_shownRowOf;
    CEGUI::Window* m_scrollbar = nullptr;
    float m_scroll = 0;
    float m_rowHeight = 0;
    bool m_layingOut = false;
    /// The savegame selected at the last refresh: a new selection is scrolled into view.
    std::string m_selectedAtUpdate;
    /// The savegame the question "DeleteChar" asks about.
    std::string m_deleteFile;
    std::map<std::string, Portrait> m_portraits;
    std::uint64_t m_useCount = 0;
};

#endif
