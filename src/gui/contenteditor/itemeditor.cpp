/*
 * Edits one item type held twice: as an ItemBasicData record and as a TinyXML document with Image
 * and RenderInfo children. Widget events pass through changeRecord into the record and set
 * m_widgetsChanged; update then prints the record into the XML, and after a copy or a submit it
 * also pushes the record back into the widgets. Creating an item registers the current design as a
 * new numbered subtype, unless the same design was registered last time, with a top-down icon
 * rendered from the preview when the Image is the default. Icons stay in m_icons until their
 * subtype is gone or shows another image.
 */
#include "itemeditor.h"

#include "contenteditor.h"
#include "devtoolwindows.h"
#include "editortexture.h"
#include "editorwidgets.h"
#include "graphicobject.h"
#include "itemfactory.h"
#include "itemloader.h"
#include "itemwindow.h"
#include "logger.h"
#include "player.h"
#include "region.h"
#include "renderinfoeditor.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <OgreCamera.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>
#include <tinyxml.h>

#include <cmath>

namespace
{
namespace W = EditorWidget;

// Scene node carrying the icon camera; init creates it, and renderIcon moves it above the preview.
const char* const ICON_CAMERA_NODE = "ItemCameraNode";

// Maps combobox text to item codes; TYPES and SIZES also fill their lists, so table order is list
// order. DAMAGE_ROWS and RESISTANCE_ROWS map a widget row r to the element stored at index
// DAMAGE_ROWS[r] or RESISTANCE_ROWS[r].
struct Word
{
    const char* word;
    int code;
};
// In the order of the type list.
const Word TYPES[] = {{"Armor", ITEM_ARMOR}, {"Weapon", ITEM_WEAPON}, {"Helmet", ITEM_HELMET}, {"Gloves", ITEM_GLOVES},
                      {"Ring", ITEM_RING},   {"Amulet", ITEM_AMULET}, {"Shield", ITEM_SHIELD}, {"Potion", ITEM_POTION}};
// updateWidgets indexes this array by a size code from ITEM_BIG to ITEM_SMALL, so each entry's
// position must equal its code.
const Word SIZES[] = {{"Big", ITEM_BIG}, {"Medium", ITEM_MEDIUM}, {"Small", ITEM_SMALL}};

// The damage elements in the order of the weapon page's rows.
const int DAMAGE_ROWS[NR_DAMAGE_TYPES] = {DAMAGE_PHYSICAL, DAMAGE_FIRE, DAMAGE_ICE, DAMAGE_AIR};
// The resistances in the order of the equip page's rows.
const int RESISTANCE_ROWS[NR_DAMAGE_TYPES] = {DAMAGE_PHYSICAL, DAMAGE_FIRE, DAMAGE_ICE, DAMAGE_AIR};

// Pairs a spinner with a short field of BaseAttributesMod by member pointer, so updateWidgets and
// onEquipChanged handle all eight entries with one loop each.
struct EquipSpinner
{
    const char* spinner;
    short BaseAttributesMod::*field;
};
const EquipSpinner EQUIP_SHORTS[] = {
    {W::ITEM_EQUIP_STRENGTH, &BaseAttributesMod::m_dstrength},
    {W::ITEM_EQUIP_DEXTERITY, &BaseAttributesMod::m_ddexterity},
    {W::ITEM_EQUIP_MAGIC_POWER, &BaseAttributesMod::m_dmagicPower},
    {W::ITEM_EQUIP_WILLPOWER, &BaseAttributesMod::m_dwillpower},
    {W::ITEM_EQUIP_ARMOR, &BaseAttributesMod::m_darmor},
    {W::ITEM_EQUIP_BLOCK, &BaseAttributesMod::m_dblock},
    {W::ITEM_EQUIP_ATTACK, &BaseAttributesMod::m_dattack},
    {W::ITEM_EQUIP_POWER, &BaseAttributesMod::m_dpower},
};

// Every spinner routed to onWeaponChanged: NR_DAMAGE_TYPES names each from the min, max and
// multiplier rows, then five single spinners.
std::vector<const char*> weaponSpinners()
{
    std::vector<const char*> spinners;
    // Each row is an array of widget names; the insert reads exactly NR_DAMAGE_TYPES of them.
    for (const char* const* row : {W::ITEM_WEAPON_MIN, W::ITEM_WEAPON_MAX, W::ITEM_WEAPON_MULT})
        spinners.insert(spinners.end(), row, row + NR_DAMAGE_TYPES);
    for (const char* spinner : {W::ITEM_WEAPON_PRECISION, W::ITEM_WEAPON_POWER, W::ITEM_WEAPON_RANGE,
                                W::ITEM_WEAPON_SPEED, W::ITEM_WEAPON_CRIT})
        spinners.push_back(spinner);
    return spinners;
}

std::vector<const char*> consumeSpinners()
{
    // The health spinner followed by the whole status array.
    std::vector<const char*> spinners = {W::ITEM_CONSUME_HEALTH};
    spinners.insert(spinners.end(), std::begin(W::ITEM_CONSUME_STATUS), std::end(W::ITEM_CONSUME_STATUS));
    return spinners;
}

std::vector<const char*> equipSpinners()
{
    // Health, the eight attribute spinners of EQUIP_SHORTS, then the whole resistance array.
    std::vector<const char*> spinners = {W::ITEM_EQUIP_HEALTH};
    for (const EquipSpinner& entry : EQUIP_SHORTS)
        spinners.push_back(entry.spinner);
    spinners.insert(spinners.end(), std::begin(W::ITEM_EQUIP_RESISTANCE), std::end(W::ITEM_EQUIP_RESISTANCE));
    return spinners;
}

/// A spinner's value into a whole-number field: truncated toward zero.
short toShort(double value)
{
    return static_cast<short>(value);
}

/// An attribute of an element, put back as it was (or taken away again) when this goes.
class SavedAttribute
{
public:
    // The attribute is read once; m_had tells a missing attribute from an empty one, so a missing
    // one is removed again rather than left as an empty string.
    SavedAttribute(TiXmlElement* element, const char* name) : m_element(element), m_name(name)
    {
        const char* value = element->Attribute(name);
        m_had = value != nullptr;
        m_value = m_had ? value : "";
    }
    ~SavedAttribute()
    {
        if (m_had)
            m_element->SetAttribute(m_name, m_value);
        else
            m_element->RemoveAttribute(m_name);
    }
    // Copying is forbidden because each copy would restore the attribute on destruction.
    SavedAttribute(const SavedAttribute&) = delete;
    SavedAttribute& operator=(const SavedAttribute&) = delete;

