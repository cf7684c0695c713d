// The designer's zoom box.

#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include <QtWidgets/QComboBox>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

TEST(DesignerZoomBox, TypedZoomsAreReadClampedAndShown) {
    TvekReport Report;
    TvekDesignerForm Form(nullptr, &Report);
    Form.FormShow(&Form);
    QComboBox* Box = Form.ScaleCB();
    struct Case {
        const char* Text;
        double Scale; // after the text; the one before is 1
        const char* Shown;
    };
    const Case Cases[] = {
        {"150 %", 1.5, "150%"}, {"150%", 1.5, "150%"}, {"150", 1.5, "150%"},
        {"25%", 0.25, "25%"},   {"10%", 0.1, "10%"},   {"abc", 1, "100%"},
        {"", 1, "100%"},        {"-50", 1, "100%"},    {"1e400", 1, "100%"},
    };
    for (const Case& C : Cases) {
        Form.SetScale(1);
        Box->setEditText(QLatin1String(C.Text));
        Form.ScaleCBClick();
        EXPECT_DOUBLE_EQ(Form.Scale(), C.Scale) << C.Text;
        EXPECT_EQ(Box->currentText(), C.Shown) << C.Text;
    }
    // The fits need a report page with a paper size.
    Form.SetScale(1);
    auto* Page = dynamic_cast<TvekReportPage*>(Form.Page());
    ASSERT_NE(Page, nullptr);
    Form.ScrollBox()->resize(814, 600);
    Form.ScaleCBClick(6);
    // A4 is 794 pixels wide: (814 - 40) / 794 is 97 %.
    EXPECT_DOUBLE_EQ(Form.Scale(), 0.97);
    EXPECT_EQ(Form.ScaleCB()->currentText(), "97%");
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
