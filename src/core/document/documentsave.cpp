// Document: savegames, characters and the options file.

#include "document.h"
#include "logger.h"
#include "options.h"
#include "platformhelper.h"
#include "player.h"
#include "regularfile.h"
#include "safefile.h"
#include "savenames.h"
#include "stdstreamconv.h"
#include "translatablestring.h"
#include "world.h"
#include "worldobject.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace
{
// Listing, selecting and creating savegames all go by this ending; createNewCharacter appends it
// to the hero name, so "Mira" is stored as "Mira.sav".
const std::string SAVE_SUFFIX = ".sav";
/// The main thread waits this long before it hands a loaded savegame to the World.
const float LOAD_WAIT = 200;

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test runs first so the subtraction cannot wrap: "a" against ".sav" gives 1 < 4 and
    // returns false before compare is reached.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// A savegame file above this size is none the game wrote.
const size_t MAX_SAVEGAME_BYTES = 16 * 1024 * 1024;

/// Reads a savegame whole and its first byte; false, with the reason, when it is no regular
/// file (a FIFO would never answer), cannot be read or is too large.
bool openSavegame(const std::string& path, std::stringstream& file, char& first, std::string& error)
{
    // setSaveFile passes an empty path when the name was refused, and loadSavegame also lands here
    // when m_saveFile is empty, which leads to character creation.
    if (path.empty())
    {
        error = "no savegame file";
        return false;
    }
    std::string content;
    // Asking for one byte more than the maximum lets the size check below tell a file that is too
    // large from one that just fits.
    if (!RegularFile::read(path, content, error, MAX_SAVEGAME_BYTES + 1))
        return false;
    if (content.size() > MAX_SAVEGAME_BYTES)
    {
        error = "larger than " + std::to_string(MAX_SAVEGAME_BYTES) + " bytes";
        return false;
    }
    file.str(content);
    // first is zeroed so it has a defined value even for an empty file. Callers accept only '0',
    // the byte buildSavegame writes first, and the stream is left just past it for the character
    // reader.
    first = 0;
    file.get(first);
    return true;
}

/// The file whose lock says that a savegame's hero is in play: hidden beside the savegame.
std::string heroLockPath(const std::string& saveFile)
{
    const std::filesystem::path path(saveFile);
    // For "save/hero.sav" the lock is "save/.hero.sav.lock", so each savegame has its own lock in
    // the same folder.
    return (path.parent_path() / ("." + path.filename().string() + ".lock")).string();
}
} // namespace

bool Document::hasSavegames()
{
    std::error_code error;
    // The error_code overloads throw nothing, so a missing or unreadable save folder just yields
    // no entries and a result of false.
    for (const auto& entry : std::filesystem::directory_iterator(getSavePath(""), error))
    {
        // A folder named like a savegame is not counted; the first regular file with the suffix is
        // enough.
        if (entry.is_regular_file(error) && endsWith(entry.path().filename().string(), SAVE_SUFFIX))
            return true;
    }
    return false;
}

std::string Document::getSavePath(const std::string& file)
{
    return PlatformHelper::getBaseDirectory() + PlatformHelper::getSaveDirectory() + "/" + file;
}

