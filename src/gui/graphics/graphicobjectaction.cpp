// The timed content of a graphic object: its main action and its states.
#include "graphicobject.h"

#include "random.h"

#include <OgreAnimationState.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonInstance.h>

namespace
{
// Just below 0, so that parts beginning at 0 fire at the first update.
constexpr float BEFORE_START = -0.00001f;

Ogre::Vector3 toVector(const RenderVector& v)
{
    return Ogre::Vector3(v.x, v.y, v.z);
}

Ogre::Vector3 interpolate(const RenderVector& from, const RenderVector& to, float u)
{
    // A u of 0 gives from and 1 gives to. For example, from (0,0,0) to (2,4,0) at 0.25 gives
    // (0.5,1,0).
    return toVector(from) + (toVector(to) - toVector(from)) * u;
}

void setRotation(Ogre::Node* node, const Ogre::Vector3& degrees)
{
    // Sets an absolute rotation in degrees: it is reset first, then applied as pitch, yaw and
    // roll, the same order as the first placement.
    node->setOrientation(Ogre::Quaternion::IDENTITY);
    node->pitch(Ogre::Degree(degrees.x));
    node->yaw(Ogre::Degree(degrees.y));
    node->roll(Ogre::Degree(degrees.z));
}
} // namespace

const StateRecord* GraphicObject::getState(const std::string& state) const
{
    auto it = m_states.find(state);
    // The pointer stays valid only until the state is erased by advanceStates or clear.
    return it == m_states.end() ? nullptr : &it->second;
}

void GraphicObject::updateAction(const std::string& action, float fraction, int variant)
{
    if (!refreshRenderInfo())
        return;
    // Variant 0 makes a fresh random draw at every new start; any other value fixes the variant.
    // Nested objects get the variant in use here, so they show the same choice and never draw
    // their own.
    m_randomVariant = variant == 0;
    if (variant != 0)
        m_variant = variant;
    updateActionState(m_mainAction, action, fraction);
    for (auto& entry : m_nested)
        entry.second.object->updateAction(action, fraction, m_variant);
}

void GraphicObject::setState(const std::string& state, bool on)
{
    if (!refreshRenderInfo())
        return;
    auto it = m_states.find(state);
    if (on)
    {
        // A missing state, or one that is deactivating, starts its activate phase; an activating
        // or active state is left alone. A deactivating record is reused, so updateActionState
        // first runs its deactivate action to the end.
        if (it == m_states.end() || it->second.phase == 3)
        {
            StateRecord& record = m_states[state];
            if (it == m_states.end())
                record.action.fraction = 0.0f;
            record.phase = 1;
            updateActionState(record.action, "activate:" + state, 0.0f);
        }
    }
    else if (it != m_states.end() && it->second.phase != 3)
    {
        // Switching off moves to phase 3 only once. advanceStates erases the record when the
        // deactivate phase ends.
        it->second.phase = 3;
        updateActionState(it->second.action, "deactivate:" + state, 0.0f);
    }
    // Nested objects get every call, whether or not this object's state changed.
    for (auto& entry : m_nested)
        entry.second.object->setState(state, on);
}

void GraphicObject::updateAllStates(const std::set<std::string>& states)
{
    if (!refreshRenderInfo())
        return;
    // Running states outside the set are added so they can be switched off. The loop walks this
    // copy because setState changes m_states.
    std::set<std::string> names = states;
    for (const auto& entry : m_states)
        names.insert(entry.first);
    for (const std::string& name : names)
    {
        bool wanted = states.count(name) != 0;
        const StateRecord* record = getState(name);
        if (wanted && (record == nullptr || record->phase == 3))
            setState(name, true);
        else if (!wanted && record != nullptr)
            setState(name, false);
    }
}

