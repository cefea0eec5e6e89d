/*
 * Tests the fixed object tab through its widgets, the printed XML in the FO_XML box, and the
 * record and registries behind them. Each test starts from TabTest, so game data is loaded and one
 * frame has already run. Changes made to widgets only reach the record and the printed XML after
 * frame(), and a submit or copy takes effect through a click followed by a frame. Shape edits map
 * width and depth to half extents, layers show by display name, copies keep the editor's own
 * subtype and render info, and creating an object without a preview only registers its data.
 */
#include "fixedobjecteditor.h"

#include "editortest.h"
#include "editorwidgets.h"
#include "objectfactory.h"
#include "renderinforegistry.h"

namespace
{
namespace W = EditorWidget;
using editortest::click;
using editortest::text;
using editortest::type;

using FixedObjectEditorTest = editortest::TabTest<FixedObjectEditor>;
} // namespace

TEST_F(FixedObjectEditorTest, TheFirstUpdatePrintsANormalCircleOfTheRadiusSpinnersValue)
{
    // The radius spinner starts at 1, and the circle box starts checked.
    EXPECT_EQ(text(W::FO_XML), "<Object subtype=\"EditorFixedObject\" layer=\"NORMAL\">\n"
                               "    <RenderInfo name=\"EditorRenderInfo\" />\n"
                               "    <Geometry shape=\"CIRCLE\" radius=\"1\" />\n"
                               "</Object>\n");
    EXPECT_TRUE(ContentEditorTab::getCheckboxState(W::FO_CIRCLE));
    EXPECT_FALSE(ContentEditorTab::getCheckboxState(W::FO_RECTANGLE));
}

TEST_F(FixedObjectEditorTest, WidthAndDepthAreTwiceTheHalfExtentsAndSurviveASubmit)
{
    ContentEditorTab::setCheckboxState(W::FO_RECTANGLE, true);
    ContentEditorTab::setSpinnerValue(W::FO_WIDTH, 3);
    ContentEditorTab::setSpinnerValue(W::FO_DEPTH, 2);
    frame();
    // Width 3 and depth 2 become half extents of 1.5 and 1, and print as such.
    EXPECT_FLOAT_EQ(m_tab->getRecord().m_shape.m_extent.m_x, 1.5f);
    EXPECT_FLOAT_EQ(m_tab->getRecord().m_shape.m_extent.m_y, 1.0f);
    const std::string printed = text(W::FO_XML);
    EXPECT_NE(printed.find("<Geometry shape=\"RECT\" extent_x=\"1.5\" extent_y=\"1\" />"), std::string::npos)
        << printed;

    // Other values in the widgets, then the printed text submitted: the widgets show it again.
    ContentEditorTab::setSpinnerValue(W::FO_WIDTH, 7);
    // Checking the circle unchecks the rectangle, so the submit below must bring the rectangle
    // back.
    ContentEditorTab::setCheckboxState(W::FO_CIRCLE, true);
    frame();
    type(W::FO_XML, printed);
    click(W::FO_SUBMIT);
    frame();
    // The widgets are rebuilt from the submitted text: extents of 1.5 and 1 show again as width 3
    // and depth 2.
    EXPECT_DOUBLE_EQ(ContentEditorTab::getSpinnerValue(W::FO_WIDTH, 0), 3);
    EXPECT_DOUBLE_EQ(ContentEditorTab::getSpinnerValue(W::FO_DEPTH, 0), 2);
    EXPECT_TRUE(ContentEditorTab::getCheckboxState(W::FO_RECTANGLE));
    ASSERT_NE(ObjectFactory::getFixedObjectData(FixedObjectEditor::SUBTYPE), nullptr);
    EXPECT_EQ(ObjectFactory::getFixedObjectData(FixedObjectEditor::SUBTYPE)->m_shape.m_type, Shape::RECT);
}

