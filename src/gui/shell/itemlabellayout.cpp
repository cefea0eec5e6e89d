#include "itemlabellayout.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace
{
const float NO_PLACE = 1000000.0f;
/// A new place must be this much cheaper to win: earlier rows keep ties.
const float COST_MARGIN = 0.0001f;
/// Below these the view counts as unchanged for the vertical axis.
const float AXIS_ANGLE_TOLERANCE = 0.01f;
const float AXIS_LENGTH_TOLERANCE = 0.01f;
const float DEGENERATE = 1e-6f;
/// Rounding slack of the checks against the edges of the label area.
const float EDGE = 1e-5f;

/// Occupied [start, end] intervals of a row, in ascending order.
using Row = std::vector<std::pair<float, float>>;

struct Place
{
    float cost = NO_PLACE;
    int row = -1;
    size_t insertAt = 0;
    float left = 0.0f;
};

/// Offers the candidate left edge at the row; it wins when clearly cheaper.
void offer(Place& best, int ownRow, int row, float preferred, float candidate, size_t insertAt)
{
    const float dy = static_cast<float>(ownRow - row) * ItemLabelLayout::ROW_HEIGHT;
    const float dx = preferred - candidate;
    const float cost = dy * dy + dx * dx;
    if (cost + COST_MARGIN < best.cost)
        best = Place{cost, row, insertAt, candidate};
}

/// The cheapest free place of the given width near (preferred, ownRow) on the rows.
Place findPlace(const std::vector<Row>& rows, float y, float preferred, float width, int ownRow)
{
    Place best;
    for (int attempt = 0; attempt < ItemLabelLayout::MAX_ATTEMPTS; ++attempt)
    {
        const int step = (attempt + 1) / 2;
        const int row = attempt % 2 == 0 ? ownRow + step : ownRow - step;
        if (row < 0 || row >= ItemLabelLayout::ROWS)
            continue;
        const float dy = y - static_cast<float>(row) * ItemLabelLayout::ROW_HEIGHT;
        if (dy * dy > best.cost)
            continue;
        const Row& intervals = rows[static_cast<size_t>(row)];
        float end = 0.0f;
        for (size_t i = 0; i < intervals.size(); ++i)
        {
            const float start = intervals[i].first;
            if (start - end >= width)
            {
                float candidate = preferred;
                if (preferred + width > start)
                    candidate = start - width;
                else if (end > preferred)
                    candidate = end;
                offer(best, ownRow, row, preferred, candidate, i);
            }
            end = intervals[i].second;
        }
        if (1.0f - end >= width)
        {
            // Pushed in from the right edge as from the left, so that a label of an
            // item near either edge still fits on the screen.
            float candidate = end > preferred ? end : preferred;
            if (candidate + width > 1.0f)
                candidate = 1.0f - width;
            offer(best, ownRow, row, preferred, candidate, intervals.size());
        }
    }
    return best;
}
} // namespace

std::vector<ItemLabelLayout::Label> ItemLabelLayout::layout(const GroundFrame& frame, const std::vector<Item>& items)
{
    std::vector<Label> labels;
    const Vector t = frame.top - frame.bottom;
    Vector c = frame.right - frame.left;
    const float w = c.getLength();
    if (w < DEGENERATE || t.getLength() < DEGENERATE)
        return labels;
    const Vector corner = frame.bottomLeft - c * ((c * (frame.bottomLeft - frame.left)) / (w * w));

    Vector v = t;
    if (std::fabs(m_verticalAxis.angle(t)) < AXIS_ANGLE_TOLERANCE &&
        std::fabs(m_verticalAxis.getLength() - t.getLength()) < AXIS_LENGTH_TOLERANCE)
        v = m_verticalAxis;
    else
        m_verticalAxis = t;

    const float h = v.getLength();
    const float rowOnGround = h * ROW_HEIGHT / AREA_BOTTOM;
    c.normalize();
    v.normalize();

    // The rows are a grid fixed on the ground: its origin is the corner moved along the
    // vertical axis to the nearest grid line, f the part of a row the screen is shifted by.
    const float a = corner * v;
    const Vector base = corner - v * a;
    const float g = a / rowOnGround;
    const float k = std::floor(g + 0.5f);
    const float shift = g - k;
    const Vector origin = base + v * (k * rowOnGround);

    std::vector<Row> rows(ROWS);
    for (const Item& item : items)
    {
        const Vector d = item.position - origin;
        const float x = (d * c) / w;
        const float y = AREA_BOTTOM - (d * v) / h * AREA_BOTTOM;
        if (!(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= AREA_BOTTOM))
            continue;
        const float width = item.textWidth + LABEL_SPACING;
        const float preferred = x - width / 2.0f;
        const int ownRow = static_cast<int>(y / ROW_HEIGHT);

        const Place place = findPlace(rows, y, preferred, width, ownRow);
        if (place.cost > FOUND_BOUND)
            continue;
        const float top = (static_cast<float>(place.row) + shift) * ROW_HEIGHT;
        Row& row = rows[static_cast<size_t>(place.row)];
        row.insert(row.begin() + static_cast<std::ptrdiff_t>(place.insertAt),
                   std::make_pair(place.left, place.left + width));
        if (place.left >= -EDGE && place.left + width <= 1.0f + EDGE && top >= -EDGE &&
            top + ROW_HEIGHT <= AREA_BOTTOM + EDGE)
            labels.push_back(Label{item.id, place.left, top, item.textWidth});
    }
    return labels;
}
