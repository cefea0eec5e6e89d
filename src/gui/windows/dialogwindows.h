#ifndef VELMORA_DIALOGWINDOWS_H
#define VELMORA_DIALOGWINDOWS_H

#include "window.h"

#include <CEGUI/Event.h>

#include <string>

/// The save-and-exit question of the game screen.
class SaveExitWindow : public Window
{
public:
    explicit SaveExitWindow(Document* document);
    void update() override {}
    void updateTranslation() override;

private:
    bool onConfirmClicked(const CEGUI::EventArgs& args);
    bool onAbortClicked(const CEGUI::EventArgs& args);
};

/// The one-button warning of the start screen. The label keeps the message id
/// of the open warning, so that a language change translates it anew.
class WarningDialogWindow : public Window
{
public:
    explicit WarningDialogWindow(Document* document);
    void update() override {}
    void updateTranslation() override;

    /// Opens the warning modally with the message id, translated in the domain "menu".
    static void show(const std::string& messageId);

private:
    bool onConfirmClicked(const CEGUI::EventArgs& args);
};

/// The network error of the game screen.
class ErrorDialogWindow : public Window
{
public:
    explicit ErrorDialogWindow(Document* document);
    void update() override {}
    void updateTranslation() override;

private:
    bool onConfirmClicked(const CEGUI::EventArgs& args);

    std::string m_message;
};

/// A yes/no question built in code; its creator attaches the root and shows it.
class MessageQuestionWindow : public Window
{
public:
    MessageQuestionWindow(Document* document, std::string name, std::string question, std::string button1,
                          CEGUI::Event::Subscriber handler1, std::string button2, CEGUI::Event::Subscriber handler2);
    void update() override {}
    void updateTranslation() override;

private:
    std::string m_name;
    std::string m_question;
    std::string m_button1;
    std::string m_button2;
};

#endif
