// Dialog pages shown offscreen with controls that forward their events to the report's script.

#include "core/objects/vekDialogControls.h"
#include "tests/core/objects/vekDialogTestControls.h"

#include "core/bindings/tl_iformsrtti.h"
#include "core/bindings/vekClassRTTI.h"
#include "core/data/vekDataSets.h"
#include "core/report/vekReport.h"
#include "core/xml/vekXMLSerializer.h"
#include "rtl/Streams.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace vekora;

namespace vekDialogControls_test {

struct TDialogFixture {
    TDialogFixture() {
        vekRegisterScriptBindings();
        vekRegisterReportBindings();
        Report = std::make_unique<TvekReport>();
        Report->EngineOptions()->NewSilentMode = simSilent;
        Page = new TvekDialogPage(Report.get());
        Page->SetName(QStringLiteral("DialogPage1"));
        Page->SetBounds(0, 0, 300, 200);
        Button = new TvekTestButtonControl(Report.get());
        Button->SetParent(Page);
        Button->CreateUniqueName();
        Button->SetBounds(10.6, 20, 80, 24);
    }
    // The report's script with the page and the button, compiled from Lines.
    void Compile(const QStringList& Lines) {
        TtlScript* S = Report->Script();
        S->AddObject(QStringLiteral("DialogPage1"), Page);
        S->AddObject(Button->Name(), Button);
        S->SetSyntaxType(QStringLiteral("PascalScript"));
        S->SetLines(Lines);
        ASSERT_TRUE(S->Compile()) << S->ErrorMsg().toStdString();
    }
    std::unique_ptr<TvekReport> Report;
    TvekDialogPage* Page;
    TvekTestButtonControl* Button;
};

} // namespace vekDialogControls_test

using namespace vekDialogControls_test;

TEST(VekDialogControls, NamesGeometryAndParent) {
    TDialogFixture F;
    EXPECT_EQ(F.Button->Name(), QStringLiteral("TestButton1"));
    auto* Edit = new TvekTestEditControl(F.Report.get());
    Edit->SetParent(F.Page);
    Edit->CreateUniqueName();
    EXPECT_EQ(Edit->Name(), QStringLiteral("TestEdit1"));
    QWidget* W = F.Button->Control();
    EXPECT_EQ(W->parentWidget(), F.Page->Form());
    EXPECT_EQ(W->geometry(), QRect(11, 20, 80, 24)); // 10.6 rounds to 11
    F.Button->SetCaption(QStringLiteral("Go"));
    EXPECT_EQ(F.Button->Button()->text(), QStringLiteral("Go"));
    EXPECT_EQ(F.Button->Caption(), QStringLiteral("Go"));
    F.Button->SetVisible(false);
    EXPECT_FALSE(W->isVisibleTo(F.Page->Form()));
    F.Button->SetEnabled(false);
    EXPECT_FALSE(F.Button->Enabled());
    EXPECT_EQ(F.Button->Hint(), QString());
    EXPECT_EQ(F.Page->Form()->size(), QSize(300, 200));
    EXPECT_DOUBLE_EQ(F.Page->ClientWidth(), 300);
    // A control whose page goes first loses its widget with the form, never dangles.
    delete F.Page;
    F.Page = nullptr;
}

// The click runs the script's OnClick; the modal result the script sets closes the page and is returned.
TEST(VekDialogControls, ClickScriptDecidesModalResult) {
    struct Case {
        const char* Result;
        int Expected;
    };
    for (const Case& C : {Case{"mrOk", mrOk}, Case{"mrCancel", mrCancel}}) {
        TDialogFixture F;
        F.Compile({"var Clicks: Integer;", "procedure ButtonClick(Sender: TvekComponent);", "begin",
                   "  Clicks := Clicks + 1;",
                   QStringLiteral("  DialogPage1.ModalResult := %1;").arg(C.Result), "end;", "begin end."});
        F.Button->FOnClick = QStringLiteral("ButtonClick");
        QTimer::singleShot(0, F.Button->Button(), [&F] { F.Button->Button()->click(); });
        EXPECT_EQ(F.Page->ShowModal(), C.Expected) << C.Result;
        EXPECT_EQ(F.Report->Script()->GetVariables(QStringLiteral("Clicks")).ToInt(), 1);
        EXPECT_FALSE(F.Page->Form()->isVisible());
    }
}

// The key a key-down routine leaves is the one the widget gets; 0 swallows the key.
TEST(VekDialogControls, KeyDownRoutineRewritesTheKey) {
    TDialogFixture F;
    auto* Edit = new TvekTestEditControl(F.Report.get());
    Edit->SetParent(F.Page);
    Edit->SetName(QStringLiteral("Edit1"));
    F.Compile({"procedure EditKeyDown(Sender: TvekComponent; var Key: Integer; Shift: Integer);", "begin",
               "  if Key = 65 then Key := 66;", "  if Key = 67 then Key := 0;", "end;", "begin end."});
    Edit->FOnKeyDown = QStringLiteral("EditKeyDown");
    F.Page->Form()->show();
    QTest::keyClick(Edit->Edit(), Qt::Key_A);
    QTest::keyClick(Edit->Edit(), Qt::Key_C);
    QTest::keyClick(Edit->Edit(), Qt::Key_A, Qt::ShiftModifier);
    QTest::keyClick(Edit->Edit(), Qt::Key_D);
    EXPECT_EQ(Edit->Edit()->text(), QStringLiteral("bBd"));
    F.Page->Form()->hide();
}

