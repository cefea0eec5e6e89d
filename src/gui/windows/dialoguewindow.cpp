/*
 * Shows what creatures say, in three ways: two bars with speaker panes during the local player's
 * dialogue or a cutscene, speech bubbles over speakers near the player, and a window for the
 * dialogue's open question. Each frame, update switches the bars and fills both panes, then calls
 * updateSpeechBubbles, which places the bubbles through m_projection and ends by calling
 * updateQuestion. All widgets hang on the "GameScreen" sheet. Bubbles, answer labels and the
 * question window are created on first need and afterwards only shown, hidden and resized. The
 * ShownText records keep text from being wrapped again and images from being looked up again while
 * they stay the same. Clicks go back to the document, through onSkipClicked and onAnswerClicked.
 */
#include "dialoguewindow.h"

#include "creature.h"
#include "dialogue.h"
#include "document.h"
#include "guitext.h"
#include "markup.h"
#include "player.h"
#include "region.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

#include <cmath>

namespace
{
/// World units around the player in which creatures get bubbles; all of the region while talking.
const float BUBBLE_RANGE = 20.0f;
// Used when the region plays a cutscene or the player is in a dialogue. In that case bubbles are
// not dropped for being outside the view either.
const float WIDE_BUBBLE_RANGE = 1000.0f;
/// Bubbles sit this high over a creature's feet.
const float BUBBLE_HEIGHT = 2.5f;
// Applied to the speaker texts only when the font manager knows it. Otherwise the labels keep
// their default font.
const char* const TEXT_FONT = "DejaVuSerif-10";

/// The wrapped text as CEGUI shows it literally.
CEGUI::String literal(const CEGUI::String& text)
{
    // Wrapped text is passed through escapeMarkup before it is set, so the label shows it as
    // written.
    return guiString(escapeMarkup(text.c_str()));
}

// Unlike the credits helper, the parent here must not be null, because it is used without a check.
CEGUI::Window* create(const char* type, const std::string& name, CEGUI::Window* parent, const CEGUI::UVector2& position,
                      const CEGUI::USize& size)
{
    CEGUI::Window* widget = CEGUI::WindowManager::getSingleton().createWindow(type, name);
    parent->addChild(widget);
    widget->setPosition(position);
    widget->setSize(size);
    return widget;
}

CEGUI::UVector2 at(float x, float y)
{
    return CEGUI::UVector2(relativeDim(x), relativeDim(y));
}

CEGUI::USize size(float w, float h)
{
    return CEGUI::USize(relativeDim(w), relativeDim(h));
}

/// A frame window without frame, title bar and close button, and as small as it is made.
void bare(CEGUI::Window* frame)
{
    // The minimum size is set to zero so that the small sizes given later, such as a 60-pixel
    // bubble or a question window of size 0, are not raised to the frame window's own minimum.
    frame->setMinSize(CEGUI::USize(pixelDim(0), pixelDim(0)));
    frame->setProperty("FrameEnabled", "false");
    frame->setProperty("TitlebarEnabled", "false");
    frame->setProperty("CloseButtonEnabled", "false");
}

// Called every frame, so it sets the position only when it differs; an unchanged widget is not
// touched.
void setPosition(CEGUI::Window* widget, const CEGUI::UVector2& position)
{
    if (widget->getPosition() != position)
        widget->setPosition(position);
}

void setSize(CEGUI::Window* widget, const CEGUI::USize& size)
{
    if (widget->getSize() != size)
        widget->setSize(size);
}

// A null font measures as 0, which keeps the width and height arithmetic below working.
float textExtent(const CEGUI::Font* font, const std::string& text)
{
    return font == nullptr ? 0.0f : font->getTextExtent(guiString(text));
}

float fontHeight(const CEGUI::Font* font)
{
    return font == nullptr ? 0.0f : font->getFontHeight();
}
} // namespace

// m_sheet is taken from widgetregistry, so "GameScreen" must be registered before this window is
// built.
DialogueWindow::DialogueWindow(Document* document, Projection projection)
    : Window(document), m_projection(std::move(projection)), m_sheet(widgetregistry::get("GameScreen"))
{
    buildBars();
}

