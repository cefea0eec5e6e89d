#ifndef VELMORA_SAVEGAMELIST_H
#define VELMORA_SAVEGAMELIST_H

#include "window.h"

#include <map>
#include <string>
#include <vector>

/// The start menu's list of the savegames in the save folder: per row the hero's
/// name, level and class, its portrait and a delete button; below the rows the
/// button that opens the character creation. A row keeps the file it was read
/// from: selecting and deleting use that file, never the name inside it.
class SavegameList : public Window
{
public:
    /// Rows are this many pixels apart.
    static constexpr float ROW_GAP = 2;

    explicit SavegameList(Document* document);

    /// Reads the save folder again and fills the rows by file name, one per text savegame.
    void update() override;
    void updateTranslation() override;
    /// Selects the savegame that the options name.
    void selectDefaultSavegame();
    /// Rows whose portrait changed on disk show the new one (the scene saves portraits as it draws them).
    void updatePortraits();

    bool onNewCharButton(const CEGUI::EventArgs& args);
    /// A row clicked: its savegame becomes the selected one.
    bool onItemClicked(const CEGUI::EventArgs& args);
    /// A row's delete button: selects the row and asks the question "DeleteChar".
    bool onDeleteButton(const CEGUI::EventArgs& args);
    /// Deletes the savegame asked about with its portrait.
    bool onDeleteYes(const CEGUI::EventArgs& args);
    bool onDeleteNo(const CEGUI::EventArgs& args);

    /// Rows the last refresh filled.
    int getRowCount() const { return static_cast<int>(m_rowFiles.size()); }
    /// The file a filled row shows; "" for another row.
    std::string getRowFile(int row) const;

private:
    /// The row widget of the index, made on first need.
    CEGUI::Window* getRow(int index);
    /// Fills the row from the savegame's header; false when the file is no text savegame.
    bool fillRow(int index, const std::string& file);
    /// The image of the savegame's portrait, loaded when it is new or changed on disk; "" without one.
    std::string getPortraitImage(const std::string& saveFile);
    /// Forgets the loaded picture of a portrait file.
    void dropPortrait(const std::string& portraitFile);
    /// Selects the savegame of the row that holds the widget (the row itself or one of its
    /// children); the row's file, "" when the widget is in no filled row.
    std::string selectRowOf(const CEGUI::Window* widget);
    /// The selected savegame's row stands out.
    void markSelectedRow();
    static void hideQuestion();

    /// The file of each filled row.
    std::vector<std::string> m_rowFiles;
    int m_createdRows = 0;
    /// The savegame the question "DeleteChar" asks about.
    std::string m_deleteFile;
    /// The modification time of each portrait file when it was read, shown or not.
    std::map<std::string, long long> m_portraitTimes;
};

#endif
