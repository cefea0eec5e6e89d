/*
 * Builds list rows whose text uses the scheme's selection brush; StrListItem keeps a key string
 * beside that text.
 */
#include "listitem.h"

namespace
{
const char* const SELECTION_BRUSH = "TaharezLook/MultiListSelectionBrush";
}

ListItem::ListItem(const CEGUI::String& text, unsigned int id) : CEGUI::ListboxTextItem(text, id, nullptr, false, true)
{
    setSelectionBrushImage(SELECTION_BRUSH);
}

StrListItem::StrListItem(const CEGUI::String& text, const std::string& data, unsigned int id)
    : ListItem(text, id), m_data(data)
{
}
