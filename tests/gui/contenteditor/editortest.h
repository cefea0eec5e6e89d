#ifndef VELMORA_EDITORTEST_H
#define VELMORA_EDITORTEST_H

// The content editor's tests on CEGUI's NullRenderer, with an OGRE root that has no
// render system: the game's models are resources of the group "General", so meshes and
// skeletons load and scene nodes exist, but nothing renders and there is no preview.

#include "contenteditor.h"
#include "devtoolwindows.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace editortest
{
inline std::string text(const std::string& widget)
{
    return devtools::fromGuiText(widgetregistry::get(widget)->getText());
}

inline void click(const std::string& button)
{
    CEGUI::WindowEventArgs args(widgetregistry::get(button));
    widgetregistry::get(button)->fireEvent(CEGUI::PushButton::EventClicked, args);
}

/// Selects the list row of that text and fires the accept event, as a click on the row does.
inline void choose(const std::string& combobox, const std::string& row)
{
    auto* box = static_cast<CEGUI::Combobox*>(widgetregistry::get(combobox));
    CEGUI::ListboxItem* item = box->findItemWithText(devtools::toGuiText(row), nullptr);
    ASSERT_NE(item, nullptr) << row;
    box->setItemSelectState(item, true);
    box->setText(item->getText());
    CEGUI::WindowEventArgs args(box);
    box->fireEvent(CEGUI::Combobox::EventListSelectionAccepted, args);
}

inline void type(const std::string& widget, const std::string& text)
{
    widgetregistry::get(widget)->setText(devtools::toGuiText(text));
}

/// A few registered fixed objects, monsters and items, as the data loaders register
/// them; clearGameData empties the registries again.
void loadGameData();
void clearGameData();

/// The game sheet with a content editor on it; everything goes again afterwards.
class ContentEditorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs the editor's update once, as a frame does.
    void frame() { m_editor->update(nullptr, nullptr); }

    std::unique_ptr<ContentEditor> m_editor;
    /// Whether the editor starts shown.
    bool m_visible = true;
};

/// One tab of the editor, with a few registered types to copy from (loadGameData).
template <typename Tab> class TabTest : public ContentEditorTest
{
protected:
    void SetUp() override
    {
        loadGameData();
        ContentEditorTest::SetUp();
        for (const char* name : {ContentEditor::FIXED_OBJECT_EDITOR, ContentEditor::ITEM_EDITOR,
                                 ContentEditor::MONSTER_EDITOR, ContentEditor::RENDER_INFO_EDITOR})
            if (m_tab == nullptr)
                m_tab = dynamic_cast<Tab*>(m_editor->getComponent(name));
        ASSERT_NE(m_tab, nullptr);
        frame();
    }

    void TearDown() override
    {
        ContentEditorTest::TearDown();
        clearGameData();
    }

    Tab* m_tab = nullptr;
};
} // namespace editortest

#endif
