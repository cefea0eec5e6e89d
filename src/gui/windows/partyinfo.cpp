/*
 * Builds the party window's rows in code and fills them from the World on every update. Each row
 * is a set of labels and lettered buttons named by kind plus row number and found again through
 * the widget registry; m_rowPlayers holds one player id per row, and its size is the row count.
 * update walks the World's players in order, adds a row whenever they outnumber the rows, and lets
 * viewRow decide which buttons a row shows. A click reads the row from the button's ID, maps it to
 * the player id kept for that row and hands that id to the matching Document call.
 */
#include "partyinfo.h"

#include "document.h"
#include "markup.h"
#include "objectfactory.h"
#include "party.h"
#include "player.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>

namespace
{
/// Rows fit the frame at this spacing up to MIN_ROWS rows; more rows share the same height.
const float ROW_SPACING = 0.12f;

// Indexes both BUTTONS and RowView::buttons, so both must keep this order; NR_BUTTONS is their
// count.
enum RowButton
{
    ACCEPT,
    REJECT,
    APPLY,
    KICK,
    LEAVE,
    PEACE,
    WAR,
    NR_BUTTONS,
};

struct ButtonKind
{
    const char* prefix;
    const char* text;
    float x;
    bool (PartyInfo::*handler)(const CEGUI::EventArgs&);
};

// In the order in which a row makes them; buttons that share a place never show together.
const ButtonKind BUTTONS[NR_BUTTONS] = {
    {"AcceptMemberButton", "A", 0.7f, &PartyInfo::onAcceptMember},
    {"RejectMemberButton", "R", 0.85f, &PartyInfo::onRejectMember},
    {"ApplyButton", "C", 0.7f, &PartyInfo::onApply},
    {"KickMemberButton", "K", 0.85f, &PartyInfo::onKickMember},
    {"LeavePartyButton", "L", 0.85f, &PartyInfo::onLeaveParty},
    {"PeaceButton", "P", 0.7f, &PartyInfo::onPeace},
    {"DeclareWarButton", "W", 0.85f, &PartyInfo::onDeclareWar},
};

struct LabelKind
{
    const char* prefix;
    const char* type;
    float x;
    // x and width are fractions of the frame's width; each row's y and height come from placeRows.
    float width;
};

const LabelKind LABELS[] = {
    {"PlayerImage", "TaharezLook/StaticImage", 0.01f, 0.13f},
    {"PlayerLevel", "TaharezLook/StaticText", 0.15f, 0.06f},
    {"PlayerName", "TaharezLook/StaticText", 0.21f, 0.3f},
    {"PlayerClass", "TaharezLook/StaticText", 0.53f, 0.15f},
};

// The widget name of a kind in a row: "PlayerName" and 3 give "PlayerName3".
std::string numbered(const char* prefix, int row)
{
    return prefix + std::to_string(row);
}

CEGUI::Window* rowWidget(const char* prefix, int row)
{
    return widgetregistry::get(numbered(prefix, row));
}

/// What a row of player P offers, seen by the local player.
struct RowView
{
    bool buttons[NR_BUTTONS] = {};
};

RowView viewRow(const Player& local, const Party& localParty, const Player& other, const Party& otherParty,
                bool oneParty)
{
    const bool alone = localParty.getMembers().size() == 1;
    const bool leading = localParty.getLeader() == local.getId();
    const bool otherLeads = otherParty.getLeader() == other.getId();
    // True when the other player is among the local party's candidates, which is what accept and
    // reject act on.
    const bool candidate = localParty.getCandidates().count(other.getId()) != 0;
    // The relations each way between the two parties: applying needs both to be 0, war needs out
    // to be 0 and peace needs out to be 2.
    const int out = localParty.getRelation(otherParty.getId());
    const int in = otherParty.getRelation(localParty.getId());
    const bool sameParty = otherParty.getId() == localParty.getId();
    RowView view;
    view.buttons[ACCEPT] = leading && candidate;
    view.buttons[REJECT] = view.buttons[ACCEPT];
    // Applying needs a local party of one member and no open application (candidate party -1). The
    // other player must lead a different party that has not already listed the local player as a
    // candidate.
    view.buttons[APPLY] =
        alone && local.getCandidateParty() == -1 && otherLeads && !sameParty && !candidate && out == 0 && in == 0;
    // Kicking is for the leader, on rows of the own party's members other than the local player,
    // and never in a one-party game.
    view.buttons[KICK] =
        leading && localParty.getMembers().count(other.getId()) != 0 && other.getId() != local.getId() && !oneParty;
    // Alone, an application is withdrawn on every row of the party applied to.
    view.buttons[LEAVE] = !oneParty && (alone ? otherParty.getId() == local.getCandidateParty()
                                              : other.getId() == localParty.getLeader());
    // Never war or peace with the own party, whatever relation it holds to itself.
    view.buttons[PEACE] = leading && otherLeads && !sameParty && out == 2;
    // War is also withheld while either player has applied to the other's party.
    view.buttons[WAR] = leading && otherLeads && !sameParty && out == 0 &&
                        local.getCandidateParty() != otherParty.getId() &&
                        other.getCandidateParty() != localParty.getId();
    return view;
}
} // namespace

