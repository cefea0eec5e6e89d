// Feeds arbitrary bytes to the item readers as a savegame or a peer gives them:
// a row of complete forms (head, then every value), each item as the factory
// makes it for its subtype. What one item reads, it writes back the same.

#include "fuzzsupport.h"
#include "item.h"
#include "itemfactory.h"

#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzz::MAX_INPUT)
        return 0;
    fuzz::registerItemSubtypes();
    fuzz::Packet packet(data, size);
    CharConv& cv = packet.cv();
    char type = 0;
    std::string subtype;
    int id = 0;
    for (int n = 0; n < 64 && Item::readHead(&cv, type, subtype, id); ++n)
    {
        std::unique_ptr<Item> item(ItemFactory::createItem(type, subtype, id));
        if (!item)
            return 0;
        if (!item->fromStringComplete(&cv))
            return 0;
        // What was read is written back the same after a second read.
        const int version = cv.getVersion();
        auto completeForm = [version](const Item& it)
        { return fuzz::written(version, [&](CharConv& out) { it.toStringComplete(&out); }); };
        const std::vector<unsigned char> first = completeForm(*item);
        const std::vector<unsigned char> bytes = fuzz::datagram(first, version);
        fuzz::Packet again(bytes.data(), bytes.size());
        char type2 = 0;
        std::string subtype2;
        int id2 = 0;
        fuzz::check(Item::readHead(&again.cv(), type2, subtype2, id2));
        std::unique_ptr<Item> copy(ItemFactory::createItem(type2, subtype2, id2));
        fuzz::check(copy != nullptr && copy->fromStringComplete(&again.cv()));
        fuzz::check(completeForm(*copy) == first);
    }
    return 0;
}
