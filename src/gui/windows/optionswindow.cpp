/*
 * Builds the options window with its five tabs (shortcuts, gameplay, audio, graphics and language)
 * and writes most changes straight into the Options singleton. The constructor loads the layout,
 * fills every combobox and slider, subscribes their handlers and then captions everything through
 * updateTranslation; update later copies key names and slider positions back from the Options. A
 * shortcut is rebound in two steps: a click on a row's value label puts its target into
 * m_keyRequest, and the next setKeyCode binds the key to it. Driver, display mode, resolution and
 * shadows are only compared and stored on Ok, which also rewrites the render configuration file
 * and may ask for a restart.
 */
#include "optionswindow.h"

#include "desktop.h"
#include "dialogwindows.h"
#include "document.h"
#include "gettext.h"
#include "guitext.h"
#include "listitem.h"
#include "logger.h"
#include "options.h"
#include "platformhelper.h"
#include "renderconfig.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <OgreException.h>
#include <OgreResourceGroupManager.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
// target becomes the widget ID of both labels of its row; that ID is how the click handler and
// update find the target again.
struct ShortkeyRow
{
    int target;
    const char* caption;
};

/// The nine rows of the shortcut tab: the target each binds and its caption.
const ShortkeyRow SHORTKEY_ROWS[] = {
    {SHORTKEY_INVENTORY, "Inventory"}, {SHORTKEY_CHARINFO, "Character screen"},  {SHORTKEY_SKILLTREE, "Skilltree"},
    {SHORTKEY_PARTY, "Party screen"},  {SHORTKEY_TOGGLE_CHAT, "Chatbox"},        {SHORTKEY_QUEST_INFO, "Quests"},
    {SHORTKEY_MINIMAP, "Minimap"},     {SHORTKEY_SWAP_EQUIP, "Swap equipement"}, {SHORTKEY_ITEM_LABELS, "Item Labels"},
};

// Row i stands for difficulty i + 1: the rows get IDs starting at 1 and onDifficultySelected
// stores that ID, so "Hard" is 3.
const char* const DIFFICULTIES[] = {"Easy", "Normal", "Hard", "Insane"};

/// The highlight colours: caption and the name the Options keep.
const std::pair<const char*, const char*> COLOURS[] = {
    {"White", "white"},   {"Black", "black"},   {"Red", "red"},         {"Green", "green"},
    {"Blue", "blue"},     {"Yellow", "yellow"}, {"Magenta", "magenta"}, {"Cyan", "cyan"},
    {"Orange", "orange"}, {"Pink", "pink"},     {"Purple", "purple"},   {"Cornflower Blue", "cornflower_blue"},
};

/// The languages after "System default": caption and locale.
const std::pair<const char*, const char*> LANGUAGES[] = {
    {"German", "de_DE"},     {"English GB", "en_GB"}, {"English US", "en_US"},
    {"Italian IT", "it_IT"}, {"Russian RU", "ru_RU"}, {"Ukrainian UK", "uk_UA"},
};

// The row index is the shadow mode stored in the Options, from 0 to MAX_SHADOW_MODE.
const char* const SHADOW_MODES[] = {"Off", "Simple (Higher quality)", "Simple (Lower quality)",
                                    "Simulated (Experimental 1)", "Simulated (Experimental 2)"};
const int MAX_SHADOW_MODE = 4;
// Also used as the index of its caption in displayModeCaptions and of its row in DisplayModeBox.
const int WINDOWED_FULLSCREEN = Options::DISPLAY_WINDOWED_FULL_SCREEN;

/// The tabs, in their order: the tab's widget and its caption.
const std::pair<const char*, const char*> TABS[] = {
    {"OptionsShortkeys", "Shortkeys"}, {"OptionsGameplay", "Gameplay"}, {"OptionsSound", "Audio"},
    {"OptionsGraphic", "Graphic"},     {"OptionsMisc", "Language"},
};

