#!/usr/bin/env python3
"""Writes the content editor's layout, ContentEditor.layout.

Usage: editorlayout.py <output file>

The editor has about 180 widgets on the pages of nested tab controls; this script
places them in rows so that the file stays regular. Columns are fractions of the
page's width, rows are pixels from the page's top. Every widget name is unique in the
whole GUI (the windows find their widgets by name); tab pages hold no "/" in their
names, because a tab control finds its pages by name path.
"""
import sys
from xml.sax.saxutils import quoteattr

ROW = 28
TOP = 8
LINE = 24


def row(n):
    return TOP + n * ROW


class Node:
    def __init__(self, kind, name, props=None):
        self.kind, self.name = kind, name
        self.props = props or []
        self.children = []

    def add(self, node):
        self.children.append(node)
        return node

    def write(self, out, depth):
        pad = "    " * depth
        out.append("%s<Window type=%s name=%s>" % (pad, quoteattr(self.kind), quoteattr(self.name)))
        for key, value in self.props:
            out.append("%s    <Property name=%s value=%s />" % (pad, quoteattr(key), quoteattr(value)))
        for child in self.children:
            child.write(out, depth + 1)
        out.append("%s</Window>" % pad)


def area(x0, y0, x1, y1):
    """Columns as fractions, rows as pixels from the top."""
    return ("Area", "{{%g,0},{0,%d},{%g,0},{0,%d}}" % (x0, y0, x1, y1))


def full(x0=0, y0=0, x1=1, y1=1):
    return ("Area", "{{%g,0},{%g,0},{%g,0},{%g,0}}" % (x0, y0, x1, y1))


class Page:
    """A page of a tab control; widgets go in at (column, row)."""

    def __init__(self, name, text):
        self.node = Node("DefaultWindow", name, [full(), ("Text", text)])

    def label(self, name, text, x, r, w=0.2, align="LeftAligned"):
        self.node.add(Node("TaharezLook/Label", name, [
            area(x, row(r), x + w, row(r) + LINE), ("Text", text), ("HorzFormatting", align)]))

    def spinner(self, name, x, r, w=0.12, low=-1000, high=1000, step=1, value=0, integer=False):
        props = [area(x, row(r), x + w, row(r) + LINE),
                 ("MinimumValue", "%g" % low), ("MaximumValue", "%g" % high),
                 ("StepSize", "%g" % step), ("CurrentValue", "%g" % value),
                 ("TextInputMode", "Integer" if integer else "FloatingPoint")]
        self.node.add(Node("TaharezLook/Spinner", name, props))

    def combo(self, name, x, r, w=0.3, rows=8, read_only=True):
        self.node.add(Node("TaharezLook/Combobox", name, [
            area(x, row(r), x + w, row(r) + LINE + rows * 20), ("ReadOnly", "true" if read_only else "false"),
            ("ClippedByParent", "false")]))

    def button(self, name, text, x, r, w=0.2):
        self.node.add(Node("TaharezLook/Button", name, [
            area(x, row(r), x + w, row(r) + LINE), ("Text", text), ("WantsMultiClickEvents", "false")]))

    def editbox(self, name, x, r, w=0.3):
        self.node.add(Node("TaharezLook/Editbox", name, [area(x, row(r), x + w, row(r) + LINE)]))

    def checkbox(self, name, text, x, r, w=0.05):
        self.node.add(Node("TaharezLook/Checkbox", name, [area(x, row(r), x + w, row(r) + LINE), ("Text", text)]))

    def radio(self, name, x, r, group):
        self.node.add(Node("TaharezLook/RadioButton", name, [
            area(x, row(r), x + 0.05, row(r) + LINE), ("GroupID", str(group))]))

    def xml(self, prefix, editbox):
        """The XML page: the text over the whole page and its submit button below."""
        self.node.add(Node("TaharezLook/MultiLineEditbox", editbox, [
            ("Area", "{{0.01,0},{0,6},{0.99,0},{1,-40}}"), ("TextParsingEnabled", "false")]))
        self.node.add(Node("TaharezLook/Button", prefix + "_XML_SubmitButton", [
            ("Area", "{{0.01,0},{1,-34},{0.25,0},{1,-8}}"), ("Text", "Submit XML"),
            ("WantsMultiClickEvents", "false")]))


