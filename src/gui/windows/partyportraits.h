#ifndef VELMORA_PARTYPORTRAITS_H
#define VELMORA_PARTYPORTRAITS_H

#include <string>
#include <vector>

namespace CEGUI
{
class Window;
}

/// What a portrait shows of another party member.
struct PartyMemberView
{
    int id = 0;
    std::string image;
    std::string name;
    float health = 0.0f;
    float maxHealth = 0.0f;
};

/// The portraits and health bars of the other party members at the left edge
/// of the game screen.
class PartyPortraits
{
public:
    static const int MAX_SHOWN = 7;

    /// Creates "PartyMemberImage0..6" and "PartyMemberHealthBar0..6" on the
    /// sheet, hidden, and registers them.
    explicit PartyPortraits(CEGUI::Window* sheet);

    /// Shows the first seven members in order and hides the other places; all
    /// are hidden while a window covers the left edge (shownWindows).
    void update(const std::vector<PartyMemberView>& members, int shownWindows);
};

#endif