void GraphicObject::advanceStates(float elapsedMs)
{
    for (auto it = m_states.begin(); it != m_states.end();)
    {
        StateRecord& record = it->second;
        ActionState& action = record.action;
        // t is the time in milliseconds into the current phase after this step. For example, a
        // duration of 500 at fraction 0.8 with 200 elapsed gives t = 600, past the end. An
        // activating state then moves to phase 2 and starts active: at fraction 0. An active state
        // restarts its own action, since the fraction goes back. A deactivating state is run to 1
        // and erased.
        float t = action.fraction * action.duration + elapsedMs;
        // The name is copied because updateActionState changes action.name.
        std::string name = action.name;
        if (action.duration < t)
        {
            if (record.phase == 3)
            {
                updateActionState(action, name, 1.0f);
                it = m_states.erase(it);
                continue;
            }
            // The time left over is dropped: the next phase starts at its beginning.
            t = 0.0f;
            if (record.phase == 1)
            {
                record.phase = 2;
                name = "active:" + it->first;
            }
        }
        // A phase without length has no fraction to speak of: it stands at its start
        // and ends at the next update that brings time.
        updateActionState(action, name, action.duration > 0.0f ? t / action.duration : 0.0f);
        ++it;
    }
}

void GraphicObject::selectActionRenderInfo(ActionState& state, const std::string& action)
{
    if (m_randomVariant)
        m_variant = 1 + static_cast<int>(static_cast<long long>(Random::rand()) * 1000000 / 32768);
    state.name = action;
    state.fraction = BEFORE_START;
    // An entry for exactly this action and variant is taken as it is. Otherwise the fallback
    // lookup's entry is marked inherited, which limits which of its parts and objects are used.
    // BEFORE_START lets parts that start at 0 fire on the first update.
    if (ActionRenderInfo* entry = m_renderInfo->getActionRenderInfo(action, m_variant))
    {
        state.entry = entry;
        state.inherited = false;
        state.duration = entry->time;
        return;
    }
    state.entry = m_renderInfo->findActionRenderInfo(action, m_variant);
    state.inherited = true;
    if (state.entry != nullptr)
        state.duration = state.entry->time;
}

void GraphicObject::updateActionState(ActionState& state, const std::string& action, float fraction)
{
    // A new name, or a fraction going backwards, restarts the action. The old action is first run
    // to 1, which fires its remaining parts and objects, and then its running parts are undone to
    // their end values. That finishing call uses the same name and a larger fraction, so it does
    // not restart again.
    if (action != state.name || state.fraction > fraction)
    {
        if (state.fraction < 1.0f)
            updateActionState(state, state.name, 1.0f);
        for (const ActionRenderPart* part : state.runningParts)
            undoActionPart(*part);
        state.runningParts.clear();
        selectActionRenderInfo(state, action);
    }

    if (ActionRenderInfo* entry = state.entry)
    {
        for (const ActionRenderPart& part : entry->parts)
        {
            // A part fires when its start lies in the range (old fraction, new fraction]. Going
            // from 0.2 to 0.5 fires starts of 0.3 and 0.5 but not 0.2.
            if (!(state.fraction < part.start && part.start <= fraction))
                continue;
            if (state.inherited && !m_renderInfo->checkActionInheritance(part.type))
                continue;
            applyInstantPart(part);
            // Visibility and detach parts act once; every other part keeps running until its end.
            if (part.type != VISIBILITY && part.type != DETACH)
                state.runningParts.push_back(&part);
        }
        // Objects of an inherited entry are added only when the render info inherits objects.
        if (!state.inherited || (m_renderInfo->getInherit() & INHERIT_OBJECT) != 0)
            for (const ActionObjectInfo& object : entry->objects)
                if (state.fraction < object.time && object.time <= fraction)
                    addMovableObject(object.info);
        // A running part is undone once the fraction reaches its end. Until then it takes the
        // local position; for example, a part from 0.2 to 0.6 at fraction 0.4 gets u = 0.5.
        for (auto it = state.runningParts.begin(); it != state.runningParts.end();)
        {
            const ActionRenderPart& part = **it;
            if (part.end <= fraction)
            {
                undoActionPart(part);
                it = state.runningParts.erase(it);
                continue;
            }
            updateActionPart(part, (fraction - part.start) / (part.end - part.start));
            ++it;
        }
    }
    state.fraction = fraction;
}

