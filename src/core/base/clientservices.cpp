#include "clientservices.h"

#include <memory>

namespace
{
std::unique_ptr<ClientServices>& instance()
{
    static std::unique_ptr<ClientServices> services(new ClientServices());
    return services;
}
} // namespace

ClientServices& ClientServices::get()
{
    return *instance();
}

void ClientServices::install(ClientServices* services)
{
    // The options may have set the volumes before the client installed its sound.
    std::unique_ptr<ClientServices> next(services != nullptr ? services : new ClientServices());
    next->setMusicVolume(instance()->getMusicVolume());
    next->setSoundVolume(instance()->getSoundVolume());
    instance() = std::move(next);
}