/// The fixed captions besides the tabs and the shortcut rows: widget and message id.
const std::pair<const char*, const char*> CAPTIONS[] = {
    {"OptionsLabel", "Options"},      {"GameplayDifficultyLabel", "Difficulty"},
    {"TextSpeedLabel", "Text Speed"}, {"SoundVolumeLabel", "Sound"},
    {"MusicVolumeLabel", "Music"},    {"EnemyHighlightLabel", "Enemy Highlight Color"},
    {"LanguageLabel", "Language"},    {"GrabMouseInWindowedModeBox", "Grab mouse in windowed mode (needs restart)"},
    {"VideoDriver", "Video Driver"},  {"DisplayMode", "Display Mode"},
    {"Resolution", "Resolution"},     {"ShadowsLabel", "Shadows"},
    {"OptionsCloseButton", "Ok"},
};

/// A slider's page and step; its document is one page longer than 1, so that it reaches 1.
const float SLIDER_STEP = 0.01f;

CEGUI::Combobox* combobox(const char* name)
{
    return static_cast<CEGUI::Combobox*>(widgetregistry::get(name));
}

CEGUI::Scrollbar* slider(const char* name)
{
    return static_cast<CEGUI::Scrollbar*>(widgetregistry::get(name));
}

/// Selects the row (none for an index outside the box) and shows its text.
void selectRow(CEGUI::Combobox* box, size_t index)
{
    box->clearAllSelections();
    // clearAllSelections first keeps at most one row selected; an index past the last row leaves
    // none selected and the box text unchanged.
    if (index < box->getItemCount())
    {
        box->setItemSelectState(index, true);
        box->setText(box->getListboxItemFromIndex(index)->getText());
    }
    box->handleUpdatedListItemData();
}

/// Gives the first rows of the box the captions, and the box the text of its selected row.
void retext(CEGUI::Combobox* box, const std::vector<std::string>& captions)
{
    // Stops at the shorter list, so LanguageBox, given one caption, only renames its "System
    // default" row and keeps the language names.
    for (size_t i = 0; i < captions.size() && i < box->getItemCount(); ++i)
        box->getListboxItemFromIndex(i)->setText(guiString(captions[i]));
    // The box text is a copy of the selected row's text, so it has to be set again after the rows
    // are renamed.
    if (const CEGUI::ListboxItem* selected = box->getSelectedItem())
        box->setText(selected->getText());
    box->handleUpdatedListItemData();
}

/// The captions of the display modes, the windowed full screen recommended.
std::vector<std::string> displayModeCaptions()
{
    // The row order matches the display mode numbers, which is why a mode number can be used as a
    // row index.
    return {menuText("Fullscreen (Exclusive Mode)"), menuText("Window (With Borders)"),
            menuText("Window (Fullscreen)") + menuText(" - recommended")};
}

/// The index of the selected row; false when none is selected.
bool selectedIndex(CEGUI::Combobox* box, size_t& index)
{
    CEGUI::ListboxItem* row = box->getSelectedItem();
    if (row == nullptr)
        return false;
    index = box->getItemIndex(row);
    return true;
}

/// Moves the slider to the value when it is more than a step away.
void placeSlider(const char* name, float value)
{
    CEGUI::Scrollbar* bar = slider(name);
    // Small differences, such as those of the text speed's round trip through the Options, do not
    // move the slider again or raise another change event.
    if (std::fabs(bar->getScrollPosition() - value) > SLIDER_STEP)
        bar->setScrollPosition(value);
}

float sliderPosition(const CEGUI::EventArgs& args)
{
    // The event's window is the slider that raised it.
    return static_cast<CEGUI::Scrollbar*>(static_cast<const CEGUI::WindowEventArgs&>(args).window)->getScrollPosition();
}

/// The resolution with the desktop's size, which a window covering the desktop has; as it was
/// when that size could not be read.
std::string withDesktopSize(const std::string& resolution)
{
    const desktop::ScreenMode screen = desktop::queryScreen();
    return screen.read ? PlatformHelper::formatVideoMode(resolution, screen.width, screen.height) : resolution;
}

/// The first location of the resource group "translation"; empty when it has none.
std::string ogreTranslationFolder()
{
    Ogre::ResourceGroupManager* groups = Ogre::ResourceGroupManager::getSingletonPtr();
    // Without an Ogre resource group manager there is no location to look up.
    if (groups == nullptr)
        return "";
    try
    {
        // The lookup may throw Ogre::Exception, for example for a group that does not exist; that
        // case also gives an empty folder.
        Ogre::StringVectorPtr locations = groups->findResourceLocation("translation", "*");
        return locations->empty() ? "" : locations->front();
    }
    catch (const Ogre::Exception&)
    {
        return "";
    }
}
} // namespace

