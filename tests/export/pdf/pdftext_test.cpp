// Text objects in a PDF: real text in embedded Type0 fonts that pdffonts and pdftotext read back, the
// document outline and link annotations as qpdf sees them, and the options dialog's settings reaching
// the file.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "engine/vekOutline.h"
#include "engine/vekPreviewPages.h"
#include "export/pdf/vekExportPDF.h"
#include "export/pdf/vekExportPDFDialog.h"
#include "export/vekExportOptions.h"
#include "rtl/Dialogs.h"
#include "rtl/Streams.h"
#include "tests/export/pdf/pdf_tools.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGlyphRun>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using namespace vekora;

namespace pdftext_test {

using pdftools::Tool;
using pdftools::ToolRun;

QList<QByteArray> DigitTestStreams(const QByteArray& Pdf);

class PDFTextTest : public testing::Test {
protected:
    PDFTextTest() {
        vekRegisterExportPDF();
        Filter.reset(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
        Filter->ShowDialog = false;
        Filter->FileName = Dir.filePath(QStringLiteral("text.pdf"));
        Page = std::make_unique<TvekReportPage>(nullptr);
        Page->SetWidth(794);
        Page->SetHeight(1123);
    }
    TvekMemoView* Memo(double X, double Y, double W, double H, const QString& Text,
                       TvekHAlign Align = haLeft) {
        auto* M = new TvekMemoView(Page.get());
        M->SetBounds(X, Y, W, H);
        M->SetText(Text);
        M->Font()->SetName(QStringLiteral("Arial"));
        M->Font()->SetSize(12);
        M->SetHAlign(Align);
        Memos.push_back(M);
        return M;
    }
    // The content streams of Count pages of the memos from First on, uncompressed, each page's texts
    // set by SetTexts(its number), laid out with Threads helper threads.
    QList<QByteArray> DigitTestPages(int First, int Count, int Threads,
                                     const std::function<void(int)>& SetTexts) {
        std::unique_ptr<TvekPDFExport> F(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
        F->ShowDialog = false;
        F->Compressed = false;
        F->LayoutThreads = Threads;
        F->FileName = Dir.filePath(QStringLiteral("digits.pdf"));
        EXPECT_TRUE(F->Start());
        for (int I = First; I < First + Count; ++I) {
            SetTexts(I);
            F->StartPage(Page.get(), I - First);
            for (TvekMemoView* M : Memos) F->ExportObject(M);
            F->FinishPage(Page.get(), I - First);
        }
        F->Finish();
        QFile Written(F->FileName);
        EXPECT_TRUE(Written.open(QIODevice::ReadOnly));
        return DigitTestStreams(Written.readAll());
    }
    // Pages pages of the memos in one document, with and without helper threads, each written as the
    // page exported alone.
    void ExpectPagesWrittenAsAlone(int Pages, const std::function<void(int)>& SetTexts) {
        QList<QByteArray> Alone;
        for (int I = 0; I < Pages; ++I) Alone << DigitTestPages(I, 1, 0, SetTexts).value(0);
        for (const int Threads : {0, 2}) {
            SCOPED_TRACE(Threads);
            const QList<QByteArray> Long = DigitTestPages(0, Pages, Threads, SetTexts);
            ASSERT_GE(Long.size(), Pages);
            for (int I = 0; I < Pages; ++I) {
                ASSERT_FALSE(Alone[I].isEmpty());
                EXPECT_TRUE(Long[I] == Alone[I]) << "page " << I + 1 << ":\n"
                                                 << Long[I].toStdString() << "\nalone:\n"
                                                 << Alone[I].toStdString();
            }
        }
    }
    void Export(int Pages = 1) {
        ASSERT_TRUE(Filter->Start());
        for (int I = 0; I < Pages; ++I) {
            Filter->StartPage(Page.get(), I);
            for (TvekMemoView* M : Memos) Filter->ExportObject(M);
            Filter->FinishPage(Page.get(), I);
        }
        Filter->Finish();
    }
    // The document of one page, its streams left uncompressed.
    QByteArray ExportUncompressed() {
        Filter->Compressed = false;
        Export();
        QFile F(Filter->FileName);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
    QString Text() { return Tool(QStringLiteral("pdftotext"), {Filter->FileName, QStringLiteral("-")}).Out; }
    QJsonObject Json() {
        const ToolRun R = Tool(QStringLiteral("qpdf"), {QStringLiteral("--json"), Filter->FileName});
        return QJsonDocument::fromJson(R.Out.toUtf8()).object();
    }

    QTemporaryDir Dir;
    std::unique_ptr<TvekPDFExport> Filter;
    std::unique_ptr<TvekReportPage> Page;
    std::vector<TvekMemoView*> Memos;
};

} // namespace pdftext_test

using namespace pdftext_test;

TEST_F(PDFTextTest, AlignedRotatedAndJustifiedTextsComeBackInOrder) {
    Memo(40, 40, 600, 30, QStringLiteral("Invoice total 1234.56"));
    Memo(40, 80, 600, 30, QStringLiteral("Итого к оплате"), haCenter);
    Memo(40, 120, 600, 30, QStringLiteral("Σύνολο πληρωμής"), haRight);
    auto* Bold = Memo(40, 160, 600, 30, QStringLiteral("Bold heading"));
    Bold->Font()->SetStyle({fsBold, fsUnderline});
    Memo(40, 200, 300, 120,
         QStringLiteral("Justified lines spread their words over the whole width of the object, "
                        "but the last line of a paragraph keeps its natural spacing."),
         haBlock);
    Memo(400, 400, 200, 200, QStringLiteral("Rotated text"))->SetRotation(90);
    // A slanted text was read a glyph or two a line ("R / ot / at / ed").
    Memo(100, 700, 200, 200, QStringLiteral("Slanted words"))->SetRotation(45);
    for (bool Compressed : {true, false}) {
        SCOPED_TRACE(Compressed ? "compressed" : "plain");
        Filter->Compressed = Compressed;
        Filter->EmbeddedFonts = true;
        Export();
        const ToolRun Check = Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Filter->FileName});
        EXPECT_EQ(Check.Code, 0) << Check.Out.toStdString();

        const ToolRun Fonts = Tool(QStringLiteral("pdffonts"), {Filter->FileName});
        const QStringList Rows = Fonts.Out.split(u'\n', Qt::SkipEmptyParts).mid(2);
        ASSERT_EQ(Rows.size(), 2) << Fonts.Out.toStdString(); // regular and bold
        for (const QString& Row : Rows) {
            EXPECT_TRUE(Row.contains(QStringLiteral("CID TrueType"))) << Row.toStdString();
            EXPECT_TRUE(Row.contains(QStringLiteral("Identity-H"))) << Row.toStdString();
            const QStringList Cols = Row.split(u' ', Qt::SkipEmptyParts);
            // emb, sub, uni, object number, generation
            EXPECT_EQ(Cols[Cols.size() - 5], QStringLiteral("yes")) << Row.toStdString();
            EXPECT_EQ(Cols[Cols.size() - 3], QStringLiteral("yes")) << Row.toStdString();
        }
        EXPECT_TRUE(Fonts.Out.contains(QStringLiteral("Liberation#20Sans,Bold")) ||
                    Fonts.Out.contains(QStringLiteral("Liberation Sans,Bold")))
            << Fonts.Out.toStdString();

        const QString T = Text();
        qsizetype At = -1;
        for (const QString& Piece :
             {QStringLiteral("Invoice total 1234.56"), QStringLiteral("Итого к оплате"),
              QStringLiteral("Σύνολο πληρωμής"), QStringLiteral("Bold heading"),
              QStringLiteral("Justified lines"), QStringLiteral("natural spacing.")}) {
            const qsizetype Next = T.indexOf(Piece);
            EXPECT_GT(Next, At) << Piece.toStdString() << "\n" << T.toStdString();
            At = std::max(At, Next);
        }
        EXPECT_TRUE(T.contains(QStringLiteral("Rotated text"))) << T.toStdString();
        EXPECT_TRUE(T.contains(QStringLiteral("Slanted words"))) << T.toStdString();
    }
    const QByteArray Pdf = [&] {
        QFile F(Filter->FileName);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }();
    // Glyphs go out at the size the canvas lays them out in (12 points are 16 units of the text matrix,
    // which turns the units into points), placed by TJ shifts; the text turned by 90 degrees has the
    // matrix of that turn.
    EXPECT_TRUE(Pdf.contains("/F0 16.00 Tf"));
    EXPECT_TRUE(Pdf.contains("0.75 0.00 0.00 0.75 "));
    EXPECT_TRUE(Pdf.contains("] TJ"));
    EXPECT_TRUE(Pdf.contains("0.00 0.75 -0.75 0.00 ")) << Pdf.left(6000).constData();
}

TEST_F(PDFTextTest, LinksAndOutlineInTheDocument) {
    vekRegisterEngineServices();
    TvekReport Report(nullptr);
    Filter->Report = &Report;
    TvekCustomPreviewPages* Pages = Report.PreviewPages();
    ASSERT_NE(Pages, nullptr);
    TvekCustomOutline* Outline = Pages->Outline.get();
    ASSERT_NE(Outline, nullptr);
    Outline->LevelRoot();
    Pages->CurPage = 0;
    Outline->AddItem(QStringLiteral("Chapter Ω"), 100);
    Outline->AddItem(QStringLiteral("Section"), 400);
    Outline->LevelRoot();
    Pages->CurPage = 1;
    Outline->AddItem(QStringLiteral("Chapter 2"), 0);
    Outline->LevelRoot();

    Memo(40, 40, 200, 20, QStringLiteral("web"))->SetURL(QStringLiteral("https://example.com/ü?q=(1)"));
    Memo(40, 80, 200, 20, QStringLiteral("page"))->SetURL(QStringLiteral("@2"));
    Memo(40, 120, 200, 20, QStringLiteral("nowhere"))->SetURL(QStringLiteral("#no such anchor"));
    Memo(40, 160, 200, 20, QStringLiteral("odd"))->SetURL(QStringLiteral("https://example.com/a)b"));
    // Without the dialog the outline follows the report's setting, as the dialog proposes it.
    Report.PreviewOptions()->OutlineVisible = true;
    Export(2);
    EXPECT_EQ(Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Filter->FileName}).Code, 0);

    const QJsonObject J = Json();
    const QJsonArray Outlines = J.value(QStringLiteral("outlines")).toArray();
    ASSERT_EQ(Outlines.size(), 2) << QJsonDocument(J).toJson().left(2000).toStdString();
    EXPECT_EQ(Outlines[0].toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Chapter Ω"));
    EXPECT_EQ(Outlines[0].toObject().value(QStringLiteral("kids")).toArray().size(), 1);
    EXPECT_EQ(Outlines[1].toObject().value(QStringLiteral("destpageposfrom1")).toInt(), 2);

    // Three links per page (the unknown anchor has none): two web links and a jump to page 2. A URI
    // keeps its parentheses: as they stand where they pair up, escaped where they do not.
    const QJsonArray PageList = J.value(QStringLiteral("pages")).toArray();
    ASSERT_EQ(PageList.size(), 2);
    const QByteArray Pdf = [&] {
        QFile F(Filter->FileName);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }();
    EXPECT_EQ(Pdf.count("/Subtype /Link"), 6);
    EXPECT_TRUE(Pdf.contains("/URI (https://example.com/%C3%BC?q=(1))")) << Pdf.constData();
    EXPECT_TRUE(Pdf.contains("/URI (https://example.com/a\\)b)")) << Pdf.constData();
    const QString Urls = Tool(QStringLiteral("pdfinfo"), {QStringLiteral("-url"), Filter->FileName}).Out;
    EXPECT_TRUE(Urls.contains(QStringLiteral(" https://example.com/%C3%BC?q=(1)\n"))) << Urls.toStdString();
    EXPECT_TRUE(Urls.contains(QStringLiteral(" https://example.com/a)b\n"))) << Urls.toStdString();
    const QString Second =
        PageList[1].toObject().value(QStringLiteral("object")).toString().split(u' ').first();
    EXPECT_TRUE(Pdf.contains("/Dest [" + Second.toLatin1() + " 0 R /XYZ null "));
}