void DialogueWindow::buildBars()
{
    // Each subscription needs a subscriber of its own: they own what they call.
    auto skip = [this] { return CEGUI::Event::Subscriber(&DialogueWindow::onSkipClicked, this); };
    // Each bar is the full width and 15% of the height. The lower bar starts at 85%, so it ends at
    // the bottom edge.
    const CEGUI::USize barSize = size(1, 0.15f);
    m_lowerBar = create("TaharezLook/FrameWindow", "DialogueLowerBar", m_sheet, at(0, 0.85f), barSize);
    bare(m_lowerBar);
    m_upperBar = create("TaharezLook/FrameWindow", "DialogueUpperBar", m_sheet, at(0, 0), barSize);
    bare(m_upperBar);
    m_upperBar->setProperty("SizingEnabled", "false");
    for (CEGUI::Window* bar : {m_lowerBar, m_upperBar})
    {
        bar->subscribeEvent(CEGUI::Window::EventMouseButtonDown, skip());
        bar->setAlwaysOnTop(true);
        bar->setVisible(false);
        noMultiClick(bar);
    }

    const std::pair<const char*, CEGUI::Window*> backgrounds[] = {{"UpperBarBackground", m_upperBar},
                                                                  {"LowerBarBackground", m_lowerBar}};
    for (const auto& [name, bar] : backgrounds)
    {
        // Both backgrounds are 95% of their bar. The lower one is moved down by 5%, so in each bar
        // the gap of 5% is on the side facing the middle of the screen.
        const float top = bar == m_upperBar ? 0.0f : 0.05f;
        CEGUI::Window* background = create("TaharezLook/StaticImage", name, bar, at(0, top), size(1, 0.95f));
        background->setProperty("FrameEnabled", "false");
        background->setProperty("BackgroundEnabled", "true");
        // Passing mouse clicks through, and moving the background behind the other children, lets
        // clicks reach the bar's skip handler and the panes above it.
        background->setMousePassThroughEnabled(true);
        background->moveToBack();
    }

    const bool fontKnown = CEGUI::FontManager::getSingleton().isDefined(TEXT_FONT);
    for (int i = 0; i < 2; ++i)
    {
        const std::string n = std::to_string(i);
        // left is 0 for pane 0 and 1 for pane 1. The image therefore sits at 0.01 or 0.89, the
        // name at 0.12 or 0.58, and the text pane at 0.12 or 0.50 of the bar's width.
        const float left = i == 0 ? 0.0f : 1.0f;
        m_emotionImages[i] = create("TaharezLook/StaticImage", "SpeakerEmotionImage" + n, m_lowerBar,
                                    at(0.01f + 0.88f * left, 0.05f), size(0.1f, 0.9f));
        m_emotionImages[i]->setProperty("FrameEnabled", "true");
        m_emotionImages[i]->setProperty("BackgroundEnabled", "true");

        m_nameLabels[i] = create("TaharezLook/StaticText", "SpeakerNameLabel" + n, m_lowerBar,
                                 at(0.12f + 0.46f * left, 0.05f), size(0.3f, 0.22f));
        m_nameLabels[i]->setProperty("FrameEnabled", "false");
        m_nameLabels[i]->setProperty("BackgroundEnabled", "true");

        m_textPanes[i] = create("TaharezLook/ScrollablePaneNoBar", "SpeakerTextPane" + n, m_lowerBar,
                                at(0.12f + 0.38f * left, 0.27f), size(0.38f, 0.66f));
        m_textPanes[i]->subscribeEvent(CEGUI::Window::EventMouseButtonDown, skip());

        m_textLabels[i] =
            create("TaharezLook/StaticText", "SpeakerTextLabel" + n, m_textPanes[i], at(0, 0), size(0.99f, 0.99f));
        m_textLabels[i]->setProperty("FrameEnabled", "false");
        m_textLabels[i]->setProperty("BackgroundEnabled", "true");
        if (fontKnown)
            m_textLabels[i]->setFont(TEXT_FONT);
        m_textLabels[i]->subscribeEvent(CEGUI::Window::EventMouseButtonDown, skip());
        noMultiClick(m_textLabels[i]);
    }

    m_skipAll = create("TaharezLook/Button", "DialogueSkipAllButton", m_lowerBar, at(0.82f, 0.82f), size(0.06f, 0.18f));
    m_skipAll->setInheritsAlpha(false);
    m_skipAll->setAlwaysOnTop(true);
    // This sets the button's text, so it has to come after m_skipAll is created.
    updateTranslation();
    m_skipAll->subscribeEvent(CEGUI::PushButton::EventClicked, skip());

    widgetregistry::add(m_lowerBar);
    widgetregistry::add(m_upperBar);
}

