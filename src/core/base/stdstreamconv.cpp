/*
 * Writes savegame values as text on a stream the caller owns, and reads them back by stream
 * extraction. Each write puts the value's text and one blank, and each read takes the next
 * whitespace-separated token. Strings escape blanks and mark the empty string so that each one
 * stays a single token. Raw byte blocks have no separator, so reads must come in the order of the
 * writes. After a failed read the stream stays failed, which failed() reports and remaining()
 * turns into 0.
 */
#include "stdstreamconv.h"

#include "logger.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>

StdStreamConv::StdStreamConv(std::iostream* stream) : m_stream(stream) {}

std::string StdStreamConv::formatFloat(float f)
{
    // Six digits lose experience points above 10^6 and exact positions: add
    // digits until the text reads back to the same value.
    char buf[64];
    // Nine significant digits always read back to the same float. For example, 1234567.0f prints
    // as "1.23457e+06" at six digits and reads back different, so the loop stops at seven with
    // "1234567".
    for (int precision = 6; precision <= 9; ++precision)
    {
        std::snprintf(buf, sizeof(buf), "%.*g", precision, static_cast<double>(f));
        // f != f holds only for NaN, which never equals its read-back value, so NaN stops at six
        // digits.
        if (f != f || std::strtof(buf, nullptr) == f)
            break;
    }
    return buf;
}

std::string StdStreamConv::formatDouble(double d)
{
    char buf[64];
    for (int precision = 6; precision <= 17; ++precision)
    {
        std::snprintf(buf, sizeof(buf), "%.*g", precision, d);
        if (d != d || std::strtod(buf, nullptr) == d)
            break;
    }
    return buf;
}

void StdStreamConv::writeBool(bool b)
{
    writeByte(b ? 1 : 0);
}

void StdStreamConv::writeByte(unsigned char b)
{
    *m_stream << static_cast<unsigned>(b) << " ";
}

// The cast through signed char writes a byte above 127 as the same negative number whatever the
// signedness of char; readChar's low byte turns it back.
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
    // An empty string would write only the blank, and the reader, which skips whitespace, would
    // take the next value's token instead.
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

// Raw bytes have no separator, so the reader must call readBytes with the same count at the same
// point.
void StdStreamConv::writeBytes(const char* data, int count)
{
    if (count > 0)
        m_stream->write(data, count);
}

unsigned char StdStreamConv::readLowByte()
{
    // An int is read and only its low byte is kept: 300 becomes 44 and -1 becomes 255.
    int i = 0;
    *m_stream >> i;
    if (m_stream->fail())
        return 0;
    return static_cast<unsigned char>(i);
}

template <typename T> void StdStreamConv::readNumber(T& value)
{
    // The value is read into a temporary because extraction stores 0 when it fails, and the target
    // must stay unchanged.
    T read{};
    *m_stream >> read;
    if (!m_stream->fail())
        value = read;
}

void StdStreamConv::readBool(bool& b)
{
    b = readLowByte() != 0;
}

void StdStreamConv::readChar(char& c)
{
    c = static_cast<char>(readLowByte());
}

void StdStreamConv::readShort(short& s)
{
    readNumber(s);
}

void StdStreamConv::readInt(int& i)
{
    readNumber(i);
}

void StdStreamConv::readFloat(float& f)
{
    readNumber(f);
}

void StdStreamConv::readDouble(double& d)
{
    readNumber(d);
}

void StdStreamConv::readString(std::string& s)
{
    std::string token;
    *m_stream >> token;
    if (m_stream->fail())
        return;
    if (token == "#empty#")
    {
        s.clear();
        return;
    }
    size_t pos = 0;
    // Each marker becomes one blank, so "a#~#b#~#c" reads as "a b c".
    while ((pos = token.find("#~#", pos)) != std::string::npos)
    {
        token.replace(pos, 3, " ");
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

void StdStreamConv::setFailed()
{
    m_stream->setstate(std::ios::failbit);
}

int StdStreamConv::remaining() const
{
    // Measured by seeking the input position to the end and back again.
    if (m_stream->fail())
        return 0;
    std::streambuf* buf = m_stream->rdbuf();
    if (buf == nullptr)
        return -1;
    std::streampos here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1))
        return -1;
    std::streampos end = buf->pubseekoff(0, std::ios::end, std::ios::in);
    // The read position is set back before the result is checked, so the next read starts where it
    // would have.
    buf->pubseekpos(here, std::ios::in);
    if (end == std::streampos(-1) || end < here)
        return -1;
    std::streamoff left = end - here;
    // A stream longer than INT_MAX characters reports INT_MAX.
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}