// A link of a page range jumps to its page where that page stands in the file, outline or not, and to
// its anchor's place measured from the top of the page it jumps to: here a landscape page 595.5 points
// high, reached from a portrait one 841.89 high.
TEST_F(PDFTextTest, LinksOfAPageRangeJumpToTheirPagesAndPlacesInTheFile) {
    vekRegisterEngineServices();
    TvekReport Report(nullptr);
    Filter->Report = &Report;
    auto* Pages = dynamic_cast<TvekPreviewPages*>(Report.PreviewPages());
    ASSERT_NE(Pages, nullptr);
    auto Landscape = std::make_unique<TvekReportPage>(nullptr);
    Landscape->SetWidth(1123);
    Landscape->SetHeight(794);
    for (int I = 0; I < 3; ++I) Pages->AddPage(I < 2 ? Page.get() : Landscape.get());
    Pages->CurPage = 2;
    Pages->Anchors()->AddAnchor(QStringLiteral("Far"), 401);
    Memo(40, 40, 200, 20, QStringLiteral("back"))->SetURL(QStringLiteral("@2"));
    Memo(40, 80, 200, 20, QStringLiteral("on"))->SetURL(QStringLiteral("#Far"));
    Report.PreviewOptions()->OutlineVisible = false;
    Filter->Compressed = false;
    // The file holds the pages once each and in their order, however the range names them.
    for (const char* Range : {"2,3", "3,2,2"}) {
        SCOPED_TRACE(Range);
        Filter->PageNumbers = QString::fromLatin1(Range);
        ASSERT_TRUE(Filter->Start());
        TvekReportPage* Shown[] = {Page.get(), Landscape.get()};
        for (int I = 0; I < 2; ++I) {
            Filter->StartPage(Shown[I], I);
            if (I == 0)
                for (TvekMemoView* M : Memos) Filter->ExportObject(M);
            Filter->FinishPage(Shown[I], I);
        }
        Filter->Finish();
        EXPECT_EQ(Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Filter->FileName}).Code, 0);

        const QJsonArray PageList = Json().value(QStringLiteral("pages")).toArray();
        ASSERT_EQ(PageList.size(), 2);
        const auto Number = [&](int I) {
            return PageList[I]
                .toObject()
                .value(QStringLiteral("object"))
                .toString()
                .split(u' ')
                .first()
                .toLatin1();
        };
        QFile F(Filter->FileName);
        ASSERT_TRUE(F.open(QIODevice::ReadOnly));
        const QByteArray Pdf = F.readAll();
        // Prepared page 2 is the file's first page, at its top; the anchor lies on the second, 401
        // pixels (300.75 points) below its top.
        EXPECT_TRUE(Pdf.contains("/Dest [" + Number(0) + " 0 R /XYZ null 842 null]")) << Pdf.constData();
        EXPECT_TRUE(Pdf.contains("/Dest [" + Number(1) + " 0 R /XYZ null 295 null]")) << Pdf.constData();
    }
}

// With a page range the outline keeps the items of the exported pages, each pointing to its page's
// place in the file; items of pages left out go with their subtrees.
TEST_F(PDFTextTest, AnOutlineKeepsTheItemsOfTheExportedPagesOnly) {
    vekRegisterEngineServices();
    TvekReport Report(nullptr);
    Filter->Report = &Report;
    TvekCustomPreviewPages* Pages = Report.PreviewPages();
    for (int I = 0; I < 3; ++I) Pages->AddPage(Page.get());
    ASSERT_EQ(Pages->Count(), 3);
    TvekCustomOutline* Outline = Pages->Outline.get();
    for (int I = 0; I < 3; ++I) {
        Outline->LevelRoot();
        Pages->CurPage = I;
        Outline->AddItem(QStringLiteral("On page %1").arg(I + 1), 0);
        Outline->AddItem(QStringLiteral("Under page %1").arg(I + 1), 0);
    }
    Outline->LevelRoot();
    Report.PreviewOptions()->OutlineVisible = true;
    Memo(40, 40, 200, 20, QStringLiteral("text"));
    struct TCase {
        const char* Range;
        QStringList Titles; // top-level items, in order
    };
    for (const TCase& C :
         {TCase{"2", {QStringLiteral("On page 2")}},
          TCase{"1,3", {QStringLiteral("On page 1"), QStringLiteral("On page 3")}},
          TCase{"3,1,1", {QStringLiteral("On page 1"), QStringLiteral("On page 3")}}, TCase{"4", {}}}) {
        SCOPED_TRACE(C.Range);
        Filter->PageNumbers = QString::fromLatin1(C.Range);
        Export(int(C.Titles.size()));
        EXPECT_EQ(Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Filter->FileName}).Code, 0);
        const QJsonArray Items = Json().value(QStringLiteral("outlines")).toArray();
        ASSERT_EQ(Items.size(), C.Titles.size());
        for (qsizetype I = 0; I < Items.size(); ++I) {
            const QJsonObject Item = Items[I].toObject();
            EXPECT_EQ(Item.value(QStringLiteral("title")).toString(), C.Titles[I]);
            EXPECT_EQ(Item.value(QStringLiteral("destpageposfrom1")).toInt(), I + 1);
            EXPECT_EQ(Item.value(QStringLiteral("kids")).toArray().size(), 1);
        }
    }
}

// An export without the dialog takes the report's outline setting only when the program has not set
// the option: switched through the property (as the command line does), it holds either way.
TEST_F(PDFTextTest, TheOutlineOptionSetWithoutTheDialogHolds) {
    vekRegisterEngineServices();
    TvekReport Report(nullptr);
    Filter->Report = &Report;
    TvekCustomPreviewPages* Pages = Report.PreviewPages();
    Pages->AddPage(Page.get());
    TvekCustomOutline* Outline = Pages->Outline.get();
    Outline->LevelRoot();
    Pages->CurPage = 0;
    Outline->AddItem(QStringLiteral("Chapter"), 0);
    Outline->LevelRoot();
    Memo(40, 40, 200, 20, QStringLiteral("text"));
    const struct {
        bool Shown;
        const char* Option;
        qsizetype Items;
    } Cases[] = {{true, nullptr, 1}, {true, "False", 0}, {false, "True", 1}, {false, "False", 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Shown ? "shown, " : "hidden, ") + (C.Option ? C.Option : "not set"));
        Report.PreviewOptions()->OutlineVisible = C.Shown;
        if (C.Option != nullptr) vekSetExportOption(Filter.get(), QStringLiteral("Outline"), C.Option);
        Export();
        EXPECT_EQ(Json().value(QStringLiteral("outlines")).toArray().size(), C.Items);
        QFile F(Filter->FileName);
        ASSERT_TRUE(F.open(QIODevice::ReadOnly));
        EXPECT_TRUE(F.readAll().contains(C.Items > 0 ? "/PageMode /UseOutlines" : "/PageMode /UseNone"));
    }
}

TEST_F(PDFTextTest, DialogSettingsReachTheFile) {
    vekRegisterEngineServices();
    TvekReport Report(nullptr);
    Report.ReportOptions()->Name = QStringLiteral("Quarterly");
    Filter->Report = &Report;
    Filter->FileName.clear();
    Memo(40, 40, 300, 30, QStringLiteral("Dialog export"));

    // The save-file dialog answers with the test's file name.
    struct SaveAnswer : TConsoleDialogService {
        QString Name;
        bool SaveFileDialog(TFileDialogParams& Params) override {
            Params.FileName = Name;
            return true;
        }
    };
    auto Service = std::make_unique<SaveAnswer>();
    Service->Name = Dir.filePath(QStringLiteral("dialog.pdf"));
    TDialogServiceOverride Override(std::move(Service));

    QTimer::singleShot(0, [] {
        for (QWidget* W : QApplication::topLevelWidgets()) {
            auto* D = qobject_cast<TvekPDFExportDialog*>(W);
            if (D == nullptr || !D->isVisible()) continue;
            EXPECT_EQ(D->TitleE->text(), QStringLiteral("Quarterly"));
            D->CompressedCB->setChecked(false);
            D->EmbeddedCB->setChecked(true);
            D->AuthorE->setText(QStringLiteral("Ann Author"));
            D->HideToolbarCB->setChecked(true);
            D->OkB->click();
        }
    });
    ASSERT_EQ(Filter->ShowModal(), mrOk);
    EXPECT_EQ(Filter->FileName, Dir.filePath(QStringLiteral("dialog.pdf")));
    Export();
    QFile F(Filter->FileName);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Pdf = F.readAll();
    EXPECT_FALSE(Pdf.contains("/FlateDecode"));
    EXPECT_TRUE(Pdf.contains("/FontFile2"));
    EXPECT_TRUE(Pdf.contains("/HideToolbar true"));
    const ToolRun Info = Tool(QStringLiteral("pdfinfo"), {Filter->FileName});
    EXPECT_TRUE(Info.Out.contains(QStringLiteral("Ann Author"))) << Info.Out.toStdString();
    EXPECT_TRUE(Info.Out.contains(QStringLiteral("Quarterly"))) << Info.Out.toStdString();
}