def tab_control(name, pages, x1=1.0):
    node = Node("TaharezLook/TabControl", name, [full(0, 0, x1, 1), ("TabHeight", "{0,26}")])
    for page in pages:
        node.add(page.node)
    return node


def create_page(prefix, title, create, delete):
    """The page that creates objects of the tab's type beside the player."""
    page = Page(prefix + "_Create", title)
    page.label(prefix + "_Create_PosLabel", "Position:", 0.02, 0)
    page.spinner(prefix + "_Create_PosXSpinner", 0.23, 0, 0.15, -10000, 10000, 0.5, 0)
    page.spinner(prefix + "_Create_PosYSpinner", 0.4, 0, 0.15, -10000, 10000, 0.5, 0)
    page.button(prefix + "_Create_GetPlPosButton", "Get Player Position", 0.57, 0, 0.3)
    page.label(prefix + "_Create_AngleLabel", "Angle:", 0.02, 1)
    page.spinner(prefix + "_Create_AngleSpinner", 0.23, 1, 0.15, -7, 7, 0.1, 0)
    page.button(prefix + "_XML_CreateButton", create, 0.23, 3, 0.32)
    page.button(prefix + "_Create_DelAllButton", delete, 0.23, 5, 0.32)
    return page


def render_info_pages():
    mesh = Page("RITab_BasicMesh", "Mesh")
    mesh.label("RITab_BM_MainMeshLabel", "Select main mesh:", 0.02, 0, 0.5)
    mesh.combo("RITab_BM_MeshSelector", 0.02, 1, 0.7, rows=12)

    sub = Page("RITab_SubMesh", "Submeshes")
    sub.label("RITab_SM_NewSubmeshLabel", "New submesh:", 0.02, 0, 0.3)
    sub.combo("RITab_SubMesh_Selector", 0.34, 0, 0.62, rows=10)
    sub.label("RITab_SM_NewSMNameLabel", "submesh name:", 0.02, 1, 0.3)
    sub.editbox("RITab_SM_SMNameEditbox", 0.34, 1, 0.62)
    sub.button("RITab_SubMesh_AddSubMeshButton", "Add Submesh", 0.34, 2, 0.4)
    sub.label("RITab_SM_EditSMLabel", "Edit submesh:", 0.02, 4, 0.3)
    sub.combo("RITab_SubMesh_EditSMSelector", 0.34, 4, 0.62)
    sub.checkbox("RITab_SM_AttachSMCheckbox", "", 0.02, 5, 0.06)
    sub.label("RITab_SM_AttachMeshLabel", "Attach to:", 0.09, 5, 0.24)
    sub.combo("RITab_SubMesh_AttachMeshSelector", 0.34, 5, 0.62)
    sub.label("RITab_SM_BoneLabel", "at bone:", 0.09, 6, 0.24)
    sub.combo("RITab_SubMesh_BoneSelector", 0.34, 6, 0.62, rows=10)
    sub.label("RITab_SM_RotateLabel", "Rotate(x,y,z):", 0.02, 7, 0.3)
    sub.label("RITab_SM_OffsetLabel", "Offset (x,y,z):", 0.02, 8, 0.3)
    for i, axis in enumerate("XYZ"):
        x = 0.34 + i * 0.21
        sub.spinner("RITab_SM_SMRotate" + axis, x, 7, 0.2, -360, 360, 15, 0)
        sub.spinner("RITab_SM_SMOffset" + axis, x, 8, 0.2, -100, 100, 0.1, 0)
    sub.label("RITab_SM_ScaleLabel", "Scale:", 0.02, 9, 0.3)
    sub.spinner("RITab_SM_SMScale", 0.34, 9, 0.2, 0.01, 100, 0.1, 1)
    sub.button("RITab_SubMesh_DelSubMeshButton", "Delete Submesh", 0.34, 11, 0.4)

    animations = Page("RITab_Animations", "Animations")

    xml = Page("RITab_XML", "XML")
    xml.xml("RITab", "RITab_XML_RIXMLEditbox")
    return [mesh, sub, animations, xml]


