#pragma once
// The RC4 stream cipher of the PDF standard security handler.

#include <cstdint>

namespace vekora {

class TvekRC4 {
public:
    TvekRC4();
    // The key schedule; a length outside 1 to 256 changes nothing.
    void Start(const uint8_t* Key, int KeyLength);
    // XORs Length bytes with the key stream, starting its indices at 0 on the current permutation, so
    // each piece of data is keyed again with Start first. Source and Target may be the same buffer.
    void Crypt(const uint8_t* Source, uint8_t* Target, int Length);

    uint8_t FKey[256];

private:
    void xchg(int A, int B);
};

} // namespace vekora