TEST_F(FixedObjectEditorTest, TheLayerShowsByItsNameAndStaysThroughAnEditOfTheShape)
{
    struct Case
    {
        const char* xml;
        short layer;
        const char* name;
    };
    // Each case pairs a layer word from the XML with its layer constant and its display name.
    for (const Case& c : {Case{"NOCOLLISION", GameObject::LAYER_NOCOLLISION, "NoCollision"},
                          Case{"BASE", GameObject::LAYER_BASE, "Base"}, Case{"AIR", GameObject::LAYER_AIR, "Air"}})
    {
        type(W::FO_XML, std::string("<Object subtype=\"EditorFixedObject\" layer=\"") + c.xml +
                            "\"><Geometry shape=\"CIRCLE\" radius=\"2\"/></Object>");
        click(W::FO_SUBMIT);
        frame();
        EXPECT_EQ(text(W::FO_LAYER), c.name);
        // Editing only the radius must keep the layer that the submit set.
        ContentEditorTab::setSpinnerValue(W::FO_RADIUS, 2.5);
        frame();
        EXPECT_EQ(m_tab->getRecord().m_layer, c.layer) << c.xml;
        EXPECT_FLOAT_EQ(m_tab->getRecord().m_shape.m_radius, 2.5f);
    }
    EXPECT_EQ(FixedObjectEditor::layerOfName("Normal"), GameObject::LAYER_NORMAL);
    // An empty name falls back to the normal layer, as "Normal" does.
    EXPECT_EQ(FixedObjectEditor::layerOfName(""), GameObject::LAYER_NORMAL);
}

TEST_F(FixedObjectEditorTest, ACopiedTypeKeepsTheDocumentsSubtypeAndLook)
{
    // Copying the chest takes its layer and geometry but keeps the subtype EditorFixedObject and
    // the render info EditorRenderInfo. The width spinner shows twice the half extent 0.5, which
    // is 1.
    editortest::choose(W::FO_COPY_BOX, "chest");
    click(W::FO_COPY_BUTTON);
    frame();
    EXPECT_EQ(text(W::FO_XML), "<Object subtype=\"EditorFixedObject\" layer=\"BASE\">\n"
                               "    <RenderInfo name=\"EditorRenderInfo\" />\n"
                               "    <Geometry shape=\"RECT\" extent_x=\"0.5\" extent_y=\"0.35\" />\n"
                               "</Object>\n");
    EXPECT_TRUE(ContentEditorTab::getCheckboxState(W::FO_RECTANGLE));
    EXPECT_DOUBLE_EQ(ContentEditorTab::getSpinnerValue(W::FO_WIDTH, 0), 1.0);
    EXPECT_EQ(text(W::FO_LAYER), "Base");
}

TEST_F(FixedObjectEditorTest, WithoutAPreviewAutodetectChangesNothingAndWithoutAGameCreateNeedsALookAndOnlyRegisters)
{
    // With no preview, neither detect button changes the spinners from their starting values, and
    // each leaves a status message instead.
    click(W::FO_DETECT_RECT);
    click(W::FO_DETECT_CIRCLE);
    frame();
    EXPECT_DOUBLE_EQ(ContentEditorTab::getSpinnerValue(W::FO_RADIUS, 0), 1.0);
    EXPECT_DOUBLE_EQ(ContentEditorTab::getSpinnerValue(W::FO_WIDTH, 0), 2.0);
    EXPECT_FALSE(text(W::STATUS).empty());

    // Without a mesh in the render info tab and without a copied type there is no look: nothing is made.
    click(W::FO_CREATE);
    EXPECT_EQ(ObjectFactory::getFixedObjectData(FixedObjectEditor::SUBTYPE), nullptr);
    // rfind with position 0 checks that the status starts with "No look".
    EXPECT_EQ(text(W::STATUS).rfind("No look", 0), 0u) << text(W::STATUS);

    // A mesh chosen in the render info tab gives the object a look, so the next create registers
    // its data.
    editortest::choose(W::RI_MESH_SELECTOR, "tree.mesh");
    frame();
    click(W::FO_CREATE);
    // Without a running game no object is placed, so the created list stays empty.
    EXPECT_TRUE(m_tab->getCreatedObjects().empty());
    ASSERT_NE(ObjectFactory::getFixedObjectData(FixedObjectEditor::SUBTYPE), nullptr);
    // The look is registered under a numbered name, EditorRenderInfo_1, while the document keeps
    // the unnumbered name.
    EXPECT_NE(RenderInfoRegistry::getRenderInfo("EditorRenderInfo_1"), nullptr);
    // The document still names the live render info.
    EXPECT_NE(ContentEditorTab::printXml(m_tab->getDocument()).find("<RenderInfo name=\"EditorRenderInfo\" />"),
              std::string::npos);
}
