#ifndef VELMORA_SHELLHOOKS_H
#define VELMORA_SHELLHOOKS_H

#include "resourceloader.h"

#include <functional>
#include <string>

/// Registration points that the client's graphics and content libraries
/// fill before the application starts; an empty hook is skipped.
struct ShellHooks
{
    /// Reads one data file of a kind the core does not load itself.
    std::function<bool(DataKind kind, const std::string& path)> loadData;
    /// Releases the client-side registries the DataReloadBits name.
    std::function<void(int bits)> clearData;

    static ShellHooks& get();
};

#endif