void DialogueWindow::update()
{
    Player* player = m_document->getLocalPlayer();
    Region* region = player != nullptr ? player->getRegion() : nullptr;
    if (region == nullptr)
        return;
    const int dialogueId = player->getDialogueId();
    // A dialogue id of 0 means the player is not in a dialogue, so no dialogue is looked up.
    Dialogue* dialogue = dialogueId != 0 ? region->getDialogue(dialogueId) : nullptr;
    const bool trading = (m_document->getGuiState().shownWindows & SHOW_TRADE) != 0;
    // The bars show during a cutscene or a dialogue, but not while the trade window is open.
    const bool wanted = (region->getCutsceneMode() || dialogueId != 0) && !trading;
    // Both bars always change together, so checking the upper bar alone is enough to tell whether
    // they need switching.
    if (wanted != m_upperBar->isVisible())
    {
        m_upperBar->setVisible(wanted);
        m_lowerBar->setVisible(wanted);
    }
    // A cutscene with no dialogue keeps the bars but empties them. When the bars are not wanted,
    // the panes are left as they are inside the hidden bars.
    if (wanted && dialogue != nullptr)
    {
        setVisible(m_skipAll, true);
        for (int i = 0; i < 2; ++i)
            updatePane(i, *dialogue, *region);
    }
    else if (wanted)
        hidePanes();
    // Bubbles and the question are updated whether or not the bars show.
    updateSpeechBubbles();
}

void DialogueWindow::hidePanes()
{
    for (int i = 0; i < 2; ++i)
    {
        setVisible(m_emotionImages[i], false);
        setVisible(m_nameLabels[i], false);
        setVisible(m_textLabels[i], false);
    }
    setVisible(m_skipAll, false);
}

void DialogueWindow::updatePane(int pane, const Dialogue& dialogue, Region& region)
{
    const SpeakerState* speaker = dialogue.getSpeakerText(pane);
    // A pane without a speaker is emptied. A speaker that is missing from the region, or is not a
    // creature, leaves the pane showing what it had before.
    if (speaker == nullptr)
    {
        setVisible(m_emotionImages[pane], false);
        setVisible(m_nameLabels[pane], false);
        setVisible(m_textLabels[pane], false);
        return;
    }
    WorldObject* object = region.getObject(speaker->m_id);
    if (object == nullptr || !object->isCreature())
        return;
    const auto& creature = static_cast<const Creature&>(*object);
    setText(m_nameLabels[pane], escapeMarkup(creature.getName().getTranslation()));
    setVisible(m_nameLabels[pane], true);

    const SpeakText& speech = creature.getSpeakText();
    const std::string& spoken = speech.m_text.getTranslation();
    CEGUI::Window* label = m_textLabels[pane];
    // Speech that is empty, or that does not belong to the dialogue, hides the text while the name
    // stays visible.
    if (spoken.empty() || !speech.m_inDialogue)
        setVisible(label, false);
    else
    {
        std::string text = getBarText(spoken);
        const CEGUI::Font* font = label->getFont();
        // Wrapping happens only when the text changes. The new height is the number of lines times
        // the line spacing, rounded: 3 lines at 18.4 give 55 pixels.
        if (text != m_paneTexts[pane].text)
        {
            const float width = label->getUnclippedInnerRect().get().getWidth();
            WrappedText wrapped = wrapTextToWidth(guiString(text), width, font);
            const float lineSpacing = font != nullptr ? font->getLineSpacing() : 0.0f;
            label->setHeight(pixelDim(std::round(static_cast<float>(wrapped.lines) * lineSpacing)));
            label->setText(literal(wrapped.text));
            m_paneTexts[pane].text = std::move(text);
        }
        setVisible(label, true);
        if (font != nullptr)
        {
            // Uses the label's height in pixels after wrapping, together with the speech's elapsed
            // and total time.
            float position = getScrollPosition(label->getPixelSize().d_height, font->getLineSpacing(),
                                               speech.m_elapsedTime, speech.m_time);
            // A fraction of the way from the first lines to the last, not of the text's height.
            CEGUI::Scrollbar* scrollbar = static_cast<CEGUI::ScrollablePane*>(m_textPanes[pane])->getVertScrollbar();
            if (scrollbar->getUnitIntervalScrollPosition() != position)
                scrollbar->setUnitIntervalScrollPosition(position);
        }
    }
    setEmotionImage(m_emotionImages[pane], creature, m_paneTexts[pane].image);
    setVisible(m_emotionImages[pane], true);
}

