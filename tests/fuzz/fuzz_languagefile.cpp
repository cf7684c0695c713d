// A language file (a string table) as a user may leave it: it is read whole or refused with an error,
// and a refused one changes none of the texts the store had.

#include "core/platform/vekRes.h"
#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace vekora;
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TvekResources Store;
    Store.Add(QStringLiteral("kept"), QStringLiteral("before"));
    TMemoryStream Stream;
    Stream.Write(Bytes.constData(), Bytes.size());
    Stream.SetPosition(0);
    const int Before = Store.Count();
    try {
        Store.LoadFromStream(&Stream);
    } catch (const Exception&) {
        if (Store.Count() != Before || Store.GetRaw(QStringLiteral("kept")) != u"before") std::abort();
        return 0;
    }
    if (Store.Count() < Before) std::abort();
    return 0;
}