PartyInfo::PartyInfo(Document* document) : Window(document)
{
    // The frame covers the upper left of the sheet, 0.48 by 0.77 of it. It is fully transparent
    // and lets the mouse pass, so only its rows are seen.
    m_window = CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/FrameWindow", "PartyInfo");
    m_window->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0)));
    m_window->setSize(CEGUI::USize(CEGUI::UDim(0.48f, 0), CEGUI::UDim(0.77f, 0)));
    m_window->setProperty("FrameEnabled", "false");
    m_window->setProperty("TitlebarEnabled", "false");
    m_window->setProperty("CloseButtonEnabled", "false");
    m_window->setMousePassThroughEnabled(true);
    m_window->setAlpha(0.0f);
    consumeClicks(m_window);
    widgetregistry::add(m_window);
    // All MIN_ROWS rows exist before the first update, which only adds rows beyond them.
    for (int r = 0; r < MIN_ROWS; ++r)
        addRow();
    updateTranslation();
}

void PartyInfo::addRow()
{
    // The new row's number is the old row count, since m_rowPlayers grows only at the end of this
    // method.
    const int row = getRowCount();
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    for (const LabelKind& kind : LABELS)
    {
        CEGUI::Window* label = manager.createWindow(kind.type, numbered(kind.prefix, row));
        m_window->addChild(label);
        // Labels and buttons do not inherit the frame's alpha of 0, so they stay visible on the
        // transparent frame.
        label->setInheritsAlpha(false);
        label->setProperty("FrameEnabled", "false");
        label->setProperty("BackgroundEnabled", "false");
        widgetregistry::add(label);
    }
    rowWidget("PlayerImage", row)->setID(static_cast<CEGUI::uint>(row));
    rowWidget("PlayerName", row)->setText("Name");
    rowWidget("PlayerClass", row)->setText("Klasse");
    for (const ButtonKind& kind : BUTTONS)
    {
        CEGUI::Window* button = manager.createWindow("TaharezLook/Button", numbered(kind.prefix, row));
        m_window->addChild(button);
        button->setInheritsAlpha(false);
        button->setText(kind.text);
        // The row number as ID is how rowPlayer finds the player of a clicked button.
        button->setID(static_cast<CEGUI::uint>(row));
        button->setProperty("HoverImage", knownImage("MainMenu/SPBtnHover"));
        button->setProperty("NormalImage", knownImage("MainMenu/SPBtnNormal"));
        button->setProperty("PushedImage", knownImage("MainMenu/SPBtnPushed"));
        button->setProperty("DisabledImage", knownImage("MainMenu/SPBtnNormal"));
        noMultiClick(button);
        button->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(kind.handler, this));
        widgetregistry::add(button);
    }
    // The row's player id is 0 until an update fills it; placeRows then lays out every row again,
    // this one included.
    m_rowPlayers.push_back(0);
    placeRows();
}

void PartyInfo::placeRows()
{
    const int rows = getRowCount();
    // Up to MIN_ROWS rows keep a spacing of 0.12; more rows share 0.96 of the height. With 10 rows
    // the spacing is 0.12 * 8 / 10 = 0.096 and shrink is 0.8, so labels are 0.08 high and buttons
    // 0.064. The last row's labels end at 0.864 + 0.008 + 0.08 = 0.952.
    const float spacing = std::min(ROW_SPACING, ROW_SPACING * static_cast<float>(MIN_ROWS) / static_cast<float>(rows));
    const float shrink = spacing / ROW_SPACING;
    auto area = [](CEGUI::Window* widget, float x, float y, float width, float height)
    {
        widget->setPosition(CEGUI::UVector2(CEGUI::UDim(x, 0), CEGUI::UDim(y, 0)));
        widget->setSize(CEGUI::USize(CEGUI::UDim(width, 0), CEGUI::UDim(height, 0)));
    };
    for (int r = 0; r < rows; ++r)
    {
        const double top = r * static_cast<double>(spacing);
        for (const LabelKind& kind : LABELS)
            area(rowWidget(kind.prefix, r), kind.x, static_cast<float>(top + 0.01 * shrink), kind.width, 0.1f * shrink);
        for (const ButtonKind& kind : BUTTONS)
            area(rowWidget(kind.prefix, r), kind.x, static_cast<float>(top + 0.02 * shrink), 0.12f, 0.08f * shrink);
    }
}