void Document::setSaveFile(const std::string& name)
{
    // "./save/x.sav" and "x.sav" both name a file in the save folder.
    std::string file = name;
    const std::string prefix = "./save/";
    // Only this exact prefix is removed, so "./save/hero.sav" becomes "hero.sav"; any other path
    // goes to resolveInFolder unchanged.
    if (file.compare(0, prefix.size(), prefix) == 0)
        file = file.substr(prefix.size());
    // The flag is set before any check, so the preview is refreshed even when the selection is
    // refused and the character cleared.
    m_gui.changeFlags |= GUI_CHANGE_CHARACTER_PREVIEW;
    std::string path = SaveNames::resolveInFolder(getSavePath(""), file);
    // An empty path means resolveInFolder refused the name. An empty name is not logged here but
    // still fails below.
    if (!file.empty() && path.empty())
        LOG_ERROR("savegame name refused: %s", name.c_str());
    std::stringstream stream;
    char first = 0;
    // This default is what gets logged when the suffix check fails, because openSavegame is then
    // not called to set its own reason.
    std::string error = "not a savegame name";
    if (!endsWith(file, SAVE_SUFFIX) || !openSavegame(path, stream, first, error))
    {
        // No character is selected afterwards, and no file either.
        LOG_WARNING("Could not load file %s: %s", name.c_str(), error.c_str());
        m_saveFile.clear();
        setCharacter(nullptr);
        return;
    }
    // The file counts as selected from here on, even when the marker or the character below is
    // refused.
    m_saveFile = path;
    LOG_DEBUG("Loaded save file %s", name.c_str());
    if (first != '0')
    {
        LOG_ERROR("binary Savegame is not supported anymore");
        return;
    }
    StdStreamConv cv(&stream);
    // The result may be null; it is stored all the same, and the character counter still goes up.
    setCharacter(Player::readCharacter(&cv));
    if (m_player == nullptr)
        LOG_ERROR("savegame cannot be read: %s", path.c_str());
    // The default is updated even when the character could not be read, since the error above only
    // logs.
    Options::getInstance().setDefaultSavegame(file);
}

void Document::loadSavegame()
{
    LOG_DEBUG("savegame is %s", m_saveFile.c_str());
    std::stringstream stream;
    char first = 0;
    std::string error;
    if (!openSavegame(m_saveFile, stream, first, error))
    {
        if (m_saveFile.empty())
        {
            // The character is created first; the game's World must not live on beside the next one.
            World::deleteWorld();
            m_gui.shownWindows = SHOW_CHAR_CREATE;
            // The flags are assigned, not or-ed, so any flags pending from before are replaced by
            // exactly these two.
            m_gui.changeFlags = GUI_CHANGE_SHEET | GUI_CHANGE_SHOWN_WINDOWS;
            m_gui.sheet = GuiState::MAIN_MENU;
            m_gameState = GAME_STATE_NONE;
        }
        else
        {
            LOG_ERROR("could not open savegame %s: %s", m_saveFile.c_str(), error.c_str());
            m_gameState = GAME_STATE_END;
        }
        return;
    }
    if (first != '0')
    {
        // Reported once: the game ends instead of trying again every frame.
        LOG_ERROR("binary Savegame is not supported anymore");
        m_gameState = GAME_STATE_END;
        return;
    }
    StdStreamConv cv(&stream);
    // The character read here replaces whatever setSaveFile had loaded for the preview.
    setCharacter(Player::readCharacter(&cv));
    World* world = World::getWorld();
    if (m_player == nullptr || world == nullptr)
    {
        LOG_ERROR("savegame cannot be read: %s", m_saveFile.c_str());
        m_gameState = GAME_STATE_END;
        return;
    }
    m_clock.wait(LOAD_WAIT);

    // The World gets the record in the current data version, whatever the file had.
    std::stringstream record;
    StdStreamConv out(&record);
    m_player->toSavegame(&out);
    LOG_DEBUG("sending savegame");
    if (!world->handleSavegame(&out, -1))
    {
        m_gameState = GAME_STATE_END;
        return;
    }
    // Reading goes on from the same stream, just after the character record. This matches the
    // layout buildSavegame writes: marker, character, newline, key count, then key pairs.
    readShortkeys(&cv);

    m_gameState = GAME_STATE_RUNNING;
    m_gui.shownWindows = SHOW_CONTROL_PANEL;
    m_gui.sheet = GuiState::GAME_SCREEN;
    m_gui.changeFlags = GUI_CHANGE_SHEET | GUI_CHANGE_SHOWN_WINDOWS;
    m_autosaveStart = m_clock.now();
}

