/*
 * Tests ContentEditorTab's static helpers, which find widgets by name and read or write their
 * text, caret, spinner value, combobox selection and checkbox state, plus its XML submit and print
 * and its bounding box over scene nodes. The fixture builds its own root sheet holding one widget
 * of each kind under fixed names and registers it with widgetregistry, so every helper call by
 * name resolves to those widgets. Reads of a widget that does not exist return the default the
 * caller passes. The final test needs only the headless OGRE root that the test environment sets
 * up.
 */
#include "contenteditortab.h"

#include "editortest.h"
#include "listitem.h"

#include "../windows/guiteardown.h"

#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <tinyxml.h>

namespace
{
using editortest::text;

/// Widgets of each kind the shared operations work on, on a sheet of their own.
class TabOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each run builds a fresh sheet that replaces the context's root window; TearDown destroys
        // all widgets, so the fixed names can be created again by the next test.
        CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
        m_sheet = manager.createWindow("DefaultWindow", "TabOperationsSheet");
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(m_sheet);
        for (const auto& [type, name] : {std::pair{"TaharezLook/MultiLineEditbox", "TestXmlBox"},
                                         {"TaharezLook/Spinner", "TestSpinner"},
                                         {"TaharezLook/Combobox", "TestCombobox"},
                                         {"TaharezLook/Editbox", "TestEditbox"},
                                         {"TaharezLook/Checkbox", "TestCheckbox"}})
        {
            // The names are the ones the tests pass to ContentEditorTab, which looks widgets up by
            // name rather than by pointer.
            CEGUI::Window* widget = manager.createWindow(type, name);
            widget->setSize(CEGUI::USize(CEGUI::UDim(0, 300), CEGUI::UDim(0, 100)));
            m_sheet->addChild(widget);
        }
        // Registering the sheet makes its children reachable through widgetregistry::get, which
        // both the helpers and the tests use.
        widgetregistry::add(m_sheet);
    }

    void TearDown() override { destroyAllWidgets(); }

    CEGUI::Window* m_sheet = nullptr;
};

// Writes the text, moves the caret by row and column (both counted from 1), and returns the
// caret's character index.
size_t caretAfter(const std::string& content, int row, int column)
{
    ContentEditorTab::setWindowText("TestXmlBox", content);
    ContentEditorTab::setCaretPosition("TestXmlBox", row, column);
    return static_cast<CEGUI::MultiLineEditbox*>(widgetregistry::get("TestXmlBox"))->getCaretIndex();
}
} // namespace

// In "ab\ncd" the indices are a=0, b=1, break=2, c=3, d=4, and the length is 5. Row 2 column 2 is
// d at 4. Row 1 column 9 lies past the row and moves to the start of row 2, at 3. Row 7 lies past
// the last row and moves to the end, at 5.
TEST_F(TabOperationsTest, TheCaretGoesToTheRowAndColumnOrToTheNextRowOrTheEnd)
{
    struct Case
    {
        int row;
        int column;
        size_t index;
    };
    // Two rows of two characters: "ab", a line break, "cd".
    for (const Case& c : {Case{1, 1, 0}, Case{2, 2, 4}, Case{1, 9, 3}, Case{7, 1, 5}, Case{2, 1, 3}})
        EXPECT_EQ(caretAfter("ab\ncd", c.row, c.column), c.index) << c.row << ":" << c.column;
    // Columns count characters, not bytes.
    EXPECT_EQ(caretAfter("\xc3\xa4\xc3\xb6x\ny", 1, 3), 2u);
    // Setting the caret also activates the box.
    EXPECT_TRUE(widgetregistry::get("TestXmlBox")->isActive());
}

// The spinner starts at 2.5 before anyone subscribes, so setting the same value again must fire no
// EventValueChanged, while 7.25 must fire exactly one.
TEST_F(TabOperationsTest, ASpinnerSetToItsValueFiresNothingAndToAnotherOneEvent)
{
    auto* spinner = static_cast<CEGUI::Spinner*>(widgetregistry::get("TestSpinner"));
    // Sets a range that holds both test values, so neither is clamped.
    spinner->setMaximumValue(100);
    spinner->setCurrentValue(2.5);
    int events = 0;
    spinner->subscribeEvent(CEGUI::Spinner::EventValueChanged, CEGUI::Event::Subscriber(
                                                                   [&events](const CEGUI::EventArgs&)
                                                                   {
                                                                       ++events;
                                                                       return true;
                                                                   }));
    ContentEditorTab::setSpinnerValue("TestSpinner", 2.5);
    EXPECT_EQ(events, 0);
    ContentEditorTab::setSpinnerValue("TestSpinner", 7.25);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(ContentEditorTab::getSpinnerValue("TestSpinner", -1), 7.25);
    // A spinner that does not exist yields the given default.
    EXPECT_EQ(ContentEditorTab::getSpinnerValue("NoSuchSpinner", -1), -1);
}

