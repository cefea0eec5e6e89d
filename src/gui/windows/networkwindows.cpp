/*
 * Builds the host and join windows from their layouts, checks what is typed into their boxes and,
 * on a valid "Ok", stores the values in the Options singleton and hands over to the Document. Each
 * constructor loads the layout, subscribes the start button and limits the edit boxes before its
 * first updateTranslation. The update methods fill the boxes from the Options, and the click
 * handlers read them back through readNumber, which keeps the stored value when the text holds no
 * number. A refused value puts a message id into m_warning, which translate turns into the label
 * text now and again after each change of language.
 */
#include "networkwindows.h"

#include "document.h"
#include "gettext.h"
#include "logger.h"
#include "options.h"
#include "translatablestring.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace
{
// Message ids, kept untranslated in m_warning so that updateTranslation can show them in a
// language chosen later.
const char* const PORT_WARNING = "Please enter a port from 1 to 65535!";
const char* const PLAYERS_WARNING = "Please enter from 1 to 8 players!";

/// The message id in the current language. The titles' ids join their words with "_": where no
/// catalogue translates them, they show with blanks.
std::string translate(const std::string& id)
{
    // An empty id means no warning: it is returned as it is, without a catalogue lookup, and
    // leaves the label blank.
    if (id.empty())
        return id;
    std::string text = Gettext::translate(id, "menu");
    // Equal text means no translation was found, and only then do underscores become blanks:
    // "Host_game" shows as "Host game", while a real translation keeps its own text.
    if (text == id)
    {
        for (char& c : text)
        {
            if (c == '_')
                c = ' ';
        }
    }
    return text;
}

std::string boxText(const char* box)
{
    return widgetregistry::get(box)->getText().c_str();
}

void configureBox(const char* name)
{
    auto* box = static_cast<CEGUI::Editbox*>(widgetregistry::get(name));
    box->setWantsMultiClickEvents(false);
    // Caps each box at MAX_TEXT_LENGTH (31) characters, so readNumber never sees a longer text.
    box->setMaxTextLength(networksettings::MAX_TEXT_LENGTH);
}

void subscribeStart(const char* button, CEGUI::Event::Subscriber handler)
{
    CEGUI::Window* widget = widgetregistry::get(button);
    widget->setWantsMultiClickEvents(false);
    widget->subscribeEvent(CEGUI::PushButton::EventClicked, handler);
}
} // namespace

