/*
 * Drives the render info editor tab through its widgets and checks the render info it builds and
 * the XML it prints. It also tests the static helpers that the tab uses: bone strings, mesh base
 * names, bone lists and the preview camera. Widget changes reach the render info after frame(), so
 * checks made after an edit come after a frame. buildKnight gives several tests their starting
 * point. The framing test calls framePreview directly and needs no tab.
 */
#include "renderinfoeditor.h"

#include "editortest.h"
#include "editorwidgets.h"
#include "renderinforegistry.h"

#include <tinyxml.h>

#include <cmath>

namespace
{
namespace W = EditorWidget;
using editortest::choose;
using editortest::click;
using editortest::text;
using editortest::type;

// Adds to the tab fixture a knight setup and a lookup of the edited render info's objects by name.
class RenderInfoEditorTest : public editortest::TabTest<RenderInfoEditor>
{
protected:
    /// The knight with a sword in the right hand: the humanoid as main mesh, the sword
    /// added as a sub-object and hung at the hand bone.
    void buildKnight()
    {
        choose(W::RI_MESH_SELECTOR, "humanoid.mesh");
        choose(W::RI_SUBMESH_SELECTOR, "sword.mesh");
        click(W::RI_ADD_SUBMESH);
        frame();
        // The attach lists only count while this box is ticked; unticked, the sword hangs on no
        // bone.
        ContentEditorTab::setCheckboxState(W::RI_ATTACH_CHECKBOX, true);
        // Choosing mainmesh makes the bone string the plain bone name, with no object prefix.
        choose(W::RI_ATTACH_SELECTOR, "mainmesh");
        choose(W::RI_BONE_SELECTOR, "itemRightHand");
        frame();
    }

    const MovableObjectInfo* object(const std::string& name)
    {
        // getObjectInfo is called on a non-const RenderInfo, so the tab's const reference is cast;
        // the pointer is returned as const, so callers only read it.
        return const_cast<RenderInfo&>(m_tab->getRenderInfo()).getObjectInfo(name);
    }
};
} // namespace

TEST_F(RenderInfoEditorTest, TheKnightWithASwordPrintsWithFourBlanksPerLevel)
{
    buildKnight();
    // Index 1 is the Y component, printed as the middle value of rotation="0 90 0".
    ContentEditorTab::setSpinnerValue(W::RI_ROTATE[1], 90);
    frame();
    // The main mesh prints without an objectname. The sub-object's attributes come in the order
    // objectname, source, bone, rotation.
    EXPECT_EQ(text(W::RI_XML), "<RenderInfo name=\"EditorRenderInfo\">\n"
                               "    <Entity source=\"humanoid.mesh\" />\n"
                               "    <Entity objectname=\"sword\" source=\"sword.mesh\" bone=\"itemRightHand\" "
                               "rotation=\"0 90 0\" />\n"
                               "</RenderInfo>\n");
}

TEST_F(RenderInfoEditorTest, TheMeshListsHoldTheMeshFilesInOrderAndTheBonesComeFromTheLoadedSkeleton)
{
    // Each name must sort strictly before the next, so the list is ordered and has no duplicates.
    auto* meshes = static_cast<CEGUI::Combobox*>(widgetregistry::get(W::RI_MESH_SELECTOR));
    ASSERT_GT(meshes->getItemCount(), 5u);
    for (size_t i = 1; i < meshes->getItemCount(); ++i)
        EXPECT_LT(meshes->getListboxItemFromIndex(i - 1)->getText(), meshes->getListboxItemFromIndex(i)->getText());
    // The sub-mesh selector offers the same number of files.
    EXPECT_EQ(meshes->getItemCount(),
              static_cast<CEGUI::Combobox*>(widgetregistry::get(W::RI_SUBMESH_SELECTOR))->getItemCount());

    // The humanoid's bones come back sorted and include the hand bone. The sword has no skeleton
    // and yields an empty list.
    const std::vector<std::string> bones = RenderInfoEditor::boneNames("humanoid.mesh");
    EXPECT_TRUE(std::is_sorted(bones.begin(), bones.end()));
    EXPECT_NE(std::find(bones.begin(), bones.end(), "itemRightHand"), bones.end());
    EXPECT_TRUE(RenderInfoEditor::boneNames("sword.mesh").empty());

    // A file that is no mesh is reported in the status line and has no bones.
    EXPECT_TRUE(RenderInfoEditor::boneNames("humanoid.skeleton").empty());
    // The message names the file that failed.
    EXPECT_NE(text(W::STATUS).find("humanoid.skeleton"), std::string::npos) << text(W::STATUS);
}

