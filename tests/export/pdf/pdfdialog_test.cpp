// The PDF options dialog: its captions come from the resource store, the page-numbers edit takes only
// a page list and choosing it by typing.

#include "export/pdf/vekExportPDFDialog.h"
#include "export/vekExportLibrary.h"
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

using namespace vekora;

TEST(PDFExportDialog, CaptionsFromTheResourceStore) {
    vekRegisterExportLibrary();
    TvekPDFExportDialog D;
    EXPECT_EQ(D.windowTitle(), QStringLiteral("Export to PDF"));
    // The original size at least; the fonts at hand may need more.
    EXPECT_GE(D.width(), 292);
    EXPECT_GE(D.height(), 335);
    const QStringList Tabs = {QStringLiteral("Export"), QStringLiteral("Information"),
                              QStringLiteral("Security"), QStringLiteral("Viewer")};
    for (int I = 0; I < 4; ++I) EXPECT_EQ(D.Pages->tabText(I), Tabs[I]);
    EXPECT_EQ(D.GroupPageRange->title(), QStringLiteral("Page range"));
    EXPECT_EQ(D.PageNumbersRB->text(), QStringLiteral("Pages:"));
    EXPECT_EQ(D.EmbeddedCB->text(), QStringLiteral("Embedded fonts"));
    EXPECT_EQ(D.OpenCB->text(), QStringLiteral("Open after export"));
    EXPECT_EQ(D.ProducerL->text(), QStringLiteral("Producer"));
    EXPECT_EQ(D.UserPassL->text(), QStringLiteral("User password"));
    EXPECT_EQ(D.AnnotCB->text(), QStringLiteral("Add or modify text annotations"));
    EXPECT_EQ(D.PrintScalingCB->text(), QStringLiteral("Print scaling"));
    EXPECT_EQ(D.OkB->text(), QStringLiteral("OK"));
    EXPECT_TRUE(D.AllRB->isChecked());
    EXPECT_TRUE(D.OkB->isDefault());
}

TEST(PDFExportDialog, PageNumbersTakeOnlyAPageList) {
    vekRegisterExportLibrary();
    TvekPDFExportDialog D;
    QTest::keyClicks(D.PageNumbersE, QStringLiteral("ab"));
    EXPECT_EQ(D.PageNumbersE->text(), QString());
    EXPECT_TRUE(D.AllRB->isChecked());
    QTest::keyClicks(D.PageNumbersE, QStringLiteral("1,3x-5"));
    EXPECT_EQ(D.PageNumbersE->text(), QStringLiteral("1,3-5"));
    EXPECT_TRUE(D.PageNumbersRB->isChecked());
}

// What is typed into a password field is kept whole and not shown to whoever looks at the screen.
TEST(PDFExportDialog, PasswordsAreKeptAsTypedAndMasked) {
    vekRegisterExportLibrary();
    TvekPDFExportDialog D;
    for (QLineEdit* Edit : {D.OwnPassE, D.UserPassE}) {
        QTest::keyClicks(Edit, QStringLiteral("s3cret"));
        EXPECT_EQ(Edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Edit->text(), QStringLiteral("s3cret"));
        EXPECT_NE(Edit->displayText(), QStringLiteral("s3cret"));
    }
}
