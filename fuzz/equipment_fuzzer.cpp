// Feeds arbitrary bytes to the equipment readers, short and complete form, as a
// savegame or a peer gives them; a record read whole is written back the same.

#include "fuzzsupport.h"
#include "itemlist.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > fuzz::MAX_INPUT)
        return 0;
    fuzz::registerItemSubtypes();
    // The first byte chooses the form; the rest is the packet.
    const bool complete = (data[0] & 1) != 0;
    fuzz::Packet packet(data + 1, size - 1);
    CharConv& cv = packet.cv();
    const int version = cv.getVersion();
    Equipement equipment(5, 12, 30);
    bool read = complete ? equipment.fromStringComplete(&cv) : equipment.fromString(&cv);
    fuzz::check(equipment.getNumberItems() <= equipment.getCapacity());
    if (!read)
        return 0;
    auto form = [&](const Equipement& e)
    {
        return fuzz::written(version,
                             [&](CharConv& out)
                             {
                                 if (complete)
                                     e.toStringComplete(&out);
                                 else
                                     e.toString(&out);
                             });
    };
    const std::vector<unsigned char> first = form(equipment);
    const std::vector<unsigned char> bytes = fuzz::datagram(first, version);
    fuzz::Packet again(bytes.data(), bytes.size());
    Equipement copy(5, 12, 30);
    fuzz::check(complete ? copy.fromStringComplete(&again.cv()) : copy.fromString(&again.cv()));
    fuzz::check(form(copy) == first);
    return 0;
}
