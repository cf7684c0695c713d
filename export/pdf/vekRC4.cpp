/*
 * Start shuffles the 256-byte state from the key, and Crypt walks that state to make the stream it
 * XORs with the data. Crypt keeps changing the state, so decrypting with the same routine needs
 * Start again with the same key.
 */
#include "export/pdf/vekRC4.h"
#include <cstring>

namespace vekora {

TvekRC4::TvekRC4() {
    std::memset(FKey, 0, sizeof FKey);
}

void TvekRC4::xchg(int A, int B) {
    const uint8_t T = FKey[A];
    FKey[A] = FKey[B];
    FKey[B] = T;
}

void TvekRC4::Start(const uint8_t* Key, int KeyLength) {
    if (KeyLength < 1 || KeyLength > 256 || Key == nullptr) return;
    for (int I = 0; I < 256; ++I) FKey[I] = uint8_t(I);
    int J = 0;
    for (int I = 0; I < 256; ++I) {
        // A short key repeats: with 5 bytes, I = 7 uses Key[2].
        J = (J + FKey[I] + Key[I % KeyLength]) & 0xFF;
        xchg(I, J);
    }
}

void TvekRC4::Crypt(const uint8_t* Source, uint8_t* Target, int Length) {
    int I = 0, J = 0;
    for (int K = 0; K < Length; ++K) {
        I = (I + 1) & 0xFF;
        J = (J + FKey[I]) & 0xFF;
        xchg(I, J);
        Target[K] = Source[K] ^ FKey[(FKey[I] + FKey[J]) & 0xFF];
    }
}

} // namespace vekora
