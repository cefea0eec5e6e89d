/*
 * Builds and drives the start menu's savegame list. update reads each savegame's header into a
 * Row, and layout gives only the rows that fit the view, at the current scroll offset, a set of
 * reused widgets and fills them. Row widgets are made on demand with their view index in front of
 * each name, and m_shownRowOf maps a view index to a row index, or -1 when the slot is empty.
 * Portraits are loaded lazily for shown rows and evicted by least recent use above a limit. The
 * selection lives in the Document's save file: clicks, the Options default and deletion set it,
 * then markSelectedRow repaints.
 */
#include "savegamelist.h"

#include "document.h"
#include "gamedata.h"
#include "gettext.h"
#include "guitext.h"
#include "logger.h"
#include "markup.h"
#include "options.h"
#include "pngheader.h"
#include "regularfile.h"
#include "savenames.h"
#include "stdstreamconv.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace
{
// A savegame's portrait lies beside it, with PORTRAIT_SUFFIX in place of SAVE_SUFFIX.
const std::string SAVE_SUFFIX = ".sav";
const std::string PORTRAIT_SUFFIX = ".png";
const char* const ROW_LAYOUT = "SaveItem.layout";
const std::string ROW_ROOT = "SaveItemRoot";
// The portrait's file name plus this suffix names its texture, and the image is that name plus "/"
// plus AVATAR_IMAGE. For example, "hero.png" gives the texture
// "hero.pngSaveItemRootAvatarImageset".
const std::string AVATAR_IMAGESET = "SaveItemRootAvatarImageset";
const std::string AVATAR_IMAGE = "MainMenuAvatarImg";
const char* const SCROLLBAR = "SavegameScrollbar";
const char* const DEFAULT_AVATAR = "MainMenu/Logo";
const char* const ROW_IMAGE = "MainMenu/RowNormal";
const char* const ROW_HOVER_IMAGE = "MainMenu/RowHover";
const char* const ROW_SELECTED_IMAGE = "MainMenu/RowSelected";
/// A portrait file above this size is no picture the game wrote.
const size_t MAX_PORTRAIT_BYTES = 16 * 1024 * 1024;
/// The header a row shows lies in the first bytes of a savegame.
const size_t HEADER_BYTES = 4096;

std::string saveFolder()
{
    return Document::getSavePath("");
}

// Expects a name ending in SAVE_SUFFIX and longer than it; for example, "hero.sav" gives
// "hero.png".
std::string portraitOf(const std::string& saveFile)
{
    return saveFile.substr(0, saveFile.size() - SAVE_SUFFIX.size()) + PORTRAIT_SUFFIX;
}

/// The files of the save folder named like savegames, by file name.
std::vector<std::string> listSavegames()
{
    std::vector<std::string> files;
    std::error_code error;
    // With the error_code overload, a missing or unreadable folder ends the loop and gives an
    // empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(saveFolder(), error))
    {
        const std::string name = entry.path().filename().string();
        // A name of only ".sav" is skipped, and so are folders and other entries that are not
        // regular files.
        if (name.size() > SAVE_SUFFIX.size() &&
            name.compare(name.size() - SAVE_SUFFIX.size(), SAVE_SUFFIX.size(), SAVE_SUFFIX) == 0 &&
            entry.is_regular_file(error))
            files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

/// What a row shows of a savegame.
struct SavegameHeader
{
    std::string playerClass;
    std::string name;
    int level = 0;
};

/// Reads the header after the first character; false when the stream ends early.
bool readHeader(std::stringstream& stream, SavegameHeader& header)
{
    StdStreamConv cv(&stream);
    int version = 0;
    cv.readInt(version);
    // The version is set before the other fields so that they decode as that version wrote them.
    cv.setVersion(version);
    cv.readString(header.playerClass);
    cv.readString(header.name);
    PlayerLook look;
    // The look is read only to move the stream past it to the level byte.
    look.fromString(&cv);
    char level = 0;
    cv.readChar(level);
    // Casting through unsigned char keeps a level byte of 200 at 200 instead of making it
    // negative.
    header.level = static_cast<unsigned char>(level);
    return !cv.failed();
}

/// The file's modification time; false when there is no such file.
bool modificationTime(const std::string& path, long long& time)
{
    std::error_code error;
    auto written = std::filesystem::last_write_time(path, error);
    // The tick count is only compared for equality with a stored time, so its unit does not
    // matter.
    time = static_cast<long long>(written.time_since_epoch().count());
    // An empty path counts as no file.
    return !path.empty() && !error;
}

/// Lends bytes to CEGUI for reading: the container never frees them, whatever its reader throws.
class LentBytes
{
public:
    // The string's buffer is pointed at, not copied; the string must outlive this object and must
    // not be resized meanwhile.
    explicit LentBytes(std::string& bytes)
    {
        m_data.setData(reinterpret_cast<CEGUI::uint8*>(bytes.data()));
        m_data.setSize(bytes.size());
    }
    ~LentBytes()
    {
        m_data.setData(nullptr);
        m_data.setSize(0);
    }
    LentBytes(const LentBytes&) = delete;
    LentBytes& operator=(const LentBytes&) = delete;

    const CEGUI::RawDataContainer& get() const { return m_data; }

private:
    CEGUI::RawDataContainer m_data;
};

/// Forgets the image and the texture of a portrait, where they exist.
void destroyPicture(const std::string& imageset, const std::string& image)
{
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    // The image is removed before the texture it draws from.
    if (images.isDefined(image))
        images.destroy(image);
    CEGUI::Renderer* renderer = CEGUI::System::getSingleton().getRenderer();
    if (renderer->isTextureDefined(imageset))
        renderer->destroyTexture(imageset);
}
} // namespace

SavegameList::SavegameList(Document* document) : Window(document)
{
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    m_window = manager.createWindow("TaharezLook/FrameWindow", "SavegameMenu");
    m_window->setPosition(CEGUI::UVector2(pixelDim(0), pixelDim(0)));
    m_window->setSize(CEGUI::USize(CEGUI::UDim(1, 0), CEGUI::UDim(1, 0)));
    m_window->setProperty("FrameEnabled", "false");
    m_window->setProperty("TitlebarEnabled", "false");
    m_window->setProperty("CloseButtonEnabled", "false");
    m_window->setProperty("DragMovingEnabled", "false");
    m_window->setProperty("SizingEnabled", "false");
    // The frame itself is invisible, while its children do not inherit its alpha and stay visible.
    m_window->setAlpha(0);
    m_window->setInheritsAlpha(false);
    m_window->subscribeEvent(CEGUI::Window::EventMouseWheel,
                             CEGUI::Event::Subscriber(&SavegameList::onMouseWheel, this));
    m_window->subscribeEvent(CEGUI::Window::EventSized,
                             [this](const CEGUI::EventArgs&)
                             {
                                 // Without this guard, resizes that layout makes would start
                                 // layout again from inside itself.
                                 if (!m_layingOut)
                                     layout();
                                 return true;
                             });

    CEGUI::Window* button = manager.createWindow("TaharezLook/Button", "NewCharButton");
    m_window->addChild(button);
    button->setPosition(CEGUI::UVector2(CEGUI::UDim(0.1f, 0), CEGUI::UDim(0.85f, 0)));
    button->setSize(CEGUI::USize(CEGUI::UDim(0.4f, 0), CEGUI::UDim(0.05f, 0)));
    noMultiClick(button);
    button->setInheritsAlpha(false);
    if (CEGUI::FontManager::getSingleton().isDefined("DejaVuSerif-12"))
        button->setFont("DejaVuSerif-12");
    button->setProperty("NormalImage", "MainMenu/SPBtnNormal");
    button->setProperty("DisabledImage", "MainMenu/SPBtnNormal");
    button->setProperty("HoverImage", "MainMenu/SPBtnHover");
    button->setProperty("PushedImage", "MainMenu/SPBtnPushed");
    button->subscribeEvent(CEGUI::PushButton::EventClicked,
                           CEGUI::Event::Subscriber(&SavegameList::onNewCharButton, this));
    // The wheel over the button also scrolls the list.
    button->subscribeEvent(CEGUI::Window::EventMouseWheel, CEGUI::Event::Subscriber(&SavegameList::onMouseWheel, this));

    m_scrollbar = manager.createWindow("TaharezLook/VerticalScrollbar", SCROLLBAR);
    m_window->addChild(m_scrollbar);
    m_scrollbar->setPosition(CEGUI::UVector2(CEGUI::UDim(1, -SCROLLBAR_WIDTH), pixelDim(0)));
    m_scrollbar->setSize(CEGUI::USize(pixelDim(SCROLLBAR_WIDTH), CEGUI::UDim(1, 0)));
    m_scrollbar->setInheritsAlpha(false);
    // The scroll bar stays hidden until layout finds the content taller than the view.
    m_scrollbar->setVisible(false);
    m_scrollbar->subscribeEvent(CEGUI::Scrollbar::EventScrollPositionChanged,
                                CEGUI::Event::Subscriber(&SavegameList::onScrolled, this));
    // The button must be registered before updateTranslation looks it up by name.
    widgetregistry::add(m_window);
    updateTranslation();
}

void SavegameList::updateTranslation()
{
    setText(widgetregistry::get("NewCharButton"), menuText("Create"));
}

std::string SavegameList::getRowFile(int row) const
{
    // Any index outside the listed rows, negative ones included, gives "".
    return row >= 0 && row < getRowCount() ? m_rows[static_cast<size_t>(row)].file : std::string();
}

int SavegameList::getShownIndex(int row) const
{
    for (size_t i = 0; i < m_shownRowOf.size(); ++i)
        if (m_shownRowOf[i] == row && row >= 0)
            return static_cast<int>(i);
    return -1;
}

size_t SavegameList::getLoadedPortraitCount() const
{
    // Refused portraits keep a record with loaded false and are not counted.
    return static_cast<size_t>(std::count_if(m_portraits.begin(), m_portraits.end(),
                                             [](const auto& portrait) { return portrait.second.loaded; }));
}

float SavegameList::rowStep() const
{
    return m_rowHeight + ROW_GAP;
}

CEGUI::Window* SavegameList::getShownRow(size_t index)
{
    // A new slot is appended, so index must equal m_shownRows.size(); layout asks for indices in
    // ascending order, which keeps this true.
    if (index < m_shownRows.size())
        return m_shownRows[index];
    const std::string prefix = std::to_string(index);
    CEGUI::Window* row = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(ROW_LAYOUT);
    // Every widget of a row gets the row's number in front of its name.
    std::vector<CEGUI::Window*> pending = {row};
    while (!pending.empty())
    {
        CEGUI::Window* widget = pending.back();
        pending.pop_back();
        if (!widget->isAutoWindow())
            widget->setName(prefix + widget->getName());
        for (size_t i = 0; i < widget->getChildCount(); ++i)
            pending.push_back(widget->getChildAtIdx(i));
    }
    widgetregistry::add(row);
    row->setID(static_cast<unsigned int>(index));
    m_window->addChild(row);
    noMultiClick(row);
    row->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(&SavegameList::onItemClicked, this));
    // For example, slot 2's delete button is "2SaveItemDelete".
    CEGUI::Window* remove = widgetregistry::get(prefix + "SaveItemDelete");
    noMultiClick(remove);
    remove->subscribeEvent(CEGUI::PushButton::EventClicked,
                           CEGUI::Event::Subscriber(&SavegameList::onDeleteButton, this));
    for (CEGUI::Window* widget : {row, remove})
        widget->subscribeEvent(CEGUI::Window::EventMouseWheel,
                               CEGUI::Event::Subscriber(&SavegameList::onMouseWheel, this));
    for (const char* part : {"SaveItemName", "SaveItemDescription", "SaveItemAvatar"})
        widgetregistry::get(prefix + part)->setMousePassThroughEnabled(true);
    m_shownRows.push_back(row);
    // The new slot starts empty, and layout assigns its row.
    m_shownRowOf.push_back(-1);
    return row;
}

void SavegameList::update()
{
    m_rows.clear();
    for (const std::string& file : listSavegames())
    {
        const std::string path = SaveNames::resolveInFolder(saveFolder(), file);
        std::string start;
        std::string error;
        // A file is skipped when its name is refused, it cannot be read, it is empty or its first
        // byte is not '0'; the header follows that byte.
        if (path.empty() || !RegularFile::read(path, start, error, HEADER_BYTES) || start.empty() || start[0] != '0')
            continue;
        std::stringstream stream(start.substr(1));
        SavegameHeader header;
        Row row;
        row.file = file;
        // A header cut short still gets its row, so that the savegame can be deleted.
        row.complete = readHeader(stream, header);
        // For example, a cut header in "hero.sav" shows the name "hero".
        row.name = row.complete ? header.name : file.substr(0, file.size() - SAVE_SUFFIX.size());
        row.playerClass = header.playerClass;
        row.level = header.level;
        m_rows.push_back(std::move(row));
    }
    // A savegame selected since the last refresh (a new hero, the one just played) comes into view.
    const std::string selected = std::filesystem::path(m_document->getSaveFile()).filename().string();
    // Scrolling happens only when the selection changed since the last refresh, so a plain refresh
    // keeps the user's scroll position.
    const bool newSelection = selected != m_selectedAtUpdate;
    m_selectedAtUpdate = selected;
    // layout runs first because scrollToRow needs the row height that layout computes.
    layout();
    if (!newSelection)
        return;
    for (int row = 0; row < getRowCount(); ++row)
        if (m_rows[static_cast<size_t>(row)].file == selected)
            scrollToRow(row);
}

void SavegameList::layout()
{
    // The guard also makes onScrolled ignore the scroll event that setScrollPosition below fires.
    m_layingOut = true;
    const CEGUI::Sizef size = m_window->getPixelSize();
    m_rowHeight = size.d_width / 4;
    const float step = rowStep();
    const size_t count = m_rows.size();
    // The rows and the button below them.
    const float content = step * static_cast<float>(count) + 1 + m_rowHeight;
    const float view = size.d_height;
    // Before the window has a height, nothing scrolls and no rows are shown.
    const bool scrolls = view > 0 && content > view;
    m_scroll = std::clamp(m_scroll, 0.0f, scrolls ? content - view : 0.0f);
    // When the list scrolls, rows and button are narrowed to leave room for the scroll bar and a
    // gap.
    const CEGUI::UDim width(1, scrolls ? -SCROLLBAR_WIDTH - ROW_GAP : 0);

    // At scroll 150 in that example, first is 150/102 = 1; inView is ceil(300/102)+1 = 4; shown is
    // min(4, 5-1) = 4, so rows 1 to 4 are shown, row 1 at y = 102-150 = -48.
    const size_t first = std::min(count, static_cast<size_t>(m_scroll / step));
    const size_t inView = view > 0 ? static_cast<size_t>(std::ceil(view / step)) + 1 : 0;
    const size_t shown = std::min(inView, count - first);
    // Slots left over from a taller view or a longer list are hidden and marked empty.
    for (size_t i = 0; i < std::max(shown, m_shownRows.size()); ++i)
    {
        if (i >= shown)
        {
            m_shownRowOf[i] = -1;
            setVisible(m_shownRows[i], false);
            continue;
        }
        CEGUI::Window* widget = getShownRow(i);
        const size_t row = first + i;
        m_shownRowOf[i] = static_cast<int>(row);
        widget->setPosition(CEGUI::UVector2(pixelDim(0), pixelDim(step * static_cast<float>(row) - m_scroll)));
        widget->setSize(CEGUI::USize(width, pixelDim(m_rowHeight)));
        fillShownRow(i, m_rows[row]);
        setVisible(widget, true);
    }
    CEGUI::Window* button = widgetregistry::get("NewCharButton");
    button->setPosition(CEGUI::UVector2(pixelDim(0), pixelDim(step * static_cast<float>(count) + 1 - m_scroll)));
    button->setSize(CEGUI::USize(width, pixelDim(m_rowHeight)));

    setVisible(m_scrollbar, scrolls);
    auto* scrollbar = static_cast<CEGUI::Scrollbar*>(m_scrollbar);
    if (scrolls)
    {
        scrollbar->setDocumentSize(content);
        scrollbar->setPageSize(view);
        scrollbar->setStepSize(step);
        scrollbar->setScrollPosition(m_scroll);
    }
    markSelectedRow();
    // Eviction comes after filling, so the portraits of the rows in view carry the newest use
    // counts.
    dropUnusedPortraits();
    m_layingOut = false;
}

void SavegameList::scrollToRow(int row)
{
    if (row < 0 || row >= getRowCount())
        return;
    const float top = rowStep() * static_cast<float>(row);
    const float view = m_window->getPixelSize().d_height;
    // A row above the view is aligned with the top and a row below it with the bottom. For
    // example, at step 102, height 100, view 300 and scroll 0, row 4 has top 408, so the scroll
    // becomes 408+100-300 = 208.
    if (top < m_scroll)
        m_scroll = top;
    else if (top + m_rowHeight > m_scroll + view)
        m_scroll = top + m_rowHeight - view;
    else
        return;
    layout();
}

bool SavegameList::onScrolled(const CEGUI::EventArgs& /*args*/)
{
    if (m_layingOut)
        return true;
    m_scroll = static_cast<CEGUI::Scrollbar*>(m_scrollbar)->getScrollPosition();
    layout();
    return true;
}

bool SavegameList::onMouseWheel(const CEGUI::EventArgs& args)
{
    const float change = static_cast<const CEGUI::MouseEventArgs&>(args).wheelChange;
    // One notch up (a change of 1) moves the list back one step; layout clamps any overshoot.
    m_scroll -= change * rowStep();
    layout();
    return true;
}

void SavegameList::fillShownRow(size_t index, Row& row)
{
    const std::string prefix = std::to_string(index);
    const std::string image = getPortraitImage(row);
    // A row without a loaded portrait shows the default logo.
    setProperty(widgetregistry::get(prefix + "SaveItemAvatar"), "Image", image.empty() ? DEFAULT_AVATAR : image);
    setText(widgetregistry::get(prefix + "SaveItemName"), escapeMarkup(row.name));
    std::string description;
    if (row.complete)
        description =
            menuText("Level") + " " + std::to_string(row.level) + " " + escapeMarkup(menuText(row.playerClass));
    setText(widgetregistry::get(prefix + "SaveItemDescription"), description);
    setTooltipText(m_shownRows[index], escapeMarkup(row.file));
}

std::string SavegameList::getPortraitImage(Row& row)
{
    const std::string portrait = portraitOf(row.file);
    const std::string imageset = portrait + AVATAR_IMAGESET;
    const std::string image = imageset + "/" + AVATAR_IMAGE;
    // The path is resolved once per Row; update builds new Rows, so each refresh resolves it
    // again.
    if (!row.portraitResolved)
    {
        row.portraitPath = SaveNames::resolveInFolder(saveFolder(), portrait);
        row.portraitResolved = true;
    }
    long long time = 0;
    // Each call looks at the file once, which is how a changed portrait is noticed.
    const bool present = modificationTime(row.portraitPath, time);
    auto tried = m_portraits.find(portrait);
    // This version of the file was read already, whether it showed or not.
    if (present && tried != m_portraits.end() && tried->second.time == time)
    {
        tried->second.lastUse = ++m_useCount;
        return tried->second.loaded ? image : "";
    }
    // A portrait written anew (after a game, or for a new hero of a deleted one's name) replaces the old.
    if (tried != m_portraits.end() || CEGUI::ImageManager::getSingleton().isDefined(image))
        dropPortrait(portrait);
    // A vanished file keeps no record, so later calls look for it again.
    if (!present)
        return "";
    const bool loaded = loadPortrait(portrait, row.portraitPath, image);
    // Refused loads are recorded too, so an unchanged bad file is not read again on every layout.
    Portrait& record = m_portraits[portrait];
    record.time = time;
    record.loaded = loaded;
    record.lastUse = ++m_useCount;
    return loaded ? image : "";
}

bool SavegameList::loadPortrait(const std::string& portrait, const std::string& path, const std::string& image)
{
    // Read from the save folder itself: a portrait written while the program runs is
    // not in the resource system's index.
    std::string bytes;
    std::string refusal;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The size comes from the file's header, before a decoder sees it.
    const bool read = RegularFile::read(path, bytes, refusal, MAX_PORTRAIT_BYTES + 1);
    if (read && bytes.size() > MAX_PORTRAIT_BYTES)
        refusal = "larger than " + std::to_string(MAX_PORTRAIT_BYTES) + " bytes";
    else if (read && !pngheader::readSize(bytes, width, height))
        refusal = "no PNG picture";
    else if (read && (width > MAX_PORTRAIT_SIDE || height > MAX_PORTRAIT_SIDE))
        refusal = std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
                  std::to_string(MAX_PORTRAIT_SIDE) + " x " + std::to_string(MAX_PORTRAIT_SIDE);
    if (!refusal.empty())
    {
        LOG_WARNING("portrait %s not shown: %s", portrait.c_str(), refusal.c_str());
        return false;
    }

    const std::string imageset = portrait + AVATAR_IMAGESET;
    CEGUI::System& system = CEGUI::System::getSingleton();
    try
    {
        CEGUI::Texture& texture = system.getRenderer()->createTexture(imageset);
        LentBytes data(bytes);
        // A non-null result means the codec filled the texture.
        if (system.getImageCodec().load(data.get(), &texture) != nullptr)
        {
            auto& picture =
                static_cast<CEGUI::BasicImage&>(CEGUI::ImageManager::getSingleton().create("BasicImage", image));
            picture.setTexture(&texture);
            const CEGUI::Sizef size = texture.getOriginalDataSize();
            // The image covers the whole texture at its original size, with auto scaling off.
            picture.setArea(CEGUI::Rectf(0, 0, size.d_width, size.d_height));
            picture.setAutoScaled(CEGUI::ASM_Disabled);
            return true;
        }
        refusal = "not a picture";
    }
    catch (const CEGUI::Exception& e)
    {
        refusal = e.getMessage().c_str();
    }
    catch (const std::exception& e)
    {
        refusal = e.what();
    }
    LOG_WARNING("portrait %s not shown: %s", portrait.c_str(), refusal.c_str());
    // The half-made texture and image are removed, so a later try can use the same names.
    destroyPicture(imageset, image);
    return false;
}

void SavegameList::updatePortraits()
{
    for (size_t i = 0; i < m_shownRows.size(); ++i)
    {
        // Empty slots show no row and are skipped.
        if (m_shownRowOf[i] < 0)
            continue;
        const std::string image = getPortraitImage(m_rows[static_cast<size_t>(m_shownRowOf[i])]);
        setProperty(widgetregistry::get(std::to_string(i) + "SaveItemAvatar"), "Image",
                    image.empty() ? DEFAULT_AVATAR : image);
    }
    dropUnusedPortraits();
}

void SavegameList::dropUnusedPortraits()
{
    size_t loaded = getLoadedPortraitCount();
    if (loaded <= MAX_LOADED_PORTRAITS)
        return;
    // The portraits of the rows in view were used last, so they stay.
    std::vector<std::pair<std::uint64_t, std::string>> byUse;
    // Only loaded portraits are candidates; refused records stay.
    for (const auto& [file, portrait] : m_portraits)
        if (portrait.loaded)
            byUse.emplace_back(portrait.lastUse, file);
    // Ascending use order puts the least recently shown first. For example, 34 loaded with a limit
    // of 32 drops the two oldest.
    std::sort(byUse.begin(), byUse.end());
    for (size_t i = 0; i < byUse.size() && loaded > MAX_LOADED_PORTRAITS; ++i, --loaded)
        dropPortrait(byUse[i].second);
}

void SavegameList::dropPortrait(const std::string& portraitFile)
{
    const std::string imageset = portraitFile + AVATAR_IMAGESET;
    const std::string image = imageset + "/" + AVATAR_IMAGE;
    // No row may show the picture that goes.
    for (size_t i = 0; i < m_shownRows.size(); ++i)
    {
        CEGUI::Window* avatar = widgetregistry::get(std::to_string(i) + "SaveItemAvatar");
        if (avatar->getProperty("Image") == guiString(image))
            avatar->setProperty("Image", DEFAULT_AVATAR);
    }
    destroyPicture(imageset, image);
    // Erasing the record makes the next getPortraitImage load the file again.
    m_portraits.erase(portraitFile);
}

void SavegameList::markSelectedRow()
{
    // The selection is matched by file name alone.
    const std::string selected = std::filesystem::path(m_document->getSaveFile()).filename().string();
    for (size_t i = 0; i < m_shownRows.size(); ++i)
    {
        if (m_shownRowOf[i] < 0)
            continue;
        const bool chosen = m_rows[static_cast<size_t>(m_shownRowOf[i])].file == selected;
        const char* image = chosen ? ROW_SELECTED_IMAGE : ROW_IMAGE;
        setProperty(m_shownRows[i], "NormalImage", image);
        setProperty(m_shownRows[i], "PushedImage", image);
        // A selected row keeps its selected image under the mouse, so hovering does not hide the
        // mark.
        setProperty(m_shownRows[i], "HoverImage", chosen ? image : ROW_HOVER_IMAGE);
    }
}

void SavegameList::selectDefaultSavegame()
{
    const std::string& file = Options::getInstance().getDefaultSavegame();
    // Without a default, the Document's current selection stays.
    if (!file.empty())
        m_document->setSaveFile(file);
    // Repaints here too, because scrollToRow runs layout only when the row is out of view.
    markSelectedRow();
    const std::string selected = std::filesystem::path(m_document->getSaveFile()).filename().string();
    for (int row = 0; row < getRowCount(); ++row)
        if (!selected.empty() && m_rows[static_cast<size_t>(row)].file == selected)
            scrollToRow(row);
}

bool SavegameList::onNewCharButton(const CEGUI::EventArgs& /*args*/)
{
    m_document->onButtonCreateNewChar();
    return true;
}

std::string SavegameList::selectRowOf(const CEGUI::Window* widget)
{
    // Climbs to the direct child of the list; for example, a row's delete button leads to its row.
    while (widget != nullptr && widget->getParent() != m_window)
        widget = widget->getParent();
    auto shown = std::find(m_shownRows.begin(), m_shownRows.end(), widget);
    if (shown == m_shownRows.end())
        return std::string();
    // An empty slot gives "" through getRowFile's range check.
    const std::string file = getRowFile(m_shownRowOf[static_cast<size_t>(shown - m_shownRows.begin())]);
    if (file.empty())
        return file;
    m_document->setSaveFile(file);
    markSelectedRow();
    return file;
}

bool SavegameList::onItemClicked(const CEGUI::EventArgs& args)
{
    selectRowOf(static_cast<const CEGUI::WindowEventArgs&>(args).window);
    return true;
}

bool SavegameList::onDeleteButton(const CEGUI::EventArgs& args)
{
    // The file is kept for onDeleteYes, since the question is answered later.
    m_deleteFile = selectRowOf(static_cast<const CEGUI::WindowEventArgs&>(args).window);
    if (m_deleteFile.empty())
        return true;
    // Another copy of the program would write the hero back.
    if (m_document->isHeroInPlayElsewhere(m_document->getSaveFile()))
    {
        // The file is cleared, so an answer to the question, should one come, deletes nothing.
        m_document->getGuiState().warning = Document::HERO_IN_PLAY_WARNING;
        m_deleteFile.clear();
        return true;
    }
    CEGUI::Window* question = widgetregistry::get("DeleteChar");
    question->setInheritsAlpha(false);
    question->setVisible(true);
    // While modal, the question takes the input until it is answered.
    question->setModalState(true);
    return true;
}

void SavegameList::hideQuestion()
{
    CEGUI::Window* question = widgetregistry::get("DeleteChar");
    question->setVisible(false);
    question->setModalState(false);
}

bool SavegameList::onDeleteNo(const CEGUI::EventArgs& /*args*/)
{
    hideQuestion();
    m_deleteFile.clear();
    return true;
}

bool SavegameList::onDeleteYes(const CEGUI::EventArgs& /*args*/)
{
    hideQuestion();
    // Copied and cleared first, so a second Yes finds nothing to delete.
    const std::string file = m_deleteFile;
    m_deleteFile.clear();
    if (file.empty())
        return false;
    const std::string path = SaveNames::resolveInFolder(saveFolder(), file);
    // The size check guarantees that portraitOf has a suffix to strip.
    if (path.empty() || file.size() <= SAVE_SUFFIX.size())
    {
        LOG_ERROR("savegame not deleted, its name is refused: %s", file.c_str());
        return false;
    }
    const std::string portrait = portraitOf(file);
    std::remove(path.c_str());
    const std::string portraitPath = SaveNames::resolveInFolder(saveFolder(), portrait);
    if (!portraitPath.empty())
        std::remove(portraitPath.c_str());
    // Drops any loaded picture and record of the portrait, whether or not its file existed.
    dropPortrait(portrait);
    LOG_DEBUG("deleted savegame %s", file.c_str());
    if (Options::getInstance().getDefaultSavegame() == file)
        Options::getInstance().setDefaultSavegame("");
    m_document->setSaveFile("");
    // With the selection now empty, update finds no row to scroll to.
    update();
    return true;
}