    const std::string& value() const { return m_value; }

private:
    TiXmlElement* m_element;
    // Only the pointer is kept, so the name must outlive this object; registerDesign passes string
    // literals.
    const char* m_name;
    bool m_had = false;
    std::string m_value;
};

} // namespace

// All names follow from n: n 3 gives texture item_tex_3, imageset item_imageset_3 and image
// item_imageset_3/item_img_3, so each counter value has its own set.
ItemEditor::IconNames ItemEditor::iconNames(int n)
{
    const std::string number = std::to_string(n);
    return IconNames{"item_tex_" + number, "item_imageset_" + number,
                     "item_imageset_" + number + "/item_img_" + number};
}

// The eye sits straight above the footprint's centre at √2 times its larger horizontal side; a box
// 2 wide and 1 deep centred at the origin puts the eye at (0, 2.83, 0) and the target at (0, 0,
// 0).
void ItemEditor::frameIcon(const Ogre::Vector3& minimum, const Ogre::Vector3& maximum, Ogre::Vector3& eye,
                           Ogre::Vector3& target)
{
    const float cx = (minimum.x + maximum.x) / 2;
    const float cz = (minimum.z + maximum.z) / 2;
    const float extent = std::max(maximum.x - minimum.x, maximum.z - minimum.z);
    eye = Ogre::Vector3(cx, std::sqrt(2.0f) * extent, cz);
    target = Ogre::Vector3(cx, 0, cz);
}

int ItemEditor::typeOfWord(const std::string& word)
{
    for (const Word& entry : TYPES)
        if (word == entry.word)
            return entry.code;
    // Unlisted text falls back to ITEM_WEAPON.
    return ITEM_WEAPON;
}

const char* ItemEditor::wordOfType(int type)
{
    for (const Word& entry : TYPES)
        if (type == entry.code)
            return entry.word;
    // Null for an unlisted code, which updateWidgets takes as a reason to leave the combobox
    // alone.
    return nullptr;
}

