// Every designer dialog and tool window, opened as the designer opens it, at the application's font
// and at 13 points: its controls lie inside the window and show their whole captions. On a real
// display the same run keeps a picture of each window.

#include "barcode/vekBarcode.h"
#include "barcode/vekBarcode2DView.h"
#include "core/data/vekDataSets.h"
#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekFontForm.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekPrinter.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekChartGallery.h"
#include "designer/vekCustomEditors.h"
#include "designer/vekDesgn.h"
#include "designer/vekEditExpr.h"
#include "designer/vekEditFrame.h"
#include "designer/vekEditHighlight.h"
#include "designer/vekEditOptions.h"
#include "designer/vekEditPage.h"
#include "designer/vekEditReport.h"
#include "designer/vekEditStrings.h"
#include "designer/vekEditTabOrder.h"
#include "designer/vekEvaluateForm.h"
#include "designer/vekInsp.h"
#include "designer/vekReportTree.h"
#include "designer/vekWatchForm.h"
#include "objects/chart/vekChart.h"
#include "objects/vekCross.h"
#include "objects/vekDCtrl.h"
#include "rtl/StringList.h"
#include "tests/support/CutParts.h"
#include "tests/support/Pictures.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QTabWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A report with one object of each kind that has an editor, in its designer window.
struct TFitRig {
    TRecordingDialogs* Dialogs;
    TDialogServiceOverride Scope{[this] {
        auto S = std::make_unique<TRecordingDialogs>();
        Dialogs = S.get();
        return S;
    }()};
    QTemporaryDir Dir;
    QString SavedIni;
    TvekReport Report;
    TvekReportPage* Page;
    TvekUserDataSet* Sales;
    std::unique_ptr<TvekDesignerForm> Form;
    TFitRig() {
        vekRegisterDesigner();
        SavedIni = vekIniFileName();
        vekSetIniFileName(Dir.filePath(QStringLiteral("fit.config")));
        Report.SetIniFile(Dir.filePath(QStringLiteral("fit.config")));
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Sales = new TvekUserDataSet(&Report);
        Sales->SetName(QStringLiteral("Sales"));
        Sales->SetUserName(QStringLiteral("Sales"));
        Sales->Fields()->SetText(QStringLiteral("Country\nLast Invoice\nAmount\n"));
        Report.DataSets()->Add(Sales);
        const auto Place = [](auto* C, const char* Name, double Left, double Top, double Width = 120,
                              double Height = 60) {
            C->SetName(QLatin1String(Name));
            C->SetBounds(Left, Top, Width, Height);
            return C;
        };
        auto* Title = Place(new TvekReportTitle(Page), "ReportTitle1", 0, 0, 700, 300);
        Place(new TvekGroupHeader(Page), "GroupHeader1", 0, 320, 700, 30);
        auto* Data = Place(new TvekMasterData(Page), "MasterData1", 0, 370, 700, 200);
        Data->SetDataSet(Sales);
        Place(new TvekMemoView(Title), "Memo1", 10, 10);
        Place(new TvekSysMemoView(Title), "SysMemo1", 140, 10);
        Place(new TvekPictureView(Title), "Picture1", 270, 10);
        Place(new TvekBarCodeView(Title), "BarCode1", 400, 10);
        Place(new TvekBarcode2DView(Title), "QR1", 400, 100);
        Place(new TvekCrossView(Title), "Cross1", 10, 100);
        Place(new TvekChartView(Data), "Chart1", 10, 10);
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->resize(1024, 700);
        Form->FormShow(Form.get());
        Form->SetPage(Page);
    }
    ~TFitRig() {
        Form.reset();
        vekSetIniFileName(SavedIni == vekDefaultIniFileName() ? QString() : SavedIni);
    }
    void Select(const char* Name) {
        Form->SelectedObjects()->Clear();
        Form->SelectedObjects()->Add(Report.FindObject(QLatin1String(Name)));
        Form->UpdateControls();
    }
    void Run(const char* Action) { Form->Action(QLatin1String(Action))->trigger(); }
};

