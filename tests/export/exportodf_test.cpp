// The OpenDocument exports: the package (entries, mimetype, manifest, styles, meta, thumbnail), the
// content (tables, rows, cells, spans, numbers, pictures, styles), failures, and reports written through
// the command that unzip, xmllint and LibreOffice read back.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "export/vekExportLibrary.h"
#include "export/vekExportODF.h"
#include "rtl/Bitmap.h"
#include "rtl/DateUtils.h"
#include "rtl/Dialogs.h"
#include "rtl/Streams.h"
#include "rtl/Version.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace vekora;

namespace {

// One object of a test page. Its bounds are pixels at 96 per inch, while the paper size and the
// margins of a page are millimetres, so 75.6 here comes out as 2.000cm in the content.
struct TOdfObject {
    QString Text;
    double Left, Top, Width, Height;
    // Runs last, after the bounds, wrapping and text are set, so it can override them. It is not
    // called for a picture object.
    std::function<void(TvekMemoView&)> Setup = {};
    // A picture object filled with this colour instead of a text.
    quint32 Picture = 0;
};
using TOdfPage = std::vector<TOdfObject>;

// Creates a filter outside any report. Registration runs on each call, so every test works on its
// own, whichever is run first or alone.
template <class T> std::unique_ptr<T> NewFilter() {
    vekRegisterExportLibrary();
    std::unique_ptr<T> Filter(TvekCustomExportFilter::CreateNoRegister<T>());
    Filter->ShowProgress = false;
    return Filter;
}

// Runs the filter over the pages as the export driver would (pages of 100 x 60 mm with 5 mm margins
// unless PageSetup changes them) into a stream; the package's bytes.
QByteArray RunFilter(TvekODFExport& Filter, const std::vector<TOdfPage>& Pages,
                     const std::function<void(TvekReportPage&, int)>& PageSetup = {}) {
    // The stream is a local of this function while the filter belongs to the caller, which is why
    // the filter's pointer is cleared again before returning. Some tests run the same filter a
    // second time.
    TMemoryStream Out;
    Filter.Stream = &Out;
    // A non-fatal check, because the ASSERT macros of GoogleTest need a function that returns
    // void.
    EXPECT_TRUE(Filter.Start());
    // Owns the views of all pages until the function returns, so each view is still there when
    // Finish runs. The page objects live for one pass of the loop only.
    std::vector<std::unique_ptr<TvekView>> Views;
    for (size_t I = 0; I < Pages.size(); ++I) {
        TvekReportPage Page(nullptr);
        Page.SetPaperWidth(100);
        Page.SetPaperHeight(60);
        // The four setters have one signature, so the braced list of member pointers has a single
        // element type and one call through Set serves them all.
        for (auto Set : {&TvekReportPage::SetLeftMargin, &TvekReportPage::SetTopMargin,
                         &TvekReportPage::SetRightMargin, &TvekReportPage::SetBottomMargin})
            (Page.*Set)(5);
        // Called after the defaults, so it replaces only what it sets, and before StartPage, so
        // the filter sees the final sizes and margins.
        if (PageSetup) PageSetup(Page, int(I));
        Filter.StartPage(&Page, int(I));
        for (const TOdfObject& O : Pages[I]) {
            // Zero stands for "no picture", so a picture of fully transparent black cannot be
            // asked for.
            if (O.Picture != 0) {
                auto* P = new TvekPictureView(nullptr);
                QImage Image(8, 8, QImage::Format_ARGB32);
                // fromRgba keeps the alpha byte of the colour; building a QColor straight from a
                // QRgb would drop it and make the fill opaque.
                Image.fill(QColor::fromRgba(QRgb(O.Picture)));
                TBitmap Bitmap(Image);
                P->SetPicture(&Bitmap);
                P->SetBounds(O.Left, O.Top, O.Width, O.Height);
                Views.emplace_back(P);
            } else {
                auto* M = new TvekMemoView(nullptr);
                M->SetBounds(O.Left, O.Top, O.Width, O.Height);
                // With wrapping off, the paragraphs a test expects follow from the line ends in
                // its text and not from the width of the object or the fonts of the machine.
                M->SetWordWrap(false);
                M->Memo()->SetText(O.Text);
                if (O.Setup) O.Setup(*M);
                Views.emplace_back(M);
            }
            Filter.ExportObject(Views.back().get());
        }
        Filter.FinishPage(&Page, int(I));
    }
    Filter.Finish();
    Filter.Stream = nullptr;
    // The bytes are taken after Finish, so they include what the filter writes at the end of the
    // export.
    return Out.Bytes();
}

// Runs an outside program to its end and returns its standard output. The arguments go over as a
// list without a shell, so blanks and quotes in paths need no escaping. A program that cannot be
// started, or runs longer than three minutes, fails the test here, but the function still returns;
// callers that depend on the result check the code as well.
QByteArray RunTool(const QString& Program, const QStringList& Args, int* Code = nullptr,
                   QString* Err = nullptr) {
    QProcess P;
    P.start(Program, Args);
    EXPECT_TRUE(P.waitForFinished(180000)) << Program.toStdString();
    if (Code != nullptr) *Code = P.exitCode();
    if (Err != nullptr) *Err = QString::fromUtf8(P.readAllStandardError());
    return P.readAllStandardOutput();
}

// A package on disk, read back with unzip.
class TPackage {
public:
    // Writes the bytes to a file in a folder of the object's own. The file is flushed and closed
    // when F goes out of scope, before any tool can be run on it, and it disappears together with
    // the object.
    explicit TPackage(const QByteArray& Bytes) : FFile(FDir.filePath(QStringLiteral("package.zip"))) {
        QFile F(FFile);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
    }
    // For a package some other program wrote. The file is only read, and it stays on disk when the
    // object goes.
    explicit TPackage(const QString& File) : FFile(File) {}
    const QString& File() const { return FFile; }
    // The names come one to a line in the order of the archive's directory, so a test can compare
    // the order of the parts and not only their presence.
    QStringList Entries() const {
        return QString::fromUtf8(RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), FFile}))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    // Option -p sends the bare data of the part to standard output with no messages mixed in,
    // which is what lets pictures be read this way too.
    QByteArray Bytes(const QString& Part) const {
        return RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), FFile, Part});
    }
    // Decodes the part as UTF-8, so it suits the XML parts; pictures have to go through Bytes.
    QString Part(const QString& Part) const { return QString::fromUtf8(Bytes(Part)); }
    QString Content() const { return Part(QStringLiteral("content.xml")); }
    // unzip -t and xmllint over every XML part.
    void ExpectSound() const {
        int Code = -1;
        const QString Test =
            QString::fromUtf8(RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), FFile}, &Code));
        // The output of unzip names the damaged entry, so it serves as the failure message.
        EXPECT_EQ(Code, 0) << Test.toStdString();
        for (const QString& Entry : Entries()) {
            // The mimetype entry and the pictures are not XML. The manifest is checked as well,
            // since its path ends in .xml too.
            if (!Entry.endsWith(u".xml")) continue;
            QTemporaryDir Dir;
            const QString Xml = Dir.filePath(QStringLiteral("part.xml"));
            QFile F(Xml);
            EXPECT_TRUE(F.open(QIODevice::WriteOnly));
            F.write(Bytes(Entry));
            // QFile buffers what is written, so without the close xmllint could read an empty or
            // cut-off file.
            F.close();
            QString Err;
            // With --noout xmllint prints nothing but its complaints, and its exit code is not
            // zero when the part is not well formed.
            RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), Xml}, &Code, &Err);
            EXPECT_EQ(Code, 0) << Entry.toStdString() << ": " << Err.toStdString();
        }
    }