void DialogueWindow::setEmotionImage(CEGUI::Window* widget, const Creature& creature, std::string& shown)
{
    // shown keeps the requested name even when it is cleared below. An image the GUI does not know
    // is therefore checked once, not on every frame.
    std::string image = creature.getEmotionImage(creature.getSpeakText().m_emotion);
    if (image == shown)
        return;
    shown = image;
    // An image the GUI does not know shows none rather than failing.
    if (!image.empty() && !CEGUI::ImageManager::getSingleton().isDefined(guiString(image)))
        image.clear();
    setProperty(widget, "Image", image);
}

void DialogueWindow::updateSpeechBubbles()
{
    Player* player = m_document->getLocalPlayer();
    Region* region = player != nullptr ? player->getRegion() : nullptr;
    if (region == nullptr)
        return;
    const int dialogueId = player->getDialogueId();
    const bool wide = region->getCutsceneMode() || dialogueId != 0;
    const float range = wide ? WIDE_BUBBLE_RANGE : BUBBLE_RANGE;
    // A rectangle centred on the player, with range as its extent on both axes.
    Shape around;
    around.m_type = Shape::RECT;
    around.m_center = player->getPosition();
    around.m_extent = Vector(range, range);
    m_found.clear();
    region->getObjectsInShape(&around, &m_found, 15, WorldObject::GROUP_CREATURE);

    // A quarter of the sheet's width in pixels is the width that bubble and question texts wrap
    // to.
    const float quarter = m_sheet->getInnerRectClipper().getWidth() * 0.25f;
    int n = 0;
    for (WorldObject* object : m_found)
    {
        if (!object->isCreature())
            continue;
        const Vector& position = object->getPosition();
        const auto [x, y] = m_projection(position.m_x, position.m_y, BUBBLE_HEIGHT);
        // Outside a dialogue or cutscene, creatures whose projected point falls outside 0 to 1 on
        // either axis get no bubble.
        if (!wide && (x < 0 || x > 1 || y < 0 || y > 1))
            continue;
        const auto& creature = static_cast<const Creature&>(*object);
        const SpeakText& speech = creature.getSpeakText();
        const std::string& text = speech.m_text.getTranslation();
        // Dialogue texts of the player's own conversation show in the bars.
        if (text.empty() || (dialogueId != 0 && creature.getDialogueId() == dialogueId && speech.m_inDialogue))
            continue;
        // n counts the bubbles used this frame, so bubble slots are reused in the order the
        // creatures are found.
        showBubble(n, creature, text, x, y, quarter);
        ++n;
    }
    // Hides the slots that an earlier frame used but this frame did not.
    for (size_t k = static_cast<size_t>(n); k < m_bubbles.size(); ++k)
        setVisible(m_bubbles[k].frame, false);

    const int playerId = player->getId();
    // The question window is updated from here, so it changes together with the bubbles.
    updateQuestion(dialogueId != 0 ? region->getDialogue(dialogueId) : nullptr, playerId);
}

