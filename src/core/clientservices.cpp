/*
 * Keeps one ClientServices for the whole program, made on first use. install takes ownership of a
 * replacement and destroys the previous one, so earlier references from get() then dangle. Null
 * brings back a default.
 */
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
    instance().reset(services != nullptr ? services : new ClientServices());
}