// What the options keep when the dialog is left: with a stream to write into no dialog shows and the
// answer is OK; Cancel in the options dialog keeps every option as it was; OK there and Cancel in the
// save-file dialog keeps the options chosen but not a file name, and answers Cancel.
TEST_F(PDFTextTest, TheDialogsAnswerDecidesWhichOptionsAreKept) {
    struct SaveAnswer : TConsoleDialogService {
        int Asked = 0;
        bool SaveFileDialog(TFileDialogParams& Params) override {
            ++Asked;
            Params.FileName = QStringLiteral("/nowhere/chosen.pdf");
            return false;
        }
    };
    auto Owned = std::make_unique<SaveAnswer>();
    SaveAnswer* Service = Owned.get();
    TDialogServiceOverride Override(std::move(Owned));
    const QString Before = Filter->FileName, Author = Filter->Author;
    int Shown = 0;
    const auto Answer = [&Shown](bool Ok) {
        QTimer::singleShot(0, [&Shown, Ok] {
            for (QWidget* W : QApplication::topLevelWidgets()) {
                auto* D = qobject_cast<TvekPDFExportDialog*>(W);
                if (D == nullptr || !D->isVisible()) continue;
                ++Shown;
                D->AuthorE->setText(QStringLiteral("Typed Author"));
                D->CompressedCB->setChecked(false);
                (Ok ? D->OkB : D->CancelB)->click();
            }
        });
    };

    TMemoryStream Target;
    Filter->Stream = &Target;
    Answer(false); // would close a dialog, were one shown
    EXPECT_EQ(Filter->ShowModal(), mrOk);
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown, 0);
    EXPECT_EQ(Filter->FileName, Before);
    Filter->Stream = nullptr;

    Filter->Compressed = true;
    Answer(false);
    EXPECT_EQ(Filter->ShowModal(), mrCancel);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(Filter->Author, Author);
    EXPECT_TRUE(Filter->Compressed);
    EXPECT_EQ(Service->Asked, 0);

    Answer(true);
    EXPECT_EQ(Filter->ShowModal(), mrCancel);
    EXPECT_EQ(Shown, 2);
    EXPECT_EQ(Service->Asked, 1);
    EXPECT_EQ(Filter->Author, QStringLiteral("Typed Author"));
    EXPECT_FALSE(Filter->Compressed);
    EXPECT_EQ(Filter->FileName, Before);
}

// Two pages in one font: the font's number is taken on the first page, before the second page's
// objects; both pages name that number, and the font is written once, at it.
TEST_F(PDFTextTest, PagesSharingAFontNameTheOneFontObjectWrittenOnceAtItsNumber) {
    Memo(40, 40, 300, 30, QStringLiteral("Same font on both pages"));
    Filter->Compressed = false;
    Export(2);
    EXPECT_EQ(Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Filter->FileName}).Code, 0);
    QFile F(Filter->FileName);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QString Pdf = QString::fromLatin1(F.readAll());
    QStringList Refs;
    for (auto It = QRegularExpression("/Font << /F0 (\\d+) 0 R >>").globalMatch(Pdf); It.hasNext();)
        Refs << It.next().captured(1);
    ASSERT_EQ(Refs.size(), 2) << Pdf.left(3000).toStdString();
    EXPECT_EQ(Refs[0], Refs[1]);
    EXPECT_EQ(Pdf.count("/Subtype /Type0"), 1);
    EXPECT_TRUE(Pdf.contains(
        QRegularExpression("(^|\\n)" + Refs[0] + " 0 obj\\r\\n<<\\r\\n/Type /Font\\r\\n/Subtype /Type0")));
    // Reserved while the first page was finished: lower than the second page's content stream.
    QList<int> Pages;
    for (auto It = QRegularExpression("/Contents (\\d+) 0 R").globalMatch(Pdf); It.hasNext();)
        Pages << It.next().captured(1).toInt();
    ASSERT_EQ(Pages.size(), 2);
    EXPECT_LT(Refs[0].toInt(), Pages[1]);
    EXPECT_EQ(Text().count(QStringLiteral("Same font on both pages")), 2);
}

TEST_F(PDFTextTest, FontObjectsAreWellFormed) {
    QString Alphabet;
    for (char16_t C = u'!'; C <= u'~'; ++C) Alphabet += QChar(C);
    for (char16_t C = u'А'; C <= u'я'; ++C) Alphabet += QChar(C);
    for (char16_t C = u'Α'; C <= u'Ω'; ++C) Alphabet += QChar(C);
    Memo(20, 20, 700, 400, Alphabet)->SetWordWrap(true);
    Filter->Compressed = false;
    Filter->EmbeddedFonts = true;
    Export();
    QFile F(Filter->FileName);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Pdf = F.readAll();
    // One ToUnicode map: one /Ordering, blocks of at most 100 entries that cover every used glyph.
    EXPECT_EQ(Pdf.count("/Ordering (UCS)"), 1);
    int Entries = 0, Blocks = 0;
    for (qsizetype At = Pdf.indexOf(" beginbfchar"); At >= 0; At = Pdf.indexOf(" beginbfchar", At + 1)) {
        const qsizetype LineStart = Pdf.lastIndexOf('\n', At) + 1;
        const int N = Pdf.mid(LineStart, At - LineStart).toInt();
        EXPECT_LE(N, 100);
        Entries += N;
        ++Blocks;
    }
    EXPECT_GE(Blocks, 2);
    const int Wide =
        int(Pdf.mid(Pdf.indexOf("/W [ ")).left(Pdf.mid(Pdf.indexOf("/W [ ")).indexOf('\n')).count('['));
    EXPECT_EQ(Entries, Wide - 1);
    // Descriptor metrics in thousandths of the em: Liberation Sans has an ascent of 1854 of 2048 units.
    EXPECT_TRUE(Pdf.contains("/Ascent 905")) << Pdf.mid(Pdf.indexOf("/FontDescriptor"), 400).constData();
    EXPECT_TRUE(Pdf.contains("/MaxWidth "));
    const ToolRun Text = Tool(QStringLiteral("pdftotext"), {Filter->FileName, QStringLiteral("-")});
    EXPECT_TRUE(QString(Text.Out).remove(u'\n').contains(Alphabet.left(60))) << Text.Out.toStdString();
}

namespace pdftext_test {

// Stands in for the barcode object, which the export knows by its class name only.
class TvekBarCodeView : public TvekView {
    VEK_CLASS(TvekBarCodeView, TvekView)
public:
    TvekBarCodeView() : TvekView(nullptr) {}
};

} // namespace pdftext_test

TEST_F(PDFTextTest, SimulatedStylesEmptyTextAndBarcodes) {
    auto* Sim = Memo(40, 40, 400, 30, QStringLiteral("Simulated"));
    Sim->Font()->SetName(QStringLiteral("Arial Unicode MS"));
    Sim->Font()->SetStyle({fsBold, fsItalic});
    auto* Plain = Memo(40, 80, 400, 30, QStringLiteral("Plain"));
    Plain->Font()->SetName(QStringLiteral("Arial Unicode MS"));
    Memo(40, 120, 400, 30, QString())->SetColor(TAlphaColor(0xFFFF0000u));
    Filter->Compressed = false;
    Export();
    QFile F(Filter->FileName);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Pdf = F.readAll();
    // A family that is not installed is drawn in the face the canvas put in its place, bold italic
    // with that face's bold italic: one font per face.
    EXPECT_EQ(Filter->FFonts.size(), 0u); // cleared after the document
    EXPECT_EQ(Pdf.count("/Subtype /Type0"), 2);
    EXPECT_EQ(Pdf.count("BT\r\n"), 2);                  // the empty object writes no text
    EXPECT_TRUE(Pdf.contains("1.00 0.00 0.00 rg\r\n")); // the fill of the empty object
    EXPECT_TRUE(
        Tool(QStringLiteral("pdftotext"), {Filter->FileName, QStringLiteral("-")}).Out.contains("Simulated"));

    pdftext_test::TvekBarCodeView Bar;
    EXPECT_TRUE(TvekPDFExport::IsBarCodeView(&Bar));
    EXPECT_FALSE(TvekPDFExport::IsBarCodeView(Memos.front()));
}

// A text that allows tags is read with them where the filter honours tags, and shows them as the
// characters they are where it does not; either way the object keeps its own setting.
TEST_F(PDFTextTest, TheFiltersTagOptionDecidesWhetherATextsTagsAreReadOrShown) {
    auto* Tagged = Memo(40, 40, 500, 30, QStringLiteral("<b>Heavy</b> words"));
    Tagged->SetAllowHTMLTags(true);
    for (const bool Tags : {true, false}) {
        SCOPED_TRACE(Tags);
        Filter->HTMLTags = Tags;
        Export();
        const QString Shown = Text().simplified();
        EXPECT_EQ(Shown, Tags ? QStringLiteral("Heavy words") : QStringLiteral("<b>Heavy</b> words"));
        EXPECT_TRUE(Tagged->AllowHTMLTags());
    }
}

namespace pdftext_test {

// The font ("/F1 13.33") and fill colour in effect at each TJ of an uncompressed document's content
// streams, following q/Q as readers do, and the lines of each text object (BT to ET) without the
// operators that set them.
struct TShown {
    QByteArray Font, Fill, Lines;
};
QList<TShown> ShownTexts(const QByteArray& Pdf) {
    QList<TShown> Result;
    struct TState {
        QByteArray Font, Fill = "0 0 0";
    };
    for (qsizetype Start = Pdf.indexOf("stream\r\n"); Start >= 0; Start = Pdf.indexOf("stream\r\n", Start)) {
        Start += 8;
        const qsizetype End = Pdf.indexOf("endstream", Start);
        std::vector<TState> Stack(1);
        QByteArray Lines;
        for (QByteArray Line : Pdf.mid(Start, End - Start).split('\n')) {
            Line = Line.trimmed();
            if (Line == "q") Stack.push_back(Stack.back());
            if (Line == "Q" && Stack.size() > 1) Stack.pop_back();
            if (Line.endsWith(" Tf"))
                Stack.back().Font = Line.left(Line.size() - 3);
            else if (Line.endsWith(" rg"))
                Stack.back().Fill = Line.left(Line.size() - 3);
            else if (Line == "BT")
                Lines = Line + '\n';
            else if (!Lines.isEmpty())
                Lines += Line + '\n';
            if (Line.endsWith(" TJ")) Result.append({Stack.back().Font, Stack.back().Fill, {}});
            if (Line == "ET" && !Result.isEmpty()) {
                Result.back().Lines = Lines;
                Lines.clear();
            }
        }
        Start = End;
    }
    return Result;
}

} // namespace pdftext_test