TEST_F(RenderInfoEditorTest, ABoneStringIsEmptyABoneOfTheMainMeshOrAnObjectAndABone)
{
    struct Case
    {
        bool attached;
        const char* attachTo;
        const char* bone;
        const char* string;
    };
    // Traced: mainmesh gives the bare bone, "hand_r"; another object gives "object:bone",
    // "shield:grip"; an empty bone gives "" even with an object; an empty object gives the bare
    // bone; an unattached object gives "" whatever the lists hold.
    for (const Case& c :
         {Case{true, "mainmesh", "hand_r", "hand_r"}, Case{true, "shield", "grip", "shield:grip"},
          Case{true, "shield", "", ""}, Case{true, "", "grip", "grip"}, Case{false, "shield", "grip", ""}})
        EXPECT_EQ(RenderInfoEditor::makeBoneString(c.attached, c.attachTo, c.bone), c.string)
            << c.attachTo << " " << c.bone;

    struct Split
    {
        const char* string;
        const char* attachTo;
        const char* bone;
    };
    // A string without a colon belongs to mainmesh; "" clears both names; a trailing colon keeps
    // the object and leaves the bone empty.
    for (const Split& s : {Split{"shield:grip", "shield", "grip"}, Split{"grip", "mainmesh", "grip"}, Split{"", "", ""},
                           Split{"shield:", "shield", ""}})
    {
        // Both outputs start as "x", so each case proves that every field is written.
        std::string attachTo = "x";
        std::string bone = "x";
        RenderInfoEditor::splitBoneString(s.string, attachTo, bone);
        EXPECT_EQ(attachTo, s.attachTo) << s.string;
        EXPECT_EQ(bone, s.bone) << s.string;
    }
}

TEST_F(RenderInfoEditorTest, TheWidgetsMakeAndShowEachFormOfTheBoneString)
{
    buildKnight();
    EXPECT_EQ(object("sword")->bone, "itemRightHand");

    // A second figure as a sub-object, and the sword moved to its hand: "goblin:itemRightHand".
    choose(W::RI_SUBMESH_SELECTOR, "goblin.mesh");
    click(W::RI_ADD_SUBMESH);
    frame();
    choose(W::RI_EDIT_SELECTOR, "sword");
    choose(W::RI_ATTACH_SELECTOR, "goblin");
    choose(W::RI_BONE_SELECTOR, "itemRightHand");
    frame();
    EXPECT_EQ(object("sword")->bone, "goblin:itemRightHand");

    // Shown again after editing another object, its bone can still be told from the goblin's skeleton.
    choose(W::RI_EDIT_SELECTOR, "goblin");
    // The goblin hangs on no bone, so its checkbox is clear and its bone list shows nothing.
    EXPECT_FALSE(ContentEditorTab::getCheckboxState(W::RI_ATTACH_CHECKBOX));
    EXPECT_EQ(ContentEditorTab::getComboboxSelection(W::RI_BONE_SELECTOR, ""), "");
    // Switching back splits "goblin:itemRightHand" into the attach list and the bone list.
    choose(W::RI_EDIT_SELECTOR, "sword");
    EXPECT_TRUE(ContentEditorTab::getCheckboxState(W::RI_ATTACH_CHECKBOX));
    EXPECT_EQ(ContentEditorTab::getComboboxSelection(W::RI_ATTACH_SELECTOR, ""), "goblin");
    EXPECT_EQ(ContentEditorTab::getComboboxSelection(W::RI_BONE_SELECTOR, ""), "itemRightHand");
    // Editing an unrelated field rewrites the object from the widgets, and the combined bone
    // string must survive that.
    ContentEditorTab::setSpinnerValue(W::RI_SCALE, 2);
    frame();
    EXPECT_EQ(object("sword")->bone, "goblin:itemRightHand");
    EXPECT_EQ(object("sword")->scale, 2.0f);

    // Unticked, the object hangs on no bone, whatever the lists show.
    ContentEditorTab::setCheckboxState(W::RI_ATTACH_CHECKBOX, false);
    frame();
    EXPECT_EQ(object("sword")->bone, "");
    // An empty bone prints no bone attribute at all.
    EXPECT_EQ(text(W::RI_XML).find("bone="), std::string::npos) << text(W::RI_XML);
}