OptionsWindow::OptionsWindow(Document* document, KeyNamer keyName, FolderLookup translationFolder)
    : Window(document), m_keyName(std::move(keyName)), m_translationFolder(std::move(translationFolder))
{
    if (!m_keyName)
        m_keyName = [](int key) { return std::to_string(key); };
    if (!m_translationFolder)
        m_translationFolder = ogreTranslationFolder;

    m_window = loadLayout("OptionsWindow.layout");
    m_window->setAlwaysOnTop(true);
    // The start menu's sheet is transparent while the menu shows.
    m_window->setInheritsAlpha(false);
    consumeClicks(m_window);
    CEGUI::Window* tabs = widgetregistry::get("OptionsWindowTab");
    // A mouse press on the tab control or a change of tab cancels a pending key request, so the
    // next key pressed is not bound to a row the user left.
    tabs->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                         CEGUI::Event::Subscriber(&OptionsWindow::onTabClicked, this));
    // A click on a tab button reaches the tab control as a change of its tab.
    tabs->subscribeEvent(CEGUI::TabControl::EventSelectionChanged,
                         CEGUI::Event::Subscriber(&OptionsWindow::onTabClicked, this));
    // Each tab button is found under the tab button pane by its tab's widget name; like the
    // window, the buttons are kept from inheriting the sheet's transparency.
    const CEGUI::String buttons = CEGUI::TabControl::TabButtonPaneName + "/__auto_btn";
    for (const auto& [tab, caption] : TABS)
        tabs->getChild(buttons + tab)->setInheritsAlpha(false);

    // Rows are added before updateTranslation runs, because retext only renames rows that already
    // exist.
    createShortkeyRows();
    createGameplayBoxes();
    createSliders();
    // The checkbox is set before its handler is subscribed, so this does not write the stored
    // value back into the Options.
    static_cast<CEGUI::ToggleButton*>(widgetregistry::get("GrabMouseInWindowedModeBox"))
        ->setSelected(Options::getInstance().getGrabMouseWhenWindowed());
    widgetregistry::get("GrabMouseInWindowedModeBox")
        ->subscribeEvent(CEGUI::ToggleButton::EventSelectStateChanged,
                         CEGUI::Event::Subscriber(&OptionsWindow::onGrabMouseChanged, this));
    CEGUI::Window* ok = widgetregistry::get("OptionsCloseButton");
    noMultiClick(ok);
    ok->subscribeEvent(CEGUI::PushButton::EventClicked,
                       CEGUI::Event::Subscriber(&OptionsWindow::onButtonOkClicked, this));
    createLanguageBox();
    createVideoBoxes();
    // 0 means no key is awaited, which setKeyCode and update both check.
    m_keyRequest = 0;
    updateTranslation();
}

void OptionsWindow::createShortkeyRows()
{
    for (size_t i = 0; i < std::size(SHORTKEY_ROWS); ++i)
    {
        const auto target = static_cast<unsigned int>(SHORTKEY_ROWS[i].target);
        // Row i uses the widgets ShortkeyLabel i and ShortkeyValueLabel i, so ShortkeyValueLabel0
        // is the inventory's key.
        CEGUI::Window* caption = widgetregistry::get("ShortkeyLabel" + std::to_string(i));
        CEGUI::Window* value = widgetregistry::get("ShortkeyValueLabel" + std::to_string(i));
        caption->setID(target);
        value->setID(target);
        noMultiClick(caption);
        noMultiClick(value);
        // Only the value label listens for clicks; the handler reads the target back from its ID.
        value->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                              CEGUI::Event::Subscriber(&OptionsWindow::onShortkeyLabelClicked, this));
    }
}