private:
    // Must stay declared before FFile: members are initialised in the order of declaration, and
    // the first constructor builds the file's path from this folder.
    QTemporaryDir FDir;
    QString FFile;
};

// Points TMPDIR at a folder of its own while it lives, so what an export leaves there can be seen.
class TPrivateTemp {
public:
    // The members are initialised before the body runs, so the private folder itself is made in
    // the old temporary place. Whether TMPDIR was set is kept apart from its value, because a
    // variable that is set but empty must be told from one that is not set.
    TPrivateTemp() : FHad(qEnvironmentVariableIsSet("TMPDIR")), FOld(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", FDir.path().toLocal8Bit());
    }
    // Puts back the exact earlier state: the old value, or no variable at all.
    ~TPrivateTemp() {
        if (FHad)
            qputenv("TMPDIR", FOld);
        else
            qunsetenv("TMPDIR");
    }
    // What is there but the folder of the runs' records, which holds nothing else.
    QStringList Left() const {
        // Any temporary folder made while this object lives lands here as well, those of TPackage
        // included. Left therefore has to be asked before a package is unpacked for checking.
        const QDir Dir(FDir.path());
        QStringList Result = Dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The records folder carries the effective user id in its name, as in vekora-1000 for user
        // 1000.
        const QString Records = QStringLiteral("vekora-") + QString::number(::geteuid());
        // The folder is left out only if the list of everything in it, hidden entries and
        // subfolders included, equals the list of its plain files named run-*. With run-1 and
        // run-2 in it, it is dropped; with run-1 and a stray Pic0.png the lists differ, the folder
        // stays in the result, and a test that expects nothing left fails.
        if (Result.contains(Records) &&
            QDir(Dir.filePath(Records)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
                QDir(Dir.filePath(Records)).entryList({QStringLiteral("run-*")}, QDir::Files))
            Result.removeOne(Records);
        return Result;
    }

private:
    QTemporaryDir FDir;
    bool FHad;
    QByteArray FOld;
};

} // namespace

// Exports one page with a text and three pictures as both kinds of document, and checks the
// package down to its bytes: the order of the parts, the first zip header, the manifest, the line
// ends and the pixels of the pictures.
TEST(ODFExport, PackagesOfBothKinds) {
    const std::vector<TOdfPage> Pages = {{{"text", 0, 0, 100, 20},
                                          {"", 0, 30, 30, 30, {}, 0xFFFF0000},
                                          {"", 40, 30, 30, 30, {}, 0xFF00FF00},
                                          {"", 80, 30, 30, 30, {}, 0xFF0000FF}}};
    const struct {
        // Each factory converts to the common base pointer, so one loop can test both filters.
        std::function<std::unique_ptr<TvekODFExport>()> Make;
        const char* MimeType;
        const char* Description;
        const char* Ext;
    } Kinds[] = {
        {[] { return std::unique_ptr<TvekODFExport>(NewFilter<TvekODSExport>()); },
         "application/vnd.oasis.opendocument.spreadsheet", "Open Document Spreadsheet", ".ods"},
        {[] { return std::unique_ptr<TvekODFExport>(NewFilter<TvekODTExport>()); },
         "application/vnd.oasis.opendocument.text", "Open Document Text", ".odt"},
    };
    for (const auto& K : Kinds) {
        SCOPED_TRACE(K.MimeType);
        std::unique_ptr<TvekODFExport> Filter = K.Make();
        EXPECT_EQ(Filter->FilterDescription(), QLatin1String(K.Description));
        EXPECT_EQ(Filter->DefaultExt, QLatin1String(K.Ext));
        // Skipping the first character drops the dot: ".ods" gives the filter name "ods".
        EXPECT_EQ(vekExportFilterName(Filter.get()), QLatin1String(K.Ext + 1));
        // Has to exist before the export starts, or the staging folder would be made in the
        // ordinary temporary place and Left would see nothing of it.
        const TPrivateTemp Temp;
        const QByteArray Bytes = RunFilter(*Filter, Pages);
        EXPECT_EQ(Temp.Left(), QStringList()) << "the staging folder is removed";
        const TPackage Package(Bytes);
        Package.ExpectSound();
        // The whole list is compared in order: the mimetype first, the fixed parts, the pictures
        // in the order they were exported, and the thumbnail last.
        EXPECT_EQ(Package.Entries(),
                  (QStringList{"mimetype", "content.xml", "meta.xml", "styles.xml", "META-INF/manifest.xml",
                               "Pictures/Pic0.png", "Pictures/Pic1.png", "Pictures/Pic2.png",
                               "Thumbnails/thumbnail.png"}));
        // mimetype first, stored, its name and data at fixed places of the first local header.
        const QByteArray MimeType(K.MimeType);
        // A local zip header has 30 fixed bytes, followed here by the 8 of the name "mimetype", so
        // the data begins at 38. For the spreadsheet it takes 46 bytes and the next entry begins
        // at 84. The check is fatal because the ones below read at these places.
        ASSERT_GT(Bytes.size(), 38 + MimeType.size());
        // Bytes 8 and 9 hold the compression method, and 0 means stored. The explicit length is
        // needed, since a literal of zeros would otherwise count as an empty string.
        EXPECT_EQ(Bytes.mid(8, 2), QByteArray("\0\0", 2)) << "stored";
        EXPECT_EQ(Bytes.mid(30, 8), QByteArray("mimetype"));
        // The P opens the signature of the next zip record. Finding it straight after the data
        // shows that there is no extra field before the data and nothing trailing after it.
        EXPECT_EQ(Bytes.mid(38, MimeType.size() + 1), MimeType + 'P') << "its data, then the next entry";
        const QString Manifest = Package.Part(QStringLiteral("META-INF/manifest.xml"));
        EXPECT_TRUE(Manifest.contains(QStringLiteral("manifest:media-type=\"%1\" manifest:full-path=\"/\"")
                                          .arg(QLatin1String(K.MimeType))));
        // Of the nine entries in the package, the mimetype and the manifest itself are not listed;
        // the other seven and the entry for the root "/" make eight.
        EXPECT_EQ(Manifest.count(u"manifest:file-entry"), 8);
        for (int I = 0; I < 3; ++I)
            EXPECT_TRUE(Manifest.contains(
                QStringLiteral("manifest:media-type=\"image/png\" manifest:full-path=\"Pictures/Pic%1.png\"")
                    .arg(I)));
        // Version 1.2 readers refuse a package with a part the manifest does not list.
        EXPECT_TRUE(Manifest.contains(
            u"manifest:media-type=\"image/png\" manifest:full-path=\"Thumbnails/thumbnail.png\""));
        EXPECT_TRUE(Manifest.contains(
            u"<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
            u"manifest:version=\"1.2\">"));
        // The indented parts have one element per line with CR LF; content.xml is one line.
        for (const char* Part : {"styles.xml", "meta.xml", "META-INF/manifest.xml"}) {
            const QString Text = Package.Part(QLatin1String(Part));
            // Equal counts mean that each line feed has a carriage return in front of it.
            EXPECT_EQ(Text.count(u'\n'), Text.count(QStringLiteral("\r\n"))) << Part;
            EXPECT_TRUE(Text.contains(QStringLiteral("\r\n  <"))) << Part;
        }
        const QString Content = Package.Content();
        EXPECT_FALSE(Content.contains(u'\n'));
        EXPECT_FALSE(Content.contains(u'\r'));
        // Three picture files that decode, each filled with its colour.
        const QRgb Colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
        // The pictures are numbered in the order of export, so the index serves both the file and
        // its expected colour.
        for (int I = 0; I < 3; ++I) {
            const QImage Pic = QImage::fromData(Package.Bytes(QStringLiteral("Pictures/Pic%1.png").arg(I)));
            ASSERT_FALSE(Pic.isNull()) << I;
            // The middle pixel is read, so neither the size the filter gave the picture nor its
            // edges matter.
            EXPECT_EQ(Pic.pixel(Pic.width() / 2, Pic.height() / 2), Colours[I]) << I;
        }
    }
}