TEST_F(RenderInfoEditorTest, SubObjectsAreNamedAfterTheirFileAndReplacedUnderTheSameName)
{
    struct Case
    {
        const char* file;
        const char* name;
    };
    // The name is cut at the first dot, so "a.b.mesh" gives "a". A name without a dot stays whole,
    // and "" stays "".
    for (const Case& c : {Case{"sword.mesh", "sword"}, Case{"sword", "sword"}, Case{"a.b.mesh", "a"}, Case{"", ""}})
        EXPECT_EQ(RenderInfoEditor::meshBaseName(c.file), c.name) << c.file;

    choose(W::RI_SUBMESH_SELECTOR, "sword.mesh");
    // Choosing a file fills the name box with its base name.
    EXPECT_EQ(text(W::RI_SUBMESH_NAME), "sword");
    click(W::RI_ADD_SUBMESH);
    // Offset X of 0.5 marks the object, so the test can tell whether a later add keeps its fields.
    ContentEditorTab::setSpinnerValue(W::RI_OFFSET[0], 0.5);
    frame();
    choose(W::RI_SUBMESH_SELECTOR, "shield.mesh");
    // Adding shield.mesh under the taken name "sword" replaces that object's source but keeps its
    // offset of 0.5, so only one object remains.
    type(W::RI_SUBMESH_NAME, "sword");
    click(W::RI_ADD_SUBMESH);
    frame();
    ASSERT_EQ(m_tab->getRenderInfo().getObjects().size(), 1u);
    EXPECT_EQ(object("sword")->source, "shield.mesh");
    EXPECT_EQ(object("sword")->position.x, 0.5f);

    // Deleting the current object leaves none, and the element then prints as self-closing.
    click(W::RI_DELETE_SUBMESH);
    frame();
    EXPECT_TRUE(m_tab->getRenderInfo().getObjects().empty());
    EXPECT_EQ(text(W::RI_XML), "<RenderInfo name=\"EditorRenderInfo\" />\n");
}

TEST_F(RenderInfoEditorTest, SubmittedXmlReplacesTheRenderInfoAndKeepsItsActionsThroughLaterEdits)
{
    const std::string xml =
        "<RenderInfo name=\"EditorRenderInfo\">\n"
        "    <Entity source=\"humanoid.mesh\" />\n"
        "    <Entity objectname=\"sword\" source=\"sword.mesh\" bone=\"itemRightHand\" />\n"
        "    <Action name=\"attack\"><Animation name=\"attack\" objectname=\"mainmesh\"/></Action>\n"
        "</RenderInfo>\n";
    type(W::RI_XML, xml);
    click(W::RI_SUBMIT);
    frame();
    ASSERT_EQ(m_tab->getRenderInfo().getObjects().size(), 2u);
    // The action is parsed into the render info, though no widget edits actions.
    EXPECT_EQ(m_tab->getRenderInfo().getActions().count("attack"), 1u);
    // The submitted text stays as typed, and the widgets show the submitted objects.
    EXPECT_EQ(text(W::RI_XML), xml);
    auto* edit = static_cast<CEGUI::Combobox*>(widgetregistry::get(W::RI_EDIT_SELECTOR));
    // The edit list holds both submitted objects: the main mesh and the sword.
    EXPECT_EQ(edit->getItemCount(), 2u);

    choose(W::RI_EDIT_SELECTOR, "sword");
    EXPECT_TRUE(ContentEditorTab::getCheckboxState(W::RI_ATTACH_CHECKBOX));
    // A widget edit reprints the XML from the render info; the new position shows, and the
    // submitted action must survive the reprint.
    ContentEditorTab::setSpinnerValue(W::RI_OFFSET[1], 0.25);
    frame();
    EXPECT_NE(text(W::RI_XML).find("position=\"0 0.25 0\""), std::string::npos) << text(W::RI_XML);
    EXPECT_NE(text(W::RI_XML).find("<Action name=\"attack\">"), std::string::npos) << text(W::RI_XML);
}

