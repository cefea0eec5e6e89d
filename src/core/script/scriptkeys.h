#ifndef VELMORA_SCRIPTKEYS_H
#define VELMORA_SCRIPTKEYS_H

#include "scriptvalue.h"

#include <cstddef>
#include <string>
#include <type_traits>

/// Tables of the keys under which scripts read and write a record's values: one entry per key,
/// read by one loop for getValue and one for setValue.
namespace scriptkeys
{
/// A key of an Owner: push puts its value on the Lua stack (null for a key scripts only write),
/// store sets it from the stack's top without popping it (null for a key scripts only read); a
/// store raises netBits in the owner's net event mask where it keeps one.
template <class Owner> struct Key
{
    const char* name;
    void (*push)(lua_State* L, const Owner& owner);
    void (*store)(lua_State* L, Owner& owner);
    int netBits = 0;
};

template <class Entry, std::size_t N> const Entry* find(const Entry (&entries)[N], const std::string& name)
{
    for (const Entry& entry : entries)
    {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

/// Pushes the value of the key; false when the table has no such key or scripts only write it.
template <class Owner, std::size_t N>
bool push(lua_State* L, const Owner& owner, const Key<Owner> (&keys)[N], const std::string& name)
{
    const Key<Owner>* key = find(keys, name);
    if (key == nullptr || key->push == nullptr)
        return false;
    key->push(L, owner);
    return true;
}

/// The key that stored the stack's top, which stays on the stack; null when the table has no such
/// key or scripts only read it.
template <class Owner, std::size_t N>
const Key<Owner>* store(lua_State* L, Owner& owner, const Key<Owner> (&keys)[N], const std::string& name)
{
    const Key<Owner>* key = find(keys, name);
    if (key == nullptr || key->store == nullptr)
        return nullptr;
    key->store(L, owner);
    return key;
}

/// The stack value as a member of type T, by the conversion of its type.
template <class T> T read(lua_State* L, int index);
template <> inline float read<float>(lua_State* L, int index)
{
    return scriptvalue::toFloat(L, index);
}
template <> inline int read<int>(lua_State* L, int index)
{
    return scriptvalue::toInt(L, index);
}
template <> inline short read<short>(lua_State* L, int index)
{
    return scriptvalue::toShort(L, index);
}
template <> inline signed char read<signed char>(lua_State* L, int index)
{
    return scriptvalue::toInt8(L, index);
}
template <> inline bool read<bool>(lua_State* L, int index)
{
    return scriptvalue::toBool(L, index);
}
template <> inline std::string read<std::string>(lua_State* L, int index)
{
    return scriptvalue::toString(L, index);
}

inline void write(lua_State* L, const std::string& value)
{
    scriptvalue::pushString(L, value);
}
inline void write(lua_State* L, bool value)
{
    scriptvalue::pushBool(L, value);
}
inline void write(lua_State* L, double value)
{
    scriptvalue::pushNumber(L, value);
}

template <class M> struct MemberOf;
template <class O, class T> struct MemberOf<T O::*>
{
    using Owner = O;
    using Type = T;
};

template <auto Member> void pushMember(lua_State* L, const typename MemberOf<decltype(Member)>::Owner& owner)
{
    using Type = typename MemberOf<decltype(Member)>::Type;
    if constexpr (std::is_arithmetic_v<Type> && !std::is_same_v<Type, bool>)
        write(L, static_cast<double>(owner.*Member));
    else
        write(L, owner.*Member);
}

template <auto Member> void storeMember(lua_State* L, typename MemberOf<decltype(Member)>::Owner& owner)
{
    owner.*Member = read<typename MemberOf<decltype(Member)>::Type>(L, -1);
}

/// A key that reads and writes a member as it is.
template <auto Member>
constexpr Key<typename MemberOf<decltype(Member)>::Owner> member(const char* name, int netBits = 0)
{
    return {name, &pushMember<Member>, &storeMember<Member>, netBits};
}

template <auto Member, int Bit, bool Inverted>
void pushFlag(lua_State* L, const typename MemberOf<decltype(Member)>::Owner& owner)
{
    write(L, ((owner.*Member & Bit) != 0) != Inverted);
}

template <auto Member, int Bit, bool Inverted>
void storeFlag(lua_State* L, typename MemberOf<decltype(Member)>::Owner& owner)
{
    using Type = typename MemberOf<decltype(Member)>::Type;
    if (read<bool>(L, -1) != Inverted)
        owner.*Member = static_cast<Type>(owner.*Member | Bit);
    else
        owner.*Member = static_cast<Type>(owner.*Member & ~Bit);
}

/// A key that reads and writes one bit of a member as a truth value; an inverted key names the
/// bit's opposite.
template <auto Member, int Bit, bool Inverted = false>
constexpr Key<typename MemberOf<decltype(Member)>::Owner> flag(const char* name)
{
    return {name, &pushFlag<Member, Bit, Inverted>, &storeFlag<Member, Bit, Inverted>, 0};
}

template <auto Array, int Index> void pushElement(lua_State* L, const typename MemberOf<decltype(Array)>::Owner& owner)
{
    write(L, static_cast<double>((owner.*Array)[Index]));
}

template <auto Array, int Index> void storeElement(lua_State* L, typename MemberOf<decltype(Array)>::Owner& owner)
{
    (owner.*Array)[Index] = read<std::remove_extent_t<typename MemberOf<decltype(Array)>::Type>>(L, -1);
}

/// A key that reads and writes one element of an array member.
template <auto Array, int Index> constexpr Key<typename MemberOf<decltype(Array)>::Owner> element(const char* name)
{
    return {name, &pushElement<Array, Index>, &storeElement<Array, Index>, 0};
}

/// A key that scripts read as the member but do not write.
template <auto Member> constexpr Key<typename MemberOf<decltype(Member)>::Owner> readOnly(const char* name)
{
    return {name, &pushMember<Member>, nullptr, 0};
}
} // namespace scriptkeys

#endif
