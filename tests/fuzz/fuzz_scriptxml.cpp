// Script XML documents (any bytes), as scripts load them through TtlXMLDocument and as a host hands
// intermediate code to a script: a document that loads is saved and must load again to the same tree,
// each of its attributes reads without a crash (a bad reference raises), and the tree taken as
// intermediate code builds a program or fails with a message.

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "script/runtime/tl_iinterpreter.h"
#include "script/runtime/tl_xml.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vekora;

namespace {
namespace fuzz_scriptxml {

// The blanks around the attributes may change: the writer puts one blank before an attribute text that
// has none, and the reader drops one blank before the ">" it reads.
QString AttributeText(const TtlXMLItem* Item) {
    const QString& Text = Item->Text();
    const auto Blank = [](QChar C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n'; };
    qsizetype Begin = 0, End = Text.size();
    while (Begin < End && Blank(Text[Begin])) ++Begin;
    while (End > Begin && Blank(Text[End - 1])) --End;
    return Text.mid(Begin, End - Begin);
}

bool SameTree(const TtlXMLItem* A, const TtlXMLItem* B) {
    if (A->Name() != B->Name() || AttributeText(A) != AttributeText(B) || A->Count() != B->Count())
        return false;
    for (int I = 0; I < A->Count(); ++I)
        if (!SameTree(A->Items(I), B->Items(I))) return false;
    return true;
}

// Reads every attribute the item's text names, the way the compiler asks for them.
void ReadAttributes(const TtlXMLItem* Item) {
    const QString& Text = Item->Text();
    for (qsizetype At = Text.indexOf(u'='); At > 0; At = Text.indexOf(u'=', At + 1)) {
        qsizetype Start = At;
        while (Start > 0 && Text[Start - 1] != u' ') --Start;
        try {
            Item->Prop(Text.mid(Start, At - Start));
        } catch (const Exception&) {
            // A reference that is no number: a conversion error, as the reader promises.
        }
    }
    for (int I = 0; I < Item->Count(); ++I) ReadAttributes(Item->Items(I));
}

} // namespace fuzz_scriptxml
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    for (bool Indent : {false, true}) {
        TtlXMLDocument Doc;
        try {
            Doc.LoadFromBytes(Bytes);
        } catch (const Exception&) {
            return 0;
        }
        fuzz_scriptxml::ReadAttributes(Doc.Root());
        Doc.AutoIndent = Indent;
        const QByteArray Saved = Doc.SaveToBytes();
        TtlXMLDocument Again;
        try {
            Again.LoadFromBytes(Saved);
        } catch (const Exception&) {
            std::abort(); // a document was written that cannot be read back
        }
        if (!fuzz_scriptxml::SameTree(Doc.Root(), Again.Root())) std::abort();
    }

    TtlScript Script;
    Script.AddRTTI();
    TMemoryStream Stream(Bytes);
    try {
        Script.SetILCode(&Stream);
    } catch (const Exception&) {
        // Refused intermediate code is an error of its own, never a crash.
    }
    return 0;
}
