#pragma once
// A report page with a master-data band, and a designer window shown over it at 100 %: the rig of the
// tests that click, drag and paste in the designer. A test lays out the page, then calls Show.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "tests/support/RecordingDialogs.h"
#include <QtWidgets/QApplication>
#include <memory>

namespace vekora {

struct TShownDesigner {
    // Before everything else: the window's dialogs are recorded for as long as it lives.
    std::unique_ptr<TDialogServiceOverride> Dialogs;
    TvekReport Report;
    TvekReportPage* Page;
    TvekMasterData* Band = nullptr;
    std::unique_ptr<TvekDesignerForm> Form;

    explicit TShownDesigner(bool RecordDialogs = false) {
        if (RecordDialogs)
            Dialogs = std::make_unique<TDialogServiceOverride>(std::make_unique<TRecordingDialogs>());
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
    }
    // A test's changes are not offered for saving when the window goes.
    ~TShownDesigner() {
        if (Form) Form->SetModified(false);
    }

    // The band "MasterData1", across the page.
    TvekMasterData* AddBand(double Top, double Height) {
        Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        Band->SetBounds(0, Top, 700, Height);
        return Band;
    }
    // A text object of 100 x 20 on the band.
    TvekMemoView* AddMemo(const char* Name, double Left, double Top) {
        auto* M = new TvekMemoView(Band);
        M->SetName(QLatin1String(Name));
        M->SetBounds(Left, Top, 100, 20);
        return M;
    }
    void Show() {
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->SetPage(Page);
        Form->resize(1100, 800);
        Form->show();
        QApplication::processEvents();
    }
    TvekComponent* Find(const char* Name) const { return Report.FindObject(QLatin1String(Name)); }
};

} // namespace vekora