TEST_F(PDFTextTest, EachTextSelectsItsOwnFontWhenFamiliesAndStylesAlternate) {
    // Neighbours of one font and of different ones, on two pages: every text names the font of its own
    // family and style, numbered in the order of first use, the same on both pages.
    struct TCase {
        const char* Family;
        TFontStyles Style;
        int Font;
    } Cases[] = {{"Arial", {}, 0},           {"Arial", {}, 0},         {"Arial", {fsBold}, 1},
                 {"Arial", {}, 0},           {"Arial", {fsItalic}, 2}, {"DejaVu Sans", {}, 3},
                 {"DejaVu Sans", {}, 3},     {"Arial", {fsBold}, 1},   {"DejaVu Sans", {fsBold}, 4},
                 {"Arial", {fsUnderline}, 0}};
    double Y = 40;
    for (const TCase& C : Cases) {
        auto* M = Memo(40, Y, 400, 30, QStringLiteral("Text %1.").arg(Y));
        M->Font()->SetName(QString::fromLatin1(C.Family));
        M->Font()->SetStyle(C.Style);
        Y += 40;
    }
    Filter->Compressed = false;
    Export(2);
    QFile F(Filter->FileName);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Pdf = F.readAll();
    QList<int> Expected, Selected;
    for (int Page = 0; Page < 2; ++Page)
        for (const TCase& C : Cases) Expected << C.Font;
    // A text sets only the font that differs from the one in effect: the font each text is drawn in.
    for (const pdftext_test::TShown& Shown : pdftext_test::ShownTexts(Pdf))
        Selected << Shown.Font.mid(2, Shown.Font.indexOf(' ') - 2).toInt();
    EXPECT_EQ(Selected, Expected);
    EXPECT_EQ(Pdf.count("/Subtype /Type0"), 5);
    const QString T = Text();
    for (double At = 40; At < Y; At += 40) EXPECT_EQ(T.count(QStringLiteral("Text %1.").arg(At)), 2) << At;
}

TEST_F(PDFTextTest, OnlyTextsReachingOutOfTheirBoxesAreClipped) {
    // Texts well inside their boxes need neither clip nor saved state; one wider than its box keeps
    // both. Neighbours of one colour and font set them once, and each text is drawn in its own.
    Memo(40, 40, 300, 40, QStringLiteral("Inside"));
    Memo(40, 100, 300, 40, QStringLiteral("Inside too"));
    auto* Out = Memo(40, 160, 30, 40, QStringLiteral("Reaching far out of its box"));
    Out->SetWordWrap(false);
    Out->Font()->SetColor(TAlphaColor(0xFFFF0000u));
    Memo(40, 220, 300, 40, QStringLiteral("Inside again"));
    const QByteArray Pdf = ExportUncompressed();
    ASSERT_FALSE(Pdf.isEmpty());
    // The object's box and the text's, each in its saved state.
    EXPECT_EQ(Pdf.count(" re\r\n"), 2);
    EXPECT_EQ(Pdf.count("\nq\r\n"), 2);
    EXPECT_EQ(Pdf.count("\nQ\r\n"), 2);
    const QList<pdftext_test::TShown> Shown = pdftext_test::ShownTexts(Pdf);
    ASSERT_EQ(Shown.size(), 4);
    EXPECT_EQ(Pdf.count(" Tf\r\n"), 1); // the Q brings back the font of its q
    for (int I : {0, 1, 3}) EXPECT_EQ(Shown[I].Fill, "0 0 0") << I;
    EXPECT_EQ(Shown[2].Fill, "1.00 0.00 0.00");
    for (const pdftext_test::TShown& S : Shown) EXPECT_EQ(S.Font, Shown[0].Font);
    const QString T = Text();
    for (const char* Word : {"Inside", "Inside too", "Inside again"})
        EXPECT_TRUE(T.contains(QLatin1String(Word)));
}

TEST_F(PDFTextTest, RowsOfAListInTightBoxesNeedNoClipsAndStepInWholeNumbers) {
    // A list's cells: five texts a row in boxes little taller than their line, every other row on a
    // background of its own. Their glyphs and backgrounds lie inside the boxes, within a point of their
    // edges: nothing of them is clipped, so no clip or saved state is written, and the steps between
    // glyphs are whole thousandths.
    const QStringList Cells = {QStringLiteral("31"), QStringLiteral("Region 07"),
                               QStringLiteral("Customer 2718"), QStringLiteral("Qty"),
                               QStringLiteral("Sum 12.25")};
    for (int Row = 0; Row < 6; ++Row)
        for (int Col = 0; Col < Cells.size(); ++Col) {
            auto* M = Memo(Col * 140, 40 + Row * 18, 140, 18, Cells[Col]);
            M->Font()->SetSize(10);
            if (Row % 2 == 1) M->SetColor(TAlphaColor(0xFFE8F0F8u));
        }
    const QByteArray Pdf = ExportUncompressed();
    ASSERT_FALSE(Pdf.isEmpty());
    EXPECT_EQ(Pdf.count(" re\r\nW\r\n"), 0);
    EXPECT_EQ(Pdf.count("\nq\r\n"), 0);
    EXPECT_EQ(Pdf.count("\nf\r\n"), 15); // the backgrounds
    // A background's fill sets the colour the next text must set again, but not the font.
    EXPECT_EQ(Pdf.count(" Tf\r\n"), 1);
    const QList<TShown> Shown = ShownTexts(Pdf);
    EXPECT_EQ(Shown.size(), 30);
    for (const TShown& S : Shown) {
        EXPECT_EQ(S.Fill, "0 0 0");
        EXPECT_EQ(S.Font, Shown[0].Font);
    }
    EXPECT_FALSE(QString::fromLatin1(Pdf).contains(QRegularExpression(QStringLiteral(">-?\\d+\\.\\d+ ?<"))));
    const QString T = Text();
    for (const QString& Cell : Cells) EXPECT_EQ(T.count(Cell), 6) << Cell.toStdString();
    EXPECT_EQ(Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Filter->FileName}).Code, 0);
}

TEST_F(PDFTextTest, AnObjectsOperatorsDoNotDependOnTheObjectsBeforeIt) {
    // Hundreds of positions and sizes, more than the writer keeps the text of: each object comes out
    // the same whether it is written first or last by a new filter (the same operators, drawn in the
    // same font and colour), and a clip that it needs has its own size.
    // One line each, so that every object is one text of the content.
    for (int I = 0; I < 300; ++I)
        Memo(3 + I * 1.37, 5 + (I * 37 % 300) * 3.1, 40 + I % 7 * 11.5, 15 + I % 5 * 0.25,
             QStringLiteral("N%1").arg(I))
            ->SetWordWrap(false);
    const auto Blocks = [&] {
        Filter.reset(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
        Filter->ShowDialog = false;
        Filter->FileName = Dir.filePath(QStringLiteral("order.pdf"));
        Filter->Compressed = false;
        Export();
        QFile F(Filter->FileName);
        EXPECT_TRUE(F.open(QIODevice::ReadOnly));
        const QByteArray Pdf = F.readAll();
        // Each object's text with the font and colour it is drawn in, and the size of the clip that
        // closes it ("-" when its glyphs lie inside its box and it needs none).
        QList<QByteArray> Result;
        const QList<pdftext_test::TShown> Shown = pdftext_test::ShownTexts(Pdf);
        const qsizetype Start = Pdf.indexOf("stream\r\n") + 8;
        const QList<QByteArray> Lines = Pdf.mid(Start, Pdf.indexOf("endstream", Start) - Start).split('\n');
        QList<QByteArray> Clips;
        QByteArray Clip = "-";
        for (const QByteArray& Line : Lines) {
            if (Line.endsWith(" re\r")) Clip = Line.trimmed();
            if (Line == "ET\r") {
                Clips << Clip;
                Clip = "-";
            }
        }
        EXPECT_EQ(Clips.size(), Shown.size());
        for (qsizetype I = 0; I < Shown.size() && I < Clips.size(); ++I)
            Result << Shown[I].Font + '|' + Shown[I].Fill + '|' + Shown[I].Lines + Clips[I];
        return Result;
    };
    const QList<QByteArray> Forward = Blocks();
    ASSERT_EQ(Forward.size(), 300);
    int Clipped = 0;
    for (int I = 0; I < 300; ++I) {
        const QList<QByteArray> Clip = Forward[I].split('\n').last().split(' ');
        if (Clip.size() == 1) continue;
        ++Clipped;
        // The last clip before the text is the object's own box in whole pixels, or the box inside its
        // gaps: less than a pixel more than the object, a few less at most (widths differ by 11.5).
        const TvekMemoView* M = Memos[size_t(I)];
        ASSERT_EQ(Clip.size(), 5) << Forward[I].constData();
        const double W = Clip[2].toDouble() / 0.75, H = Clip[3].toDouble() / 0.75;
        EXPECT_TRUE(W < M->Width() + 1 && W > M->Width() - 6) << I << ' ' << W;
        EXPECT_TRUE(H < M->Height() + 1 && H > M->Height() - 6) << I << ' ' << H;
    }
    // The boxes are about as high as the font's lines: the lines that reach past their box keep a clip
    // (168 of them; the others lie inside the box and need none).
    EXPECT_EQ(Clipped, 168);
    std::reverse(Memos.begin(), Memos.end());
    QList<QByteArray> Backward = Blocks();
    std::reverse(Backward.begin(), Backward.end());
    EXPECT_EQ(Forward, Backward);
}

// --- pages written while the next one is drawn ------------------------------------------------------------

namespace pdftext_test {

// An output that takes Limit bytes and then refuses every write, as a full disk does.
class TLimitedStream : public TMemoryStream {
public:
    explicit TLimitedStream(qint64 Limit) : FLimit(Limit) {}
    qint64 Write(const void* Buffer, qint64 Count) override {
        if (Position() + Count > FLimit) return 0;
        return TMemoryStream::Write(Buffer, Count);
    }

private:
    qint64 FLimit;
};

} // namespace pdftext_test

TEST_F(PDFTextTest, EveryPageOfACompressedDocumentKeepsItsOwnText) {
    Memo(40, 40, 400, 30, QString());
    for (const QByteArray& Password : {QByteArray(), QByteArray("user")}) {
        SCOPED_TRACE(Password.constData());
        Filter->UserPassword = Password;
        ASSERT_TRUE(Filter->Start());
        constexpr int Pages = 5;
        for (int I = 0; I < Pages; ++I) {
            Memos[0]->SetText(QStringLiteral("Page number %1 of the list").arg(I + 1));
            Filter->StartPage(Page.get(), I);
            Filter->ExportObject(Memos[0]);
            Filter->FinishPage(Page.get(), I);
        }
        Filter->Finish();
        const QStringList Pw = Password.isEmpty() ? QStringList() : QStringList{"--password=user"};
        EXPECT_EQ(Tool("qpdf", Pw + QStringList{"--check", Filter->FileName}).Code, 0);
        for (int I = 1; I <= Pages; ++I) {
            const QStringList Args{
                "-upw", "user", "-f", QString::number(I), "-l", QString::number(I), Filter->FileName, "-"};
            EXPECT_EQ(Tool("pdftotext", Args).Out.trimmed(),
                      QStringLiteral("Page number %1 of the list").arg(I));
        }
        // Decrypted, the font's character collection reads as written: its strings were encrypted too.
        const QString Plain = Filter->FileName + ".plain.pdf";
        ASSERT_EQ(Tool("qpdf", Pw + QStringList{"--decrypt", "--qdf", "--object-streams=disable",
                                                Filter->FileName, Plain})
                      .Code,
                  0);
        QFile Decrypted(Plain);
        ASSERT_TRUE(Decrypted.open(QIODevice::ReadOnly));
        const QByteArray Text = Decrypted.readAll();
        EXPECT_TRUE(Text.contains("/Registry (Adobe)"));
        EXPECT_TRUE(Text.contains("/Ordering (Identity)"));
    }
}

// A page of texts alone and a page that draws a line before its text each keep their own content,
// compressed or not: the texts' operators reach the page however much else it holds.
TEST_F(PDFTextTest, PagesOfTextAloneAndPagesWithMoreKeepTheirOwnContent) {
    TvekMemoView* Text = Memo(40, 40, 400, 30, QString());
    auto Line = std::make_unique<TvekLineView>(nullptr);
    Line->SetBounds(40, 100, 200, 0);
    for (const bool Compressed : {true, false}) {
        SCOPED_TRACE(Compressed);
        Filter->Compressed = Compressed;
        ASSERT_TRUE(Filter->Start());
        constexpr int Pages = 6;
        for (int I = 0; I < Pages; ++I) {
            Text->SetText(QStringLiteral("Text of page %1").arg(I + 1));
            Filter->StartPage(Page.get(), I);
            if (I % 2 == 1) Filter->ExportObject(Line.get());
            Filter->ExportObject(Text);
            Filter->FinishPage(Page.get(), I);
        }
        Filter->Finish();
        ASSERT_EQ(Tool("qpdf", {"--check", Filter->FileName}).Code, 0);
        const QString Plain = Filter->FileName + ".plain.pdf";
        ASSERT_EQ(Tool("qpdf", {"--qdf", "--object-streams=disable", Filter->FileName, Plain}).Code, 0);
        QFile Expanded(Plain);
        ASSERT_TRUE(Expanded.open(QIODevice::ReadOnly));
        // Every line page strokes its line once, and no other page strokes anything.
        const QList<QByteArray> Lines = Expanded.readAll().split('\n');
        EXPECT_EQ(
            std::count_if(Lines.begin(), Lines.end(), [](const QByteArray& L) { return L.trimmed() == "S"; }),
            Pages / 2);
        for (int I = 1; I <= Pages; ++I) {
            const QStringList Args{"-f", QString::number(I), "-l", QString::number(I), Filter->FileName, "-"};
            EXPECT_EQ(Tool("pdftotext", Args).Out.trimmed(), QStringLiteral("Text of page %1").arg(I));
        }
    }
}

TEST_F(PDFTextTest, AnExportStoppedAfterAPageLeavesNothingAndTheFilterStartsAgain) {
    Memo(40, 40, 400, 30, QStringLiteral("Stopped"));
    QFile Old(Filter->FileName);
    ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
    Old.write("old");
    Old.close();
    ASSERT_TRUE(Filter->Start());
    for (int I = 0; I < 2; ++I) {
        Filter->StartPage(Page.get(), I);
        Filter->ExportObject(Memos[0]);
        Filter->FinishPage(Page.get(), I); // the second page is still unwritten here
    }
    // A new document drops the unfinished one; the old file stays until a document is complete.
    Memos[0]->SetText(QStringLiteral("Again"));
    Export(2);
    EXPECT_EQ(Tool("qpdf", {"--check", Filter->FileName}).Code, 0);
    EXPECT_EQ(Tool("pdftotext", {Filter->FileName, "-"}).Out.count("Again"), 2);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"text.pdf"});

    ASSERT_TRUE(Filter->Start());
    Filter->StartPage(Page.get(), 0);
    Filter->FinishPage(Page.get(), 0);
    Filter.reset(); // destroyed with a page unwritten
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"text.pdf"});
}

