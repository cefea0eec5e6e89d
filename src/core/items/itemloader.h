#ifndef VELMORA_ITEMLOADER_H
#define VELMORA_ITEMLOADER_H

#include <string>

class TiXmlElement;
class TiXmlNode;

/// Reads the item files into the item registry.
class ItemLoader
{
public:
    /// Loads every "Item" element of the file; false (Error) when it cannot be read.
    static bool loadItemData(const std::string& path);
    /// Reads every "Item" element below the node, but none inside another "Item".
    static void findItems(TiXmlNode* node);
    /// Reads and registers one "Item" element; returns its subtype.
    static std::string loadItem(TiXmlElement* element, bool silent = false);
};

#endif
