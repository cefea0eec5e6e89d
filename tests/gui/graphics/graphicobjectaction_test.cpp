/*
 * Tests how a graphic object plays its render info's actions and states. Continuous parts
 * (rotation, movement, scale) follow the action's fraction, and sounds and timed objects fire at
 * their start fractions. Other tests cover an inherit mask on a parent's action, a variant shared
 * with nested subobjects, and a state's activation, active and deactivation phases. Before each
 * test the fixture loads DANCER and creates object "d"; the fake emitters log every sound, and
 * played() pulls out and clears the sounds of one object. Each step checks played(), so the log is
 * emptied between steps and a step sees only its own sounds.
 */
#include "graphicstestenv.h"
#include "random.h"

#include <OgreAnimationState.h>
#include <OgreEntity.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace
{
const char* const DANCER = R"(
<RenderInfos>
  <RenderInfo name="dancer">
    <Entity source="humanoid.mesh"/>
    <Entity objectname="prop" source="sword.mesh" bone="itemRightHand"/>
    <Soundobject objectname="voice"/>
    <Subobject objectname="buddy" source="buddy"/>
    <Action name="turn"><Rotation objectname="prop" start_vec="0 0 0" end_vec="0 90 0"/></Action>
    <Action name="move"><Movement objectname="prop" start="0.2" end="0.6" start_vec="0 0 0" end_vec="2 4 6"/></Action>
    <Action name="grow"><Scale objectname="prop" start_val="1" end_val="3"/></Action>
    <Action name="beat">
      <Sound objectname="voice" name="a0"/>
      <Sound objectname="voice" name="a25" start="0.25"/>
      <Sound objectname="voice" name="a50" start="0.5"/>
      <Sound objectname="voice" name="a100" start="1"/>
      <Entity objectname="flag" source="helmet.mesh" bone="crown" time="0.5"/>
    </Action>
    <Action name="other"><Sound objectname="voice" name="b0"/></Action>
    <Action name="pick"><Sound objectname="voice" name="v0"/></Action>
    <Action name="pick"><Sound objectname="voice" name="v1"/></Action>
    <Action name="pick"><Sound objectname="voice" name="v2"/></Action>
    <State name="glow">
      <Activation time="100"><Sound objectname="voice" name="on"/></Activation>
      <Active time="1000"><Sound objectname="voice" name="loop"/></Active>
      <Deactivation time="50">
        <Sound objectname="voice" name="off"/>
        <Sound objectname="voice" name="offEnd" start="1"/>
      </Deactivation>
    </State>
  </RenderInfo>
  <RenderInfo name="buddy">
    <Soundobject objectname="voice"/>
    <Action name="pick"><Sound objectname="voice" name="w0"/></Action>
    <Action name="pick"><Sound objectname="voice" name="w1"/></Action>
    <Action name="pick"><Sound objectname="voice" name="w2"/></Action>
  </RenderInfo>
</RenderInfos>)";

class GraphicObjectActionTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(loadRenderInfos(DANCER));
        m_dancer = GraphicManager::createGraphicObject("dancer", "d", 1);
        // Drops whatever creating the object logged, so each test starts from an empty log.
        m_sounds.calls.clear();
    }

    /// The sounds played by the emitters of the object of that name since the last call.
    std::vector<std::string> played(const std::string& object = "d")
    {
        std::vector<std::string> result;
        // rfind(prefix, 0) == 0 is a starts-with test on "play <object>:", so emitter names must
        // begin with the object's name and a colon; the sound is the text after the last space,
        // e.g. "play d:<emitter> a25" gives "a25".
        for (const std::string& call : m_sounds.calls)
            if (call.rfind("play " + object + ":", 0) == 0)
                result.push_back(call.substr(call.rfind(' ') + 1));
        // Clears the whole log, entries of other objects included, so a later call reports only
        // what came after this one.
        m_sounds.calls.clear();
        return result;
    }

    GraphicObject* m_dancer = nullptr;
};

using Sounds = std::vector<std::string>;

