/*
 * Tests StateProbe, which turns a Document and an optional game object into a line of JSON and
 * writes it to a file. appendJsonString escapes text into string literals. describe builds the
 * JSON with the frame number first. update numbers frames from 1, writes the description to its
 * file and logs a failed write only once.
 */
#include "stateprobe.h"

#include "document.h"
#include "logcapture.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
struct JsonCase
{
    std::string text;
    std::string literal;
};

TEST(StateProbeTest, TextsBecomeJsonStringLiterals)
{
    const JsonCase cases[] = {
        {"", "\"\""},
        {"Hilda", "\"Hilda\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir", "\"C:\\\\dir\""},
        {"two\nlines", "\"two\\nlines\""},
        {std::string("tab\tnul\0del\x7f", 12), "\"tab\\u0009nul\\u0000del\\u007f\""},
        // UTF-8 stays as it is.
        {"Gr\xc3\xbc\xc3\x9f"
         "e",
         "\"Gr\xc3\xbc\xc3\x9f"
         "e\""},
    };
    for (const JsonCase& c : cases)
    {
        // Starting from "x" checks that the literal is appended rather than assigned.
        std::string out = "x";
        appendJsonString(out, c.text);
        EXPECT_EQ("x" + c.literal, out) << c.literal;
    }
}

TEST(StateProbeTest, BeforeAGameTheStateHoldsTheScreenAlone)
{
    Document document;
    const std::string json = StateProbe::describe(document, nullptr, 7);
    EXPECT_EQ(0u, json.find("{\"frame\":7,\"game_state\":")) << json;
    EXPECT_NE(std::string::npos, json.find("\"scene_region_id\":-1")) << json;
    EXPECT_EQ(std::string::npos, json.find("\"player\"")) << json;
    // 13 is the length of the closing "widgets":[]}, so the JSON must end with an empty widget
    // list.
    EXPECT_EQ("\"widgets\":[]}", json.substr(json.size() - 13)) << json;
}

TEST(StateProbeTest, WritesEveryFewFramesAndReportsAFailedWriteOnce)
{
    Document document;
    TempFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string file = folder / "state.json";
    StateProbe probe(file);
    probe.update(document, nullptr);
    std::ifstream first(file);
    std::stringstream written;
    written << first.rdbuf();
    // The first frame differs from the state before: it is written at once.
    EXPECT_EQ(StateProbe::describe(document, nullptr, 1) + "\n", written.str());

    // The folder does not exist, so every write fails. The error must still be logged only once
    // across 3 * INTERVAL updates.
    StateProbe lost(folder / "no such folder/state.json");
    LogCapture log(LOGLEVEL_ERROR);
    for (int frame = 0; frame < 3 * StateProbe::INTERVAL; ++frame)
        lost.update(document, nullptr);
    EXPECT_EQ(1u, log.count("could not write the state")) << log.text();
}
} // namespace