def fixed_object_pages():
    prop = Page("FOTab_Properties", "Properties")
    prop.label("FOTab_Prop_ShapeLabel", "Shape:", 0.02, 0)
    prop.radio("FOTab_Prop_CircleCheckbox", 0.02, 1, 1)
    prop.label("FOTab_Prop_CircleLabel", "Circle", 0.08, 1)
    prop.label("FOTab_Prop_RadiusLabel", "Radius:", 0.08, 2, 0.14)
    prop.spinner("FOTab_Prop_RadiusSpinner", 0.23, 2, 0.15, 0, 100, 0.1, 1)
    prop.button("FOTab_Prop_DetectCircleButton", "Autodetect", 0.4, 2)
    prop.radio("FOTab_Prop_RectangleCheckbox", 0.02, 3, 1)
    prop.label("FOTab_Prop_RectangleLabel", "Rectangle", 0.08, 3)
    prop.label("FOTab_Prop_WidthLabel", "Width:", 0.08, 4, 0.14)
    prop.spinner("FOTab_Prop_WidthSpinner", 0.23, 4, 0.15, 0, 200, 0.1, 2)
    prop.label("FOTab_Prop_DepthLabel", "Depth:", 0.08, 5, 0.14)
    prop.spinner("FOTab_Prop_DepthSpinner", 0.23, 5, 0.15, 0, 200, 0.1, 2)
    prop.button("FOTab_Prop_DetectRectButton", "Autodetect", 0.4, 4)
    prop.label("FOTab_Prop_CollisionLabel", "Collision type", 0.02, 7)
    prop.combo("FOTab_Prop_LayerSelector", 0.23, 7, 0.35, rows=4)
    prop.label("FOTab_Properties_CopyDataLabel", "Copy data from:", 0.02, 9)
    prop.combo("FOTab_Properties_CopyDataBox", 0.23, 9, 0.35)
    prop.button("FOTab_Properties_CopyDataButton", "Copy", 0.6, 9, 0.15)

    create = create_page("FOTab", "Create Object", "Create Object", "Delete all objects")

    xml = Page("FOTab_XML", "XML")
    xml.xml("FOTab", "FOTab_XML_FOXMLEditbox")
    return [prop, create, xml]


