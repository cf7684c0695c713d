// The prepared pages store over hand-built report pages: differences against source copies, rebuilding,
// the swap-out path, page changes, keep-together cut and paste, and prepared report files.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/report/vekReport.h"
#include "core/xml/vekXML.h"
#include "engine/vekEngineServices.h"
#include "engine/vekPreviewPages.h"
#include "rtl/Bitmap.h"
#include "rtl/Streams.h"
#include "tests/support/OwnTempFolder.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

using namespace vekora;

namespace previewpages_test {

QImage PagePicture(int N) {
    QImage Image(4 + N, 3, QImage::Format_ARGB32);
    Image.fill(qRgba(10 * N, 200, 255 - N, 255));
    Image.setPixel(0, 0, qRgba(N, 1, 2, 255));
    return Image;
}

// A report with one page: a page header, a data band holding a memo and a picture, and a hidden band
// whose memo must never reach the store.
struct StoreReport {
    std::unique_ptr<TvekReport> Report;
    TvekReportPage* Page;
    TvekPageHeader* Header;
    TvekMasterData* Band;
    TvekMemoView* Memo;
    TvekPictureView* Picture;
    TvekMasterData* Hidden;

    StoreReport() {
        vekRegisterEngineServices();
        Report = std::make_unique<TvekReport>(nullptr);
        Page = new TvekReportPage(Report.get());
        Page->SetName("Page1");
        Header = new TvekPageHeader(Page);
        Header->SetName("PageHeader1");
        Header->SetBounds(0, 0, 700, 30);
        auto* Title = new TvekMemoView(Header);
        Title->SetName("Title");
        Title->SetBounds(10, 5, 300, 20);
        Title->SetText("Monthly <sales> & \"returns\"");
        Band = new TvekMasterData(Page);
        Band->SetName("MasterData1");
        Band->SetBounds(0, 40, 700, 24);
        Memo = new TvekMemoView(Band);
        Memo->SetName("Memo1");
        Memo->SetBounds(10, 2, 200, 20);
        Picture = new TvekPictureView(Band);
        Picture->SetName("Picture1");
        Picture->SetBounds(300, 2, 40, 20);
        Hidden = new TvekMasterData(Page);
        Hidden->SetName("Hidden1");
        Hidden->SetBounds(0, 0, 700, 10);
        auto* HiddenMemo = new TvekMemoView(Hidden);
        HiddenMemo->SetName("HiddenMemo");
        HiddenMemo->SetBounds(0, 0, 100, 10);
        Hidden->SetVisible(false);
    }

    TvekPreviewPages* Store() const { return dynamic_cast<TvekPreviewPages*>(Report->PreviewPages()); }

