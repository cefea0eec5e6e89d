#include "guienvironment.h"

#include "numberspinner.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/// "Imageset/Image" for every image of the game's imagesets but the scheme's own.
std::vector<std::string> gameImageNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VELMORA_GUI "/imagesets"))
    {
        if (entry.path().extension() != ".imageset" || entry.path().stem() == "TaharezLook")
            continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const std::string content = text.str();
        std::smatch set;
        if (!std::regex_search(content, set, std::regex("<Imageset[^>]* name=\"([^\"]+)\"")))
            continue;
        const std::regex image("<Image name=\"([^\"]+)\"");
        for (auto it = std::sregex_iterator(content.begin(), content.end(), image); it != std::sregex_iterator(); ++it)
            names.push_back(set[1].str() + "/" + (*it)[1].str());
    }
    return names;
}
} // namespace

void startNullGui()
{
    CEGUI::NullRenderer& renderer = CEGUI::NullRenderer::bootstrapSystem();
    const CEGUI::Sizef size(TEST_DISPLAY_WIDTH, TEST_DISPLAY_HEIGHT);
    renderer.setDisplaySize(size);
    const CEGUI::Rectf area(CEGUI::Vector2f(0, 0), size);
    renderer.getDefaultRenderTarget().setArea(area);
    // The cursor keeps the area it had before the display got its size.
    CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().setConstraintArea(&area);
    auto* provider = static_cast<CEGUI::DefaultResourceProvider*>(CEGUI::System::getSingleton().getResourceProvider());
    for (const char* group : {"schemes", "imagesets", "fonts", "looknfeel"})
        provider->setResourceGroupDirectory(group, std::string(CEGUI_DATADIR) + "/" + group);
    provider->setResourceGroupDirectory("layouts", VELMORA_GUI "/layouts");
    provider->setResourceGroupDirectory("animations", VELMORA_GUI "/animations");
    provider->setResourceGroupDirectory("velmora_looknfeel", VELMORA_GUI "/looknfeel");
    CEGUI::Scheme::setDefaultResourceGroup("schemes");
    CEGUI::ImageManager::setImagesetDefaultResourceGroup("imagesets");
    CEGUI::Font::setDefaultResourceGroup("fonts");
    CEGUI::WidgetLookManager::setDefaultResourceGroup("looknfeel");
    CEGUI::WindowManager::setDefaultResourceGroup("layouts");
    CEGUI::AnimationManager::setDefaultResourceGroup("animations");
    CEGUI::SchemeManager::getSingleton().createFromFile("TaharezLook.scheme");
    // The game's own images, as names only: their pictures are generated at build time.
    for (const std::string& image : gameImageNames())
        if (!CEGUI::ImageManager::getSingleton().isDefined(image))
            CEGUI::ImageManager::getSingleton().create("BasicImage", image);
    // The game's own tooltip window type, registered as the application does.
    CEGUI::WidgetLookManager::getSingleton().parseLookNFeelSpecificationFromFile("Velmora.looknfeel",
                                                                                 "velmora_looknfeel");
    CEGUI::WindowFactoryManager::getSingleton().addFalagardWindowMapping("VelmoraTooltip", "DefaultWindow",
                                                                         "TaharezLook/CustomTooltip", "Core/Default");
    // Spinners that work without CEGUI's regular expressions, as the application registers them.
    NumberSpinner::registerType();
    // The game's item slot, as the game's scheme maps it.
    CEGUI::WindowFactoryManager::getSingleton().addFalagardWindowMapping("TaharezLook/ItemSlot", "DefaultWindow",
                                                                         "TaharezLook/ItemSlot", "Core/StaticImage");
    // The pane without scroll bars of the credits and the speaker texts, as the game's scheme maps it.
    CEGUI::WindowFactoryManager::getSingleton().addFalagardWindowMapping(
        "TaharezLook/ScrollablePaneNoBar", "CEGUI/ScrollablePane", "TaharezLook/ScrollablePaneNoBar",
        "Core/ScrollablePane");
    CEGUI::FontManager& fonts = CEGUI::FontManager::getSingleton();
    fonts.createFromFile(TEST_FONT ".font");
    // The fonts the game's layouts name.
    fonts.createFromFile("DejaVuSans-10.font");
    for (int points : {8, 10, 12, 16})
        fonts.createFreeTypeFont("DejaVuSerif-" + CEGUI::PropertyHelper<int>::toString(points),
                                 static_cast<float>(points), true, "DejaVuSerif.ttf", "fonts");
}

void stopNullGui()
{
    CEGUI::NullRenderer::destroySystem();
}
