#include "application.h"
#include "desktop.h"
#include "document.h"
#include "logger.h"
#include "platformhelper.h"
#include "quitsignals.h"

#include <CEGUI/Exceptions.h>
#include <physfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
/// The running application, for the handler of a lost X connection.
Application* g_application = nullptr;

/// Saves what is in play and ends the program with exit code 1. Nothing else of the program may run:
/// its window and the objects drawn in it cannot be torn down without their display.
[[noreturn]] void displayLost()
{
    if (g_application != nullptr)
        g_application->displayLost();
    else
        LOG_WARNING("The connection to the X server is lost during the start-up: the program ends");
    LogDispatcher::destroyInstance();
    std::fflush(nullptr);
    std::_Exit(1);
}

/// Data and configuration paths are relative to the program folder.
void setWorkingDirectoryToExecutable()
{
    std::string folder = PlatformHelper::getExecutableDirectory();
    if (PlatformHelper::getExecutablePath().empty())
        std::printf("Error: the system does not tell the program's path; its files are looked for in the current "
                    "folder\n");
    else if (chdir(folder.c_str()) != 0)
        std::printf("Error: cannot enter the program folder %s: %s\n", folder.c_str(), std::strerror(errno));
}
} // namespace

int main(int argc, char** argv)
{
    if (PHYSFS_init(argv[0]) == 0)
    {
        std::printf("PHYSFS_init failed: %s\n", PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        return 1;
    }
    setWorkingDirectoryToExecutable();
    // Until the application has its loggers, an exception that ends the program is still shown.
    LogDispatcher::getInstance().addLog("stdout", new StdOutLog(LOGLEVEL_ALL, Log::FLUSH));
    std::unique_ptr<Application> app;
    int code = 0;
    // From the start-up to the end, SIGINT, SIGTERM and SIGHUP end the program as a close of its window does.
    quitsignals::install();
    desktop::onConnectionLost(displayLost);
    try
    {
        app = std::make_unique<Application>();
        g_application = app.get();
        bool server = true;
        Document* document = app->getDocument();
        if (argc >= 3 && std::strcmp(argv[2], "-c") == 0)
        {
            server = false;
            if (document != nullptr)
            {
                document->setServer(false);
                document->setSinglePlayer(false);
            }
        }
        if (argc >= 2 && document != nullptr)
        {
            document->setSaveFile("./save/default.sav");
            document->setServer(server);
            document->setGameState(GAME_STATE_START);
            document->getGuiState().sheet = GuiState::GAME_SCREEN;
            document->getGuiState().shownWindows = 0;
        }
        app->run();
        // A start-up that failed has said why.
        if (app->isShutdown())
            code = 1;
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("Program died with exception %s", e.getMessage().c_str());
        code = 1;
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("Program died with exception %s", e.what());
        code = 1;
    }
    catch (...)
    {
        LOG_ERROR("Program died with an exception of unknown type");
        code = 1;
    }
    g_application = nullptr;
    desktop::onConnectionLost(nullptr);
    app.reset();
    // The handlers stay to the process's end: a request to end that comes now finds the program ending
    // already, and does not kill it on its last steps.
    LogDispatcher::destroyInstance();
    return code;
}
