/*
 * Builds four dialog windows on CEGUI widgets: three load a layout file and wire their buttons by
 * widget name, and one builds its widgets in code under a name prefix. Each puts its texts through
 * menuText in updateTranslation, which its constructor calls once to set the first texts. The
 * warning is opened through the static show, which stores the untranslated id on its label so that
 * a later updateTranslation can translate it again. The save-exit and error buttons pass their
 * clicks on to the Document. The warning's button hides the dialog and gives typing back to the
 * widget that show recorded.
 */
#include "dialogwindows.h"

#include "document.h"
#include "gettext.h"
#include "guitext.h"
#include "widgetregistry.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/System.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/PushButton.h>

namespace
{
/// The user string of "WarningDialogLabel" that holds the message id of the open warning.
const char* const MESSAGE_ID = "MessageId";
/// The user string of "WarningDialogWindow" that names the widget typing went to before the warning.
const char* const RETURN_FOCUS = "ReturnFocus";

// The empty text is not a message id: gettext keeps it for the catalogue header.
void subscribeClicked(const char* button, CEGUI::Event::Subscriber handler)
{
    // Looks the button up by name when called, so the layout holding it must already be loaded, as
    // each constructor does before subscribing.
    widgetregistry::get(button)->subscribeEvent(CEGUI::PushButton::EventClicked, handler);
}

// Places a new, unparented window by fractions of the parent it will get. For example, x 0.3 with
// w 0.4 spans 30% to 70% of the parent's width. The caller must attach it.
CEGUI::Window* createWidget(const char* type, const std::string& name, float x, float y, float w, float h)
{
    CEGUI::Window* widget = CEGUI::WindowManager::getSingleton().createWindow(type, name);
    widget->setPosition(CEGUI::UVector2(relativeDim(x), relativeDim(y)));
    widget->setSize(CEGUI::USize(relativeDim(w), relativeDim(h)));
    return widget;
}
} // namespace

SaveExitWindow::SaveExitWindow(Document* document) : Window(document)
{
    // The layout has to exist before the buttons below are looked up by name.
    m_window = loadLayout("SaveExitWindow.layout");
    subscribeClicked("GameExitConfirmButton", CEGUI::Event::Subscriber(&SaveExitWindow::onConfirmClicked, this));
    subscribeClicked("GameExitAbortButton", CEGUI::Event::Subscriber(&SaveExitWindow::onAbortClicked, this));
    updateTranslation();
}

void SaveExitWindow::updateTranslation()
{
    setText(widgetregistry::get("GameExitConfirmButton"), menuText("Ok"));
    setText(widgetregistry::get("GameExitAbortButton"), menuText("Abort"));
    setText(widgetregistry::get("SaveExitLabel"), menuText("Save and Exit?"));
}

bool SaveExitWindow::onConfirmClicked(const CEGUI::EventArgs&)
{
    // Returning true marks the click as handled for CEGUI.
    m_document->onButtonSaveExitConfirm();
    return true;
}

bool SaveExitWindow::onAbortClicked(const CEGUI::EventArgs&)
{
    m_document->onButtonSaveExitAbort();
    return true;
}

WarningDialogWindow::WarningDialogWindow(Document* document) : Window(document)
{
    m_window = loadLayout("WarningDialogWindow.layout");
    subscribeClicked("WarningDialogConfirmButton",
                     CEGUI::Event::Subscriber(&WarningDialogWindow::onConfirmClicked, this));
    updateTranslation();
}

void WarningDialogWindow::updateTranslation()
{
    setText(widgetregistry::get("WarningDialogConfirmButton"), menuText("Ok"));
    CEGUI::Window* label = widgetregistry::get("WarningDialogLabel");
    std::string message;
    // The id is read back from the label, not from a member, because the static show has no
    // instance to write to. Before any warning the message stays empty, and menuText hands an
    // empty text back without translating it.
    if (label->isUserStringDefined(MESSAGE_ID))
        message = label->getUserString(MESSAGE_ID).c_str();
    setText(label, menuText(message));
}

void WarningDialogWindow::show(const std::string& messageId)
{
    CEGUI::Window* dialog = widgetregistry::get("WarningDialogWindow");
    // Typing goes back where it went once the warning is confirmed.
    CEGUI::Window* sheet = CEGUI::System::getSingleton().getDefaultGUIContext().getRootWindow();
    // The root's active child is the widget that has input now. It is recorded only if it lies
    // outside the dialog, so a second show does not make the dialog its own return target.
    CEGUI::Window* focus = sheet != nullptr ? sheet->getActiveChild() : nullptr;
    if (focus != nullptr && focus != dialog && !dialog->isAncestor(focus))
        dialog->setUserString(RETURN_FOCUS, focus->getName());
    // Shown over whatever sheet is up: the start menu's, or the game screen's (a savegame that failed).
    if (sheet != nullptr && dialog->getParent() != sheet)
        sheet->addChild(dialog);
    // The dialog keeps its own alpha, so it does not fade along with the sheet it sits on.
    dialog->setInheritsAlpha(false);
    dialog->setVisible(true);
    // While modal, the dialog keeps input from the other windows until confirm clears the modal
    // state.
    dialog->setModalState(true);
    CEGUI::Window* label = widgetregistry::get("WarningDialogLabel");
    // The id is stored untranslated, as UTF-8 bytes, so that updateTranslation can translate it
    // again in another language.
    label->setUserString(MESSAGE_ID, reinterpret_cast<const CEGUI::utf8*>(messageId.c_str()));
    setText(label, menuText(messageId));
}

