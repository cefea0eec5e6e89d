#ifndef VELMORA_OBJECTLOADER_H
#define VELMORA_OBJECTLOADER_H

#include <string>

class BaseAttributes;
class TiXmlElement;
class TiXmlNode;

/// Reads the monster, player-class, object and projectile files into the
/// records of the ObjectFactory, which takes each record as it is read.
class ObjectLoader
{
public:
    /// Each reads one file; false (with an Error) when it cannot be loaded or parsed.
    static bool loadMonsterData(const std::string& path);
    static bool loadPlayerData(const std::string& path);
    static bool loadObjectData(const std::string& path);
    static bool loadProjectileData(const std::string& path);

    /// Finds "Monster", "MonsterGroup" and "EmotionSet" elements at any depth. The warnings
    /// name the source, when one is given, instead of the file being read.
    static bool loadMonster(TiXmlNode* node, bool silent, const std::string& source = "");
    /// Finds "PlayerClass" elements at any depth.
    static bool loadPlayer(TiXmlNode* node);
    /// Finds "Object", "ScriptObject" and "Treasure" elements at any depth; source as for loadMonster.
    static bool loadObject(TiXmlNode* node, bool silent, const std::string& source = "");
    /// Finds "Projectile" elements at any depth.
    static bool loadProjectile(TiXmlNode* node);
    static bool loadEmotionSet(TiXmlElement* element);
    static bool loadCreatureBaseAttr(TiXmlElement* element, BaseAttributes& attributes);

    /// The file being read, the first argument of every warning; "" between files.
    static const std::string& getCurrentFile() { return s_currentFile; }

private:
    static void readMonster(TiXmlElement* element, bool silent);
    static void readMonsterGroup(TiXmlElement* element);
    static void readPlayerClass(TiXmlElement* element);
    static void readObjectType(TiXmlElement* element, bool silent);
    static void readProjectile(TiXmlElement* element);
    static void warnUnexpected(const char* parent, const TiXmlNode* node);

    static std::string s_currentFile;
};

#endif
