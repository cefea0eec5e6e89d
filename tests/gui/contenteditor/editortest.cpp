/*
 * Provides the shared setup for the content editor tests. A global gtest environment brings up
 * OGRE with no render system, using a default hardware buffer manager and the game's model
 * directory as a resource location in the default group, and removes it after all tests.
 * loadGameData registers a few fixed objects, a monster and two items by parsing XML through the
 * game's loaders, and clearGameData empties those registries again. ContentEditorTest puts a
 * registered "GameScreen" sheet at the GUI root, then builds and initialises a ContentEditor with
 * the chosen visibility. Its teardown destroys the editor before the widgets.
 */
#include "editortest.h"

#include "itemfactory.h"
#include "itemloader.h"
#include "objectfactory.h"
#include "objectloader.h"
#include "renderinforegistry.h"

#include "../windows/guiteardown.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMeshManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSkeletonManager.h>
#include <tinyxml.h>

namespace
{
/// OGRE without a render system, with the game's models.
class HeadlessOgre : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_logs = new Ogre::LogManager();
        // Makes this the default log, with debugger output off and file output suppressed.
        m_logs->createLog("contenteditor_tests.ogre.log", true, false, true);
        m_root = new Ogre::Root("", "", "");
        // With no render system, this buffer manager supplies the hardware buffers that mesh
        // loading needs.
        m_buffers = new Ogre::DefaultHardwareBufferManager();
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(VELMORA_SHARE_DIR "/resources/models", "FileSystem", Ogre::RGN_DEFAULT);
        groups.initialiseAllResourceGroups();
    }

    void TearDown() override
    {
        // Unloads meshes and skeletons while the buffer manager still exists. The managers are
        // then deleted in the reverse order of their creation.
        Ogre::MeshManager::getSingleton().removeAll();
        Ogre::SkeletonManager::getSingleton().removeAll();
        delete m_buffers;
        delete m_root;
        delete m_logs;
    }

private:
    Ogre::LogManager* m_logs = nullptr;
    Ogre::Root* m_root = nullptr;
    Ogre::DefaultHardwareBufferManager* m_buffers = nullptr;
};

// Registered during static initialisation, so OGRE is up before any test runs; gtest owns the
// environment object.
const auto* const ogre = ::testing::AddGlobalTestEnvironment(new HeadlessOgre);
} // namespace

namespace editortest
{
void loadGameData()
{
    TiXmlDocument objects;
    objects.Parse("<Objects>"
                  "<Object subtype=\"tree\" layer=\"NORMAL\"><RenderInfo name=\"tree\"/>"
                  "<Geometry shape=\"CIRCLE\" radius=\"0.6\"/></Object>"
                  "<Object subtype=\"chest\" layer=\"BASE\"><RenderInfo name=\"chest\"/>"
                  "<Geometry shape=\"RECT\" extent_x=\"0.5\" extent_y=\"0.35\"/></Object>"
                  "</Objects>");
    ObjectLoader::loadObject(&objects, false);
    TiXmlDocument monsters;
    monsters.Parse("<Monsters><Monster subtype=\"goblin\" name=\"Goblin\" race=\"goblin\" fraction=\"MONSTER\">"
                   "<RenderInfo name=\"goblin\"/><BasicAttributes max_health=\"60\" armor=\"5\"/>"
                   "<Geometry radius=\"0.4\"/></Monster></Monsters>");
    ObjectLoader::loadMonster(&monsters, false);
    TiXmlDocument items;
    items.Parse("<Items>"
                "<Item type=\"weapon\" subtype=\"short_sword\" name=\"Short sword\" size=\"medium\">"
                "<RenderInfo name=\"sword\"/><Image image=\"Items/short_sword\"/>"
                "<Attribute price=\"60\" min_enchant=\"5\" max_enchant=\"30\"/>"
                "<WeaponAttribute weapon_type=\"OneHand\" damage_min_physical=\"4\" damage_max_physical=\"8\"/>"
                "</Item>"
                "<Item type=\"potion\" subtype=\"heal_1\" name=\"Small potion\" size=\"small\">"
                "<RenderInfo name=\"potion\"/><Image image=\"Items/heal_1\"/><Attribute price=\"10\"/>"
                "<UseupEffect dhealth=\"50\"/></Item>"
                "</Items>");
    // Items are loaded one element at a time, while objects and monsters go through loaders that
    // take the whole document.
    for (TiXmlElement* item = items.RootElement()->FirstChildElement("Item"); item != nullptr;
         item = item->NextSiblingElement("Item"))
        ItemLoader::loadItem(item);
}

void clearGameData()
{
    ObjectFactory::cleanup();
    ItemFactory::cleanup();
    RenderInfoRegistry::clearRenderInfos();
    RenderInfoRegistry::clearGraphicMappings();
}

void ContentEditorTest::SetUp()
{
    CEGUI::Window* sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GameScreen");
    widgetregistry::add(sheet);
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(sheet);
    // The editor is created after the sheet is the root, so that init can attach its windows to
    // it.
    m_editor = std::make_unique<ContentEditor>();
    m_editor->init(m_visible);
    // Guards every test against an editor that ignores the requested visibility.
    ASSERT_EQ(m_editor->isVisible(), m_visible);
}

void ContentEditorTest::TearDown()
{
    // The editor goes first, while the widgets it was built on still exist.
    m_editor.reset();
    destroyAllWidgets();
}
} // namespace editortest
