#ifndef VELMORA_NETWORKWINDOWS_H
#define VELMORA_NETWORKWINDOWS_H

#include "document.h"
#include "window.h"

#include <string>

/// What the host and join windows accept.
namespace networksettings
{
constexpr int MIN_PORT = 1;
constexpr int MAX_PORT = 65535;
constexpr int MIN_PLAYERS = 1;
constexpr int MAX_PLAYERS = 8;
/// The longest text of an edit box of the two windows.
constexpr int MAX_TEXT_LENGTH = 31;

/// Reads a decimal int from the start of the text: leading blanks, an optional sign and the
/// digits, anything after them ignored. False, value unchanged, when there is no number there
/// or it does not fit an int.
bool readNumber(const std::string& text, int& value);
} // namespace networksettings

/// The start screen's window for hosting a game: the maximum number of players and the port.
/// "Ok" stores both in the Options and starts the game as the host; a value outside its range
/// is refused with a warning in the window and nothing is stored.
class HostGameWindow : public Window
{
public:
    explicit HostGameWindow(Document* document);

    /// Puts the stored settings into the boxes and clears the warning.
    void update() override;
    void updateTranslation() override;

    bool onStartHostGame(const CEGUI::EventArgs& args);

private:
    /// The message id shown in the window; empty for none.
    std::string m_warning;
};

/// The start screen's window for joining a game: the host and its port. "Ok" stores both in
/// the Options and starts the game as a client of that host; a port outside its range is
/// refused with a warning in the window and nothing is stored. After a join that failed for
/// the host's protocol version, the warning names both versions.
class JoinGameWindow : public Window
{
public:
    /// The warning after a join refused for the protocol version; $1 the host's, $2 this one's.
    static constexpr const char* VERSION_WARNING = "The host runs version $1; this is version $2";

    explicit JoinGameWindow(Document* document);

    /// Puts the stored settings into the boxes; the warning is the Document's join refusal, or none.
    void update() override;
    void updateTranslation() override;

    bool onStartJoinGame(const CEGUI::EventArgs& args);

private:
    /// The warning in the current language.
    std::string warningText() const;

    /// A message id of the window's own; empty for none.
    std::string m_warning;
    Document::JoinRefusal m_refusal;
};

#endif
