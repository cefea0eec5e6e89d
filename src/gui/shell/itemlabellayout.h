#ifndef VELMORA_ITEMLABELLAYOUT_H
#define VELMORA_ITEMLABELLAYOUT_H

#include "geometry.h"

#include <vector>

/// Lays the name labels of the items on the ground out on screen rows without overlaps.
/// The rows are fixed on the ground, not on the screen, so that labels keep their place
/// while the camera moves; each label goes to the cheapest free place near its item.
/// Screen coordinates are fractions of the game screen (0..1, y downwards); labels fill
/// the upper 0.9 of it.
class ItemLabelLayout
{
public:
    static constexpr int ROWS = 30;
    static constexpr float ROW_HEIGHT = 0.03f;
    /// The lower edge of the label area.
    static constexpr float AREA_BOTTOM = 0.9f;
    /// Rows tried per label: its own, then alternately above and below.
    static constexpr int MAX_ATTEMPTS = 60;
    /// Free space kept between labels on a row.
    static constexpr float LABEL_SPACING = 0.008f;
    /// Any place found costs less than this.
    static constexpr float FOUND_BOUND = 10000.0f;

    /// The ground points under five screen points: top centre (0.5, 0.1), bottom centre
    /// (0.5, 0.9), bottom left (0, 0.9), right middle (1, 0.5) and left middle (0, 0.5).
    struct GroundFrame
    {
        Vector top;
        Vector bottom;
        Vector bottomLeft;
        Vector right;
        Vector left;
    };

    struct Item
    {
        int id = 0;
        Vector position;
        /// Width of the label's text in screen fractions.
        float textWidth = 0.0f;
    };

    struct Label
    {
        int id = 0;
        /// Left edge and top of the label's interval on its row.
        float left = 0.0f;
        float top = 0.0f;
        float textWidth = 0.0f;
    };

    /// The labels of the items (taken in the given order) that got a place inside the
    /// label area. Items off the screen or without a free place within MAX_ATTEMPTS
    /// rows get none.
    std::vector<Label> layout(const GroundFrame& frame, const std::vector<Item>& items);

    /// The vertical screen axis on the ground as last taken: a small change of the view
    /// keeps the previous one so that labels do not tremble.
    const Vector& getVerticalAxis() const { return m_verticalAxis; }

private:
    Vector m_verticalAxis{0.0f, -1.0f};
};

#endif