TEST_F(RenderInfoEditorTest, TextWithoutAnElementChangesNothing)
{
    choose(W::RI_MESH_SELECTOR, "humanoid.mesh");
    frame();
    const std::string printed = text(W::RI_XML);
    // A declaration and a comment make no root element. The submit must keep the one object and
    // the printed document unchanged, and put a message in the status.
    type(W::RI_XML, "<?xml version=\"1.0\"?>\n<!-- all gone -->\n");
    click(W::RI_SUBMIT);
    frame();
    ASSERT_EQ(m_tab->getRenderInfo().getObjects().size(), 1u);
    EXPECT_EQ(ContentEditorTab::printXml(m_tab->getDocument()), printed);
    EXPECT_EQ(static_cast<CEGUI::MultiLineEditbox*>(widgetregistry::get(W::RI_XML))->getCaretIndex(), 0u);
    EXPECT_FALSE(text(W::STATUS).empty());
}

TEST_F(RenderInfoEditorTest, SnapshotsAreNumberedFromOneAndFrozen)
{
    choose(W::RI_MESH_SELECTOR, "humanoid.mesh");
    frame();
    // Each call takes the next number, starting from 1.
    for (const char* name : {"EditorRenderInfo_1", "EditorRenderInfo_2", "EditorRenderInfo_3"})
        EXPECT_EQ(m_tab->snapshotRenderInfo(), name);
    // Changing the main mesh after the snapshots must leave them unchanged, so snapshot 1 still
    // shows humanoid.mesh.
    choose(W::RI_MESH_SELECTOR, "goblin.mesh");
    frame();
    RenderInfo* first = RenderInfoRegistry::getRenderInfo("EditorRenderInfo_1");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getObjects().size(), 1u);
    EXPECT_EQ(first->getObjects()[0].source, "humanoid.mesh");
}

TEST(RenderInfoEditorFraming, TheCameraLooksAtTheFrontOfTheBoxFromItsLargerSide)
{
    struct Case
    {
        Ogre::Vector3 minimum;
        Ogre::Vector3 maximum;
        Ogre::Vector3 eye;
        Ogre::Vector3 target;
    };
    // First box: the target (1, 1, 0) is the middle of its +X face. The eye is 2 * sqrt(2) further
    // along X, using the larger side of 2. The reversed box runs the same formula with sides of
    // -2000, which puts the eye at -1000 - 2000 * sqrt(2).
    const float root2 = std::sqrt(2.0f);
    // An object 2 wide, 2 high and 1 deep; and the untouched box of a preview without meshes.
    for (const Case& c : {Case{{-1, 0, -0.5f}, {1, 2, 0.5f}, {1 + 2 * root2, 1, 0}, {1, 1, 0}},
                          Case{{1000, 1000, 1000}, {-1000, -1000, -1000}, {-1000 - 2000 * root2, 0, 0}, {-1000, 0, 0}}})
    {
        Ogre::Vector3 eye;
        Ogre::Vector3 target;
        RenderInfoEditor::framePreview(c.minimum, c.maximum, eye, target);
        EXPECT_TRUE(eye.positionEquals(c.eye, 1e-3f)) << eye;
        EXPECT_TRUE(target.positionEquals(c.target, 1e-3f)) << target;
    }
}
