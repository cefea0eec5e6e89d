/*
 * Builds, packs and compares the versions peers exchange. own gives this process's version, and
 * toWord and fromWord move it into and out of a 32-bit data word. matches decides whether a peer
 * may play, and describe formats one side for a message.
 */
#include "protocolversion.h"

#include "transportdictionary.h"

#include <cstdio>

namespace
{
uint32_t s_reported = 0;
const uint32_t WORD_DICTIONARY_BITS = 0xFFFF;
} // namespace

protocolversion::PeerVersion protocolversion::own()
{
    PeerVersion version;
    version.version = s_reported != 0 ? s_reported : CURRENT;
    version.dictionary = transportDictionaryId();
    version.dictionaryMask = 0xFFFFFFFFu;
    return version;
}

uint32_t protocolversion::toWord(const PeerVersion& version)
{
    // Example: version 3 with identity 0x12345678 packs to 0x00035678.
    return (version.version << 16) | (version.dictionary & WORD_DICTIONARY_BITS);
}

protocolversion::PeerVersion protocolversion::fromWord(uint32_t word)
{
    PeerVersion version;
    // A version of 1 or more always sets a high bit, so a word of at most 0xFFFF is read as a bare
    // version with mask 0, which matches always rejects.
    if (word <= WORD_DICTIONARY_BITS)
    {
        version.version = word;
        return version;
    }
    version.version = word >> 16;
    version.dictionary = word & WORD_DICTIONARY_BITS;
    version.dictionaryMask = WORD_DICTIONARY_BITS;
    return version;
}

bool protocolversion::matches(const PeerVersion& peer)
{
    const PeerVersion self = own();
    return peer.version == self.version && peer.dictionaryMask != 0 &&
           ((peer.dictionary ^ self.dictionary) & peer.dictionaryMask) == 0;
}

std::string protocolversion::describe(const PeerVersion& version, const PeerVersion& other)
{
    std::string text = std::to_string(version.version);
    // Only bits both sides know are shown. A data word against a hello gives 0xFFFF and four hex
    // digits; two hellos give eight.
    const uint32_t known = version.dictionaryMask & other.dictionaryMask;
    if (version.version != other.version || known == 0)
        return text;
    char dictionary[16];
    std::snprintf(dictionary, sizeof(dictionary), known > WORD_DICTIONARY_BITS ? "%08x" : "%04x",
                  static_cast<unsigned>(version.dictionary & known));
    return text + ", dictionary " + dictionary;
}

void protocolversion::setReportedVersion(uint32_t version)
{
    s_reported = version;
}