TEST_F(PDFTextTest, AWriteThatFailsAnywhereRaisesFromTheExport) {
    Memo(40, 40, 400, 30, QStringLiteral("Full disk"));
    const auto Run = [&](TStream* Out) {
        Filter->Stream = Out;
        ASSERT_TRUE(Filter->Start());
        for (int I = 0; I < 3; ++I) {
            Filter->StartPage(Page.get(), I);
            Filter->ExportObject(Memos[0]);
            Filter->FinishPage(Page.get(), I);
        }
        Filter->Finish();
    };
    TMemoryStream Whole;
    Run(&Whole);
    // Cuts inside the first page's stream, between pages, in the last page and in the trailer.
    for (const double Part : {0.02, 0.3, 0.5, 0.7, 0.9, 0.999}) {
        SCOPED_TRACE(Part);
        TLimitedStream Out(qint64(double(Whole.Size()) * Part));
        EXPECT_THROW(Run(&Out), EWriteError);
    }
    TLimitedStream Enough(Whole.Size());
    EXPECT_NO_THROW(Run(&Enough));
    EXPECT_EQ(Enough.Size(), Whole.Size());
}

namespace pdftext_test {

// The document's bytes without what changes from one export to the next: the dates and the ID.
QByteArray WithoutDatesAndID(QByteArray Pdf) {
    QString Text = QString::fromLatin1(Pdf);
    Text.replace(QRegularExpression(QStringLiteral("\\(D:\\d{14}\\)")), QStringLiteral("(D:)"));
    Text.replace(QRegularExpression(QStringLiteral("/ID \\[<[0-9A-Fa-f]+><[0-9A-Fa-f]+>\\]")),
                 QStringLiteral("/ID []"));
    return Text.toLatin1();
}

// Exports Pages pages of Band's objects with Threads layout threads into File: SetTexts(I) before page
// I starts, Started(I) once it has; the document's bytes without its dates and ID.
QByteArray ExportBandPages(TvekComponent* Page, TvekComponent* Band, int Pages, int Threads,
                           const QString& File, const std::function<void(int)>& SetTexts,
                           const std::function<void(int)>& Started = nullptr) {
    std::unique_ptr<TvekPDFExport> F(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
    F->ShowDialog = false;
    F->LayoutThreads = Threads;
    F->FileName = File;
    EXPECT_TRUE(F->Start());
    for (int I = 0; I < Pages; ++I) {
        SetTexts(I);
        F->StartPage(Page, I);
        if (Started) Started(I);
        for (TvekComponent* Obj : Band->Objects()) F->ExportObject(Obj);
        F->FinishPage(Page, I);
    }
    F->Finish();
    QFile Written(File);
    EXPECT_TRUE(Written.open(QIODevice::ReadOnly));
    return WithoutDatesAndID(Written.readAll());
}

} // namespace pdftext_test

// A page's texts are laid out ahead on worker threads while the page is drawn: the document is byte for
// byte the one the drawing thread writes alone, whichever layout finishes first, for texts that repeat,
// wrap, turn, run right to left or change after their page started.
TEST_F(PDFTextTest, TextsLaidOutAheadOnWorkerThreadsLeaveTheDocumentAsItIs) {
    auto* Band = new TvekDataBand(Page.get());
    Band->SetBounds(0, 40, 718, 600);
    const auto BandMemo = [&](double X, double Y, double W, double H) {
        auto* M = new TvekMemoView(Band);
        M->SetBounds(X, Y, W, H);
        M->Font()->SetName(QStringLiteral("Arial"));
        M->Font()->SetSize(10);
        return M;
    };
    constexpr int Rows = 24;
    std::vector<TvekMemoView*> Cells;
    for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < 4; ++C) {
            TvekMemoView* M = BandMemo(C * 170, R * 18, 160, 18);
            M->SetHAlign(C == 1 ? haRight : C == 2 ? haCenter : haLeft);
            if (C == 3) M->Font()->SetStyle(TFontStyles{fsBold, fsItalic});
            Cells.push_back(M);
        }
    TvekMemoView* Wrapped = BandMemo(0, 440, 200, 80);
    TvekMemoView* Turned = BandMemo(300, 440, 30, 120);
    Turned->SetRotation(90);
    TvekMemoView* Scripts = BandMemo(400, 440, 300, 20);
    TvekMemoView* Late = BandMemo(400, 470, 300, 20);
    const auto SetTexts = [&](int PageIndex) {
        for (size_t I = 0; I < Cells.size(); ++I)
            Cells[I]->SetText(I % 4 == 2 ? QStringLiteral("Region %1").arg(I % 3)
                                         : QStringLiteral("Customer %1").arg(PageIndex * 1000 + int(I)));
        Wrapped->SetText(
            QStringLiteral("A longer text of page %1 that wraps over the lines of its box").arg(PageIndex));
        Turned->SetText(QStringLiteral("Turned %1").arg(PageIndex));
        Scripts->SetText(
            QStringLiteral("\u05e9\u05dc\u05d5\u05dd %1 \u0645\u0631\u062d\u0628\u0627 abc").arg(PageIndex));
        Late->SetText(QStringLiteral("Queued %1").arg(PageIndex));
    };
    constexpr int Pages = 6;
    const auto ExportWith = [&](int Threads, const QString& Name) {
        // Late changes after its layout was queued: drawn as it is now.
        return ExportBandPages(Page.get(), Band, Pages, Threads, Dir.filePath(Name), SetTexts,
                               [&](int I) { Late->SetText(QStringLiteral("Drawn %1").arg(I)); });
    };
    const QByteArray Alone = ExportWith(0, QStringLiteral("alone.pdf"));
    ASSERT_FALSE(Alone.isEmpty());
    for (int Threads : {1, 3}) {
        SCOPED_TRACE(Threads);
        EXPECT_TRUE(ExportWith(Threads, QStringLiteral("ahead.pdf")) == Alone);
    }
    const QString Shown =
        Tool(QStringLiteral("pdftotext"), {Dir.filePath(QStringLiteral("ahead.pdf")), QStringLiteral("-")})
            .Out;
    EXPECT_TRUE(Shown.contains(QStringLiteral("Drawn 5")));
    EXPECT_FALSE(Shown.contains(QStringLiteral("Queued")));
    EXPECT_TRUE(Shown.contains(QStringLiteral("Customer 5095")));
    EXPECT_EQ(
        Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Dir.filePath(QStringLiteral("ahead.pdf"))})
            .Code,
        0);
}