void OptionsWindow::createGameplayBoxes()
{
    const Options& options = Options::getInstance();
    CEGUI::Combobox* difficulty = combobox("DifficultyBox");
    for (size_t i = 0; i < std::size(DIFFICULTIES); ++i)
        difficulty->addItem(new ListItem(guiString(menuText(DIFFICULTIES[i])), static_cast<unsigned int>(i + 1)));
    difficulty->setReadOnly(true);
    selectRow(difficulty, 0);
    difficulty->subscribeEvent(CEGUI::Combobox::EventListSelectionAccepted,
                               CEGUI::Event::Subscriber(&OptionsWindow::onDifficultySelected, this));
    // A first row is selected before the handler is subscribed, then the stored difficulty's row:
    // a stored 2 selects row 1, "Normal". A stored value outside 1 to 4 wraps to a huge index and
    // leaves no row selected.
    selectRow(difficulty, static_cast<size_t>(options.getDifficulty() - 1));

    CEGUI::Combobox* colours = combobox("EHColorBox");
    size_t red = 0;
    size_t chosen = 0;
    for (size_t i = 0; i < std::size(COLOURS); ++i)
    {
        // Each row keeps the colour name as its data, which onEnemyHighlightColourSelected stores.
        colours->addItem(new StrListItem(guiString(menuText(COLOURS[i].first)), COLOURS[i].second, 0));
        if (std::string(COLOURS[i].second) == "red")
            red = i;
        if (COLOURS[i].second == options.getEhlColor())
            chosen = i;
    }
    colours->setReadOnly(true);
    selectRow(colours, red);
    colours->subscribeEvent(CEGUI::Combobox::EventListSelectionAccepted,
                            CEGUI::Event::Subscriber(&OptionsWindow::onEnemyHighlightColourSelected, this));
    // When the stored name matches no row, chosen stays 0 and "White" is selected.
    selectRow(colours, chosen);
}

void OptionsWindow::createSliders()
{
    // Each slider paired with its change handler; all three share the same 0 to 1 range and step.
    const std::pair<const char*, bool (OptionsWindow::*)(const CEGUI::EventArgs&)> sliders[] = {
        {"TextSpeedSlider", &OptionsWindow::onTextSpeedChanged},
        {"MusicVolumeSlider", &OptionsWindow::onMusicVolumeChanged},
        {"SoundVolumeSlider", &OptionsWindow::onSoundVolumeChanged},
    };
    for (const auto& [name, handler] : sliders)
    {
        CEGUI::Scrollbar* bar = slider(name);
        bar->setPageSize(SLIDER_STEP);
        bar->setDocumentSize(1 + SLIDER_STEP);
        bar->setStepSize(SLIDER_STEP);
        noMultiClick(bar);
        bar->subscribeEvent(CEGUI::Scrollbar::EventScrollPositionChanged, CEGUI::Event::Subscriber(handler, this));
    }
}

void OptionsWindow::createLanguageBox()
{
    CEGUI::Combobox* languages = combobox("LanguageBox");
    // Row 0 has an empty locale; the languages follow in LANGUAGES order, so language i is row i +
    // 1.
    languages->addItem(new StrListItem(guiString(menuText("System default")), "", 0));
    for (const auto& [caption, locale] : LANGUAGES)
        languages->addItem(new StrListItem(caption, locale, 0));
    languages->setReadOnly(true);
    std::string locale = Options::getInstance().getLocale();
    // The encoding suffix is cut before comparing: "de_DE.UTF-8" becomes "de_DE" and selects row
    // 1, and a locale matching no row selects row 0.
    locale = locale.substr(0, locale.find('.'));
    LOG_DEBUG("%s", locale.c_str());
    size_t row = 0;
    for (size_t i = 0; i < std::size(LANGUAGES); ++i)
    {
        if (LANGUAGES[i].second == locale)
        {
            row = i + 1;
            break;
        }
    }
    // Selected before the handler is subscribed, so filling the box does not change the locale.
    selectRow(languages, row);
    languages->subscribeEvent(CEGUI::Combobox::EventListSelectionAccepted,
                              CEGUI::Event::Subscriber(&OptionsWindow::onLanguageSelected, this));
}

