#ifndef VELMORA_CHARCREATE_H
#define VELMORA_CHARCREATE_H

#include "window.h"

#include <string>

/// The start screen's window for a new hero: the playable classes, the looks of
/// the chosen class, the name box, "Cancel" and "Create". Choosing a class and a
/// look makes the Document's character of that class and look (the start menu's
/// preview shows it); "Create" names it and writes its savegame.
class CharCreate : public Window
{
public:
    explicit CharCreate(Document* document);

    /// Refills the look list from the selected class; nothing is selected.
    void update() override;
    void updateTranslation() override;
    /// Refills the class list and selects the first class and its first look.
    void updateClassList();

    bool onClassSelected(const CEGUI::EventArgs& args);
    bool onLookSelected(const CEGUI::EventArgs& args);
    bool onAbortButton(const CEGUI::EventArgs& args);
    /// Also Enter in the name box.
    bool onCharCreateButton(const CEGUI::EventArgs& args);

private:
    /// The warning with the message id; typing goes to the name box again.
    static void warn(const std::string& messageId);
};

#endif