void DialogueWindow::showBubble(int n, const Creature& creature, const std::string& text, float x, float y,
                                float quarter)
{
    // n grows by one for each bubble shown, so a new n always equals the size and createBubble
    // appends exactly that slot.
    if (static_cast<size_t>(n) >= m_bubbles.size())
        createBubble(n);
    Bubble& bubble = m_bubbles[static_cast<size_t>(n)];
    if (bubble.shown.text != text)
    {
        const CEGUI::Font* font = bubble.label->getFont();
        WrappedText wrapped = wrapTextToWidth(guiString(text), quarter, font);
        BubbleLayout layout = getBubbleLayout(quarter, wrapped.lines, fontHeight(font));
        bubble.label->setSize(CEGUI::USize(pixelDim(layout.labelWidth), pixelDim(layout.labelHeight)));
        bubble.frame->setSize(CEGUI::USize(pixelDim(layout.frameWidth), pixelDim(layout.frameHeight)));
        bubble.picture->setPosition(CEGUI::UVector2(pixelDim(5), pixelDim(layout.pictureTop)));
        bubble.label->setText(literal(wrapped.text));
        bubble.shown.text = text;
    }
    const CEGUI::Sizef frame = bubble.frame->getPixelSize();
    // The frame is centred horizontally on the projected point, with its bottom edge at that
    // point: x is shifted left by half the frame's width in pixels and y up by its full height.
    setPosition(bubble.frame, CEGUI::UVector2(CEGUI::UDim(x, -frame.d_width * 0.5f), CEGUI::UDim(y, -frame.d_height)));
    setVisible(bubble.frame, true);
    setEmotionImage(bubble.picture, creature, bubble.shown.image);
}

void DialogueWindow::createBubble(int n)
{
    const std::string index = std::to_string(n);
    Bubble bubble;
    bubble.frame = create("TaharezLook/FrameWindow", "SpeechFrame" + index, m_sheet, at(0, 0),
                          CEGUI::USize(pixelDim(200), pixelDim(60)));
    bare(bubble.frame);
    // Clicks on a bubble go to consumeEvent, so a bubble does not pass them to what lies beneath
    // it.
    bubble.frame->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                                 CEGUI::Event::Subscriber(&Window::consumeEvent, static_cast<Window*>(this)));
    bubble.frame->setVisible(false);
    bubble.label = create("TaharezLook/StaticText", "SpeechLabel" + index, bubble.frame,
                          CEGUI::UVector2(pixelDim(60), pixelDim(5)), CEGUI::USize(pixelDim(80), pixelDim(50)));
    bubble.label->setProperty("FrameEnabled", "true");
    bubble.label->setProperty("BackgroundEnabled", "true");
    bubble.label->setAlpha(0.9f);
    bubble.picture = create("TaharezLook/StaticImage", "SpeechIamge" + index, bubble.frame,
                            CEGUI::UVector2(pixelDim(5), pixelDim(5)), CEGUI::USize(pixelDim(50), pixelDim(50)));
    bubble.picture->setProperty("BackgroundEnabled", "true");
    widgetregistry::add(bubble.frame);
    // The Bubble holds only widget pointers and the shown record, so keeping a copy in the vector
    // still points at the same widgets.
    m_bubbles.push_back(bubble);
}

