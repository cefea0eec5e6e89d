#ifndef VELMORA_PROTOCOLVERSION_H
#define VELMORA_PROTOCOLVERSION_H

#include <cstdint>
#include <string>

/// What peers must share to play together: the version of what they exchange (the game
/// packets, NetEvents and records, the transport and its coder) and the identity of the
/// transport's dictionary. A client sends both as the data word of its connect request; a host
/// refuses another with its own word in the refusal, and a host that accepts sends a hello
/// with both before anything else, so each side can name the versions that met.
namespace protocolversion
{
/// Raised with every change of what peers exchange. Builds before the check sent 1 as their
/// connect data and send no hello.
constexpr uint32_t CURRENT = 3;

/// A peer's version as its connect request, refusal or hello carries it.
struct PeerVersion
{
    uint32_t version = 0;
    /// The transport dictionary's identity (transportDictionaryId), of which the bits of the mask
    /// are known: all from a hello, the low 16 from a data word, none from a build before the check.
    uint32_t dictionary = 0;
    uint32_t dictionaryMask = 0;
};

/// This process's version: CURRENT and the dictionary's identity, unless a test set another.
PeerVersion own();
/// The data word of a connect request or a refusal: the version in the high 16 bits, the low 16
/// bits of the dictionary's identity in the low ones.
uint32_t toWord(const PeerVersion& version);
/// A word below 0x10000 is a bare version of a build before the check (its dictionary unknown).
PeerVersion fromWord(uint32_t word);
/// Whether a peer of that version can play with this process: the same version and, where the
/// peer names it, the same dictionary (compared on the bits both carry).
bool matches(const PeerVersion& peer);
/// The version as a message shows it: "2", with the dictionary's identity ("2, dictionary 1a2b",
/// the bits both know) when the other version is the same number.
std::string describe(const PeerVersion& version, const PeerVersion& other);

/// Test programs only: this process reports another version (0 its own again).
void setReportedVersion(uint32_t version);
} // namespace protocolversion

#endif