// Checks the page layout, language, author and dates, first with all of them set by the program
// and then with the defaults of a filter.
TEST(ODFExport, StylesAndMeta) {
    auto Filter = NewFilter<TvekODTExport>();
    Filter->Language = QStringLiteral("de");
    Filter->Creator = QStringLiteral("Smith & Sons <ltd> \"q\"");
    // A date and time is one number: whole days plus the fraction of the day, so the two parts are
    // simply added.
    Filter->CreationTime = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    // An A4 first page with 10 mm margins decides; a later landscape page changes nothing.
    const TPackage Package(
        RunFilter(*Filter, {{{"a", 0, 0, 50, 20}}, {{"b", 0, 0, 50, 20}}}, [](TvekReportPage& Page, int I) {
            // Paper is written in centimetres with one decimal, margins with three: 210 mm becomes
            // 21.0cm and 10 mm becomes 1.000cm. If the second page decided, the layout would show
            // 29.7cm by 21.0cm instead.
            Page.SetPaperWidth(I == 0 ? 210 : 297);
            Page.SetPaperHeight(I == 0 ? 297 : 210);
            for (auto Set : {&TvekReportPage::SetLeftMargin, &TvekReportPage::SetTopMargin,
                             &TvekReportPage::SetRightMargin, &TvekReportPage::SetBottomMargin})
                (Page.*Set)(I == 0 ? 10 : 25);
        }));
    const QString Styles = Package.Part(QStringLiteral("styles.xml"));
    // The bottom margin is left to the paragraph that ends a text document after its last table.
    EXPECT_TRUE(
        Styles.contains(u"<style:page-layout-properties fo:page-width=\"21.0cm\" fo:page-height=\"29.7cm\" "
                        u"fo:margin-top=\"1.000cm\" fo:margin-bottom=\"0.000cm\" fo:margin-left=\"1.000cm\" "
                        u"fo:margin-right=\"1.000cm\"/>"))
        << Styles.toStdString();
    // A spreadsheet keeps all four, its right one half a millimetre narrower (a sheet exactly as wide as
    // its cells lost the last column to a sheet of its own); one whose cells start at the page's corner
    // (its background fills the page) holds them in its cells and has none.
    for (const bool Background : {false, true}) {
        // The two passes differ only in where the object starts: at 20 pixels from the corner the
        // margins are written, at the corner itself they are zero.
        auto Sheet = NewFilter<TvekODSExport>();
        const QString SheetStyles =
            TPackage(RunFilter(*Sheet, {{{"a", Background ? 0.0 : 20.0, Background ? 0.0 : 20.0, 50, 20}}},
                               [](TvekReportPage& Page, int) {
                                   for (auto Set :
                                        {&TvekReportPage::SetLeftMargin, &TvekReportPage::SetTopMargin,
                                         &TvekReportPage::SetRightMargin, &TvekReportPage::SetBottomMargin})
                                       (Page.*Set)(10);
                               }))
                .Part(QStringLiteral("styles.xml"));
        const QString Margin = Background ? QStringLiteral("0.000cm") : QStringLiteral("1.000cm");
        // The right margin without a background is 10 mm less half a millimetre, 9.5 mm, hence
        // 0.950cm. Side is compared through string_view because comparing two char pointers would
        // compare addresses, not text.
        for (const char* Side : {"top", "bottom", "left", "right"})
            EXPECT_TRUE(SheetStyles.contains(
                QStringLiteral("fo:margin-%1=\"%2\"")
                    .arg(QLatin1String(Side), !Background && Side == std::string_view("right")
                                                  ? QStringLiteral("0.950cm")
                                                  : Margin)))
                << Side << " " << Background << "\n"
                << SheetStyles.toStdString();
    }
    // The country is the language in capitals, and both are written for western, Asian and complex
    // scripts; one attribute of each sort stands for the rest.
    for (const char* Attr : {"fo:language=\"de\"", "fo:country=\"DE\"", "style:language-asian=\"de\"",
                             "style:country-complex=\"DE\""})
        EXPECT_TRUE(Styles.contains(QLatin1String(Attr))) << Attr;
    EXPECT_TRUE(
        Styles.contains(u"<style:master-page style:name=\"PageDef\" style:page-layout-name=\"pm1\"/>"));
    const QString Meta = Package.Part(QStringLiteral("meta.xml"));
    EXPECT_TRUE(Meta.contains(
        u"<meta:initial-creator>Smith &amp; Sons &lt;ltd&gt; &quot;q&quot;</meta:initial-creator>"))
        << Meta.toStdString();
    // Written in ISO form with whole seconds and no time zone, and with leading zeros, as in 03
    // for the month and 07 for the minutes.
    EXPECT_TRUE(Meta.contains(u"<meta:creation-date>2024-03-05T14:07:09</meta:creation-date>"));
    EXPECT_TRUE(Meta.contains(u"<meta:generator>") &&
                Meta.contains(QStringLiteral("/Vekora/build:%1</meta:generator>").arg(vekVersion())));

    // Defaults: "en", and without a time of its own the export's time.
    auto Plain = NewFilter<TvekODSExport>();
    // The two times, widened by a second each way, enclose the moment of the export.
    const QDateTime Before = QDateTime::currentDateTime().addSecs(-1);
    const TPackage Second(RunFilter(*Plain, {{{"a", 0, 0, 50, 20}}}));
    const QDateTime After = QDateTime::currentDateTime().addSecs(1);
    EXPECT_TRUE(Second.Part(QStringLiteral("styles.xml")).contains(u"fo:language=\"en\" fo:country=\"EN\""));
    const QRegularExpressionMatch Date = QRegularExpression(QStringLiteral("<meta:creation-date>([^<]*)<"))
                                             .match(Second.Part(QStringLiteral("meta.xml")));
    ASSERT_TRUE(Date.hasMatch());
    const QDateTime Created = QDateTime::fromString(Date.captured(1), Qt::ISODate);
    // The package holds whole seconds, so the milliseconds are taken off the lower bound:
    // 10:00:04.700 becomes 10:00:04.000. Otherwise a time cut down to its second could seem to lie
    // before it.
    EXPECT_TRUE(Created >= Before.addMSecs(-Before.time().msec()) && Created <= After)
        << Date.captured(1).toStdString();
}

