/*
 * Builds the skill tree window for the local player and keeps it current. update compares the
 * player's id and class with those of the last build. On a change, or before any build, clearBuild
 * destroys the old widgets and build makes three tabs, then buildAbility adds each ability's
 * ground, icon, "+" button and dependency lines to its tab. Every update then runs refresh, which
 * dims icons and lines, shows "+" buttons, writes the point labels and places the shortkey labels.
 * Widgets are found again by name through widgetregistry, so the names numbered() makes and the
 * counts m_skills, m_connectionCount and m_keyLabelCount must match the widgets that exist.
 */
#include "skilltree.h"

#include "document.h"
#include "guitext.h"
#include "logger.h"
#include "objectfactory.h"
#include "player.h"
#include "tooltipmanager.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <iterator>

namespace
{
/// Levels that give a skill point, as the display counts them; the last stands for none.
const int SKILL_POINT_LEVELS[] = {2, 3, 5, 7, 10, 15, 20, 25, 30, 35, 40, 45, 50, 60, 70, 80, 90, 100, 1000};
// The last entry of SKILL_POINT_LEVELS, which nextSkillPointLevel shows as "-" rather than as a
// level.
const int NO_MORE_SKILL_POINTS = 1000;
// Number of tabs build creates; an ability's m_skilltreeTab must lie in 1..TABS, while TAB_COLOURS
// and the class's m_tabNames are indexed 0..TABS-1.
const int TABS = 3;
const float TOOLTIP_WIDTH = 400.0f;

// Widget names are a prefix plus a number, e.g. ("SkillImage", 7) gives "SkillImage7"; with
// ability ids or running counts as the number, each lookup by name finds one widget.
std::string numbered(const char* prefix, int n)
{
    return prefix + std::to_string(n);
}

// A position in parts of the parent with no pixel offset, so at(0.5f, 0.25f) is half way across
// and a quarter of the way down.
CEGUI::UVector2 at(float x, float y)
{
    return CEGUI::UVector2(CEGUI::UDim(x, 0), CEGUI::UDim(y, 0));
}

// A size in parts of the parent with no pixel offset; size(1, 1) fills the parent.
CEGUI::USize size(float width, float height)
{
    return CEGUI::USize(CEGUI::UDim(width, 0), CEGUI::UDim(height, 0));
}

// Widgets get their own alpha, so refresh's 0.3 dimming of an icon does not depend on the tab's
// alpha. They are registered so find and get reach them by name. A null parent leaves the widget
// unattached until the caller adds it.
CEGUI::Window* create(const char* type, const std::string& name, CEGUI::Window* parent)
{
    CEGUI::Window* widget = CEGUI::WindowManager::getSingleton().createWindow(type, name);
    widget->setInheritsAlpha(false);
    if (parent != nullptr)
        parent->addChild(widget);
    widgetregistry::add(widget);
    return widget;
}

// A name not in the registry is a no-op, which lets clearBuild call this for widgets that may
// already be gone; the widget is detached from its parent before the window manager destroys it.
void destroy(const std::string& name)
{
    CEGUI::Window* widget = widgetregistry::find(name);
    if (widget == nullptr)
        return;
    if (CEGUI::Window* parent = widget->getParent())
        parent->removeChild(widget);
    CEGUI::WindowManager::getSingleton().destroyWindow(widget);
}

// Only the image or text shows, without the look's frame and background.
void withoutFrame(CEGUI::Window* widget)
{
    widget->setProperty("FrameEnabled", "false");
    widget->setProperty("BackgroundEnabled", "false");
}

// The tab control comes from the loaded layout; every use goes through this lookup rather than a
// stored pointer.
CEGUI::TabControl* tabs()
{
    return static_cast<CEGUI::TabControl*>(widgetregistry::get("SkilltreeTabs"));
}

/// The button CEGUI made for the tab.
CEGUI::Window* tabButton(const CEGUI::Window* tab)
{
    return tabs()->getChildRecursive(CEGUI::TabControl::TabButtonName + tab->getName());
}
} // namespace

const char* const SkillTree::TAB_COLOURS[3] = {"FFD43D1A", "FF5CACEE", "FFD15FEE"};

// The close button's click goes through onCloseButton to the Document; tabs and abilities are not
// built here but on the first update with a local player.
SkillTree::SkillTree(Document* document, KeyNamer keyName) : Window(document), m_keyName(std::move(keyName))
{
    m_window = loadLayout("SkillTree.layout");
    consumeClicks(m_window);
    widgetregistry::get("SkillTreeCloseButton")
        ->subscribeEvent(CEGUI::Window::EventMouseClick, CEGUI::Event::Subscriber(&SkillTree::onCloseButton, this));
}

