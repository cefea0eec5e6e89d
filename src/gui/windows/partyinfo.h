#ifndef VELMORA_PARTYINFO_H
#define VELMORA_PARTYINFO_H

#include "window.h"

#include <vector>

/// The party window: one row per player of the World with portrait, party id,
/// name and class, and the party actions that apply between the local player
/// and that player (accept, reject, apply, kick, leave, peace, war). Built in
/// code: the transparent frame "PartyInfo" and rows of widgets named by their
/// kind and row number ("PlayerName3"). There is a row for every player the
/// World holds: at least MIN_ROWS, more made when needed.
class PartyInfo : public Window
{
public:
    /// The rows made at once: as many players as a game admits.
    static constexpr int MIN_ROWS = 8;

    explicit PartyInfo(Document* document);

    /// Refreshes the rows from the World; nothing without a World and a local player.
    void update() override;
    void updateTranslation() override;

    /// Rows that have widgets.
    int getRowCount() const { return static_cast<int>(m_rowPlayers.size()); }
    /// The id of the player shown in the row after the last update.
    int getRowPlayer(int row) const { return m_rowPlayers.at(static_cast<size_t>(row)); }

    // Each button's ID is its row.
    bool onAcceptMember(const CEGUI::EventArgs& args);
    bool onRejectMember(const CEGUI::EventArgs& args);
    bool onApply(const CEGUI::EventArgs& args);
    bool onKickMember(const CEGUI::EventArgs& args);
    bool onPeace(const CEGUI::EventArgs& args);
    bool onDeclareWar(const CEGUI::EventArgs& args);
    bool onLeaveParty(const CEGUI::EventArgs& args);

private:
    void addRow();
    /// Places the rows so that all of them fit the frame.
    void placeRows();
    /// The player id of the row of the clicked button.
    int rowPlayer(const CEGUI::EventArgs& args) const;

    std::vector<int> m_rowPlayers;
};

#endif