// A script error inside a Qt handler lands in the report's errors and stays inside the handler.
TEST(VekDialogControls, ScriptErrorInHandlerIsCollected) {
    TDialogFixture F;
    F.Compile({"procedure ButtonClick(Sender: TvekComponent);", "var Gone: TvekComponent;", "begin",
               "  Gone := nil;", "  Gone.Clear;", "end;", "begin end."});
    F.Button->FOnClick = QStringLiteral("ButtonClick");
    F.Button->Button()->click();
    EXPECT_GE(F.Report->Errors()->Count(), 1);
}

// A non-visual component draws as a 28 x 28 square at its own place, whatever size it had.
TEST(VekDialogControls, DialogComponentDrawsAsIcon) {
    TvekReport Report;
    auto* DS = new TvekUserDataSet(&Report);
    DS->SetName(QStringLiteral("Customers"));
    DS->SetBounds(20, 10, 200, 100);
    QImage Image(120, 80, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::white);
    {
        TCanvas Canvas(&Image);
        ASSERT_TRUE(Canvas.BeginScene());
        vekDrawDialogComponent(DS, &Canvas);
        Canvas.EndScene();
    }
    EXPECT_DOUBLE_EQ(DS->Width(), 28);
    EXPECT_DOUBLE_EQ(DS->Height(), 28);
    EXPECT_LT(std::min(qGray(Image.pixel(19, 24)), qGray(Image.pixel(20, 24))), 160); // the outline
    EXPECT_EQ(Image.pixel(23, 12), qRgb(245, 245, 245)); // the fill inside, outside the icon
    EXPECT_EQ(Image.pixel(60, 24), qRgb(255, 255, 255)); // nothing beyond 28 units
    EXPECT_TRUE(DS->ImageIsLoaded());
}

// Like every object of a page, a non-visual component has a description, kept by the template.
TEST(VekDialogControls, DialogComponentKeepsItsDescription) {
    TvekReport Saved;
    auto* Page = new TvekDataPage(&Saved);
    Page->SetName(QStringLiteral("Data"));
    auto* DS = new TvekUserDataSet(Page);
    DS->SetName(QStringLiteral("Customers"));
    DS->SetDescription(QStringLiteral("Who buys"));
    TMemoryStream Stream;
    Saved.SaveToStream(&Stream);
    ASSERT_TRUE(Stream.Bytes().contains("Description=\"Who buys\""));
    Stream.SetPosition(0);
    TvekReport Loaded;
    Loaded.LoadFromStream(&Stream);
    TvekComponent* Back = Loaded.FindObject(QStringLiteral("Customers"));
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Back->Description(), QStringLiteral("Who buys"));
}

// A non-visual component keeps its place in a template as whole units (pLeft, pTop), and only inside a
// report; a half goes to the even neighbour.
TEST(VekDialogControls, DialogComponentStoresItsPlaceAsWholeUnits) {
    TvekReport Saved;
    auto* Page = new TvekDataPage(&Saved);
    Page->SetName(QStringLiteral("Data"));
    auto* DS = new TvekUserDataSet(Page);
    DS->SetName(QStringLiteral("Customers"));
    DS->SetLeft(10.5);
    DS->SetTop(20.6);
    TMemoryStream Stream;
    Saved.SaveToStream(&Stream);
    // The two values travel in the component's stream data, hexadecimal text of UTF-16 names.
    const QByteArray Hex = "70004C00650066007400";
    EXPECT_TRUE(Stream.Bytes().contains(Hex)) << Stream.Bytes().constData();
    Stream.SetPosition(0);
    TvekReport Loaded;
    Loaded.LoadFromStream(&Stream);
    TvekComponent* Back = Loaded.FindObject(QStringLiteral("Customers"));
    ASSERT_NE(Back, nullptr);
    EXPECT_DOUBLE_EQ(Back->Left(), 10);
    EXPECT_DOUBLE_EQ(Back->Top(), 21);

    TvekUserDataSet Alone(nullptr);
    Alone.SetLeft(5);
    TMemoryStream Free;
    TvekXMLSerializer(&Free).WriteComponent(&Alone);
    EXPECT_FALSE(Free.Bytes().contains(Hex)) << Free.Bytes().constData();
}

// In the designer a control paints its widget at its own place on the page.
TEST(VekDialogControls, ControlDrawsItsWidgetAtItsPlace) {
    TDialogFixture F;
    F.Button->SetBounds(30, 20, 60, 24);
    F.Button->SetCaption(QStringLiteral("Go"));
    QImage Image(160, 100, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::white);
    {
        TCanvas Canvas(&Image);
        ASSERT_TRUE(Canvas.BeginScene());
        F.Button->Draw(&Canvas, 1, 1, 0, 0);
        Canvas.EndScene();
    }
    int Inside = 0, Outside = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Image.pixel(X, Y) != qRgb(255, 255, 255))
                ++(QRect(30, 20, 60, 24).contains(X, Y) ? Inside : Outside);
    EXPECT_GT(Inside, 100);
    EXPECT_EQ(Outside, 0);
}