// Returns the first listed level above the given one, e.g. level 7 gives "10" and level 0 gives
// "2". From level 100 the first level above is the 1000 marker, so the result is "-", and past
// 1000 the loop ends and "-" is returned as well.
std::string SkillTree::nextSkillPointLevel(int level)
{
    for (int next : SKILL_POINT_LEVELS)
    {
        if (next > level)
            return next == NO_MORE_SKILL_POINTS ? "-" : std::to_string(next);
    }
    return "-";
}

// Example: required ability at (0.1, 0.1) and dependent at (0.3, 0.4) give start (0.16, 0.2) and
// end x 0.37, so the diagonal image spans x 0.16 with width 0.21, and y 0.2 with height 0.2. With
// xA equal to xR the vertical image is 0.01 wide.
SkillTree::Connection SkillTree::connectionBetween(float xR, float yR, float xA, float yA)
{
    const float startX = xR + 0.06f;
    const float startY = yR + 0.1f;
    const float endX = xA + 0.07f;
    Connection line;
    line.y = startY;
    line.height = yA - startY;
    if (xA < xR)
    {
        // Down to the left: the same rectangle, placed by its left edge.
        line.image = "SkillTree/SkilltreeDiag2Connection";
        line.x = endX;
        line.width = startX - endX;
    }
    else
    {
        line.image = xA > xR ? "SkillTree/SkilltreeDiagConnection" : "SkillTree/SkilltreeVertConnection";
        line.x = startX;
        line.width = endX - startX;
    }
    return line;
}

// Null when there is no local player or when the id is not among its learnable abilities; the
// event handlers use this to turn a widget's ID back into an ability.
const LearnableAbility* SkillTree::findAbility(int id) const
{
    const Player* player = getPlayer();
    if (player == nullptr)
        return nullptr;
    auto it = player->getLearnableAbilities().find(id);
    return it == player->getLearnableAbilities().end() ? nullptr : &it->second;
}

// A build is needed when none exists yet (m_tabCount 0) or when the local player's id or class
// differs from the last build's. refresh runs on every call, so learned abilities and points show
// without a rebuild.
void SkillTree::update()
{
    const Player* player = getPlayer();
    if (player == nullptr)
        return;
    if (m_tabCount == 0 || player->getId() != m_builtPlayer || player->getSubtype() != m_builtClass)
        build(*player);
    refresh(*player);
}

// Destroys widgets by the same names and counts that build and updateKeyLabels used, then resets
// the counts so the next build numbers its lines and labels from 0 again. Icons, buttons, lines
// and key labels go by name before their tabs.
void SkillTree::clearBuild()
{
    for (int id : m_skills)
    {
        destroy(numbered("SkillImage", id));
        destroy(numbered("SkillButton", id));
    }
    m_skills.clear();
    for (int c = 0; c < m_connectionCount; ++c)
        destroy(numbered("SkillDependencyConnection", c));
    m_connectionCount = 0;
    for (int k = 0; k < m_keyLabelCount; ++k)
        destroy(numbered("SkillShortkeyLabel", k));
    m_keyLabelCount = 0;
    for (int t = 0; t < m_tabCount; ++t)
    {
        const std::string name = numbered("SkilltreeTab", t);
        // A tab is taken out of the tab control only if it is still registered.
        if (widgetregistry::find(name) != nullptr)
            tabs()->removeTab(name);
        // With the backgrounds that still lie on it.
        destroy(name);
    }
    m_tabCount = 0;
}

