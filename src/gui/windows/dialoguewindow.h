#ifndef VELMORA_DIALOGUEWINDOW_H
#define VELMORA_DIALOGUEWINDOW_H

#include "window.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Creature;
class Dialogue;
class Region;
class WorldObject;

/// Everything creatures say: while the local player talks (or its region plays a
/// cutscene) two bars cover the top and the bottom of the screen, the lower one
/// with two speaker panes (emotion picture, name, text) and a skip-all button;
/// other speech shows in bubbles over the speakers; an open question of the
/// player's dialogue shows in a question window whose answers are clicked.
///
/// The window has no root: its widgets hang on the sheet "GameScreen", are made
/// once (bubbles, answers and the question window on first need) and are only
/// shown and hidden. Every text of a script or a peer is shown literally.
class DialogueWindow : public Window
{
public:
    /// Where a world point at a height shows: fractions of the view, (0, 0) top left.
    using Projection = std::function<std::pair<float, float>(float x, float y, float height)>;

    /// How a speech bubble is laid out for a quarter of the screen's width.
    struct BubbleLayout
    {
        float labelWidth = 0;
        float labelHeight = 0;
        float frameWidth = 0;
        float frameHeight = 0;
        /// Top of the 50-pixel picture, centred on the label.
        float pictureTop = 0;
    };

    /// Builds the bars, panes and skip button on "GameScreen" (which must be registered), hidden.
    DialogueWindow(Document* document, Projection projection);

    /// The bars and speaker panes, then the bubbles and the question window. The caller
    /// makes sure that a local player stands in a region.
    void update() override;
    /// The only fixed text, that of the skip button.
    void updateTranslation() override;
    /// The bubbles over speaking creatures and the question window.
    void updateSpeechBubbles();

    /// A click on a bar, a text or the skip-all button: the text, or all texts, are read.
    bool onSkipClicked(const CEGUI::EventArgs& args);
    /// A click on an answer: its index is the label's ID.
    bool onAnswerClicked(const CEGUI::EventArgs& args);

    /// The vertical scroll position (0 to 1) of a speaker text of the height in pixels
    /// when elapsed of duration milliseconds have passed: four lines and fewer stay;
    /// a longer text rests on its first lines for 2/N of the time, scrolls evenly and
    /// rests on its end for the last 2/N, where N is its number of lines plus 2.
    static float getScrollPosition(float height, float lineSpacing, float elapsed, float duration);
    /// A bubble a quarter of the screen plus 65 pixels wide and at least 60 high for
    /// the lines in the font's height.
    static BubbleLayout getBubbleLayout(float quarter, int lines, float fontHeight);
    /// The part of a text that the bars show: what comes before its first "##".
    static std::string getBarText(const std::string& text);
    /// An answer with its votes, truncated, in parentheses: "Yes (2)".
    static std::string getAnswerText(const std::string& text, const std::map<int, float>& votes, int index);

private:
    /// What a speaker pane or a bubble shows, to leave its widgets alone while it stays.
    struct ShownText
    {
        std::string text;
        std::string image;
    };

    void buildBars();
    void updatePane(int pane, const Dialogue& dialogue, Region& region);
    void hidePanes();
    /// Shows the text in bubble set n (made when new) over the point of the view.
    void showBubble(int n, const Creature& creature, const std::string& text, float x, float y, float quarter);
    void createBubble(int n);
    void updateQuestion(const Dialogue* dialogue, int playerId);
    CEGUI::Window* createQuestionWindow();
    CEGUI::Window* getAnswerLabel(int i, CEGUI::Window* question);
    /// Sets the creature's emotion image on the widget when the GUI knows it, else none.
    static void setEmotionImage(CEGUI::Window* widget, const Creature& creature, std::string& shown);

    Projection m_projection;
    CEGUI::Window* m_sheet = nullptr;
    CEGUI::Window* m_upperBar = nullptr;
    CEGUI::Window* m_lowerBar = nullptr;
    CEGUI::Window* m_skipAll = nullptr;
    CEGUI::Window* m_emotionImages[2] = {nullptr, nullptr};
    CEGUI::Window* m_nameLabels[2] = {nullptr, nullptr};
    CEGUI::Window* m_textPanes[2] = {nullptr, nullptr};
    CEGUI::Window* m_textLabels[2] = {nullptr, nullptr};
    ShownText m_paneTexts[2];
    /// A speech bubble's widgets (frame, label, picture) and what they show.
    struct Bubble
    {
        CEGUI::Window* frame = nullptr;
        CEGUI::Window* label = nullptr;
        CEGUI::Window* picture = nullptr;
        ShownText shown;
    };
    std::vector<Bubble> m_bubbles;
    CEGUI::Window* m_question = nullptr;
    CEGUI::Window* m_questionLabel = nullptr;
    std::vector<CEGUI::Window*> m_answers;
    /// The creatures found around the player, kept to reuse its memory.
    std::vector<WorldObject*> m_found;
};

#endif
