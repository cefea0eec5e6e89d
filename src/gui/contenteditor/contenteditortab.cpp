/*
 * Shared helpers for the content editor's tabs. Each widget is looked up by name in the widget
 * registry and cast to the CEGUI type needed, and texts pass through devtools to convert between
 * UTF-8 and GUI strings. The text, spinner and check box setters write only on a change, so an
 * unchanged value raises no event. submitXml parses an edit box into a tab's document; on failure
 * it moves the caret to the error through caretIndex and reports through showStatus, which also
 * logs each non-empty message.
 */
#include "contenteditortab.h"

#include "contenteditor.h"
#include "devtoolwindows.h"
#include "editorwidgets.h"
#include "gettext.h"
#include "listitem.h"
#include "logger.h"
#include "renderinfoeditor.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreSceneNode.h>
#include <tinyxml.h>

#include <algorithm>

namespace
{
// Null both for an unregistered name and for a widget of another type, so callers treat a wrong
// type as missing.
template <typename Widget> Widget* findWidget(const std::string& name)
{
    return dynamic_cast<Widget*>(widgetregistry::find(name));
}
} // namespace

void ContentEditorTab::setWindowText(const std::string& widget, const std::string& text)
{
    CEGUI::Window* window = widgetregistry::find(widget);
    if (window == nullptr)
        return;
    CEGUI::String value = devtools::toGuiText(text);
    if (window->getText() != value)
        window->setText(value);
}

std::string ContentEditorTab::getWindowText(const std::string& widget, const std::string& fallback)
{
    CEGUI::Window* window = widgetregistry::find(widget);
    return window == nullptr ? fallback : devtools::fromGuiText(window->getText());
}

void ContentEditorTab::setSpinnerValue(const std::string& spinner, double value)
{
    if (auto* box = findWidget<CEGUI::Spinner>(spinner); box != nullptr && box->getCurrentValue() != value)
        box->setCurrentValue(value);
}

double ContentEditorTab::getSpinnerValue(const std::string& spinner, double fallback)
{
    auto* box = findWidget<CEGUI::Spinner>(spinner);
    return box == nullptr ? fallback : box->getCurrentValue();
}

void ContentEditorTab::setCheckboxState(const std::string& checkbox, bool selected)
{
    // Same compare-then-write rule as the spinner setter, so a subscriber to the selection change
    // hears only real changes.
    if (auto* box = findWidget<CEGUI::ToggleButton>(checkbox); box != nullptr && box->isSelected() != selected)
        box->setSelected(selected);
}

bool ContentEditorTab::getCheckboxState(const std::string& checkbox)
{
    auto* box = findWidget<CEGUI::ToggleButton>(checkbox);
    return box != nullptr && box->isSelected();
}

void ContentEditorTab::setComboboxText(const std::string& combobox, const std::string& text)
{
    auto* box = findWidget<CEGUI::Combobox>(combobox);
    if (box == nullptr)
        return;
    // The combo box selects the row of the text it is given, or none; the selection is
    // put back on the rows themselves, which tells nobody and leaves the text alone.
    const CEGUI::ListboxItem* selected = box->getSelectedItem();
    box->setText(devtools::toGuiText(text));
    for (size_t i = 0; i < box->getItemCount(); ++i)
    {
        CEGUI::ListboxItem* item = box->getListboxItemFromIndex(i);
        // Restores, on the items themselves, the row that was selected before setText; with none
        // selected before, every row ends unselected.
        item->setSelected(item == selected);
    }
    box->getDropList()->invalidate();
}

std::string ContentEditorTab::getComboboxSelection(const std::string& combobox, const std::string& fallback)
{
    auto* box = findWidget<CEGUI::Combobox>(combobox);
    const CEGUI::ListboxItem* item = box == nullptr ? nullptr : box->getSelectedItem();
    return item == nullptr ? fallback : devtools::fromGuiText(item->getText());
}

// Walks the text counting rows and columns until the place is reached. Example: in "ab\ncd", row 2
// column 2 passes 'a', 'b' and the newline to reach row 2 column 1 at index 3, then passes 'c' and
// returns 4, the 'd'; row 1 column 9 stops at index 3 as row 2 begins.
size_t ContentEditorTab::caretIndex(const std::u32string& text, int row, int column)
{
    size_t index = 0;
    int currentRow = 1;
    int currentColumn = 1;
    while (index < text.size())
    {
        // Checked before a character is consumed, so row 1 column 1 gives 0, a row below 1 gives
        // 0, and a column below 1 ends at the start of the next row.
        if ((currentRow == row && currentColumn == column) || currentRow > row)
            break;
        if (text[index] == U'\n')
        {
            ++currentRow;
            currentColumn = 1;
        }
        else
            ++currentColumn;
        ++index;
    }
    return index;
}

void ContentEditorTab::setCaretPosition(const std::string& editbox, int row, int column)
{
    auto* box = findWidget<CEGUI::MultiLineEditbox>(editbox);
    if (box == nullptr)
        return;
    const CEGUI::String& text = box->getText();
    std::u32string characters(text.length(), U' ');
    for (size_t i = 0; i < text.length(); ++i)
        characters[i] = text[i];
    box->setCaretIndex(caretIndex(characters, row, column));
    box->ensureCaretIsVisible();
    box->activate();
}