// Tests the helpers for text and numbers directly, without a package, one table of inputs and
// results for each.
TEST(ODFExport, TextPreparationNumbersAndDecimalPlaces) {
    const struct {
        const char* In;
        const char* Out;
    } Texts[] = {
        {"a<b", "a&lt;b"},
        {"x  y", "x <text:s/>y"},
        {"  a  b ", "<text:s text:c=\"2\"/>a <text:s/>b<text:s/>"},
        {"   ", "<text:s text:c=\"3\"/>"},
        {"a b", "a b"},
        {"", ""},
        {"\"&\">", "&quot;&amp;&quot;&gt;"},
        // One final line end goes, inner ones leave a CR; each line keeps its own leading blanks.
        {"A\r\n  B\r\n", "A\r<text:s text:c=\"2\"/>B"},
    };
    // XML readers of this format fold a run of blanks into one, so the others are written as
    // text:s elements. Inside a text the first blank stays and the rest are replaced: two blanks
    // become one blank and one element. At the start or end of a line even a single blank is
    // replaced, so "b " ends in an element.
    for (const auto& T : Texts)
        EXPECT_EQ(vekOdfProcessSpaces(vekOdfPrepareString(QString::fromUtf8(T.In))), QString::fromUtf8(T.Out))
            << T.In;

    const struct {
        const char* Format;
        int Places;
    } Formats[] = {{"%2.2f", 2}, {"#,##0.00", 2}, {"%.3n", 3},  {"%2.0m", 0},
                   {"0.#", 1},   {"%d", 0},       {"#,##0", 0}, {"", 0}};
    // The places are the digits or placeholders after the point, whether printf-like or a picture:
    // "%.3n" gives 3, and "0.#" gives 1, since an optional digit counts too. A format without a
    // point has none.
    for (const auto& F : Formats)
        EXPECT_EQ(vekOdfDecimalPlaces(QString::fromLatin1(F.Format)), F.Places) << F.Format;
    // Thousands separators: the "n" kind of format, or a comma before a picture's point.
    const struct {
        const char* Format;
        bool Grouping;
    } Groupings[] = {{"%2.2n", true}, {"%.0n", true},  {"%2.2f", false}, {"%d", false}, {"#,##0.00", true},
                     {"#,##0", true}, {"0.00", false}, {"0.0,0", false}, {"", false}};
    // In "0.0,0" the comma comes after the point and so does not group, while "#,##0" has no point
    // and its comma does.
    for (const auto& G : Groupings)
        EXPECT_EQ(vekOdfGrouping(QString::fromLatin1(G.Format)), G.Grouping) << G.Format;

    // Marks is the decimal separator the text was written with. An empty Value means that the text
    // does not show one single number.
    const struct {
        const char* Text;
        const char* Marks;
        const char* Value;
    } Numbers[] = {
        {"1 234,50", ",", "1234.50"},
        {"-12.5", ".", "-12.5"},
        {"1,234.50", ".", "1234.50"},
        {"$ 7", ".", "7"},
        {"abc", ".", ""},
        {"1.234.5", ".", ""},
        {"5-3", ".", ""},
        {"-", ".", ""},
        {"1.234,50", ",", "1234.50"},
        // A negative section in parentheses, and exponents, which are not the mantissa's digits.
        {"(1,234.50)", ".", "-1234.50"},
        {"$ (7)", ".", "-7"},
        {"-(7)", ".", "-7"},
        {"(7", ".", "7"},
        {"(7) 8", ".", ""},
        {"1.23E+04", ".", "1.23E+04"},
        {"1.23e-004", ".", "1.23E-004"},
        {"-5.0E3", ".", "-5.0E3"},
        {"1.5E+04 5", ".", ""},
        {"12 EUR", ".", "12"},
        {"E 12", ".", "12"},
    };
    // With a comma as the mark, "1.234,50" loses its point as a thousands separator and its comma
    // becomes a point: 1234.50. With a point as the mark, "1.234.5" has two marks and gives
    // nothing. A parenthesis makes the number negative only when it is closed, so "(7" is 7, and
    // digits after the closed number, as in "(7) 8", give nothing.
    for (const auto& N : Numbers)
        EXPECT_EQ(vekOdfNumberValue(QString::fromUtf8(N.Text), QString::fromLatin1(N.Marks)),
                  QLatin1String(N.Value))
            << N.Text;
}

// Checks how one sheet writes texts, numbers and a cell that spans others, then lets Gnumeric read
// the values back, and finally repeats a number under other system separators.
TEST(ODFExport, CellsOfTextNumbersAndSpans) {
    // Returns a setup for a numeric memo with the given decimal separator. An empty one leaves the
    // choice to the system's separator, which the last part of the test changes.
    auto Numeric = [](const char* Separator) {
        return [Separator](TvekMemoView& M) {
            M.DisplayFormat()->Kind = fkNumeric;
            M.DisplayFormat()->FormatStr = QStringLiteral("#,##0.00");
            M.DisplayFormat()->DecimalSeparator = QLatin1String(Separator);
        };
    };
    auto Filter = NewFilter<TvekODSExport>();
    // The objects form a grid of four columns of 50 pixels and five rows of 20. "wide" reaches
    // from 50 to 150 across and from 40 to 80 down. The edge at 60, which its neighbours' lower
    // sides create, splits its height, so it spans two columns and two rows.
    const TPackage Sheet(RunFilter(*Filter, {{{"a<b", 0, 0, 50, 20},
                                              {"x  y", 50, 0, 50, 20},
                                              {"  a  b ", 100, 0, 50, 20},
                                              {"t\tu", 150, 0, 50, 20},
                                              {"A\r\nB", 0, 20, 50, 20},
                                              {"1,234.50", 50, 20, 50, 20, Numeric("")},
                                              {"n/a", 100, 20, 50, 20, Numeric("")},
                                              {"-12.5", 150, 20, 50, 20, Numeric("")},
                                              {"1.234,50", 0, 40, 50, 20, Numeric(",")},
                                              {"wide", 50, 40, 100, 40},
                                              {"after", 150, 40, 50, 20},
                                              {"12.50", 0, 80, 50, 20, Numeric(",")},
                                              {"(3.25)", 50, 80, 50, 20, Numeric("")},
                                              {"4.50E+02", 100, 80, 50, 20, Numeric("")}}}));
    // Taken once and searched for each fragment, so a failure names the fragment and shows the
    // whole content.
    const QString Content = Sheet.Content();
    for (const char* Fragment : {
             "office:value-type=\"string\"><text:p>a&lt;b</text:p>",
             "<text:p>x <text:s/>y</text:p>",
             "<text:p><text:s text:c=\"2\"/>a <text:s/>b<text:s/></text:p>",
             "<text:p>t<text:tab/>u</text:p>",
             "office:value-type=\"string\"><text:p>A</text:p><text:p>B</text:p></table:table-cell>",
             "office:value-type=\"float\" office:value=\"1234.50\"><text:p>1,234.50</text:p>",
             // A numeric cell that shows no number stays text.
             "office:value-type=\"string\"><text:p>n/a</text:p>",
             "office:value=\"-12.5\"><text:p>-12.5</text:p>",
             // The format's own decimal separator is the decimal mark.
             "office:value=\"1234.50\"><text:p>1.234,50</text:p>",
             // A text that does not show it was written with the system's decimal mark.
             "office:value=\"12.50\"><text:p>12.50</text:p>",
             // A negative section's parentheses and an exponent are read with the number.
             "office:value=\"-3.25\"><text:p>(3.25)</text:p>",
             "office:value=\"4.50E+02\"><text:p>4.50E+02</text:p>",
             // Two columns and two rows: the spans, one covered cell beside it, two below it.
             "table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\" "
             "office:value-type=\"string\">"
             "<text:p>wide</text:p></table:table-cell><table:covered-table-cell table:style-name=\"ceb\"/>",
             "<table:covered-table-cell table:style-name=\"ceb\" table:number-columns-repeated=\"2\"/>",
         })
        EXPECT_TRUE(Content.contains(QString::fromUtf8(Fragment))) << Fragment << "\n"
                                                                   << Content.toStdString();
    // "#,##0.00" shows thousands separators.
    EXPECT_TRUE(
        Content.contains(u"<number:number number:decimal-places=\"2\" number:min-integer-digits=\"1\" "
                         u"number:grouping=\"true\"/>"));
    // The places are written as a count, 2, and not as the "00" that stands after the point in the
    // format.
    EXPECT_FALSE(Content.contains(u"number:decimal-places=\"00\""));
    // Gnumeric reads the values: the negative in parentheses below zero, the exponent scaling it.
    {
        QTemporaryDir Dir;
        const QString Ods = Dir.filePath(QStringLiteral("numbers.ods"));
        const QString Csv = Dir.filePath(QStringLiteral("numbers.csv"));
        // The package lies on disk as package.zip; the copy gives it the extension of a
        // spreadsheet for the converter.
        ASSERT_TRUE(QFile::copy(Sheet.File(), Ods));
        int Code = -1;
        QString Err;
        RunTool(QStringLiteral("ssconvert"), {Ods, Csv}, &Code, &Err);
        ASSERT_EQ(Code, 0) << Err.toStdString();
        QFile F(Csv);
        ASSERT_TRUE(F.open(QIODevice::ReadOnly));
        const QString Values = QString::fromUtf8(F.readAll());
        // The last row holds 12.50, (3.25) and 4.50E+02, which must come back as 12.5, -3.25 and
        // 450. The leading line feed ties the match to the start of a row, and the final comma
        // stands before the empty fourth column.
        EXPECT_TRUE(Values.contains(u"\n12.5,-3.25,450,")) << Values.toStdString();
        // In the second row "n/a" stays a text between two numbers. The match starts at a comma
        // because the first cell of that row holds two lines.
        EXPECT_TRUE(Values.contains(u",1234.5,n/a,-12.5")) << Values.toStdString();
    }

    // A system whose decimal separator is a comma.
    const TFormatSettings Saved = FormatSettings;
    FormatSettings.DecimalSeparator = u',';
    FormatSettings.ThousandSeparator = u' ';
    auto Comma = NewFilter<TvekODSExport>();
    const QString CommaContent =
        TPackage(RunFilter(*Comma, {{{"1 234,50", 0, 0, 50, 20, Numeric("")}}})).Content();
    // Restored before the checks, so a failing one cannot leave the changed separators behind.
    FormatSettings = Saved;
    // Either way of writing the blank is accepted. What counts is the value: the blank is dropped
    // as the thousands separator and the comma becomes the point.
    EXPECT_TRUE(CommaContent.contains(u"office:value=\"1234.50\"><text:p>1 <text:s/>234,50</text:p>") ||
                CommaContent.contains(u"office:value=\"1234.50\"><text:p>1 234,50</text:p>"))
        << CommaContent.toStdString();
}

