// The script language as the designer meets it: a name stored in a template (anything at all) and a
// name typed into the script page's language box. Only a registered language is ever taken, and then
// with its empty script; anything else leaves the language and the script as they were, and the box
// shows the report's language. The script compiles or fails with a message either way.
//
// Input: the stored name, a line break, the typed name, a line break, the script text.

#include "core/objects/vekPages.h"
#include "core/report/vekCoreLibrary.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekCodeUtils.h"
#include "designer/vekDesgn.h"
#include "engine/vekEngineServices.h"
#include "rtl/Dialogs.h"
#include "rtl/StringList.h"
#include "script/compiler/tl_ilanguages.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtWidgets/QComboBox>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace vekora;

namespace {

// Every question is answered Yes: the change of language is always wanted.
class TYesDialogs : public TDialogService {
public:
    TModalResult MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        return mrYes;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(TFileDialogParams&) override { return false; }
    bool SaveFileDialog(TFileDialogParams&) override { return false; }
    bool PrintDialog(TPrintDialogParams&) override { return false; }
};

// The lines without the empty ones at the end: an editor always holds one line, an empty script none.
QStringList LinesOf(const TStrings* S) {
    QStringList L;
    for (int I = 0; I < S->Count(); ++I) L << S->Strings(I);
    while (!L.isEmpty() && L.back().isEmpty()) L.removeLast();
    return L;
}

// The registered name that Name spells in some letter case, or an empty text.
QString RegisteredName(const QStringList& Registered, const QString& Name) {
    for (const QString& R : Registered)
        if (R.compare(Name, Qt::CaseInsensitive) == 0) return R;
    return QString();
}

struct TLanguagePage {
    TvekReport Report;
    std::unique_ptr<TvekDesignerForm> Form;
    TLanguagePage() {
        SetDialogService(std::make_unique<TYesDialogs>());
        (new TvekReportPage(&Report))->SetName(QStringLiteral("Page1"));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->SetPage(nullptr);
        Form->LangCB()->setEditable(true);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vekRegisterCore();
    vekRegisterEngineServices();
    vekRegisterDesigner();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // Long scripts only make the compiler slower, not different.
    if (Size > 4096) return 0;
    static TLanguagePage* Page = new TLanguagePage;
    static const QStringList Registered = [] {
        TStringList L;
        tlGetLanguageList(&L);
        return LinesOf(&L);
    }();
    const QString Input = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const QString Stored = Input.section(u'\n', 0, 0);
    const QString Typed = Input.section(u'\n', 1, 1);
    const QString Script = Input.section(u'\n', 2);

    TvekReport& R = Page->Report;
    TvekDesignerForm& Form = *Page->Form;
    R.SetScriptLanguage(Stored);
    TStringList Code;
    Code.SetText(Script);
    Form.CodeWindow()->SetLines(&Code);
    Form.UpdateSyntaxType();
    const QStringList Before = LinesOf(Form.CodeWindow()->Lines());

    QComboBox* Box = Form.LangCB();
    Box->setEditText(Typed);
    Form.LangCBClick();
    // A registered name in any letter case is that language; the same language is no change.
    const QString Chosen = RegisteredName(Registered, Typed);
    const bool Taken = !Chosen.isEmpty() && Chosen.compare(Stored, Qt::CaseInsensitive) != 0;
    if (Taken) {
        TStringList Empty;
        vekEmptyCode(&Empty, Chosen);
        if (R.ScriptLanguage() != Chosen || LinesOf(Form.CodeWindow()->Lines()) != LinesOf(&Empty))
            std::abort();
    } else if (R.ScriptLanguage() != Stored || LinesOf(Form.CodeWindow()->Lines()) != Before) {
        std::abort();
    }
    if (Box->currentText() != RegisteredName(Registered, R.ScriptLanguage())) std::abort();
    // A compile that fails says why.
    if (!Form.CompileScript() && R.Script()->ErrorMsg().isEmpty()) std::abort();
    return 0;
}
