// Feeds arbitrary bytes to the player's savegame reader, as a joining client
// sends its record; a record read whole is written back and read again the same,
// and its hero name goes through the host's check.

#include "fuzzsupport.h"
#include "objectfactory.h"
#include "player.h"
#include "savenames.h"

#include <vector>

namespace
{
void registerPlayerClass()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    PlayerBasicData* data = new PlayerBasicData;
    data->m_subtype = "warrior";
    data->m_basicAbility = "attack";
    data->m_startItems = {"short_sw", "heal_1"};
    ObjectFactory::registerPlayer("warrior", data);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzz::MAX_INPUT)
        return 0;
    fuzz::registerItemSubtypes();
    registerPlayerClass();
    fuzz::Packet packet(data, size);
    Player player(0, "");
    if (!player.fromSavegame(&packet.cv(), false))
        return 0;
    // The host checks the hero name a joining client's record brings.
    const bool validName = SaveNames::isValidHeroName(player.getOwnName().getRawText());
    fuzz::check(!validName || player.getOwnName().getRawText().size() <= 4 * SaveNames::MAX_HERO_NAME);
    const int version = DATA_VERSION;
    auto form = [&](const Player& p) { return fuzz::written(version, [&](CharConv& out) { p.toSavegame(&out); }); };
    const std::vector<unsigned char> first = form(player);
    const std::vector<unsigned char> bytes = fuzz::datagram(first, version);
    fuzz::Packet again(bytes.data(), bytes.size());
    Player copy(0, "");
    fuzz::check(copy.fromSavegame(&again.cv(), false));
    fuzz::check(form(copy) == first);
    return 0;
}