void Document::readShortkeys(CharConv* cv)
{
    // Every earlier binding is dropped first, even when the count below is refused.
    m_shortkeys.clear();
    int count = 0;
    cv->readInt(count);
    // A failed read, or a count outside 0 to MAX_SAVED_SHORTKEYS, drops the whole list before any
    // pair is read.
    if (cv->failed() || count < 0 || count > MAX_SAVED_SHORTKEYS)
    {
        LOG_WARNING("savegame key bindings refused: count %i", count);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        int key = 0;
        int target = 0;
        cv->readInt(key);
        cv->readInt(target);
        if (cv->failed())
        {
            LOG_WARNING("savegame key bindings end early");
            return;
        }
        // This matches the unsigned short cast used on writing; -1, for example, becomes 65535.
        key &= 0xFFFF;
        target &= 0xFFFF;
        // A pair whose target is not an ability key is skipped without a warning, and reading goes
        // on.
        if (target >= SHORTKEY_LEFT_ABILITY && target < SHORTKEY_ABILITY_END)
            installShortkey(key, target);
    }
}

bool Document::buildSavegame(std::string& record, bool withShortkeys) const
{
    // While a World exists, its local player is saved; if that player is null, nothing is built.
    // m_player is used only when there is no World, as for a new character.
    Player* player = World::getWorld() != nullptr ? World::getWorld()->getLocalPlayer() : m_player.get();
    if (player == nullptr)
        return false;
    std::stringstream stream;
    StdStreamConv cv(&stream);
    stream << '0';
    player->toSavegame(&cv);
    cv.writeNewline();
    if (!withShortkeys)
    {
        // An empty key list is written as count 0 so readShortkeys finds a valid count.
        cv.writeInt(0);
        record = stream.str();
        return true;
    }
    // Only the ability keys belong to the character; the others live in the options.
    std::vector<std::pair<int, int>> abilityKeys;
    for (const auto& binding : m_shortkeys)
        if (binding.second >= SHORTKEY_LEFT_ABILITY && binding.second < SHORTKEY_ABILITY_END)
            abilityKeys.push_back(binding);
    // The count comes first, then one key and target per line, which is the layout readShortkeys
    // expects.
    cv.writeInt(static_cast<int>(abilityKeys.size()));
    cv.writeNewline();
    for (const auto& binding : abilityKeys)
    {
        // Only the low 16 bits are kept, and readShortkeys masks them again; 70000 is written as
        // 4464.
        cv.writeInt(static_cast<unsigned short>(binding.first));
        cv.writeInt(static_cast<unsigned short>(binding.second));
        cv.writeNewline();
    }
    record = stream.str();
    return true;
}

bool Document::writeSavegame(bool withShortkeys)
{
    std::string record;
    if (!buildSavegame(record, withShortkeys))
        return false;
    return writeSavegameRecord(record);
}

bool Document::saveBeforeLeaving()
{
    std::string record;
    // The result is true when there is nothing to save (not running, no file or no player), so
    // leaving can go on.
    if (m_gameState != GAME_STATE_RUNNING || m_saveFile.empty() || !buildSavegame(record, true))
        return true;
    // m_saveFailed is cleared so a failure here shows the warning again, even after earlier failed
    // saves.
    m_saveFailed = false;
    return writeSavegameRecord(record);
}

bool Document::hasGameInPlay() const
{
    // Connecting, the hero is not in the game yet; after the game's end its savegame is written.
    const World* world = World::getWorld();
    const bool inPlay = m_gameState == GAME_STATE_RUNNING || m_gameState == GAME_STATE_SHUTDOWN ||
                        m_gameState == GAME_STATE_WRITE_SAVEGAME || m_gameState == GAME_STATE_NONE;
    // A fitting state alone is not enough: the World, its local player and a selected file must
    // exist too.
    return inPlay && world != nullptr && world->getLocalPlayer() != nullptr && !m_saveFile.empty();
}

bool Document::saveGameInPlay()
{
    // The result is true when nothing is in play, so callers see false only for a failed write.
    return !hasGameInPlay() || writeSavegame(true);
}

