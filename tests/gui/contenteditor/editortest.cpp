#include "editortest.h"

#include "../windows/guiteardown.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMeshManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSkeletonManager.h>

namespace
{
/// OGRE without a render system, with the game's models.
class HeadlessOgre : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_logs = new Ogre::LogManager();
        m_logs->createLog("contenteditor_tests.ogre.log", true, false, true);
        m_root = new Ogre::Root("", "", "");
        m_buffers = new Ogre::DefaultHardwareBufferManager();
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(VELMORA_SHARE_DIR "/resources/models", "FileSystem", Ogre::RGN_DEFAULT);
        groups.initialiseAllResourceGroups();
    }

    void TearDown() override
    {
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

const auto* const ogre = ::testing::AddGlobalTestEnvironment(new HeadlessOgre);
} // namespace

namespace editortest
{
void ContentEditorTest::SetUp()
{
    CEGUI::Window* sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GameScreen");
    widgetregistry::add(sheet);
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(sheet);
    m_editor = std::make_unique<ContentEditor>();
    m_editor->init(m_visible);
    ASSERT_EQ(m_editor->isVisible(), m_visible);
}

void ContentEditorTest::TearDown()
{
    m_editor.reset();
    destroyAllWidgets();
}
} // namespace editortest
