#ifndef VELMORA_LISTITEM_H
#define VELMORA_LISTITEM_H

#include <CEGUI/widgets/ListboxTextItem.h>

#include <string>

/// A text row of the game's list boxes and combo boxes, drawn with the scheme's
/// selection brush. The list box that holds it deletes it.
class ListItem : public CEGUI::ListboxTextItem
{
public:
    ListItem(const CEGUI::String& text, unsigned int id);
};

/// A row that carries a key of its own, so that a window reads the selected
/// row's key without parsing its translated text.
class StrListItem : public ListItem
{
public:
    StrListItem(const CEGUI::String& text, const std::string& data, unsigned int id);

    std::string m_data;
};

#endif