// Each next page's texts are queued while the page in hand is drawn (the export driver shows the filter
// the next page after StartPage): the document is byte for byte the one drawn without looking ahead,
// with any number of layout threads, for values that come back from page to page, texts changed after
// their page was shown, and a page shown ahead that is not the one started next.
TEST_F(PDFTextTest, TextsOfTheNextPageLaidOutWhileThisOneIsDrawnLeaveTheDocumentAsItIs) {
    struct TSheet {
        std::unique_ptr<TvekReportPage> Page = std::make_unique<TvekReportPage>(nullptr);
        TvekDataBand* Band = nullptr;
        std::vector<TvekMemoView*> Cells;
        TvekMemoView* Late = nullptr;
    };
    constexpr int Rows = 20, Pages = 7;
    const auto MakeSheet = [&] {
        TSheet S;
        S.Page->SetWidth(794);
        S.Page->SetHeight(1123);
        S.Band = new TvekDataBand(S.Page.get());
        S.Band->SetBounds(0, 40, 718, 600);
        const auto Cell = [&](double X, double Y) {
            auto* M = new TvekMemoView(S.Band);
            M->SetBounds(X, Y, 220, 18);
            M->Font()->SetName(QStringLiteral("Arial"));
            M->Font()->SetSize(10);
            return M;
        };
        for (int R = 0; R < Rows; ++R)
            for (int C = 0; C < 3; ++C) S.Cells.push_back(Cell(C * 230, R * 20));
        S.Late = Cell(0, 420);
        return S;
    };
    TSheet Sheets[3] = {MakeSheet(), MakeSheet(), MakeSheet()};
    const auto SetTexts = [&](TSheet& S, int PageIndex) {
        for (size_t I = 0; I < S.Cells.size(); ++I)
            S.Cells[I]->SetText(I % 3 == 1   ? QStringLiteral("Region %1").arg((PageIndex + int(I)) % 4)
                                : I % 3 == 2 ? QStringLiteral("Total %1").arg(int(I) / 3)
                                             : QStringLiteral("Customer %1").arg(PageIndex * 100 + int(I)));
        S.Late->SetText(QStringLiteral("Planned %1").arg(PageIndex));
    };
    // Page I is drawn from sheet I % 2; with Ahead, the next page is shown once this one started, except
    // after page 2, where a third sheet is shown and page 3 then starts unannounced.
    const auto ExportWith = [&](int Threads, bool Ahead, const QString& Name) {
        std::unique_ptr<TvekPDFExport> F(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
        F->ShowDialog = false;
        F->LayoutThreads = Threads;
        F->FileName = Dir.filePath(Name);
        EXPECT_TRUE(F->Start());
        if (Ahead) SetTexts(Sheets[0], 0);
        for (int I = 0; I < Pages; ++I) {
            TSheet& S = Sheets[I % 2];
            if (!Ahead) SetTexts(S, I);
            F->StartPage(S.Page.get(), I);
            if (Ahead && I + 1 < Pages) {
                TSheet& Shown = I == 2 ? Sheets[2] : Sheets[(I + 1) % 2];
                SetTexts(Shown, I + 1);
                // Read as the page thread reads a page, or not at all.
                F->NextPage(Shown.Page.get(), I + 1, I % 2 == 0 ? F->ReadAhead(Shown.Page.get()) : nullptr);
                if (I == 2) SetTexts(Sheets[(I + 1) % 2], I + 1);
            }
            S.Late->SetText(QStringLiteral("Drawn %1").arg(I));
            for (TvekComponent* Obj : S.Band->Objects()) F->ExportObject(Obj);
            F->FinishPage(S.Page.get(), I);
        }
        F->Finish();
        QFile Written(F->FileName);
        EXPECT_TRUE(Written.open(QIODevice::ReadOnly));
        return pdftext_test::WithoutDatesAndID(Written.readAll());
    };
    const QByteArray Alone = ExportWith(0, false, QStringLiteral("alone.pdf"));
    ASSERT_FALSE(Alone.isEmpty());
    for (const int Threads : {0, 1, 2}) {
        SCOPED_TRACE(Threads);
        EXPECT_TRUE(ExportWith(Threads, true, QStringLiteral("ahead.pdf")) == Alone);
    }
    const QString Shown =
        Tool(QStringLiteral("pdftotext"), {Dir.filePath(QStringLiteral("ahead.pdf")), QStringLiteral("-")})
            .Out;
    EXPECT_TRUE(Shown.contains(QStringLiteral("Drawn 6")));
    EXPECT_TRUE(Shown.contains(QStringLiteral("Customer 657")));
    EXPECT_FALSE(Shown.contains(QStringLiteral("Planned")));
}

// A long document of distinct texts outgrows what the filter keeps laid out: the values that come back
// on every page (a column of regions) are kept while the once-seen ones go, and every page still shows
// its own texts, alone or with texts laid out ahead.
TEST_F(PDFTextTest, ALongDocumentOfDistinctTextsShowsEachPagesOwnTexts) {
    auto* Band = new TvekDataBand(Page.get());
    Band->SetBounds(0, 40, 718, 1000);
    constexpr int Rows = 48, Pages = 90; // 8,640 distinct texts: more than twice what stays laid out
    std::vector<TvekMemoView*> Cells;
    for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < 2; ++C) {
            auto* M = new TvekMemoView(Band);
            M->SetBounds(C * 300, R * 20, 280, 18);
            M->Font()->SetName(QStringLiteral("Arial"));
            M->Font()->SetSize(10);
            Cells.push_back(M);
        }
    const auto CellText = [](int PageIndex, int Cell) {
        return Cell % 2 == 1 ? QStringLiteral("Region %1").arg(Cell / 2 % 4)
                             : QStringLiteral("Customer %1").arg(PageIndex * Rows * 2 + Cell);
    };
    const auto ExportWith = [&](int Threads, const QString& Name) {
        return ExportBandPages(Page.get(), Band, Pages, Threads, Dir.filePath(Name), [&](int I) {
            for (size_t C = 0; C < Cells.size(); ++C) Cells[C]->SetText(CellText(I, int(C)));
        });
    };
    const QByteArray Alone = ExportWith(0, QStringLiteral("alone.pdf"));
    ASSERT_FALSE(Alone.isEmpty());
    EXPECT_TRUE(ExportWith(2, QStringLiteral("ahead.pdf")) == Alone);
    for (const int PageIndex : {0, 44, 45, 89}) {
        SCOPED_TRACE(PageIndex);
        const QString Shown =
            Tool(QStringLiteral("pdftotext"),
                 {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(PageIndex + 1),
                  QStringLiteral("-l"), QString::number(PageIndex + 1),
                  Dir.filePath(QStringLiteral("ahead.pdf")), QStringLiteral("-")})
                .Out;
        QStringList Lines;
        for (const QString& Line : Shown.split(u'\n'))
            if (!Line.trimmed().isEmpty()) Lines << Line.simplified();
        ASSERT_EQ(Lines.size(), Rows);
        for (int R = 0; R < Rows; ++R)
            EXPECT_EQ(Lines[R].toStdString(),
                      (CellText(PageIndex, R * 2) + u' ' + CellText(PageIndex, R * 2 + 1)).toStdString());
    }
}

