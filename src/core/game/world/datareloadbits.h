#ifndef VELMORA_DATARELOADBITS_H
#define VELMORA_DATARELOADBITS_H

/// What the data reload bits select.
enum DataReloadBits
{
    DATA_PLAYERCLASSES = 0x1,
    DATA_MONSTERS = 0x2,
    DATA_OBJECTS = 0x4,
    DATA_PROJECTILES = 0x10,
    DATA_ITEMS = 0x20,
    DATA_ABILITIES = 0x40,
    DATA_LUA = 0x100,
    DATA_EVENTS = 0x400,
    /// The Lua state itself, closed and opened again.
    DATA_SCRIPT_ENGINE = 0x800,
    DATA_SOUNDS = 0x1000,
    DATA_MUSIC = 0x2000,
    DATA_RENDERINFOS = 0x4000,
    DATA_MODELS = 0x10000,
    DATA_GUI = 0x20000,
    DATA_PARTICLESYSTEMS = 0x40000,
    DATA_IMAGES = 0x80000,
    /// What the World loads when it starts.
    DATA_WORLD_FULL_LOAD = 0xD56,
    /// What the World releases when it ends: all but abilities and the Lua state.
    DATA_WORLD_TEARDOWN = 0xFFF7BF,
    DATA_ALL = 0xFFFFFFF,
};

#endif
