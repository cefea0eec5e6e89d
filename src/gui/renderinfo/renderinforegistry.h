#ifndef VELMORA_RENDERINFOREGISTRY_H
#define VELMORA_RENDERINFOREGISTRY_H

#include "renderinfo.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class TiXmlElement;

/// Keeps the render infos by name and the graphic type of every object type, and reads
/// render-info files. Static only, like the graphic manager built on top of it; the
/// scene objects made from the infos live a layer above and learn of removals through
/// the removal listener.
class RenderInfoRegistry
{
public:
    /// Told of every render info about to go, and of those that had cached one of them
    /// as an ancestor, before any of them is deleted.
    using RemovalListener = std::function<void(const std::set<const RenderInfo*>& affected)>;

    static void setRemovalListener(RemovalListener listener);

    /// The info of that name, else the name cut at its last '#' until one is found.
    static RenderInfo* getRenderInfo(const std::string& name);
    /// A taken name is refused ("Duplicate RenderInfo"), or with replace the old info is
    /// removed first. Null is accepted and ignored. A refused info is deleted.
    static bool registerRenderInfo(const std::string& name, std::unique_ptr<RenderInfo> info, bool replace);
    static void removeRenderInfo(const std::string& name);
    static void clearRenderInfos();
    static const std::map<std::string, std::unique_ptr<RenderInfo>>& getRenderInfos() { return s_renderInfos; }

    static void registerGraphicMapping(const std::string& objectType, const std::string& graphicType);
    /// Empty with a warning when the object type has none.
    static std::string getGraphicType(const std::string& objectType);
    static void clearGraphicMappings();
    /// Name of the first Sound part of the "drop" action of the object type's render info.
    static std::string getDropSound(const std::string& objectType);

    /// Reads one file and registers every render info in it; the first of a name wins.
    static bool loadRenderInfoData(const std::string& path);
    static void loadRenderInfo(TiXmlElement* element, RenderInfo* info);
    static void loadMovableObjectInfo(TiXmlElement* element, MovableObjectInfo& info);
    static void loadActionPart(TiXmlElement* element, ActionRenderInfo& entry);
    /// Bits of the words found anywhere in the text; -1 for an empty text.
    static int parseInheritMask(const std::string& text);

    /// The name itself when free, else name.1, name.2, ... whichever is first free.
    static std::string uniqueName(const std::string& name, const std::function<bool(const std::string&)>& taken);

private:
    static std::map<std::string, std::unique_ptr<RenderInfo>> s_renderInfos;
    static std::map<std::string, std::string> s_graphicTypes;
    static RemovalListener s_removalListener;
    static std::string s_currentFile;
};

#endif
