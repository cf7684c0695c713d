#pragma once
// The MD5 message digest of RFC 1321, used by the PDF security handler and for the document identifier.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>

namespace vekora {

class TvekMD5 {
public:
    TvekMD5() { Init(); }

    void Init();
    void Update(const void* Buffer, uint32_t Length);
    // Pads, stores the digest and clears the running state: Init must come before new input.
    void Finalize();
    // The 16 digest bytes, valid after Finalize while the object lives.
    const uint8_t* Digest() const { return m_Digest; }

    uint32_t m_State[4];
    uint32_t m_Count[2]; // bits fed so far, low word first
    uint8_t m_Buffer[64];
    uint8_t m_Digest[16];

private:
    void Transform(const uint8_t* Block);
};

void MD5Buf(const void* Buffer, uint32_t Length, uint8_t (&Digest)[16]);
// The digest of the bytes of S (no conversion) as 32 lowercase hexadecimal characters.
QString MD5String(const QByteArray& S);
// 16 digest bytes as 32 lowercase hexadecimal characters.
QString PrintMD5(const uint8_t* Digest);
// Two uppercase hexadecimal characters, high nibble first.
QString Byte2Hex(uint8_t B);
QChar HexChar(int N);

} // namespace vekora