bool WarningDialogWindow::onConfirmClicked(const CEGUI::EventArgs&)
{
    m_window->setVisible(false);
    m_window->setModalState(false);
    if (m_window->isUserStringDefined(RETURN_FOCUS))
    {
        // The widget is found again by name and checked for null. A widget that is no longer
        // visible is not activated.
        CEGUI::Window* focus = widgetregistry::find(m_window->getUserString(RETURN_FOCUS).c_str());
        if (focus != nullptr && focus->isEffectiveVisible())
            focus->activate();
        // The stored name is blanked once used, so a later confirm does not go back to the same
        // widget again.
        m_window->setUserString(RETURN_FOCUS, "");
    }
    return true;
}

// The message is fixed at construction, so updateTranslation always shows the translation of this
// one text.
ErrorDialogWindow::ErrorDialogWindow(Document* document) : Window(document), m_message("Network connection timed out")
{
    m_window = loadLayout("ErrorDialogWindow.layout");
    subscribeClicked("ErrorDialogConfirmButton", CEGUI::Event::Subscriber(&ErrorDialogWindow::onConfirmClicked, this));
    updateTranslation();
}

void ErrorDialogWindow::updateTranslation()
{
    setText(widgetregistry::get("ErrorDialogConfirmButton"), menuText("Ok"));
    setText(widgetregistry::get("ErrorDialogLabel"), menuText(m_message));
}

bool ErrorDialogWindow::onConfirmClicked(const CEGUI::EventArgs&)
{
    m_document->onButtonErrorDialogConfirm();
    return true;
}

MessageQuestionWindow::MessageQuestionWindow(Document* document, std::string name, std::string question,
                                             std::string button1, CEGUI::Event::Subscriber handler1,
                                             std::string button2, CEGUI::Event::Subscriber handler2)
    : Window(document), m_name(std::move(name)), m_question(std::move(question)), m_button1(std::move(button1)),
      m_button2(std::move(button2))
{
    // The root covers 30% to 70% of its parent's width and 25% to 55% of its height. It starts
    // hidden.
    m_window = createWidget("TaharezLook/StaticImage", m_name, 0.3f, 0.25f, 0.4f, 0.3f);
    m_window->setProperty("Image", "Misc/QuestionDialog");
    m_window->setProperty("FrameEnabled", "false");
    m_window->setProperty("BackgroundEnabled", "false");
    m_window->setVisible(false);

    // The buttons are named from the root's name plus Button1 or Button2, the names
    // updateTranslation looks up. Both sit at 60% of the dialog's height, the first at 20% and the
    // second at 60% of its width.
    const std::pair<const char*, float> buttons[] = {{"Button1", 0.2f}, {"Button2", 0.6f}};
    // Pointers to the by-value parameters are enough, because they are read only inside this loop.
    CEGUI::Event::Subscriber* handlers[] = {&handler1, &handler2};
    for (int i = 0; i < 2; ++i)
    {
        CEGUI::Window* button =
            createWidget("TaharezLook/Button", m_name + buttons[i].first, buttons[i].second, 0.6f, 0.2f, 0.15f);
        m_window->addChild(button);
        button->setProperty("NormalImage", "MainMenu/SPBtnNormal");
        button->setProperty("DisabledImage", "MainMenu/SPBtnNormal");
        button->setProperty("HoverImage", "MainMenu/SPBtnHover");
        button->setProperty("PushedImage", "MainMenu/SPBtnPushed");
        button->subscribeEvent(CEGUI::PushButton::EventClicked, *handlers[i]);
    }

    CEGUI::Window* label =
        createWidget("TaharezLook/StaticText", m_name + "Label", 0.120732f, 0.327987f, 0.768301f, 0.111321f);
    m_window->addChild(label);
    label->setProperty("FrameEnabled", "false");
    label->setProperty("BackgroundEnabled", "false");
    label->setProperty("HorzFormatting", "CentreAligned");
    // The root enters the registry once its children are attached. updateTranslation, which runs
    // next, looks the children up there by their prefixed names.
    widgetregistry::add(m_window);
    updateTranslation();
}

void MessageQuestionWindow::updateTranslation()
{
    setText(widgetregistry::get(m_name + "Button1"), menuText(m_button1));
    setText(widgetregistry::get(m_name + "Button2"), menuText(m_button2));
    setText(widgetregistry::get(m_name + "Label"), menuText(m_question));
}