void OptionsWindow::createVideoBoxes()
{
    const Options& options = Options::getInstance();
    CEGUI::Combobox* displayModes = combobox("DisplayModeBox");
    const std::vector<std::string> captions = displayModeCaptions();
    displayModes->addItem(new StrListItem(guiString(captions[0]), "", 0));
    displayModes->addItem(new StrListItem(guiString(captions[1]), "", 0));
    const bool windowedFullscreen = options.getWindowedFullscreenSupported();
    if (windowedFullscreen)
    {
        LOG_DEBUG("Windowed fullscreen mode supported! Adding combobox item.");
        displayModes->addItem(new StrListItem(guiString(captions[WINDOWED_FULLSCREEN]), "", 0));
    }
    else
        LOG_DEBUG("Windowed fullscreen mode NOT supported!");
    displayModes->setReadOnly(true);
    int displayMode = options.getDisplayMode();
    // Without support the box has only two rows, so a stored covering-window mode falls back to 1,
    // the bordered window.
    if (displayMode == WINDOWED_FULLSCREEN && !windowedFullscreen)
        displayMode = 1;
    selectRow(displayModes, static_cast<size_t>(displayMode));
    displayModes->subscribeEvent(CEGUI::Combobox::EventListSelectionAccepted,
                                 CEGUI::Event::Subscriber(&OptionsWindow::onDisplayModeSelected, this));

    CEGUI::Combobox* drivers = combobox("VideoDriverBox");
    for (const std::string& name : options.getRenderSystems())
    {
        drivers->addItem(new StrListItem(guiString(name), "", 0));
        // The driver whose name equals the stored render system is selected as it is added; if
        // none matches, no driver row is selected and Ok does nothing until one is chosen.
        if (name == options.getRenderSystemName())
            selectRow(drivers, drivers->getItemCount() - 1);
    }
    drivers->setReadOnly(true);
    drivers->handleUpdatedListItemData();
    drivers->subscribeEvent(CEGUI::Combobox::EventListSelectionAccepted,
                            CEGUI::Event::Subscriber(&OptionsWindow::onVideoDriverSelected, this));

    const std::string& resolution = options.getUsedResolution();
    LOG_DEBUG("Used resolution is: [%s]", resolution.c_str());
    CEGUI::Combobox* resolutions = combobox("ResolutionBox");
    // The resolutions are the stored render system's video modes; the used resolution is selected
    // when it is among them.
    for (const std::string& mode : options.getVideoModes(options.getRenderSystemName()))
    {
        resolutions->addItem(new StrListItem(guiString(mode), "", 0));
        if (mode == resolution)
            selectRow(resolutions, resolutions->getItemCount() - 1);
    }
    resolutions->setReadOnly(true);
    // The resolution box is disabled while the window covers the desktop.
    resolutions->setEnabled(displayMode != WINDOWED_FULLSCREEN);
    // A window covering the desktop has the desktop's size, which the video modes need not list.
    if (displayMode == WINDOWED_FULLSCREEN)
        resolutions->setText(guiString(withDesktopSize(resolution)));
    resolutions->handleUpdatedListItemData();

    CEGUI::Combobox* shadows = combobox("ShadowsDropDownList");
    for (const char* mode : SHADOW_MODES)
        shadows->addItem(new StrListItem(guiString(menuText(mode)), "", 0));
    const int shadowMode = options.getShadowMode();
    // A stored shadow mode outside 0 to MAX_SHADOW_MODE leaves no row selected, and Ok then does
    // nothing until one is chosen.
    if (shadowMode >= 0 && shadowMode <= MAX_SHADOW_MODE)
        selectRow(shadows, static_cast<size_t>(shadowMode));
    shadows->setReadOnly(true);
    shadows->handleUpdatedListItemData();
    // A choice of shadows is only consumed here; Ok reads the selected row.
    shadows->subscribeEvent(CEGUI::Combobox::EventListSelectionAccepted,
                            CEGUI::Event::Subscriber(&Window::consumeEvent, static_cast<Window*>(this)));
}

