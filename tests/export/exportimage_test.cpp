// The page image exports: picture sizes at a resolution, cropping, objects that do not print, file
// names, one tall picture, and every format through the command decoded with QImageReader.

#include "core/objects/vekMemoView.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "export/vekExportImage.h"
#include "export/vekExportLibrary.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OnModal.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>

using namespace vekora;

namespace {

// The compression tag (259) of a TIFF file's first image directory, read as the format lays it out;
// -1 when the file is no TIFF or the tag is missing.
int TiffCompression(const QString& FileName) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) return -1;
    const QByteArray B = File.readAll();
    if (B.size() < 8 || (B.left(2) != "II" && B.left(2) != "MM")) return -1;
    const bool Little = B[0] == 'I';
    const auto U = [&](qsizetype At, int Bytes) -> quint32 {
        if (At < 0 || At + Bytes > B.size()) return 0;
        quint32 V = 0;
        for (int I = 0; I < Bytes; ++I) {
            const quint32 Byte = quint8(B[At + (Little ? Bytes - 1 - I : I)]);
            V = V << 8 | Byte;
        }
        return V;
    };
    const qsizetype Dir = U(4, 4);
    const int Count = int(U(Dir, 2));
    for (int I = 0; I < Count; ++I) {
        const qsizetype Entry = Dir + 2 + qsizetype(I) * 12;
        if (U(Entry, 2) == 259) return int(U(Entry + 8, 2));
    }
    return -1;
}

const QString ImageRowsTemplate = QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3");

// A page of 400 x 300 units with one red box at (10, 20), 30 x 40.
struct TPage {
    TPage() : Page(nullptr), Box(nullptr) {
        Page.SetBounds(0, 0, 400, 300);
        Box.SetBounds(10, 20, 30, 40);
        Box.SetColor(TAlphaColor(0xFFFF0000u));
    }
    TvekMemoView Page;
    TvekMemoView Box;
};

template <class T> std::unique_ptr<T> MakeFilter() {
    vekRegisterExportLibrary();
    return std::unique_ptr<T>(TvekCustomExportFilter::CreateNoRegister<T>());
}

// Runs the filter over Pages copies of the page; the first picture written into the stream.
QImage ExportToStream(TvekCustomImageExport& Filter, TPage& P, int Pages = 1) {
    TMemoryStream Out;
    Filter.Stream = &Out;
    EXPECT_TRUE(Filter.Start());
    for (int I = 0; I < Pages; ++I) {
        Filter.StartPage(&P.Page, I);
        Filter.ExportObject(&P.Box);
        Filter.FinishPage(&P.Page, I);
    }
    Filter.Finish();
    Filter.Stream = nullptr;
    QBuffer Buffer;
    Buffer.setData(Out.Bytes());
    Buffer.open(QIODevice::ReadOnly);
    return QImageReader(&Buffer).read();
}

