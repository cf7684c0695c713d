// The document outline made from the prepared report's outline, and the link annotations made from the
// hyperlinks of report objects.

#include "core/objects/vekViews.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "engine/vekOutline.h"
#include "engine/vekPreviewPages.h"
#include "export/pdf/vekExportPDF.h"
#include "export/vekExportHTML.h"
#include "rtl/StringList.h"
#include <cmath>
#include <set>

namespace vekora {

namespace {

// A URI is ASCII: the HTML export's check drops script and data links and percent-encodes what a URL
// cannot hold (an existing escape stays as it is). Empty: no link.
QByteArray UriText(const QString& Url) {
    return vekHTMLSafeURL(Url).toLatin1();
}

// The URI as a literal string, as it stands where its parentheses pair up; else (and with a backslash)
// escaped, so the string still ends where the URI does.
QByteArray PdfString(const QByteArray& Uri) {
    int Depth = 0;
    bool Plain = !Uri.contains('\\');
    for (const char C : Uri) {
        if (C == '(') ++Depth;
        if (C == ')' && --Depth < 0) break;
    }
    Plain = Plain && Depth == 0;
    return '(' + (Plain ? Uri : TvekPDFExport::EscapeSpecialChar(Uri)) + ')';
}

} // namespace

bool TvekPDFExport::IsPageInRange(int Index) const {
    return FExportedPages.isEmpty() || FExportedPages.contains(QString::number(Index + 1));
}

// Position of prepared page Index among the exported pages, or -1.
int TvekPDFExport::ExportedPagePosition(int Index) const {
    if (FExportedPages.isEmpty()) return Index < FPagesRef.size() ? Index : -1;
    return int(FExportedPages.indexOf(QString::number(Index + 1)));
}

void TvekPDFExport::PrepareOutline(TvekCustomOutline* Source, TvekPDFOutlineNode* Parent, int& Number) {
    TvekPDFOutlineNode* Prev = nullptr;
    const int Count = Source->Count();
    for (int I = 0; I < Count; ++I) {
        QString Text;
        int Page = 0, Top = 0;
        Source->GetItem(I, Text, Page, Top);
        if (!IsPageInRange(Page) || ExportedPagePosition(Page) < 0) continue;
        FOutlineNodes.push_back(std::make_unique<TvekPDFOutlineNode>());
        TvekPDFOutlineNode* Node = FOutlineNodes.back().get();
        Node->Title = Text;
        Node->Dest = Page;
        Node->Top = Top;
        Node->Prev = Prev;
        Node->Parent = Parent;
        Node->Number = ++Number;
        if (Prev)
            Prev->Next = Node;
        else
            Parent->First = Node;
        Source->LevelDown(I);
        PrepareOutline(Source, Node, Number);
        Source->LevelUp();
        Parent->Count += 1;
        Parent->CountTree += Node->CountTree + 1;
        Prev = Node;
    }
    Parent->Last = Prev;
}

void TvekPDFExport::WriteOutline(TvekPDFOutlineNode* Node) {
    // Siblings in a loop, children by recursion: the depth is the outline's depth, not its length.
    for (; Node != nullptr; Node = Node->Next) {
        const int N = UpdateXRef();
        WriteLn(FOutput, ObjNumber(N));
        WriteLn(FOutput, QByteArray("<<"));
        WriteLn(FOutput, "/Title " + PrepareString(Node->Title, N));
        WriteLn(FOutput, "/Parent " + ObjNumberRef(Node->Parent->Number));
        if (Node->Prev) WriteLn(FOutput, "/Prev " + ObjNumberRef(Node->Prev->Number));
        if (Node->Next) WriteLn(FOutput, "/Next " + ObjNumberRef(Node->Next->Number));
        if (Node->First) {
            WriteLn(FOutput, "/First " + ObjNumberRef(Node->First->Number));
            WriteLn(FOutput, "/Last " + ObjNumberRef(Node->Last->Number));
            WriteLn(FOutput, "/Count " + QByteArray::number(Node->Count));
        }
        const int K = ExportedPagePosition(Node->Dest);
        const double Y = std::nearbyint(FPages[size_t(K)].Height - Node->Top * 0.75);
        WriteLn(FOutput,
                "/Dest [" + FPagesRef[K].toLatin1() + " 0 R /XYZ 0 " + QByteArray::number(qint64(Y)) + " 0]");
        WriteLn(FOutput, QByteArray(">>"));
        WriteLn(FOutput, QByteArray("endobj"));
        WriteOutline(Node->First);
    }
}

void TvekPDFExport::WriteOutlineAndAnnots() {
    TvekCustomOutline* Source = Report != nullptr && Report->PreviewPages() != nullptr
                                    ? Report->PreviewPages()->Outline.get()
                                    : nullptr;
    // The pages in the file, for the outline's and the links' targets alike: a link of a page range
    // must not jump to whatever page stands at its prepared page's number.
    FExportedPages.clear();
    if (Report != nullptr && Report->PreviewPages() != nullptr) {
        TStringList Pages;
        vekParsePageNumbers(PageNumbers, &Pages, Report->PreviewPages()->Count());
        // The pages stand in the file once each and in their order, whatever order the range names them in.
        std::set<int> Numbers;
        for (int I = 0; I < Pages.Count(); ++I) Numbers.insert(Pages.Get(I).toInt());
        for (const int N : Numbers) FExportedPages << QString::number(N);
    }
    if (Outline && Source != nullptr) {
        TvekPDFOutlineNode Root;
        int Number = int(FXRef.size()) + 1;
        Source->LevelRoot();
        PrepareOutline(Source, &Root, Number);
        Source->LevelRoot();
        if (Root.First) {
            Root.Number = UpdateXRef();
            FOutlineRoot = Root.Number;
            WriteLn(FOutput, ObjNumber(Root.Number));
            WriteLn(FOutput, QByteArray("<<"));
            WriteLn(FOutput, QByteArray("/Type /Outlines"));
            WriteLn(FOutput, "/Count " + QByteArray::number(Root.Count));
            WriteLn(FOutput, "/First " + ObjNumberRef(Root.First->Number));
            WriteLn(FOutput, "/Last " + ObjNumberRef(Root.Last->Number));
            WriteLn(FOutput, QByteArray(">>"));
            WriteLn(FOutput, QByteArray("endobj"));
            WriteOutline(Root.First);
        }
        FOutlineNodes.clear();
    }
    WriteAnnots();
}

void TvekPDFExport::WriteLink(const QString& Url, const QByteArray& Rect) {
    if (Url.isEmpty()) return;
    if (Url.startsWith(u'#')) {
        auto* Pages = Report != nullptr ? dynamic_cast<TvekPreviewPages*>(Report->PreviewPages()) : nullptr;
        TvekXMLItem* Anchor = Pages != nullptr ? Pages->FindAnchor(Url.mid(1)) : nullptr;
        if (Anchor == nullptr) return;
        bool Ok = false;
        const int Page = Anchor->Prop(QStringLiteral("page")).toInt(&Ok);
        const double Top = Anchor->Prop(QStringLiteral("top")).toDouble();
        if (Ok) WritePageAnchor(Page, Top, Rect);
    } else if (Url.startsWith(u'@')) {
        bool Ok = false;
        const int Page = Url.mid(1).toInt(&Ok);
        if (Ok && Page > 0) WritePageAnchor(Page - 1, 0, Rect);
    } else {
        WriteExternalLink(Url, Rect);
    }
}

void TvekPDFExport::WritePageAnchor(int Page, double Top, const QByteArray& Rect) {
    TvekPDFAnnot A;
    A.Number = UpdateXRef();
    FPageAnnots += ObjNumberRef(A.Number) + "\r\n";
    A.Rect = Rect;
    A.DestPage = Page;
    A.DestTop = Top;
    FAnnots.push_back(A);
}

void TvekPDFExport::WriteExternalLink(const QString& Url, const QByteArray& Rect) {
    if (UriText(Url).isEmpty()) return;
    TvekPDFAnnot A;
    A.Number = UpdateXRef();
    FPageAnnots += ObjNumberRef(A.Number) + "\r\n";
    A.Rect = Rect;
    A.Hyperlink = Url;
    FAnnots.push_back(A);
}

void TvekPDFExport::WriteAnnots() {
    for (TvekPDFAnnot& A : FAnnots) {
        SetXRefPos(A.Number);
        WriteLn(FOutput, ObjNumber(A.Number));
        WriteLn(FOutput, QByteArray("<<"));
        WriteLn(FOutput, QByteArray("/Type /Annot"));
        WriteLn(FOutput, QByteArray("/Subtype /Link"));
        WriteLn(FOutput, "/Rect [" + A.Rect + "]");
        if (!A.Hyperlink.isEmpty()) {
            WriteLn(FOutput, QByteArray("/BS << /W 0 >>"));
            WriteLn(FOutput, QByteArray("/A <<"));
            const QByteArray Uri = UriText(A.Hyperlink);
            WriteLn(FOutput, "/URI " + (FProtection ? ByteString(Uri, A.Number) : PdfString(Uri)));
            WriteLn(FOutput, QByteArray("/Type /Action"));
            WriteLn(FOutput, QByteArray("/S /URI"));
            WriteLn(FOutput, QByteArray(">>"));
        } else {
            const int K = ExportedPagePosition(A.DestPage);
            if (K >= 0) {
                // Measured from the top of the page jumped to: a page of another height than the link's
                // would put the place too high or too low.
                A.DestY = vekViewRound(FPages[size_t(K)].Height - FMarginTop - A.DestTop * 0.75);
                WriteLn(FOutput, QByteArray("/Border [16 16 0]"));
                WriteLn(FOutput, "/Dest [" + FPagesRef[K].toLatin1() + " 0 R /XYZ null " +
                                     QByteArray::number(A.DestY) + " null]");
            } else {
                // A page that was not exported: the reserved annotation stays, without a target.
                WriteLn(FOutput, QByteArray("/Border [0 0 0]"));
            }
        }
        WriteLn(FOutput, QByteArray(">>"));
        WriteLn(FOutput, QByteArray("endobj"));
    }
}

} // namespace vekora
