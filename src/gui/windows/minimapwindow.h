#ifndef VELMORA_MINIMAPWINDOW_H
#define VELMORA_MINIMAPWINDOW_H

#include "window.h"

#include <utility>

/// The map of the player's region over the middle of the game screen: the scene's
/// picture of the whole region from above, the region's name and a marker per
/// player of the region (the local player's opaque, the others half transparent).
/// Every click goes through it to the game field.
class MinimapWindow : public Window
{
public:
    /// Side of a marker as a part of the window's width and height.
    static constexpr float MARKER_SIZE = 0.03f;

    /// Builds the root "MinimapWindow" with the name label and the picture.
    explicit MinimapWindow(Document* document);

    /// Places a marker on every player of the local player's region; nothing without one.
    void update() override;
    /// The region's name is translated in every update.
    void updateTranslation() override {}

    /// The top left corner of the marker of a player at the world position, as parts
    /// of the picture: the region is fitted into the square picture along its longer
    /// side and centred along the shorter one; the marker is centred on the player.
    static std::pair<float, float> getMarkerPosition(short dimx, short dimy, float x, float y);

private:
    CEGUI::Window* getMarker(int i);

    CEGUI::Window* m_regionName = nullptr;
    int m_markers = 0;
};

#endif
