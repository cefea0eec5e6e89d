#ifndef VELMORA_WORLDLOADER_H
#define VELMORA_WORLDLOADER_H

#include <string>

class Event;
class Quest;
class RegionData;
class TiXmlElement;
class TiXmlNode;

/// Reads the world files (regions, fractions, the start position), the NPC
/// files (topics and trades) and the quest files into the World and the
/// dialogue registry, and the "Event" elements every data file shares.
class WorldLoader
{
public:
    /// Each reads one file; false (with an Error) when it cannot be loaded or parsed.
    static bool loadRegionData(const std::string& path);
    static bool loadNPCData(const std::string& path);
    static bool loadQuestsData(const std::string& path);

    /// Finds "Region", "Fraction" and "World" elements at any depth (without recursion).
    static bool loadWorldNode(TiXmlNode* node);
    /// Reads the region's parts; false when its size is out of the data files' limits (an Error names the file).
    static bool loadRegion(TiXmlElement* element, RegionData* data);
    static void loadFraction(TiXmlElement* element);
    /// Fills the event's once flag, condition and effect; trigger receives the "trigger" attribute.
    /// Warnings name the file (by default the current world file).
    static void loadEvent(TiXmlElement* element, Event* event, std::string& trigger, const std::string* file = nullptr);
    /// Finds "NPC" elements at any depth.
    static void loadNPC(TiXmlNode* node);
    /// Finds "Quest" elements at any depth.
    static void loadQuestsNode(TiXmlNode* node);
    static void loadQuest(TiXmlElement* element, Quest* quest);

    /// The world, NPC or quest file being read, the first argument of every warning; "" between files.
    static const std::string& getCurrentFile() { return s_currentFile; }

private:
    /// Reads a "Region", "Fraction" or "World" element; false for a node whose children are to be searched.
    static bool readWorldElement(TiXmlNode* node);
    /// The readers of a region's child elements (worldloader.cpp).
    struct RegionParts;

    static void readNPC(TiXmlElement* element);
    static void readQuest(TiXmlElement* element);
    static void warnUnexpected(const char* parent, const TiXmlNode* node);

    static std::string s_currentFile;
};

#endif
