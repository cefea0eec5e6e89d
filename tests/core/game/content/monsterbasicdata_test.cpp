/*
 * Checks how MonsterBasicData and MonsterAIVars write themselves into TinyXML elements. An
 * existing element is updated in place, keeping children and comments it already had. A bare
 * element gets every part added. Values equal to their defaults are left out or removed. Output is
 * printed with no indent and one node per line so whole elements can be compared as strings.
 */
#include "gamedata.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

namespace
{
// TiXmlPrinter with an empty indent and "\n" line breaks, giving one node per line with no leading
// spaces.
std::string print(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("\n");
    node.Accept(&printer);
    return printer.Str();
}

TiXmlDocument parse(const char* xml)
{
    TiXmlDocument doc;
    doc.Parse(xml);
    // A parse error is reported, but the document is still returned and the test goes on.
    EXPECT_FALSE(doc.Error()) << doc.ErrorDesc();
    return doc;
}

/// A goblin of the normal layer and the default fraction, with drops in slots 1 and 2 only.
MonsterBasicData goblin()
{
    MonsterBasicData type;
    type.m_subtype = "goblin";
    type.m_race = "goblins";
    type.m_fraction = "MONSTER";
    type.m_layer = GameObject::LAYER_NORMAL;
    type.m_name = TranslatableString("Goblin", "velmora");
    type.m_radius = 0.75f;
    type.m_dropSlots[0].init(0.5f, 0, 0, 0.25f, 0, 4, 1, 1, 0, 0);
    type.m_dropSlots[1].init(0, 0.1f, 0, 0, 2, 0, 10, 20, 0.5f, 30);
    BaseAttributes& attr = type.m_baseAttributes;
    attr.m_maxHealth = 80;
    attr.m_strength = 12;
    attr.m_walkSpeed = 2000;
    attr.m_attackSpeed = 1500;
    attr.m_experience = 40;
    attr.m_level = 3;
    // Every resistance cap is 50, and no expected output carries a resistance attribute.
    for (short& cap : attr.m_resistancesCap)
        cap = 50;
    // Sight 10 and chase 25 differ from the defaults 12 and 20 shown by the AI test. Shoot and
    // action equal sight, so only ai_sight_range and ai_chase_range get written.
    type.m_ai.m_sightRange = 10;
    type.m_ai.m_shootRange = 10;
    type.m_ai.m_actionRange = 10;
    type.m_ai.m_chaseRange = 25;
    return type;
}

// The write changes layer and name on the root, adds race and drops the "MONSTER" fraction. It
// inserts BasicAttributes and Geometry after Mesh and reuses the first two Dropslot elements for
// the filled slots while removing the other two. It also replaces the AI attributes and keeps
// RenderInfo, Mesh, the comment and EmotionSet in place.
TEST(MonsterBasicDataTest, WritingATypeChangesItsElementInPlace)
{
    TiXmlDocument doc = parse("<Monster subtype=\"goblin\" layer=\"BASE\" fraction=\"orcs\" name=\"Old\">"
                              "<RenderInfo name=\"goblin\"/>"
                              "<Mesh file=\"goblin.mesh\"/>"
                              "<Dropslots>"
                              "<Dropslot pbig=\"0.9\" min_level=\"7\" max_gold=\"3\"/>"
                              "<!-- the rare drops -->"
                              "<Dropslot psmall=\"0.2\"/>"
                              "<Dropslot pgold=\"0.9\"/>"
                              "<Dropslot pgold=\"0.1\"/>"
                              "</Dropslots>"
                              "<AI ai_sight_range=\"20\" ai_warn_range=\"9\"/>"
                              "<EmotionSet name=\"goblin\"/>"
                              "</Monster>");

    goblin().writeToXML(doc.RootElement());

    EXPECT_EQ("<Monster subtype=\"goblin\" layer=\"NORMAL\" name=\"Goblin\" race=\"goblins\">\n"
              "<RenderInfo name=\"goblin\" />\n"
              "<Mesh file=\"goblin.mesh\" />\n"
              "<BasicAttributes max_health=\"80\" strength=\"12\" experience=\"40\" level=\"3\" />\n"
              "<Geometry radius=\"0.75\" />\n"
              "<Dropslots>\n"
              "<Dropslot pbig=\"0.5\" pgold=\"0.25\" max_level=\"4\" />\n"
              "<!-- the rare drops -->\n"
              "<Dropslot pmedium=\"0.1\" min_level=\"2\" min_gold=\"10\" max_gold=\"20\" magic_prob=\"0.5\" "
              "magic_power=\"30\" />\n"
              "</Dropslots>\n"
              "<AI ai_sight_range=\"10\" ai_chase_range=\"25\" />\n"
              "<EmotionSet name=\"goblin\" />\n"
              "</Monster>\n",
              print(*doc.RootElement()));
}

// Layer 16 has no name here, so the existing "SPECIAL" stays. "wolves" is written as the fraction,
// and no subtype attribute is added although the type has one.
TEST(MonsterBasicDataTest, ABareElementGetsEveryPartAndOddLayersStayAlone)
{
    TiXmlElement bare("Monster");
    bare.SetAttribute("layer", "SPECIAL");
    MonsterBasicData type = goblin();
    type.m_layer = 16;
    type.m_fraction = "wolves";
    // With every slot's max level at -1, no Dropslot child is written, leaving an empty Dropslots
    // element.
    for (DropSlot& slot : type.m_dropSlots)
        slot.m_maxLevel = -1;

    type.writeToXML(&bare);

    EXPECT_EQ("<Monster layer=\"SPECIAL\" race=\"goblins\" fraction=\"wolves\" name=\"Goblin\">\n"
              "<Dropslots />\n"
              "<BasicAttributes max_health=\"80\" strength=\"12\" experience=\"40\" level=\"3\" />\n"
              "<Geometry radius=\"0.75\" />\n"
              "<AI ai_sight_range=\"10\" ai_chase_range=\"25\" />\n"
              "</Monster>\n",
              print(bare));

    // A node that is no element is left alone.
    TiXmlText text("words");
    // Writing to a text node or to nullptr, or writing the AI part to a text node, must leave the
    // text as it was. Only the first five characters are compared, since the printer adds a line
    // break.
    type.writeToXML(&text);
    type.writeToXML(nullptr);
    type.m_ai.writeToXML(&text);
    EXPECT_EQ("words", print(text).substr(0, 5));
}

// Each element starts with ai_sight_range and ai_warn_range at 99, so a value equal to its default
// must remove an existing attribute, not merely skip writing it. From the first row, the defaults
// are sight 12, random action 0, chase 20 and warn 4.
TEST(MonsterBasicDataTest, AIRangesEqualToTheirDefaultsAreLeftOut)
{
    struct Case
    {
        MonsterAIVars ai;
        const char* xml;
    } cases[] = {
        {{12, 12, 12, 0, 20, 4}, "<AI />"},
        // Shoot and action ranges default to the sight range.
        {{8, 8, 8, 0, 20, 4}, "<AI ai_sight_range=\"8\" />"},
        // An attribute that stays keeps its place.
        {{12, 6, 3, 0.25f, 30, 2.5f},
         "<AI ai_warn_range=\"2.5\" ai_shoot_range=\"6\" ai_action_range=\"3\" ai_randaction_prob=\"0.25\" "
         "ai_chase_range=\"30\" />"},
    };
    for (const Case& c : cases)
    {
        TiXmlElement element("AI");
        element.SetAttribute("ai_sight_range", "99");
        element.SetAttribute("ai_warn_range", "99");
        c.ai.writeToXML(&element);
        EXPECT_EQ(std::string(c.xml) + "\n", print(element));
    }
}
} // namespace