TEST_F(GraphicObjectActionTest, ContinuousPartsInterpolateAndEndAtTheirEndValues)
{
    struct Case
    {
        const char* action;
        float fraction;
        Ogre::Vector3 position;
        float yawDegrees;
        float scale;
    };
    // "move" runs only between fractions 0.2 and 0.6: at 0.1 nothing has moved, at 0.4 it is
    // (0.4-0.2)/(0.6-0.2) = half way, giving (1,2,3), and at 0.8 it stays at the end (2,4,6).
    // "grow" at 0.5 is 1 + 0.5*(3-1) = 2.
    const Case cases[] = {
        {"turn", 0.5f, {0, 0, 0}, 45.0f, 1.0f}, {"turn", 1.0f, {0, 0, 0}, 90.0f, 1.0f},
        {"move", 0.1f, {0, 0, 0}, 0.0f, 1.0f},  {"move", 0.4f, {1, 2, 3}, 0.0f, 1.0f},
        {"move", 0.8f, {2, 4, 6}, 0.0f, 1.0f},  {"grow", 0.5f, {0, 0, 0}, 0.0f, 2.0f},
        {"grow", 1.0f, {0, 0, 0}, 0.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        // The node is reset every case, so each case measures only what its own action did.
        Ogre::Node* node = m_dancer->getObjectNode("prop");
        node->setPosition(Ogre::Vector3::ZERO);
        node->setOrientation(Ogre::Quaternion::IDENTITY);
        node->setScale(Ogre::Vector3::UNIT_SCALE);
        // Fraction 0 starts a fresh run, so the second call interpolates from the start values.
        m_dancer->updateAction(c.action, 0.0f, 1);
        m_dancer->updateAction(c.action, c.fraction, 1);
        std::string label = std::string(c.action) + " at " + std::to_string(c.fraction);
        EXPECT_LT(node->getPosition().distance(c.position), 1e-5f) << label;
        Ogre::Quaternion expected(Ogre::Degree(c.yawDegrees), Ogre::Vector3::UNIT_Y);
        EXPECT_TRUE(node->getOrientation().equals(expected, Ogre::Degree(0.01f))) << label;
        // Only x is compared; the scale part is a single value.
        EXPECT_NEAR(node->getScale().x, c.scale, 1e-5f) << label;
        // Another action finishes this one before the next case begins.
        m_dancer->updateAction("other", 0.0f, 1);
    }
}

TEST_F(GraphicObjectActionTest, PartsFireOnceOnHalfOpenIntervalsAndARestartFinishesTheOldRun)
{
    struct Step
    {
        const char* action;
        float fraction;
        Sounds expected;
    };
    // Trace: a0 fires at 0, a25 at 0.25, nothing on a repeat of 0.25, a50 in the step from 0.25 to
    // 0.6. At 0.1 the old run first fires its remaining a100, then the new run fires a0. Switching
    // to "other" fires the rest of "beat" before b0, and a fresh "beat" at 1.0 fires all four at
    // once, a100 included.
    const Step steps[] = {
        {"beat", 0.0f, {"a0"}},
        {"beat", 0.25f, {"a25"}},
        {"beat", 0.25f, {}},
        {"beat", 0.6f, {"a50"}},
        // Smaller fraction: the world started the action over.
        {"beat", 0.1f, {"a100", "a0"}},
        // Another action: the rest of this one fires first.
        {"other", 0.3f, {"a25", "a50", "a100", "b0"}},
        {"other", 1.0f, {}},
        // A finished action is not finished again.
        {"beat", 1.0f, {"a0", "a25", "a50", "a100"}},
    };
    for (const Step& step : steps)
    {
        m_dancer->updateAction(step.action, step.fraction, 1);
        EXPECT_EQ(played(), step.expected) << step.action << " at " << step.fraction;
    }
    // The timed object came at 0.5 and stays after the action.
    EXPECT_NE(m_dancer->getEntity("flag"), nullptr);
}

TEST_F(GraphicObjectActionTest, TheInheritMaskFiltersWhatAnActionFromTheParentApplies)
{
    struct Case
    {
        const char* inherit;
        bool animation;
        bool sound;
        bool hidden;
        bool object;
    };
    // Empty mask: every part applies. "animation" lets only the animation through; "sound object"
    // lets the sound and the added entity through but not the hiding; "transform" lets none of the
    // four through.
    const Case cases[] = {
        {"", true, true, true, true},
        {"animation", true, false, false, false},
        {"sound object", false, true, false, true},
        {"transform", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        // Cleared every round so that "heir" is registered again with this round's mask.
        RenderInfoRegistry::clearRenderInfos();
        // An empty mask leaves the inherit attribute out altogether rather than writing it empty.
        std::string inherit = *c.inherit != '\0' ? std::string(" inherit=\"") + c.inherit + "\"" : "";
        ASSERT_TRUE(loadRenderInfos(R"(<RenderInfos>
          <RenderInfo name="elder">
            <Action name="mixed">
              <Animation name="walk"/>
              <Sound objectname="voice" name="snd"/>
              <Visibility objectname="prop" time="0" visible="false"/>
              <Entity objectname="extra" source="helmet.mesh" time="0"/>
            </Action>
          </RenderInfo>
          <RenderInfo name="heir" parent="elder")" +
                                    inherit + R"(>
            <Entity source="humanoid.mesh"/>
            <Entity objectname="prop" source="sword.mesh"/>
            <Soundobject objectname="voice"/>
          </RenderInfo></RenderInfos>)"));
        GraphicObject* heir = GraphicManager::createGraphicObject("heir", "h", 5);
        // Creating the object may log sounds; only the action's sound must count.
        m_sounds.calls.clear();
        heir->updateAction("mixed", 0.5f, 1);
        EXPECT_EQ(heir->getEntity("")->getAnimationState("walk")->getEnabled(), c.animation) << c.inherit;
        EXPECT_EQ(played("h") == Sounds{"snd"}, c.sound) << c.inherit;
        EXPECT_EQ(!heir->getEntity("prop")->getVisible(), c.hidden) << c.inherit;
        EXPECT_EQ(heir->getEntity("extra") != nullptr, c.object) << c.inherit;
        // "mixed" is defined only by "elder", so the main action records that it came from the
        // parent.
        EXPECT_TRUE(heir->getMainAction().inherited);
        // Destroyed every round so the next round can create "h" again from the new render info.
        GraphicManager::destroyGraphicObject(heir);
    }
}

TEST_F(GraphicObjectActionTest, NestedObjectsPlayTheVariantTheMainObjectDrew)
{
    // A fixed seed makes the drawn variants the same on every run.
    Random::srand(20261214);
    for (int round = 0; round < 6; ++round)
    {
        // Without a variant argument the object draws one; the checks below bound it to [1,
        // 1000000) and require "buddy" to hold the same.
        m_dancer->updateAction("pick", 0.0f);
        int variant = m_dancer->getVariant();
        EXPECT_GE(variant, 1);
        EXPECT_LT(variant, 1000000);
        EXPECT_EQ(m_dancer->getSubobject("buddy")->getVariant(), variant);
        // The variant chooses among the three "pick" definitions by remainder, e.g. variant 7
        // gives 7 % 3 = 1 and so v1.
        std::string index = std::to_string(variant % 3);
        EXPECT_EQ(played("d"), Sounds{"v" + index});
        // Finishing "pick" through another action; the next call throws away the sounds this logs.
        m_dancer->updateAction("other", 0.0f);
        played("d");
    }
    // A fixed variant is kept: 7 picks the second of three.
    m_dancer->updateAction("pick", 0.0f, 7);
    // The nested object plays its own list's second entry, so it uses the variant it was given and
    // not one of its own.
    EXPECT_EQ(played("buddy"), Sounds{"w1"});
    // Starting over and going on with the same variant keeps it.
    m_dancer->updateAction("pick", 0.0f, 7);
    m_dancer->updateAction("pick", 0.5f, 7);
    EXPECT_EQ(m_dancer->getVariant(), 7);
}

TEST_F(GraphicObjectActionTest, AnActiveStateRestartsWhenItsPhaseHasRunOut)
{
    m_dancer->setState("glow", true);
    EXPECT_EQ(played(), Sounds{"on"});
    // The activation is 100 long, so 300 ends it and the object goes into the active phase,
    // playing "loop".
    m_dancer->update(300.0f);
    const StateRecord* glow = m_dancer->getState("glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->phase, 2);
    EXPECT_EQ(glow->action.name, "active:glow");
    EXPECT_EQ(played(), Sounds{"loop"});
    // The active phase restarts from 0: the 200 left over after the activation is not carried, so
    // 300 more gives 0.3, then 0.6 and 0.9.
    for (float expected : {0.3f, 0.6f, 0.9f})
    {
        m_dancer->update(300.0f);
        EXPECT_NEAR(glow->action.fraction, expected, 1e-5f);
        EXPECT_EQ(played(), Sounds{});
    }
    // 0.9 + 0.3 passes 1, so the phase starts over at fraction 0, again without carrying the
    // surplus, and "loop" plays anew.
    m_dancer->update(300.0f);
    EXPECT_NEAR(glow->action.fraction, 0.0f, 1e-5f);
    EXPECT_EQ(played(), Sounds{"loop"});

    m_dancer->setState("glow", false);
    EXPECT_EQ(glow->phase, 3);
    EXPECT_EQ(played(), Sounds{"off"});
    m_dancer->update(30.0f);
    // 30 of the 50-long deactivation.
    EXPECT_NEAR(glow->action.fraction, 0.6f, 1e-5f);
    m_dancer->update(30.0f);
    // The second 30 reaches the end, firing "offEnd" at its start of 1, and the state record is
    // removed; glow must not be dereferenced after this point.
    EXPECT_EQ(played(), Sounds{"offEnd"});
    EXPECT_EQ(m_dancer->getState("glow"), nullptr);
}

TEST_F(GraphicObjectActionTest, StateSwitchesFinishTheRunningPhase)
{
    // On and off in one frame: the activation runs to its end, then the deactivation begins.
    m_dancer->setState("glow", true);
    m_dancer->setState("glow", false);
    // "on" fires when the activation starts and "off" when the deactivation starts, in that order,
    // within the same frame.
    EXPECT_EQ(played(), (Sounds{"on", "off"}));
    EXPECT_EQ(m_dancer->getState("glow")->phase, 3);

    // The set of flags: missing states go off, states in the set come (back) on.
    m_dancer->updateAllStates({"glow"});
    EXPECT_EQ(m_dancer->getState("glow")->phase, 1);
    EXPECT_EQ(played(), (Sounds{"offEnd", "on"}));
    // A state already on is not started over by a set that still holds it.
    m_dancer->updateAllStates({"glow"});
    EXPECT_EQ(played(), Sounds{});
    m_dancer->updateAllStates({});
    EXPECT_EQ(m_dancer->getState("glow")->phase, 3);
    // "buddy" defines no glow state of its own, yet it follows the main object's switch.
    EXPECT_EQ(m_dancer->getSubobject("buddy")->getState("glow")->phase, 3) << "nested objects follow";
}

TEST_F(GraphicObjectActionTest, APhaseWithoutLengthStandsAtItsStartAndEndsWithTheNextTime)
{
    // "bare" is not in the render info, so none of its phases has a length.
    m_dancer->setState("bare", true);
    m_dancer->update(0.0f);
    EXPECT_EQ(m_dancer->getState("bare")->phase, 1);
    m_dancer->update(300.0f);
    const StateRecord* bare = m_dancer->getState("bare");
    EXPECT_EQ(bare->phase, 2);
    // With no length the fraction stays at 0 instead of 300 divided by zero.
    EXPECT_EQ(bare->action.fraction, 0.0f);
    EXPECT_FALSE(std::isnan(bare->action.fraction));
    m_dancer->update(300.0f);
    EXPECT_EQ(bare->action.fraction, 0.0f);
    m_dancer->setState("bare", false);
    // The next update after switching off removes the state.
    m_dancer->update(16.0f);
    EXPECT_EQ(m_dancer->getState("bare"), nullptr);
}
} // namespace