// Exports two pages with each setting of single sheet and page breaks, and counts the tables and
// the breaks between them.
TEST(ODFExport, TablesPageBreaksAndSingleSheet) {
    const std::vector<TOdfPage> Pages = {{{"p1", 0, 0, 50, 20}}, {{"p2", 0, 0, 50, 20}}};
    // A spreadsheet's tables print (another program prints none marked otherwise), and no paragraph
    // stands between them, which the format does not allow there.
    for (const bool SingleSheet : {false, true}) {
        auto Sheet = NewFilter<TvekODSExport>();
        Sheet->SingleSheet = SingleSheet;
        const QString Content = TPackage(RunFilter(*Sheet, Pages)).Content();
        // The blank after the name keeps table:table-row, table:table-cell and the like out of the
        // count.
        EXPECT_EQ(Content.count(u"<table:table "), SingleSheet ? 1 : 2);
        EXPECT_FALSE(Content.contains(u"table:print")) << SingleSheet;
        EXPECT_FALSE(Content.contains(u"<text:p text:style-name=\"pagebreak\"")) << SingleSheet;
    }
    // A text document shows a page break in one of two ways: as a paragraph between two tables,
    // or, in a single table, as a row whose style carries the break. Two pages therefore give one
    // break of one kind, and none when breaks are switched off.
    const struct {
        bool SingleSheet, PageBreaks;
        int Tables, BreakParagraphs, BreakRows;
    } Cases[] = {
        {false, true, 2, 1, 0},
        {false, false, 2, 0, 0},
        {true, true, 1, 0, 1},
        {true, false, 1, 0, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "single " << C.SingleSheet << " breaks " << C.PageBreaks);
        auto Filter = NewFilter<TvekODTExport>();
        Filter->SingleSheet = C.SingleSheet;
        Filter->ExportPageBreaks = C.PageBreaks;
        const QString Content = TPackage(RunFilter(*Filter, Pages)).Content();
        EXPECT_EQ(Content.count(u"<table:table "), C.Tables);
        EXPECT_EQ(Content.count(u"<text:p text:style-name=\"pagebreak\"/>"), C.BreakParagraphs);
        EXPECT_TRUE(Content.contains(u"table:name=\"Page 1\""));
        // In a single sheet the second page goes into the table of the first, so its name does not
        // appear.
        EXPECT_EQ(Content.contains(u"table:name=\"Page 2\""), !C.SingleSheet);
        // No page-break paragraph after the last table.
        EXPECT_FALSE(Content.contains(u"<text:p text:style-name=\"pagebreak\"/></office:text>"));
        // Matches names such as ro0.53b, where the final b marks the style with the break. The
        // attribute table:style-name stands on the row that uses the style; the definition has
        // style:name and is not counted here.
        const QRegularExpression BreakRow(QStringLiteral("table:style-name=\"ro[0-9.]+b\""));
        EXPECT_EQ(Content.count(BreakRow), C.BreakRows);
        if (C.BreakRows > 0) {
            // The row's style must be defined as well, with the break before it, or the name on
            // the row would have no effect.
            EXPECT_TRUE(Content.contains(QRegularExpression(QStringLiteral(
                "style:name=\"ro[0-9.]+b\" style:family=\"table-row\"><style:table-row-properties "
                "fo:break-before=\"page\""))));
        }
    }
}

// A page without objects ends where the page before it does: it gets its own (empty) table right after
// that page's, and the next page's rows stay together, in its table or after one break row.
TEST(ODFExport, APageWithoutObjectsKeepsTheNextPageWhole) {
    // The third page has two objects with a gap of 10 pixels between them, so its table has more
    // than one row that must stay together.
    const std::vector<TOdfPage> Pages = {
        {{"p1", 0, 0, 50, 20}}, {}, {{"p3", 0, 0, 50, 20}, {"p3", 0, 30, 50, 20}}};
    auto Tables = NewFilter<TvekODTExport>();
    const QString Content = TPackage(RunFilter(*Tables, Pages)).Content();
    const qsizetype Second = Content.indexOf(u"table:name=\"Page 2\"");
    const qsizetype Third = Content.indexOf(u"table:name=\"Page 3\"");
    // indexOf gives -1 for a name that is not found, and the checks below cut the text at both
    // places, so this one is fatal.
    ASSERT_TRUE(Second > 0 && Third > Second) << Content.toStdString();
    // From the name of the second table up to the name of the third there must be no row.
    EXPECT_FALSE(Content.mid(Second, Third - Second).contains(u"<table:table-row")) << Content.toStdString();
    EXPECT_EQ(Content.mid(Third).count(u">p3<"), 2);
    // Three tables have two gaps, and the empty page gets its break like the others.
    EXPECT_EQ(Content.count(u"<text:p text:style-name=\"pagebreak\"/>"), 2);

    auto Single = NewFilter<TvekODTExport>();
    Single->SingleSheet = true;
    const QString One = TPackage(RunFilter(*Single, Pages)).Content();
    // One break row for three pages: the empty page has no row that could carry a break of its
    // own, and the third page must not bring a second one.
    EXPECT_EQ(One.count(QRegularExpression(QStringLiteral("table:style-name=\"ro[0-9.]+b\""))), 1)
        << One.toStdString();
}

