/*
 * Tests the template loader by loading object-group and object-template data files into the
 * ObjectFactory registry, then checking the registered values and the exact warning lines. Each
 * test captures the log while loading and compares it line by line before querying ObjectFactory.
 * Loading the same file a second time checks the duplicate-name messages. The fixture resets
 * ObjectFactory after every test so registrations never carry over. The last test builds a TinyXML
 * document from inline text and passes it straight to loadObjectGroup.
 */
#include "templateloader.h"

#include "logcapture.h"
#include "objectfactory.h"
#include "testdata.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

namespace
{
class TemplateLoaderTest : public ::testing::Test
{
protected:
    // Without the reset, the next test would find groups already registered, and its first load
    // would log duplicate messages that its exact line comparisons do not expect.
    void TearDown() override { ObjectFactory::reset(); }
};

TEST_F(TemplateLoaderTest, ObjectGroups)
{
    const std::string file = GAMEDATA_DIR + "object_groups/groups.xml";
    LogCapture log;
    // Unexpected elements only produce warnings, so the load still reports success.
    ASSERT_TRUE(TemplateLoader::loadObjectGroupData(file));
    // Each line is "[W] ", the path, " : " and the message, and the whole vector is compared, so
    // order and count both matter.
    EXPECT_EQ((std::vector<std::string>{"[W] " + file + " : unexpected element of <ObjectContent>: Chair",
                                        "[W] " + file + " : unexpected element of <ObjectGroup>: ObjectGroup",
                                        "[W] " + file + " : unexpected element of <ObjectGroup>: Mesh"}),
              log.lines());
    // A group inside a group is not read; one nested elsewhere is.
    EXPECT_EQ((std::vector<std::string>{"bare", "camp1"}), ObjectFactory::getRegisteredNames("object groups"));

    const ObjectGroup* camp = ObjectFactory::getObjectGroup("camp1");
    EXPECT_EQ(Shape::CIRCLE, camp->m_shape.m_type); // "rect" is not "RECT"
    EXPECT_EQ(4.0f, camp->m_shape.m_radius);
    // EXPECT_FLOAT_EQ allows a few units of rounding for the angle, while values such as 4.0 and
    // 0.5 are exact in binary and are compared with EXPECT_EQ.
    EXPECT_FLOAT_EQ(3.14159f, camp->m_shape.m_angle);
    EXPECT_EQ(Vector(1.0f, 2.0f), camp->m_waypointPosition);
    // ASSERT rather than EXPECT, so front() and back() below are never called on an empty list.
    ASSERT_EQ(2u, camp->m_objects.size());
    const GroupObject& tent = camp->m_objects.front();
    EXPECT_EQ("tent", tent.m_subtype);
    EXPECT_EQ("tent1", tent.m_name);
    EXPECT_EQ(Vector(1.0f, -1.0f), tent.m_center);
    EXPECT_FLOAT_EQ(3.14159f, tent.m_angle);
    EXPECT_EQ(0.5f, tent.m_probability);
    EXPECT_FALSE(tent.m_probAngle); // "True" is not "true"
    EXPECT_EQ(0.5f, tent.m_height);
    EXPECT_TRUE(camp->m_objects.back().m_probAngle);
    EXPECT_EQ(1.0f, camp->m_objects.back().m_probability);
    // The second location of a name wins, the first area of a name stays.
    EXPECT_EQ(Vector(2.0f, 0.0f), camp->m_locations.at("entry"));
    EXPECT_EQ(Shape::RECT, camp->m_areas.at("yard").m_type);
    EXPECT_EQ(Vector(2.0f, 1.0f), camp->m_areas.at("yard").m_extent);

    const ObjectGroup* bare = ObjectFactory::getObjectGroup("bare");
    EXPECT_EQ(Shape::CIRCLE, bare->m_shape.m_type);
    EXPECT_EQ(0.0f, bare->m_shape.m_radius);
    // The shape lookup by group name gives the same zero radius as the stored group.
    EXPECT_EQ(0.0f, ObjectFactory::getObjectGroupShape("bare").m_radius);

    // A fresh capture holds only the messages of the second load, and its return value is not
    // checked.
    LogCapture again;
    TemplateLoader::loadObjectGroupData(file);
    EXPECT_TRUE(again.contains("Object group template with name camp1 already exists"));
}

TEST_F(TemplateLoaderTest, Templates)
{
    const std::string file = GAMEDATA_DIR + "obj_templates/templates.xml";
    LogCapture log;
    ASSERT_TRUE(TemplateLoader::loadObjectTemplateData(file));
    // A stray element in a group template is ignored without a message.
    EXPECT_EQ((std::vector<std::string>{"[W] " + file + " : unexpected element of <Environment>: Group",
                                        "[W] " + file + " : unexpected element of <ObjectTemplate>: Mesh"}),
              log.lines());

    struct Case
    {
        const char* environment;
        const char* expected;
    };
    // Each case pairs an environment with the name that "$tree" should resolve to there, and an
    // empty expected name means nothing resolved.
    const Case cases[] = {
        {"meadow", "oak"},
        {"meadow#wet", "oak"},
        {"desert", ""},       // listed without objects
        {"tundra", "willow"}, // the later of two defaults
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ObjectFactory::resolveObjectTemplate(c.environment, "$tree")) << c.environment;
    // Each template type resolves on its own per environment, so "tundra" has a "$tree" but no
    // "$camp".
    EXPECT_EQ("camp1", ObjectFactory::resolveGroupTemplate("meadow", "$camp"));
    EXPECT_EQ("", ObjectFactory::resolveGroupTemplate("tundra", "$camp"));
    // getObjectGroupShape takes a template name here, as well as a concrete group name such as
    // "bare" in the test above.
    Shape shape = ObjectFactory::getObjectGroupShape("$camp");
    EXPECT_EQ(Shape::RECT, shape.m_type);
    EXPECT_EQ(Vector(5.0f, 3.0f), shape.m_extent);
    EXPECT_FLOAT_EQ(1.570795f, shape.m_angle);

    LogCapture again;
    TemplateLoader::loadObjectTemplateData(file);
    EXPECT_TRUE(again.contains("Duplicate template type $tree. Replacing data."));
    EXPECT_TRUE(again.contains("Object template with name $camp already exists"));
}

TEST_F(TemplateLoaderTest, CommentsAndTextsInListsAreSkippedSilently)
{
    TiXmlDocument doc;
    // The document is built in memory, so loadObjectGroup is handed the parsed nodes and no file
    // path is involved.
    doc.Parse("<ObjectGroup name=\"g\"><ObjectContent><!-- c -->text<Object subtype=\"a\"/></ObjectContent>"
              "<Locations><!-- c --></Locations><Areas>words</Areas></ObjectGroup>");
    LogCapture log;
    TemplateLoader::loadObjectGroup(&doc);
    // Comment and text nodes produce no message at all, unlike unexpected elements, and the one
    // real object is still read.
    EXPECT_EQ("", log.text());
    EXPECT_EQ(1u, ObjectFactory::getObjectGroup("g")->m_objects.size());
    // The broken data file makes the loader return false, whereas the warnings above leave it
    // returning true.
    EXPECT_FALSE(TemplateLoader::loadObjectGroupData(GAMEDATA_DIR + "broken/broken.xml"));
}
} // namespace
