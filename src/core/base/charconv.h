#ifndef VELMORA_CHARCONV_H
#define VELMORA_CHARCONV_H

#include <string>

/// Current data version of savegames and packets.
constexpr int DATA_VERSION = 20;

/// Abstract serialiser: every persistent or transmitted class writes and reads
/// itself field by field through it, in one fixed order.
class CharConv
{
public:
    virtual ~CharConv() = default;

    virtual void writeBool(bool b) = 0;
    virtual void writeChar(char c) = 0;
    virtual void writeShort(short s) = 0;
    virtual void writeInt(int i) = 0;
    virtual void writeFloat(float f) = 0;
    virtual void writeDouble(double d) = 0;
    virtual void writeString(const std::string& s) = 0;
    virtual void writeBytes(const char* data, int count) = 0;

    virtual void readBool(bool& b) = 0;
    virtual void readChar(char& c) = 0;
    virtual void readShort(short& s) = 0;
    virtual void readInt(int& i) = 0;
    virtual void readFloat(float& f) = 0;
    virtual void readDouble(double& d) = 0;
    virtual void readString(std::string& s) = 0;
    virtual void readBytes(char* data, int count) = 0;

    /// How much of the data has been read.
    virtual int readBits() = 0;
    /// How much data has been written.
    virtual int writeBits() = 0;
    /// Age of the data in seconds.
    virtual float getDelay() = 0;
    virtual void writeNewline() {}

    /// A whole byte written where a bool stands (a packet header's content type):
    /// the packet form writes the byte, the text form its unsigned number.
    virtual void writeByte(unsigned char b) { writeChar(static_cast<char>(b)); }
    /// Reads what writeByte wrote; 0 after a failed read.
    virtual void readByte(unsigned char& b)
    {
        char c = 0;
        readChar(c);
        b = failed() ? 0 : static_cast<unsigned char>(c);
    }

    /// True once a read ran past the end of the data or found no value:
    /// lets readers refuse truncated records.
    virtual bool failed() const { return false; }
    /// Marks the data failed: a reader that finds a value it cannot take ends the record there.
    virtual void setFailed() {}
    /// Bytes (or characters) left to read; -1 when the form cannot tell.
    virtual int remaining() const { return -1; }
    /// Whether a count read from the stream can be genuine: not negative and, where
    /// the form can tell, no more entries than the bytes left hold, each taking at
    /// least entrySize bytes.
    bool countFits(int count, int entrySize = 1) const
    {
        if (count < 0)
            return false;
        int left = remaining();
        return left < 0 || count <= left / entrySize;
    }

    int getVersion() const { return m_version; }
    void setVersion(int version) { m_version = version; }

    // Convenience overloads so records can write fields of any integral type.
    void writeValue(bool b) { writeBool(b); }
    void writeValue(char c) { writeChar(c); }
    void writeValue(short s) { writeShort(s); }
    void writeValue(int i) { writeInt(i); }
    void writeValue(float f) { writeFloat(f); }
    void writeValue(double d) { writeDouble(d); }
    void writeValue(const std::string& s) { writeString(s); }
    void readValue(bool& b) { readBool(b); }
    void readValue(char& c) { readChar(c); }
    void readValue(short& s) { readShort(s); }
    void readValue(int& i) { readInt(i); }
    void readValue(float& f) { readFloat(f); }
    void readValue(double& d) { readDouble(d); }
    void readValue(std::string& s) { readString(s); }

protected:
    int m_version = 0;
};

#endif