def item_pages():
    general = Page("ItemTab_General", "General")
    general.label("ItemTab_Properties_TypeLabel", "Type:", 0.02, 0)
    general.combo("ItemTab_Properties_TypeBox", 0.23, 0, 0.3)
    general.label("ItemTab_Properties_SizeLabel", "Size:", 0.02, 1)
    general.combo("ItemTab_Properties_SizeBox", 0.23, 1, 0.3, rows=3)
    general.label("ItemTab_General_NameLabel", "Name:", 0.02, 2)
    general.editbox("ItemTab_General_NameBox", 0.23, 2, 0.5)
    general.label("ItemTab_General_PriceLabel", "Value:", 0.02, 3)
    general.spinner("ItemTab_General_PriceSpinner", 0.23, 3, 0.15, 0, 1000000, 1, 1, integer=True)
    general.label("ItemTab_General_EnchantRangeLabel", "Enchant min:", 0.02, 4)
    general.spinner("ItemTab_General_EnchantMinSpinner", 0.23, 4, 0.15, 0, 10000, 1, 1)
    general.label("ItemTab_General_EnchantMaxLabel", "max:", 0.4, 4, 0.08)
    general.spinner("ItemTab_General_EnchantMaxSpinner", 0.49, 4, 0.15, 0, 10000, 1, 1)
    general.label("ItemTab_Properties_CopyDataLabel", "Copy data from:", 0.02, 6)
    general.combo("ItemTab_Properties_CopyDataBox", 0.23, 6, 0.35)
    general.button("ItemTab_Properties_CopyDataButton", "Copy", 0.6, 6, 0.15)

    equip = Page("ItemTab_Equip", "Equip")
    equip.label("ItemTab_Equip_HealthLabel", "Health:", 0.02, 0)
    equip.spinner("ItemTab_Equip_HealthSpinner", 0.23, 0, 0.15, -10000, 10000, 1, 0)
    equip.label("ItemTab_Equip_AttrLabel", "Attribute:", 0.02, 1)
    for i, attr in enumerate(["Strength", "Dexterity", "MagicPower", "Willpower"]):
        text = {"MagicPower": "Magic Power:"}.get(attr, attr + ":")
        equip.label("ItemTab_Equip_%sLabel" % attr, text, 0.05, 2 + i, 0.17)
        equip.spinner("ItemTab_Equip_%sSpinner" % attr, 0.23, 2 + i, 0.15, -1000, 1000, 1, 0, integer=True)
    equip.label("ItemTab_Equip_ResistancesLabel", "Resistances:", 0.02, 6)
    for i, (res, text) in enumerate([("Phys", "Physical:"), ("Fire", "Fire:"), ("Ice", "Ice:"), ("Air", "Air:")]):
        equip.label("ItemTab_Equip_%sResLabel" % res, text, 0.05, 7 + i, 0.17)
        equip.spinner("ItemTab_Equip_%sResSpinner" % res, 0.23, 7 + i, 0.15, -100, 100, 1, 0, integer=True)
    equip.label("ItemTab_Equip_OtherLabel", "Other:", 0.5, 1)
    for i, (attr, text) in enumerate([("Armor", "Armor:"), ("Block", "Block:"), ("Attack", "Precision:"),
                                      ("Power", "Power:")]):
        equip.label("ItemTab_Equip_%sLabel" % attr, text, 0.53, 2 + i, 0.17)
        equip.spinner("ItemTab_Equip_%sSpinner" % attr, 0.71, 2 + i, 0.15, -1000, 1000, 1, 0, integer=True)

    weapon = Page("ItemTab_Weapon", "Weapon")
    weapon.label("ItemTab_Weapon_TypeLabel", "Type:", 0.02, 0)
    weapon.editbox("ItemTab_Weapon_TypeBox", 0.23, 0, 0.3)
    weapon.label("ItemTab_Weapon_DamageLabel", "Damage:", 0.02, 1)
    for i, (elem, text) in enumerate([("Phys", "Physical:"), ("Fire", "Fire:"), ("Ice", "Ice:"), ("Air", "Air:")]):
        r = 2 + i
        weapon.label("ItemTab_Weapon_%sLabel" % elem, text, 0.05, r, 0.17)
        weapon.spinner("ItemTab_Weapon_%sMinSpinner" % elem, 0.23, r, 0.15, 0, 10000, 1, 1)
        weapon.label("ItemTab_Weapon_%sToLabel" % elem, "-", 0.39, r, 0.03, "CentreAligned")
        weapon.spinner("ItemTab_Weapon_%sMaxSpinner" % elem, 0.43, r, 0.15, 0, 10000, 1, 1)
        weapon.label("ItemTab_Weapon_%sMultLabel" % elem, "x", 0.59, r, 0.03, "CentreAligned")
        weapon.spinner("ItemTab_Weapon_%sMultSpinner" % elem, 0.63, r, 0.15, 0, 100, 0.1, 1)
    weapon.label("ItemTab_Weapon_PrecisionLabel", "Precision:", 0.02, 7)
    weapon.spinner("ItemTab_Weapon_PrecisionSpinner", 0.23, 7, 0.15, 0, 10000, 1, 1)
    weapon.label("ItemTab_Weapon_PowerLabel", "Power:", 0.02, 8)
    weapon.spinner("ItemTab_Weapon_PowerSpinner", 0.23, 8, 0.15, 0, 10000, 1, 1)
    weapon.label("ItemTab_Weapon_CritPercentLabel", "Crit. Hits:", 0.02, 9)
    weapon.spinner("ItemTab_Weapon_CritPercentSpinner", 0.23, 9, 0.15, 0, 100, 1, 1)
    weapon.label("ItemTab_Weapon_RangeLabel", "Range:", 0.45, 7, 0.17)
    weapon.spinner("ItemTab_Weapon_RangeSpinner", 0.63, 7, 0.15, 0, 100, 0.1, 0)
    weapon.label("ItemTab_Weapon_SpeedLabel", "Speed:", 0.45, 8, 0.17)
    weapon.spinner("ItemTab_Weapon_SpeedSpinner", 0.63, 8, 0.15, 0, 10000, 100, 0, integer=True)
    weapon.checkbox("ItemTab_Weapon_TwohandedCheckbox", "", 0.45, 9, 0.05)
    weapon.label("ItemTab_Weapon_TwohandedLabel", "Twohanded weapon", 0.51, 9, 0.3)

    consume = Page("ItemTab_Consume", "Consume")
    consume.label("ItemTab_Consume_TypeLabel", "Health:", 0.02, 0)
    consume.spinner("ItemTab_Consume_HealthSpinner", 0.23, 0, 0.15, -10000, 10000, 1, 0)
    consume.label("ItemTab_Consume_CureLabel", "Status heal and immunity time:", 0.02, 1, 0.6)
    statuses = [("Blind", "Blind:"), ("Poisoned", "Poisoned:"), ("Berserk", "Berserk:"), ("Confused", "Confused:"),
                ("Mute", "Mute:"), ("Paralyzed", "Paralyzed:"), ("Frozen", "Frozen:"), ("Burning", "Burning:")]
    for i, (status, text) in enumerate(statuses):
        x = 0.05 if i < 4 else 0.5
        r = 2 + i % 4
        consume.label("ItemTab_Consume_%sLabel" % status, text, x, r, 0.17)
        consume.spinner("ItemTab_Consume_%sSpinner" % status, x + 0.18, r, 0.15, 0, 1000000, 100, 0)

    create = Page("ItemTab_Create", "Create Item")
    create.label("ItemTab_Create_EnchantLabel", "Enchant:", 0.02, 0)
    create.spinner("ItemTab_Create_EnchantSpinner", 0.23, 0, 0.15, 0, 10000, 10, 0)
    create.button("ItemTab_Create_CreateInventoryButton", "Create in inventory", 0.02, 2, 0.36)
    create.button("ItemTab_Create_CreateDropButton", "Create an drop", 0.02, 3, 0.36)
    create.node.add(Node("TaharezLook/StaticImage", "ItemTab_BM_itemPreview", [
        ("Area", "{{0.45,0},{0,%d},{0.45,160},{0,%d}}" % (row(0), row(0) + 160))]))

    xml = Page("ItemTab_XML", "XML")
    xml.xml("ItemTab", "ItemTab_XML_ItemXMLEditbox")
    return [general, equip, weapon, consume, create, xml]