int ItemEditor::sizeOfWord(const std::string& word)
{
    for (const Word& entry : SIZES)
        if (word == entry.word)
            return entry.code;
    // Unlisted text falls back to ITEM_BIG.
    return ITEM_BIG;
}

ItemEditor::ItemEditor() : m_document(std::make_unique<TiXmlDocument>()) {}

// Every icon still held is released with its texture and image.
ItemEditor::~ItemEditor()
{
    for (const auto& [n, icon] : m_icons)
        releaseIcon(icon.names);
}

void ItemEditor::init(CEGUI::Window* /*frame*/)
{
    m_updating = false;
    subscribe();
    std::vector<std::string> types;
    for (const Word& entry : TYPES)
        types.emplace_back(entry.word);
    fillList(W::ITEM_TYPE, types);
    setComboboxText(W::ITEM_TYPE, "Armor");
    std::vector<std::string> sizes;
    for (const Word& entry : SIZES)
        sizes.emplace_back(entry.word);
    fillList(W::ITEM_SIZE, sizes);
    setComboboxText(W::ITEM_SIZE, "Big");

    // The document is rebuilt as an Item root with this editor's subtype, a default Image and a
    // RenderInfo child; createItem refuses to register without both children.
    m_document->Clear();
    // The elements are built locally; TinyXML's InsertEndChild stores copies of them.
    TiXmlElement element("Item");
    element.SetAttribute("subtype", SUBTYPE);
    TiXmlElement image("Image");
    image.SetAttribute("image", ItemWindow::DEFAULT_IMAGE);
    element.InsertEndChild(image);
    TiXmlElement look("RenderInfo");
    look.SetAttribute("name", RenderInfoEditor::RENDER_INFO);
    element.InsertEndChild(look);
    m_document->InsertEndChild(element);
    m_record.m_subtype = SUBTYPE;
    // Both flags make the next update refill the copy list and print the XML.
    m_reloadLists = true;
    m_widgetsChanged = true;

    // The icon camera looks straight down; each icon places it above the preview object.
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    // Without the content editor's scene manager no icon camera exists, and renderIcon then
    // returns false.
    if (root != nullptr && root->hasSceneManager(ContentEditor::SCENE_MANAGER))
    {
        Ogre::SceneManager* scene = root->getSceneManager(ContentEditor::SCENE_MANAGER);
        Ogre::Camera* camera = scene->createCamera(ICON_CAMERA);
        camera->setNearClipDistance(0.1f);
        camera->setAspectRatio(1.0f);
        Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(ICON_CAMERA_NODE);
        node->attachObject(camera);
        node->setPosition(0, 1, 0);
        // Rotating -90° about X turns the camera's default view along -Z into a view straight down
        // -Y.
        node->setOrientation(Ogre::Quaternion(Ogre::Degree(-90), Ogre::Vector3::UNIT_X));
    }
    // Numbers the designs and icons that registerDesign makes from here on.
    m_counter = 1;
}

void ItemEditor::subscribe()
{
    using CEGUI::Event;
    const std::pair<const char*, bool (ItemEditor::*)(const CEGUI::EventArgs&)> buttons[] = {
        {W::ITEM_SUBMIT, &ItemEditor::onSubmitXMLClicked},
        {W::ITEM_CREATE_DROP, &ItemEditor::onCreateDropClicked},
        {W::ITEM_CREATE_INVENTORY, &ItemEditor::onCreateInventoryClicked},
        {W::ITEM_COPY_BUTTON, &ItemEditor::onCopyDataClicked},
    };
    // Buttons that are not registered are skipped.
    for (const auto& [name, handler] : buttons)
        if (CEGUI::Window* widget = widgetregistry::find(name))
            widget->subscribeEvent(CEGUI::PushButton::EventClicked, Event::Subscriber(handler, this));

    // Each widget group feeds its own handler; the weapon, consume and equip handlers create their
    // part of the record on its first edit.
    auto subscribeAll = [this](const std::vector<const char*>& names, const CEGUI::String& event,
                               bool (ItemEditor::*handler)(const CEGUI::EventArgs&))
    {
        for (const char* name : names)
            if (CEGUI::Window* widget = widgetregistry::find(name))
                widget->subscribeEvent(event, Event::Subscriber(handler, this));
    };
    subscribeAll({W::ITEM_ENCHANT_MIN, W::ITEM_ENCHANT_MAX, W::ITEM_PRICE}, CEGUI::Spinner::EventValueChanged,
                 &ItemEditor::onGeneralChanged);
    subscribeAll({W::ITEM_NAME}, CEGUI::Window::EventTextChanged, &ItemEditor::onGeneralChanged);
    subscribeAll({W::ITEM_TYPE, W::ITEM_SIZE}, CEGUI::Combobox::EventListSelectionAccepted,
                 &ItemEditor::onGeneralChanged);
    subscribeAll({W::ITEM_WEAPON_TYPE}, CEGUI::Window::EventTextChanged, &ItemEditor::onWeaponChanged);
    subscribeAll(weaponSpinners(), CEGUI::Spinner::EventValueChanged, &ItemEditor::onWeaponChanged);
    subscribeAll({W::ITEM_WEAPON_TWOHANDED}, CEGUI::ToggleButton::EventSelectStateChanged,
                 &ItemEditor::onWeaponChanged);
    subscribeAll(consumeSpinners(), CEGUI::Spinner::EventValueChanged, &ItemEditor::onConsumeChanged);
    subscribeAll(equipSpinners(), CEGUI::Spinner::EventValueChanged, &ItemEditor::onEquipChanged);
}

