// The standard security handler of PDF, revision 3: owner and user entries, the document key and the
// per-object RC4 keys.

#include "export/pdf/vekExportPDF.h"
#include "export/pdf/vekRC4.h"
#include "export/pdf/vekmd5.h"
#include <cstring>

namespace vekora {

namespace {

// PadPassword takes its filler from the front of these 32 bytes, and PrepareKeys hashes the whole
// block with the file identifier to make the user entry.
const uint8_t PasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                     0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                     0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

QByteArray MD5Of(const QByteArray& Bytes) {
    uint8_t D[16];
    MD5Buf(Bytes.constData(), uint32_t(Bytes.size()), D);
    return TvekPDFExport::PMD52Str(D);
}

QByteArray RC4(const QByteArray& Key, const QByteArray& Data) {
    TvekRC4 R;
    R.Start(reinterpret_cast<const uint8_t*>(Key.constData()), int(Key.size()));
    QByteArray Out(Data.size(), '\0');
    R.Crypt(reinterpret_cast<const uint8_t*>(Data.constData()), reinterpret_cast<uint8_t*>(Out.data()),
            int(Data.size()));
    return Out;
}

// RC4 with the key, then 19 more times with the key's bytes XOR-ed with 1 to 19.
QByteArray RC4Rounds(const QByteArray& Key, QByteArray Data) {
    Data = RC4(Key, Data);
    for (int I = 1; I <= 19; ++I) {
        // K starts again from Key in each round, so the XOR of one round does not build up in the
        // next.
        QByteArray K = Key;
        for (char& C : K) C = char(uint8_t(C) ^ I);
        Data = RC4(K, Data);
    }
    return Data;
}

// The caller has hashed once already, so a key made with this has gone through MD5 51 times.
QByteArray MD5Times50(QByteArray Digest) {
    for (int I = 0; I < 50; ++I) Digest = MD5Of(Digest);
    return Digest;
}

} // namespace

QByteArray TvekPDFExport::PMD52Str(const uint8_t* Digest) {
    return QByteArray(reinterpret_cast<const char*>(Digest), 16);
}

// The result is 32 bytes long: "abc" gets the first 29 padding bytes, a longer password is cut,
// and an empty one gives the padding itself.
QByteArray TvekPDFExport::PadPassword(const QByteArray& Password) {
    QByteArray Result = Password.left(32);
    Result.append(reinterpret_cast<const char*>(PasswordPadding), 32 - Result.size());
    return Result;
}

// The order matters: FOPass is hashed into FEncKey, and FEncKey encrypts FUPass. FFileID and
// FEncBits must be final before this runs, and it must run before ObjectKey, which builds on
// FEncKey.
void TvekPDFExport::PrepareKeys() {
    if (OwnerPassword.isEmpty()) OwnerPassword = UserPassword;
    const QByteArray User = PadPassword(UserPassword);
    const QByteArray OwnerKey = MD5Times50(MD5Of(PadPassword(OwnerPassword)));
    FOPass = RC4Rounds(OwnerKey, User);
    const QByteArray ID = QByteArray::fromHex(FFileID.toLatin1());
    QByteArray P(4, '\0');
    // The permission bits go in low byte first: -4 gives FC FF FF FF.
    for (int I = 0; I < 4; ++I) P[I] = char(uint32_t(FEncBits) >> (8 * I));
    FEncKey = MD5Times50(MD5Of(User + FOPass + P + ID));
    // The 16 encrypted digest bytes are filled up with zeros to the 32 bytes of the entry.
    FUPass = RC4Rounds(FEncKey, MD5Of(QByteArray(reinterpret_cast<const char*>(PasswordPadding), 32) + ID)) +
             QByteArray(16, '\0');
}

// The hashed text is the document key, three bytes of the object number, low byte first, and two
// zero bytes for generation 0. Object 300 adds 2C 01 00 00 00.
QByteArray TvekPDFExport::ObjectKey(int ObjNumber) const {
    QByteArray Data = FEncKey;
    Data += char(ObjNumber & 0xFF);
    Data += char((ObjNumber >> 8) & 0xFF);
    Data += char((ObjNumber >> 16) & 0xFF);
    Data += QByteArray(2, '\0');
    return MD5Of(Data);
}

QByteArray TvekPDFExport::CryptBytes(const QByteArray& Bytes, int ObjNumber) const {
    return RC4(ObjectKey(ObjNumber), Bytes);
}

QByteArray TvekPDFExport::CryptStr(const QByteArray& Bytes, int ObjNumber, bool Crypt) const {
    // Encryption comes before escaping, because encrypted bytes can themselves be parentheses or
    // backslashes.
    return EscapeSpecialChar(Crypt ? CryptBytes(Bytes, ObjNumber) : Bytes);
}

void TvekPDFExport::CryptStream(TStream* Source, TStream* Target, int ObjNumber) const {
    Source->SetPosition(0);
    Target->WriteBuffer(CryptBytes(Source->ReadRemaining(), ObjNumber));
}

} // namespace vekora
