// Writes heroes' savegames into a program folder's user folder as the character creation
// does, with a portrait beside each when one is given: user folders for the client's tests
// and benchmarks.
//
//   makesavegames <data folder> <program folder> <portrait PNG or -> <name or count>...
// A count n makes the heroes "Hero0001" to "Hero<n>" (four digits at least): the first as the
// character creation writes it, the others copies of it under their own names. Any other
// argument makes a hero of that name. Every hero is a warrior of the class's first look.
// Log lines of Warning level and above go to standard error.

#include "document.h"
#include "logger.h"
#include "objectfactory.h"
#include "platformhelper.h"
#include "world.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>
#include <sstream>
#include <string>

namespace
{
class StderrLog : public Log
{
public:
    StderrLog() : Log(LOGLEVEL_WARNING | LOGLEVEL_ERROR, FLUSH) { m_stream = &std::cerr; }
};

bool isCount(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

/// "Hero0001" for 1.
std::string numberedName(int number)
{
    char name[32];
    std::snprintf(name, sizeof(name), "Hero%04d", number);
    return name;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

bool makeHero(Document& document, const PlayerLook& look, const std::string& name, const std::string& portrait)
{
    document.createNewPlayer("warrior", look);
    if (!document.createNewCharacter(name))
    {
        std::cerr << "makesavegames: cannot write the hero " << name << "\n";
        return false;
    }
    if (portrait == "-")
        return true;
    std::error_code error;
    std::filesystem::copy_file(portrait, Document::getSavePath(name + ".png"),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        std::cerr << "makesavegames: cannot copy the portrait: " << error.message() << "\n";
    return !error;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::cerr << "usage: makesavegames <data folder> <program folder> <portrait PNG or -> <name or count>...\n";
        return 2;
    }
    LogDispatcher::getInstance().addLog("stderr", new StderrLog());
    World::setDataFileLister(World::folderLister(argv[1]));
    World::loadApplicationData(DATA_PLAYERCLASSES);
    std::list<PlayerLook> looks;
    ObjectFactory::getPlayerLooks("warrior", looks);
    if (looks.empty())
    {
        std::cerr << "makesavegames: the data has no warrior\n";
        return 1;
    }
    PlatformHelper::setBaseDirectory(argv[2]);
    std::filesystem::create_directories(Document::getSavePath(""));
    const std::string portrait = argv[3];
    Document document;
    for (int i = 4; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (!isCount(argument))
        {
            if (!makeHero(document, looks.front(), argument, portrait))
                return 1;
            continue;
        }
        const int count = std::stoi(argument);
        if (count > 0 && !makeHero(document, looks.front(), numberedName(1), portrait))
            return 1;
        const std::string first = readFile(Document::getSavePath(numberedName(1) + ".sav"));
        for (int n = 2; n <= count; ++n)
        {
            // Names of one length: the record of the first with the other name is a savegame too.
            std::string record = first;
            for (size_t at = record.find(numberedName(1)); at != std::string::npos;
                 at = record.find(numberedName(1), at + 1))
                record.replace(at, numberedName(1).size(), numberedName(n));
            const std::string name = numberedName(n);
            std::ofstream(Document::getSavePath(name + ".sav"), std::ios::binary) << record;
            if (portrait != "-")
                std::filesystem::copy_file(portrait, Document::getSavePath(name + ".png"),
                                           std::filesystem::copy_options::overwrite_existing);
        }
    }
    return 0;
}