// Checks text with tags, frames and fonts in both kinds of document, and in which family of styles
// each kind keeps them.
TEST(ODFExport, CellStylesAndTaggedTextSpans) {
    auto Tagged = [](TvekMemoView& M) { M.SetAllowHTMLTags(true); };
    for (const bool Text : {false, true}) {
        SCOPED_TRACE(Text ? "text" : "spreadsheet");
        // Both arms are converted to the base pointer because the conditional operator needs one
        // common type.
        auto Filter = Text ? std::unique_ptr<TvekODFExport>(NewFilter<TvekODTExport>())
                           : std::unique_ptr<TvekODFExport>(NewFilter<TvekODSExport>());
        // The tagged memos show just two looks, bold and plain, so they share two span styles,
        // numbered in the order in which they first appear. The entity in the second memo is not
        // decoded: its ampersand is ordinary text and is escaped again, to &amp;lt;.
        const QString Content =
            TPackage(RunFilter(*Filter, {{{"<b>x</b>y", 0, 0, 50, 20, Tagged},
                                          {"<b>x</b>y & <b>&lt;</b>", 50, 0, 50, 20, Tagged},
                                          {"<b></b>", 100, 0, 50, 20, Tagged},
                                          {"framed", 0, 20, 50, 20,
                                           [](TvekMemoView& M) {
                                               M.Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
                                               M.Frame()->SetWidth(1);
                                               M.Frame()->SetColor(TAlphaColor(0xFF000000u));
                                               M.Font()->SetName(QStringLiteral("Times New Roman"));
                                           }}}}))
                .Content();
        EXPECT_EQ(Content.count(u"style:family=\"text\""), 2) << Content.toStdString();
        EXPECT_TRUE(
            Content.contains(u"<style:style style:name=\"ss-1\" style:family=\"text\"><style:text-properties "
                             u"fo:color=\"#000000\" fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" "
                             u"style:font-weight-complex=\"bold\"/></style:style>"));
        const QString Spans = QStringLiteral("<text:span text:style-name=\"ss-1\">x</text:span>"
                                             "<text:span text:style-name=\"ss-2\">y</text:span>");
        EXPECT_TRUE(Content.contains(Spans));
        EXPECT_TRUE(Content.contains(u"<text:span text:style-name=\"ss-2\">y &amp; </text:span>"
                                     u"<text:span text:style-name=\"ss-1\">&amp;lt;</text:span>"));
        // A line of tags only adds nothing to its paragraph.
        EXPECT_EQ(Content.count(u"<text:p/>") + Content.count(u"<text:p text:style-name=\"p0\"/>"), 1);
        EXPECT_TRUE(Content.contains(u"fo:background-color=\"transparent\""));
        // A frame one pixel wide is 2.54 / 96 = 0.0265 cm, written as 0.026cm.
        EXPECT_TRUE(
            Content.contains(u"fo:border-left=\"0.026cm solid #000000\" fo:border-right=\"0.026cm solid "
                             u"#000000\" fo:border-top=\"0.026cm solid #000000\" fo:border-bottom=\"0.026cm "
                             u"solid #000000\""));
        // The name contains blanks and stands in single quotes within the attribute.
        EXPECT_TRUE(Content.contains(u"svg:font-family=\"'Times New Roman'\""));
        // The font and alignment sit in cell styles of a spreadsheet, in paragraph styles of a text.
        EXPECT_EQ(
            Content.contains(
                u"style:family=\"table-cell\" style:parent-style-name=\"Standard\"><style:text-properties"),
            !Text);
        EXPECT_EQ(
            Content.contains(
                u"style:family=\"paragraph\" style:parent-style-name=\"Standard\"><style:text-properties "
                u"fo:letter-spacing=\"0.0000in\""),
            Text);
        EXPECT_EQ(Content.contains(u"<office:text text:use-soft-page-breaks=\"true\">"), Text);
        EXPECT_EQ(Content.contains(u"<office:spreadsheet>"), !Text);

        // Struck-out, lowered and raised characters keep their look in their spans.
        const QString Marked =
            TPackage(
                RunFilter(*Filter, {{{"<strike>a</strike><sub>2</sub><sup>3</sup>", 0, 0, 90, 20, Tagged}}}))
                .Content();
        // The same filter runs a second time for this text, and the numbering starts anew: the
        // struck-out, lowered and raised runs are ss-1, ss-2 and ss-3. Styles left over from the
        // first run would shift these numbers and add to the counts.
        for (const char* Look : {"style:text-line-through-style=\"solid\"", "style:text-position=\"sub 58%\"",
                                 "style:text-position=\"super 58%\""})
            EXPECT_EQ(Marked.count(QLatin1String(Look)), 1) << Look;
        EXPECT_TRUE(Marked.contains(u">a</text:span><text:span text:style-name=\"ss-2\">2</text:span>"
                                    u"<text:span text:style-name=\"ss-3\">3</text:span>"));
    }
}

// Checks the markup around a picture in both kinds of document, and then the extension and media
// type of each further picture format.
TEST(ODFExport, PicturesSitInTheCellOrInAParagraph) {
    for (const bool Text : {false, true}) {
        auto Filter = Text ? std::unique_ptr<TvekODFExport>(NewFilter<TvekODTExport>())
                           : std::unique_ptr<TvekODFExport>(NewFilter<TvekODSExport>());
        // 75.6 by 37.8 pixels at 96 per inch is 2.000 by 1.000 cm, the size the frame must show.
        const QString Content =
            TPackage(RunFilter(*Filter, {{{"", 0, 0, 75.6, 37.8, {}, 0xFFFF0000}}})).Content();
        const QString Frame =
            QStringLiteral("<draw:frame draw:z-index=\"0\" draw:name=\"Picture0\" draw:style-name=\"gr1\" "
                           "draw:text-style-name=\"P1\" "
                           "svg:width=\"2.000cm\" svg:height=\"1.000cm\" svg:x=\"0.000cm\" "
                           "svg:y=\"0.000cm\"%1><draw:image "
                           "xlink:href=\"Pictures/Pic0.png\" xlink:type=\"simple\" xlink:show=\"embed\" "
                           "text:anchor-type=\"frame\" "
                           "xlink:actuate=\"onLoad\"/></draw:frame>")
                // Behind the cells: a text document's floats over its paragraph.
                .arg(Text ? QStringLiteral(" text:anchor-type=\"paragraph\"")
                          : QStringLiteral(" table:table-background=\"true\""));
        // The match begins at the end of the cell's opening tag and runs to its closing tag, so
        // the cell holds the frame and nothing else. In a text document the frame needs a
        // paragraph around it.
        EXPECT_TRUE(Content.contains(
            (Text ? QStringLiteral("\"><text:p>") : QStringLiteral("\">")) + Frame +
            (Text ? QStringLiteral("</text:p></table:table-cell>") : QStringLiteral("</table:table-cell>"))))
            << Content.toStdString();
    }
    // Each picture kind under its own extension and media type.
    const struct {
        TvekPictureType Type;
        const char* Path;
        const char* MediaType;
    } Kinds[] = {{gpJPG, "Pictures/Pic0.jpg", "image/jpeg"},
                 {gpGIF, "Pictures/Pic0.gif", "image/gif"},
                 {gpBMP, "Pictures/Pic0.bmp", "image/bmp"}};
    for (const auto& K : Kinds) {
        auto Filter = NewFilter<TvekODSExport>();
        // Has to be set before the run, since the pictures are encoded and named while it goes on.
        Filter->PictureType = K.Type;
        const TPackage Package(RunFilter(*Filter, {{{"", 0, 0, 75.6, 37.8, {}, 0xFFFF0000}}}));
        EXPECT_TRUE(Package.Part(QStringLiteral("META-INF/manifest.xml"))
                        .contains(QStringLiteral("manifest:media-type=\"%1\" manifest:full-path=\"%2\"")
                                      .arg(QLatin1String(K.MediaType), QLatin1String(K.Path))))
            << K.Path;
        // Only asks whether the data can be decoded. Exact colours are not compared here, because
        // JPEG may change them slightly.
        EXPECT_FALSE(QImage::fromData(Package.Bytes(QLatin1String(K.Path))).isNull()) << K.Path;
    }
}

