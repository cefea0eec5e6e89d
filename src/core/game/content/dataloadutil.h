#ifndef VELMORA_DATALOADUTIL_H
#define VELMORA_DATALOADUTIL_H

#include <functional>
#include <string>

class ElementAttributes;
class TiXmlElement;
class TiXmlNode;
struct DropSlot;
struct Shape;

/// Pieces shared by the readers of the game data files.
namespace dataload
{
/// Names where the XML a loader reads comes from (the first word of its warnings) while it lives;
/// the name before comes back afterwards, so that no warning names a file read earlier.
class SourceScope
{
public:
    SourceScope(std::string& current, const std::string& source) : m_current(current), m_previous(current)
    {
        m_current = source;
    }
    ~SourceScope() { m_current = m_previous; }
    SourceScope(const SourceScope&) = delete;
    SourceScope& operator=(const SourceScope&) = delete;

private:
    std::string& m_current;
    std::string m_previous;
};

/// Loads and parses the file (XMLUtil::loadDocument) and hands the document to walk; on failure
/// logs an Error naming the file and returns false. The path is the loader's current file
/// during the walk.
bool loadFile(const std::string& path, std::string& currentFile, const std::function<void(TiXmlNode*)>& walk);
/// Limits of the data files (data/README.md): a size or count beyond one is refused.
/// Cells along each side of a region.
constexpr int MIN_REGION_SIDE = 2;
constexpr int MAX_REGION_SIDE = 512;
/// The "number" of a monster subgroup, of an object or spawn group of a region, of a trader's stock entry.
constexpr int MAX_NUMBER = 50;
/// True when the value lies from low to high; else false with an Error naming the file, the
/// element and the attribute.
bool checkLimit(const std::string& file, const char* element, const char* attribute, int value, int low, int high);

/// The element itself, or null for comments, texts and the like.
TiXmlElement* asElement(TiXmlNode* node);
bool isComment(const TiXmlNode* node);
/// Exactly "RECT" in the attribute makes a rectangle of half extents
/// "extent_x", "extent_y"; any other text a circle of "radius".
void readShape(const ElementAttributes& attributes, const char* typeAttribute, Shape& shape);
/// Fills up to four slots from the child elements in order, whatever their names.
void readDropSlots(TiXmlElement* element, DropSlot* slots);
/// The layer of a layer name; false (layer unchanged) for any other text.
bool layerByName(const std::string& name, bool noCollision, short& layer);
/// Degrees as written in data files to radians.
inline float toRadians(float degrees)
{
    return degrees * 3.14159f / 180.0f;
}
} // namespace dataload

#endif