// The box only grows from the values passed in, so callers seed minimum high and maximum low; a
// tree without entities leaves both as given. depth is passed on, one higher per level, and read
// nowhere else.
void ContentEditorTab::getBoundingBox(Ogre::SceneNode* node, Ogre::Vector3& minimum, Ogre::Vector3& maximum, int depth)
{
    if (node == nullptr)
        return;
    for (Ogre::Node* child : node->getChildren())
        if (auto* childNode = dynamic_cast<Ogre::SceneNode*>(child))
            getBoundingBox(childNode, minimum, maximum, depth + 1);
    for (Ogre::MovableObject* object : node->getAttachedObjects())
    {
        auto* entity = dynamic_cast<Ogre::Entity*>(object);
        if (entity == nullptr)
            continue;
        const Ogre::AxisAlignedBox& bounds = entity->getMesh()->getBounds();
        const Ogre::Affine3& transform = node->_getFullTransform();
        // The full transform includes the node's translation and scale: a mesh box from (-1,-1,-1)
        // to (1,1,1) under a node at (10,0,0) scaled by 2 gives (8,-2,-2) and (12,2,2).
        const Ogre::Vector3 low = transform * bounds.getMinimum();
        const Ogre::Vector3 high = transform * bounds.getMaximum();
        for (int axis = 0; axis < 3; ++axis)
        {
            minimum[axis] = std::min(minimum[axis], low[axis]);
            maximum[axis] = std::max(maximum[axis], high[axis]);
        }
    }
}

std::string ContentEditorTab::printXml(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    return printer.Str();
}

TiXmlElement* ContentEditorTab::submitXml(const std::string& editbox, TiXmlDocument& document)
{
    TiXmlDocument parsed;
    // Tabs count as one column, as the caret does.
    parsed.SetTabSize(1);
    parsed.Parse(getWindowText(editbox, "").c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (parsed.Error())
    {
        // TinyXML counts its rows and columns from 1.
        setCaretPosition(editbox, parsed.ErrorRow(), parsed.ErrorCol());
        showStatus("XML error in line " + std::to_string(parsed.ErrorRow()) + ", column " +
                   std::to_string(parsed.ErrorCol()) + ": " + parsed.ErrorDesc());
        return nullptr;
    }
    // A text of only a declaration or comments can parse without error and still have no root
    // element.
    const TiXmlElement* element = parsed.RootElement();
    if (element == nullptr)
    {
        setCaretPosition(editbox, 1, 1);
        showStatus("The XML holds no element");
        return nullptr;
    }
    // The old root goes only after the new text parsed and held an element, so a failed submit
    // leaves the document intact; pointers into the removed element are no longer valid.
    if (TiXmlElement* old = document.RootElement())
        document.RemoveChild(old);
    // InsertEndChild inserts a deep copy, so the result does not depend on the local parsed
    // document, which is destroyed on return.
    TiXmlNode* copy = document.InsertEndChild(*element);
    showStatus("");
    return copy == nullptr ? nullptr : copy->ToElement();
}

RenderInfoEditor* ContentEditorTab::renderInfoTab()
{
    ContentEditor* editor = ContentEditor::getSingletonPtr();
    return editor == nullptr ? nullptr
                             : dynamic_cast<RenderInfoEditor*>(editor->getComponent(ContentEditor::RENDER_INFO_EDITOR));
}

void ContentEditorTab::reportLoaded(const std::string& what)
{
    std::string text = "Loaded " + what + " into this game.";
    World* world = World::getWorld();
    // Only a host with a network adds the note; single play and a joined client get the plain
    // line.
    if (world != nullptr && world->isServer() && world->getNetwork() != nullptr)
        text += " Clients keep their own data: they see the change only as the game sends it to them.";
    showStatus(text);
}

bool ContentEditorTab::refusedOverNetwork()
{
    World* world = World::getWorld();
    // Any network, hosted or joined, refuses; without a world nothing is refused.
    if (world == nullptr || world->getNetwork() == nullptr)
        return false;
    showStatus(Gettext::translate("Not created: other players' copies of the game lack the editor's types.", "tools"));
    return true;
}

void ContentEditorTab::fillList(const std::string& combobox, const std::vector<std::string>& rows)
{
    auto* box = findWidget<CEGUI::Combobox>(combobox);
    if (box == nullptr)
        return;
    box->resetList();
    // The edit field is cleared along with the list, so no text from an earlier fill stays; each
    // item gets its row's index in rows.
    box->setText("");
    for (size_t i = 0; i < rows.size(); ++i)
        box->addItem(new ListItem(devtools::toGuiText(rows[i]), static_cast<unsigned int>(i)));
}

void ContentEditorTab::showStatus(const std::string& text)
{
    setWindowText(EditorWidget::STATUS, text);
    if (!text.empty())
        LOG_DEBUG("content editor: %s", text.c_str());
}