void SkillTree::build(const Player& player)
{
    // Records the player id and class this build is for, which update compares on each call.
    m_builtPlayer = player.getId();
    m_builtClass = player.getSubtype();
    clearBuild();

    // Set before the tabs exist; updateTranslation checks it to know the tabs are there.
    m_tabCount = TABS;
    // Each tab is a full-size content pane named SkilltreeTab0..2; its tab button, which CEGUI
    // creates on addTab, gets the tab's colour for every text state.
    for (int t = 0; t < TABS; ++t)
    {
        CEGUI::Window* tab = create("TaharezLook/TabContentPane", numbered("SkilltreeTab", t), nullptr);
        tab->setArea(at(0, 0), size(1, 1));
        tabs()->addTab(tab);
        CEGUI::Window* button = tabButton(tab);
        button->setInheritsAlpha(false);
        for (const char* property :
             {"NormalTextColour", "HoverTextColour", "SelectedTextColour", "PushedTextColour", "DisabledTextColour"})
            button->setProperty(property, TAB_COLOURS[t]);
    }
    // Placeholders until the refresh that follows in update writes the real values.
    setText(widgetregistry::get("SkillpointsValueLabel"), "0");
    setText(widgetregistry::get("NextSkillpointsValueLabel"), "0");

    // A class without basic data is only logged; the abilities are still built, and
    // updateTranslation leaves the tab captions empty.
    if (ObjectFactory::getPlayerBasicData(m_builtClass) == nullptr)
        LOG_ERROR("no data of player class %s", m_builtClass.c_str());
    for (const auto& [id, ability] : player.getLearnableAbilities())
    {
        // Tab numbers are 1-based: an ability outside 1..TABS has no tab and gets no widgets, so
        // refresh and the handlers never see it.
        if (ability.m_skilltreeTab < 1 || ability.m_skilltreeTab > TABS)
        {
            LOG_ERROR("ability %s of class %s on skill tree tab %i: not shown", ability.m_type.c_str(),
                      m_builtClass.c_str(), ability.m_skilltreeTab);
            continue;
        }
        buildAbility(player, ability);
    }
    // The captions need the tabs, which exist only from this point.
    updateTranslation();
}

// Adds one ability's widgets to tab m_skilltreeTab - 1, at its stored position in parts of the
// tab: a ground 0.02 up and left of the icon, the icon itself, and the "+" button right of and
// below the icon's corner. Icon and button carry the ability id as their CEGUI ID, which the click
// and hover handlers read back.
void SkillTree::buildAbility(const Player& player, const LearnableAbility& ability)
{
    CEGUI::Window* tab = widgetregistry::get(numbered("SkilltreeTab", ability.m_skilltreeTab - 1));
    const float x = ability.m_skilltreePosX;
    const float y = ability.m_skilltreePosY;
    const auto id = static_cast<CEGUI::uint>(ability.m_id);

    CEGUI::Window* ground = create("TaharezLook/StaticImage", numbered("ImageBg", ability.m_id), tab);
    ground->setArea(at(x - 0.02f, y - 0.02f), size(0.165f, 0.145f));
    ground->setProperty("Image", knownImage("SkillTree/SkillBg"));
    ground->setRiseOnClickEnabled(false);
    withoutFrame(ground);
    // The ground lets the mouse through to the icon above it.
    ground->setMousePassThroughEnabled(true);

    CEGUI::Window* image = create("TaharezLook/StaticImage", numbered("SkillImage", ability.m_id), tab);
    image->setID(id);
    image->setArea(at(x, y), size(0.13f, 0.1f));
    withoutFrame(image);
    // An ability without an image of its own uses "skills/" plus its type, e.g. type "Heal" gives
    // "skills/Heal".
    const std::string picture = ability.m_image.empty() ? "skills/" + ability.m_type : ability.m_image;
    image->setProperty("Image", knownImage(picture));
    noMultiClick(image);
    image->subscribeEvent(CEGUI::Window::EventMouseClick,
                          CEGUI::Event::Subscriber(&SkillTree::onSkillImageClicked, this));
    image->subscribeEvent(CEGUI::Window::EventMouseEntersArea,
                          CEGUI::Event::Subscriber(&SkillTree::onSkillMouseEnter, this));

    CEGUI::Window* button = create("TaharezLook/Button", numbered("SkillButton", ability.m_id), tab);
    button->setID(id);
    button->setArea(at(x + 0.14f, y + 0.05f), size(0.07f, 0.05f));
    for (const char* property : {"NormalImage", "HoverImage"})
        button->setProperty(property, knownImage("CharScreen/PlusBtnReleased"));
    button->setProperty("PushedImage", knownImage("CharScreen/PlusBtnPressed"));
    noMultiClick(button);
    button->subscribeEvent(CEGUI::PushButton::EventClicked,
                           CEGUI::Event::Subscriber(&SkillTree::onSkillButtonClicked, this));
    // Only the id is recorded; refresh and clearBuild derive the icon and button names from it.
    m_skills.push_back(ability.m_id);

    // One line is made for each learnable ability whose type matches a requirement; a requirement
    // that no ability of the player has gets no line. The line's ID is the required ability's id,
    // so refresh lights the line once that ability is learned. Its name uses the running count
    // across all tabs.
    for (const std::string& required : ability.m_requiredAbilities)
    {
        for (const auto& [otherId, other] : player.getLearnableAbilities())
        {
            if (other.m_type != required)
                continue;
            const Connection line = connectionBetween(other.m_skilltreePosX, other.m_skilltreePosY, x, y);
            CEGUI::Window* widget =
                create("TaharezLook/StaticImage", numbered("SkillDependencyConnection", m_connectionCount), tab);
            widget->setID(static_cast<CEGUI::uint>(otherId));
            widget->setArea(at(line.x, line.y), size(line.width, line.height));
            widget->setProperty("Image", knownImage(line.image));
            withoutFrame(widget);
            // Lines are only drawn and never take clicks.
            widget->setMousePassThroughEnabled(true);
            ++m_connectionCount;
        }
    }
}

