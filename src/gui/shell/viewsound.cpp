#include "document.h"
#include "logger.h"
#include "mainwindow.h"
#include "music.h"
#include "player.h"
#include "random.h"
#include "region.h"
#include "sound.h"
#include "world.h"
#include "worldobject.h"

#include <iterator>

namespace
{
/// The local player's region; null outside the game.
Region* localRegion()
{
    World* world = World::getWorld();
    WorldObject* player = world == nullptr ? nullptr : world->getLocalPlayer();
    return player == nullptr ? nullptr : player->getRegion();
}
} // namespace

std::string MainWindow::chooseMusicTrack(int sheet)
{
    if (sheet == GuiState::MAIN_MENU)
        return "main_title.ogg";
    if (sheet != GuiState::GAME_SCREEN)
        return std::string();
    Region* region = localRegion();
    if (region == nullptr || region->getMusicList().empty())
        return std::string();
    const std::list<std::string>& tracks = region->getMusicList();
    auto track = tracks.begin();
    std::advance(track, Random::randi(static_cast<int>(tracks.size())));
    return *track;
}

void MainWindow::updateMusic()
{
    MusicManager& music = MusicManager::getInstance();
    if (music.isPlaying() || !SoundSystem::isAvailable())
        return;
    std::string track = chooseMusicTrack(m_document->getGuiState().sheet);
    if (track.empty())
        return;
    // Names come from the server: an exact file name of the group, nothing else.
    std::string path = MusicManager::findTrack(track);
    if (path.empty())
        return;
    // A track that starts again at its end (the menu's, or the only one of a region) is named once.
    if (path != m_musicTrack)
        LOG_INFO("Playing music %s", path.c_str());
    m_musicTrack = path;
    music.play(path);
    music.update();
}

void MainWindow::updateAmbientSound()
{
    if (Region* region = localRegion())
    {
        for (const RegionSound& sound : region->getSounds())
            SoundSystem::playAmbientSound(sound.m_name, sound.m_volume, &sound.m_position);
    }
    SoundSystem::update();
}