// Before any item exists the selection read gives the default. Writing the text afterwards leaves
// the selected row "second" in place.
TEST_F(TabOperationsTest, AComboboxTextDoesNotChangeItsSelection)
{
    auto* box = static_cast<CEGUI::Combobox*>(widgetregistry::get("TestCombobox"));
    EXPECT_EQ(ContentEditorTab::getComboboxSelection("TestCombobox", "none"), "none");
    box->addItem(new ListItem("first", 0));
    box->addItem(new ListItem("second", 1));
    box->setItemSelectState(size_t(1), true);
    ContentEditorTab::setComboboxText("TestCombobox", "typed");
    EXPECT_EQ(text("TestCombobox"), "typed");
    EXPECT_EQ(ContentEditorTab::getComboboxSelection("TestCombobox", "none"), "second");
    EXPECT_EQ(ContentEditorTab::getComboboxSelection("NoSuchBox", "none"), "none");
}

TEST_F(TabOperationsTest, TextsAndCheckboxesReadBackAsWrittenAndMissingWidgetsGiveTheDefaults)
{
    // A UTF-8 text with multibyte characters must read back byte for byte, so the helpers convert
    // between UTF-8 and CEGUI's string type both ways.
    const std::string utf8 = "Schwert der K\xc3\xb6nigin \xe2\x80\x93 \xd0\x96";
    ContentEditorTab::setWindowText("TestEditbox", utf8);
    EXPECT_EQ(ContentEditorTab::getWindowText("TestEditbox", ""), utf8);
    EXPECT_EQ(ContentEditorTab::getWindowText("NoSuchBox", "default"), "default");
    ContentEditorTab::setCheckboxState("TestCheckbox", true);
    EXPECT_TRUE(ContentEditorTab::getCheckboxState("TestCheckbox"));
    // A checkbox that does not exist reads as unchecked.
    EXPECT_FALSE(ContentEditorTab::getCheckboxState("NoSuchCheckbox"));
}

// A failed submit returns nullptr, leaves the document as it was, and puts the caret on the error
// position, or at 0 when there is no position. In the first case row 3 starts at index 11 ("<A>\n"
// has 4 characters, "  <B/>\n" has 7), so column 5 is index 15.
TEST_F(TabOperationsTest, SubmittedXmlReplacesTheElementOnlyWhenItParsesAndHoldsOne)
{
    TiXmlDocument document;
    document.Parse("<Old a=\"1\"/>");
    struct Case
    {
        const char* xml;
        size_t caret;
    };
    // A syntax error in row 3, column 5 (the second "<"), an empty text and a text without an element.
    for (const Case& c :
         {Case{"<A>\n  <B/>\n <C <\n</A>", 15}, Case{"", 0}, Case{"<?xml version=\"1.0\"?>\n<!-- none -->", 0}})
    {
        ContentEditorTab::setWindowText("TestXmlBox", c.xml);
        EXPECT_EQ(ContentEditorTab::submitXml("TestXmlBox", document), nullptr) << c.xml;
        EXPECT_EQ(static_cast<CEGUI::MultiLineEditbox*>(widgetregistry::get("TestXmlBox"))->getCaretIndex(), c.caret)
            << c.xml;
        // The untouched document still prints its original single element.
        EXPECT_EQ(ContentEditorTab::printXml(document), "<Old a=\"1\" />\n") << c.xml;
    }

    ContentEditorTab::setWindowText("TestXmlBox", "<!-- first -->\n<New><Child/></New><Second/>");
    // With a leading comment and two elements, only the first element survives. It becomes the
    // root, and printXml indents nested elements by four spaces.
    TiXmlElement* element = ContentEditorTab::submitXml("TestXmlBox", document);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element, document.RootElement());
    EXPECT_EQ(ContentEditorTab::printXml(document), "<New>\n    <Child />\n</New>\n");
}

TEST(ContentEditorTabBounds, ANodeTreeWithoutEntitiesLeavesTheStartBox)
{
    Ogre::SceneManager* scene = Ogre::Root::getSingleton().createSceneManager();
    Ogre::SceneNode* top = scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(5, 6, 7));
    top->createChildSceneNode(Ogre::Vector3(1, 0, 0))->createChildSceneNode();
    // Updates the derived transforms of the nodes before the bounds are read.
    top->_update(true, true);
    Ogre::Vector3 minimum(1000, 1000, 1000);
    Ogre::Vector3 maximum(-1000, -1000, -1000);
    // None of the nodes carries an entity, so the start values must come back unchanged.
    ContentEditorTab::getBoundingBox(top, minimum, maximum, 1);
    EXPECT_EQ(minimum, Ogre::Vector3(1000, 1000, 1000));
    EXPECT_EQ(maximum, Ogre::Vector3(-1000, -1000, -1000));
    Ogre::Root::getSingleton().destroySceneManager(scene);
}
