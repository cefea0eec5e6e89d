#include "guienvironment.h"

#include "numberspinner.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>
#include <gtest/gtest.h>

namespace
{
/// CEGUI on the NullRenderer with the stock look, the game's layouts and tooltip type.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        CEGUI::NullRenderer& renderer = CEGUI::NullRenderer::bootstrapSystem();
        const CEGUI::Sizef size(TEST_DISPLAY_WIDTH, TEST_DISPLAY_HEIGHT);
        renderer.setDisplaySize(size);
        const CEGUI::Rectf area(CEGUI::Vector2f(0, 0), size);
        renderer.getDefaultRenderTarget().setArea(area);
        // The cursor keeps the area it had before the display got its size.
        CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().setConstraintArea(&area);
        auto* provider =
            static_cast<CEGUI::DefaultResourceProvider*>(CEGUI::System::getSingleton().getResourceProvider());
        for (const char* group : {"schemes", "imagesets", "fonts", "looknfeel"})
            provider->setResourceGroupDirectory(group, std::string(CEGUI_DATADIR) + "/" + group);
        provider->setResourceGroupDirectory("layouts", VELMORA_GUI "/layouts");
        provider->setResourceGroupDirectory("velmora_looknfeel", VELMORA_GUI "/looknfeel");
        CEGUI::Scheme::setDefaultResourceGroup("schemes");
        CEGUI::ImageManager::setImagesetDefaultResourceGroup("imagesets");
        CEGUI::Font::setDefaultResourceGroup("fonts");
        CEGUI::WidgetLookManager::setDefaultResourceGroup("looknfeel");
        CEGUI::WindowManager::setDefaultResourceGroup("layouts");
        CEGUI::SchemeManager::getSingleton().createFromFile("TaharezLook.scheme");
        for (const char* image :
             {"Misc/QuestionDialog", "MainMenu/SPBtnNormal", "MainMenu/SPBtnHover", "MainMenu/SPBtnPushed"})
            CEGUI::ImageManager::getSingleton().create("BasicImage", image);
        // The game's own tooltip window type, registered as the application does.
        CEGUI::WidgetLookManager::getSingleton().parseLookNFeelSpecificationFromFile("Velmora.looknfeel",
                                                                                     "velmora_looknfeel");
        CEGUI::WindowFactoryManager::getSingleton().addFalagardWindowMapping(
            "VelmoraTooltip", "DefaultWindow", "TaharezLook/CustomTooltip", "Core/Default");
        NumberSpinner::registerType();
        CEGUI::FontManager::getSingleton().createFromFile(TEST_FONT ".font");
    }

    void TearDown() override { CEGUI::NullRenderer::destroySystem(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