namespace pdftext_test {

// A word of `pdftotext -bbox`: its text and box in points, y down.
struct TBoxWord {
    QString Text;
    double XMin, YMin, XMax, YMax;
    double Width() const { return XMax - XMin; }
};

// The words of page Page (from 1), top to bottom in lines (words whose tops are within 2 points), each
// line left to right.
std::vector<std::vector<TBoxWord>> WordLines(const QString& File, int Page) {
    const QString Html = Tool(QStringLiteral("pdftotext"),
                              {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(Page),
                               QStringLiteral("-l"), QString::number(Page), File, QStringLiteral("-")})
                             .Out;
    static const QRegularExpression Word(QString::fromLatin1(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    std::vector<TBoxWord> Words;
    for (auto It = Word.globalMatch(Html); It.hasNext();) {
        const auto M = It.next();
        Words.push_back({M.captured(5), M.captured(1).toDouble(), M.captured(2).toDouble(),
                         M.captured(3).toDouble(), M.captured(4).toDouble()});
    }
    std::stable_sort(Words.begin(), Words.end(),
                     [](const TBoxWord& A, const TBoxWord& B) { return A.YMin < B.YMin; });
    std::vector<std::vector<TBoxWord>> Lines;
    for (const TBoxWord& W : Words) {
        if (Lines.empty() || W.YMin - Lines.back().front().YMin > 2) Lines.emplace_back();
        Lines.back().push_back(W);
    }
    for (auto& Line : Lines)
        std::sort(Line.begin(), Line.end(),
                  [](const TBoxWord& A, const TBoxWord& B) { return A.XMin < B.XMin; });
    return Lines;
}

QStringList TextsOf(const std::vector<TBoxWord>& Line) {
    QStringList Texts;
    for (const TBoxWord& W : Line) Texts << W.Text;
    return Texts;
}

// A text object that draws its text as a right-to-left paragraph, which no report object asks for but
// the canvas offers.
class TRightToLeftMemo : public TvekMemoView {
public:
    using TvekMemoView::TvekMemoView;
    // As the memo draws its text, in its text box, but for the paragraph's direction.
    void Draw(TCanvas* Canvas, long double, long double, long double, long double) override {
        BeginDraw(Canvas, 1, 1, 0, 0);
        Font()->AssignToCanvas(Canvas);
        Canvas->Fill.Color = TAlphaColor(0xFF000000u);
        Canvas->FillText(TextRect(), Text().trimmed(), WordWrap(), 1, TFillTextFlags{ftRightToLeft},
                         TTextAlign::Leading, TTextAlign::Leading);
    }
};

} // namespace pdftext_test

// Texts alike but for their font's family, size or style, their box's width, their alignment or their
// paragraph's direction are each laid out as they are, on the page where the other was laid out first
// and on the next page, where both come from what was kept: with or without layout threads.
TEST_F(PDFTextTest, TextsAlikeButForTheirFontWidthAlignmentOrDirectionKeepTheirOwnLayouts) {
    auto* Band = new TvekDataBand(Page.get());
    Band->SetBounds(0, 40, 718, 1000);
    int Row = 0;
    const auto Add = [&](const QString& Text, double Width, TvekHAlign Align = haLeft,
                         const QString& Family = QStringLiteral("Arial"), double Size = 12,
                         TFontStyles Style = {}, TvekMemoView* M = nullptr) {
        if (M == nullptr) M = new TvekMemoView(Band);
        M->SetBounds(20, Row++ * 40, Width, 36);
        M->SetText(Text);
        M->SetWordWrap(true);
        M->SetHAlign(Align);
        M->Font()->SetName(Family);
        M->Font()->SetSize(Size);
        M->Font()->SetStyle(Style);
        return M;
    };
    // A Hebrew word before a Latin one: a left-to-right paragraph shows the Hebrew word first (on the
    // left), a right-to-left one on the right.
    const QString Amount = QStringLiteral("Amount 42"),
                  Mixed = QStringLiteral("\u05E9\u05DC\u05D5\u05DD abc");
    const QString Long = QStringLiteral("alpha beta gamma delta");
    Add(Amount, 300, haLeft);                                                             // 0
    Add(Amount, 300, haCenter);                                                           // 1
    Add(Amount, 300, haRight);                                                            // 2
    Add(Amount, 300, haLeft, QStringLiteral("Arial"), 12, TFontStyles{fsBold});           // 3
    Add(QStringLiteral("Sized"), 300, haLeft, QStringLiteral("Arial"), 10);               // 4
    Add(QStringLiteral("Sized"), 300, haLeft, QStringLiteral("Arial"), 20);               // 5
    Add(QStringLiteral("iiiii"), 300, haLeft);                                            // 6
    Add(QStringLiteral("iiiii"), 300, haLeft, QStringLiteral("Courier New"));             // 7
    Add(Mixed, 300);                                                                      // 8
    Add(Mixed, 300, haLeft, QStringLiteral("Arial"), 12, {}, new TRightToLeftMemo(Band)); // 9
    Add(Long, 600);                                                                       // 10
    Add(Long, 70);                                                                        // 11: wraps
    const auto ExportWith = [&](int Threads, const QString& Name) {
        return ExportBandPages(Page.get(), Band, 2, Threads, Dir.filePath(Name), [](int) {});
    };
    const QByteArray Alone = ExportWith(0, QStringLiteral("alone.pdf"));
    ASSERT_FALSE(Alone.isEmpty());
    EXPECT_TRUE(ExportWith(2, QStringLiteral("ahead.pdf")) == Alone);
    for (int PageNumber : {1, 2}) {
        SCOPED_TRACE(PageNumber);
        const auto Lines = WordLines(Dir.filePath(QStringLiteral("ahead.pdf")), PageNumber);
        ASSERT_GE(Lines.size(), 13u);
        for (int L = 0; L < 4; ++L) ASSERT_EQ(TextsOf(Lines[L]), QStringList({"Amount", "42"})) << L;
        EXPECT_GT(Lines[1][0].XMin, Lines[0][0].XMin + 50);
        EXPECT_GT(Lines[2][0].XMin, Lines[1][0].XMin + 50);
        EXPECT_GT(Lines[3][0].Width(), Lines[0][0].Width() * 1.04); // bold is wider
        ASSERT_EQ(TextsOf(Lines[4]), QStringList{"Sized"});
        ASSERT_EQ(TextsOf(Lines[5]), QStringList{"Sized"});
        EXPECT_NEAR(Lines[5][0].Width() / Lines[4][0].Width(), 2, 0.2);
        ASSERT_EQ(TextsOf(Lines[6]), QStringList{"iiiii"});
        ASSERT_EQ(TextsOf(Lines[7]), QStringList{"iiiii"});
        EXPECT_GT(Lines[7][0].Width(), Lines[6][0].Width() * 2); // monospaced
        ASSERT_GE(Lines[8].size(), 2u);
        ASSERT_GE(Lines[9].size(), 2u);
        EXPECT_EQ(Lines[8].back().Text, QStringLiteral("abc"));
        EXPECT_EQ(Lines[9].front().Text, QStringLiteral("abc"));
        EXPECT_EQ(TextsOf(Lines[10]), QStringList({"alpha", "beta", "gamma", "delta"}));
        QStringList Wrapped;
        for (size_t L = 11; L < Lines.size(); ++L) Wrapped << TextsOf(Lines[L]);
        EXPECT_EQ(Wrapped, QStringList({"alpha", "beta", "gamma", "delta"}));
        EXPECT_GE(Lines.size(), 14u); // over at least three lines
    }
}

// The layouts a page found kept when it started may go while it is drawn, when the page brings more new
// texts than are kept: its last texts, kept from the page before, are then laid out again, and so are
// the repeats at its end of texts laid out new at its start.
TEST_F(PDFTextTest, TextsKeptWhenAPageStartsAndDroppedWhileItIsDrawnAreLaidOutAgain) {
    auto* Band = new TvekDataBand(Page.get());
    Band->SetBounds(0, 40, 718, 1000);
    constexpr int Distinct = 8400, Regions = 8, Repeats = 2; // more than twice what stays laid out
    constexpr int Count = Distinct + Regions + Repeats;
    std::vector<TvekMemoView*> Cells;
    for (int C = 0; C < Count; ++C) {
        auto* M = new TvekMemoView(Band);
        M->SetBounds(C < Distinct ? 0 : 300, C < Distinct ? 0 : (C - Distinct) * 40, 280, 18);
        M->Font()->SetName(QStringLiteral("Arial"));
        M->Font()->SetSize(10);
        Cells.push_back(M);
    }
    const auto SetTexts = [&](int PageIndex) {
        for (int C = 0; C < Count; ++C)
            Cells[size_t(C)]->SetText(C >= Distinct + Regions
                                          ? QStringLiteral("Customer %1").arg(C - Distinct - Regions)
                                      : C >= Distinct  ? QStringLiteral("Region %1").arg(C - Distinct)
                                      : PageIndex == 0 ? QStringLiteral("Region %1").arg(C % Regions)
                                                       : QStringLiteral("Customer %1").arg(C));
    };
    const auto ExportWith = [&](int Threads, const QString& Name) {
        return ExportBandPages(Page.get(), Band, 2, Threads, Dir.filePath(Name), SetTexts);
    };
    const QByteArray Alone = ExportWith(0, QStringLiteral("alone.pdf"));
    ASSERT_FALSE(Alone.isEmpty());
    EXPECT_TRUE(ExportWith(2, QStringLiteral("ahead.pdf")) == Alone);
    const auto Lines = WordLines(Dir.filePath(QStringLiteral("ahead.pdf")), 2);
    QStringList Shown;
    for (const auto& Line : Lines)
        for (const TBoxWord& W : Line)
            if (W.XMin > 200) Shown << W.Text;
    QStringList Expected;
    for (int R = 0; R < Regions; ++R) Expected << QStringLiteral("Region") << QString::number(R);
    for (int R = 0; R < Repeats; ++R) Expected << QStringLiteral("Customer") << QString::number(R);
    EXPECT_EQ(Shown, Expected);
}

// The fonts of a document are numbered in the order its texts meet them, so a filter's second document
// may number them otherwise than the first: its texts, laid out for the first, are written in their own
// fonts, as by a filter that never wrote the first.
TEST_F(PDFTextTest, ASecondDocumentWritesItsTextsInTheirOwnFontsWhenItMeetsThemInAnotherOrder) {
    TvekMemoView* Sans = Memo(40, 40, 400, 30, QStringLiteral("Sans first"));
    TvekMemoView* Mono = Memo(40, 80, 400, 30, QStringLiteral("Mono second"));
    Mono->Font()->SetName(QStringLiteral("Courier New"));
    Export();
    Memos = {Mono, Sans};
    Export();
    QFile Again(Filter->FileName);
    ASSERT_TRUE(Again.open(QIODevice::ReadOnly));
    const QByteArray Second = WithoutDatesAndID(Again.readAll());
    Again.close();
    const QString Fresh = Dir.filePath(QStringLiteral("fresh.pdf"));
    std::unique_ptr<TvekPDFExport> F(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
    F->ShowDialog = false;
    F->FileName = Fresh;
    ASSERT_TRUE(F->Start());
    F->StartPage(Page.get(), 0);
    for (TvekMemoView* M : Memos) F->ExportObject(M);
    F->FinishPage(Page.get(), 0);
    F->Finish();
    QFile Written(Fresh);
    ASSERT_TRUE(Written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(WithoutDatesAndID(Written.readAll()) == Second);
    const QString Shown = Text();
    EXPECT_TRUE(Shown.contains(QStringLiteral("Sans first"))) << Shown.toStdString();
    EXPECT_TRUE(Shown.contains(QStringLiteral("Mono second"))) << Shown.toStdString();
}

TEST_F(PDFTextTest, LigaturesAndJoinedLettersCopyAsTheCharactersTheyWereShapedFrom) {
    // The library shapes "fi" and "ffi" as letters of their own, and Arabic letters take the forms of
    // their places in a word: a reader copying the text must get the letters back, not the presentation
    // forms of those glyphs.
    const QString Latin = QStringLiteral("fine office flow");
    auto Joined = [](const QString& Text, const char* Family) {
        QTextLayout Layout(Text, vekMakeQFont(QString::fromLatin1(Family), 16, {}), vekTextDevice());
        Layout.beginLayout();
        Layout.createLine();
        Layout.endLayout();
        qsizetype Glyphs = 0;
        for (const QGlyphRun& Run : Layout.glyphRuns()) Glyphs += Run.glyphIndexes().size();
        return Text.size() - Glyphs;
    };
    for (const char* Family : {"DejaVu Serif", "DejaVu Sans", "Liberation Serif"}) {
        auto* M = Memo(40, 40 + 40 * double(Memos.size()), 600, 30, Latin);
        M->Font()->SetName(QString::fromLatin1(Family));
        EXPECT_EQ(Joined(Latin, Family), 0) << Family;
    }
    const QString Arabic = QStringLiteral("العربية لغة جميلة");
    auto* A = Memo(40, 200, 600, 30, Arabic, haRight);
    A->Font()->SetName(QStringLiteral("DejaVu Sans"));
    A->SetRTLReading(true);
    Filter->EmbeddedFonts = true;
    Export();
    const QString T = Text();
    EXPECT_EQ(T.count(Latin), 3) << T.toStdString();
    for (const QString& Word : Arabic.split(u' ')) EXPECT_TRUE(T.contains(Word)) << T.toStdString();
    // Ghostscript misread a code of several characters (byte-swapped: "o\u6600\ucf00ce"), and gives a
    // ligature's own character ("o\ufb03ce") where the map has one; MuPDF takes no actual text.
    const struct {
        const char* Reader;
        QString Program;
        QStringList Args;
    } Readers[] = {
        {"Ghostscript",
         QStringLiteral("gs"),
         {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
          QStringLiteral("-sDEVICE=txtwrite"), QStringLiteral("-sOutputFile=-"), Filter->FileName}},
        {"MuPDF",
         QStringLiteral("mutool"),
         {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"),
          Filter->FileName}},
    };
    for (const auto& R : Readers) {
        const QString Read = Tool(R.Program, R.Args).Out;
        EXPECT_EQ(Read.count(Latin), 3) << R.Reader << ":\n" << Read.toStdString();
    }
    EXPECT_EQ(T, T.normalized(QString::NormalizationForm_C));
    for (const QChar C : T)
        EXPECT_FALSE((C.unicode() >= 0xFB00 && C.unicode() <= 0xFDFF) ||
                     (C.unicode() >= 0xFE70 && C.unicode() <= 0xFEFF))
            << "presentation form U+" << QString::number(C.unicode(), 16).toStdString();
}

namespace pdftext_test {

// The data of every stream of an uncompressed document, in the order written.
QList<QByteArray> DigitTestStreams(const QByteArray& Pdf) {
    QList<QByteArray> Streams;
    for (qsizetype At = Pdf.indexOf("stream\r\n"); At >= 0; At = Pdf.indexOf("stream\r\n", At)) {
        const qsizetype Start = At + 8, End = Pdf.indexOf("endstream", Start);
        if (End < 0) break;
        Streams << Pdf.mid(Start, End - Start);
        At = End + 9;
    }
    return Streams;
}

} // namespace pdftext_test

// Lists print thousands of texts that differ in their digits only; the filter lays them out from one
// another once its font's digits are seen to lay out alike. Every page of a long list of such texts
// (left, right and centred, wrapped, bold italic, and with digits the font kerns, as in "11") is
// written as the same page exported alone, where each text is laid out on its own.
TEST_F(PDFTextTest, TextsThatDifferInTheirDigitsAreWrittenAsEachTextAloneIs) {
    TvekMemoView* Name = Memo(40, 40, 300, 20, QString());
    TvekMemoView* Amount = Memo(360, 40, 120, 20, QString(), haRight);
    TvekMemoView* Centred = Memo(500, 40, 200, 20, QString(), haCenter);
    TvekMemoView* Styled = Memo(40, 80, 300, 20, QString());
    Styled->Font()->SetStyle(TFontStyles{fsBold, fsItalic});
    TvekMemoView* Wrapped = Memo(360, 80, 90, 80, QString());
    Wrapped->SetWordWrap(true);
    TvekMemoView* Paged = Memo(40, 180, 300, 20, QString());
    constexpr int Pages = 48;
    const auto SetTexts = [&](int I) {
        const int N = (I * 7919 + 1111) % 100000;
        Name->SetText(QStringLiteral("Customer %1").arg(N));
        Amount->SetText(QStringLiteral("%1.%2").arg(N % 2000).arg(I % 100, 2, 10, QChar(u'0')));
        Centred->SetText(QStringLiteral("No. %1-%2").arg(I % 13).arg(N % 911));
        Styled->SetText(QString::number(N * 3 % 100000));
        Wrapped->SetText(QStringLiteral("Item %1 of order %2 sent").arg(N % 97).arg(N));
        Paged->SetText(QStringLiteral("Page %1 of %2").arg(I + 1).arg(Pages));
    };
    ExpectPagesWrittenAsAlone(Pages, SetTexts);
    // The kerned pair is kerned: "11" is narrower than "10".
    const auto Width = [](const QString& Text) {
        QTextLayout Layout(Text, QFont(QStringLiteral("Arial")));
        Layout.beginLayout();
        QTextLine Line = Layout.createLine();
        Layout.endLayout();
        return Line.naturalTextWidth();
    };
    EXPECT_LT(Width(QStringLiteral("11")), Width(QStringLiteral("10")));
}

// Texts holding pairs of digits the font kerns ("11") are made from their pattern too, the glyphs after
// each pair moved as the pair's kerning moves them. A table of texts full of such pairs, at every place
// and several in one text, in each alignment and wrapped: every page is written as the page alone.
TEST_F(PDFTextTest, TextsWithKernedDigitPairsAreWrittenAsEachTextAloneIs) {
    struct TKernedCase {
        const char* Format; // %1 and %2: numbers made of 1s and other digits
        TvekHAlign Align;
        bool Wrap;
        double Width;
    };
    const TKernedCase Cases[] = {
        {"%1", haLeft, false, 200},
        {"%1%2", haRight, false, 200},
        {"Total %1.%2 EUR", haRight, false, 200},
        {"No. %1-%2", haCenter, false, 200},
        {"Invoice %1 of %2", haLeft, true, 300},        // wrapped, one line
        {"Item %1 of order %2 sent", haLeft, true, 70}, // wrapped over lines
        {"%1 %2", haBlock, false, 200},
        {"%2/%1", haLeft, false, 200},
    };
    std::vector<TvekMemoView*> Shown;
    for (size_t C = 0; C < std::size(Cases); ++C) {
        TvekMemoView* M = Memo(40, 40 + 40 * double(C), Cases[C].Width, 36, QString(), Cases[C].Align);
        M->SetWordWrap(Cases[C].Wrap);
        if (C % 3 == 1) M->Font()->SetStyle(TFontStyles{fsBold});
        Shown.push_back(M);
    }
    // The I-th text's number of Places digits: mostly 1s, so that pairs kern at each place, alone
    // and beside one another ("1111").
    const auto Number = [](int I, int Places) {
        QString N;
        for (int P = 0, Rest = I; P < Places; ++P, Rest /= 3)
            N += QChar(u"117"[Rest % 3] + (P == Rest % 5 ? 1 : 0));
        return N;
    };
    constexpr int Pages = 40;
    const auto SetTexts = [&](int I) {
        for (size_t C = 0; C < std::size(Cases); ++C)
            Shown[C]->SetText(QString::fromLatin1(Cases[C].Format)
                                  .arg(Number(I, 4))
                                  .arg(Number(I * 7 + int(C), 2 + int(C) % 3)));
    };
    ExpectPagesWrittenAsAlone(Pages, SetTexts);
}

// Glyph numbers go into the page as two bytes each within literal strings: those whose bytes are a
// parenthesis, a backslash, a carriage return (which a reader takes for a line feed) or a line feed
// still read back as their characters in poppler and MuPDF.
TEST_F(PDFTextTest, GlyphNumbersWhoseBytesAStringWouldReadOtherwiseComeBackAsTheirCharacters) {
    QFont Face(QStringLiteral("Arial"));
    Face.setPixelSize(16);
    const QRawFont Raw = QRawFont::fromFont(Face);
    const QByteArray Special("()\\\r\n", 5);
    QString Picked;
    QByteArray Found;
    for (const auto& [From, To] : {std::pair{0x21, 0x7E}, std::pair{0xA1, 0xFF}, std::pair{0x400, 0x4FF}})
        for (int U = From; U <= To; ++U) {
            const QList<quint32> Glyph = Raw.glyphIndexesForString(QString(QChar(U)));
            if (Glyph.size() != 1 || Glyph[0] == 0) continue;
            for (const char Byte : {char(Glyph[0] >> 8), char(Glyph[0] & 0xFF)})
                if (Special.contains(Byte) && !Found.contains(Byte)) {
                    Found += Byte;
                    Picked += QChar(U);
                }
        }
    ASSERT_EQ(Found.size(), Special.size()) << "the font lacks glyphs numbered with some of the bytes";
    // Between letters of other numbers, and alone.
    const QString Line = QStringLiteral("a") + Picked + QStringLiteral("\u0416z ") + Picked;
    Memo(40, 40, 700, 30, Line);
    const QByteArray Pdf = ExportUncompressed();
    for (const char* Escaped : {"\\(", "\\)", "\\\\", "\\r"}) EXPECT_TRUE(Pdf.contains(Escaped)) << Escaped;
    EXPECT_FALSE(Pdf.contains(">] TJ"));
    EXPECT_EQ(Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Filter->FileName}).Code, 0);
    EXPECT_EQ(Text().trimmed(), Line);
    const ToolRun MuPdf =
        Tool(QStringLiteral("mutool"),
             {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"),
              QStringLiteral("-o"), QStringLiteral("-"), Filter->FileName});
    // Its warnings follow the text.
    EXPECT_EQ(MuPdf.Out.section(u'\n', 0, 0).trimmed(), Line) << MuPdf.Out.toStdString();
}

// An empty line between two lines writes nothing (one text block for each of the five lines of text),
// yet the line after it stays where it would be below a line of text.
TEST_F(PDFTextTest, EmptyLinesWriteNothingAndKeepTheLinesAfterThemInPlace) {
    Memo(40, 40, 300, 100, QStringLiteral("Alpha\r\n\r\nOmega"));
    Memo(400, 40, 300, 100, QStringLiteral("Alpha\r\nMiddle\r\nOmega"));
    const QByteArray Pdf = ExportUncompressed();
    EXPECT_EQ(Pdf.count("BT\r\n"), 5);
    const auto Lines = pdftext_test::WordLines(Filter->FileName, 1);
    ASSERT_EQ(Lines.size(), 3u);
    ASSERT_EQ(Lines[0].size(), 2u);
    ASSERT_EQ(Lines[1].size(), 1u);
    ASSERT_EQ(Lines[2].size(), 2u);
    EXPECT_EQ(Lines[1][0].Text, QStringLiteral("Middle"));
    for (const auto& W : Lines[2]) EXPECT_EQ(W.Text, QStringLiteral("Omega"));
    EXPECT_NEAR(Lines[2][0].YMin, Lines[2][1].YMin, 0.5);
    EXPECT_NEAR(Lines[0][0].YMin, Lines[0][1].YMin, 0.5);
}

// A text whose font colour is the null colour is written in black, also right after a red one.
TEST_F(PDFTextTest, ATextInTheNullFontColourIsWrittenInBlack) {
    Memo(40, 40, 300, 40, QStringLiteral("Red words"))->Font()->SetColor(TAlphaColor(0xFFFF0000u));
    Memo(40, 100, 300, 40, QStringLiteral("No colour"))->Font()->SetColor(TAlphaColor(0));
    const QList<pdftext_test::TShown> Shown = pdftext_test::ShownTexts(ExportUncompressed());
    ASSERT_EQ(Shown.size(), 2);
    EXPECT_EQ(Shown[0].Fill, "1.00 0.00 0.00");
    EXPECT_EQ(Shown[1].Fill, "0 0 0");
    EXPECT_TRUE(Text().contains(QStringLiteral("No colour")));
}

// In a protected document the link's address and the outline's titles are encrypted like every other
// string: not in the file as they stand, and read back by readers given the password.
TEST_F(PDFTextTest, LinksAndOutlineTitlesOfAProtectedDocumentAreEncryptedAndReadBack) {
    vekRegisterEngineServices();
    TvekReport Report(nullptr);
    Filter->Report = &Report;
    TvekCustomPreviewPages* Pages = Report.PreviewPages();
    ASSERT_NE(Pages, nullptr);
    TvekCustomOutline* Outline = Pages->Outline.get();
    Outline->LevelRoot();
    Pages->CurPage = 0;
    Outline->AddItem(QStringLiteral("Secret chapter"), 100);
    Outline->LevelRoot();
    Report.PreviewOptions()->OutlineVisible = true;
    Memo(40, 40, 200, 20, QStringLiteral("web"))->SetURL(QStringLiteral("https://example.com/hidden"));
    Filter->Compressed = false;
    Filter->UserPassword = "user";
    Export();
    QFile F(Filter->FileName);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Raw = F.readAll();
    EXPECT_TRUE(Raw.contains("/Encrypt <<"));
    EXPECT_FALSE(Raw.contains("example.com"));
    EXPECT_FALSE(Raw.contains("Secret"));
    const QString Urls = Tool(QStringLiteral("pdfinfo"), {QStringLiteral("-upw"), QStringLiteral("user"),
                                                          QStringLiteral("-url"), Filter->FileName})
                             .Out;
    EXPECT_TRUE(Urls.contains(QStringLiteral("https://example.com/hidden"))) << Urls.toStdString();
    const ToolRun J = Tool(QStringLiteral("qpdf"),
                           {QStringLiteral("--json"), QStringLiteral("--password=user"), Filter->FileName});
    const QJsonArray Items =
        QJsonDocument::fromJson(J.Out.toUtf8()).object().value(QStringLiteral("outlines")).toArray();
    ASSERT_EQ(Items.size(), 1) << J.Out.left(2000).toStdString();
    EXPECT_EQ(Items[0].toObject().value(QStringLiteral("title")).toString(),
              QStringLiteral("Secret chapter"));
}
