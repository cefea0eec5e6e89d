#ifndef VELMORA_STDSTREAMCONV_H
#define VELMORA_STDSTREAMCONV_H

#include "charconv.h"

#include <iosfwd>

/// Text form of CharConv: each value followed by one blank; used for savegames.
class StdStreamConv : public CharConv
{
public:
    /// The stream stays owned by the caller.
    explicit StdStreamConv(std::iostream* stream);

    void writeBool(bool b) override;
    void writeChar(char c) override;
    void writeShort(short s) override;
    void writeInt(int i) override;
    void writeFloat(float f) override;
    void writeDouble(double d) override;
    void writeString(const std::string& s) override;
    void writeBytes(const char* data, int count) override;

    void readBool(bool& b) override;
    void readChar(char& c) override;
    void readShort(short& s) override;
    void readInt(int& i) override;
    void readFloat(float& f) override;
    void readDouble(double& d) override;
    void readString(std::string& s) override;
    void readBytes(char* data, int count) override;

    int readBits() override;
    int writeBits() override;
    float getDelay() override { return 0.0f; }
    void writeNewline() override;
    void writeByte(unsigned char b) override;
    bool failed() const override;
    void setFailed() override;
    /// Characters left to read; -1 when the stream cannot seek.
    int remaining() const override;

    std::iostream* getStream() { return m_stream; }

    /// Shortest text that reads back to the same value; the six-digit form when that is exact.
    static std::string formatFloat(float f);
    static std::string formatDouble(double d);

private:
    /// A decimal number's low byte; 0 when there is none.
    unsigned char readLowByte();
    /// Stream extraction that leaves the target unchanged when it fails.
    template <typename T> void readNumber(T& value);

    std::iostream* m_stream;
};

#endif