void DialogueWindow::updateQuestion(const Dialogue* dialogue, int playerId)
{
    const Question* question = dialogue != nullptr ? dialogue->getQuestion() : nullptr;
    GuiState& gui = m_document->getGuiState();
    // Without a shown question, the question window is hidden only if it was ever created.
    if (question == nullptr || !question->m_shown)
    {
        if (m_question != nullptr)
        {
            gui.shownWindows &= ~SHOW_DIALOGUE_QUESTION;
            setVisible(m_question, false);
        }
        return;
    }
    const bool canAnswer = dialogue->playerCanAnswer(playerId);
    // The question closes every other window but the chat line.
    const int shown = (gui.shownWindows | SHOW_DIALOGUE_QUESTION) & (SHOW_DIALOGUE_QUESTION | SHOW_CHAT_LINE);
    // The flag is raised only on a real change. For example, trade plus chat line becomes question
    // plus chat line.
    if (gui.shownWindows != shown)
    {
        gui.shownWindows = shown;
        gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    }
    // The question window and its label are created the first time a question shows.
    CEGUI::Window* window = m_question != nullptr ? m_question : createQuestionWindow();

    const float quarter = m_sheet->getInnerRectClipper().getWidth() * 0.25f;
    const CEGUI::Font* font = m_questionLabel->getFont();
    const float lineHeight = fontHeight(font);
    const std::string& text = question->m_text.getTranslation();
    float widest = textExtent(font, text);
    float height = lineHeight;
    // Text wider than a quarter is capped at that width and takes one line height per wrapped
    // line. For example, 600 pixels against a quarter of 480 gives 480 wide, and 2 lines of 20
    // give 40 high.
    if (quarter < widest)
    {
        widest = quarter;
        height = lineHeight * static_cast<float>(wrapTextToWidth(guiString(text), quarter - 15, font).lines);
    }
    // Both sizes measure as 0 with no font, so this keeps the window's width from going negative.
    widest = std::max(widest, 0.0f);
    // The label wraps the text itself.
    setText(m_questionLabel, escapeMarkup(text));
    setPosition(m_questionLabel, CEGUI::UVector2(pixelDim(10), pixelDim(5)));
    setSize(m_questionLabel, CEGUI::USize(relativeDim(1), pixelDim(height)));

    // The answers start 25 pixels below the question text. Each answer advances y by its height
    // plus 5, so y ends as the window's height.
    float y = height + 25;
    int i = 0;
    for (const auto& [answerText, topic] : question->m_answers)
    {
        CEGUI::Window* label = getAnswerLabel(i, window);
        const std::string answer = getAnswerText(answerText.getTranslation(), question->m_votes, i);
        float answerHeight = lineHeight + 5;
        float answerWidth = textExtent(font, answer);
        if (quarter < answerWidth)
        {
            answerWidth = quarter;
            answerHeight = lineHeight * static_cast<float>(wrapTextToWidth(guiString(answer), quarter, font).lines);
        }
        widest = std::max(widest, answerWidth);
        setText(label, escapeMarkup(answer));
        setPosition(label, CEGUI::UVector2(pixelDim(10), pixelDim(y)));
        setSize(label, CEGUI::USize(relativeDim(1), pixelDim(answerHeight)));
        setVisible(label, true);
        // Answers are dimmed to half alpha when the player may not answer, but they still get the
        // click handler.
        setAlpha(label, canAnswer ? 1.0f : 0.5f);
        y += answerHeight + 5;
        ++i;
    }
    // Adds 20 pixels to the widest text for the labels' 10-pixel left inset and a margin on the
    // right. The window is centred on the sheet, 20% from the top.
    widest += 20;
    setPosition(window, CEGUI::UVector2(CEGUI::UDim(0.5f, -widest * 0.5f), relativeDim(0.2f)));
    setSize(window, CEGUI::USize(pixelDim(widest), pixelDim(y)));
    setVisible(window, true);
    // Hides the answer labels left over from a question that had more answers.
    for (size_t k = static_cast<size_t>(i); k < m_answers.size(); ++k)
        setVisible(m_answers[k], false);
}

CEGUI::Window* DialogueWindow::createQuestionWindow()
{
    // Created at size 0; updateQuestion gives it its real position and size each time it shows.
    m_question = create("TaharezLook/FrameWindow", "QuestionWindow", m_sheet, at(0, 0), size(0, 0));
    bare(m_question);
    m_question->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                               CEGUI::Event::Subscriber(&Window::consumeEvent, static_cast<Window*>(this)));
    m_question->setVisible(false);
    m_questionLabel = create("TaharezLook/StaticText", "QuestionLabel", m_question, at(0, 0), size(0, 0));
    m_questionLabel->setProperty("FrameEnabled", "false");
    m_questionLabel->setProperty("BackgroundEnabled", "false");
    m_questionLabel->setProperty("HorzFormatting", "WordWrapLeftAligned");
    widgetregistry::add(m_question);
    return m_question;
}

