#ifndef VELMORA_CONTENTEDITORTAB_H
#define VELMORA_CONTENTEDITORTAB_H

#include <CEGUI/ForwardRefs.h>
#include <OgrePrerequisites.h>

#include <string>
#include <vector>

class RenderInfoEditor;
class TiXmlDocument;
class TiXmlElement;

/// A tab of the content editor. The editor calls init once, after its layout exists,
/// and update every frame, shown or hidden. A tab's handlers only set flags; update
/// acts on them in this order: the choice lists are refilled, a record changed by the
/// widgets is written into the tab's XML document and printed into its edit box, and a
/// record replaced by submitted XML is shown in the widgets (with the updating guard set,
/// so that the change events of those writes do not write back).
///
/// The shared operations find widgets by name in the widget registry; a name that is
/// not there leaves the widget alone and reads as the default. Texts are UTF-8.
class ContentEditorTab
{
public:
    virtual ~ContentEditorTab() = default;
    ContentEditorTab(const ContentEditorTab&) = delete;
    ContentEditorTab& operator=(const ContentEditorTab&) = delete;

    /// Builds the tab: subscriptions, lists, the XML document.
    virtual void init(CEGUI::Window* frame) = 0;
    virtual void update() = 0;

    /// The tables behind the tab's choice lists changed: they are refilled at the next update.
    void markListsDirty() { m_reloadLists = true; }
    bool areListsDirty() const { return m_reloadLists; }

    /// Sets the text when it differs.
    static void setWindowText(const std::string& widget, const std::string& text);
    static std::string getWindowText(const std::string& widget, const std::string& fallback);
    /// Sets the value when it differs, so that an unchanged value fires no event.
    static void setSpinnerValue(const std::string& spinner, double value);
    static double getSpinnerValue(const std::string& spinner, double fallback);
    static void setCheckboxState(const std::string& checkbox, bool selected);
    /// False when there is no such check box.
    static bool getCheckboxState(const std::string& checkbox);
    /// The text of the combo box's edit field; its list's selection stays.
    static void setComboboxText(const std::string& combobox, const std::string& text);
    /// The text of the selected list item, or the fallback.
    static std::string getComboboxSelection(const std::string& combobox, const std::string& fallback);
    /// Puts the caret of a multi-line edit box on the row and column (both from 1),
    /// scrolls it into view and focuses the box. A column past its row's end goes to the
    /// start of the next row, a place past the text to its end.
    static void setCaretPosition(const std::string& editbox, int row, int column);
    /// The caret index setCaretPosition picks in a text (characters, rows and columns from 1).
    static size_t caretIndex(const std::u32string& text, int row, int column);

    /// Widens the box by the mesh bounds of the entities below the node, children
    /// first. Only the two corners of each mesh box are transformed by the full
    /// transform of the entity's node; other attached objects do not count.
    static void getBoundingBox(Ogre::SceneNode* node, Ogre::Vector3& minimum, Ogre::Vector3& maximum, int depth);

    /// The document printed with four blanks per level and "\n" line ends.
    static std::string printXml(const TiXmlDocument& document);
    /// Parses the edit box's text and, when it holds an element, puts a copy of that
    /// element in place of the document's first one and returns it. A text that does
    /// not parse, or holds no element, changes nothing: the caret goes to the fault
    /// (row 1, column 1 for a missing element), the status line says what is wrong, and
    /// the result is null.
    static TiXmlElement* submitXml(const std::string& editbox, TiXmlDocument& document);
    /// The content editor's render info tab, or null without an editor.
    static RenderInfoEditor* renderInfoTab();
    /// The editor's status line.
    static void showStatus(const std::string& text);
    /// Says in the status line that a type was loaded into the running game; on a host,
    /// also that the clients see the change only as the game sends it to them.
    static void reportLoaded(const std::string& what);
    /// True in a game over the network (hosted or joined), after saying why in the status line:
    /// the other players' programs do not know the editor's types, so nothing is made of them.
    /// A player who joined later would get them with the region as well.
    static bool refusedOverNetwork();
    /// Empties the combo box's list and fills it with the rows, in their order.
    static void fillList(const std::string& combobox, const std::vector<std::string>& rows);

protected:
    ContentEditorTab() = default;

    /// Set while the tab writes into its own widgets; its handlers then do nothing.
    bool m_updating = false;
    bool m_reloadLists = false;
    /// The record changed: the next update prints it into the XML.
    bool m_widgetsChanged = false;
    /// The record was replaced: the next update shows it in the widgets.
    bool m_xmlSubmitted = false;
};

#endif
