// Clipboard text as another program (or a hostile one) may leave it, pasted into a designer on a small
// report: a paste that raises leaves the report exactly as it was, one that succeeds makes only objects
// of the page, each with a name no other object has, and the report still saves.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/report/vekCoreLibrary.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "engine/vekEngineServices.h"
#include "objects/vekObjectsRegister.h"
#include "rtl/List.h"
#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace vekora;

namespace {

QByteArray Saved(TvekReport& Report) {
    TMemoryStream Stream;
    Report.SaveToStream(&Stream);
    return Stream.Bytes();
}

// A data page and a report page with a page header and a band holding one text object.
void Build(TvekReport& Report) {
    (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
    auto* Page = new TvekReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    auto* Header = new TvekPageHeader(Page);
    Header->SetName(QStringLiteral("PageHeader1"));
    Header->SetBounds(0, 20, 700, 30);
    auto* Band = new TvekMasterData(Page);
    Band->SetName(QStringLiteral("MasterData1"));
    Band->SetBounds(0, 100, 700, 60);
    auto* Memo = new TvekMemoView(Band);
    Memo->SetName(QStringLiteral("Memo1"));
    Memo->SetBounds(20, 4, 100, 20);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vekRegisterCore();
    vekRegisterEngineServices();
    vekRegisterObjects();
    vekRegisterDesigner();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const QString Text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    // One window for every input (made once, kept to the end of the run); each input gets a new report.
    static auto* Report = new TvekReport;
    static auto* Window = [] {
        auto* F = new TvekDesignerForm(nullptr, Report);
        F->FormShow(F);
        // The window gives an empty report a page of its own, whose name the first input's report would
        // take: that input raised before anything was pasted.
        F->Lock();
        Report->Clear();
        return F;
    }();
    TvekDesignerForm& Form = *Window;
    // Freed at the end of the input, so that a fault in freeing what it pasted names this input.
    struct TClear {
        TvekDesignerForm& Form;
        ~TClear() {
            Form.Lock();
            Form.Report()->Clear();
        }
    } Clear{Form};
    Build(*Report);
    Form.ReloadReport();
    TvekComponent* Page = Report->Pages(1);
    Form.SetPage(Page);
    const QByteArray Before = Saved(*Report);
    const int Objects = Form.Objects()->Count();
    int Made = 0;
    try {
        Made = Form.Clipboard()->PasteText(Text);
    } catch (...) {
        if (Saved(*Report) != Before || Form.Objects()->Count() != Objects) std::abort();
        return 0;
    }
    if (Made < 0 || Form.Objects()->Count() != Objects + Made || Report->PagesCount() != 2) std::abort();
    if (Made == 0 && Saved(*Report) != Before) std::abort();
    QSet<QString> Names;
    for (TvekComponent* C : Report->AllObjects()) {
        if (C->IsKind(okPage) && C->Parent() != Report) std::abort();
        // A subreport never shows the page it stands on.
        if (auto* Sub = dynamic_cast<TvekSubreport*>(C);
            Sub != nullptr && Sub->Page() != nullptr && Sub->Page() == Sub->TvekComponent::Page())
            std::abort();
        if (C->Name().isEmpty()) continue;
        if (Names.contains(C->Name().toUpper())) std::abort();
        Names.insert(C->Name().toUpper());
    }
    for (int I = Objects; I < Form.Objects()->Count(); ++I) {
        auto* C = static_cast<TvekComponent*>(Form.Objects()->Items(I));
        if (C->Name().isEmpty() || C->Page() != Page || C->IsKind(okPage) || C->IsKind(okReport))
            std::abort();
    }
    // The click that places the paste restacks the bands and re-assigns every object, then the change
    // is recorded.
    Form.Workspace()->AdjustBands(true);
    for (TvekComponent* C : Report->AllObjects())
        if (C->IsKind(okPage) && C->Parent() != Report) std::abort();
    (void)Saved(*Report);
    return 0;
}
