#ifndef VELMORA_PREVIEWACTION_H
#define VELMORA_PREVIEWACTION_H

#include "action.h"

#include <functional>
#include <string>

class Creature;

/// The actions the start menu's character plays: idle, now and then one of
/// its own abilities, each followed by an idle of the plain idle time. The
/// character's own action is never changed.
class PreviewAction
{
public:
    /// Shows an action on the figure: the name the character gives it and the fraction done (0 to 1).
    using Show = std::function<void(const std::string& actionName, float fraction)>;

    /// Actions a character never plays in the preview.
    static bool isExcluded(const std::string& ability);
    /// The time of an action as a creature starting it has it: attacks run at the attack
    /// speed (capped at 5000), then every preview action lasts 1.3 times as long.
    static float previewTime(const std::string& action, float time, short attackSpeed);

    /// Advances by ms; an action that ran out is followed by the next (chooseNext). Then the
    /// character, with the preview action set for the moment, tells the figure what to show.
    void step(Creature& character, float ms, const Show& show);
    /// After an ability or idle comes the plain idle; after the plain idle, with even odds,
    /// an idle of 1.3 times its time or one of the character's abilities, each equally likely.
    /// Draws from the game's random generator.
    void chooseNext(const Creature& character);

    const Action& getAction() const { return m_action; }
    /// Elapsed over action time; 0 while the action time is 0.
    float getFraction() const;

private:
    Action m_action = startAction();

    static Action startAction();
};

#endif
