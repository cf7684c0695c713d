// The HTML export: escaping for each place report text goes, the translation of formatting tags, the
// page table, and the files of a three-page report with and without the navigator, every document
// checked by xmllint's HTML parser.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "export/vekExportHTML.h"
#include "export/vekExportLibrary.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Version.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace vekora;

// Named rather than anonymous: the test sources are compiled together.
namespace exporthtml_test {

// The report behind the tests that write files. The file lists, the counts of three, the links and
// the title they expect all follow from its content, so a change to it has to be carried into
// them.
const QString Fixture = QStringLiteral(VEKORA_TEST_DATA "/export/html_three_pages.vk3");
// The text of the fixture's object "Nasty" as the report holds it.
const QString NastyText = QStringLiteral("<script>alert(\"x\")</script> Tom & \"Jerry\" O'Hara");

// What one run of xmllint left behind. Code stays -1 if the program did not start or did not end
// in time, a value that no comparison with 0 accepts.
struct TLint {
    int Code = -1;
    QString Out;
    QString Err;
};

TLint Xmllint(const QStringList& Args) {
    QProcess P;
    P.start(QStringLiteral("xmllint"), Args);
    TLint R;
    // waitForFinished is also false for a program that could not be started, so an xmllint that is
    // not installed ends here with Code -1 and empty texts.
    if (!P.waitForFinished(60000)) return R;
    R.Code = P.exitCode();
    R.Out = QString::fromUtf8(P.readAllStandardOutput());
    R.Err = QString::fromUtf8(P.readAllStandardError());
    return R;
}

// The HTML parser accepts the file without a single complaint.
void ExpectValidHtml(const QString& File) {
    // --noout keeps the parsed tree off the output, so only complaints are left. The exit code and
    // the error text are both checked, and a mere warning therefore fails the test.
    const TLint R = Xmllint({QStringLiteral("--html"), QStringLiteral("--noout"), File});
    EXPECT_EQ(R.Code, 0) << File.toStdString() << "\n" << R.Err.toStdString();
    EXPECT_TRUE(R.Err.isEmpty()) << File.toStdString() << "\n" << R.Err.toStdString();
}

// The values an XPath expression selects in an HTML file, one per line of xmllint's output.
QStringList XPath(const QString& File, const QString& Expression) {
    // Only standard output is read, so an expression that selects nothing and a run that failed
    // both give an empty list. Callers that expect values notice either one. A selected text that
    // contains line breaks comes back as several values.
    const TLint R = Xmllint({QStringLiteral("--html"), QStringLiteral("--xpath"), Expression, File});
    QStringList Values;
    for (QString Line : R.Out.split(u'\n', Qt::SkipEmptyParts)) {
        Line = Line.trimmed();
        // Attributes come out as name="value".
        const QRegularExpression Attr(QStringLiteral("^[a-z]+=\"(.*)\"$"));
        const QRegularExpressionMatch M = Attr.match(Line);
        // A line that is not an attribute, such as the result of count() or string(), passes
        // through as it is.
        QString Value = M.hasMatch() ? M.captured(1) : Line;
        // The order matters: &amp; is replaced last, so that &amp;lt; ends as &lt; and is not
        // unescaped a second time into a bare less-than sign.
        if (M.hasMatch())
            Value.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        Values << Value;
    }
    return Values;
}

// A file that cannot be opened reads as an empty text, so the tests that look for a piece of its
// content fail on it without a check of their own.
QString ReadFile(const QString& Name) {
    QFile F(Name);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

// The destructor of F closes the file before the caller gets the path, so xmllint, a separate
// process, reads the complete text. The file lasts as long as the caller's Dir.
QString WriteTemp(const QTemporaryDir& Dir, const QString& Name, const QString& Text) {
    const QString Path = Dir.filePath(Name);
    QFile F(Path);
    F.open(QIODevice::WriteOnly);
    F.write(Text.toUtf8());
    return Path;
}

// Makes a filter that runs unattended: neither its options dialog nor a progress window is to come
// up. The list given to SetFiles is where TFixtureExport later reads the names of the files
// written.
std::unique_ptr<TvekHTMLExport> MakeFilter() {
    vekRegisterExportLibrary();
    std::unique_ptr<TvekHTMLExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekHTMLExport>());
    Filter->ShowDialog = false;
    Filter->ShowProgress = false;
    Filter->SetFiles(new TStringList());
    return Filter;
}

// One text object with its bounds. Setup runs after the bounds and the text are set and just
// before the export, so it can change any property the cell is meant to show.
struct TCell {
    QString Text;
    double Left, Top, Width, Height;
    std::function<void(TvekMemoView&)> Setup = {};
};

// One page of text objects exported into a stream.
QString ExportCells(const std::vector<TCell>& Cells, const std::function<void(TvekHTMLExport&)>& Setup = {}) {
    // No page is started or finished here: Start, the objects and Finish alone have to give a
    // complete document, including the anchor PageN1. The page breaks have a test that makes these
    // calls itself.
    auto Filter = MakeFilter();
    TMemoryStream Out;
    // With a stream set the document lands in memory and no file name is needed.
    Filter->Stream = &Out;
    if (Setup) Setup(*Filter);
    EXPECT_TRUE(Filter->Start());
    std::vector<std::unique_ptr<TvekMemoView>> Views;
    for (const TCell& C : Cells) {
        Views.push_back(std::make_unique<TvekMemoView>(nullptr));
        TvekMemoView* M = Views.back().get();
        M->SetBounds(C.Left, C.Top, C.Width, C.Height);
        M->SetWordWrap(false);
        M->Memo()->SetText(C.Text);
        if (C.Setup) C.Setup(*M);
        Filter->ExportObject(M);
    }
    // The table is complete only after Finish, so the bytes are read after it. The views are still
    // alive at that point.
    Filter->Finish();
    return QString::fromUtf8(Out.Bytes());
}

// The fixture built in-process and exported to Dir/FileName; the files the filter lists.
struct TFixtureExport {
    explicit TFixtureExport(const std::function<void(TvekHTMLExport&)>& Setup,
                            const QString& FileName = QStringLiteral("report.html"),
                            const QString& ReportFile = QString()) {
        vekRegisterEngineServices();
        Report = std::make_unique<TvekReport>(nullptr);
        Report->SetShowProgress(false);
        Report->EngineOptions()->NewSilentMode = simReThrow;
        EXPECT_TRUE(Report->LoadFromFile(Fixture, true));
        // Set after loading, so that this name stands instead of the fixture's. It only has to be
        // a name: the tests pass paths that need not exist on the machine.
        if (!ReportFile.isEmpty()) Report->SetFileName(ReportFile);
        EXPECT_TRUE(Report->PrepareReport());
        // The expected file lists count on three pages, so a different page count shows up here
        // first rather than as a puzzling list.
        EXPECT_EQ(Report->PreviewPages()->Count(), 3);
        Filter = MakeFilter();
        // The name is set before Setup runs, so a Setup can read it and prepare the folders or
        // links around it before anything is written.
        Filter->FileName = Dir.filePath(FileName);
        if (Setup) Setup(*Filter);
        EXPECT_TRUE(Report->PreviewPages()->Export(Filter.get()));
        // Copied so that tests can compare what the filter says it wrote with what AllFiles finds
        // in the folder.
        for (int I = 0; I < Filter->Files()->Count(); ++I) Written << Filter->Files()->Get(I);
    }
    QString Path(const QString& Name) const { return Dir.filePath(Name); }
    // Every file of the export folder, relative to it, sorted.
    QStringList AllFiles() const {
        // Looks one folder deep, which is as far as the companion folder goes. The result is
        // sorted by character code, so expected lists have to be in that order: "report.files/..."
        // stands before "report.html".
        QStringList Result;
        for (const QFileInfo& Info : QDir(Dir.path()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
            Result << Info.fileName();
        for (const QFileInfo& Sub : QDir(Dir.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& Name : QDir(Sub.filePath()).entryList(QDir::Files))
                Result << Sub.fileName() + u'/' + Name;
        Result.sort();
        return Result;
    }

    // Declared first and therefore destroyed last: the filter and then the report are gone before
    // the folder is removed.
    QTemporaryDir Dir;
    std::unique_ptr<TvekReport> Report;
    std::unique_ptr<TvekHTMLExport> Filter;
    QStringList Written;
};

// Every picture a document refers to (img src, body background) exists beside it.
void ExpectPicturesExist(const QString& Document, int Expected) {
    // References are relative to the document that holds them, which for the pages of a navigator
    // is the companion folder and not the export folder.
    const QString Folder = QFileInfo(Document).absolutePath();
    QStringList Refs = XPath(Document, QStringLiteral("//img/@src"));
    Refs << XPath(Document, QStringLiteral("//body/@background"));
    // The number guards the loop below, which would pass without checking anything if no reference
    // were found. A background counts as one reference beside the images.
    EXPECT_EQ(Refs.size(), Expected) << Document.toStdString() << "\n" << Refs.join(u' ').toStdString();
    for (const QString& Ref : Refs)
        EXPECT_TRUE(QFileInfo::exists(Folder + u'/' + QUrl::fromPercentEncoding(Ref.toUtf8())))
            << Document.toStdString() << " refers to " << Ref.toStdString();
}

// The report's text with markup in it is a text node and nowhere an element; no script element at all.
void ExpectTextNotMarkup(const QString& Document) {
    // The counterpart to the count below: the text has to be there three times, once a page, and
    // must not have produced an element. The searched piece stops before O'Hara because the XPath
    // literal is delimited by apostrophes and XPath 1.0 has no way to escape one.
    EXPECT_TRUE(XPath(Document, QStringLiteral("//script")).isEmpty()) << ReadFile(Document).toStdString();
    const QStringList Found = XPath(
        Document,
        QStringLiteral("count(//td/text()[contains(., '<script>alert(\"x\")</script> Tom & \"Jerry\"')])"));
    EXPECT_EQ(Found, QStringList{QStringLiteral("3")}) << Document.toStdString();
}

TEST(HTMLExport, EscapingForEachPlace) {
    // Text is escaped without looking for entities already in it: "&amp;" in the report becomes
    // "&amp;amp;" and is shown as typed. The control character 1 is dropped, while tab and line
    // feed stay.
    EXPECT_EQ(vekHTMLEscapeText(QStringLiteral("<a href=\"x\">'&amp;'</a>\x01\t\n")),
              u"&lt;a href=&quot;x&quot;&gt;&#39;&amp;amp;&#39;&lt;/a&gt;\t\n");
    EXPECT_EQ(vekHTMLEscapeAttr(QStringLiteral("\" onclick=\"x")), u"&quot; onclick=&quot;x");
    EXPECT_EQ(vekHTMLScriptString(QStringLiteral("a\"b\\c</script>é\n'")),
              u"a\\\"b\\\\c\\u003c/script\\u003e\\u00e9\\u000a\\u0027");
    // Every UTF-8 byte other than a letter or digit of ASCII becomes %XX in these cases, even the
    // dot. The last but one is a surrogate pair in a QString and has to be joined first: it gives
    // the four bytes F0 9F 98 80, not two codes of three bytes.
    const struct {
        QString In;
        const char* Out;
    } Codes[] = {{QStringLiteral("report 1.vk3"), "report%201%2Evk3"},
                 {QStringLiteral("é"), "%C3%A9"},
                 {QStringLiteral("\u0416"), "%D0%96"},
                 {QStringLiteral("\U0001F600"), "%F0%9F%98%80"},
                 {QStringLiteral("Ab9"), "Ab9"}};
    for (const auto& C : Codes) EXPECT_EQ(HTMLCodeStr(C.In), QString::fromLatin1(C.Out)) << C.Out;
}

TEST(HTMLExport, EveryAddressButScriptAndDataOnesIsLinked) {
    // Blanks around an address are trimmed, and a tab or control character does not hide a script
    // scheme, as browsers skip them too. A colon after a slash, as in "a/b:c", starts no scheme.
    // An existing %41 is kept and not encoded again to %2541. The result is not yet HTML: its
    // ampersands are escaped when it is put into the attribute.
    const struct {
        QString URL;
        const char* Href; // empty: no link
    } Cases[] = {
        {QStringLiteral("https://example.com/a?b=1&c=2#d"), "https://example.com/a?b=1&c=2#d"},
        {QStringLiteral("HTTP://example.com/"), "HTTP://example.com/"},
        {QStringLiteral("mailto:a@example.com"), "mailto:a@example.com"},
        {QStringLiteral("file:///tmp/a.pdf"), "file:///tmp/a.pdf"},
        {QStringLiteral("pages/2.html"), "pages/2.html"},
        {QStringLiteral("#top"), "#top"},
        {QStringLiteral("a/b:c"), "a/b:c"},
        {QStringLiteral("https://example.com/a b\"<x>'é"), "https://example.com/a%20b%22%3Cx%3E%27%C3%A9"},
        {QStringLiteral(" https://example.com/%41 "), "https://example.com/%41"},
        {QStringLiteral("javascript:alert(1)"), ""},
        {QStringLiteral("  JavaScript:alert(1)"), ""},
        {QStringLiteral("java\tscript:alert(1)"), ""},
        {QStringLiteral("\x01javascript:alert(1)"), ""},
        {QStringLiteral("vbscript:msgbox"), ""},
        {QStringLiteral("data:text/html,<script>x</script>"), ""},
        {QStringLiteral("c:\\report.pdf"), "c:%5Creport.pdf"},
        {QStringLiteral("ftp://example.com/a b"), "ftp://example.com/a%20b"},
        {QStringLiteral("tel:+49 30 1234\"><script>"), "tel:+49%2030%201234%22%3E%3Cscript%3E"},
        {QStringLiteral("LiveScript:x"), ""},
        {QStringLiteral("   "), ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(vekHTMLSafeURL(C.URL), QString::fromUtf8(C.Href)) << C.URL.toStdString();
}

TEST(HTMLExport, FormattingTagsBecomeSafeHtml) {
    // The colour, the size and the styles handed over are those the cell already has. A span
    // states only what differs from them, so plain text comes out without any span.
    const TAlphaColor Black = 0xFF000000u;
    // Nested tags that cover the same text share one span. A tag with an attribute it does not
    // take, or a colour that cannot be read, is written out as escaped text instead of being
    // dropped. Tags with nothing between them leave a blank, whereas an empty text stays empty.
    const struct {
        QString In;
        // The styles of the object's own font. With bold as the default, "x</b>y" has to switch
        // bold off for the y, hence the span with font-weight: normal.
        TFontStyles Default;
        const char* Out;
    } Cases[] = {
        {QStringLiteral("a<b>bc</b>d"), {}, "a<span style=\"font-weight: bold\">bc</span>d"},
        {QStringLiteral("<B>x</B>"), {}, "<span style=\"font-weight: bold\">x</span>"},
        {QStringLiteral("<i><u>x</u></i>"),
         {},
         "<span style=\"font-style: italic; text-decoration: underline\">x</span>"},
        {QStringLiteral("<strike>s</strike>"), {}, "<span style=\"text-decoration: line-through\">s</span>"},
        {QStringLiteral("H<sub>2</sub>O x<sup>2</sup>"), {}, "H<sub>2</sub>O x<sup>2</sup>"},
        {QStringLiteral("<nowrap>a b</nowrap>"), {}, "<span style=\"white-space: nowrap\">a b</span>"},
        {QStringLiteral("<font color=\"#FF0000\">r</font>k"), {}, "<span style=\"color: #FF0000\">r</span>k"},
        {QStringLiteral("<font color=red>r</font>"), {}, "<span style=\"color: #FF0000\">r</span>"},
        {QStringLiteral("x</b>y"), {fsBold}, "x<span style=\"font-weight: normal\">y</span>"},
        {QStringLiteral("<script>alert(1)</script>"), {}, "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {QStringLiteral("<b onclick=\"x\">t"), {}, "&lt;b onclick=&quot;x&quot;&gt;t"},
        {QStringLiteral("<font color=\"#XYZ\">t"), {}, "&lt;font color=&quot;#XYZ&quot;&gt;t"},
        {QStringLiteral("<b>a&amp;<</b>"), {}, "<span style=\"font-weight: bold\">a&amp;amp;&lt;</span>"},
        {QStringLiteral("<b></b>"), {}, " "},
        {QString(), {}, ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(vekHTMLTaggedText(C.In, Black, 10, C.Default), QString::fromUtf8(C.Out))
            << C.In.toStdString();
}

TEST(HTMLExport, PageTableCellsStylesAndLinks) {
    auto Big = [](TvekMemoView& M) { M.Font()->SetSize(12); };
    // The inner lambda copies URL: it runs inside ExportCells, and a reference to the parameter of
    // the outer one would be gone by then.
    auto Link = [](const QString& URL) { return [URL](TvekMemoView& M) { M.SetURL(URL); }; };
    // The column edges are 0, 100, 200, 300 and 350, the row edges 0, 20, 40, 60, 80 and 140. The
    // objects are laid out so that some of them span cells which others cut.
    const QString Doc = ExportCells(
        {{QStringLiteral("wide & <tall>"), 0, 0, 300, 40},
         {QStringLiteral("   "), 300, 0, 50, 20},
         {QStringLiteral("evil"), 0, 40, 100, 20, Link(QStringLiteral("javascript:alert(1)"))},
         {QStringLiteral("web"), 100, 40, 100, 20, Link(QStringLiteral("https://example.com/?a=1&b=2"))},
         {QStringLiteral("jump"), 200, 40, 100, 20, Link(QStringLiteral("@2"))},
         {QStringLiteral("odd"), 300, 40, 50, 20, Link(QStringLiteral("@2\"><script>"))},
         {QStringLiteral("12pt"), 0, 60, 100, 20, Big},
         {QStringLiteral("Action Club\r\nSarasota\r\n\r\nFL"), 100, 60, 100, 80}},
        [](TvekHTMLExport& F) { F.URLTarget = QStringLiteral("_blank"); });
    // The edges at 100 and 200 cut the 300 wide object into three columns. The blank object beside
    // it ends at 20 and cuts its height of 40 into two rows.
    EXPECT_TRUE(Doc.contains(u"<td colspan=\"3\" rowspan=\"2\" class=\"s0\">wide &amp; &lt;tall&gt;</td>"))
        << Doc.toStdString();
    // A blank text's cell takes no height of its own: its row keeps the page's.
    EXPECT_TRUE(Doc.contains(u" style=\"font-size:1px; line-height:0; padding:0\">&nbsp;</td>"));
    // A refused address costs only the link: the text stays in its cell.
    EXPECT_TRUE(Doc.contains(u">evil</td>"));
    EXPECT_FALSE(Doc.contains(u"javascript"));
    // The address goes through two steps, percent encoding and then attribute escaping, which
    // turns its ampersand into &amp;. The target is a plain word and stands without quotes.
    EXPECT_TRUE(Doc.contains(u"<a href=\"https://example.com/?a=1&amp;b=2\" target=_blank>web</a>"));
    // "@2" is a jump to page 2. In a single document that is the anchor PageN2; with one file a
    // page it is 2.html, as the multipage test expects.
    EXPECT_TRUE(Doc.contains(u"<a href=\"#PageN2\" target=_blank>jump</a>"));
    // What follows the @ is not just a number here, so no jump is made and nothing of it reaches
    // the document.
    EXPECT_TRUE(Doc.contains(u">odd</td>"));
    // Browsers fold a bare line feed into a blank: each line break of a text is a <br>.
    EXPECT_TRUE(Doc.contains(u">Action Club<br>Sarasota<br><br>FL</td>")) << Doc.toStdString();
    // CSS counts 96 pixels and 72 points to the inch: 10 points are 13.3 pixels, written as 13,
    // and 12 points are exactly 16.
    EXPECT_TRUE(Doc.contains(u" font-size: 13px;\r\n")) << "10 points";
    EXPECT_TRUE(Doc.contains(u" font-size: 16px;\r\n")) << "12 points";
    // Lines wrap between the text's gaps and step as the page steps them, in the 3 % lower rows; a
    // subscript does not make its line taller.
    EXPECT_TRUE(Doc.contains(u" padding-left: 2px; padding-right: 2px;\r\n")) << Doc.toStdString();
    // Any step from 10 up to just under 20 pixels is accepted, with or without decimals, so the
    // test is not tied to one exact line height.
    EXPECT_TRUE(Doc.contains(QRegularExpression(QStringLiteral(" line-height: 1[0-9](\\.[0-9]+)?px;\r\n"))));
    EXPECT_TRUE(Doc.contains(u"sub, sup {line-height: 0;}"));
    EXPECT_TRUE(Doc.contains(u"<a name=\"PageN1\"></a>"));
    EXPECT_TRUE(
        Doc.startsWith(u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head>\n"));
    // The closing lines come from a string list whose text ends with a line feed of its own, and
    // the filter adds CR LF after it. That is why both line ends follow the closing html tag.
    EXPECT_TRUE(Doc.endsWith(u"</table>\r\n</body></html>\n\r\n"));

    // A first-line indent is a CSS length on every system, a comma for the decimal mark or not.
    for (const QChar Mark : {QChar(u'.'), QChar(u',')}) {
        // FormatSettings is global. It is put back right after the export and before the
        // expectations, so the comma cannot leak into the tests that run later in the same
        // process.
        const TFormatSettings Saved = FormatSettings;
        FormatSettings.DecimalSeparator = Mark;
        const QString Indented = ExportCells(
            {{QStringLiteral("a"), 0, 0, 100, 20, [](TvekMemoView& M) { M.SetParagraphGap(2.5); }},
             {QStringLiteral("b"), 100, 0, 100, 20, [](TvekMemoView& M) { M.SetParagraphGap(4); }}});
        FormatSettings = Saved;
        // A fractional gap is written with two decimals and a whole one with none. With a comma
        // for the decimal mark the browser would drop the declaration.
        EXPECT_TRUE(Indented.contains(u"  text-indent: 2.50px;\r\n")) << Indented.toStdString();
        EXPECT_TRUE(Indented.contains(u"  text-indent: 4px;\r\n")) << Indented.toStdString();
    }

    // A target that is not a plain word is quoted, so it cannot add attributes.
    const QString Quoted =
        ExportCells({{QStringLiteral("t"), 0, 0, 100, 20, Link(QStringLiteral("a.html"))}},
                    [](TvekHTMLExport& F) { F.URLTarget = QStringLiteral("x onclick=y"); });
    EXPECT_TRUE(Quoted.contains(u"<a href=\"a.html\" target=\"x onclick=y\">t</a>")) << Quoted.toStdString();

    QTemporaryDir Dir;
    ExpectValidHtml(WriteTemp(Dir, QStringLiteral("cells.html"), Doc));
    ExpectValidHtml(WriteTemp(Dir, QStringLiteral("quoted.html"), Quoted));
}

// The lines above, at the top of and below every document are options a script or a stored filter sets
// by name.
TEST(HTMLExport, DocumentBeginBodyAndEndLinesAreOptions) {
    // Reaches the list through its property name, the way a script does. The cast gives null if
    // the property is not a string list, which the first expectation below rules out before the
    // lists are used.
    auto Lines = [](TvekHTMLExport& F, const char* Name) {
        return dynamic_cast<TStrings*>(GetObjectProp(&F, QLatin1String(Name)));
    };
    const QString Doc = ExportCells({{QStringLiteral("t"), 0, 0, 100, 20}}, [&](TvekHTMLExport& F) {
        // A failing ASSERT returns from this lambda only. The export then still runs, with the
        // default lines.
        ASSERT_NE(Lines(F, "HTMLDocumentBegin"), nullptr);
        EXPECT_EQ(Lines(F, "HTMLDocumentBegin")->Count(), 4);
        EXPECT_TRUE(
            Lines(F, "HTMLDocumentBegin")
                ->Get(3)
                .startsWith(
                    QStringLiteral("<meta name=Generator content=\"Vekora %1 http").arg(vekVersion())))
            << Lines(F, "HTMLDocumentBegin")->Get(3).toStdString();
        EXPECT_EQ(Lines(F, "HTMLDocumentBody")->Count(), 0);
        EXPECT_EQ(Lines(F, "HTMLDocumentEnd")->Text(), u"</body></html>\n");
        Lines(F, "HTMLDocumentBegin")->SetText(QStringLiteral("<html>\n<head>"));
        Lines(F, "HTMLDocumentBody")->SetText(QStringLiteral("<h1>Report</h1>\n<hr>"));
        // End is gone when this lambda returns, while the closing lines are written at Finish. The
        // property therefore has to take over the lines themselves and not the pointer.
        TStringList End;
        End.SetText(QStringLiteral("<p>end</p>\n</body>\n</html>"));
        SetObjectProp(&F, QStringLiteral("HTMLDocumentEnd"), &End);
    });
    // The two lines replace all four default ones. The title that follows is written by the filter
    // itself and does not depend on the list.
    EXPECT_TRUE(Doc.startsWith(u"<html>\n<head>\n\r\n<title>")) << Doc.toStdString();
    // The body lines stand once, after the opening body tag and before the anchor of the first
    // page.
    EXPECT_TRUE(Doc.contains(u" bgcolor=\"#FFFFFF\" text=\"#000000\">\r\n<h1>Report</h1>\n<hr>\n\r\n"
                             u"<a name=\"PageN1\"></a>"))
        << Doc.toStdString();
    EXPECT_TRUE(Doc.endsWith(u"</table>\r\n<p>end</p>\n</body>\n</html>\n\r\n")) << Doc.toStdString();
}

// Rows follow the page's heights, rounded as they add up, and none is less than a pixel high: rows of
// less than a pixel each once put the table ahead of the page and gave a negative height.
TEST(HTMLExport, RowHeightsAddUpToThePageAndNoneIsBelowAPixel) {
    const struct {
        const char* Name;
        std::vector<double> Heights;
    } Cases[] = {
        {"thin rows", {0.6, 0.6, 0.6, 0.6, 0.6, 0.6}},
        {"thin among whole rows", {20, 0.6, 0.6, 0.6, 0.6, 10, 0.4, 0.4, 0.4, 0.4, 20}},
        {"whole rows", {20, 10, 20, 10}},
    };
    // The optional minus sign is there so that a negative height is captured and fails the
    // comparison with 1, instead of not matching and being passed over.
    const QRegularExpression RowHeight(QStringLiteral("<tr style=\"height:(-?[0-9]+)px\">"));
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<TCell> Cells;
        double Top = 0;
        for (double H : C.Heights) {
            // The rows are stacked without gaps, each starting where the last one ended, so after
            // the loop Top is the height of the whole page.
            Cells.push_back({QStringLiteral("r"), 0, Top, 100, H});
            Top += H;
        }
        const QString Doc = ExportCells(Cells);
        long long Sum = 0;
        for (auto It = RowHeight.globalMatch(Doc); It.hasNext();) {
            const long long H = It.next().captured(1).toLongLong();
            EXPECT_GE(H, 1) << Doc.toStdString();
            Sum += H;
        }
        // Rounded as they add up, the rows end within a pixel a raised row of where the page ends.
        const long long Raised =
            std::count_if(C.Heights.begin(), C.Heights.end(), [](double H) { return H < 1; });
        // Dividing by 1.03 gives the page height at the lower rows the export uses. The whole rows
        // add up to 60, so the table should be 58 high, give or take 1. Six rows of 0.6 add up to
        // 3.6, which rounds to 3, while six rows of at least a pixel need 6 or more: within the 7
        // allowed.
        EXPECT_LE(std::llabs(Sum - std::llround(Top / 1.03)), 1 + Raised) << Doc.toStdString();
    }
}

TEST(HTMLExport, EmptyReportIsAHeadABodyAndAnEmptyTable) {
    // Without any object there are no columns, so the table is 0 wide. One row with an empty cell
    // keeps it from being a table without content.
    const QString Doc = ExportCells({});
    EXPECT_TRUE(Doc.contains(u"<a name=\"PageN1\"></a>\r\n<table width=\"0\" border=\"0\" cellspacing=\"0\" "
                             u"cellpadding=\"0\">\r\n<tr style=\"height: 1px\"><td/></tr>\r\n</table>\r\n"))
        << Doc.toStdString();
    QTemporaryDir Dir;
    ExpectValidHtml(WriteTemp(Dir, QStringLiteral("empty.html"), Doc));
}

// A page without objects ends where the page before it does: the document breaks there once, with
// the anchors of both pages, and the next page's rows stay together in the table after the break.
TEST(HTMLExport, APageWithoutObjectsBreaksTheDocumentOnce) {
    const struct {
        const char* Name;
        // An inner list that is empty stands for a page without objects. Each number is the top
        // edge of a 20 high object on its page.
        std::vector<std::vector<double>> Tops; // of each page's objects
    } Cases[] = {{"empty middle page", {{0}, {}, {0, 30}}}, {"empty first page", {{}, {0}, {0, 30}}}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Filter = MakeFilter();
        TMemoryStream Out;
        Filter->Stream = &Out;
        ASSERT_TRUE(Filter->Start());
        // These calls pass a real page with a size, as the filter has to place one page after the
        // other. The one object serves for all three pages, and the index tells them apart.
        TvekReportPage Page(nullptr);
        Page.SetWidth(400);
        Page.SetHeight(300);
        // Declared outside the page loop, so the objects of the earlier pages are still there when
        // Finish is called.
        std::vector<std::unique_ptr<TvekMemoView>> Views;
        for (int I = 0; I < int(C.Tops.size()); ++I) {
            Filter->StartPage(&Page, I);
            for (double Top : C.Tops[size_t(I)]) {
                Views.push_back(std::make_unique<TvekMemoView>(nullptr));
                Views.back()->SetBounds(0, Top, 100, 20);
                Views.back()->Memo()->SetText(QStringLiteral("p%1").arg(I + 1));
                Filter->ExportObject(Views.back().get());
            }
            Filter->FinishPage(&Page, I);
        }
        Filter->Finish();
        QTemporaryDir Dir;
        const QString Doc = WriteTemp(Dir, QStringLiteral("pages.html"), QString::fromUtf8(Out.Bytes()));
        ExpectValidHtml(Doc);
        // All three anchors are present, also that of the page without objects, so a jump to it
        // still has a target.
        EXPECT_EQ(XPath(Doc, QStringLiteral("//a/@name")), (QStringList{"PageN1", "PageN2", "PageN3"}));
        // Three pages with objects make two breaks and so three tables. Here one page adds
        // nothing, which leaves one break and two tables.
        EXPECT_EQ(XPath(Doc, QStringLiteral("count(//table)")), QStringList{"2"});
        // The last page has two objects, at 0 and 30. Both have to be in the table that follows
        // the break, and a break between them would lower the count.
        EXPECT_EQ(
            XPath(Doc, QStringLiteral("count(//table[@class='page_break']//td[normalize-space(.)='p3'])")),
            QStringList{"2"});
    }
}

TEST(HTMLExport, ThreePagesInOneDocumentWithTheirPictures) {
    TFixtureExport E([](TvekHTMLExport& F) { F.Background = true; });
    // A single document has only one background, so one background file is written, numbered 3,
    // beside the picture of each page.
    EXPECT_EQ(E.AllFiles(), (QStringList{"report.files/backgrnd3.png", "report.files/img0.png",
                                         "report.files/img1.png", "report.files/img2.png", "report.html"}));
    const QString Doc = E.Path(QStringLiteral("report.html"));
    ExpectValidHtml(Doc);
    ExpectTextNotMarkup(Doc);
    // Three images and the one background.
    ExpectPicturesExist(Doc, 4);
    EXPECT_EQ(XPath(Doc, QStringLiteral("//a/@name")), (QStringList{"PageN1", "PageN2", "PageN3"}));
    EXPECT_EQ(XPath(Doc, QStringLiteral("count(//table[@class='page_break'])")), QStringList{"2"});
    // The document lies beside the companion folder, so its references start with the folder's
    // name.
    EXPECT_EQ(XPath(Doc, QStringLiteral("//img/@src")).first(), u"report.files/img0.png");
    // Each picture is shown at its own size, in pixels.
    const QStringList Sources = XPath(Doc, QStringLiteral("//img/@src"));
    const QStringList Widths = XPath(Doc, QStringLiteral("//img/@width"));
    const QStringList Heights = XPath(Doc, QStringLiteral("//img/@height"));
    ASSERT_EQ(Heights.size(), Sources.size());
    // The three lists come from the same img elements in document order, so one index means the
    // same picture in each. The file itself is loaded to get the size to compare with.
    for (qsizetype I = 0; I < Sources.size(); ++I) {
        const QImage Picture(E.Path(Sources[I]));
        EXPECT_EQ(Widths[I].toInt(), Picture.width()) << Sources[I].toStdString();
        EXPECT_EQ(Heights[I].toInt(), Picture.height()) << Sources[I].toStdString();
    }
    // Links: only the web address and the page jump; the report title is text.
    EXPECT_EQ(XPath(Doc, QStringLiteral("//a/@href")).join(u' ').toStdString(),
              QStringList(3, QStringLiteral("https://example.com/a%20b?q=%C3%A9&x=%221%22 #PageN2"))
                  .join(u' ')
                  .toStdString());
    // The title looks like markup. Coming back whole from string(//title) shows that it was
    // escaped on the way in.
    EXPECT_EQ(XPath(Doc, QStringLiteral("string(//title)")), QStringList{"Three <b>pages</b> & more"});
    // The tagged text keeps its bold and colour as styles, and its unknown tag as text.
    EXPECT_EQ(XPath(Doc, QStringLiteral("count(//span[@style='font-weight: bold'][.='bold'])")),
              QStringList{"3"});
    EXPECT_EQ(XPath(Doc, QStringLiteral("count(//span[@style='color: #FF0000'][.='red'])")),
              QStringList{"3"});
    EXPECT_EQ(XPath(Doc, QStringLiteral("count(//td[contains(., '<script>evil()</script>')])")),
              QStringList{"3"});
    // The document and its four pictures: the filter's own list has as many entries as there are
    // files in the folder.
    EXPECT_EQ(E.Written.size(), 5);
}

// Written through a link, the document lands where the link points, and its pictures beside it, where
// its references find them; nothing is left beside the link.
TEST(HTMLExport, ThroughALinkThePicturesGoBesideTheFileWritten) {
    for (const bool SameFolder : {false, true}) {
        SCOPED_TRACE(SameFolder ? "pictures in the same folder" : "pictures in the companion folder");
        TFixtureExport E(
            [SameFolder](TvekHTMLExport& F) {
                F.Background = true;
                F.PicsInSameFolder = SameFolder;
                // FileName ends in links/link.html, so the first step up gives the links folder
                // and the second the export folder itself.
                const QString Site = QFileInfo(QFileInfo(F.FileName).absolutePath()).absolutePath();
                ASSERT_TRUE(QDir(Site).mkpath(QStringLiteral("links")) &&
                            QDir(Site).mkpath(QStringLiteral("other")));
                // The target is relative to the folder of the link and does not exist yet: the
                // link dangles until the export creates the file behind it.
                ASSERT_EQ(::symlink("../other/target.html", QFile::encodeName(F.FileName).constData()), 0);
            },
            QStringLiteral("links/link.html"));
        const QString Doc = E.Path(QStringLiteral("other/target.html"));
        ExpectPicturesExist(Doc, 4);
        // Hidden entries are listed too, so a temporary file left beside the link would also be
        // seen.
        EXPECT_EQ(QDir(E.Path(QStringLiteral("links")))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"link.html"});
        // The link must still be a link to the same place. An export that replaced it with a plain
        // file would pass the check for a lone link.html but not this one.
        EXPECT_EQ(QFileInfo(E.Path(QStringLiteral("links/link.html"))).symLinkTarget(),
                  QFileInfo(Doc).absoluteFilePath());
        if (!SameFolder) {
            // The companion folder takes its name from the file written, target.files, and not
            // from the link. It holds three images and one background.
            EXPECT_EQ(QDir(E.Path(QStringLiteral("other/target.files"))).entryList(QDir::Files).size(), 4);
        }
    }
}

TEST(HTMLExport, NavigatorFramesetAndPagesInTheCompanionFolder) {
    TFixtureExport E([](TvekHTMLExport& F) { F.Navigator = true; }, QStringLiteral("report.html"),
                     QStringLiteral("/reports/my report é.vk3"));
    EXPECT_EQ(E.AllFiles(),
              (QStringList{"report.files/img0.png", "report.files/img1.png", "report.files/img2.png",
                           "report.files/main.html", "report.files/nav.html", "report.html"}));
    for (const QString& Name : E.AllFiles())
        if (Name.endsWith(u".html")) ExpectValidHtml(E.Path(Name));
    const QString Frameset = E.Path(QStringLiteral("report.html"));
    // The frameset lies beside the companion folder and names it in its references, while
    // main.html lies inside the folder and refers to its pictures by their bare names.
    EXPECT_EQ(XPath(Frameset, QStringLiteral("//frame/@src")),
              (QStringList{"report.files/nav.html", "report.files/main.html"}));
    // The title is text: the report's name cannot open markup in the frameset page.
    EXPECT_EQ(XPath(Frameset, QStringLiteral("string(//title)")), QStringList{"Three <b>pages</b> & more"});
    const QString Main = E.Path(QStringLiteral("report.files/main.html"));
    ExpectTextNotMarkup(Main);
    ExpectPicturesExist(Main, 3);
    EXPECT_EQ(XPath(Main, QStringLiteral("//img/@src")).first(), u"img0.png");
    const QString Nav = ReadFile(E.Path(QStringLiteral("report.files/nav.html")));
    // The report's file name is percent encoded whole, slashes and dot included. The prefix is
    // empty because the pages have a folder of their own.
    EXPECT_TRUE(Nav.contains(
        u"var vkCurPage = 1; vkPgCnt = 3; var vkRepName = \"%2Freports%2Fmy%20report%20%C3%A9%2Evk3\"; "
        u"var vkMultipage = 0; var vkPrefix=\"\";"))
        << Nav.toStdString();
    EXPECT_TRUE(Nav.contains(u"parent.mainFrame.focus(); parent.mainFrame.print();"));
    EXPECT_FALSE(Nav.contains(u"bRefresh")) << "no server buttons";
    // The function is in the script even without the button that would call it: only the button
    // depends on the server option.
    EXPECT_TRUE(Nav.contains(u"function RefreshRep()"));
    for (const char* Caption : {">First<", ">Prev<", ">Next<", ">Last<", ">Total pages: <"})
        EXPECT_TRUE(Nav.contains(QString::fromLatin1(Caption))) << Caption;
}

// Refresh sends the report's name to the hosting application, which builds that report again: the
// name is the report's file, without the report folder when it lies in it, never its title.
TEST(HTMLExport, NavigatorNamesTheReportFileBelowTheReportPath) {
    // In the third row the folder is removed from the front of the name, in the second it does not
    // occur and the full name stays. The last row pins that the folder's text is cut out where it
    // stands in the middle: /home/ann/reports/q4.vk3 without ann/reports/ is /home/q4.vk3.
    const struct {
        const char* ReportPath;
        const char* Named;
    } Cases[] = {{"", "%2Fhome%2Fann%2Freports%2Fq4%2Evk3"},
                 {"/srv/reports/", "%2Fhome%2Fann%2Freports%2Fq4%2Evk3"},
                 {"/home/ann/", "reports%2Fq4%2Evk3"},
                 {"ann/reports/", "%2Fhome%2Fq4%2Evk3"}};
    for (const auto& C : Cases) {
        TFixtureExport E(
            [&C](TvekHTMLExport& F) {
                F.Navigator = true;
                F.Server = true;
                F.ReportPath = QString::fromLatin1(C.ReportPath);
            },
            QStringLiteral("report.html"), QStringLiteral("/home/ann/reports/q4.vk3"));
        const QString Nav = ReadFile(E.Path(QStringLiteral("report.files/nav.html")));
        EXPECT_TRUE(Nav.contains(QStringLiteral("var vkRepName = \"%1\";").arg(QLatin1String(C.Named))))
            << C.ReportPath << Nav.toStdString();
        // No RefreshLink is set here, so the script builds the request from its own variables: the
        // encoded name and the multipage flag.
        EXPECT_TRUE(Nav.contains(
            u"parent.location = \"result?report=\" + vkRepName + \"&multipage=\" + vkMultipage;"))
            << C.ReportPath;
    }
}

TEST(HTMLExport, MultipageNavigatorGivesEachPageItsFileAndBackground) {
    TFixtureExport E(
        [](TvekHTMLExport& F) {
            F.Navigator = true;
            F.Multipage = true;
            F.Background = true;
            F.Server = true;
            // Text meant to close the JavaScript string and then the script element. The
            // expectation on nav.html below shows it kept inside the string, with its quotes and
            // angle brackets escaped.
            F.RefreshLink = QStringLiteral("x\";alert(1);\"</script>");
        },
        QStringLiteral("my report.html"));
    EXPECT_EQ(
        E.AllFiles(),
        (QStringList{"my report.files/1.html", "my report.files/2.html", "my report.files/3.html",
                     "my report.files/backgrnd1.png", "my report.files/backgrnd2.png",
                     "my report.files/backgrnd3.png", "my report.files/img0.png", "my report.files/img1.png",
                     "my report.files/img2.png", "my report.files/nav.html", "my report.html"}));
    for (const QString& Name : E.AllFiles())
        if (Name.endsWith(u".html")) ExpectValidHtml(E.Path(Name));
    // The folder's name holds a blank, which is %20 in the references though the files on disk
    // keep the blank. The main frame opens on the first page's file.
    EXPECT_EQ(XPath(E.Path(QStringLiteral("my report.html")), QStringLiteral("//frame/@src")),
              (QStringList{"my%20report.files/nav.html", "my%20report.files/1.html"}));
    QStringList Backgrounds;
    for (int Page = 1; Page <= 3; ++Page) {
        const QString Doc = E.Path(QStringLiteral("my report.files/%1.html").arg(Page));
        // One image and the page's own background. Both lie in the same folder as the page.
        ExpectPicturesExist(Doc, 2);
        Backgrounds << XPath(Doc, QStringLiteral("//body/@background"));
        // The jump to page 2 is now a reference to that page's file, on page 2 itself as well.
        EXPECT_EQ(XPath(Doc, QStringLiteral("count(//a[@href='2.html'])")), QStringList{"1"}) << Page;
        EXPECT_TRUE(XPath(Doc, QStringLiteral("//script")).isEmpty());
    }
    EXPECT_EQ(Backgrounds, (QStringList{"backgrnd1.png", "backgrnd2.png", "backgrnd3.png"}));
    const QString Nav = ReadFile(E.Path(QStringLiteral("my report.files/nav.html")));
    EXPECT_TRUE(Nav.contains(u"var vkMultipage = 1;"));
    EXPECT_TRUE(Nav.contains(u"parent.location = \"x\\\";alert(1);\\\"\\u003c/script\\u003e\";"))
        << Nav.toStdString();
    EXPECT_TRUE(Nav.contains(u"<button name=\"bRefresh\""));
    EXPECT_TRUE(Nav.contains(u"<button name=\"bPrint\""));
    // The navigator's one script element holds everything up to its own end.
    EXPECT_EQ(Nav.count(u"</script>"), 2);
}

TEST(HTMLExport, CompanionFilesBesideTheMainFile) {
    TFixtureExport E([](TvekHTMLExport& F) {
        F.Navigator = true;
        F.PicsInSameFolder = true;
    });
    // There is no companion folder here. Each file carries the main file's base name as a prefix
    // instead, which keeps exports with different names apart in one folder.
    EXPECT_EQ(E.AllFiles(), (QStringList{"report.html", "report.img0.png", "report.img1.png",
                                         "report.img2.png", "report.main.html", "report.nav.html"}));
    EXPECT_EQ(XPath(E.Path(QStringLiteral("report.html")), QStringLiteral("//frame/@src")),
              (QStringList{"report.nav.html", "report.main.html"}));
    // The script needs the prefix to put together the names of the pages, as in "report." before
    // "2.html".
    EXPECT_TRUE(ReadFile(E.Path(QStringLiteral("report.nav.html"))).contains(u"var vkPrefix=\"report.\";"));
    ExpectPicturesExist(E.Path(QStringLiteral("report.main.html")), 3);
}

// The navigator's script run by a JavaScript engine over a stand-in of its form and frames: a page typed
// into the page field (a string) and then Next moves on by one page, and no further than the last.
TEST(HTMLExport, NavigatorScriptMovesThroughThePages) {
    // Visited holds the main frame's address after each of three moves, then the page field and
    // the disabled flags of Next and First. Page '2' is given as a string: if it were kept as one,
    // adding 1 would give 21. The third move asks for page 4 and stays on 3, where Next is
    // disabled (1) and First is not (0).
    const struct {
        bool Multipage, SameFolder;
        const char* NavFile;
        const char* Visited;
    } Cases[] = {
        {true, true, "report.nav.html", "report.2.html report.3.html report.3.html 3 1 0"},
        {false, false, "report.files/nav.html", "main.html#PageN2 main.html#PageN3 main.html#PageN3 3 1 0"},
    };
    for (const auto& C : Cases) {
        TFixtureExport E([&C](TvekHTMLExport& F) {
            F.Navigator = true;
            F.Multipage = C.Multipage;
            F.PicsInSameFolder = C.SameFolder;
        });
        const QString Nav = ReadFile(E.Path(QString::fromLatin1(C.NavFile)));
        const QString Open = QStringLiteral("<script language=\"javascript\" type=\"text/javascript\">");
        // Without the opening tag indexOf gives -1, so From would be one less than the tag's
        // length. The assertion below catches that by asking for more than the length.
        const qsizetype From = Nav.indexOf(Open) + Open.size();
        const qsizetype To = Nav.indexOf(QStringLiteral("</script></head>"));
        ASSERT_TRUE(From > Open.size() && To > From) << C.NavFile;
        const QString Script =
            QStringLiteral("var document = {PgForm: {PgEdit: {value: ''}, bFirst: {}, bPrev: {}, bNext: {}, "
                           "bLast: {}}};\nvar parent = {mainFrame: {location: ''}, location: ''};\n") +
            Nav.mid(From, To - From) +
            QStringLiteral("\nvar Seen = []; UpdateNav(vkCurPage);\n"
                           "DoPage('2'); Seen.push(parent.mainFrame.location);\n"
                           "DoPage(vkCurPage + 1); Seen.push(parent.mainFrame.location);\n"
                           "DoPage(vkCurPage + 1); Seen.push(parent.mainFrame.location);\n"
                           "Seen.push(document.PgForm.PgEdit.value, document.PgForm.bNext.disabled, "
                           "document.PgForm.bFirst.disabled);\nconsole.log(Seen.join(' '));\n");
        QProcess Node;
        // The dash makes node read the program from standard input, which avoids a temporary file
        // and any quoting of the script.
        Node.start(QStringLiteral("node"), {QStringLiteral("-")});
        ASSERT_TRUE(Node.waitForStarted(30000)) << "scripts/deps.sh installs node";
        Node.write(Script.toUtf8());
        // Node runs the program only when its input has ended, so without closing the channel the
        // wait below would run into its timeout.
        Node.closeWriteChannel();
        ASSERT_TRUE(Node.waitForFinished(60000));
        EXPECT_EQ(QString::fromUtf8(Node.readAllStandardOutput()).trimmed().toStdString(), C.Visited)
            << QString::fromUtf8(Node.readAllStandardError()).toStdString();
    }
}

// One document a page, without the navigator: the folder of pages and pictures is all there is.
TEST(HTMLExport, PagesWithoutTheNavigatorAreTheirFolderOnly) {
    TFixtureExport E([](TvekHTMLExport& F) { F.Multipage = true; });
    // No report.html is written, although that is the name the export was given: it only lends its
    // base name to the folder.
    EXPECT_EQ(E.AllFiles(),
              (QStringList{"report.files/1.html", "report.files/2.html", "report.files/3.html",
                           "report.files/img0.png", "report.files/img1.png", "report.files/img2.png"}));
    EXPECT_TRUE(E.Report->Errors()->Count() == 0) << E.Report->Errors()->Text().toStdString();
}

TEST(HTMLExport, TemplatesWithoutEventsLeaveEmptyPages) {
    TFixtureExport E([](TvekHTMLExport& F) {
        F.Navigator = true;
        F.UseTemplates = true;
    });
    // With templates on, the frameset and the navigator consist of what the handlers supply, which
    // is nothing here. The report pages do not come from a template and are written as usual.
    EXPECT_EQ(QFileInfo(E.Path(QStringLiteral("report.html"))).size(), 0);
    EXPECT_EQ(QFileInfo(E.Path(QStringLiteral("report.files/nav.html"))).size(), 0);
    EXPECT_GT(QFileInfo(E.Path(QStringLiteral("report.files/main.html"))).size(), 0);

    // Declared before the export because the handler fills it by reference while the constructor
    // of T runs.
    QString NavArgs;
    TFixtureExport T([&](TvekHTMLExport& F) {
        F.Navigator = true;
        F.UseTemplates = true;
        F.OnGetNavTemplate = [&](const QString& Name, bool Multi, bool Same, const QString& Prefix, int Pages,
                                 QString& Template) {
            NavArgs = QStringLiteral("%1|%2|%3|%4").arg(Multi).arg(Same).arg(Prefix).arg(Pages);
            Template = QStringLiteral("nav of ") + Name;
        };
        F.OnGetMainTemplate = [](const QString& Title, const QString& Folder, bool, QString& Template) {
            Template = Title + u'|' + Folder;
        };
    });
    // The flags print as 0 for false. The prefix "report." is handed over even though the files go
    // into the companion folder, so a template has to look at the flag for the same folder before
    // using it.
    EXPECT_EQ(NavArgs, u"0|0|report.|3");
    // The handler's text is the whole file, with nothing added around it. The title reaches the
    // handler as the report holds it, without escaping.
    EXPECT_EQ(ReadFile(T.Path(QStringLiteral("report.html"))), u"Three <b>pages</b> & more|report.files/");
}

TEST(HTMLExport, CommandWritesTheDocumentAndItsPictures) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("report.html"));
    const vek_test::TVekoraRun R = vek_test::RunVekora({"export", Fixture, "--format", "html", "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    // The command prints one line for each file written: the document and three pictures.
    EXPECT_EQ(R.Out.split(u'\n', Qt::SkipEmptyParts).size(), 4) << R.Out.toStdString();
    ExpectValidHtml(Out);
    ExpectTextNotMarkup(Out);
    ExpectPicturesExist(Out, 3);
    // The line feed before the name ties the match to the start of a line, so "html" at the end of
    // a longer format name would not do.
    EXPECT_TRUE(vek_test::RunVekora({"export", "--list"}).Out.contains(u"\nhtml\tHTML file\n"));
}

TEST(HTMLExport, DialogReadsThePictureFormatAndTheNavigator) {
    auto Dialogs = std::make_unique<TRecordingDialogs>();
    Dialogs->FileName = QStringLiteral("/tmp/picked.html");
    // Taken before the move below hands the object over. The pointer stays usable for as long as
    // Override lives, which is to the end of the test.
    TRecordingDialogs* Shown = Dialogs.get();
    TDialogServiceOverride Override(std::move(Dialogs));
    const struct {
        bool Slave;
        // The position to pick in the dialog's list of picture formats: 0 stands for no pictures,
        // 1 for JPG and 3 for GIF. Without pictures the type stays gpPNG.
        int Picture;
        bool Pictures;
        TvekPictureType Type;
    } Cases[] = {{false, 3, true, gpGIF}, {false, 0, false, gpPNG}, {true, 1, true, gpJPG}};
    // The save dialog offers the report's file under the export's extension, not the report's name.
    TvekReport Report(nullptr);
    // The file name and the report's name differ on purpose, so that the offered sales.html can
    // only have come from the file.
    Report.SetFileName(QStringLiteral("/data/reports/sales.vk3"));
    Report.ReportOptions()->Name = QStringLiteral("Quarterly");
    for (const auto& C : Cases) {
        auto Filter = MakeFilter();
        Filter->Report = &Report;
        Filter->SlaveExport = C.Slave;
        Filter->Navigator = true;
        QStringList Boxes;
        bool NavigatorEnabled = false;
        // ShowModal blocks until the dialog is closed. The timer is set before it and fires inside
        // the dialog's own event loop, where the lambda works the controls and presses OK. The
        // captured references hold, because ShowModal returns only after that.
        QTimer::singleShot(0, [&] {
            auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(D, nullptr);
            EXPECT_EQ(D->windowTitle(), u"Export to HTML table");
            D->findChild<QComboBox*>()->setCurrentIndex(C.Picture);
            for (QCheckBox* Box : D->findChildren<QCheckBox*>()) {
                Boxes << Box->text();
                // Read while the dialog is still open, as its controls are out of reach once
                // ShowModal has returned.
                if (Box->text() == u"Page navigator") NavigatorEnabled = Box->isEnabled();
            }
            for (QPushButton* B : D->findChildren<QPushButton*>())
                if (B->text() == u"OK") B->click();
        });
        EXPECT_EQ(Filter->ShowModal(), mrOk);
        EXPECT_EQ(Filter->ExportPictures, C.Pictures) << C.Picture;
        EXPECT_EQ(Filter->PictureType, C.Type) << C.Picture;
        EXPECT_EQ(NavigatorEnabled, !C.Slave);
        // A slave export writes one document: the navigator is switched off and no file is asked for.
        EXPECT_EQ(Filter->Navigator, !C.Slave);
        EXPECT_EQ(Filter->FileName, C.Slave ? QString() : QStringLiteral("/tmp/picked.html"));
        EXPECT_TRUE(Boxes.contains(u"Styles") && Boxes.contains(u"All in one folder") &&
                    Boxes.contains(u"Multipage") && Boxes.contains(u"Background"))
            << Boxes.join(u',').toStdString();
    }
    // Three runs but two entries: the slave export does not open the save dialog.
    EXPECT_EQ(Shown->Filters, (QStringList(2, QStringLiteral("HTML file (*.html)|*.html"))));
    EXPECT_EQ(Shown->Offered, (QStringList(2, QStringLiteral("sales.html"))));
}

} // namespace exporthtml_test
