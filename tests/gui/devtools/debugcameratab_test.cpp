#include "debugcameratab.h"

#include "devtoolstest.h"

using namespace devtoolstest;

namespace
{
/// The camera tab without a scene: it steers, but has no camera to render.
class DebugCameraTabTest : public DevToolsTest
{
protected:
    void SetUp() override
    {
        DevToolsTest::SetUp();
        m_tab = static_cast<DebugCameraTab*>(CEGUI::WindowManager::getSingleton().createWindow(
            devtools::DebugWindowTypeName::DEBUG_CAMERA, "DebugCamera"));
    }

    void button(const CEGUI::String& event, CEGUI::MouseButton which)
    {
        CEGUI::MouseEventArgs args(m_tab);
        args.button = which;
        if (event == CEGUI::Window::EventMouseButtonDown)
            m_tab->onMouseDown(args);
        else
            m_tab->onMouseUp(args);
    }

    DebugCameraTab* m_tab = nullptr;
};
} // namespace

TEST_F(DebugCameraTabTest, LeftDragsTurnRightDragsMoveAlongTheView)
{
    EXPECT_EQ(text(m_tab), "Camera");
    button(CEGUI::Window::EventMouseButtonDown, CEGUI::LeftButton);
    m_tab->steer(100, 0);
    EXPECT_TRUE(m_tab->getOrientation().equals(Ogre::Quaternion(Ogre::Radian(0.5f), Ogre::Vector3::UNIT_Y),
                                               Ogre::Radian(0.001f)));
    // Both buttons held: only the turning applies.
    button(CEGUI::Window::EventMouseButtonDown, CEGUI::RightButton);
    m_tab->steer(0, 0);
    EXPECT_EQ(m_tab->getPosition(), Ogre::Vector3::ZERO);
    // Leaving the picture releases no button; a release over it does.
    button(CEGUI::Window::EventMouseLeavesArea, CEGUI::NoButton);
    EXPECT_TRUE(m_tab->isTurning());
    button(CEGUI::Window::EventMouseButtonUp, CEGUI::LeftButton);
    EXPECT_FALSE(m_tab->isTurning());

    // Down by 10 pixels: 50 units backwards along the view.
    const Ogre::Vector3 back = m_tab->getOrientation() * Ogre::Vector3::UNIT_Z;
    m_tab->steer(0, 10);
    EXPECT_TRUE(m_tab->getPosition().positionEquals(back * 50.0f, 0.001f));
    button(CEGUI::Window::EventMouseButtonUp, CEGUI::RightButton);
    m_tab->steer(0, 10);
    EXPECT_TRUE(m_tab->getPosition().positionEquals(back * 50.0f, 0.001f));
}
