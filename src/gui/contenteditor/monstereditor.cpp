/*
 * Fills the shared object-type tab with what is particular to monsters: the copy list and copy
 * source are the factory's monster registry, submitted XML goes through the monster loader, and
 * the record is a MonsterBasicData whose radius alone has a widget of its own. The base class sets
 * the order of calls: its update writes the record into the XML after widget changes and calls
 * showRecord after a copy or a submitted XML.
 */
#include "monstereditor.h"

#include "editorwidgets.h"
#include "objectfactory.h"
#include "objectloader.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <tinyxml.h>

namespace
{
namespace W = EditorWidget;

const ObjectTypeEditor::Widgets MONSTER_WIDGETS = {
    W::MONSTER_COPY_BOX, W::MONSTER_COPY_BUTTON, W::MONSTER_XML,   W::MONSTER_SUBMIT,          W::MONSTER_CREATE,
    W::MONSTER_POS_X,    W::MONSTER_POS_Y,       W::MONSTER_ANGLE, W::MONSTER_PLAYER_POSITION, W::MONSTER_DELETE_ALL};
} // namespace

MonsterEditor::MonsterEditor() : ObjectTypeEditor(MONSTER_WIDGETS, "Monster", SUBTYPE) {}

void MonsterEditor::init(CEGUI::Window* /*frame*/)
{
    initShared();
    // The spinner is bound only when the layout holds it; otherwise the radius is edited in the
    // XML alone.
    if (CEGUI::Window* widget = widgetregistry::find(W::MONSTER_RADIUS))
        widget->subscribeEvent(CEGUI::Spinner::EventValueChanged,
                               CEGUI::Event::Subscriber(&MonsterEditor::onRadiusChanged, this));
}

std::vector<std::string> MonsterEditor::registeredTypes() const
{
    return ObjectFactory::getRegisteredNames("monsters");
}

bool MonsterEditor::copyFrom(const std::string& subtype)
{
    const MonsterBasicData* data = ObjectFactory::getMonsterData(subtype);
    if (data == nullptr)
        return false;
    m_record = *data;
    return true;
}

void MonsterEditor::load(TiXmlElement* element)
{
    ObjectLoader::loadMonster(element, true, XML_SOURCE);
}

void MonsterEditor::writeRecord(TiXmlElement* element)
{
    m_record.writeToXML(element);
}

void MonsterEditor::showRecord()
{
    setSpinnerValue(W::MONSTER_RADIUS, m_record.m_radius);
}

bool MonsterEditor::onRadiusChanged(const CEGUI::EventArgs& /*args*/)
{
    // Ignores the value change that showRecord itself causes by writing the spinner, so that
    // showing the record doesn't mark it as edited.
    if (m_updating)
        return true;
    m_record.m_radius = static_cast<float>(getSpinnerValue(W::MONSTER_RADIUS, 0));
    // Only a flag: the base class's next update writes the radius into the XML.
    m_widgetsChanged = true;
    return true;
}