void SkillTree::updateTranslation()
{
    if (m_tabCount < TABS)
        return;
    // Tab captions come from the built class's basic data, indexed 0..2, and are empty without
    // data; the other labels use fixed menu strings.
    const PlayerBasicData* data = ObjectFactory::getPlayerBasicData(m_builtClass);
    for (int t = 0; t < TABS; ++t)
        setText(widgetregistry::get(numbered("SkilltreeTab", t)), data != nullptr ? menuText(data->m_tabNames[t]) : "");
    setText(widgetregistry::get("SkillpointsLabel"), menuText("Skillpoints"));
    setText(widgetregistry::get("NextSkillpointsLabel"), menuText("Next Skillpoint at Level"));
    setText(widgetregistry::get("SkilltreeLabel"), menuText("Skilltree"));
}

void SkillTree::refresh(const Player& player)
{
    // Needs every id in m_skills to still be a key of the player's abilities, since at throws
    // otherwise; build fills m_skills from that same map.
    const auto& abilities = player.getLearnableAbilities();
    const short points = player.getSkillPoints();
    for (int id : m_skills)
    {
        const std::string& type = abilities.at(id).m_type;
        // Learned icons are opaque and the others are at 0.3; the "+" shows only when there is a
        // point to spend and the ability is learnable.
        setAlpha(widgetregistry::get(numbered("SkillImage", id)), player.checkAbility(type) ? 1.0f : 0.3f);
        setVisible(widgetregistry::get(numbered("SkillButton", id)), points > 0 && player.checkAbilityLearnable(type));
    }
    for (int c = 0; c < m_connectionCount; ++c)
    {
        CEGUI::Window* line = widgetregistry::get(numbered("SkillDependencyConnection", c));
        // Each line's ID is its required ability's id; a line whose ability is no longer there
        // stays dimmed.
        auto required = abilities.find(static_cast<int>(line->getID()));
        setAlpha(line, required != abilities.end() && player.checkAbility(required->second.m_type) ? 1.0f : 0.3f);
    }
    setText(widgetregistry::get("SkillpointsValueLabel"), std::to_string(points));
    setText(widgetregistry::get("NextSkillpointsValueLabel"), nextSkillPointLevel(player.getBaseAttr().m_level));
    // Key labels come last, placed over icons that exist by now.
    updateKeyLabels();
}

