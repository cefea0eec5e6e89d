/*
 * Writes and reads values as text tokens on a std::iostream. Each write puts the value followed by
 * one space, and each read extracts one token, so values must be read back in the order and types
 * they were written. A string becomes a single token: its spaces turn into #~# and an empty string
 * becomes #empty#. Floating values are printed with the fewest digits that read back as the same
 * value. Raw bytes skip the text form, the bit calls only log an error, and failed() reports the
 * stream's fail state so a run of reads can be checked at the end.
 */
#include "stdstreamconv.h"

#include "logger.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

StdStreamConv::StdStreamConv(std::iostream* stream) : m_stream(stream) {}

// Tries 6 to 9 significant digits and keeps the first text that strtof turns back into the same
// float. For 0.1f, %.6g already gives 0.1, so the loop stops at once. A NaN never compares equal
// to itself, so f != f ends the loop on the first try.
std::string StdStreamConv::formatFloat(float f)
{
    char buf[64];
    for (int precision = 6; precision <= 9; ++precision)
    {
        std::snprintf(buf, sizeof(buf), "%.*g", precision, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f || f != f)
            break;
    }
    return buf;
}

std::string StdStreamConv::formatDouble(double d)
{
    char buf[64];
    // Same search as formatFloat, going up to the 17 digits a double can need.
    for (int precision = 6; precision <= 17; ++precision)
    {
        std::snprintf(buf, sizeof(buf), "%.*g", precision, d);
        if (std::strtod(buf, nullptr) == d || d != d)
            break;
    }
    return buf;
}

void StdStreamConv::writeBool(bool b)
{
    *m_stream << static_cast<unsigned>(static_cast<unsigned char>(b)) << " ";
}

void StdStreamConv::writeChar(char c)
{
    *m_stream << static_cast<int>(static_cast<signed char>(c)) << " ";
}

void StdStreamConv::writeShort(short s)
{
    *m_stream << s << " ";
}

void StdStreamConv::writeInt(int i)
{
    *m_stream << i << " ";
}

void StdStreamConv::writeFloat(float f)
{
    *m_stream << formatFloat(f) << " ";
}

void StdStreamConv::writeDouble(double d)
{
    *m_stream << formatDouble(d) << " ";
}

void StdStreamConv::writeString(const std::string& s)
{
    if (s.empty())
    {
        *m_stream << "#empty# ";
        return;
    }
    std::string escaped;
    escaped.reserve(s.size());
    for (char c : s)
    {
        if (c == ' ')
            escaped += "#~#";
        else
            escaped += c;
    }
    *m_stream << escaped << " ";
}

void StdStreamConv::writeBytes(const char* data, int count)
{
    if (count > 0)
        m_stream->write(data, count);
}

void StdStreamConv::readBool(bool& b)
{
    // Reads an int token, and a failed read counts as 0, so the result is false. writeBool writes
    // 0 or 1.
    int i = 0;
    *m_stream >> i;
    if (m_stream->fail())
        i = 0;
    b = (static_cast<unsigned char>(i) != 0);
}

void StdStreamConv::readChar(char& c)
{
    int i = 0;
    *m_stream >> i;
    if (m_stream->fail())
        i = 0;
    c = static_cast<char>(i);
}

void StdStreamConv::readShort(short& s)
{
    *m_stream >> s;
}

void StdStreamConv::readInt(int& i)
{
    *m_stream >> i;
}

void StdStreamConv::readFloat(float& f)
{
    *m_stream >> f;
}

void StdStreamConv::readDouble(double& d)
{
    *m_stream >> d;
}

void StdStreamConv::readString(std::string& s)
{
    std::string token;
    *m_stream >> token;
    // On failure s keeps its previous value.
    if (m_stream->fail())
        return;
    if (token == "#empty#")
    {
        s.clear();
        return;
    }
    size_t pos = 0;
    while ((pos = token.find("#~#", pos)) != std::string::npos)
    {
        token.replace(pos, 3, " ");
        // Moves past the inserted space, so the next search starts after it.
        pos += 1;
    }
    s = token;
}

void StdStreamConv::readBytes(char* data, int count)
{
    if (count > 0)
        m_stream->read(data, count);
}

int StdStreamConv::readBits()
{
    LOG_ERROR("readBits is  not supported by StdStreamConv");
    return 0;
}

int StdStreamConv::writeBits()
{
    LOG_ERROR("writeBits is  not supported by StdStreamConv");
    return 0;
}

void StdStreamConv::writeNewline()
{
    *m_stream << "\n";
}

bool StdStreamConv::failed() const
{
    return m_stream->fail();
}
