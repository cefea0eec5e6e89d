#ifndef VELMORA_MONSTEREDITOR_H
#define VELMORA_MONSTEREDITOR_H

#include "gamedata.h"
#include "objecttypeeditor.h"

/// The content editor's tab for monster types: the type is edited as the XML of its
/// "Monster" element (the radius of its geometry also in a spinner) and enters the game
/// as "EditorMonster"; monsters created from it behave as any monster of the region.
class MonsterEditor : public ObjectTypeEditor
{
public:
    static constexpr const char* SUBTYPE = "EditorMonster";

    MonsterEditor();

    void init(CEGUI::Window* frame) override;
    const MonsterBasicData& getRecord() const { return m_record; }

    bool onRadiusChanged(const CEGUI::EventArgs& args);

protected:
    std::vector<std::string> registeredTypes() const override;
    bool copyFrom(const std::string& subtype) override;
    void load(TiXmlElement* element) override;
    void writeRecord(TiXmlElement* element) override;
    void showRecord() override;

private:
    MonsterBasicData m_record;
};

#endif