bool Document::writeSavegameRecord(const std::string& record)
{
    if (!SafeFile::write(m_saveFile, record))
    {
        LOG_ERROR("cannot open save file: %s", m_saveFile.c_str());
        // Only the first of a run of failures raises the warning; a success clears m_saveFailed,
        // so the next failure warns again.
        if (!m_saveFailed)
            m_gui.warning = SAVE_FAILED_WARNING;
        m_saveFailed = true;
        return false;
    }
    m_saveFailed = false;
    // Once true, the flag stays true; it becomes true on the first successful write while
    // m_quitAtEnd is set.
    m_savedSinceEndRequest = m_savedSinceEndRequest || m_quitAtEnd;
    return true;
}

bool Document::createNewCharacter(const std::string& name)
{
    // Without a character there is nothing to write, and this counts as success.
    if (m_player == nullptr)
        return true;
    if (!SaveNames::isValidHeroName(name))
    {
        LOG_WARNING("character name refused: %s", name.c_str());
        return false;
    }
    std::string path = getSavePath(name + SAVE_SUFFIX);
    std::error_code error;
    // symlink_status also sees a link whose target is gone, so no existing entry of that name is
    // overwritten; the result is false, with no log line.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return false;
    // The name is set before the record is built, because buildSavegame writes it; this record
    // gets no key bindings.
    m_player->setName(TranslatableString(name, ""));
    std::string record;
    if (!buildSavegame(record, false) || !SafeFile::write(path, record))
    {
        LOG_ERROR("cannot open save file: %s", path.c_str());
        return false;
    }
    // The new hero is the one selected, as a click on his row would make him.
    m_saveFile = path;
    Options::getInstance().setDefaultSavegame(name + SAVE_SUFFIX);
    m_gui.shownWindows = SHOW_START_MENU;
    m_gui.changeFlags = GUI_CHANGE_SHOWN_WINDOWS;
    if (m_startAfterCreation)
    {
        // The flag is cleared before the call, so the start is asked for once per creation.
        m_startAfterCreation = false;
        onButtonStartSinglePlayer();
    }
    return true;
}

void Document::createNewPlayer(const std::string& playerClass, const PlayerLook& look)
{
    setCharacter(std::make_unique<Player>(0, playerClass));
    m_player->setLook(look);
    m_gui.changeFlags |= GUI_CHANGE_CHARACTER_PREVIEW;
}

void Document::setCharacter(std::unique_ptr<Player> player)
{
    m_player = std::move(player);
    // The counter goes up on every call, even when the new character is null.
    ++m_characterNumber;
}

bool Document::isHeroInPlayElsewhere(const std::string& saveFile) const
{
    const std::string lockPath = heroLockPath(saveFile);
    // A lock this program already holds for the same savegame is its own, not another copy's.
    if (saveFile.empty() || (m_heroLock.isHeld() && m_heroLock.getPath() == lockPath))
        return false;
    FileLock probe;
    // Only BUSY counts as in play; a lock that cannot be taken for other reasons is treated as
    // free.
    return probe.take(lockPath) == FileLock::BUSY;
}

bool Document::checkHeroFree()
{
    // The result is true when the hero is free; otherwise the warning is raised and false is
    // returned.
    return !isHeroInPlayElsewhere(m_saveFile) || refuseHeroInPlay();
}

bool Document::refuseHeroInPlay()
{
    LOG_WARNING("%s is in play in another copy of the program", m_saveFile.c_str());
    m_gui.warning = HERO_IN_PLAY_WARNING;
    return false;
}

bool Document::claimHero()
{
    const std::string lockPath = heroLockPath(m_saveFile);
    // There is nothing to claim without a file, and a lock already held for this savegame is kept.
    if (m_saveFile.empty() || (m_heroLock.isHeld() && m_heroLock.getPath() == lockPath))
        return true;
    switch (m_heroLock.take(lockPath))
    {
        case FileLock::TAKEN:
            return true;
        case FileLock::BUSY:
            return refuseHeroInPlay();
        case FileLock::FAILED:
            // A save folder that takes no locks still lets the hero play; writing will tell.
            LOG_WARNING("no lock for %s: %s", m_saveFile.c_str(), m_heroLock.getError().c_str());
            return true;
    }
    // This is reached only for a result outside the three cases, and it also lets the hero play.
    return true;
}