    // Pages of Rows rows each, as the engine writes them: header, rows with a text and a picture per
    // page, the hidden band, an outline item and an anchor per page.
    void Build(int Pages, int Rows, bool Finish = true) {
        TvekPreviewPages* S = Store();
        S->Clear();
        S->Initialize();
        S->BeginPass();
        S->AddSourcePage(Page);
        int Row = 0;
        for (int P = 0; P < Pages; ++P) {
            S->AddPage(Page);
            S->AddObject(Header);
            Picture->SetPicture(std::make_unique<TBitmap>(PagePicture(P)).get());
            for (int R = 0; R < Rows; ++R, ++Row) {
                Band->SetTop(40 + 24 * R);
                Memo->SetText(QString("Row %1 \"quoted\" <b>&amp;</b>\n2nd line").arg(Row));
                S->AddObject(Band);
            }
            S->AddObject(Hidden);
            S->Outline->LevelRoot();
            S->Outline->AddItem(QString("Page %1").arg(P + 1), 40);
            S->AddAnchor(QString("anchor%1").arg(P + 1));
        }
        if (Finish) S->Finish();
    }
};

// Every object of a rebuilt page with its full attribute text, in tree order.
QString Dump(TvekReportPage* Page) {
    QStringList Lines;
    Lines << Page->ClassName() + " " + QString::number(Page->Width()) + "x" + QString::number(Page->Height());
    for (TvekComponent* Obj : Page->AllObjects()) {
        QString Line = Obj->ClassName() + " " + Obj->Name() + " parent=" + Obj->Parent()->Name() + " " +
                       Obj->AllDiff(nullptr);
        if (auto* P = dynamic_cast<TvekPictureView*>(Obj)) {
            TMemoryStream Png;
            P->Picture()->SaveToStream(&Png);
            Line += " png=" + QString::fromLatin1(Png.Bytes().toHex());
        }
        Lines << Line;
    }
    return Lines.join('\n');
}

QStringList DumpAll(TvekPreviewPages* S) {
    QStringList Result;
    for (int I = 0; I < S->Count(); ++I) Result << Dump(S->GetPage(I));
    return Result;
}

QByteArray SaveBytes(TvekPreviewPages* S) {
    TMemoryStream Stream;
    S->SaveToStream(&Stream);
    return Stream.Bytes();
}

void LoadBytes(TvekPreviewPages* S, const QByteArray& Bytes, bool Partial = false) {
    TMemoryStream Stream;
    Stream.WriteBuffer(Bytes);
    Stream.SetPosition(0);
    S->LoadFromStream(&Stream, Partial);
}

TEST(PreviewPagesStore, PagesStoreDifferencesAndRebuildAsPrinted) {
    StoreReport R;
    R.Build(3, 4);
    TvekPreviewPages* S = R.Store();
    ASSERT_EQ(S->Count(), 3);
    EXPECT_EQ(S->SourcePageCount(), 1);

    TvekXMLItem* Pages = S->XMLDoc()->Root()->FindItem("previewpages");
    TvekXMLItem* First = Pages->Items(0);
    EXPECT_EQ(First->Name(), "page0");
    // Header, four rows; the hidden band and its memo are not stored.
    ASSERT_EQ(First->Count(), 5);
    const QString HeaderAlias = First->Items(0)->Name();
    EXPECT_EQ(S->GetObject(HeaderAlias)->Name(), "PageHeader1");
    EXPECT_TRUE(HeaderAlias.startsWith('b'));
    const TvekXMLItem* Row = First->Items(2);
    ASSERT_EQ(Row->Count(), 2);
    EXPECT_TRUE(Row->Items(0)->Name().startsWith('m'));
    EXPECT_TRUE(Row->Items(1)->Name().startsWith('p'));
    // A row carries its own position; the design state is not repeated.
    EXPECT_EQ(Row->Prop("t"), "64");
    EXPECT_FALSE(Row->Items(0)->PropExists("Font.Name"));

    TvekReportPage* Page = S->GetPage(1);
    ASSERT_NE(Page, nullptr);
    TvekComponent* Memo = nullptr;
    int Memos = 0;
    for (TvekComponent* Obj : Page->AllObjects())
        if (Obj->Name() == "Memo1") {
            Memo = Obj;
            ++Memos;
        }
    ASSERT_EQ(Memos, 4);
    EXPECT_EQ(static_cast<TvekMemoView*>(Memo)->Text(), "Row 7 \"quoted\" <b>&amp;</b>\r\n2nd line\r\n");
    EXPECT_EQ(Memo->Parent()->Top(), 40 + 24 * 3);
    EXPECT_EQ(Page->FindObject("HiddenMemo"), nullptr);
    // The picture of the page comes back from the cache.
    auto* Picture = dynamic_cast<TvekPictureView*>(Page->FindObject("Picture1"));
    ASSERT_NE(Picture, nullptr);
    EXPECT_EQ(Picture->Picture()->Image().convertToFormat(QImage::Format_ARGB32), PagePicture(1));
    // One image per page: an unchanged picture printed again is stored once.
    EXPECT_EQ(S->PictureCache()->Count(), 3);
    EXPECT_EQ(S->GetPageSize(0), QPoint(qRound(R.Page->Width()), qRound(R.Page->Height())));
    EXPECT_EQ(S->GetPageSize(3), QPoint(0, 0));
    EXPECT_EQ(S->GetPage(-1), nullptr);
}

TEST(PreviewPagesStore, SavedFileLoadsIntoAFreshStoreWithIdenticalPages) {
    StoreReport R;
    R.Build(4, 3);
    R.Report->ReportOptions()->Name = "Sales & <returns>";
    R.Report->PreviewOptions()->OutlineVisible = true;
    R.Report->PreviewOptions()->OutlineWidth = 177;
    const QStringList Before = DumpAll(R.Store());
    const QByteArray File = SaveBytes(R.Store());

    const QString Text = QString::fromUtf8(File);
    EXPECT_TRUE(Text.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"));
    static const QRegularExpression PageTag("<page0( ld=\"0\")?>");
    QStringList Marks;
    for (auto It = PageTag.globalMatch(Text); It.hasNext();) Marks << It.next().captured(1);
    EXPECT_EQ(Marks, QStringList({"", "", " ld=\"0\"", " ld=\"0\""}));
    EXPECT_TRUE(Text.contains("ReportOptions.Name=\"Sales &#38; &#60;returns&#62;\""));

    // Well-formed XML to an independent reader.
    const QString Xmllint = QStandardPaths::findExecutable("xmllint");
    if (!Xmllint.isEmpty()) {
        QTemporaryDir Dir;
        QFile F(Dir.filePath("r.vkp"));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(File);
        F.close();
        QProcess P;
        P.start(Xmllint, {"--noout", F.fileName()});
        ASSERT_TRUE(P.waitForFinished());
        EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    }

    StoreReport Fresh;
    TvekPreviewPages* S = Fresh.Store();
    LoadBytes(S, File);
    ASSERT_EQ(S->Count(), 4);
    EXPECT_EQ(DumpAll(S), Before);
    EXPECT_EQ(Fresh.Report->ReportOptions()->Name, "Sales & <returns>");
    EXPECT_TRUE(Fresh.Report->PreviewOptions()->OutlineVisible);
    EXPECT_EQ(Fresh.Report->PreviewOptions()->OutlineWidth, 177);
    ASSERT_EQ(S->PictureCache()->Count(), R.Store()->PictureCache()->Count());
    for (int I = 1; I <= S->PictureCache()->Count(); ++I)
        EXPECT_EQ(S->PictureCache()->PictureBytes(I), R.Store()->PictureCache()->PictureBytes(I)) << I;
    EXPECT_EQ(S->GetAnchorPage("ANCHOR3"), 3);
    S->Outline->LevelRoot();
    EXPECT_EQ(S->Outline->Count(), 4);
    // Saving the loaded report again writes the same file.
    EXPECT_EQ(SaveBytes(S), File);
}

// The report's settings in a file are read as its properties are: each one the file holds is set, in
// any of the Boolean spellings the serializer reads, and one it lacks stays as the report has it.
TEST(PreviewPagesStore, ReportSettingsOfAFileSetOnlyWhatTheFileHolds) {
    StoreReport R;
    R.Build(1, 1);
    R.Report->SetDotMatrixReport(false);
    R.Report->PreviewOptions()->OutlineVisible = false;
    R.Report->PreviewOptions()->OutlineWidth = 150;
    R.Report->ReportOptions()->Name = "Written";
    const QString Text = QString::fromUtf8(SaveBytes(R.Store()));
    const QString Written = "<TvekReport DotMatrixReport=\"0\" PreviewOptions.OutlineVisible=\"0\" "
                            "PreviewOptions.OutlineWidth=\"150\" ReportOptions.Name=\"Written\"/>";
    ASSERT_TRUE(Text.contains(Written)) << Text.toStdString();

    const struct {
        const char* Element;
        bool DotMatrix, OutlineVisible;
        int OutlineWidth;
        const char* Name;
    } Cases[] = {
        {"<TvekReport/>", true, true, 333, "Shown"},
        {"<TvekReport DotMatrixReport=\"1\"/>", true, true, 333, "Shown"},
        {"<TvekReport DotMatrixReport=\"0\" PreviewOptions.OutlineWidth=\"90\"/>", false, true, 90, "Shown"},
        {"<TvekReport PreviewOptions.OutlineVisible=\"False\" ReportOptions.Name=\"\"/>", true, false, 333,
         ""},
        {"<TvekReport DotMatrixReport=\"False\" PreviewOptions.OutlineVisible=\"True\"/>", false, true, 333,
         "Shown"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Element);
        StoreReport Shown;
        Shown.Report->SetDotMatrixReport(true);
        Shown.Report->PreviewOptions()->OutlineVisible = true;
        Shown.Report->PreviewOptions()->OutlineWidth = 333;
        Shown.Report->ReportOptions()->Name = "Shown";
        LoadBytes(Shown.Store(), QString(Text).replace(Written, C.Element).toUtf8());
        EXPECT_EQ(Shown.Store()->Count(), 1);
        EXPECT_EQ(Shown.Report->DotMatrixReport(), C.DotMatrix);
        EXPECT_EQ(Shown.Report->PreviewOptions()->OutlineVisible, C.OutlineVisible);
        EXPECT_EQ(Shown.Report->PreviewOptions()->OutlineWidth, C.OutlineWidth);
        EXPECT_EQ(Shown.Report->ReportOptions()->Name, C.Name);
    }
}

TEST(PreviewPagesStore, PartialLoadingReadsLaterPagesOnDemand) {
    StoreReport R;
    R.Build(5, 2);
    const QStringList Expected = DumpAll(R.Store());
    auto* Stream = new TMemoryStream();
    std::unique_ptr<TMemoryStream> Owned(Stream);
    R.Store()->SaveToStream(Stream);
    Stream->SetPosition(0);

    StoreReport Fresh;
    TvekPreviewPages* S = Fresh.Store();
    S->LoadFromStream(Stream, true);
    Owned.reset(); // the store keeps what it needs
    TvekXMLItem* Pages = S->XMLDoc()->Root()->FindItem("previewpages");
    ASSERT_EQ(Pages->Count(), 5);
    EXPECT_TRUE(Pages->Items(1)->Loaded());
    EXPECT_FALSE(Pages->Items(2)->Loaded());
    EXPECT_EQ(DumpAll(S), Expected);
}

TEST(PreviewPagesStore, SwappedOutPagesRebuildAsThePagesKeptInMemory) {
    StoreReport InMemory;
    InMemory.Build(6, 5);
    const QStringList Expected = DumpAll(InMemory.Store());

    StoreReport Swapped;
    Swapped.Report->EngineOptions()->UseFileCache = true;
    Swapped.Report->EngineOptions()->MaxMemSize = 0;
    Swapped.Report->PreviewOptions()->PagesInCache = 0;
    Swapped.Build(6, 5);
    TvekPreviewPages* S = Swapped.Store();
    TvekXMLItem* Pages = S->XMLDoc()->Root()->FindItem("previewpages");
    // The first two pages and the last stay in memory; the others went to the temporary file.
    QList<bool> Loaded;
    for (int I = 0; I < Pages->Count(); ++I) Loaded << Pages->Items(I)->Loaded();
    EXPECT_EQ(Loaded, QList<bool>({true, true, false, false, false, true}));

    EXPECT_EQ(DumpAll(S), Expected);
    // With PagesInCache 0 the cache still keeps one page, and evicted pages leave memory again.
    EXPECT_EQ(S->PageCacheCount(), 1);
    EXPECT_FALSE(Pages->Items(3)->Loaded());
    EXPECT_EQ(SaveBytes(S), SaveBytes(InMemory.Store()));
}

// A page on the temporary file is read straight into its objects; read into memory first it must give
// the same page, and damage to the file the same error.
TEST(PreviewPagesStore, PagesReadFromTheTemporaryFileAsFromMemoryDamagedOrNot) {
    const vek_test::TOwnTempFolder Temp;
    ASSERT_TRUE(Temp.IsValid());

    // A page is kept packed and deflated; damage to XML text is tried on the page kept as XML (as what
    // packing cannot keep is), damage to the packed form on the record kept plain, damage to the
    // deflated form on the stored record: at an offset into it, a number of so many bytes.
    const struct {
        const char* What;
        QString From, To;
        int At = 0;
        quint32 Value = 0;
        int Size = 0;
        bool Deflated = false;
    } Cases[] = {
        {"whole", {}, {}},
        {"whole, as XML", "<", "<"},
        {"end tag of another element", "</page0>", "</page9>"},
        {"empty tag", "<b1 ", "<><b1 "},
        {"'<' inside a tag", "<b1 ", "<b1 <"},
        {"unknown object", "<b1 ", "<zz9 "},
        {"attribute out of range", "<b1 t=\"", "<b1 w=\"-1e999\" t=\""},
        {"packed: more elements than there are", {}, {}, 4, 100000, 4},
        {"packed: longer than the file", {}, {}, 8, 100000000, 4},
        {"packed: the first element too deep", {}, {}, 16, 1, 2},
        {"packed: a name not met before", {}, {}, 18, 7, 2},
        {"packed: a text beyond the record", {}, {}, 20, 0x7FFFFFFF, 4},
        {"deflated: longer than the file", {}, {}, 8, 100000000, 4, true},
        {"deflated: damaged deflate data", {}, {}, 22, 0xFF, 1, true},
        {"deflated: unpacks to more than it holds", {}, {}, 16, 0x7FFFFFFF, 4, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        StoreReport Swapped;
        Swapped.Report->EngineOptions()->UseFileCache = true;
        Swapped.Report->EngineOptions()->MaxMemSize = 0;
        // Deflated from the start, as a long report's later pages are.
        Swapped.Store()->XMLDoc()->SetSwapDeflatedFrom(0);
        Swapped.Build(6, 5);
        TvekPreviewPages* S = Swapped.Store();
        TvekXMLItem* Page3 = S->XMLDoc()->Root()->FindItem("previewpages")->Items(3);
        ASSERT_FALSE(Page3->Loaded());
        const QStringList Files = QDir(Temp.Path()).entryList({"vek_*"}, QDir::Files);
        ASSERT_EQ(Files.size(), 1);
        QFile File(QDir(Temp.Path()).filePath(Files[0]));
        ASSERT_TRUE(File.open(QIODevice::ReadOnly));
        QByteArray Bytes = File.readAll();
        File.close();
        ASSERT_TRUE(Bytes.mid(Page3->Offset(), 4) == QByteArray("\x01VKZ"));
        if (C.Size > 0 && !C.Deflated) {
            // Page 3 as a plain record at the file's end.
            TvekXMLItem Copy;
            ASSERT_TRUE(S->XMLDoc()->ReadStoredItem(Page3, &Copy));
            QByteArray Record;
            ASSERT_TRUE(TvekXMLPacked::Pack(&Copy, {}, Record));
            Page3->SetOffset(Bytes.size());
            Bytes += Record;
        }
        if (C.Size > 0) {
            for (int I = 0; I < C.Size; ++I)
                Bytes[Page3->Offset() + C.At + I] = char((C.Value >> (8 * I)) & 0xFF);
        } else if (!C.From.isEmpty()) {
            // Page 3 as XML at the file's end, damaged there.
            TvekXMLItem Copy;
            ASSERT_TRUE(S->XMLDoc()->ReadStoredItem(Page3, &Copy));
            TMemoryStream Xml;
            TvekXMLWriter(&Xml).WriteRootItem(&Copy);
            QString Text = QString::fromUtf8(Xml.Bytes());
            const qsizetype At = Text.indexOf(C.From);
            ASSERT_GE(At, 0);
            Text.replace(At, C.From.size(), C.To);
            Page3->SetOffset(Bytes.size());
            Bytes += Text.toUtf8();
        }
        ASSERT_TRUE(File.open(QIODevice::ReadWrite));
        File.write(Bytes);
        File.close();
        const auto Outcome = [&] {
            QStringList Errors;
            try {
                const TvekPageRef Page = S->RebuildApart(3, Errors);
                return Dump(Page.get()) + "\n" + Errors.join('\n');
            } catch (const Exception& E) {
                return "raised " + E.Message();
            }
        };
        const QString Streamed = Outcome();
        QString Loaded;
        try {
            S->XMLDoc()->LoadItem(Page3);
            Loaded = Outcome();
        } catch (const Exception& E) {
            Loaded = "raised " + E.Message();
        }
        EXPECT_EQ(Streamed, Loaded);
        if (C.Size > 0) EXPECT_EQ(Streamed, "raised Invalid file format");
        if (QString(C.What).startsWith("whole")) {
            EXPECT_FALSE(Streamed.startsWith("raised"));
            EXPECT_TRUE(Streamed.contains("Row 17"));
        }
    }
}

TEST(PreviewPagesStore, DamagedFilesRaiseAndLeaveTheShownPages) {
    StoreReport R;
    R.Build(3, 2);
    const QByteArray Good = SaveBytes(R.Store());
    const QString GoodText = QString::fromUtf8(Good);

    StoreReport Shown;
    Shown.Build(2, 1);
    TvekPreviewPages* S = Shown.Store();
    const QStringList Before = DumpAll(S);

    const struct {
        const char* What;
        QByteArray Bytes;
    } Cases[] = {
        {"truncated", Good.left(Good.size() * 2 / 3)},
        {"no prepared report",
         QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><report/>")},
        {"source page out of range", QString(GoodText).replace("<page0>", "<page3>").toUtf8()},
        {"source page not a number", QString(GoodText).replace("<page0>", "<pagex>").toUtf8()},
        {"bad hex", QString(GoodText).replace(QRegularExpression("stream=\"89"), "stream=\"8Z").toUtf8()},
        {"outline page out of range", QString(GoodText).replace("page=\"2\" top", "page=\"9\" top").toUtf8()},
        {"unknown object", QString(GoodText).replace(QRegularExpression("<b2 t="), "<zz2 t=").toUtf8()},
        {"dictionary page out of range",
         QString(GoodText).replace("name=\"Page0.", "name=\"Page5.").toUtf8()},
    };
    // Each damage lies on the first pages too, or outside the pages: a partial load finds it as well.
    for (const auto& C : Cases)
        for (const bool Partial : {false, true}) {
            SCOPED_TRACE(C.What + std::string(Partial ? ", partial" : ""));
            ASSERT_NE(C.Bytes, Good);
            QString Message;
            try {
                LoadBytes(S, C.Bytes, Partial);
            } catch (const Exception& E) {
                Message = E.Message();
            }
            EXPECT_FALSE(Message.isEmpty());
            EXPECT_EQ(DumpAll(S), Before);
        }
    // The good file still loads afterwards.
    LoadBytes(S, Good);
    EXPECT_EQ(S->Count(), 3);
}

// What a page read back does not get (a picture that does not decode, a position out of bounds) the
// report hears of, in the order the reading met it.
TEST(PreviewPagesStore, WhatARebuiltPageLacksReachesTheReport) {
    StoreReport R;
    R.Build(2, 2);
    QString Text = QString::fromUtf8(SaveBytes(R.Store()));
    ASSERT_TRUE(Text.contains(QRegularExpression("stream=\"89")));
    Text.replace(QRegularExpression("stream=\"89[0-9A-F]*\""), "stream=\"0102\"");
    ASSERT_TRUE(Text.contains(" t=\"64\""));
    Text.replace(" t=\"64\"", " t=\"1e300\"");

    StoreReport Shown;
    TvekPreviewPages* S = Shown.Store();
    LoadBytes(S, Text.toUtf8());
    ASSERT_EQ(S->Count(), 2);
    TStrings* Errors = Shown.Report->Errors();
    Errors->Clear();
    ASSERT_NE(S->GetPage(0), nullptr);
    ASSERT_EQ(Errors->Count(), 2) << Errors->Text().toStdString();
    EXPECT_TRUE(Errors->Strings(0).startsWith("Picture1: ")) << Errors->Text().toStdString();
    EXPECT_TRUE(Errors->Strings(1).contains("1e+300")) << Errors->Text().toStdString();
    // The other page, with the same faults, adds no second line for them.
    const QString Told = Errors->Text();
    EXPECT_NE(S->GetPage(1), nullptr);
    EXPECT_EQ(Errors->Text(), Told);
}

TEST(PreviewPagesStore, FilesOnDisk) {
    StoreReport R;
    R.Build(2, 2);
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("built.vkp");
    R.Store()->SaveToFile(Name);
    EXPECT_FALSE(QFile::exists(Name + ".tmp"));

    StoreReport Fresh;
    TvekPreviewPages* S = Fresh.Store();
    Fresh.Build(1, 1);
    EXPECT_FALSE(S->LoadFromFile(Dir.filePath("missing.vkp")));
    EXPECT_EQ(S->Count(), 1);
    EXPECT_THROW(S->LoadFromFile(Dir.filePath("missing.vkp"), true), EFOpenError);
    EXPECT_EQ(S->Count(), 1);
    EXPECT_TRUE(S->LoadFromFile(Name));
    EXPECT_EQ(DumpAll(S), DumpAll(R.Store()));

    // An empty store saves the nodes and loads back empty.
    StoreReport Empty;
    Empty.Store()->Clear();
    const QString Text = QString::fromUtf8(SaveBytes(Empty.Store()));
    for (const char* Node :
         {"<previewpages/>", "<sourcepages/>", "<dictionary/>", "<picturecache/>", "<report>"})
        EXPECT_TRUE(Text.contains(Node)) << Node;
    LoadBytes(S, Text.toUtf8());
    EXPECT_EQ(S->Count(), 0);
    EXPECT_EQ(S->GetPage(0), nullptr);
}

TEST(PreviewPagesStore, AddingDeletingAndModifyingPages) {
    StoreReport R;
    R.Build(2, 1);
    TvekPreviewPages* S = R.Store();

    // Writing over an existing page adds nothing; apAdd appends and makes the new page current.
    S->CurPage = -1;
    S->AddPage(R.Page);
    EXPECT_EQ(S->Count(), 2);
    EXPECT_EQ(S->CurPage, 0);
    S->AddPageAction = apAdd;
    S->AddPage(R.Page);
    EXPECT_EQ(S->Count(), 3);
    EXPECT_EQ(S->CurPage, 2);
    EXPECT_EQ(S->AddPageAction, apWriteOver);

    S->AddEmptyPage(1);
    EXPECT_EQ(S->Count(), 4);
    EXPECT_EQ(S->GetPage(1)->AllObjects().size(), 0u);
    S->DeletePage(1);
    EXPECT_EQ(S->Count(), 3);

    // A page stored whole rebuilds without its source and with class-named objects; a reference held
    // across the change stays usable.
    TvekPageRef Held = S->GetPageRef(0);
    const QString HeldDump = Dump(Held.get());
    auto* Extra = new TvekMemoView(Held.get());
    Extra->SetName("Extra");
    Extra->SetText("added in the preview");
    S->ModifyPage(0, Held.get());
    S->ClearPageCache();
    TvekXMLItem* Item = S->XMLDoc()->Root()->FindItem("previewpages")->Items(0);
    EXPECT_EQ(Item->Name(), "TvekReportPage");
    EXPECT_EQ(Item->Items(0)->Name(), "TvekPageHeader");
    EXPECT_NE(HeldDump, Dump(Held.get()));
    EXPECT_EQ(Dump(S->GetPage(0)), Dump(Held.get()));
    S->Clear();
    EXPECT_EQ(Held->FindObject("Extra"), Extra);

    // The only page is never deleted; an empty store inserts nothing.
    R.Build(1, 1);
    S->DeletePage(0);
    EXPECT_EQ(S->Count(), 1);
    S->Clear();
    S->AddEmptyPage(0);
    EXPECT_EQ(S->Count(), 0);
    EXPECT_EQ(S->CurPage, -1);
}

TEST(PreviewPagesStore, CutAndPasteMoveKeptBandsToTheNextPage) {
    StoreReport R;
    R.Build(1, 4, false); // as the engine does, within the build
    TvekPreviewPages* S = R.Store();
    S->CurPage = 0;
    EXPECT_EQ(S->GetCurPosition(), 5);
    EXPECT_DOUBLE_EQ(S->GetLastY(), 40 + 24 * 3 + 24);
    S->CutObjects(3); // the last two rows
    EXPECT_EQ(S->GetCurPosition(), 3);
    EXPECT_DOUBLE_EQ(S->GetLastY(), 40 + 24 * 1 + 24);
    S->AddPageAction = apAdd;
    S->AddPage(R.Page);
    S->PasteObjects(0, 100);
    EXPECT_EQ(S->XMLDoc()->Root()->Find("cutted"), -1);
    TvekXMLItem* Page = S->CurXMLPage();
    ASSERT_EQ(Page->Count(), 2);
    EXPECT_EQ(Page->Items(0)->Prop("t"), "100");
    EXPECT_EQ(Page->Items(1)->Prop("t"), "124");
    EXPECT_DOUBLE_EQ(S->GetLastY(), 148);
    EXPECT_TRUE(S->BandExists(R.Band));
    EXPECT_FALSE(S->BandExists(R.Header));
    // Column positions: a band counts only within 0.001 of its left.
    EXPECT_DOUBLE_EQ(S->GetLastY(0.0009), 148);
    EXPECT_DOUBLE_EQ(S->GetLastY(0.001), 0);

    // Items without a position land at the point given.
    TvekXMLItem* Loose = Page->Add("TvekMemoView");
    S->CutObjects(2);
    ASSERT_EQ(Loose->Parent()->Name(), "cutted");
    S->PasteObjects(7.5, 9);
    EXPECT_EQ(Loose->Prop("l"), "7.5");
    EXPECT_EQ(Loose->Prop("t"), "9");
}

TEST(PreviewPagesStore, FirstPassPagesAreDropped) {
    StoreReport R;
    R.Build(1, 2);
    TvekPreviewPages* S = R.Store();
    S->BeginPass();
    S->AddObject(R.Band);
    S->AddPageAction = apAdd;
    S->AddPage(R.Page);
    S->AddObject(R.Band);
    S->Outline->LevelRoot();
    S->Outline->AddItem("first pass", 0);
    S->ClearFirstPassPages();
    EXPECT_EQ(S->Count(), 1);
    EXPECT_EQ(S->CurPage, 0);
    EXPECT_EQ(S->GetCurPosition(), 3);
    S->Outline->LevelRoot();
    EXPECT_EQ(S->Outline->Count(), 1);
}

TEST(PreviewPagesStore, AddFromAppendsAnotherReportsPagesWithAnchorsAndOutline) {
    StoreReport A;
    A.Build(2, 1);
    StoreReport B;
    B.Build(3, 2);
    const QStringList Expected = DumpAll(A.Store()) + DumpAll(B.Store());
    TvekPreviewPages* S = A.Store();
    S->AddFrom(B.Report.get());
    ASSERT_EQ(S->Count(), 5);
    EXPECT_EQ(DumpAll(S), Expected);
    TvekXMLItem* Pages = S->XMLDoc()->Root()->FindItem("previewpages");
    EXPECT_EQ(Pages->Items(2)->Name(), "TvekReportPage");
    EXPECT_EQ(Pages->Items(1)->Name(), "page0");
    // The other report's anchors and bookmarks point at their pages here.
    EXPECT_EQ(S->GetAnchorPage("anchor3"), 5);
    S->Outline->LevelRoot();
    ASSERT_EQ(S->Outline->Count(), 5);
    QString Text;
    int Page = -1, Top = -1;
    S->Outline->GetItem(4, Text, Page, Top);
    EXPECT_EQ(Text, "Page 3");
    EXPECT_EQ(Page, 4);
    // A build that goes on appends after them.
    EXPECT_EQ(S->CurPage, 4);
    EXPECT_EQ(B.Store()->CurPage, -1);
}

// More copies on a page than the store remembers names of, each object rebuilt from its own copy, in
// the built store and in one loaded from its file.
TEST(PreviewPagesStore, ManyCopiesOnAPageRebuildEachFromItsOwn) {
    StoreReport R;
    constexpr int Memos = 40, Rows = 3;
    std::vector<TvekMemoView*> Row;
    for (int I = 0; I < Memos; ++I) {
        auto* M = new TvekMemoView(R.Band);
        M->SetName(QString("Cell%1").arg(I));
        M->SetBounds(I * 10, 1, 9 + I % 3, 20);
        M->SetText(QString("design %1").arg(I));
        Row.push_back(M);
    }
    TvekPreviewPages* S = R.Store();
    S->Clear();
    S->Initialize();
    S->BeginPass();
    S->AddSourcePage(R.Page);
    for (int P = 0; P < 2; ++P) {
        S->AddPage(R.Page);
        for (int N = 0; N < Rows; ++N) {
            R.Band->SetTop(40 + 24 * N);
            for (int I = 0; I < Memos; ++I)
                if ((I + N + P) % 4 != 0)
                    Row[size_t(I)]->SetText(QString("cell %1 row %2 page %3").arg(I).arg(N).arg(P));
            S->AddObject(R.Band);
        }
    }
    S->Finish();
    StoreReport Loaded;
    LoadBytes(Loaded.Store(), SaveBytes(S));
    for (TvekPreviewPages* Store : {S, Loaded.Store()})
        for (int P = 0; P < 2; ++P) {
            TvekReportPage* Page = Store->GetPage(P);
            int Found = 0;
            for (TvekComponent* Obj : Page->AllObjects()) {
                auto* M = dynamic_cast<TvekMemoView*>(Obj);
                if (M == nullptr || !M->Name().startsWith("Cell")) continue;
                const int I = M->Name().mid(4).toInt();
                const int N = int(std::lround((M->Parent()->Top() - 40) / 24));
                SCOPED_TRACE(QString("%1 row %2 page %3").arg(M->Name()).arg(N).arg(P).toStdString());
                // A cell left as it was keeps the text of the row before (the design text on the first).
                int Last = N;
                while (Last >= 0 && (I + Last + P) % 4 == 0) --Last;
                const QString Text = Last >= 0 ? QString("cell %1 row %2 page %3").arg(I).arg(Last).arg(P)
                                     : P > 0
                                         ? QString("cell %1 row %2 page %3").arg(I).arg(Rows - 1).arg(P - 1)
                                         : QString("design %1").arg(I);
                EXPECT_EQ(M->Text(), Text + "\r\n");
                EXPECT_EQ(M->Left(), I * 10);
                EXPECT_EQ(M->Width(), 9 + I % 3);
                ++Found;
            }
            EXPECT_EQ(Found, Memos * Rows);
        }
}

TEST(PreviewPagesStore, EndlessPagesTakeTheirBuiltSize) {
    StoreReport R;
    R.Build(1, 1, false);
    TvekPreviewPages* S = R.Store();
    // A page rebuilt before the change takes the new size when rebuilt again.
    EXPECT_NE(S->GetPage(0)->PaperSize(), vekCustomPaperSize);
    S->UpdatePageDimensions(R.Page, 500, 2000);
    EXPECT_EQ(S->GetPageSize(0), QPoint(500, 2000));
    EXPECT_EQ(S->GetPage(0)->PaperSize(), vekCustomPaperSize);
    EXPECT_NEAR(S->GetPage(0)->Height(), 2000, 0.01);
    StoreReport Fresh;
    LoadBytes(Fresh.Store(), SaveBytes(S));
    EXPECT_EQ(Fresh.Store()->GetPageSize(0), QPoint(500, 2000));
}

} // namespace previewpages_test

namespace previewpages_test {

// Every rebuild of every page of a copy takes the copy's page properties, as Assign would give them.
TEST(PreviewPagesStore, PagesRebuiltFromACopyTakeItsPageProperties) {
    StoreReport R;
    R.Page->SetLeftMargin(25);
    R.Page->SetTopMargin(7);
    R.Page->Font()->SetName("Courier New");
    R.Build(3, 2);
    TvekPreviewPages* S = R.Store();
    const auto Text = [](TvekReportPage* Page) {
        TMemoryStream Stream;
        Page->SaveToStream(&Stream, false, true);
        return Stream.Bytes();
    };
    TvekReportPage Expected(nullptr);
    Expected.Assign(R.Page);
    for (int Round = 0; Round < 2; ++Round)
        for (int I = 0; I < S->Count(); ++I) {
            SCOPED_TRACE(I);
            TvekReportPage* Page = S->GetPage(I);
            EXPECT_EQ(Page->LeftMargin(), 25);
            EXPECT_EQ(Page->TopMargin(), 7);
            EXPECT_EQ(Page->Font()->Name(), "Courier New");
            EXPECT_EQ(Page->Name(), "Page1");
            EXPECT_EQ(Text(Page), Text(&Expected));
            S->ClearPageCache();
        }
}

} // namespace previewpages_test