void GraphicObject::applyInstantPart(const ActionRenderPart& part)
{
    if (part.type == VISIBILITY)
    {
        // A positive start value shows, and anything else hides. The name all covers the whole
        // tree. Any other name sets the movable, its highlight copy and a nested object of that
        // name, whichever exist.
        bool visible = part.start_val > 0.0f;
        if (part.objectname == "all")
        {
            setVisibleRecursive(visible);
            return;
        }
        if (Ogre::MovableObject* movable = getMovableObject(part.objectname))
            movable->setVisible(visible);
        if (Ogre::Entity* highlight = getHighlightEntity(part.objectname))
            highlight->setVisible(visible);
        if (GraphicObject* nested = getSubobject(part.objectname))
            nested->setVisibleRecursive(visible);
    }
    else if (part.type == DETACH)
        removeMovableObject(part.objectname);
    else if (part.type == SOUND)
    {
        // Sound parts only set the sound on the named emitter. The other types have nothing
        // instant to do here.
        if (SoundEmitter* emitter = getSoundEmitter(part.objectname))
            emitter->setSound(part.name);
    }
}

void GraphicObject::updateActionPart(const ActionRenderPart& part, float u)
{
    if (part.type == ANIMATION)
    {
        Ogre::Entity* entity = getEntity(part.objectname);
        if (entity == nullptr || !entity->hasAnimationState(part.name))
            return;
        Ogre::AnimationState* animation = entity->getAnimationState(part.name);
        animation->setEnabled(true);
        animation->setLoop(false);
        // The animation time is its length scaled by u, without looping, so a 2 second animation
        // at u = 0.25 stands at 0.5 seconds. The highlight copy gets the same states.
        animation->setTimePosition(animation->getLength() * u);
        if (m_immediateAnimationUpdate && entity->getSkeleton() != nullptr)
        {
            // The entity poses its skeleton once per rendered frame; a preview or a
            // test between frames poses it here, tag points included.
            entity->getSkeleton()->setAnimationState(*entity->getAllAnimationStates());
            entity->getSkeleton()->_updateTransforms();
        }
        copyAnimationStates(entity, getHighlightEntity(part.objectname));
        return;
    }
    // Other types move the node from getObjectNode, which for a bone-hung nested object is its tag
    // point.
    Ogre::Node* node = getObjectNode(part.objectname);
    if (node == nullptr)
        return;
    if (part.type == ROTATION)
        setRotation(node, interpolate(part.start_vec, part.end_vec, u));
    else if (part.type == MOVEMENT)
        node->setPosition(interpolate(part.start_vec, part.end_vec, u) * SCENE_SCALE);
    else if (part.type == SCALE)
    {
        // A scale from 1 to 3 at u = 0.5 gives 2 on all three axes.
        float s = part.start_val + (part.end_val - part.start_val) * u;
        node->setScale(s, s, s);
    }
}

void GraphicObject::undoActionPart(const ActionRenderPart& part)
{
    // Undoing leaves the part's end state rather than its start. Animations are switched off, and
    // rotations and positions are set to their end values.
    if (part.type == ANIMATION)
    {
        Ogre::Entity* entity = getEntity(part.objectname);
        if (entity != nullptr && entity->hasAnimationState(part.name))
            entity->getAnimationState(part.name)->setEnabled(false);
    }
    else if (part.type == ROTATION)
    {
        if (Ogre::Node* node = getObjectNode(part.objectname))
            setRotation(node, toVector(part.end_vec));
    }
    else if (part.type == MOVEMENT)
    {
        if (Ogre::Node* node = getObjectNode(part.objectname))
            node->setPosition(toVector(part.end_vec) * SCENE_SCALE);
    }
    else if (part.type == SCALE)
    {
        // Only a movable's own node: a nested object keeps its scale.
        if (Ogre::MovableObject* movable = getMovableObject(part.objectname))
            movable->getParentSceneNode()->setScale(part.end_val, part.end_val, part.end_val);
    }
}
