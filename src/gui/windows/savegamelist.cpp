#include "savegamelist.h"

#include "document.h"
#include "gamedata.h"
#include "gettext.h"
#include "logger.h"
#include "markup.h"
#include "options.h"
#include "savenames.h"
#include "stdstreamconv.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
const std::string SAVE_SUFFIX = ".sav";
const std::string PORTRAIT_SUFFIX = ".png";
const char* const ROW_LAYOUT = "SaveItem.layout";
const std::string ROW_ROOT = "SaveItemRoot";
const std::string AVATAR_IMAGESET = "SaveItemRootAvatarImageset";
const std::string AVATAR_IMAGE = "MainMenuAvatarImg";
const char* const DEFAULT_AVATAR = "MainMenu/Logo";
const char* const ROW_IMAGE = "MainMenu/RowNormal";
const char* const ROW_HOVER_IMAGE = "MainMenu/RowHover";
const char* const ROW_SELECTED_IMAGE = "MainMenu/RowSelected";
/// A portrait file above this size is no picture the game wrote.
const std::uintmax_t MAX_PORTRAIT_BYTES = 16 * 1024 * 1024;

std::string translate(const std::string& text)
{
    return text.empty() ? text : Gettext::translate(text, "menu");
}

CEGUI::UDim pixels(float value)
{
    return CEGUI::UDim(0, value);
}

std::string saveFolder()
{
    return Document::getSavePath("");
}

std::string portraitOf(const std::string& saveFile)
{
    return saveFile.substr(0, saveFile.size() - SAVE_SUFFIX.size()) + PORTRAIT_SUFFIX;
}

/// The text savegames of the save folder by file name.
std::vector<std::string> listSavegames()
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(saveFolder(), error))
    {
        const std::string name = entry.path().filename().string();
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
bool readHeader(std::fstream& stream, SavegameHeader& header)
{
    StdStreamConv cv(&stream);
    int version = 0;
    cv.readInt(version);
    cv.setVersion(version);
    cv.readString(header.playerClass);
    cv.readString(header.name);
    PlayerLook look;
    look.fromString(&cv);
    char level = 0;
    cv.readChar(level);
    header.level = static_cast<unsigned char>(level);
    return !cv.failed();
}

/// The file's modification time; false when there is no such file.
bool modificationTime(const std::string& path, long long& time)
{
    std::error_code error;
    auto written = std::filesystem::last_write_time(path, error);
    time = static_cast<long long>(written.time_since_epoch().count());
    return !path.empty() && !error;
}

CEGUI::String utf8(const std::string& text)
{
    return CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(text.c_str()));
}
} // namespace

SavegameList::SavegameList(Document* document) : Window(document)
{
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    m_window = manager.createWindow("TaharezLook/FrameWindow", "SavegameMenu");
    m_window->setPosition(CEGUI::UVector2(pixels(0), pixels(0)));
    m_window->setSize(CEGUI::USize(CEGUI::UDim(1, 0), CEGUI::UDim(1, 0)));
    m_window->setProperty("FrameEnabled", "false");
    m_window->setProperty("TitlebarEnabled", "false");
    m_window->setProperty("CloseButtonEnabled", "false");
    m_window->setProperty("DragMovingEnabled", "false");
    m_window->setProperty("SizingEnabled", "false");
    m_window->setAlpha(0);
    m_window->setInheritsAlpha(false);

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
    widgetregistry::add(m_window);
    updateTranslation();
}

void SavegameList::updateTranslation()
{
    setText(widgetregistry::get("NewCharButton"), translate("Create"));
}

std::string SavegameList::getRowFile(int row) const
{
    return row >= 0 && row < getRowCount() ? m_rowFiles[static_cast<size_t>(row)] : std::string();
}

CEGUI::Window* SavegameList::getRow(int index)
{
    const std::string prefix = std::to_string(index);
    if (CEGUI::Window* row = widgetregistry::find(prefix + ROW_ROOT))
        return row;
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
    CEGUI::Window* remove = widgetregistry::get(prefix + "SaveItemDelete");
    noMultiClick(remove);
    remove->subscribeEvent(CEGUI::PushButton::EventClicked,
                           CEGUI::Event::Subscriber(&SavegameList::onDeleteButton, this));
    for (const char* part : {"SaveItemName", "SaveItemDescription", "SaveItemAvatar"})
        widgetregistry::get(prefix + part)->setMousePassThroughEnabled(true);
    ++m_createdRows;
    return row;
}

