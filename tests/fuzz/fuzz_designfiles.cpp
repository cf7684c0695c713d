// Variables (.vkd) and style (.vks) files as the designer's editors read them: a file that does not
// read whole leaves the working list exactly as it was, and one that reads can be saved.

#include "core/data/vekVariables.h"
#include "core/report/vekStyles.h"
#include "designer/vekEditStyle.h"
#include "designer/vekEditVar.h"
#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace vekora;

QStringList Entries(const TvekVariables& V) {
    QStringList L;
    for (int I = 0; I < V.Count(); ++I) L << V.Items(I)->Name() << V.Items(I)->Value().ToString();
    return L;
}

QStringList Entries(const TvekStyles& S) {
    QStringList L;
    for (int I = 0; I < S.Count(); ++I)
        L << S.Items(I)->Name() << QString::number(quint32(S.Items(I)->Color()));
    return L;
}

template <class TList> QByteArray Saved(TList& List) {
    TMemoryStream Stream;
    List.SaveToStream(&Stream);
    return Stream.Bytes();
}

template <class TList, class TLoad> void Check(TList& List, const QByteArray& Input, TLoad Load) {
    const QStringList Before = Entries(List);
    try {
        Load(&List, Input);
    } catch (...) {
        if (Entries(List) != Before) std::abort();
        return;
    }
    // A list that read saves without raising.
    (void)Saved(List);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const QByteArray Input(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TvekVariables Variables;
    Variables.Add()->SetName(QStringLiteral(" Kept"));
    Variables.AddVariable(QStringLiteral("Kept"), QStringLiteral("A"), Variant(QStringLiteral("1")));
    Check(Variables, Input, vekLoadVariablesBytes);
    TvekStyles Styles;
    Styles.Add()->SetName(QStringLiteral("Kept"));
    Check(Styles, Input, vekLoadStylesBytes);
    return 0;
}