def monster_pages():
    prop = Page("MonsterTab_Properties", "Properties")
    prop.label("MonsterTab_Prop_RadiusLabel", "Radius:", 0.02, 0)
    prop.spinner("MonsterTab_Prop_RadiusSpinner", 0.23, 0, 0.15, 0, 100, 0.05, 0.5)
    prop.label("MonsterTab_Properties_CopyDataLabel", "Copy data from:", 0.02, 2)
    prop.combo("MonsterTab_Properties_CopyDataBox", 0.23, 2, 0.35)
    prop.button("MonsterTab_Properties_CopyDataButton", "Copy", 0.6, 2, 0.15)

    create = create_page("MonsterTab", "Create", "Create", "Delete all")

    xml = Page("MonsterTab_XML", "XML")
    xml.xml("MonsterTab", "MonsterTab_XML_MonsterXMLEditbox")
    return [prop, create, xml]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = Node("DefaultWindow", "ContentEditorRoot", [full()])

    render_info = Page("RenderInfoTab", "Render Info")
    # The preview beside the tab control shows on every page of the render info tab.
    render_info.node.add(tab_control("RenderInfoTabControl", render_info_pages(), 0.56))
    render_info.node.add(Node("TaharezLook/StaticImage", "RITab_BM_meshPreview", [
        ("Area", "{{0.57,0},{0,4},{0.995,0},{1,-4}}"), ("AspectMode", "Shrink"), ("AspectRatio", "1"),
        ("MousePassThroughEnabled", "false")]))
    fixed_object = Page("FixedObjectTab", "FixedObject")
    fixed_object.node.add(tab_control("FixedObjectTabControl", fixed_object_pages()))
    item = Page("ItemTab", "Item")
    item.node.add(tab_control("ItemTabControl", item_pages()))
    monster = Page("MonsterTab", "Monster")
    monster.node.add(tab_control("MonsterTabControl", monster_pages()))

    outer = tab_control("ObjectInfoTabControl", [render_info, fixed_object, item, monster])
    outer.props[0] = ("Area", "{{0.005,0},{0,4},{0.995,0},{1,-36}}")
    root.add(outer)
    root.add(Node("TaharezLook/StaticText", "ContentEditorStatus", [
        ("Area", "{{0.005,0},{1,-32},{0.83,0},{1,-4}}"), ("TextParsingEnabled", "false"),
        ("HorzFormatting", "LeftAligned")]))
    root.add(Node("TaharezLook/Button", "ContentEditorCloseButton", [
        ("Area", "{{0.84,0},{1,-32},{0.995,0},{1,-4}}"), ("Text", "Close"), ("WantsMultiClickEvents", "false")]))

    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Written by tools/assets/editorlayout.py; change the script, not this file. -->",
           '<GUILayout version="4">']
    root.write(out, 1)
    out.append("</GUILayout>")
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