void PartyInfo::updateTranslation()
{
    // Only each row's placeholder name is translated; update overwrites it with the player's own
    // name.
    for (int r = 0; r < getRowCount(); ++r)
        setText(rowWidget("PlayerName", r), menuText("Name"));
}

void PartyInfo::update()
{
    World* world = World::getWorld();
    const Player* local = getPlayer();
    if (world == nullptr || local == nullptr)
        return;
    // localParty may be null; then every row shows its labels and no buttons.
    const Party* localParty = world->getParty(local->getFraction());
    int row = 0;
    for (const auto& [id, player] : world->getPlayers())
    {
        const Player* other = player.get();
        // Players are visited in the World's order, so a row may show another player after each
        // update; m_rowPlayers is rewritten each time to match.
        if (row == getRowCount())
            addRow();
        m_rowPlayers[static_cast<size_t>(row)] = id;
        const Party* otherParty = world->getParty(other->getFraction());

        CEGUI::Window* image = rowWidget("PlayerImage", row);
        setVisible(image, true);
        setProperty(image, "Image", knownImage(other->getEmotionImage("normal")));
        CEGUI::Window* level = rowWidget("PlayerLevel", row);
        setVisible(level, true);
        setText(level, std::to_string(static_cast<int>(other->getBaseAttr().m_level)));
        CEGUI::Window* name = rowWidget("PlayerName", row);
        setVisible(name, true);
        // Names come from peers: shown as they are.
        setText(name, escapeMarkup(other->getName().getRawText()));
        CEGUI::Window* playerClass = rowWidget("PlayerClass", row);
        setVisible(playerClass, true);
        const PlayerBasicData* data = ObjectFactory::getPlayerBasicData(other->getSubtype());
        // Subtypes without basic data leave the class label empty; a found class name goes through
        // menuText.
        setText(playerClass, data != nullptr ? menuText(data->m_name) : "");

        // A player without a party has nothing to offer.
        RowView view;
        if (localParty != nullptr && otherParty != nullptr)
            view = viewRow(*local, *localParty, *other, *otherParty, world->getOnePartyFlag());
        // Every button of the row is set, so buttons shown for the row's previous player are
        // hidden when they no longer apply.
        for (int b = 0; b < NR_BUTTONS; ++b)
            setVisible(rowWidget(BUTTONS[b].prefix, row), view.buttons[b]);
        ++row;
    }
    // Rows beyond the current players are hidden whole; their widgets stay for later updates.
    for (; row < getRowCount(); ++row)
    {
        for (const LabelKind& kind : LABELS)
            setVisible(rowWidget(kind.prefix, row), false);
        for (const ButtonKind& kind : BUTTONS)
            setVisible(rowWidget(kind.prefix, row), false);
    }
}

int PartyInfo::rowPlayer(const CEGUI::EventArgs& args) const
{
    // addRow set the ID to the row number; an ID beyond the rows yields player id 0.
    const auto row = static_cast<size_t>(static_cast<const CEGUI::WindowEventArgs&>(args).window->getID());
    return row < m_rowPlayers.size() ? m_rowPlayers[row] : 0;
}

bool PartyInfo::onAcceptMember(const CEGUI::EventArgs& args)
{
    m_document->onButtonPartyAccept(rowPlayer(args));
    return true;
}

bool PartyInfo::onRejectMember(const CEGUI::EventArgs& args)
{
    m_document->onButtonPartyReject(rowPlayer(args));
    return true;
}

bool PartyInfo::onApply(const CEGUI::EventArgs& args)
{
    m_document->onButtonPartyApply(rowPlayer(args));
    return true;
}

bool PartyInfo::onKickMember(const CEGUI::EventArgs& args)
{
    m_document->onButtonKickMember(rowPlayer(args));
    return true;
}

bool PartyInfo::onPeace(const CEGUI::EventArgs& args)
{
    m_document->onButtonPartyPeace(rowPlayer(args));
    return true;
}

bool PartyInfo::onDeclareWar(const CEGUI::EventArgs& args)
{
    m_document->onButtonPartyWar(rowPlayer(args));
    return true;
}

bool PartyInfo::onLeaveParty(const CEGUI::EventArgs&)
{
    // The clicked row is not used, since onButtonPartyLeave takes no player id.
    m_document->onButtonPartyLeave();
    return true;
}
