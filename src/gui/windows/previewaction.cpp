#include "previewaction.h"

#include "creature.h"
#include "random.h"

#include <algorithm>

namespace
{
/// The first action lasts this long before the preview chooses one.
const float START_TIME = 2000;
/// Attack speeds above this count as this.
const short MAX_ATTACK_SPEED = 5000;
/// Every chosen action lasts this much longer than its own time.
const float STRETCH = 1.3f;
const char* const IDLE = "noaction";
} // namespace

Action PreviewAction::startAction()
{
    Action action(IDLE);
    action.m_time = START_TIME;
    return action;
}

bool PreviewAction::isExcluded(const std::string& ability)
{
    static const char* const excluded[] = {IDLE, "die", "walk", "dead", "take_item", "use", "speak", "trade"};
    for (const char* name : excluded)
    {
        if (ability == name)
            return true;
    }
    const AbilityInfo* info = Action::getActionInfo(ability);
    return info != nullptr && info->m_targetType == AbilityInfo::PASSIVE;
}

float PreviewAction::previewTime(const std::string& action, float time, short attackSpeed)
{
    const AbilityInfo* info = Action::getActionInfo(action);
    const std::string base = info != nullptr ? info->m_baseAbility : IDLE;
    if (base == "attack" || base == "range_attack" || base == "holy_attack" || action == "magic_attack")
    {
        // A creature without attack speed attacks at once rather than never.
        short speed = std::min(attackSpeed, MAX_ATTACK_SPEED);
        if (speed > 0)
            time *= 1000000.0f / static_cast<float>(speed);
    }
    return time * STRETCH;
}

void PreviewAction::chooseNext(const Creature& character)
{
    if (m_action.m_type != IDLE)
    {
        m_action.m_type = IDLE;
        m_action.m_time = character.getActionTime(IDLE);
        return;
    }
    std::string chosen = IDLE;
    if (static_cast<float>(Random::rand()) / 32768.0f < 0.5f)
    {
        int candidates = 0;
        for (const auto& entry : character.getBaseAttrMod().m_abilities)
        {
            if (!isExcluded(entry.first) && Random::randi(++candidates) == 0)
                chosen = entry.first;
        }
    }
    m_action.m_type = chosen;
    m_action.m_time = previewTime(chosen, character.getActionTime(chosen), character.getBaseAttrMod().m_attackSpeed);
}

float PreviewAction::getFraction() const
{
    return m_action.m_time > 0 ? std::min(m_action.m_elapsedTime / m_action.m_time, 1.0f) : 0.0f;
}

void PreviewAction::step(Creature& character, float ms, const Show& show)
{
    m_action.m_elapsedTime += ms;
    if (m_action.m_elapsedTime > m_action.m_time)
    {
        chooseNext(character);
        m_action.m_elapsedTime = 0;
    }
    // The character names the action as the game shows it (an idle may be a talk).
    const Action own = character.getAction();
    character.getAction() = m_action;
    const std::string name = character.getActionName();
    character.getAction() = own;
    if (show)
        show(name, getFraction());
}