void OptionsWindow::update()
{
    const Options& options = Options::getInstance();
    for (size_t i = 0; i < std::size(SHORTKEY_ROWS); ++i)
    {
        CEGUI::Window* value = widgetregistry::get("ShortkeyValueLabel" + std::to_string(i));
        const int target = static_cast<int>(value->getID());
        // The row awaiting a key shows "_"; the others show the name that m_keyName gives their
        // bound key.
        setText(value, target == m_keyRequest ? "_" : m_keyName(options.getKeyForTarget(target)));
    }
    placeSlider("SoundVolumeSlider", options.getSoundVolume());
    placeSlider("MusicVolumeSlider", options.getMusicVolume());
    // sliderPositionOf maps text speed 2 to position 0 and 0.6 to position 1.
    placeSlider("TextSpeedSlider", sliderPositionOf(options.getTextSpeed()));
}

void OptionsWindow::updateTranslation()
{
    for (const auto& [tab, caption] : TABS)
        setText(widgetregistry::get(tab), menuText(caption));
    for (size_t i = 0; i < std::size(SHORTKEY_ROWS); ++i)
        setText(widgetregistry::get("ShortkeyLabel" + std::to_string(i)), menuText(SHORTKEY_ROWS[i].caption));
    for (const auto& [widget, caption] : CAPTIONS)
        setText(widgetregistry::get(widget), menuText(caption));
    // The rows of the lists of fixed choices.
    std::vector<std::string> difficulties;
    for (const char* difficulty : DIFFICULTIES)
        difficulties.push_back(menuText(difficulty));
    std::vector<std::string> colours;
    for (const auto& colour : COLOURS)
        colours.push_back(menuText(colour.first));
    std::vector<std::string> shadows;
    for (const char* mode : SHADOW_MODES)
        shadows.push_back(menuText(mode));
    // retext keeps the selections, so a change of language only renames rows.
    retext(combobox("DifficultyBox"), difficulties);
    retext(combobox("EHColorBox"), colours);
    retext(combobox("ShadowsDropDownList"), shadows);
    retext(combobox("DisplayModeBox"), displayModeCaptions());
    retext(combobox("LanguageBox"), {menuText("System default")});
}

float OptionsWindow::textSpeedOf(float position)
{
    // Falls linearly from 2 at position 0 to 0.6 at position 1, so 0.5 gives 1.3; sliderPositionOf
    // is its inverse.
    return 2.0f - 1.4f * position;
}

float OptionsWindow::sliderPositionOf(float textSpeed)
{
    return (2.0f - textSpeed) / 1.4f;
}

std::string OptionsWindow::getRenderConfigPath()
{
    // The render configuration that onButtonOkClicked rewrites.
    return PlatformHelper::getBaseDirectory() + PlatformHelper::getUserDirectoryName() + "/ogre.cfg";
}

void OptionsWindow::setKeyCode(int key)
{
    // Keys pressed while no row awaits one are ignored.
    if (m_keyRequest == 0)
        return;
    // removeShortkey is called with the key before the Options bind it to the awaited target.
    m_document->removeShortkey(key);
    Options::getInstance().setShortkey(key, m_keyRequest);
    // The request ends, so later keys are ignored until another row is clicked.
    m_keyRequest = 0;
}

bool OptionsWindow::onTabClicked(const CEGUI::EventArgs& /*args*/)
{
    m_keyRequest = 0;
    return true;
}

bool OptionsWindow::onShortkeyLabelClicked(const CEGUI::EventArgs& args)
{
    const int target = static_cast<int>(static_cast<const CEGUI::WindowEventArgs&>(args).window->getID());
    // A second click on the awaiting row cancels the request; a click on another row moves it
    // there.
    m_keyRequest = m_keyRequest == target ? 0 : target;
    return true;
}

bool OptionsWindow::onDifficultySelected(const CEGUI::EventArgs& /*args*/)
{
    if (CEGUI::ListboxItem* row = combobox("DifficultyBox")->getSelectedItem())
        Options::getInstance().setDifficulty(static_cast<int>(row->getID()));
    return true;
}

bool OptionsWindow::onTextSpeedChanged(const CEGUI::EventArgs& args)
{
    // The position goes through textSpeedOf: 0.25 stores 1.65.
    Options::getInstance().setTextSpeed(textSpeedOf(sliderPosition(args)));
    return true;
}

bool OptionsWindow::onMusicVolumeChanged(const CEGUI::EventArgs& args)
{
    // Volumes are stored as the slider position, 0 to 1.
    Options::getInstance().setMusicVolume(sliderPosition(args));
    return true;
}