void SavegameList::update()
{
    const float height = m_window->getPixelSize().d_width / 4;
    m_rowFiles.clear();
    for (const std::string& file : listSavegames())
    {
        int index = getRowCount();
        if (fillRow(index, file))
            m_rowFiles.push_back(file);
    }
    const int rows = getRowCount();
    for (int i = 0; i < m_createdRows; ++i)
    {
        CEGUI::Window* row = widgetregistry::get(std::to_string(i) + ROW_ROOT);
        if (i < rows)
        {
            row->setPosition(CEGUI::UVector2(pixels(0), pixels((height + ROW_GAP) * static_cast<float>(i))));
            row->setSize(CEGUI::USize(CEGUI::UDim(1, 0), pixels(height)));
        }
        setVisible(row, i < rows);
    }
    CEGUI::Window* button = widgetregistry::get("NewCharButton");
    button->setPosition(CEGUI::UVector2(pixels(0), pixels((height + ROW_GAP) * static_cast<float>(rows) + 1)));
    button->setSize(CEGUI::USize(CEGUI::UDim(1, 0), pixels(height)));
    markSelectedRow();
}

bool SavegameList::fillRow(int index, const std::string& file)
{
    const std::string path = SaveNames::resolveInFolder(saveFolder(), file);
    std::fstream stream;
    if (!path.empty())
        stream.open(path, std::ios::in | std::ios::binary);
    char first = 0;
    if (!stream.is_open() || !stream.get(first) || first != '0')
        return false;
    SavegameHeader header;
    bool complete = readHeader(stream, header);

    CEGUI::Window* row = getRow(index);
    const std::string prefix = std::to_string(index);
    std::string image = getPortraitImage(file);
    setProperty(widgetregistry::get(prefix + "SaveItemAvatar"), "Image", image.empty() ? DEFAULT_AVATAR : image);
    // A header cut short still gets its row, so that the savegame can be deleted.
    const std::string name = complete ? header.name : file.substr(0, file.size() - SAVE_SUFFIX.size());
    setText(widgetregistry::get(prefix + "SaveItemName"), escapeMarkup(name));
    std::string description;
    if (complete)
        description =
            translate("Level") + " " + std::to_string(header.level) + " " + escapeMarkup(translate(header.playerClass));
    setText(widgetregistry::get(prefix + "SaveItemDescription"), description);
    setTooltipText(row, escapeMarkup(file));
    return true;
}