// Walks the shortkeys and shows the key's name over the icon of each bound ability. Labels are
// reused by index k and created only when more are needed; leftover labels are hidden, not
// destroyed, and clearBuild destroys them all.
void SkillTree::updateKeyLabels()
{
    int k = 0;
    for (const auto& [key, target] : m_document->getShortkeys())
    {
        // Only targets in [SHORTKEY_LEFT_ABILITY, SHORTKEY_ABILITY_END) name abilities, and those
        // from SHORTKEY_RIGHT_ABILITY on are right-button bindings; e.g. SHORTKEY_RIGHT_ABILITY +
        // 5 gives right and id 5.
        if (target < SHORTKEY_LEFT_ABILITY || target >= SHORTKEY_ABILITY_END)
            continue;
        const bool right = target >= SHORTKEY_RIGHT_ABILITY;
        const int id = target - (right ? SHORTKEY_RIGHT_ABILITY : SHORTKEY_LEFT_ABILITY);
        // Only abilities that have an icon here.
        CEGUI::Window* image = widgetregistry::find(numbered("SkillImage", id));
        if (image == nullptr || findAbility(id) == nullptr)
            continue;
        CEGUI::Window* label = nullptr;
        if (k < m_keyLabelCount)
            label = widgetregistry::get(numbered("SkillShortkeyLabel", k));
        else
        {
            // A new label has ID -1 as unsigned, which no target in range matches, so its position
            // is set below on its first use.
            label = create("TaharezLook/StaticText", numbered("SkillShortkeyLabel", k), nullptr);
            label->setSize(size(0.07f, 0.05f));
            label->setProperty("HorzFormatting", "CentreAligned");
            withoutFrame(label);
            label->setAlpha(1.0f);
            label->setMousePassThroughEnabled(true);
            label->setAlwaysOnTop(true);
            label->setID(static_cast<CEGUI::uint>(-1));
            label->setText("");
            ++m_keyLabelCount;
        }
        // A label moves to the tab of the icon it marks, because the icon's position is relative
        // to that tab.
        if (label->getParent() != image->getParent())
        {
            if (label->getParent() != nullptr)
                label->getParent()->removeChild(label);
            image->getParent()->addChild(label);
        }
        // Without a key namer the raw key code is shown.
        setText(label, m_keyName ? m_keyName(key) : std::to_string(key));
        // A label is placed again only when it shows a different target. Left bindings sit near
        // the icon's left edge and right bindings further right, both 0.05 down.
        if (label->getID() != static_cast<CEGUI::uint>(target))
        {
            label->setID(static_cast<CEGUI::uint>(target));
            const CEGUI::UVector2& corner = image->getPosition();
            label->setPosition(corner + at(right ? 0.07f : 0.01f, 0.05f));
        }
        setVisible(label, true);
        ++k;
    }
    for (int surplus = k; surplus < m_keyLabelCount; ++surplus)
        setVisible(widgetregistry::get(numbered("SkillShortkeyLabel", surplus)), false);
}

bool SkillTree::onCloseButton(const CEGUI::EventArgs&)
{
    m_document->onButtonSkilltreeClicked(false, false);
    return true;
}

// Returns true, marking the event handled, also for an unknown id; mouse buttons other than left
// and right do nothing.
bool SkillTree::onSkillImageClicked(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    const LearnableAbility* ability = findAbility(static_cast<int>(mouse.window->getID()));
    if (ability == nullptr)
        return true;
    if (mouse.button == CEGUI::LeftButton)
        m_document->setLeftAction(ability->m_type);
    else if (mouse.button == CEGUI::RightButton)
        m_document->setRightAction(ability->m_type);
    return true;
}

// The button's ID is its ability id. Learning goes through the Document, and the following
// update's refresh shows the result.
bool SkillTree::onSkillButtonClicked(const CEGUI::EventArgs& args)
{
    const auto& event = static_cast<const CEGUI::WindowEventArgs&>(args);
    if (const LearnableAbility* ability = findAbility(static_cast<int>(event.window->getID())))
        m_document->onLearnAbility(ability->m_type);
    return true;
}

// getAbilityTooltip repeats the lookup, since it is public and takes only an id.
bool SkillTree::onSkillMouseEnter(const CEGUI::EventArgs& args)
{
    const int id = static_cast<int>(static_cast<const CEGUI::WindowEventArgs&>(args).window->getID());
    const LearnableAbility* ability = findAbility(id);
    if (ability == nullptr)
        return true;
    getAbilityTooltip(id);
    // A key pressed now is bound to this ability; leaving the icon keeps it.
    m_document->getGuiState().hoveredAbility = ability->m_type;
    return true;
}

// Wraps the description to TOOLTIP_WIDTH (400) in the icon's font, colours it black and shows it
// over the icon as a new group, which fades out every tooltip shown before. Nothing happens
// without the ability, its icon or a tooltip manager.
void SkillTree::getAbilityTooltip(int id)
{
    const LearnableAbility* ability = findAbility(id);
    CEGUI::Window* image = widgetregistry::find(numbered("SkillImage", id));
    TooltipManager* tooltips = TooltipManager::getSingletonPtr();
    if (ability == nullptr || image == nullptr || tooltips == nullptr)
        return;
    const std::string description = m_document->getAbilityDescription(ability->m_type);
    const WrappedText wrapped =
        wrapTextToWidth(CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(description.c_str())), TOOLTIP_WIDTH,
                        image->getFont(), 1.0f);
    const std::string text = makeColouredText(TEXT_COLOUR_BLACK, wrapped.text.c_str(), TEXT_COLOUR_BLACK);
    tooltips->createTooltip(image, text, nullptr, TooltipManager::NEW_GROUP);
}