bool OptionsWindow::onSoundVolumeChanged(const CEGUI::EventArgs& args)
{
    Options::getInstance().setSoundVolume(sliderPosition(args));
    return true;
}

bool OptionsWindow::onEnemyHighlightColourSelected(const CEGUI::EventArgs& /*args*/)
{
    // Every row of this box is a StrListItem, so the cast reaches its colour name.
    if (auto* row = static_cast<StrListItem*>(combobox("EHColorBox")->getSelectedItem()))
        Options::getInstance().setEhlColor(row->m_data);
    return true;
}

bool OptionsWindow::onGrabMouseChanged(const CEGUI::EventArgs& /*args*/)
{
    Options::getInstance().setGrabMouseWhenWindowed(
        static_cast<CEGUI::ToggleButton*>(widgetregistry::get("GrabMouseInWindowedModeBox"))->isSelected());
    return true;
}

bool OptionsWindow::onLanguageSelected(const CEGUI::EventArgs& /*args*/)
{
    auto* row = static_cast<StrListItem*>(combobox("LanguageBox")->getSelectedItem());
    if (row == nullptr)
        return true;
    // The folder is looked up before anything is stored: without one, neither the locale nor the
    // catalogues change.
    const std::string folder = m_translationFolder();
    if (folder.empty())
    {
        LOG_WARNING("the resource group \"translation\" has no location: the language stays %s",
                    Options::getInstance().getLocale().c_str());
        return true;
    }
    Options::getInstance().setLocale(row->m_data);
    Gettext::init(folder);
    return true;
}

bool OptionsWindow::onDisplayModeSelected(const CEGUI::EventArgs& args)
{
    size_t mode = 0;
    // Returns false, leaving the event unhandled, when the event names no window or no row is
    // selected.
    if (static_cast<const CEGUI::WindowEventArgs&>(args).window == nullptr ||
        !selectedIndex(combobox("DisplayModeBox"), mode))
        return false;
    const Options& options = Options::getInstance();
    CEGUI::Combobox* resolutions = combobox("ResolutionBox");
    if (mode == WINDOWED_FULLSCREEN)
    {
        resolutions->setEnabled(false);
        // The covering window shows the box's current resolution, or the used one when the box is
        // empty, with the desktop size put in.
        std::string resolution = resolutions->getText().c_str();
        if (resolution.empty())
            resolution = options.getUsedResolution();
        resolutions->setText(guiString(withDesktopSize(resolution)));
        resolutions->handleUpdatedListItemData();
        return true;
    }
    resolutions->setEnabled(true);
    const std::string& resolution = options.getUsedResolution();
    LOG_DEBUG("Will try to show that the used resolution is [%s]", resolution.c_str());
    // Otherwise the row equal to the used resolution is selected again; with no such row the
    // selection stays as it was.
    for (size_t i = 0; i < resolutions->getItemCount(); ++i)
    {
        const std::string text = resolutions->getListboxItemFromIndex(i)->getText().c_str();
        LOG_DEBUG("Compared with [%s]", text.c_str());
        if (text == resolution)
        {
            selectRow(resolutions, i);
            LOG_DEBUG("Located item [%s] at [%d]", text.c_str(), static_cast<int>(i));
        }
    }
    resolutions->handleUpdatedListItemData();
    return true;
}