std::string SavegameList::getPortraitImage(const std::string& saveFile)
{
    const std::string portrait = portraitOf(saveFile);
    const std::string imageset = portrait + AVATAR_IMAGESET;
    const std::string image = imageset + "/" + AVATAR_IMAGE;
    const std::string path = SaveNames::resolveInFolder(saveFolder(), portrait);
    long long time = 0;
    const bool present = modificationTime(path, time);
    auto tried = m_portraitTimes.find(imageset);
    // This version of the file was read already, whether it showed or not.
    if (present && tried != m_portraitTimes.end() && tried->second == time)
        return CEGUI::ImageManager::getSingleton().isDefined(image) ? image : "";
    // A portrait written anew (after a game, or for a new hero of a deleted one's name) replaces the old.
    if (tried != m_portraitTimes.end() || CEGUI::ImageManager::getSingleton().isDefined(image))
        dropPortrait(portrait);
    if (!present)
        return "";
    m_portraitTimes[imageset] = time;
    // Read from the save folder itself: a portrait written while the program runs is
    // not in the resource system's index.
    std::error_code error;
    if (std::filesystem::file_size(path, error) > MAX_PORTRAIT_BYTES || error)
    {
        LOG_WARNING("portrait %s not shown: too large", portrait.c_str());
        return "";
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CEGUI::System& system = CEGUI::System::getSingleton();
    try
    {
        CEGUI::Texture& texture = system.getRenderer()->createTexture(imageset);
        CEGUI::RawDataContainer data;
        data.setData(reinterpret_cast<CEGUI::uint8*>(bytes.data()));
        data.setSize(bytes.size());
        CEGUI::Texture* decoded = system.getImageCodec().load(data, &texture);
        // The bytes stay the vector's.
        data.setData(nullptr);
        if (decoded == nullptr || bytes.empty())
            CEGUI_THROW(CEGUI::FileIOException("not a picture"));
        auto& picture =
            static_cast<CEGUI::BasicImage&>(CEGUI::ImageManager::getSingleton().create("BasicImage", image));
        picture.setTexture(&texture);
        const CEGUI::Sizef size = texture.getOriginalDataSize();
        picture.setArea(CEGUI::Rectf(0, 0, size.d_width, size.d_height));
        picture.setAutoScaled(CEGUI::ASM_Disabled);
    }
    catch (const std::exception& e)
    {
        LOG_WARNING("portrait %s not shown: %s", portrait.c_str(), e.what());
        dropPortrait(portrait);
        m_portraitTimes[imageset] = time;
        return "";
    }
    return image;
}

void SavegameList::updatePortraits()
{
    for (int i = 0; i < getRowCount(); ++i)
    {
        const std::string image = getPortraitImage(m_rowFiles[static_cast<size_t>(i)]);
        setProperty(widgetregistry::get(std::to_string(i) + "SaveItemAvatar"), "Image",
                    image.empty() ? DEFAULT_AVATAR : image);
    }
}

void SavegameList::dropPortrait(const std::string& portraitFile)
{
    const std::string imageset = portraitFile + AVATAR_IMAGESET;
    const std::string image = imageset + "/" + AVATAR_IMAGE;
    // No row may show the picture that goes.
    for (int i = 0; i < m_createdRows; ++i)
    {
        CEGUI::Window* avatar = widgetregistry::get(std::to_string(i) + "SaveItemAvatar");
        if (avatar->getProperty("Image") == utf8(image))
            avatar->setProperty("Image", DEFAULT_AVATAR);
    }
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    if (images.isDefined(image))
        images.destroy(image);
    CEGUI::Renderer* renderer = CEGUI::System::getSingleton().getRenderer();
    if (renderer->isTextureDefined(imageset))
        renderer->destroyTexture(imageset);
    m_portraitTimes.erase(imageset);
}

void SavegameList::markSelectedRow()
{
    const std::string selected = std::filesystem::path(m_document->getSaveFile()).filename().string();
    for (int i = 0; i < getRowCount(); ++i)
    {
        CEGUI::Window* row = widgetregistry::get(std::to_string(i) + ROW_ROOT);
        const char* image = m_rowFiles[static_cast<size_t>(i)] == selected ? ROW_SELECTED_IMAGE : ROW_IMAGE;
        setProperty(row, "NormalImage", image);
        setProperty(row, "PushedImage", image);
        setProperty(row, "HoverImage", m_rowFiles[static_cast<size_t>(i)] == selected ? image : ROW_HOVER_IMAGE);
    }
}

void SavegameList::selectDefaultSavegame()
{
    const std::string& file = Options::getInstance().getDefaultSavegame();
    if (!file.empty())
        m_document->setSaveFile(file);
    markSelectedRow();
}

bool SavegameList::onNewCharButton(const CEGUI::EventArgs& /*args*/)
{
    m_document->onButtonCreateNewChar();
    return true;
}

std::string SavegameList::selectRowOf(const CEGUI::Window* widget)
{
    while (widget != nullptr && widget->getParent() != m_window)
        widget = widget->getParent();
    const std::string file = widget != nullptr ? getRowFile(static_cast<int>(widget->getID())) : std::string();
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
    m_deleteFile = selectRowOf(static_cast<const CEGUI::WindowEventArgs&>(args).window);
    if (m_deleteFile.empty())
        return true;
    CEGUI::Window* question = widgetregistry::get("DeleteChar");
    question->setInheritsAlpha(false);
    question->setVisible(true);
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
    const std::string file = m_deleteFile;
    m_deleteFile.clear();
    if (file.empty())
        return false;
    const std::string path = SaveNames::resolveInFolder(saveFolder(), file);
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
    dropPortrait(portrait);
    LOG_DEBUG("deleted savegame %s", file.c_str());
    if (Options::getInstance().getDefaultSavegame() == file)
        Options::getInstance().setDefaultSavegame("");
    m_document->setSaveFile("");
    update();
    return true;
}
