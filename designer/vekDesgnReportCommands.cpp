// The designer's page, report and dialog commands: new page, dialog and report, delete page, page
// settings, and the report data, styles, settings and variables dialogs.

#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekGuard.h"
#include "core/report/vekReport.h"
#include "core/report/vekStyles.h"
#include "designer/tl_synmemo.h"
#include "designer/vekCodeUtils.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditPage.h"
#include "designer/vekEditReport.h"
#include "designer/vekEditReportData.h"
#include "designer/vekEditStyle.h"
#include "designer/vekEditVar.h"
#include "engine/vekPictureCache.h"
#include "rtl/StringList.h"
#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtGui/QFont>
#include <QtWidgets/QComboBox>

namespace vekora {

namespace {
constexpr double vk1cm = vk01cm * 10;
} // namespace

// Several control names share one handler, so a menu entry and its button run the same code and
// the same permission check. A new control for a command only needs its name in the matching list.
void TvekDesignerForm::BuildReportCommands() {
    const auto Build = [this](const char* Name, void (TvekDesignerForm::*Handler)()) {
        BuildCommand(Name, Handler);
    };
    for (const char* Name : {"NewPageMI", "NewPageMI1", "NewPageB"})
        Build(Name, &TvekDesignerForm::NewPageCmdExecute);
    for (const char* Name : {"NewDialogMI", "NewDialogMI1", "NewDialogB"})
        Build(Name, &TvekDesignerForm::NewDialogCmdExecute);
    for (const char* Name : {"NewReportMI", "NewB"}) Build(Name, &TvekDesignerForm::NewReportCmdExecute);
    for (const char* Name : {"DeletePageMI", "DeletePageMI1", "DeletePageB"})
        Build(Name, &TvekDesignerForm::DeletePageCmdExecute);
    for (const char* Name : {"PageSettingsMI", "PageSettingsMI1", "PageSettingsB"})
        Build(Name, &TvekDesignerForm::PageSettingsCmdExecute);
    Build("ReportDataMI", &TvekDesignerForm::ReportDataCmdExecute);
    Build("ReportStylesMI", &TvekDesignerForm::ReportStylesCmdExecute);
    Build("ReportSettingsMI", &TvekDesignerForm::ReportOptionsCmdExecute);
    Build("VariablesMI", &TvekDesignerForm::VariablesCmdExecute);
}

// The permission check comes before Lock, so a refused command returns with nothing locked or
// changed. The same order holds in the other commands here that call Lock.
void TvekDesignerForm::NewPageCmdExecute() {
    if (!CheckOp(drDontCreatePage)) return;
    Lock();
    TvekReport* R = Report();
    // Both kinds of page are handled through the TvekReportPage pointer, so naming, defaults and
    // showing are the same code for a dot-matrix report.
    TvekReportPage* Page = R->DotMatrixReport() ? new TvekDMPPage(R) : new TvekReportPage(R);
    Page->CreateUniqueName();
    Page->SetDefaults();
    // The new page is the last one and PagesCount already includes it: with three pages before,
    // the count is 4 and index 3 is shown.
    ReloadPages(R->PagesCount() - 1);
    SetModified(true);
}

void TvekDesignerForm::NewDialogCmdExecute() {
    if (!CheckOp(drDontCreatePage)) return;
    Lock();
    TvekReport* R = Report();
    auto* Page = new TvekDialogPage(R);
    Page->CreateUniqueName();
    // Left, top, width and height: a dialog page starts from this fixed rectangle, not from
    // SetDefaults as a report page does.
    Page->SetBounds(265, 150, 300, 200);
    // Without a settings component the dialog page keeps the font it was created with.
    if (TvekDesigner* Comp = DesignerComponent()) Page->Font()->Assign(Comp->DefaultFont());
    ReloadPages(R->PagesCount() - 1);
    SetModified(true);
}

// Replaces the open report with a data page and one report page holding a title, a master data
// band and a footer with a page number. The question about unsaved changes comes first, since
// everything after Clear works on an emptied report.
void TvekDesignerForm::NewReportCmdExecute() {
    if (!CheckOp(drDontCreateReport)) return;
    if (Modified()) {
        const TModalResult Answer = AskSave();
        if (Answer == mrCancel) return;
        // A save that failed, was cancelled or is not allowed keeps the report, so nothing is lost.
        if (Answer == mrYes && !SaveCmdExecute(true)) return;
    }
    // Caption height and band size are taken before Clear, while the old page is still the one
    // shown. Without a workspace the caption height counts as 0.
    const double H = FWorkspace != nullptr ? FWorkspace->BandHeader() : 0;
    // Sized like a band from the band menu: in the units of the page shown now.
    const double S = NewBandSize(FUnits);
    Lock();
    TvekReport* R = Report();
    R->Clear();
    // The file name goes with the old content, so the new report does not carry it on.
    R->SetFileName(QString());
    auto* Data = new TvekDataPage(R);
    Data->SetName(QStringLiteral("Data"));
    auto* Page = new TvekReportPage(R);
    Page->SetName(QStringLiteral("Page1"));
    // Must run before the memo is placed: it sets the paper size and margins from which the memo's
    // left edge is computed.
    SetReportDefaults(Page);
    // Returns the band it was given, so the footer can be kept as the memo's parent.
    const auto Band = [Page, S](TvekBand* B, const char* Name, double Top) {
        B->SetName(QLatin1String(Name));
        B->SetTop(Top);
        B->SetHeight(S);
        return B;
    };
    // Each band starts one caption and one empty band height below the end of the one before. With
    // H = 20 and S = 40 the tops are 20, 120 and 220, and the title ends at 60, leaving 60 free
    // above the master data.
    Band(new TvekReportTitle(Page), "ReportTitle1", H);
    Band(new TvekMasterData(Page), "MasterData1", 2 * H + 2 * S);
    TvekBand* Footer = Band(new TvekPageFooter(Page), "PageFooter1", 3 * H + 4 * S);
    auto* Memo = new TvekMemoView(Footer);
    Memo->SetName(QStringLiteral("Memo1"));
    // Puts the memo against the right margin. On paper 210 wide with margins of 10, the left edge
    // is 210 - 10 - 10 - 20 = 170 steps of vk01cm; the width of 2 * vk1cm is 20 more, ending at
    // 190, the printable width.
    Memo->SetBounds((Page->PaperWidth() - Page->LeftMargin() - Page->RightMargin() - 20) * vk01cm, 0,
                    2 * vk1cm, 5 * vk01cm);
    Memo->SetHAlign(haRight);
    Memo->SetText(QStringLiteral("[Page#]"));
    // Showing the page would stack the bands by the surface's rule (its own caption height and group
    // gap); the new report keeps the places given here until its first edit on the surface.
    const bool FreePlacement = FWorkspace != nullptr && FWorkspace->FreeBandsPlacement;
    // Set up before the flag changes, so the user's choice comes back on every way out, also when
    // ReloadPages raises.
    const auto Restore = qScopeGuard([this, FreePlacement] {
        if (FWorkspace != nullptr) FWorkspace->FreeBandsPlacement = FreePlacement;
    });
    if (FWorkspace != nullptr) FWorkspace->FreeBandsPlacement = true;
    ReloadPages(-2);
    UpdateCaption();
    // The history starts with the new report: undo must not bring the old one back under the new name.
    FPictureCache->Clear();
    FUndoBuffer->ClearUndo();
    // A new report counts as unmodified, so calling this command again at once does not ask about
    // saving.
    SetModified(false);
    UpdateDataTree();
}

// Gives the report its language, an empty script in that language and the page's starting layout.
// The language comes first because the empty script is written for it.
void TvekDesignerForm::SetReportDefaults(TvekReportPage* Page) {
    TvekReport* R = Report();
    TvekDesigner* Comp = DesignerComponent();
    // A missing settings component and an empty language setting both fall back to PascalScript.
    const QString Language = Comp != nullptr && !Comp->DefaultScriptLanguage.isEmpty()
                                 ? Comp->DefaultScriptLanguage
                                 : QStringLiteral("PascalScript");
    R->SetScriptLanguage(Language);
    // The editor holds the script of the report shown before; the snapshot takes the script from it.
    vekEmptyCode(FCodeMemo->Lines(), Language);
    FCodeMemo->UpdateView();
    UpdateSyntaxType();
    {
        // The box only follows the report here, so its signals are held back. A language it does
        // not list gives index -1, which leaves nothing selected.
        const QSignalBlocker Block(FLangCB);
        FLangCB->setCurrentIndex(FLangCB->findText(Language));
    }
    // The page's own defaults go in first and the settings component's values over them; without a
    // component the page's defaults stand.
    Page->SetDefaults();
    if (Comp != nullptr) {
        Page->SetPaperSize(Comp->DefaultPaperSize);
        Page->SetOrientation(Comp->DefaultOrientation);
        Page->SetLeftMargin(Comp->DefaultLeftMargin);
        Page->SetRightMargin(Comp->DefaultRightMargin);
        Page->SetTopMargin(Comp->DefaultTopMargin);
        Page->SetBottomMargin(Comp->DefaultBottomMargin);
    }
    // Hands the emptied editor text to the report, so both hold the same script.
    R->SetScriptText(FCodeMemo->Lines());
}

// Keeps at least one report page in the report. With one report page and two dialogs, either
// dialog may go but the report page may not; the data page and ancestor pages stay in any case.
bool TvekDesignerForm::CanDeletePage() const {
    TvekComponent* P = Page();
    if (P == nullptr || dynamic_cast<TvekDataPage*>(P) != nullptr || P->IsAncestor()) return false;
    if (dynamic_cast<TvekReportPage*>(P) == nullptr) return true;
    int ReportPages = 0;
    // Pages derived from TvekReportPage count too, such as dot-matrix pages and the pages of
    // subreports.
    for (TvekComponent* C : Report()->Objects())
        if (dynamic_cast<TvekReportPage*>(C) != nullptr) ++ReportPages;
    return ReportPages > 1;
}

void TvekDesignerForm::DeletePageCmdExecute() {
    if (!CheckOp(drDontDeletePage) || !CanDeletePage()) return;
    TvekComponent* P = Page();
    Lock();
    // A subreport's page takes its subreport object along. That object goes first, as it is
    // reached through the page.
    if (auto* RP = dynamic_cast<TvekReportPage*>(P); RP != nullptr && RP->FSubReport != nullptr)
        delete RP->FSubReport;
    delete P;
    // The base class's SetPage is called by name, bypassing any override, so the current page no
    // longer points at the deleted object when the pages are reloaded.
    TvekCustomDesigner::SetPage(nullptr);
    ReloadPages(-2);
    SetModified(true);
}

bool TvekDesignerForm::CanEditPageSettings() const {
    // A subreport's page takes the settings of the page that holds the subreport.
    auto* P = dynamic_cast<TvekReportPage*>(Page());
    // The cast gives null for no page, a data page or a dialog page, so the null test must stay
    // ahead of IsSubReport.
    return P != nullptr && !P->IsSubReport() && CheckOp(drDontChangePageOptions);
}

void TvekDesignerForm::PageSettingsCmdExecute() {
    if (!CanEditPageSettings()) return;
    TvekPageEditorForm Form(this);
    // Any answer but mrOk leaves without marking the report modified or refreshing the window; the
    // other dialogs below do the same.
    if (Form.ShowModal() != mrOk) return;
    SetModified(true);
    UpdatePageDimensions();
}

void TvekDesignerForm::ReportDataCmdExecute() {
    if (!CheckOp(drDontEditReportData)) return;
    TvekReportDataForm Form(this);
    // The form gets its report before FormShow runs, and FormShow is called here by hand ahead of
    // the modal loop.
    Form.Report = Report();
    Form.FormShow();
    if (Form.ShowModal() != mrOk) return;
    SetModified(true);
    UpdateDataTree();
}

void TvekDesignerForm::ReportStylesCmdExecute() {
    if (!CheckOp(drDontChangeReportOptions)) return;
    TvekStyleEditorForm Form(this);
    Form.FormShow();
    if (Form.ShowModal() != mrOk) return;
    SetModified(true);
    UpdateStyles();
    // The changed styles are applied before UpdatePage, so the page is refreshed after its objects
    // have taken them.
    Report()->Styles()->Apply();
    UpdatePage();
}

void TvekDesignerForm::ReportOptionsCmdExecute() {
    if (!CheckOp(drDontChangeReportOptions)) return;
    TvekReportEditorForm Form(this, FTemplatePath, FTemplateExt);
    if (Form.ShowModal() != mrOk) return;
    FillFontNameBox();
    SetModified(true);
}

void TvekDesignerForm::FillFontNameBox() {
    // Clearing the box, adding its first entry and resetting the index can each change the current
    // item; blocked signals keep these from looking like a font choice.
    const QSignalBlocker Block(FFontNameCB);
    TStringList Fonts;
    FillFontsList(&Fonts);
    FFontNameCB->clear();
    for (int I = 0; I < Fonts.Count(); ++I) {
        const QString Family = Fonts.Strings(I);
        FFontNameCB->addItem(Family);
        // The entry shows the face it names; the box itself keeps the tool bar's font.
        QFont Face = FFontNameCB->font();
        Face.setFamilies({Family});
        FFontNameCB->setItemData(I, Face, Qt::FontRole);
    }
    // Leaves no font selected, since adding the first entry makes it current.
    FFontNameCB->setCurrentIndex(-1);
}

void TvekDesignerForm::VariablesCmdExecute() {
    if (!CheckOp(drDontEditVariables)) return;
    TvekVarEditorForm Form(this);
    if (Form.ShowModal() != mrOk) return;
    SetModified(true);
    UpdateDataTree();
}

} // namespace vekora
