// Script text as the code editor and the script utilities read it: the colouring scanner gives one class
// per character in every syntax, the utilities stay inside the script in every language, a handler they
// add lands where they said, and the editor takes the text as pasted input and gives it back unchanged
// but for trailing blanks and line breaks.

#include "designer/tl_synmemo.h"
#include "designer/vekCodeUtils.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace vekora;
    const QString Text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    for (int S = stPascal; S <= stText; ++S) {
        const QString Classes = tlSyntaxClasses(Text, TSyntaxType(S));
        if (Classes.size() != Text.size()) std::abort();
        for (qsizetype K = 0; K < Text.size(); ++K) {
            const char16_t C = Classes[K].unicode();
            if (Text[K].unicode() <= 31
                    ? C != Text[K].unicode()
                    : C != tlClassText && C != tlClassComment && C != tlClassKeyword && C != tlClassString)
                std::abort();
        }
    }
    static const bool Registered = (vekAddCodeRes(), true);
    (void)Registered;
    const TTypeInfo* Notify = MethodTypeInfo(QStringLiteral("TvekNotifyEvent"));
    for (const char* Lang : {"PascalScript", "C++Script", "BasicScript", "JScript"}) {
        const QString L = QString::fromLatin1(Lang);
        TStringList Code;
        Code.SetText(Text);
        const int Count = Code.Count();
        const int Main = vekLocateMainProc(&Code, L);
        if (Main < -1 || Main > qMax(Count - 1, 0)) std::abort();
        TStringList Handlers;
        vekGetEventHandlersList(&Code, L, Notify, &Handlers);
        for (int I = 0; I < Handlers.Count(); ++I)
            if (vekLocateEventHandler(&Code, L, Handlers[I]) < 0) std::abort();
        const int Body = vekAddEvent(&Code, L, Notify, QStringLiteral("FuzzOnClick"));
        if (Body != (Main < 0 ? -1 : Main + 3)) std::abort();
        if (Body >= 0 && (Code.Count() != Count + 5 || !Code[Body - 1].isEmpty())) std::abort();
    }
    TtlSyntaxMemo Memo;
    Memo.SetSelText(Text);
    TStringList Expected;
    Expected.SetText(Text);
    TStringList* Lines = Memo.Lines();
    // Text ending in a line break leaves the caret on an empty last line.
    if (Lines->Count() < Expected.Count() || Lines->Count() > Expected.Count() + 1) std::abort();
    for (int I = 0; I < Expected.Count(); ++I) {
        QString E = Expected[I];
        while (!E.isEmpty() && E.back().unicode() <= 32) E.chop(1);
        if ((*Lines)[I] != E) std::abort();
    }
    Memo.Undo();
    if (Memo.Lines()->Count() != 1 || !(*Memo.Lines())[0].isEmpty()) std::abort();
    return 0;
}