// updateXML runs before updateWidgets; both flags are cleared on every call, so each change is
// handled once. Unused icons are swept on every call as well.
void ItemEditor::update()
{
    if (m_reloadLists)
    {
        updateCopyDataList();
        m_reloadLists = false;
    }
    if (m_widgetsChanged)
        updateXML();
    if (m_xmlSubmitted)
        updateWidgets();
    m_widgetsChanged = false;
    m_xmlSubmitted = false;
    releaseUnusedIcons();
}

// Lists every subtype the item factory knows, including those registered by this editor.
void ItemEditor::updateCopyDataList()
{
    std::vector<std::string> subtypes;
    for (const auto& [subtype, data] : ItemFactory::getItemData())
        subtypes.push_back(subtype);
    fillList(W::ITEM_COPY_BOX, subtypes);
}

void ItemEditor::updateXML()
{
    // Without a root element only the printed text is refreshed.
    if (TiXmlElement* element = m_document->RootElement())
        m_record.writeToXML(element);
    setWindowText(W::ITEM_XML, printXml(*m_document));
}

void ItemEditor::updateWidgets()
{
    // While m_updating is set, the events fired by the widgets set here are ignored by
    // changeRecord.
    m_updating = true;
    setSpinnerValue(W::ITEM_PRICE, m_record.m_price);
    setSpinnerValue(W::ITEM_ENCHANT_MIN, m_record.m_minEnchant);
    setSpinnerValue(W::ITEM_ENCHANT_MAX, m_record.m_maxEnchant);
    setWindowText(W::ITEM_NAME, m_record.m_name);
    if (const char* word = wordOfType(m_record.m_type))
        setComboboxText(W::ITEM_TYPE, word);
    if (m_record.m_size >= ITEM_BIG && m_record.m_size <= ITEM_SMALL)
        setComboboxText(W::ITEM_SIZE, SIZES[m_record.m_size].word);

    // An optional part is shown only when the record has it; otherwise its widgets keep their
    // previous values.
    if (const WeaponAttribute* weapon = m_record.m_weaponAttribute.get())
    {
        const Damage& damage = weapon->m_damage;
        setWindowText(W::ITEM_WEAPON_TYPE, weapon->m_weaponType);
        for (int row = 0; row < NR_DAMAGE_TYPES; ++row)
        {
            const int element = DAMAGE_ROWS[row];
            setSpinnerValue(W::ITEM_WEAPON_MIN[row], damage.m_minDamage[element]);
            setSpinnerValue(W::ITEM_WEAPON_MAX[row], damage.m_maxDamage[element]);
            setSpinnerValue(W::ITEM_WEAPON_MULT[row], damage.m_multiplier[element]);
        }
        setSpinnerValue(W::ITEM_WEAPON_PRECISION, damage.m_attack);
        setSpinnerValue(W::ITEM_WEAPON_POWER, damage.m_power);
        // Crit chance is a fraction shown in percent: 0.05 shows as 5, and onWeaponChanged scales
        // it back by 0.01.
        setSpinnerValue(W::ITEM_WEAPON_CRIT, damage.m_critChance * 100);
        setSpinnerValue(W::ITEM_WEAPON_RANGE, weapon->m_attackRange);
        setSpinnerValue(W::ITEM_WEAPON_SPEED, weapon->m_attackSpeed);
        setCheckboxState(W::ITEM_WEAPON_TWOHANDED, weapon->m_twoHanded);
    }
    if (const DynAttributesMod* useup = m_record.m_useupEffect.get())
    {
        setSpinnerValue(W::ITEM_CONSUME_HEALTH, useup->m_dhealth);
        for (int status = 0; status < NR_STATUS_EFFECTS; ++status)
            setSpinnerValue(W::ITEM_CONSUME_STATUS[status], useup->m_dimmunityTime[status]);
    }
    if (const BaseAttributesMod* equip = m_record.m_equipEffect.get())
    {
        setSpinnerValue(W::ITEM_EQUIP_HEALTH, equip->m_dmaxHealth);
        for (const EquipSpinner& entry : EQUIP_SHORTS)
            setSpinnerValue(entry.spinner, equip->*entry.field);
        for (int row = 0; row < NR_DAMAGE_TYPES; ++row)
            setSpinnerValue(W::ITEM_EQUIP_RESISTANCE[row], equip->m_dresistances[RESISTANCE_ROWS[row]]);
    }
    m_updating = false;
}

