#pragma once
// Hash functions over a common chunked base (MD5, SHA-1, Whirlpool, Jenkins' one-at-a-time over the
// padded message), a factory by name, and the AES block cipher of FIPS 197 without chaining or padding.
// The PDF export uses MD5 to recognise image streams it has written already.

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include <QtCore/QByteArray>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vekora {

VEK_DECLARE_EXCEPTION(ECryptoHash, Exception)
VEK_DECLARE_EXCEPTION(ECryptoHashUnknown, ECryptoHash)
VEK_DECLARE_EXCEPTION(ECryptoAESException, Exception)
VEK_DECLARE_EXCEPTION(ECryptoAESInvalidKeyLength, ECryptoAESException)

class TCryptoHash {
public:
    explicit TCryptoHash(int ChunkSize);
    virtual ~TCryptoHash() = default;

    // A new hash for "MD5", "SHA1", "Whirlpool" or "Jenkins" (exact case), nil for any other name.
    static std::unique_ptr<TCryptoHash> Create(const QString& Name);
    // Raises ECryptoHashUnknown for a name Create does not know.
    static void Hash(const QString& Name, uint8_t* Digest, int DigestSize, const void* Buffer, int Length);
    static void Hash(const QString& Name, uint8_t* Digest, int DigestSize, const QByteArray& Bytes);

    void Push(uint8_t Byte);
    void Push(const void* Buffer, int Count);
    // From the stream's first byte to its end.
    void Push(TStream* Stream);

    // Finishes the message and copies the digest; Size must be DigestSize. Reset before reusing.
    virtual void GetDigest(uint8_t* Digest, int Size) = 0;
    virtual int DigestSize() const = 0;
    virtual void Reset();
    int ChunkSize() const { return int(FChunk.size()); }

protected:
    virtual void Process(const uint8_t* Chunk) = 0;
    // 0x80, zeros, then the message's bit count (mod 2^32) in the chunk's last LengthFieldSize bytes.
    virtual void Finish(int LengthFieldSize, bool LittleEndian);
    void CheckDigestSize(int Size) const;

    std::vector<uint8_t> FChunk;
    int32_t FLength = 0;
};

class TCryptoMD5 : public TCryptoHash {
public:
    TCryptoMD5();
    void GetDigest(uint8_t* Digest, int Size) override;
    int DigestSize() const override { return 16; }
    void Reset() override;

protected:
    void Process(const uint8_t* Chunk) override;

private:
    uint32_t FState[4];
};

class TCryptoSHA1 : public TCryptoHash {
public:
    TCryptoSHA1();
    void GetDigest(uint8_t* Digest, int Size) override;
    int DigestSize() const override { return 20; }
    void Reset() override;

protected:
    void Process(const uint8_t* Chunk) override;

private:
    uint32_t FState[5];
};

using TCryptoWhirlpoolMatrix = std::array<std::array<uint8_t, 8>, 8>;

class TCryptoWhirlpool : public TCryptoHash {
public:
    TCryptoWhirlpool();
    void GetDigest(uint8_t* Digest, int Size) override;
    int DigestSize() const override { return 64; }
    void Reset() override;

protected:
    void Process(const uint8_t* Chunk) override;

private:
    TCryptoWhirlpoolMatrix FState;
};

class TCryptoJenkins : public TCryptoHash {
public:
    TCryptoJenkins();
    void GetDigest(uint8_t* Digest, int Size) override;
    int DigestSize() const override { return 4; }
    void Reset() override;

protected:
    void Process(const uint8_t* Chunk) override;

private:
    uint32_t FState = 0;
};

class TCryptoAES {
public:
    // A key of 16, 24 or 32 bytes; any other raises ECryptoAESInvalidKeyLength.
    explicit TCryptoAES(const QByteArray& Key);
    virtual ~TCryptoAES() = default;
    virtual void Encrypt(uint8_t* Output, const uint8_t* Input) const;
    virtual void Decrypt(uint8_t* Output, const uint8_t* Input) const;

private:
    int FNr;
    std::vector<uint32_t> FW;
};

// N (at most 4) bytes at Offset as a little-endian number, and back.
uint32_t GetNBytesAt(const uint8_t* Buffer, int Offset, int N);
void SetNBytesAt(uint8_t* Buffer, int Offset, int N, uint32_t Value);

} // namespace vekora
