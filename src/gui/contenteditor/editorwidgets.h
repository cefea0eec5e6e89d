/*
 * Collects, as compile-time strings, the widget names and captions that the content editor's code
 * looks up; inline constexpr gives each one a single definition shared by every file that includes
 * the header. ContentEditorTab's helpers resolve a name through the widget registry and cast the
 * widget to the type they need. A name must therefore match both the layout and the kind of helper
 * it is used with: a mismatch reads as the helper's default and writes nothing. Arrays group the
 * spinners for axes, statuses and elements so that code can address them by index.
 */
#ifndef VELMORA_EDITORWIDGETS_H
#define VELMORA_EDITORWIDGETS_H

#include <cstddef>

/// Every widget of the content editor that its code names, in one place. The layout
/// "ContentEditor.layout" (written by tools/assets/editorlayout.py) holds them under
/// these names, each unique in the whole GUI; tab pages hold no "/".
namespace EditorWidget
{
// Same name as the frame window that ContentEditor describes; the layout must define the window
// under this name.
inline constexpr const char* FRAME = "ContentEditor";
// The status line that ContentEditorTab::showStatus writes; it is shared by all tabs, so each
// message replaces whatever another tab wrote last.
inline constexpr const char* STATUS = "ContentEditorStatus";
inline constexpr const char* CLOSE_BUTTON = "ContentEditorCloseButton";

// The tab controls and the page each shows first.
inline constexpr const char* OBJECT_TABS = "ObjectInfoTabControl";
inline constexpr const char* RENDER_INFO_TAB = "RenderInfoTab";
inline constexpr const char* FIXED_OBJECT_TAB = "FixedObjectTab";
inline constexpr const char* ITEM_TAB = "ItemTab";
inline constexpr const char* MONSTER_TAB = "MonsterTab";
inline constexpr const char* RI_TABS = "RenderInfoTabControl";
inline constexpr const char* RI_MESH_PAGE = "RITab_BasicMesh";
inline constexpr const char* RI_SUBMESH_PAGE = "RITab_SubMesh";
inline constexpr const char* RI_XML_PAGE = "RITab_XML";
inline constexpr const char* FO_TABS = "FixedObjectTabControl";
inline constexpr const char* FO_PROPERTIES_PAGE = "FOTab_Properties";
inline constexpr const char* FO_CREATE_PAGE = "FOTab_Create";
inline constexpr const char* FO_XML_PAGE = "FOTab_XML";
inline constexpr const char* ITEM_TABS = "ItemTabControl";
inline constexpr const char* ITEM_GENERAL_PAGE = "ItemTab_General";
inline constexpr const char* ITEM_CREATE_PAGE = "ItemTab_Create";
inline constexpr const char* ITEM_XML_PAGE = "ItemTab_XML";
inline constexpr const char* MONSTER_TABS = "MonsterTabControl";
inline constexpr const char* MONSTER_PROPERTIES_PAGE = "MonsterTab_Properties";
inline constexpr const char* MONSTER_CREATE_PAGE = "MonsterTab_Create";
inline constexpr const char* MONSTER_XML_PAGE = "MonsterTab_XML";

// Render info tab.
inline constexpr const char* RI_PREVIEW = "RITab_BM_meshPreview";
inline constexpr const char* RI_MESH_SELECTOR = "RITab_BM_MeshSelector";
inline constexpr const char* RI_SUBMESH_SELECTOR = "RITab_SubMesh_Selector";
inline constexpr const char* RI_SUBMESH_NAME = "RITab_SM_SMNameEditbox";
inline constexpr const char* RI_ADD_SUBMESH = "RITab_SubMesh_AddSubMeshButton";
inline constexpr const char* RI_EDIT_SELECTOR = "RITab_SubMesh_EditSMSelector";
inline constexpr const char* RI_DELETE_SUBMESH = "RITab_SubMesh_DelSubMeshButton";
inline constexpr const char* RI_ATTACH_CHECKBOX = "RITab_SM_AttachSMCheckbox";
inline constexpr const char* RI_ATTACH_SELECTOR = "RITab_SubMesh_AttachMeshSelector";
inline constexpr const char* RI_BONE_SELECTOR = "RITab_SubMesh_BoneSelector";
// Indexed 0, 1 and 2 for the X, Y and Z spinners, as the names end; the bound of 3 is explicit, so
// a shorter initialiser list would still compile and leave null entries.
inline constexpr const char* RI_ROTATE[3] = {"RITab_SM_SMRotateX", "RITab_SM_SMRotateY", "RITab_SM_SMRotateZ"};
// Same X, Y, Z order as RI_ROTATE, so one loop index picks the same axis in both arrays.
inline constexpr const char* RI_OFFSET[3] = {"RITab_SM_SMOffsetX", "RITab_SM_SMOffsetY", "RITab_SM_SMOffsetZ"};
inline constexpr const char* RI_SCALE = "RITab_SM_SMScale";
// An edit box given to submitXml must be a CEGUI::MultiLineEditbox for its caret to move to a
// parse error; otherwise the status line still reports the error.
inline constexpr const char* RI_XML = "RITab_XML_RIXMLEditbox";
inline constexpr const char* RI_SUBMIT = "RITab_XML_SubmitButton";

// Fixed object tab.
inline constexpr const char* FO_CIRCLE = "FOTab_Prop_CircleCheckbox";
inline constexpr const char* FO_RECTANGLE = "FOTab_Prop_RectangleCheckbox";
// A name read through getSpinnerValue that finds no CEGUI::Spinner yields the caller's fallback,
// and setSpinnerValue then writes nothing.
inline constexpr const char* FO_RADIUS = "FOTab_Prop_RadiusSpinner";
inline constexpr const char* FO_WIDTH = "FOTab_Prop_WidthSpinner";
inline constexpr const char* FO_DEPTH = "FOTab_Prop_DepthSpinner";
inline constexpr const char* FO_DETECT_CIRCLE = "FOTab_Prop_DetectCircleButton";
inline constexpr const char* FO_DETECT_RECT = "FOTab_Prop_DetectRectButton";
// A name used with fillList or setComboboxText that finds no CEGUI::Combobox is skipped, leaving
// the widget as it was.
inline constexpr const char* FO_LAYER = "FOTab_Prop_LayerSelector";
inline constexpr const char* FO_COPY_BOX = "FOTab_Properties_CopyDataBox";
inline constexpr const char* FO_COPY_BUTTON = "FOTab_Properties_CopyDataButton";
inline constexpr const char* FO_XML = "FOTab_XML_FOXMLEditbox";
inline constexpr const char* FO_SUBMIT = "FOTab_XML_SubmitButton";
inline constexpr const char* FO_CREATE = "FOTab_XML_CreateButton";
inline constexpr const char* FO_POS_X = "FOTab_Create_PosXSpinner";
inline constexpr const char* FO_POS_Y = "FOTab_Create_PosYSpinner";
inline constexpr const char* FO_ANGLE = "FOTab_Create_AngleSpinner";
inline constexpr const char* FO_PLAYER_POSITION = "FOTab_Create_GetPlPosButton";
inline constexpr const char* FO_DELETE_ALL = "FOTab_Create_DelAllButton";

// Monster tab.
inline constexpr const char* MONSTER_RADIUS = "MonsterTab_Prop_RadiusSpinner";
inline constexpr const char* MONSTER_COPY_BOX = "MonsterTab_Properties_CopyDataBox";
inline constexpr const char* MONSTER_COPY_BUTTON = "MonsterTab_Properties_CopyDataButton";
inline constexpr const char* MONSTER_XML = "MonsterTab_XML_MonsterXMLEditbox";
inline constexpr const char* MONSTER_SUBMIT = "MonsterTab_XML_SubmitButton";
inline constexpr const char* MONSTER_CREATE = "MonsterTab_XML_CreateButton";
inline constexpr const char* MONSTER_POS_X = "MonsterTab_Create_PosXSpinner";
inline constexpr const char* MONSTER_POS_Y = "MonsterTab_Create_PosYSpinner";
inline constexpr const char* MONSTER_ANGLE = "MonsterTab_Create_AngleSpinner";
inline constexpr const char* MONSTER_PLAYER_POSITION = "MonsterTab_Create_GetPlPosButton";
inline constexpr const char* MONSTER_DELETE_ALL = "MonsterTab_Create_DelAllButton";

// Item tab.
inline constexpr const char* ITEM_NAME = "ItemTab_General_NameBox";
// Its prefix is "ItemTab_Properties" while its neighbours use "ItemTab_General"; each string must
// match the layout exactly as written, not a pattern among the names.
inline constexpr const char* ITEM_TYPE = "ItemTab_Properties_TypeBox";
inline constexpr const char* ITEM_SIZE = "ItemTab_Properties_SizeBox";
inline constexpr const char* ITEM_PRICE = "ItemTab_General_PriceSpinner";
inline constexpr const char* ITEM_ENCHANT_MIN = "ItemTab_General_EnchantMinSpinner";
inline constexpr const char* ITEM_ENCHANT_MAX = "ItemTab_General_EnchantMaxSpinner";
inline constexpr const char* ITEM_COPY_BOX = "ItemTab_Properties_CopyDataBox";
inline constexpr const char* ITEM_COPY_BUTTON = "ItemTab_Properties_CopyDataButton";
inline constexpr const char* ITEM_XML = "ItemTab_XML_ItemXMLEditbox";
inline constexpr const char* ITEM_SUBMIT = "ItemTab_XML_SubmitButton";
inline constexpr const char* ITEM_CREATE_ENCHANT = "ItemTab_Create_EnchantSpinner";
inline constexpr const char* ITEM_CREATE_DROP = "ItemTab_Create_CreateDropButton";
inline constexpr const char* ITEM_CREATE_INVENTORY = "ItemTab_Create_CreateInventoryButton";
inline constexpr const char* ITEM_PREVIEW = "ItemTab_BM_itemPreview";
inline constexpr const char* ITEM_CONSUME_HEALTH = "ItemTab_Consume_HealthSpinner";
/// Immunity times in the status order blind, poisoned, berserk, confused, mute, paralyzed, frozen, burning.
inline constexpr const char* ITEM_CONSUME_STATUS[8] = {
    "ItemTab_Consume_BlindSpinner",    "ItemTab_Consume_PoisonedSpinner", "ItemTab_Consume_BerserkSpinner",
    "ItemTab_Consume_ConfusedSpinner", "ItemTab_Consume_MuteSpinner",     "ItemTab_Consume_ParalyzedSpinner",
    "ItemTab_Consume_FrozenSpinner",   "ItemTab_Consume_BurningSpinner"};
inline constexpr const char* ITEM_EQUIP_HEALTH = "ItemTab_Equip_HealthSpinner";
inline constexpr const char* ITEM_EQUIP_STRENGTH = "ItemTab_Equip_StrengthSpinner";
inline constexpr const char* ITEM_EQUIP_DEXTERITY = "ItemTab_Equip_DexteritySpinner";
inline constexpr const char* ITEM_EQUIP_MAGIC_POWER = "ItemTab_Equip_MagicPowerSpinner";
inline constexpr const char* ITEM_EQUIP_WILLPOWER = "ItemTab_Equip_WillpowerSpinner";
/// Resistances in the order physical, fire, ice, air.
inline constexpr const char* ITEM_EQUIP_RESISTANCE[4] = {"ItemTab_Equip_PhysResSpinner", "ItemTab_Equip_FireResSpinner",
                                                         "ItemTab_Equip_IceResSpinner", "ItemTab_Equip_AirResSpinner"};
inline constexpr const char* ITEM_EQUIP_ARMOR = "ItemTab_Equip_ArmorSpinner";
inline constexpr const char* ITEM_EQUIP_BLOCK = "ItemTab_Equip_BlockSpinner";
inline constexpr const char* ITEM_EQUIP_ATTACK = "ItemTab_Equip_AttackSpinner";
inline constexpr const char* ITEM_EQUIP_POWER = "ItemTab_Equip_PowerSpinner";
inline constexpr const char* ITEM_WEAPON_TYPE = "ItemTab_Weapon_TypeBox";
/// Damage spinners by element in the order physical, fire, ice, air.
inline constexpr const char* ITEM_WEAPON_MIN[4] = {"ItemTab_Weapon_PhysMinSpinner", "ItemTab_Weapon_FireMinSpinner",
                                                   "ItemTab_Weapon_IceMinSpinner", "ItemTab_Weapon_AirMinSpinner"};
// Same element order as ITEM_WEAPON_MIN and ITEM_EQUIP_RESISTANCE, so index 1 names the fire
// spinner in each; reordering one array alone breaks that pairing by index.
inline constexpr const char* ITEM_WEAPON_MAX[4] = {"ItemTab_Weapon_PhysMaxSpinner", "ItemTab_Weapon_FireMaxSpinner",
                                                   "ItemTab_Weapon_IceMaxSpinner", "ItemTab_Weapon_AirMaxSpinner"};
// Its bound of 4 is explicit, like the other per-element arrays; a dropped initialiser would
// compile and leave a null name in the last slot.
inline constexpr const char* ITEM_WEAPON_MULT[4] = {"ItemTab_Weapon_PhysMultSpinner", "ItemTab_Weapon_FireMultSpinner",
                                                    "ItemTab_Weapon_IceMultSpinner", "ItemTab_Weapon_AirMultSpinner"};
inline constexpr const char* ITEM_WEAPON_PRECISION = "ItemTab_Weapon_PrecisionSpinner";
inline constexpr const char* ITEM_WEAPON_POWER = "ItemTab_Weapon_PowerSpinner";
inline constexpr const char* ITEM_WEAPON_CRIT = "ItemTab_Weapon_CritPercentSpinner";
inline constexpr const char* ITEM_WEAPON_RANGE = "ItemTab_Weapon_RangeSpinner";
inline constexpr const char* ITEM_WEAPON_SPEED = "ItemTab_Weapon_SpeedSpinner";
inline constexpr const char* ITEM_WEAPON_TWOHANDED = "ItemTab_Weapon_TwohandedCheckbox";

/// A caption of the editor: the widget and its message id in the domain "tools".
struct Caption
{
    // A widget name in the same GUI-wide namespace as the constants above; it does not own its
    // string, so it must point at one that outlives CAPTIONS, such as a literal.
    const char* widget;
    // Also non-owning; the text shown is this id's translation, not the id itself.
    const char* message;
};
/// Every caption that the editor sets in the language of the start; the monster
/// tab keeps the texts of its layout.
extern const Caption CAPTIONS[];
// The number of entries in CAPTIONS; the array is declared here without a bound, so code that
// includes only this header cannot take its size with sizeof and must loop up to this count.
extern const size_t CAPTION_COUNT;
} // namespace EditorWidget

#endif