// Applies a user's edit: m_updating keeps both updateWidgets and the change's own corrections from
// re-entering, and m_widgetsChanged makes the next update reprint the XML.
template <typename Change> bool ItemEditor::changeRecord(Change change)
{
    // The spinners that a change corrects fire events of their own, which are ignored.
    if (m_updating)
        return true;
    m_updating = true;
    change();
    m_updating = false;
    m_widgetsChanged = true;
    return true;
}

bool ItemEditor::onGeneralChanged(const CEGUI::EventArgs& /*args*/)
{
    return changeRecord(
        [this]
        {
            // Every general widget is reread on any general change, not only the one that fired.
            m_record.m_price = static_cast<int>(getSpinnerValue(W::ITEM_PRICE, 1));
            m_record.m_minEnchant = static_cast<float>(getSpinnerValue(W::ITEM_ENCHANT_MIN, 1));
            m_record.m_maxEnchant = static_cast<float>(getSpinnerValue(W::ITEM_ENCHANT_MAX, 1));
            // A maximum below the minimum is raised to it: min 3 and max 2 give max 3, and the
            // spinner is corrected to match.
            if (m_record.m_maxEnchant < m_record.m_minEnchant)
            {
                m_record.m_maxEnchant = m_record.m_minEnchant;
                setSpinnerValue(W::ITEM_ENCHANT_MAX, m_record.m_maxEnchant);
            }
            m_record.m_name = getWindowText(W::ITEM_NAME, SUBTYPE);
            m_record.m_type = typeOfWord(getWindowText(W::ITEM_TYPE, "Weapon"));
            m_record.m_size = sizeOfWord(getWindowText(W::ITEM_SIZE, "Big"));
        });
}

bool ItemEditor::onWeaponChanged(const CEGUI::EventArgs& /*args*/)
{
    return changeRecord(
        [this]
        {
            // The weapon part exists only from the first weapon edit on.
            if (!m_record.m_weaponAttribute)
                m_record.m_weaponAttribute = std::make_unique<WeaponAttribute>();
            WeaponAttribute& weapon = *m_record.m_weaponAttribute;
            Damage& damage = weapon.m_damage;
            weapon.m_weaponType = getWindowText(W::ITEM_WEAPON_TYPE, "sword");
            for (int row = 0; row < NR_DAMAGE_TYPES; ++row)
            {
                const int element = DAMAGE_ROWS[row];
                damage.m_minDamage[element] = static_cast<float>(getSpinnerValue(W::ITEM_WEAPON_MIN[row], 1));
                damage.m_maxDamage[element] = static_cast<float>(getSpinnerValue(W::ITEM_WEAPON_MAX[row], 1));
                // The same correction per damage row: a maximum below its minimum is raised to it.
                if (damage.m_maxDamage[element] < damage.m_minDamage[element])
                {
                    damage.m_maxDamage[element] = damage.m_minDamage[element];
                    setSpinnerValue(W::ITEM_WEAPON_MAX[row], damage.m_maxDamage[element]);
                }
                damage.m_multiplier[element] = static_cast<float>(getSpinnerValue(W::ITEM_WEAPON_MULT[row], 1));
            }
            damage.m_attack = static_cast<float>(getSpinnerValue(W::ITEM_WEAPON_PRECISION, 1));
            damage.m_power = static_cast<float>(getSpinnerValue(W::ITEM_WEAPON_POWER, 1));
            damage.m_critChance = static_cast<float>(getSpinnerValue(W::ITEM_WEAPON_CRIT, 1) * 0.01);
            weapon.m_attackRange = static_cast<float>(getSpinnerValue(W::ITEM_WEAPON_RANGE, 0));
            // Attack speed is truncated toward zero into a short.
            weapon.m_attackSpeed = toShort(getSpinnerValue(W::ITEM_WEAPON_SPEED, 0));
            weapon.m_twoHanded = getCheckboxState(W::ITEM_WEAPON_TWOHANDED);
        });
}