// Looks at the first window that comes up modally while Open runs, then cancels it and every window
// after it; Look gets the window before it closes.
struct TFitProbe {
    bool Seen = false;
    QStringList Faults;
    std::function<void(QWidget*)> Look;
    QTimer Timer;
    TFitProbe() {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (D == nullptr || !D->isVisible()) return;
            if (!Seen) {
                Seen = true;
                // The events processed here must not come back to this slot and close the dialog looked at.
                Timer.stop();
                // The layout requests of the first show are posted events, and on a busy machine the window
                // manager's answer to the first size can come later still: a fault must last to count.
                QDeadlineTimer Settle(2000);
                for (;;) {
                    for (int I = 0; I < 3; ++I) QApplication::processEvents();
                    Faults = vek_test::CutParts(D);
                    if (Faults.isEmpty() || Settle.hasExpired()) break;
                    QTest::qWait(20);
                }
                if (Look) Look(D);
                Timer.start(5);
            }
            if (auto* F = qobject_cast<TvekForm*>(D))
                F->SetModalResult(mrCancel);
            else
                D->reject();
        });
        Timer.start(5);
    }
};

// A dialog of the designer window shown modally after Prepare.
template <class TForm> std::function<void(TFitRig&)> Shown(std::function<void(TForm&)> Prepare = nullptr) {
    return [Prepare](TFitRig& R) {
        TForm F(R.Form.get());
        if (Prepare) Prepare(F);
        F.ShowModal();
    };
}

struct TFitCase {
    const char* Name;
    std::function<void(TFitRig&)> Open;
};

// Each dialog as the designer's commands and editors open it.
std::vector<TFitCase> FitCases() {
    const auto Edit = [](const char* Object) {
        return [Object](TFitRig& R) {
            R.Select(Object);
            R.Run("EditMI");
        };
    };
    const auto Command = [](const char* Action) { return [Action](TFitRig& R) { R.Run(Action); }; };
    return {
        {"memo", Edit("Memo1")},
        {"system text", Edit("SysMemo1")},
        {"picture", Edit("Picture1")},
        {"barcode", Edit("BarCode1")},
        {"cross-tab", Edit("Cross1")},
        {"chart", Edit("Chart1")},
        {"data band", Edit("MasterData1")},
        {"group", Edit("GroupHeader1")},
        {"display format",
         [](TFitRig& R) {
             R.Select("Memo1");
             auto* M = static_cast<TvekMemoView*>(R.Report.FindObject(QStringLiteral("Memo1")));
             vekApplyDisplayFormat(R.Form.get(), M->DisplayFormat());
         }},
        {"highlight",
         [](TFitRig& R) {
             TvekHighlightEditorForm F(R.Form.get());
             F.FMemoView = static_cast<TvekMemoView*>(R.Report.FindObject(QStringLiteral("Memo1")));
             F.FormShow();
             F.ShowModal();
         }},
        {"frame", Shown<TvekFrameEditorForm>([](TvekFrameEditorForm& F) { F.FormShow(); })},
        {"font", Shown<TvekFontForm>()},
        {"lines", Shown<TvekStringsEditorForm>([](TvekStringsEditorForm& F) {
             TStringList Lines;
             Lines.SetText(QStringLiteral("One\nTwo\n"));
             F.SetLines(&Lines);
         })},
        {"expression",
         [](TFitRig& R) {
             TvekExprEditorForm F(R.Form.get(), &R.Report);
             F.ShowModal();
         }},
        {"chart gallery", Shown<TvekChartGalleryForm>()},
        {"evaluate", Shown<TvekEvaluateForm>()},
        {"watches",
         Shown<TvekWatchForm>([](TvekWatchForm& F) { F.SetWatchText(QStringLiteral("Page#\n[Date]")); })},
        {"tab order", Shown<TvekTabOrderEditorForm>([](TvekTabOrderEditorForm& F) { F.FormShow(); })},
        {"code search",
         [](TFitRig& R) {
             TtlSynMemoSearch F(R.Form.get());
             F.exec();
         }},
        {"page settings", Command("PageSettingsB")},
        {"report settings", Command("ReportSettingsMI")},
        {"report data", Command("ReportDataMI")},
        {"variables", Command("VariablesMI")},
        {"styles", Command("ReportStylesMI")},
        {"options", Command("OptionsMI")},
        {"about", Command("AboutMI")},
    };
}

// The application font at PointSize (0: as it is) while the scope lasts.
struct TAppFontScope {
    QFont Saved = QApplication::font();
    explicit TAppFontScope(int PointSize) {
        if (PointSize <= 0) return;
        QFont F = Saved;
        F.setPointSize(PointSize);
        QApplication::setFont(F);
    }
    ~TAppFontScope() { QApplication::setFont(Saved); }
};

