#ifndef VELMORA_QUESTINFO_H
#define VELMORA_QUESTINFO_H

#include "window.h"

#include <string>

/// The quest journal: the World's quests of the states the three check boxes
/// choose (open, finished, failed), in the order of their names, and the
/// description of the selected one. The selected quest stays selected over
/// rebuilds while it is listed. Layout "QuestInfo.layout", root "QuestInfo".
class QuestInfo : public Window
{
public:
    explicit QuestInfo(Document* document);

    /// Rebuilds the list; nothing without a World.
    void update() override;
    void updateTranslation() override;

    bool onFilterChanged(const CEGUI::EventArgs& args);
    bool onQuestSelected(const CEGUI::EventArgs& args);
    bool onCloseButton(const CEGUI::EventArgs& args);
    /// Shows the selected quest's description and remembers it as the selected quest.
    void updateDescription();

    const std::string& getSelectedQuest() const { return m_selectedQuest; }

private:
    std::string m_selectedQuest;
};

#endif