bool OptionsWindow::onVideoDriverSelected(const CEGUI::EventArgs& args)
{
    CEGUI::Combobox* drivers = combobox("VideoDriverBox");
    if (static_cast<const CEGUI::WindowEventArgs&>(args).window == nullptr || drivers->getSelectedItem() == nullptr)
        return false;
    const Options& options = Options::getInstance();
    const std::string driver = drivers->getText().c_str();
    int width = 0;
    int height = 0;
    // width and height come from the used resolution, so the new driver keeps the size if it
    // offers it.
    PlatformHelper::parseVideoMode(options.getUsedResolution(), width, height);
    LOG_DEBUG("Selected video driver: %s", driver.c_str());
    const std::vector<std::string>& modes = options.getVideoModes(driver);
    // wanted is the new driver's last mode with the used width and height put in; it is selected
    // only when one of that driver's modes equals it exactly, otherwise the resolution box stays
    // empty.
    const std::string wanted = modes.empty() ? "" : PlatformHelper::formatVideoMode(modes.back(), width, height);

    CEGUI::Combobox* resolutions = combobox("ResolutionBox");
    // The old driver's rows and text are cleared before the new driver's modes are added.
    resolutions->resetList();
    resolutions->setText("");
    for (const std::string& mode : modes)
    {
        LOG_DEBUG("New mode: %s", mode.c_str());
        resolutions->addItem(new StrListItem(guiString(mode), "", 0));
        if (!wanted.empty() && mode == wanted)
            selectRow(resolutions, resolutions->getItemCount() - 1);
    }
    resolutions->handleUpdatedListItemData();
    return true;
}

bool OptionsWindow::onButtonOkClicked(const CEGUI::EventArgs& /*args*/)
{
    CEGUI::Combobox* drivers = combobox("VideoDriverBox");
    CEGUI::Combobox* displayModes = combobox("DisplayModeBox");
    size_t displayMode = 0;
    size_t shadowMode = 0;
    // Ok does nothing and leaves the window open while the driver, display mode or shadow box has
    // no selected row.
    if (drivers->getSelectedItem() == nullptr || !selectedIndex(displayModes, displayMode) ||
        !selectedIndex(combobox("ShadowsDropDownList"), shadowMode))
        return false;
    Options& options = Options::getInstance();
    const std::string driver = drivers->getSelectedItem()->getText().c_str();
    // changed collects what needs the render configuration rewritten: driver, display mode and
    // resolution.
    bool changed = driver != options.getRenderSystemName();

    LOG_DEBUG("selected display mode %s", displayModes->getSelectedItem()->getText().c_str());
    LOG_DEBUG("idx of selection is: %d", static_cast<int>(displayMode));
    changed = changed || static_cast<int>(displayMode) != options.getDisplayMode();

    // For the covering window the box text already holds a desktop size; an empty box keeps the
    // used resolution.
    std::string resolution = combobox("ResolutionBox")->getText().c_str();
    if (resolution.empty())
        resolution = options.getUsedResolution();
    LOG_DEBUG("selected userResolution %s", resolution.c_str());
    if (displayMode == WINDOWED_FULLSCREEN)
    {
        // The desktop size is put in again, so the stored resolution matches the desktop at the
        // time of Ok.
        resolution = withDesktopSize(resolution);
        LOG_DEBUG("Updated selected userResolution to [%s]", resolution.c_str());
    }
    changed = changed || resolution != options.getUsedResolution();

    // min caps the row index at MAX_SHADOW_MODE.
    const int shadows = std::min(static_cast<int>(shadowMode), MAX_SHADOW_MODE);
    LOG_DEBUG("Used shadow mode (old - new) : %d - %d", options.getShadowMode(), shadows);
    // A change of shadows alone also stores all four settings and rewrites the file.
    if (changed || shadows != options.getShadowMode())
    {
        options.setDisplayMode(static_cast<int>(displayMode));
        options.setUsedResolution(resolution);
        options.setRenderSystemName(driver);
        options.setShadowMode(shadows);
        LOG_DEBUG("Saving options; will set resolution to : [%s]", resolution.c_str());
        // The third argument is true only for display mode 0, exclusive full screen.
        switch (renderconfig::rewrite(getRenderConfigPath(), driver, displayMode == 0, resolution))
        {
            case renderconfig::Result::MISSING:
                // Returns before onButtonOptionsClicked, so the window stays open, though the four
                // settings are already stored.
                return false;
            case renderconfig::Result::FAILED:
                // A failed write still goes on to onButtonOptionsClicked, without the restart
                // hint.
                break;
            case renderconfig::Result::WRITTEN:
                // The restart hint is shown only while no game is running.
                if (m_document->getGameState() != GAME_STATE_RUNNING)
                    WarningDialogWindow::show("Please restart the game\n for the changes to take effect!");
                break;
        }
    }
    // Also reached when nothing changed.
    m_document->onButtonOptionsClicked();
    return true;
}