// Opens every case at the font and reports each window's faults; Look sees each window.
void CheckEveryDialog(int PointSize, const std::function<void(const char*, QWidget*)>& Look = nullptr) {
    const TAppFontScope Font(PointSize);
    TFitRig R;
    R.Form->show();
    QApplication::processEvents();
    for (const TFitCase& C : FitCases()) {
        SCOPED_TRACE(C.Name);
        TFitProbe Probe;
        if (Look) Probe.Look = [&](QWidget* W) { Look(C.Name, W); };
        C.Open(R);
        EXPECT_TRUE(Probe.Seen);
        EXPECT_TRUE(Probe.Faults.isEmpty())
            << PointSize << " pt " << C.Name << ": " << Probe.Faults.join(QStringLiteral("; ")).toStdString();
    }
    // The tool windows at the designer's first size.
    const QStringList Faults = vek_test::CutParts(R.Form.get());
    EXPECT_TRUE(Faults.isEmpty()) << PointSize
                                  << " pt designer: " << Faults.join(QStringLiteral("; ")).toStdString();
    if (Look) Look("designer", R.Form.get());
}

} // namespace

TEST(DesignerDialogFit, EveryDialogShowsItsTextsWholeInsideItsWindow) {
    CheckEveryDialog(0);
}

TEST(DesignerDialogFit, EveryDialogShowsItsTextsWholeAt13Points) {
    CheckEveryDialog(13);
}

// The pictures go to VEKORA_EDITOR_SCREENSHOTS (the build folder when unset).
TEST(DesignerDialogFitDisplay, PicturesOfEveryDialog) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs a real display";
    // QR Codes as the surface draws them, with their captions under the symbol: the default one, and a
    // web address whose caption is wider than the symbol, framed.
    const auto DrawQR = [&](const QString& Text, bool Framed, const char* File) {
        TvekBarcode2DView QR(nullptr);
        QR.SetBarType(bcCodeQR);
        if (!Text.isEmpty()) QR.SetText(Text);
        if (Framed) QR.Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        QR.SetBounds(60, 10, 120, 140);
        QImage Surface(260, 200, QImage::Format_ARGB32);
        Surface.fill(Qt::white);
        QPainter P(&Surface);
        TCanvas C(&P);
        C.BeginScene();
        QR.Draw(&C, 1, 1, 0, 0);
        C.EndScene();
        P.end();
        EXPECT_TRUE(vek_test::SavePicture(Surface, QLatin1String(File)));
    };
    DrawQR(QString(), false, "object-2d-barcode.png");
    DrawQR(QStringLiteral("https://example.com/invoices/2026/12345"), true, "object-qr-long-caption.png");
    for (const int Size : {0, 13})
        CheckEveryDialog(Size, [&](const char* Name, QWidget* W) {
            QString File = QStringLiteral("dialog-%1%2.png")
                               .arg(QLatin1String(Name), Size ? QStringLiteral("-13pt") : QString());
            File.replace(u' ', u'-');
            EXPECT_TRUE(vek_test::SavePicture(W->grab(), File)) << File.toStdString();
        });
}

// The paper list names the common sizes as people look for them and keeps the printer's own name.
TEST(DesignerPaperNames, CommonNamesLeadThePrintersNames) {
    TvekVirtualPrinter Printer(QStringLiteral("Virtual"), QString());
    Printer.Init();
    Printer.Papers()->AddObject(QStringLiteral("ANSI A"), new TvekListNumber(1));
    Printer.Papers()->AddObject(QStringLiteral("Letter / ANSI A"), new TvekListNumber(1));
    Printer.Papers()->AddObject(QStringLiteral("a4"), new TvekListNumber(9));
    Printer.Papers()->AddObject(QStringLiteral("Envelope DL"), new TvekListNumber(27));
    QStringList Names;
    for (int I = 0; I < Printer.Papers()->Count(); ++I) Names << vekPaperListName(&Printer, I);
    EXPECT_TRUE(Names.contains(QStringLiteral("Letter (ANSI A)"))) << Names.join(u'|').toStdString();
    EXPECT_TRUE(Names.contains(QStringLiteral("Letter / ANSI A")));
    EXPECT_TRUE(Names.contains(QStringLiteral("a4")));
    EXPECT_TRUE(Names.contains(QStringLiteral("Envelope DL")));
    // The virtual printer's unnamed papers show their sizes, the common ones led by their names.
    EXPECT_TRUE(Names.contains(QStringLiteral("Letter (215.90 x 279.40 mm)")))
        << Names.join(u'|').toStdString();
    EXPECT_TRUE(Names.contains(QStringLiteral("A4 (210 x 297 mm)")));
    EXPECT_TRUE(Names.contains(QStringLiteral("215.90 x 279.40 mm"))) << "paper 2 has no common name";
}