bool ItemEditor::onConsumeChanged(const CEGUI::EventArgs& /*args*/)
{
    return changeRecord(
        [this]
        {
            // The use-up effect is created on the first consume edit.
            if (!m_record.m_useupEffect)
                m_record.m_useupEffect = std::make_unique<DynAttributesMod>();
            DynAttributesMod& useup = *m_record.m_useupEffect;
            useup.m_dhealth = static_cast<float>(getSpinnerValue(W::ITEM_CONSUME_HEALTH, 0));
            for (int status = 0; status < NR_STATUS_EFFECTS; ++status)
                useup.m_dimmunityTime[status] = static_cast<float>(getSpinnerValue(W::ITEM_CONSUME_STATUS[status], 0));
        });
}

bool ItemEditor::onEquipChanged(const CEGUI::EventArgs& /*args*/)
{
    return changeRecord(
        [this]
        {
            // The equip effect is created on the first equip edit; all its attribute and
            // resistance fields are truncated into shorts.
            if (!m_record.m_equipEffect)
                m_record.m_equipEffect = std::make_unique<BaseAttributesMod>();
            BaseAttributesMod& equip = *m_record.m_equipEffect;
            equip.m_dmaxHealth = static_cast<float>(getSpinnerValue(W::ITEM_EQUIP_HEALTH, 0));
            for (const EquipSpinner& entry : EQUIP_SHORTS)
                equip.*entry.field = toShort(getSpinnerValue(entry.spinner, 0));
            for (int row = 0; row < NR_DAMAGE_TYPES; ++row)
                equip.m_dresistances[RESISTANCE_ROWS[row]] = toShort(getSpinnerValue(W::ITEM_EQUIP_RESISTANCE[row], 0));
        });
}

// Nothing happens without a selection or for a subtype the factory does not know.
bool ItemEditor::onCopyDataClicked(const CEGUI::EventArgs& /*args*/)
{
    const std::string subtype = getComboboxSelection(W::ITEM_COPY_BOX, "");
    const ItemBasicData* data = subtype.empty() ? nullptr : ItemFactory::getItemBasicData(subtype);
    if (data == nullptr)
        return true;
    // The copy keeps this editor's subtype in place of the source's; both flags make update print
    // the XML and refill the widgets.
    m_record = *data;
    m_record.m_subtype = SUBTYPE;
    m_widgetsChanged = true;
    m_xmlSubmitted = true;
    return true;
}

bool ItemEditor::onSubmitXMLClicked(const CEGUI::EventArgs& /*args*/)
{
    // A null element ends the handler with nothing loaded.
    TiXmlElement* element = submitXml(W::ITEM_XML, *m_document);
    if (element == nullptr)
        return true;
    // The loader's returned subtype is looked up; only a known one replaces the record, but the
    // widgets are refilled either way.
    const std::string subtype = ItemLoader::loadItem(element, true);
    if (const ItemBasicData* data = ItemFactory::getItemBasicData(subtype))
        m_record = *data;
    m_xmlSubmitted = true;
    reportLoaded("the item type " + subtype);
    return true;
}