// Checks that the thumbnail shows the first page as a whole, in proportion and without anything of
// the second.
TEST(ODFExport, ThumbnailShowsTheWholeFirstPage) {
    auto Fill = [](quint32 Colour) { return [Colour](TvekMemoView& M) { M.SetColor(TAlphaColor(Colour)); }; };
    auto Filter = NewFilter<TvekODSExport>();
    // The red and the blue square lie at opposite corners of the drawn area, and the second page
    // is all green, so a cropped picture or one of the wrong page shows up in the pixels below.
    const TPackage Package(RunFilter(
        *Filter, {{{"", 0, 0, 100, 100, Fill(0xFFFF0000)}, {"", 200, 100, 100, 100, Fill(0xFF0000FF)}},
                  {{"", 0, 0, 300, 200, Fill(0xFF00FF00)}}}));
    const QImage Thumb = QImage::fromData(Package.Bytes(QStringLiteral("Thumbnails/thumbnail.png")), "PNG");
    ASSERT_FALSE(Thumb.isNull());
    // A page of 100 x 60 mm is 377.95 x 226.77 pixels: a fifth of it, rounded.
    EXPECT_EQ(Thumb.size(), QSize(76, 45));
    // One thumbnail pixel stands for five of the page: (10, 10) is about (50, 50) in the red
    // square, (50, 30) about (250, 150) in the blue one, and (30, 30) about (150, 150), where the
    // bare page shows.
    EXPECT_EQ(QColor(Thumb.pixel(10, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(Thumb.pixel(50, 30)), QColor(Qt::blue));
    EXPECT_EQ(QColor(Thumb.pixel(30, 30)), QColor(Qt::white));
}

// Feeds characters that XML does not allow, or gives a meaning of its own, into each place where
// text of a report reaches the content.
TEST(ODFExport, BrokenTextStaysWellFormed) {
    QString Nasty = QStringLiteral("<&>\"'");
    // Of these control characters XML 1.0 allows only tab, line feed and carriage return.
    for (ushort C = 1; C < 32; ++C) Nasty += QChar(C);
    Nasty += QChar(0xFFFE);
    // A high surrogate alone. The letter that follows is no low surrogate, so the pair stays
    // broken and has no valid UTF-8 form.
    Nasty += QChar(0xD800);
    Nasty += QStringLiteral("end");
    auto Filter = NewFilter<TvekODTExport>();
    // Four ways into the content: plain text, text with tags, a numeric cell, and a font name,
    // which ends up in an attribute. In the font name the hexadecimal escape stops at the "<",
    // which is no hex digit.
    const TPackage Package(RunFilter(
        *Filter,
        {{{Nasty, 0, 0, 50, 20},
          {Nasty, 50, 0, 50, 20, [](TvekMemoView& M) { M.SetAllowHTMLTags(true); }},
          {Nasty, 100, 0, 50, 20, [](TvekMemoView& M) { M.DisplayFormat()->Kind = fkNumeric; }},
          {Nasty, 150, 0, 50, 20, [](TvekMemoView& M) { M.Font()->SetName(QStringLiteral("A\x01<B>")); }}}}));
    Package.ExpectSound();
}

// A stream that accepts no data must lead to one recorded error and an empty temporary folder.
TEST(ODFExport, FailureIsReportedAndLeavesNothingBehind) {
    // A stream that takes nothing.
    class TFullStream : public TMemoryStream {
    public:
        // Reports that no byte was taken, without throwing, so the filter has to notice the
        // failure from the count.
        qint64 Write(const void*, qint64) override { return 0; }
    };
    TvekReport Report;
    // In silent mode the error is kept in the report's list, where the test can count it, and no
    // message box holds up the run.
    Report.EngineOptions()->NewSilentMode = simSilent;
    auto Filter = NewFilter<TvekODSExport>();
    Filter->Report = &Report;
    const TPrivateTemp Temp;
    TFullStream Out;
    Filter->Stream = &Out;
    // Starting succeeds even with this stream; the error is counted after Finish.
    ASSERT_TRUE(Filter->Start());
    TvekMemoView M(nullptr);
    M.SetBounds(0, 0, 50, 20);
    M.Memo()->SetText(QStringLiteral("x"));
    // No StartPage or FinishPage is called here, unlike in RunFilter; one object and Finish are
    // enough to reach the writing.
    Filter->ExportObject(&M);
    Filter->Finish();
    Filter->Stream = nullptr;
    EXPECT_EQ(Report.Errors()->Count(), 1);
    // The staging folder has to go after a failed export just as after a good one.
    EXPECT_EQ(Temp.Left(), QStringList());

    // Neither a file nor a stream: nothing starts.
    auto None = NewFilter<TvekODTExport>();
    EXPECT_FALSE(None->Start());
}

// Drives the real options dialog from a timer and checks what it shows, what it sets on the
// filter, and that an export into a stream does without it.
TEST(ODFExport, DialogReadsTheOptionsBackAndStampsTheTime) {
    auto Filter = NewFilter<TvekODSExport>();
    auto Dialogs = std::make_unique<TRecordingDialogs>();
    // The override takes ownership of the dialogs, so this plain pointer is valid only while
    // Override lives.
    TRecordingDialogs* Shown = Dialogs.get();
    Shown->FileName = QStringLiteral("/tmp/chosen.ods");
    const TDialogServiceOverride Override(std::move(Dialogs));
    QString Caption;
    QStringList Boxes;
    // ShowModal does not return until the dialog closes. The timer is queued before it and fires
    // in the dialog's own event loop, where it can read the boxes and accept.
    QTimer::singleShot(0, [&] {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* D = qobject_cast<QDialog*>(W); D != nullptr && D->isVisible()) {
                Caption = D->windowTitle();
                // The captions are collected in the order of the dialog's child objects, and the
                // test expects that order.
                for (QCheckBox* Box : D->findChildren<QCheckBox*>()) {
                    Boxes << Box->text();
                    if (Box->text() == u"Continuous") Box->setChecked(true);
                }
                D->accept();
            }
    });
    // Taken before the dialog opens, so a creation time stamped on accepting cannot be earlier.
    const double Before = Now();
    EXPECT_EQ(Filter->ShowModal(), mrOk);
    EXPECT_EQ(Caption, u"Open Document Spreadsheet");
    EXPECT_EQ(Boxes,
              (QStringList{"Continuous", "Page breaks", "WYSIWYG", "Background", "Open after export"}));
    EXPECT_TRUE(Filter->SingleSheet);
    EXPECT_GE(Filter->CreationTime, Before);
    EXPECT_EQ(Filter->FileName, u"/tmp/chosen.ods");
    // The save dialog gets one filter: the description, then the pattern both in brackets and
    // after the bar.
    EXPECT_EQ(Shown->Filters, QStringList{"Open Document Spreadsheet file (*.ods)|*.ods"});
    // With a stream there is no dialog.
    TMemoryStream Out;
    Filter->Stream = &Out;
    Filter->CreationTime = 0;
    // The timer fired once and is spent, so a dialog opened here would wait without end. Returning
    // mrOk at once, with the creation time still 0, shows that none was opened.
    EXPECT_EQ(Filter->ShowModal(), mrOk);
    EXPECT_EQ(Filter->CreationTime, 0);
    // Out is declared after the filter and so is destroyed first; clearing the pointer keeps the
    // filter from holding a dead stream.
    Filter->Stream = nullptr;
}

// The filter's creation date is its own: one a program sets reaches meta.xml through the export driver,
// which stamps every filter with the time it runs; without one the package carries the export's time.
TEST(ODFExport, TheDriverKeepsTheCreationDateAProgramGave) {
    vekRegisterEngineServices();
    TvekReport Report(nullptr);
    Report.SetShowProgress(false);
    // Fatal, like the preparation after it, because the exports below need the pages.
    ASSERT_TRUE(Report.LoadFromFile(QStringLiteral(VEKORA_TEST_DATA "/export/odf_prices.vk3"), true));
    ASSERT_TRUE(Report.PrepareReport());
    const double Given = EncodeDate(2020, 1, 2) + EncodeTime(3, 4, 5, 0);
    // The two cases run over the same prepared report: one with a date given by the program, one
    // with zero, which means none.
    for (const double Set : {Given, 0.0}) {
        SCOPED_TRACE(Set);
        auto Filter = NewFilter<TvekODTExport>();
        Filter->ShowDialog = false;
        // Set by name through the property system, so the test also shows that the property can be
        // reached this way.
        SetPropValue(Filter.get(), QStringLiteral("CreationTime"), Variant(Set));
        TMemoryStream Out;
        Filter->Stream = &Out;
        const QDateTime Before = QDateTime::currentDateTime().addSecs(-1);
        // Goes through the preview pages and not through RunFilter, because the stamp under test
        // is applied by the driver.
        ASSERT_TRUE(Report.PreviewPages()->Export(Filter.get()));
        const QDateTime After = QDateTime::currentDateTime().addSecs(1);
        Filter->Stream = nullptr;
        const QRegularExpressionMatch Date =
            QRegularExpression(QStringLiteral("<meta:creation-date>([^<]*)<"))
                .match(TPackage(Out.Bytes()).Part(QStringLiteral("meta.xml")));
        ASSERT_TRUE(Date.hasMatch());
        if (Set != 0) {
            EXPECT_EQ(Date.captured(1).toStdString(), "2020-01-02T03:04:05");
        } else {
            const QDateTime Created = QDateTime::fromString(Date.captured(1), Qt::ISODate);
            // Compared in whole seconds, with the milliseconds taken off the lower bound as in the
            // test of styles and meta data.
            EXPECT_TRUE(Created >= Before.addMSecs(-Before.time().msec()) && Created <= After)
                << Date.captured(1).toStdString();
        }
        // The time of the run must not stay behind in the property. With 0 it is still 0
        // afterwards, so a later export with the same filter gets a time of its own.
        EXPECT_EQ(GetPropValue(Filter.get(), QStringLiteral("CreationTime")).ToDouble(), Set);
    }
}

// The full path: the command exports a two-page report in both formats, and LibreOffice converts
// each file to plain text in which the items, prices and titles are looked up.
TEST(ODFExport, ReportsThroughTheCommandReadBackByLibreOffice) {
    QTemporaryDir Dir;
    const QString Template = QStringLiteral(VEKORA_TEST_DATA "/export/odf_prices.vk3");
    // A profile of its own keeps this LibreOffice apart from the user's settings and from an
    // instance that may be running, whose lock would get in the way.
    const QString Profile =
        QStringLiteral("-env:UserInstallation=file://") + Dir.filePath(QStringLiteral("profile"));
    const QString Shown = Dir.filePath(QStringLiteral("out"));
    for (const char* Format : {"ods", "odt"}) {
        SCOPED_TRACE(Format);
        const QString File = Dir.filePath(QStringLiteral("prices.") + QLatin1String(Format));
        const vek_test::TVekoraRun R =
            vek_test::RunVekora({"export", Template, "--format", QLatin1String(Format), "-o", File});
        ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
        // On success the command prints the path of the file it wrote.
        EXPECT_EQ(R.Out.trimmed(), File);
        TPackage(File).ExpectSound();
        int Code = -1;
        QString Err;
        // Every sheet to a CSV file of its own, numbers as shown; the document to plain text.
        const QString Filter =
            QLatin1String(Format) == u"ods"
                ? QStringLiteral(
                      "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1")
                : QStringLiteral("txt:Text");
        // The converted files go to a folder of their own, so the loop below does not meet the
        // exported package or the profile.
        RunTool(QStringLiteral("soffice"),
                {Profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"), Filter,
                 QStringLiteral("--outdir"), Shown, File},
                &Code, &Err);
        ASSERT_EQ(Code, 0) << Err.toStdString();
        QString Text;
        // A spreadsheet gives one file for each sheet, so the texts of all files are joined before
        // the search. Sorting by name keeps their order steady.
        for (const QString& Name : QDir(Shown).entryList(QDir::Files, QDir::Name)) {
            QFile F(QDir(Shown).filePath(Name));
            if (!Name.startsWith(u"prices") || !F.open(QIODevice::ReadOnly)) continue;
            Text += QString::fromUtf8(F.readAll());
            F.close();
            // The folder serves both formats. Without the removal the odt pass would read the CSV
            // files of the ods pass and could succeed on their text.
            F.remove();
        }
        // Catches a conversion that ended without an error but wrote no text, and shows what
        // LibreOffice reported.
        ASSERT_FALSE(Text.isEmpty()) << Err.toStdString();
        for (int Line = 1; Line <= 7; ++Line) {
            EXPECT_TRUE(Text.contains(QStringLiteral("Item %1").arg(Line))) << Line << "\n"
                                                                            << Text.toStdString();
            // The number with the two decimals of its format.
            EXPECT_TRUE(Text.contains(QString::number(Line * 1.25, 'f', 2))) << Line;
        }
        // The ampersand and angle brackets must come back as plain characters, which shows that
        // they were escaped exactly once. The two titles show that both pages arrived.
        EXPECT_TRUE(Text.contains(u"Prices & <more>, page 1"));
        EXPECT_TRUE(Text.contains(u"Prices & <more>, page 2"));
    }
}