CEGUI::Window* DialogueWindow::getAnswerLabel(int i, CEGUI::Window* question)
{
    if (static_cast<size_t>(i) < m_answers.size())
        return m_answers[static_cast<size_t>(i)];
    CEGUI::Window* label =
        create("TaharezLook/StaticText", "AnswerLabel" + std::to_string(i), question, at(0, 0), size(0, 0));
    label->setProperty("FrameEnabled", "false");
    label->setProperty("BackgroundEnabled", "false");
    label->setProperty("HorzFormatting", "WordWrapLeftAligned");
    // The ID is the answer's index, which onAnswerClicked passes to the document. Labels are
    // reused by index, so the ID stays correct for later questions.
    label->setID(static_cast<CEGUI::uint>(i));
    label->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                          CEGUI::Event::Subscriber(&DialogueWindow::onAnswerClicked, this));
    widgetregistry::add(label);
    m_answers.push_back(label);
    return label;
}

void DialogueWindow::updateTranslation()
{
    setText(m_skipAll, menuText("Skip"));
}

bool DialogueWindow::onSkipClicked(const CEGUI::EventArgs& args)
{
    const CEGUI::Window* window = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    // Only the skip-all button asks to skip everything. Clicks on the bars, panes and texts pass
    // false.
    m_document->onButtonSkipDialogue(window == m_skipAll);
    return true;
}

bool DialogueWindow::onAnswerClicked(const CEGUI::EventArgs& args)
{
    const CEGUI::Window* window = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    m_document->onAnswerClicked(static_cast<int>(window->getID()));
    return true;
}

float DialogueWindow::getScrollPosition(float height, float lineSpacing, float elapsed, float duration)
{
    // A text of four lines or fewer never scrolls, nor does any text when the font has no line
    // spacing.
    if (lineSpacing <= 0 || height <= 4 * lineSpacing)
        return 0;
    // Rounds to the nearest whole line and adds 2. For example, 200 pixels at a spacing of 20
    // gives 10 + 2 = 12, so the text rests until 2/12, scrolls until 10/12, then stays at the end;
    // halfway through, (0.5 × 12 − 2) / 8 = 0.5.
    const float lines = std::floor(height / lineSpacing + 0.5f) + 2;
    // A text without a duration rests on its first lines.
    const float part = duration > 0 ? elapsed / duration : 0;
    if (part > (lines - 2) / lines)
        return 1;
    if (part > 2 / lines)
        return (part * lines - 2) / (lines - 4);
    return 0;
}

DialogueWindow::BubbleLayout DialogueWindow::getBubbleLayout(float quarter, int lines, float fontHeight)
{
    BubbleLayout layout;
    // The label is the lines' height plus 15 pixels, with at least 50 for the picture. For
    // example, 4 lines of 16 give 79, a frame of 89 and a picture top of (79 − 50) / 2 + 5 = 19.5.
    const float height = static_cast<float>(lines) * fontHeight + 15;
    layout.labelWidth = quarter;
    layout.frameWidth = quarter + 65;
    if (height < 50)
    {
        layout.labelHeight = 50;
        layout.frameHeight = 60;
        layout.pictureTop = 5;
    }
    else
    {
        layout.labelHeight = height;
        layout.frameHeight = height + 10;
        layout.pictureTop = (height - 50) * 0.5f + 5;
    }
    return layout;
}

std::string DialogueWindow::getBarText(const std::string& text)
{
    // Without "##", find returns npos and the whole text is kept.
    return text.substr(0, text.find("##"));
}

std::string DialogueWindow::getAnswerText(const std::string& text, const std::map<int, float>& votes, int index)
{
    auto vote = votes.find(index);
    if (vote == votes.end())
        return text;
    // The vote count is truncated, not rounded, so 2.7 shows as "(2)". An answer with no entry in
    // votes shows alone.
    return text + " (" + std::to_string(static_cast<int>(vote->second)) + ")";
}