// The font selector shows the font's own colour and pictures and tips on its style buttons.
TEST(DesignerFontSelector, TheColourBoxShowsTheFontsColourAndTheStyleButtonsArePictured) {
    struct Case {
        TAlphaColor Color;
        const char* Shown;
    } Cases[] = {{TAlphaColor(0xFF000000u), "Black"},
                 {TAlphaColor(0xFFFF0000u), "Red"},
                 {TAlphaColor(0xFF123456u), "#123456"}};
    for (const Case& C : Cases) {
        TvekFontForm F;
        F.FontS()->SetColor(C.Color);
        F.show();
        EXPECT_EQ(F.ComboColorBox1->currentText(), QLatin1String(C.Shown));
        EXPECT_EQ(F.ComboColorBox1->currentData().toInt(), C.Color);
        F.hide();
    }
    TvekFontForm F;
    for (TvekToolButton* B : {F.BoldB, F.ItalicB, F.UnderlineB, F.StrikeoutB}) {
        EXPECT_FALSE(B->toolTip().isEmpty()) << B->text().toStdString();
        const QImage& Glyph = B->Bitmap();
        bool Inked = false;
        for (int Y = 0; Y < Glyph.height() && !Inked; ++Y)
            for (int X = 0; X < Glyph.width() && !Inked; ++X) Inked = qAlpha(Glyph.pixel(X, Y)) > 128;
        EXPECT_TRUE(Inked) << B->text().toStdString();
    }
}

// The text editor opens over the designer, the first time and after its place was kept.
TEST(DesignerTextEditorPlace, TheTextEditorOpensOverTheDesigner) {
    TFitRig R;
    R.Form->setGeometry(300, 200, 900, 600);
    R.Form->show();
    QApplication::processEvents();
    for (int Round = 0; Round < 2; ++Round) {
        QRect Shown;
        TFitProbe Probe;
        Probe.Look = [&](QWidget* W) { Shown = W->frameGeometry(); };
        R.Select("Memo1");
        R.Run("EditMI");
        ASSERT_TRUE(Probe.Seen) << Round;
        EXPECT_TRUE(R.Form->frameGeometry().contains(Shown.center()))
            << Round << ": " << Shown.x() << "," << Shown.y() << " over " << R.Form->x() << ","
            << R.Form->y();
    }
}

// A real click on the fourth entry of the inspector's font name list chooses that entry; the open list
// is pictured.
TEST(DesignerValueListDisplay, AClickOnAFontNameChoosesTheEntryUnderTheMouse) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs a real display";
    TFitRig R;
    R.Form->setGeometry(60, 60, 1024, 700);
    R.Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(R.Form.get()));
    R.Select("Memo1");
    R.Form->UpdateInspector();
    TvekObjectInspector* I = R.Form->Inspector();
    const int FontRow = I->FindRow(QStringLiteral("Font"));
    ASSERT_GE(FontRow, 0);
    I->Row(FontRow)->SetExpanded(true);
    I->DoResize();
    int NameRow = -1;
    for (int Row = FontRow + 1; Row < I->RowCount() && I->RowDepth(Row) > 0 && NameRow < 0; ++Row)
        if (I->Row(Row)->Editor()->GetName() == u"Name") NameRow = Row;
    ASSERT_GE(NameRow, 0);
    I->SetItemIndex(NameRow);
    I->ShowValueList();
    QWidget* List = I->ValueList();
    ASSERT_NE(List, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(List));
    // The list has a frame of its own: its edge is no white row.
    const QImage Drawn = List->grab().toImage();
    for (const QPoint P : {QPoint(0, Drawn.height() / 2), QPoint(Drawn.width() / 2, Drawn.height() - 1)})
        EXPECT_LT(qGray(Drawn.pixel(P)), 200) << P.x() << "," << P.y();
    TvekPropertyEditor* Editor = I->Row(NameRow)->Editor();
    ASSERT_GT(Editor->Values()->Count(), 4);
    // One notch down first: the list then starts at its second entry.
    const QString Wanted = Editor->Values()->Strings(4);
    QTest::qWait(200);
    EXPECT_TRUE(vek_test::SavePicture(QGuiApplication::primaryScreen()->grabWindow(0, 40, 40, 700, 700),
                                      QStringLiteral("inspector-font-list.png")));
    const QPoint At = List->mapToGlobal(QPoint(20, int(1 + 3.5 * I->RowHeight())));
    QProcess Click;
    Click.start(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(At.x()), QString::number(At.y()),
                 QStringLiteral("click"), QStringLiteral("5"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                 QStringLiteral("click"), QStringLiteral("1")});
    QTRY_VERIFY_WITH_TIMEOUT(I->ValueList() == nullptr, 5000);
    Click.waitForFinished();
    auto* M = static_cast<TvekMemoView*>(R.Report.FindObject(QStringLiteral("Memo1")));
    EXPECT_EQ(M->Font()->Name(), Wanted);
}