bool networksettings::readNumber(const std::string& text, int& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // errno is cleared first because strtoll only sets it on overflow, so a stale ERANGE would
    // otherwise refuse a valid number.
    errno = 0;
    // Parsing into long long lets the range check catch a number beyond int, such as 3000000000,
    // instead of letting it wrap; end == begin means no digits were read, as for "" or "abc".
    const long long number = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

HostGameWindow::HostGameWindow(Document* document) : Window(document)
{
    m_window = loadLayout("HostGameWindow.layout");
    consumeClicks(m_window);
    subscribeStart("HostGameStartButton", CEGUI::Event::Subscriber(&HostGameWindow::onStartHostGame, this));
    configureBox("PlayerNumberBox");
    configureBox("HostPortBox");
    // Runs last because it sets texts on the layout's widgets; m_warning is still empty here, so
    // the warning label starts blank.
    updateTranslation();
}

void HostGameWindow::update()
{
    const Options& options = Options::getInstance();
    setText(widgetregistry::get("PlayerNumberBox"), std::to_string(options.getMaxNumberOfPlayers()));
    setText(widgetregistry::get("HostPortBox"), std::to_string(options.getPort()));
    // Reopening the window forgets an earlier refusal.
    m_warning.clear();
    setText(widgetregistry::get("HostWarningLabel"), "");
}

void HostGameWindow::updateTranslation()
{
    setText(widgetregistry::get("HostGameStartButton"), translate("Ok"));
    setText(widgetregistry::get("HostWindowTitle"), translate("Host_game"));
    setText(widgetregistry::get("PlayerNumberLabel"), translate("Max. number of players"));
    setText(widgetregistry::get("HostPortLabel"), translate("Port"));
    setText(widgetregistry::get("HostWarningLabel"), translate(m_warning));
}

bool HostGameWindow::onStartHostGame(const CEGUI::EventArgs& /*args*/)
{
    Options& options = Options::getInstance();
    int port = options.getPort();
    int players = options.getMaxNumberOfPlayers();
    // The stored settings are the fallback: with 5000 stored and "abc" in the port box, readNumber
    // fails and 5000 is checked and kept.
    networksettings::readNumber(boxText("HostPortBox"), port);
    networksettings::readNumber(boxText("PlayerNumberBox"), players);
    // The port is checked first, so when both values are wrong only the port warning shows; port 0
    // with 9 players warns about the port.
    if (port < networksettings::MIN_PORT || port > networksettings::MAX_PORT)
        m_warning = PORT_WARNING;
    else if (players < networksettings::MIN_PLAYERS || players > networksettings::MAX_PLAYERS)
        m_warning = PLAYERS_WARNING;
    else
        m_warning.clear();
    // The label is set before the branch, so a valid click also clears a warning left by a failed
    // one.
    setText(widgetregistry::get("HostWarningLabel"), translate(m_warning));
    if (!m_warning.empty())
    {
        LOG_WARNING("host game refused: port %i, %i players", port, players);
        // The click counts as handled even when it is refused; nothing is stored.
        return true;
    }
    options.setPort(port);
    options.setMaxNumberOfPlayers(players);
    m_document->onButtonStartHostGame();
    return true;
}

JoinGameWindow::JoinGameWindow(Document* document) : Window(document)
{
    m_window = loadLayout("JoinGameWindow.layout");
    consumeClicks(m_window);
    subscribeStart("JoinGameStartButton", CEGUI::Event::Subscriber(&JoinGameWindow::onStartJoinGame, this));
    configureBox("HostnameBox");
    configureBox("PortBox");
    updateTranslation();
}

void JoinGameWindow::update()
{
    const Options& options = Options::getInstance();
    setText(widgetregistry::get("HostnameBox"), options.getServerHost());
    setText(widgetregistry::get("PortBox"), std::to_string(options.getPort()));
    m_warning.clear();
    // Copies the Document's last join refusal; when it carries a host version, warningText shows
    // the version warning instead of m_warning.
    m_refusal = m_document->getJoinRefusal();
    setText(widgetregistry::get("JoinWarningLabel"), warningText());
}

std::string JoinGameWindow::warningText() const
{
    // An empty hostVersion means the refusal is not about versions, so the window's own message id
    // is shown.
    if (m_refusal.hostVersion.empty())
        return translate(m_warning);
    TranslatableString text(VERSION_WARNING, "menu");
    // $1 and $2 are filled with the host's version and this program's version; building the text
    // here each time lets updateTranslation show it again in a new language.
    text.setTextWithArgs(VERSION_WARNING, {m_refusal.hostVersion, m_refusal.ownVersion});
    return text.getTranslation();
}

void JoinGameWindow::updateTranslation()
{
    setText(widgetregistry::get("JoinGameStartButton"), translate("Ok"));
    setText(widgetregistry::get("JoinWindowTitle"), translate("Join_game"));
    setText(widgetregistry::get("HostnameLabel"), translate("Host"));
    setText(widgetregistry::get("PortLabel"), translate("Port"));
    setText(widgetregistry::get("JoinWarningLabel"), warningText());
}

bool JoinGameWindow::onStartJoinGame(const CEGUI::EventArgs& /*args*/)
{
    Options& options = Options::getInstance();
    int port = options.getPort();
    // The host is taken as typed; only the port is checked.
    const std::string host = boxText("HostnameBox");
    networksettings::readNumber(boxText("PortBox"), port);
    LOG_DEBUG("join game %i %s", port, host.c_str());
    m_warning = port < networksettings::MIN_PORT || port > networksettings::MAX_PORT ? PORT_WARNING : "";
    // Clearing the refusal before the label is set drops the version warning of a previous failed
    // join as soon as a new attempt is made.
    m_refusal = Document::JoinRefusal();
    setText(widgetregistry::get("JoinWarningLabel"), warningText());
    if (!m_warning.empty())
    {
        LOG_WARNING("join game refused: port %i", port);
        return true;
    }
    options.setPort(port);
    options.setServerHost(host);
    m_document->onButtonStartJoinGame();
    return true;
}
