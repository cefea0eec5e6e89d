/*
 * Tests VLUtil::Clipboard against real CEGUI edit boxes. Each case builds a sheet with one focused
 * box and fills the clipboard through _copyToClipboard, then calls paste or copy and reads back
 * both the box text and _readFromClipboard. With no focused window, paste returns false, so the
 * box must be activated before the clipboard is used. Cases inside one test call TearDown
 * themselves so that each one starts from an empty GUI.
 */
#include "clipboard.h"

#include "guiteardown.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

namespace
{
/// An edit box alone on a sheet with the input focus; the clipboard keeps
/// its text inside the process.
class ClipboardBox : public ::testing::Test
{
protected:
    void TearDown() override { destroyAllWidgets(); }

    // start and length give the selection in characters, ending at start + length. Only Editbox
    // and MultiLineEditbox take the selection and the read-only flag; any other type, such as a
    // button, just gets the text.
    CEGUI::Window* focusedBox(const char* type, const char* text, size_t start, size_t length, bool readOnly = false)
    {
        CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
        CEGUI::Window* sheet = manager.createWindow("DefaultWindow", "Sheet");
        CEGUI::Window* box = manager.createWindow(type, "Box");
        sheet->addChild(box);
        // The sheet becomes the root of the default context, so that activate can give the box the
        // input focus.
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(sheet);
        // The cast hands the bytes over as UTF-8, which the multi-byte cases need.
        box->setText(reinterpret_cast<const CEGUI::utf8*>(text));
        if (auto* single = dynamic_cast<CEGUI::Editbox*>(box))
        {
            single->setSelection(start, start + length);
            single->setReadOnly(readOnly);
        }
        else if (auto* multi = dynamic_cast<CEGUI::MultiLineEditbox*>(box))
        {
            multi->setSelection(start, start + length);
            multi->setReadOnly(readOnly);
        }
        box->activate();
        return box;
    }

    /// The box's text without the line break that a multi-line box adds.
    static std::string textOf(const CEGUI::Window* box)
    {
        std::string text = box->getText().c_str();
        if (dynamic_cast<const CEGUI::MultiLineEditbox*>(box) != nullptr && !text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    VLUtil::Clipboard clipboard{false};
};

TEST_F(ClipboardBox, PasteReplacesTheSelectionAsTheBoxKindWants)
{
    struct Case
    {
        const char* type;
        std::string clip;
        const char* expected;
        size_t caret;
    };
    const std::string long500(500, 'x');
    // 500 characters of two bytes each: counted as characters, not bytes.
    std::string umlauts;
    for (int i = 0; i < 500; ++i)
        umlauts += "\xC3\xA4";
    // Every case starts from "hello" with "ell" (1 to 4) selected. An Editbox puts the clip in
    // place of the selection and leaves the caret after it: "h" + "abc" + "o", with the caret at 1
    // + 3 = 4. The multi-line box drops the selection and the clip lands after the remaining "ho".
    // A 501-character clip is refused with a 14-character message, so the caret sits at 1 + 14 =
    // 15. An empty clip only removes the selection.
    const Case cases[] = {
        {"TaharezLook/Editbox", "abc", "habco", 4},
        {"TaharezLook/MultiLineEditbox", "abc", "hoabc", 0},
        {"TaharezLook/Editbox", long500 + "y", "htoo much data!o", 15},
        {"TaharezLook/Editbox", "", "ho", 1},
        {"TaharezLook/Editbox", "\xE2\x82\xAC\xC3\xA4", "h\xE2\x82\xAC\xC3\xA4o", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " <- " + c.clip.substr(0, 20));
        CEGUI::Window* box = focusedBox(c.type, "hello", 1, 3);
        // ASSERT leaves the loop on failure; the fixture's own TearDown then still clears the
        // widgets.
        ASSERT_TRUE(clipboard._copyToClipboard(c.clip));
        EXPECT_TRUE(clipboard.paste());
        EXPECT_EQ(c.expected, textOf(box));
        if (auto* single = dynamic_cast<CEGUI::Editbox*>(box))
        {
            // The caret of 3 in the multi-byte row shows that the caret moves by characters of the
            // clip, not by its bytes.
            EXPECT_EQ(c.caret, single->getCaretIndex());
        }
        TearDown();
    }
    // Both the 500 characters and the 1000 bytes of two-byte sequences come back whole, so reading
    // does not cut either size.
    focusedBox("TaharezLook/Editbox", "", 0, 0);
    clipboard._copyToClipboard(long500);
    EXPECT_EQ(long500, clipboard._readFromClipboard());
    clipboard._copyToClipboard(umlauts);
    EXPECT_EQ(umlauts, clipboard._readFromClipboard());
}

TEST_F(ClipboardBox, CopyAndCutTakeTheSelectionOnlyFromWritableEditBoxes)
{
    struct Case
    {
        const char* type;
        bool readOnly;
        bool cut;
        bool result;
        const char* boxAfter;
        const char* clipboardAfter;
    };
    // Each case starts with characters 1 to 3 selected and "before" on the clipboard. The
    // selection holds a multi-byte character, so the copied text must be taken in characters. A
    // read-only box still copies but refuses to cut, and a button does neither; a refusal leaves
    // both the box and "before" untouched.
    const Case cases[] = {
        {"TaharezLook/Editbox", false, false, true, "h\xC3\xA4llo", "\xC3\xA4ll"},
        {"TaharezLook/Editbox", false, true, true, "ho", "\xC3\xA4ll"},
        {"TaharezLook/MultiLineEditbox", false, true, true, "ho", "\xC3\xA4ll"},
        {"TaharezLook/Editbox", true, true, false, "h\xC3\xA4llo", "before"},
        {"TaharezLook/Editbox", true, false, true, "h\xC3\xA4llo", "\xC3\xA4ll"},
        {"TaharezLook/Button", false, false, false, "h\xC3\xA4llo", "before"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + (c.cut ? " cut" : " copy") + (c.readOnly ? " read-only" : ""));
        CEGUI::Window* box = focusedBox(c.type, "h\xC3\xA4llo", 1, 3, c.readOnly);
        clipboard._copyToClipboard("before");
        EXPECT_EQ(c.result, clipboard.copy(c.cut));
        EXPECT_EQ(c.boxAfter, textOf(box));
        EXPECT_EQ(c.clipboardAfter, clipboard._readFromClipboard());
        TearDown();
    }
    // Nothing selected: an empty text goes onto the clipboard.
    focusedBox("TaharezLook/Editbox", "hello", 2, 0);
    clipboard._copyToClipboard("before");
    EXPECT_TRUE(clipboard.copy(false));
    EXPECT_EQ("", clipboard._readFromClipboard());
}

TEST_F(ClipboardBox, PasteLeavesButtonsAndReadOnlyBoxesAlone)
{
    for (const char* type : {"TaharezLook/Button", "TaharezLook/Editbox"})
    {
        // Both windows are made read-only, but the flag only reaches the Editbox; the button is
        // refused as a button.
        CEGUI::Window* box = focusedBox(type, "hello", 1, 3, true);
        clipboard._copyToClipboard("abc");
        EXPECT_FALSE(clipboard.paste()) << type;
        EXPECT_EQ("hello", textOf(box));
        TearDown();
    }
    // Nothing focused at all.
    clipboard._copyToClipboard("abc");
    EXPECT_FALSE(clipboard.paste());
}
} // namespace
