// The designer's zoom box.

#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "tests/support/RecordingDialogs.h"
#include <QtWidgets/QComboBox>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

TEST(DesignerZoomBox, TypedZoomsAreReadClampedAndShown) {
    auto Service = std::make_unique<TRecordingDialogs>();
    TRecordingDialogs* Answers = Service.get();
    const TDialogServiceOverride Dialogs(std::move(Service));
    TvekReport Report;
    TvekDesignerForm Form(nullptr, &Report);
    Form.FormShow(&Form);
    QComboBox* Box = Form.ScaleCB();
    struct Case {
        const char* Text;
        double Scale; // after the text; the one before is 1
        const char* Shown;
        bool Said; // the text is no number, and the user is told
    };
    // Only the first "%" stands for the unit; an empty text is no command at all.
    const Case Cases[] = {
        {"150 %", 1.5, "150%", false},     {"150%", 1.5, "150%", false},
        {"150", 1.5, "150%", false},       {"25%", 0.25, "25%", false},
        {"10%", 0.1, "10%", false},        {"abc", 1, "abc", true},
        {"150%%", 1, "150%%", true},       {"", 1, "", false},
        {"-50", 1, "100%", false},         {"1e400", 1, "1e400", true},
        {"150.5", 1.505, "150.5%", false}, {"0150", 1.5, "0150%", false},
        {"3500", 20, "2000%", false},      {"0.5", 0.01, "1%", false},
    };
    for (const Case& C : Cases) {
        Form.SetScale(1);
        Answers->Messages.clear();
        Box->setEditText(QLatin1String(C.Text));
        Form.ScaleCBClick();
        EXPECT_DOUBLE_EQ(Form.Scale(), C.Scale) << C.Text;
        EXPECT_EQ(Box->currentText(), C.Shown) << C.Text;
        EXPECT_EQ(Answers->Messages.size(), C.Said ? 1 : 0) << C.Text;
    }
    // No zoom is the full size, whatever the zoom was.
    Form.SetScale(2);
    Box->setEditText(QStringLiteral("0%"));
    Form.ScaleCBClick();
    EXPECT_DOUBLE_EQ(Form.Scale(), 1);
    EXPECT_EQ(Box->currentText(), "100%");
    // The fits need a report page with a paper size.
    Form.SetScale(1);
    auto* Page = dynamic_cast<TvekReportPage*>(Form.Page());
    ASSERT_NE(Page, nullptr);
    Form.ScrollBox()->resize(814, 600);
    Form.ScaleCBClick(6);
    // The page width divides by A4's exact width, 793.70 pixels: (814 - 40) / 793.70 is 97.52 %, where
    // 794 whole pixels would give 97.
    EXPECT_DOUBLE_EQ(Form.Scale(), 0.98);
    EXPECT_EQ(Form.ScaleCB()->currentText(), "98%");
    Form.ScaleCBClick(7);
    // The height decides: (600 - 20) / 1123 is 52 %.
    EXPECT_DOUBLE_EQ(Form.Scale(), 0.52);

    Form.SetScale(1);
    Page->SetPaperWidth(0);
    Form.ScaleCBClick(6);
    EXPECT_DOUBLE_EQ(Form.Scale(), 1);
    Form.ReloadPages(0); // the data page
    Form.ScaleCBClick(7);
    EXPECT_DOUBLE_EQ(Form.Scale(), 1);
}