// The boxes show what they hold: the tool bar's font box the start of a long name, the options the
// designer's fonts even when they are not installed and "px" beside pixel values, Report Settings its
// first tab.
TEST(DesignerBoxesShowTheirValues, FontNamesUnitsAndTheFirstTab) {
    TFitRig R;
    auto* M = static_cast<TvekMemoView*>(R.Report.FindObject(QStringLiteral("Memo1")));
    M->Font()->SetName(QStringLiteral("DejaVu Sans Condensed"));
    R.Select("Memo1");
    auto* FontBox = R.Form->findChild<QComboBox*>(QStringLiteral("FontNameCB"));
    ASSERT_NE(FontBox, nullptr);
    ASSERT_NE(FontBox->lineEdit(), nullptr);
    EXPECT_EQ(FontBox->currentText(), QStringLiteral("DejaVu Sans Condensed"));
    EXPECT_EQ(FontBox->lineEdit()->cursorPosition(), 0);

    R.Form->CodeFontName = QStringLiteral("No Such Font Installed");
    R.Form->MemoFontName = QStringLiteral("Another Missing Font");
    {
        TvekOptionsEditor Options(R.Form.get());
        EXPECT_EQ(Options.CodeWindowFontCB->currentText(), R.Form->CodeFontName);
        EXPECT_EQ(Options.MemoEditorFontCB->currentText(), R.Form->MemoFontName);
        for (QLabel* Unit : {Options.Label15, Options.Label16, Options.Label17})
            EXPECT_EQ(Unit->text(), QStringLiteral("px"));
        Options.FormClose(); // OK keeps the names
    }
    EXPECT_EQ(R.Form->CodeFontName, QStringLiteral("No Such Font Installed"));
    EXPECT_EQ(R.Form->MemoFontName, QStringLiteral("Another Missing Font"));

    TvekReportEditorForm Settings(R.Form.get(), QString(), QString());
    EXPECT_EQ(Settings.PageControl->currentIndex(), 0);
}

// The report tree pictures the dialog controls that are not on the palette: the bevel and the bit
// button (sample 42's ClearButton).
TEST(DesignerReportTreePictures, BevelAndBitButtonHavePictures) {
    vekRegisterDesigner();
    TvekBevelControl Bevel(nullptr);
    TvekBitBtnControl Button(nullptr);
    EXPECT_GE(TvekReportTreeForm::ImageOf(&Bevel), 0);
    EXPECT_GE(TvekReportTreeForm::ImageOf(&Button), 0);
}

// The inspector's object box names the chosen QR object whole, at the application's font and at 13
// points, in the designer's first layout.
TEST(DesignerDialogFit, TheInspectorNamesTheQRObjectWhole) {
    for (const int Size : {0, 13}) {
        SCOPED_TRACE(Size);
        const TAppFontScope Font(Size);
        TFitRig R;
        static_cast<TvekBarcode2DView*>(R.Report.FindObject(QStringLiteral("QR1")))->SetBarType(bcCodeQR);
        R.Form->show();
        QApplication::processEvents();
        R.Select("QR1");
        R.Form->UpdateInspector();
        QApplication::processEvents();
        QComboBox* Box = R.Form->Inspector()->ObjectsCB();
        ASSERT_EQ(Box->currentText(), QStringLiteral("QR1: TvekBarcode2DView"));
        QStyleOptionComboBox Option;
        Option.initFrom(Box);
        Option.editable = Box->isEditable();
        const QRect Field =
            Box->style()->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, Box);
        EXPECT_GE(Field.width(), Box->fontMetrics().horizontalAdvance(Box->currentText()))
            << Box->width() << " px box";
        if (QGuiApplication::platformName() == u"xcb") {
            EXPECT_TRUE(vek_test::SavePicture(
                R.Form->grab(), QStringLiteral("designer-qr-object%1.png").arg(Size ? "-13pt" : "")));
        }
    }
}