QStringList Files(const QTemporaryDir& Dir) {
    return QDir(Dir.path()).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(ImageExport, ResolutionScalesThePicture) {
    for (const int Dpi : {96, 192}) {
        auto Filter = MakeFilter<TvekPNGExport>();
        Filter->Resolution = Dpi;
        TPage P;
        const QImage Image = ExportToStream(*Filter, P);
        EXPECT_EQ(Image.size(), QSize(400, 300) * (Dpi / 96)) << Dpi;
        EXPECT_EQ(Image.pixelColor(Dpi / 96 * 20, Dpi / 96 * 40), QColor(Qt::red)) << Dpi;
        EXPECT_EQ(Image.pixelColor(Dpi / 96 * 200, Dpi / 96 * 200), QColor(Qt::white)) << Dpi;
    }
}

// The resolution chosen is the one the file records, as file(1) reads it back.
TEST(ImageExport, FilesRecordTheResolutionTheyWereDrawnAt) {
    const struct {
        const char* Format;
        int Dpi;
        const char* Recorded;
    } Cases[] = {{"jpg", 150, "density 150x150"},
                 {"jpg", 300, "density 300x300"},
                 {"bmp", 72, "resolution 2835 x 2835 px/m"},
                 {"bmp", 150, "resolution 5906 x 5906 px/m"}};
    for (const auto& C : Cases) {
        QTemporaryDir Dir;
        std::unique_ptr<TvekCustomImageExport> Filter;
        if (QByteArray(C.Format) == "jpg")
            Filter = MakeFilter<TvekJPEGExport>();
        else
            Filter = MakeFilter<TvekBMPExport>();
        Filter->Resolution = C.Dpi;
        Filter->FileName = Dir.filePath(QStringLiteral("page.") + QLatin1String(C.Format));
        TPage P;
        ASSERT_TRUE(Filter->Start());
        Filter->StartPage(&P.Page, 0);
        Filter->ExportObject(&P.Box);
        Filter->FinishPage(&P.Page, 0);
        Filter->Finish();
        const QStringList Written = Files(Dir);
        ASSERT_EQ(Written.size(), 1) << C.Format;
        QProcess Tool;
        Tool.start(QStringLiteral("file"), {QStringLiteral("-b"), Dir.filePath(Written[0])});
        ASSERT_TRUE(Tool.waitForFinished(30000));
        const QString Said = QString::fromUtf8(Tool.readAllStandardOutput());
        EXPECT_TRUE(Said.contains(QLatin1String(C.Recorded)))
            << C.Format << " " << C.Dpi << ": " << Said.toStdString();
    }
}

TEST(ImageExport, CroppingKeepsWhatTheObjectsCover) {
    auto Filter = MakeFilter<TvekBMPExport>();
    Filter->CropImages = true;
    TPage P;
    EXPECT_EQ(ExportToStream(*Filter, P).size(), QSize(31, 41));

    // Without a drawn object the page stays whole.
    P.Box.SetPrintable(false);
    auto Empty = MakeFilter<TvekBMPExport>();
    Empty->CropImages = true;
    const QImage Whole = ExportToStream(*Empty, P);
    EXPECT_EQ(Whole.size(), QSize(400, 300));
    // An object that does not print is not drawn either.
    EXPECT_EQ(Whole.pixelColor(20, 40), QColor(Qt::white));
    auto All = MakeFilter<TvekBMPExport>();
    All->ExportNotPrintable = true;
    EXPECT_EQ(ExportToStream(*All, P).pixelColor(20, 40), QColor(Qt::red));
}

TEST(ImageExport, FileNamesCountTheExportedPages) {
    QTemporaryDir Dir;
    TPage P;
    auto Separate = MakeFilter<TvekJPEGExport>();
    Separate->FileName = Dir.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(Separate->Start());
    for (int Index : {2, 3, 4}) {
        Separate->StartPage(&P.Page, Index);
        Separate->FinishPage(&P.Page, Index);
    }
    Separate->Finish();
    EXPECT_EQ(Files(Dir), QStringList({"a.1.jpeg", "a.2.jpeg", "a.3.jpeg"}));

    auto Single = MakeFilter<TvekJPEGExport>();
    Single->SeparateFiles = false;
    Single->FileName = Dir.filePath(QStringLiteral("b.jpg"));
    ASSERT_TRUE(Single->Start());
    Single->StartPage(&P.Page, 0);
    Single->FinishPage(&P.Page, 0);
    Single->Finish();
    EXPECT_TRUE(Files(Dir).contains(QStringLiteral("b.jpeg")));
    EXPECT_FALSE(MakeFilter<TvekGIFExport>()->Start()); // nothing to write to
}

TEST(ImageExport, EachFormatsTextsAndExtensions) {
    vekRegisterExportLibrary();
    const struct {
        std::unique_ptr<TvekCustomImageExport> Filter;
        QString Description, Mask, DefaultExt;
    } Cases[] = {
        {MakeFilter<TvekBMPExport>(), TvekBMPExport::GetDescription(), "BMP image (*.bmp)|*.bmp", ".bmp"},
        {MakeFilter<TvekTIFFExport>(), TvekTIFFExport::GetDescription(), "Tiff image (*.tif)|*.tif", ".tif"},
        {MakeFilter<TvekJPEGExport>(), TvekJPEGExport::GetDescription(), "Jpeg image (*.jpg)|*.jpg", ".jpg"},
        {MakeFilter<TvekGIFExport>(), TvekGIFExport::GetDescription(), "Gif file (*.gif)|*.gif", ".gif"},
        // The PNG filter has texts of its own, as the others do: a key shown in a menu or a save
        // dialog's filter (which then lists every file) would be no name at all.
        {MakeFilter<TvekPNGExport>(), TvekPNGExport::GetDescription(), "PNG image (*.png)|*.png", ".png"},
    };
    const QStringList Descriptions = {"BMP image", "TIFF image", "JPEG image", "Gif image", "PNG image"};
    for (int I = 0; I < 5; ++I) {
        const auto& C = Cases[I];
        SCOPED_TRACE(Descriptions[I].toStdString());
        EXPECT_EQ(C.Description, Descriptions[I]);
        EXPECT_EQ(C.Filter->FilterDescription(), Descriptions[I]);
        EXPECT_EQ(C.Filter->FilterDesc, C.Mask);
        EXPECT_EQ(C.Filter->DefaultExt, C.DefaultExt);
    }
}

// One picture for the whole export is cut off at 30000 pixels: a page of 10 x 40000 units gives a
// picture 30000 high, and a box below that line is not in it.
TEST(ImageExport, CombinedPictureStopsAt30000Pixels) {
    auto Filter = MakeFilter<TvekPNGExport>();
    Filter->SeparateFiles = false;
    TPage P;
    P.Page.SetBounds(0, 0, 10, 40000);
    P.Box.SetBounds(0, 29990, 10, 5);
    const QImage Image = ExportToStream(*Filter, P);
    ASSERT_EQ(Image.size(), QSize(10, 30000));
    EXPECT_EQ(Image.pixelColor(5, 29992), QColor(Qt::red));
}

// A slave export writes one combined picture, named after the report, into the temporary folder.
TEST(ImageExport, SlaveExportWritesOnePictureIntoTheTemporaryFolder) {
    QTemporaryDir Temp;
    const QByteArray OldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(Temp.path()));
    TvekReport Report(nullptr);
    Report.SetFileName(QStringLiteral("/nowhere/sales.vk3"));
    auto Filter = MakeFilter<TvekGIFExport>();
    Filter->Report = &Report;
    Filter->SlaveExport = true;
    TPage P;
    ASSERT_TRUE(Filter->Start());
    EXPECT_FALSE(Filter->SeparateFiles);
    EXPECT_EQ(Filter->FileName, QDir(Temp.path()).filePath(QStringLiteral("sales.gif")));
    for (int I = 0; I < 2; ++I) {
        Filter->StartPage(&P.Page, I);
        Filter->ExportObject(&P.Box);
        Filter->FinishPage(&P.Page, I);
    }
    Filter->Finish();
    if (OldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", OldTemp);
    EXPECT_EQ(Files(Temp), QStringList({"sales.gif"}));
    // No prepared pages: the picture is the page's size.
    EXPECT_EQ(QImage(QDir(Temp.path()).filePath(QStringLiteral("sales.gif"))).size(), QSize(400, 300));
}

TEST(ImageExport, OversizedPageIsAClearError) {
    auto Filter = MakeFilter<TvekPNGExport>();
    Filter->Resolution = 96 * 100;
    TPage P;
    TMemoryStream Out;
    Filter->Stream = &Out;
    ASSERT_TRUE(Filter->Start());
    EXPECT_THROW(Filter->StartPage(&P.Page, 0), Exception);
    Filter->Stream = nullptr;
}

TEST(ImageExport, EveryFormatThroughTheCommand) {
    QTemporaryDir Dir;
    const struct {
        const char* Format;
        const char* Written;
        const char* Decoder;
    } Cases[] = {{"bmp", "rows.%1.bmp", "bmp"},
                 {"tif", "rows.%1.tif", "tiff"},
                 {"jpeg", "rows.%1.jpeg", "jpeg"},
                 {"gif", "rows.%1.gif", "gif"},
                 {"png", "rows.%1.png", "png"}};
    for (const auto& Case : Cases) {
        const vek_test::TVekoraRun R =
            vek_test::RunVekora({"export", ImageRowsTemplate, "--format", Case.Format, "--pages", "2-3", "-o",
                                 Dir.filePath(QStringLiteral("rows.x"))});
        ASSERT_EQ(R.Code, 0) << Case.Format << R.Err.toStdString();
        // The command names the pictures by their pages' numbers, as `vekora render` does.
        for (int Page = 2; Page <= 3; ++Page) {
            QImageReader Reader(Dir.filePath(QString::fromLatin1(Case.Written).arg(Page)));
            EXPECT_EQ(Reader.format(), QByteArray(Case.Decoder)) << Case.Format;
            const QImage Image = Reader.read();
            EXPECT_EQ(Image.size(), QSize(378, 227)) << Case.Format << " " << Page;
            // The red box of the template at its 5 mm margins.
            const QColor C = Image.pixelColor(28, 28);
            EXPECT_TRUE(C.red() > 200 && C.green() < 60 && C.blue() < 60) << Case.Format;
        }
    }
    // A TIFF page is compressed the way every reader takes: the file's first directory says LZW (5).
    EXPECT_EQ(TiffCompression(Dir.filePath(QStringLiteral("rows.2.tif"))), 5);
    const vek_test::TVekoraRun Listed = vek_test::RunVekora({"export", "--list"});
    EXPECT_TRUE(Listed.Out.contains(QStringLiteral("\njpeg\tJPEG image\ngif\tGif image\npng\tPNG image\n")))
        << Listed.Out.toStdString();
}

TEST(ImageExport, CombinedPictureHasRoomForEveryPage) {
    QTemporaryDir Dir;
    const QString Prepared = Dir.filePath(QStringLiteral("rows.vkp"));
    ASSERT_EQ(vek_test::RunVekora({"build", ImageRowsTemplate, "-o", Prepared}).Code, 0);
    vekRegisterEngineServices();
    TvekReport Report(nullptr);
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.PreviewPages()->LoadFromFile(Prepared, true);
    ASSERT_EQ(Report.PreviewPages()->Count(), 4);
    auto Filter = MakeFilter<TvekPNGExport>();
    Filter->SeparateFiles = false;
    Filter->ShowDialog = false;
    Filter->PageNumbers = QStringLiteral("2-3");
    TMemoryStream Out;
    Filter->Stream = &Out;
    ASSERT_TRUE(Report.PreviewPages()->Export(Filter.get()));
    Filter->Stream = nullptr;
    const QImage Image = QImage::fromData(Out.Bytes());
    // All four pages are counted, though two are drawn: they fill the top half.
    ASSERT_EQ(Image.size(), QSize(378, 4 * 227));
    for (const int Top : {0, 227}) {
        const QColor C = Image.pixelColor(28, Top + 28);
        EXPECT_TRUE(C.red() > 200 && C.green() < 60 && C.blue() < 60) << Top;
    }
    EXPECT_EQ(Image.pixelColor(28, 2 * 227 + 28), QColor(Qt::white));
    EXPECT_EQ(Image.pixelColor(28, 3 * 227 + 28), QColor(Qt::white));
}

// A disk that fills up while the pictures are written: one message for the export, naming the file
// the user chose (not the hidden names the pictures are staged under), and nothing left behind.
TEST(ImageExport, AFullDiskIsOneMessageNamingTheChosenFile) {
    for (const char* Format : {"tif", "jpeg", "gif", "png", "bmp"}) {
        SCOPED_TRACE(Format);
        QTemporaryDir Dir;
        TvekReport Report;
        Report.EngineOptions()->NewSilentMode = simSilent;
        std::unique_ptr<TvekCustomImageExport> Filter;
        const QByteArray F(Format);
        if (F == "tif") Filter = MakeFilter<TvekTIFFExport>();
        if (F == "jpeg") Filter = MakeFilter<TvekJPEGExport>();
        if (F == "gif") Filter = MakeFilter<TvekGIFExport>();
        if (F == "png") Filter = MakeFilter<TvekPNGExport>();
        if (F == "bmp") Filter = MakeFilter<TvekBMPExport>();
        Filter->Report = &Report;
        const QString Chosen = Dir.filePath(QStringLiteral("out.") + QLatin1String(Format));
        Filter->FileName = Chosen;
        TPage P;
        QStringList Raised;
        {
            // Every write of more than a few bytes fails, as on a full disk.
            TFileSizeLimit Full(64);
            ASSERT_TRUE(Filter->Start());
            try {
                for (int I = 0; I < 4; ++I) {
                    Filter->StartPage(&P.Page, I);
                    Filter->ExportObject(&P.Box);
                    Filter->FinishPage(&P.Page, I);
                }
            } catch (const Exception& E) {
                // BMP and PNG hand the failure to the export driver, which ends the export with it.
                Raised << E.Message();
                Filter->Failed = true;
            }
            Filter->Finish();
        }
        const QStringList Said = Raised + Report.Errors()->Text().split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(Said.size(), 1) << Said.join(u'\n').toStdString();
        EXPECT_TRUE(Said[0].contains(u'"' + Chosen + u'"')) << Said[0].toStdString();
        EXPECT_TRUE(Said[0].contains(QStringLiteral("File too large"))) << Said[0].toStdString();
        EXPECT_FALSE(Said[0].contains(QStringLiteral("vektmp"))) << Said[0].toStdString();
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// The options dialog, shown also with a stream set: the quality field is for JPEG only, "Separate files"
// sits in the page range and is gone for a slave export, "Monochrome" is never shown, and what is typed
// and ticked comes back; a resolution that is no integer is refused on OK.
TEST(ImageExport, DialogShowsTheFormatsFieldsAndReadsThemBack) {
    const struct {
        const char* Format;
        bool Slave;
        const char* Resolution; // typed over the field's text
        bool QualityEnabled;
    } Cases[] = {{"jpeg", false, "192", true},
                 {"png", false, "300", false},
                 {"gif", true, "72", false},
                 {"png", false, "high", false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Format << " " << C.Slave << " " << C.Resolution);
        std::unique_ptr<TvekCustomImageExport> Filter;
        if (C.Format == std::string_view("jpeg"))
            Filter = MakeFilter<TvekJPEGExport>();
        else if (C.Format == std::string_view("gif"))
            Filter = MakeFilter<TvekGIFExport>();
        else
            Filter = MakeFilter<TvekPNGExport>();
        TMemoryStream Out;
        Filter->Stream = &Out;
        Filter->SlaveExport = C.Slave;
        auto Dialogs = std::make_unique<TRecordingDialogs>();
        Dialogs->FileName = QStringLiteral("chosen.pic");
        TRecordingDialogs* Recorded = Dialogs.get();
        const TDialogServiceOverride Override(std::move(Dialogs));
        QString Caption;
        QStringList Boxes, RangeBoxes, Labels;
        bool QualityEnabled = false;
        vek_test::OnModal<QDialog>([&](QDialog* D) {
            Caption = D->windowTitle();
            for (QCheckBox* Box : D->findChildren<QCheckBox*>()) {
                Boxes << Box->text();
                if (auto* G = qobject_cast<QGroupBox*>(Box->parentWidget());
                    G != nullptr && G->title() == u"Page range")
                    RangeBoxes << Box->text();
                Box->setChecked(Box->text() == u"Crop pages");
            }
            QLineEdit* Quality = nullptr;
            QLineEdit* Resolution = nullptr;
            for (QLabel* L : D->findChildren<QLabel*>()) Labels << L->text();
            for (QGroupBox* G : D->findChildren<QGroupBox*>())
                if (G->title() == u" Image settings ") {
                    const QList<QLineEdit*> Fields = G->findChildren<QLineEdit*>();
                    if (Fields.size() == 2) {
                        Quality = Fields[0];
                        Resolution = Fields[1];
                    }
                }
            if (Quality == nullptr) {
                D->reject();
                return;
            }
            QualityEnabled = Quality->isEnabled();
            Resolution->setText(QLatin1String(C.Resolution));
            D->accept();
        });
        bool Ok = false;
        const int Number = QString::fromLatin1(C.Resolution).toInt(&Ok);
        if (!Ok) {
            EXPECT_THROW(Filter->ShowModal(), EConvertError);
            continue;
        }
        ASSERT_EQ(Filter->ShowModal(), mrOk);
        EXPECT_EQ(Caption, u"Export Settings");
        EXPECT_EQ(QualityEnabled, C.QualityEnabled);
        EXPECT_TRUE(Labels.contains(u"JPEG quality") && Labels.contains(u"Resolution (dpi)"));
        EXPECT_FALSE(Boxes.contains(u"Monochrome"));
        EXPECT_EQ(RangeBoxes, C.Slave ? QStringList() : QStringList{QStringLiteral("Separate files")});
        EXPECT_EQ(Filter->Resolution, Number);
        EXPECT_TRUE(Filter->CropImages);
        EXPECT_FALSE(Filter->SeparateFiles);
        // A slave export names its own file; any other asks for one.
        EXPECT_EQ(Recorded->Offered.size(), C.Slave ? 0 : 1);
        if (!C.Slave) EXPECT_EQ(Filter->FileName, u"chosen.pic");
        Filter->Stream = nullptr;
    }
}