// Returns a new item, or null after a status message.
Item* ItemEditor::createItem()
{
    if (refusedOverNetwork())
        return nullptr;
    RenderInfoEditor* renderInfo = renderInfoTab();
    if (renderInfo == nullptr || renderInfo->getPreviewObject() == nullptr)
    {
        showStatus("Choose the item's look in the render info tab first");
        return nullptr;
    }
    // registerDesign reads the RenderInfo and Image children without checking them, so they are
    // checked here.
    TiXmlElement* element = m_document->RootElement();
    if (element == nullptr || element->FirstChildElement("RenderInfo") == nullptr ||
        element->FirstChildElement("Image") == nullptr)
    {
        showStatus("An item type needs a RenderInfo and an Image in its XML");
        return nullptr;
    }
    // The same design again is an item of the type made of it before.
    const std::string design = printXml(*m_document) + printXml(renderInfo->getDocument());
    std::string subtype = m_lastSubtype;
    // A submit may have replaced the type made of it: then it is made anew.
    if (design != m_lastDesign || ItemFactory::getItemBasicData(subtype) == nullptr ||
        ItemWindow::getItemImage(subtype) != m_lastImage)
    {
        // An empty subtype means registration failed, and no item is made.
        subtype = registerDesign(*renderInfo);
        if (subtype.empty())
            return nullptr;
        m_lastDesign = design;
        m_lastSubtype = subtype;
        m_lastImage = ItemWindow::getItemImage(subtype);
    }
    // The enchant spinner sets the created item's magic power.
    const float magicPower = static_cast<float>(getSpinnerValue(W::ITEM_CREATE_ENCHANT, 0));
    return ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype, 0, magicPower, ITEM_NORMAL);
}

std::string ItemEditor::registerDesign(RenderInfoEditor& renderInfo)
{
    const int n = m_counter;
    // The counter advances even when registration fails, so each attempt gets fresh names.
    ++m_counter;
    TiXmlElement* element = m_document->RootElement();
    TiXmlElement* look = element->FirstChildElement("RenderInfo");
    TiXmlElement* image = element->FirstChildElement("Image");
    const IconNames names = iconNames(n);
    const char* picture = image->Attribute("image");
    // An icon is rendered only when the Image still names the default picture; otherwise
    // renderIcon is not called and the chosen image is kept.
    const bool icon =
        picture != nullptr && std::string(picture) == ItemWindow::DEFAULT_IMAGE && renderIcon(n, renderInfo);
    const std::string snapshot = renderInfo.snapshotRenderInfo();

    std::string subtype;
    {
        // The three attributes are changed only inside this block; the destructors restore them,
        // so the editor's document keeps its own names while the loaded type gets the snapshot,
        // the icon and a numbered subtype.
        SavedAttribute savedLook(look, "name");
        SavedAttribute savedImage(image, "image");
        SavedAttribute savedSubtype(element, "subtype");
        look->SetAttribute("name", snapshot);
        if (icon)
        {
            image->SetAttribute("image", names.image);
            if (CEGUI::Window* preview = widgetregistry::find(W::ITEM_PREVIEW))
                preview->setProperty("Image", names.image);
        }
        // An empty or missing subtype falls back to SUBTYPE; a subtype "Sword" with n 4 registers
        // "Sword4".
        const std::string base = savedSubtype.value().empty() ? SUBTYPE : savedSubtype.value();
        element->SetAttribute("subtype", base + std::to_string(n));
        subtype = ItemLoader::loadItem(element, true);
    }
    // The icon is kept even when loading failed; releaseUnusedIcons frees it at the next update
    // because its subtype is unknown.
    if (icon)
        m_icons[n] = Icon{subtype, names};
    if (ItemFactory::getItemBasicData(subtype) == nullptr)
        return "";
    reportLoaded("the item type " + subtype);
    return subtype;
}

// Returns false without rendering when Ogre, the preview, the scene manager or the icon camera is
// missing.
bool ItemEditor::renderIcon(int n, const RenderInfoEditor& renderInfo)
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    GraphicObject* preview = renderInfo.getPreviewObject();
    if (root == nullptr || preview == nullptr || !root->hasSceneManager(ContentEditor::SCENE_MANAGER))
        return false;
    Ogre::SceneManager* scene = root->getSceneManager(ContentEditor::SCENE_MANAGER);
    if (!scene->hasCamera(ICON_CAMERA))
        return false;
    Ogre::Camera* camera = scene->getCamera(ICON_CAMERA);
    Ogre::SceneNode* top = preview->getTopNode();
    top->_updateBounds();
    Ogre::Vector3 minimum(1000, 1000, 1000);
    Ogre::Vector3 maximum(-1000, -1000, -1000);
    getBoundingBox(top, minimum, maximum, 1);
    Ogre::Vector3 eye;
    Ogre::Vector3 target;
    frameIcon(minimum, maximum, eye, target);
    // Only the position changes; the downward orientation set in init stays.
    camera->getParentSceneNode()->setPosition(eye);

    const IconNames names = iconNames(n);
    try
    {
        Ogre::RenderTarget* icon = editortexture::create(names.texture, ICON_SIZE, camera);
        editortexture::showAsImage(Ogre::TextureManager::getSingleton().getByName(names.texture, Ogre::RGN_DEFAULT),
                                   names.image, ICON_SIZE);
        // The icon shows the object, not the box the preview draws around it.
        top->showBoundingBox(false);
        icon->update();
        top->showBoundingBox(true);
    }
    catch (const Ogre::Exception& e)
    {
        // Any Ogre exception releases whatever part of the texture and image was made, and the
        // design is registered without an icon.
        showStatus("No icon for the item: " + e.getDescription());
        releaseIcon(names);
        return false;
    }
    return true;
}

// An icon stays while its subtype is known and still shows its image; erase returns the next
// entry, so the iterator advances only past kept entries.
void ItemEditor::releaseUnusedIcons()
{
    for (auto it = m_icons.begin(); it != m_icons.end();)
    {
        const Icon& icon = it->second;
        if (ItemFactory::getItemBasicData(icon.subtype) != nullptr &&
            ItemWindow::getItemImage(icon.subtype) == icon.names.image)
        {
            ++it;
            continue;
        }
        releaseIcon(icon.names);
        it = m_icons.erase(it);
    }
}

void ItemEditor::releaseIcon(const IconNames& names)
{
    CEGUI::ImageManager* images = CEGUI::ImageManager::getSingletonPtr();
    if (images != nullptr && images->isDefined(names.image))
    {
        // A widget keeps the image itself, not its name: none may show it any more.
        const CEGUI::String image = names.image;
        for (CEGUI::WindowManager::WindowIterator it = CEGUI::WindowManager::getSingleton().getIterator();
             !it.isAtEnd(); ++it)
        {
            CEGUI::Window* window = it.getCurrentValue();
            if (window->isPropertyPresent("Image") && window->getProperty("Image") == image)
                window->setProperty("Image", "");
        }
    }
    // The texture and image are released even when the image was never defined.
    editortexture::release(names.texture, names.image);
}

// Needs a local player inside a region; otherwise nothing is created.
bool ItemEditor::onCreateDropClicked(const CEGUI::EventArgs& /*args*/)
{
    World* world = World::getWorld();
    WorldObject* player = world != nullptr ? world->getLocalPlayer() : nullptr;
    Region* region = player != nullptr ? player->getRegion() : nullptr;
    if (region == nullptr)
        return true;
    Item* item = createItem();
    if (item == nullptr)
        return true;
    const Vector& at = player->getPosition();
    // The subtype is copied first because the item may be deleted before the message is shown.
    const std::string subtype = item->m_subtype;
    // A refused drop leaves the item with this handler, which deletes it.
    if (!region->dropItem(item, at.m_x, at.m_y))
    {
        delete item;
        showStatus("No free place for " + subtype + " near the player");
        return true;
    }
    showStatus("Dropped " + subtype + " at the player's feet");
    return true;
}

bool ItemEditor::onCreateInventoryClicked(const CEGUI::EventArgs& /*args*/)
{
    World* world = World::getWorld();
    auto* player = dynamic_cast<Player*>(world != nullptr ? world->getLocalPlayer() : nullptr);
    // Outside a region the item would have nowhere to go when the inventory is full.
    if (player == nullptr || player->getRegion() == nullptr)
        return true;
    Item* item = createItem();
    if (item == nullptr)
        return true;
    const std::string subtype = item->m_subtype;
    // A result of 0 is reported as a full inventory with the item dropped at the player's feet.
    if (player->insertItem(item, true, true) == 0)
        showStatus("The inventory is full: " + subtype + " lies at the player's feet");
    else
        showStatus("Put " + subtype + " into the inventory");
    return true;
}
