#include "export/vekExportXML.h"

#include "core/objects/vekPages.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekProgress.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "export/vekExportDialogs.h"
#include "export/vekExportFile.h"
#include "rtl/SysUtils.h"
#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <cmath>

namespace vekora {

namespace {

QString Fixed2(long double Value) {
    return QString::number(double(Value), 'f', 2);
}

QString TruncReturns(const TvekWideStrings* Lines) {
    QStringList Parts;
    for (int I = 0; I < Lines->Count(); ++I) Parts << Lines->Get(I);
    return Parts.join(QStringLiteral("\r\n"));
}

bool IsDigits(const QString& S) {
    for (QChar C : S) {
        const ushort U = C.unicode();
        if (!(C.isDigit() || C == u' ' || C == u',' || C == u'-' || C == u'.' || U == 160 ||
              (U & 0xFF) == 240))
            return false;
    }
    return true;
}

QString AlignH(TvekHAlign A) {
    switch (A) {
    case haRight: return QStringLiteral("Right");
    case haCenter: return QStringLiteral("Center");
    case haBlock: return QStringLiteral("Justify");
    default: return QStringLiteral("Left");
    }
}

QString AlignV(TvekVAlign A) {
    switch (A) {
    case vaBottom: return QStringLiteral("Bottom");
    case vaCenter: return QStringLiteral("Center");
    default: return QStringLiteral("Top");
    }
}

// The workbook text, written line by line with CR LF.
class TWorkbook {
public:
    void Line(const QString& S) { FText += S.toUtf8() + "\r\n"; }
    const QByteArray& Bytes() const { return FText; }

private:
    QByteArray FText;
};

} // namespace

QString vekXMLExportEscape(const QString& S) {
    QString Result;
    Result.reserve(S.size());
    for (qsizetype I = 0; I < S.size(); ++I) {
        const QChar C = S.at(I);
        const ushort U = C.unicode();
        if (!vekIsDocumentUnit(S, I))
            continue; // no XML document may hold it
        else if (C == u'&')
            Result += QStringLiteral("&amp;");
        else if (C == u'"')
            Result += QStringLiteral("&quot;");
        else if (C == u'<')
            Result += QStringLiteral("&lt;");
        else if (C == u'>')
            Result += QStringLiteral("&gt;");
        else if (U == 13)
            continue;
        else if (U == 10 || U == 9)
            Result += QStringLiteral("&#%1;").arg(U);
        else if (U < 32)
            continue;
        else
            Result += C;
    }
    return Result;
}

QString vekXMLExportConvertFormat(const QString& F) {
    if (F.isEmpty()) return QString();
    QString D;
    const qsizetype Dot = F.indexOf(u'.');
    if (Dot >= 0) {
        const int N = F.mid(Dot + 1, F.size() - Dot - 2).toInt();
        if (N > 0) D = u'.' + QString(N, u'0');
    }
    switch (F.back().unicode()) {
    case 'f': return QStringLiteral("0") + D;
    case 'g': return QStringLiteral("0.##");
    case 'm': return QStringLiteral("#,##0.00");
    case 'n': return QStringLiteral("#,##0") + D;
    default: return QStringLiteral("#,##0.00");
    }
}

TvekXMLExport::TvekXMLExport(TComponent* AOwner) : TvekCustomExportFilter(AOwner) {
    FilterDesc = vekGet(8105);
    DefaultExt = vekGet(8106);
}

TvekXMLExport::~TvekXMLExport() = default;

void TvekXMLExport::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekXMLExport;
    P.Prop("ExportStyles", &C::ExportStyles, &C::ExportStyles).Default(true);
    P.Prop("ExportPageBreaks", &C::ExportPageBreaks, &C::ExportPageBreaks).Default(true);
    P.Prop("OpenExcelAfterExport", &C::OpenExcelAfterExport, &C::OpenExcelAfterExport).Default(false);
    P.Prop("Wysiwyg", &C::Wysiwyg, &C::Wysiwyg).Default(true);
    P.Prop("Background", &C::Background, &C::Background).Default(true);
    P.Prop("Creator", &C::Creator, &C::Creator);
    P.Prop("EmptyLines", &C::EmptyLines, &C::EmptyLines).Default(true);
    P.Prop("SuppressPageHeadersFooters", &C::SuppressPageHeadersFooters, &C::SuppressPageHeadersFooters)
        .Default(false);
    P.Prop("RowsCount", &C::RowsCount, &C::SetRowsCount).Default(0);
    P.Prop("Split", &C::Split, &C::Split).Default(ssNotSplit);
}

QString TvekXMLExport::GetDescription() {
    return vekResources().Get(QStringLiteral("XlsXMLexport"));
}

void TvekXMLExport::SetRowsCount(int Value) {
    FRowsCount = Value > 0 ? Value : 0;
    Split = Value > 0 ? ssRowsCount : ssNotSplit;
}

TModalResult TvekXMLExport::ShowModal() {
    bool Continuous = !EmptyLines || SuppressPageHeadersFooters;
    bool PageBreaks = ExportPageBreaks && !Continuous;
    int Rows = FRowsCount;
    TvekExportDialogSpec Spec;
    Spec.Caption = vekGet(8100);
    Spec.FileFilter = vekGet(8105);
    Spec.DefaultExt = vekGet(8106);
    Spec.SettingsCaption = vekGet(8);
    Spec.Checks = {{vekGet(8102), &Wysiwyg},
                   {vekGet(8950), &Continuous},
                   {vekGet(6), &PageBreaks},
                   {vekGet(8103), &Background}};
    Spec.Numbers = {{vekGet(9000), &Rows, true}};
    Spec.OpenAfterExport = &OpenExcelAfterExport;
    const TModalResult Result = vekRunExportDialog(this, Spec);
    if (Result != mrOk) return Result;
    ExportPageBreaks = PageBreaks && !Continuous;
    EmptyLines = !Continuous;
    SuppressPageHeadersFooters = Continuous;
    if (Rows != FRowsCount || Split == ssRowsCount) SetRowsCount(Rows);
    return Result;
}

bool TvekXMLExport::Start() {
    FMatrix = vekOpenDocumentGrid(this, FOutput, vekGet(8106));
    if (FMatrix == nullptr) return false;
    FFirstPage = true;
    FMatrix->DotMatrix = Report != nullptr && Report->DotMatrixReport();
    FMatrix->ShowProgress = ShowProgress;
    FMatrix->MaxCellHeight = 562.784;
    FMatrix->Background = Background && EmptyLines;
    FMatrix->BackImage = false;
    FMatrix->Printable = ExportNotPrintable;
    FMatrix->RichText = true;
    FMatrix->PlainRich = true;
    FMatrix->EmptyLines = EmptyLines;
    FMatrix->Inaccuracy = Wysiwyg ? 0.5 : 10;
    FMatrix->DeleteHTMLTags = true;
    ExportPageBreaks = ExportPageBreaks && EmptyLines;
    return true;
}

void TvekXMLExport::StartPage(TvekComponent* Page, int) {
    if (!FFirstPage) return;
    if (auto* P = dynamic_cast<TvekReportPage*>(Page)) {
        FPageLeft = P->LeftMargin();
        FPageTop = P->TopMargin();
        FPageRight = P->RightMargin();
        FPageBottom = P->BottomMargin();
        FPageOrientation = P->Orientation();
    }
    FFirstPage = false;
}

void TvekXMLExport::ExportObject(TvekComponent* Obj) {
    auto* View = dynamic_cast<TvekView*>(Obj);
    if (View == nullptr || View->Name() == QStringLiteral("_pagebackground")) return;
    // Objects go a little below the top of their page (the grid's inaccuracy), whatever its margin; the
    // page itself is left as it was.
    TvekComponent* Page = View->Page();
    const double OldTop = Page != nullptr ? Page->Top() : 0;
    if (Page != nullptr) Page->SetTop(double(FMatrix->Inaccuracy));
    try {
        FMatrix->AddObject(View);
    } catch (...) {
        if (Page != nullptr) Page->SetTop(OldTop);
        throw;
    }
    if (Page != nullptr) Page->SetTop(OldTop);
}

void TvekXMLExport::FinishPage(TvekComponent* Page, int Index) {
    auto* P = dynamic_cast<TvekReportPage*>(Page);
    if (P == nullptr) return;
    FMatrix->AddPage(P->Orientation(), P->FMirrorMargins, P->Width(), P->Height(), P->LeftMargin(),
                     P->TopMargin(), P->RightMargin(), P->BottomMargin(), Index);
    TvekIEMPage* Record = FMatrix->GetIEPages(FMatrix->GetPagesCount() - 1);
    Record->PageName = P->Name();
    Record->PrintOnPreviousPage = P->FPrintOnPreviousPage;
}

void TvekXMLExport::Finish() {
    if (!vekWriteDocumentGrid(this, FOutput, FMatrix, [this](TStream* Out) { ExportPage(Out); })) return;
    if (OpenExcelAfterExport && Stream == nullptr) ShellExecute(FileName);
}

void TvekXMLExport::ExportPage(TStream* Out) {
    TvekIEMatrix& M = *FMatrix;
    TWorkbook W;
    std::unique_ptr<TvekProgress> Progress;
    if (ShowProgress) {
        Progress = std::make_unique<TvekProgress>();
        Progress->Execute(M.GetPagesCount(), QStringLiteral("Exporting pages"), true, true);
    }
    TvekReportOptions* Options = Report != nullptr ? Report->ReportOptions() : nullptr;
    W.Line(QStringLiteral("<?xml version=\"1.0\"?>"));
    W.Line(QStringLiteral("<?mso-application progid=\"Excel.Sheet\"?>"));
    W.Line(QStringLiteral("<?vk-application created=\"%1\"?>").arg(vekXMLExportEscape(Creator)));
    W.Line(QStringLiteral("<?vk-application homesite=\"https://example.org/vekora\"?>"));
    W.Line(QStringLiteral("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""));
    W.Line(QStringLiteral(" xmlns:o=\"urn:schemas-microsoft-com:office:office\""));
    W.Line(QStringLiteral(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\""));
    W.Line(QStringLiteral(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""));
    W.Line(QStringLiteral(" xmlns:html=\"http://www.w3.org/TR/REC-html40\">"));
    W.Line(QStringLiteral("<DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">"));
    W.Line(QStringLiteral("<Title>%1</Title>").arg(vekXMLExportEscape(Options ? Options->Name : QString())));
    W.Line(
        QStringLiteral("<Author>%1</Author>").arg(vekXMLExportEscape(Options ? Options->Author : QString())));
    const QDateTime Created = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)
                                  .addMSecs(qint64(std::llround(CreationTime * 86400000.0)));
    W.Line(QStringLiteral("<Created>%1</Created>")
               .arg(Created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))));
    // The report's version, when it has one: four empty parts would make the text "...". A part left
    // empty among given ones counts as 0.
    if (Options != nullptr) {
        QStringList Parts{Options->VersionMajor, Options->VersionMinor, Options->VersionRelease,
                          Options->VersionBuild};
        bool Any = false;
        for (QString& Part : Parts) {
            Part = Part.trimmed();
            Any = Any || !Part.isEmpty();
        }
        for (QString& Part : Parts)
            if (Part.isEmpty()) Part = QStringLiteral("0");
        if (Any) W.Line(QStringLiteral("<Version>%1</Version>").arg(vekXMLExportEscape(Parts.join(u'.'))));
    }
    W.Line(QStringLiteral("</DocumentProperties>"));
    W.Line(QStringLiteral("<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">"));
    W.Line(QStringLiteral("<ProtectStructure>False</ProtectStructure>"));
    W.Line(QStringLiteral("<ProtectWindows>False</ProtectWindows>"));
    W.Line(QStringLiteral("</ExcelWorkbook>"));

    if (ExportStyles) {
        W.Line(QStringLiteral("<Styles>"));
        for (int I = 0; I < M.GetStylesCount(); ++I) {
            const TvekIEMStyle* S = M.GetStyleById(I);
            W.Line(QStringLiteral("<Style ss:ID=\"s%1\">").arg(I));
            QString Font = QStringLiteral("<Font ss:FontName=\"%1\" ss:Size=\"%2\" ss:Color=\"%3\"")
                               .arg(vekXMLExportEscape(S->Font->Name()))
                               .arg(int(std::nearbyint(S->Font->Size())))
                               .arg(HTMLRGBColor(S->Font->Color()));
            const TFontStyles FS = S->Font->Style();
            if (FS.Contains(fsBold)) Font += QStringLiteral(" ss:Bold=\"1\"");
            if (FS.Contains(fsItalic)) Font += QStringLiteral(" ss:Italic=\"1\"");
            if (FS.Contains(fsUnderline)) Font += QStringLiteral(" ss:Underline=\"Single\"");
            if (FS.Contains(fsStrikeout)) Font += QStringLiteral(" ss:StrikeThrough=\"1\"");
            W.Line(Font + QStringLiteral("/>"));
            W.Line(QStringLiteral("<Interior ss:Color=\"%1\" ss:Pattern=\"Solid\"/>")
                       .arg(HTMLRGBColor(S->Color)));
            QString Rotate;
            if (S->Rotation >= 1 && S->Rotation <= 90)
                Rotate = QStringLiteral("ss:Rotate=\"%1\"").arg(S->Rotation);
            else if (S->Rotation >= 270 && S->Rotation <= 359)
                Rotate = QStringLiteral("ss:Rotate=\"%1\"").arg(S->Rotation - 360);
            W.Line(
                QStringLiteral("<Alignment ss:Horizontal=\"%1\" ss:Vertical=\"%2\" ss:WrapText=\"%3\" %4/>")
                    .arg(AlignH(S->HAlign), AlignV(S->VAlign),
                         S->WordWrap ? QStringLiteral("1") : QStringLiteral("0"), Rotate));
            W.Line(QStringLiteral("<Borders>"));
            const std::pair<TvekFrameType, const char*> Sides[] = {
                {ftLeft, "Left"}, {ftRight, "Right"}, {ftTop, "Top"}, {ftBottom, "Bottom"}};
            for (const auto& [Side, Name] : Sides)
                if (S->FrameTyp.Contains(Side))
                    W.Line(QStringLiteral(
                               "<Border ss:Position=\"%1\" ss:LineStyle=\"Continuous\" ss:Weight=\"%2\" "
                               "ss:Color=\"%3\" />")
                               .arg(QLatin1String(Name))
                               .arg(S->FrameWidth > 1 ? 3 : 1)
                               .arg(HTMLRGBColor(S->FrameColor)));
            W.Line(QStringLiteral("</Borders>"));
            const TvekFormat* F = S->DisplayFormat();
            if (F->Kind == fkNumeric && !F->FormatStr.isEmpty() && F->FormatStr != QStringLiteral("%2.2n"))
                W.Line(QStringLiteral("<NumberFormat ss:Format=\"%1\"/>")
                           .arg(vekXMLExportEscape(vekXMLExportConvertFormat(F->FormatStr))));
            W.Line(QStringLiteral("</Style>"));
        }
        W.Line(QStringLiteral("</Styles>"));
    }

    int Breaks = 0;
    int PrevRows = 0;
    std::vector<int> RowBreaks;
    QString SheetName;
    QSet<QString> SheetNames;
    auto StartWorkSheet = [&](QString Name) {
        if (Name.isEmpty()) Name = QStringLiteral("UnnamedPage_%1").arg(Breaks);
        SheetName = Name;
        // Worksheet names must differ.
        QString Unique = Name;
        for (int N = 2; SheetNames.contains(Unique.toLower()); ++N)
            Unique = QStringLiteral("%1 (%2)").arg(Name).arg(N);
        SheetNames.insert(Unique.toLower());
        W.Line(QStringLiteral("<Worksheet ss:Name=\"%1\">").arg(vekXMLExportEscape(Unique)));
        W.Line(QStringLiteral(
                   "<Table ss:ExpandedColumnCount=\"%1\" ss:ExpandedRowCount=\"%2\" x:FullColumns=\"1\" "
                   "x:FullRows=\"1\">")
                   .arg(M.Width())
                   .arg(M.Height()));
        for (int I = 1; I < M.Width(); ++I)
            W.Line(QStringLiteral("<Column ss:AutoFitWidth=\"0\" ss:Width=\"%1\"/>")
                       .arg(Fixed2((M.GetXPosById(I) - M.GetXPosById(I - 1)) / 1.6)));
    };
    auto FinishWorkSheet = [&](int RowsWritten) {
        W.Line(QStringLiteral("</Table>"));
        W.Line(QStringLiteral("<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">"));
        W.Line(QStringLiteral("<PageSetup>"));
        if (FPageOrientation == poLandscape) W.Line(QStringLiteral("<Layout x:Orientation=\"Landscape\"/>"));
        W.Line(QStringLiteral("<PageMargins x:Bottom=\"%1\" x:Left=\"%2\" x:Right=\"%3\" x:Top=\"%4\"/>")
                   .arg(Fixed2(FPageBottom / 26.6), Fixed2(FPageLeft / 26.6), Fixed2(FPageRight / 26.6),
                        Fixed2(FPageTop / 26.6)));
        W.Line(QStringLiteral("</PageSetup>"));
        W.Line(QStringLiteral("</WorksheetOptions>"));
        if (ExportPageBreaks) {
            W.Line(QStringLiteral("<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\">"));
            W.Line(QStringLiteral("<RowBreaks>"));
            for (int Row : RowBreaks) {
                W.Line(QStringLiteral("<RowBreak>"));
                W.Line(QStringLiteral("<Row>%1</Row>").arg(Row));
                W.Line(QStringLiteral("</RowBreak>"));
            }
            W.Line(QStringLiteral("</RowBreaks>"));
            W.Line(QStringLiteral("</PageBreaks>"));
        }
        PrevRows = RowsWritten;
        RowBreaks.clear();
        W.Line(QStringLiteral("</Worksheet>"));
    };

    const TvekIEMPage* First = M.GetIEPages(0);
    StartWorkSheet(First != nullptr ? First->PageName : QString());
    const QString Thousand(FormatSettings.ThousandSeparator);
    bool Cancelled = false;
    for (int y = 0; y < M.Height() - 1 && !Cancelled; ++y) {
        W.Line(QStringLiteral("<Row ss:Height=\"%1\">")
                   .arg(Fixed2((M.GetYPosById(y + 1) - M.GetYPosById(y)) / 1.376)));
        const bool PageEnds = Breaks < M.GetPagesCount() && M.GetYPosById(y) >= M.GetPageBreak(Breaks);
        const bool RowsFull = FRowsCount > 0 && y + 1 - PrevRows >= FRowsCount;
        if (PageEnds || RowsFull) {
            // Row breaks count from the worksheet's first row.
            RowBreaks.push_back(y - PrevRows);
            ++Breaks;
            if (Progress) {
                Progress->Tick();
                if (Progress->Terminated()) {
                    W.Line(QStringLiteral("</Row>"));
                    Cancelled = true;
                    break;
                }
            }
        }
        for (int x = 0; x < M.Width(); ++x) {
            TvekIEMObject* Obj = M.GetObject(x, y);
            if (Obj == nullptr) {
                W.Line(QStringLiteral("<Cell ss:Index=\"%1\" />").arg(x + 1));
                continue;
            }
            if (Obj->Counter != 0) continue;
            Obj->Counter = 1;
            if (!Obj->IsText) continue;
            int px = 0, py = 0, dx = 0, dy = 0;
            M.GetObjectPos(M.GetCell(x, y), px, py, dx, dy);
            QString Cell = QStringLiteral("<Cell ss:Index=\"%1\" ").arg(x + 1);
            if (dx > 1) Cell += QStringLiteral("ss:MergeAcross=\"%1\" ").arg(dx - 1);
            if (dy > 1) Cell += QStringLiteral("ss:MergeDown=\"%1\" ").arg(dy - 1);
            if (ExportStyles && Obj->StyleIndex >= 0)
                Cell += QStringLiteral("ss:StyleID=\"s%1\" ").arg(Obj->StyleIndex);
            W.Line(Cell + u'>');
            QString Text = TruncReturns(Obj->Memo());
            const TvekFormat* F = Obj->Style != nullptr ? Obj->Style->DisplayFormat() : nullptr;
            if (F != nullptr && F->Kind == fkNumeric && IsDigits(Text) && !Text.trimmed().isEmpty()) {
                Text.remove(Thousand);
                Text.remove(FormatSettings.CurrencyString);
                const QString Decimal = F->DecimalSeparator.isEmpty()
                                            ? QString(FormatSettings.DecimalSeparator)
                                            : F->DecimalSeparator;
                Text.replace(Decimal, QStringLiteral("."));
                W.Line(QStringLiteral("<Data ss:Type=\"Number\">%1</Data>").arg(Text.trimmed()));
            } else {
                W.Line(QStringLiteral("<Data ss:Type=\"String\">%1</Data>").arg(vekXMLExportEscape(Text)));
            }
            W.Line(QStringLiteral("</Cell>"));
        }
        W.Line(QStringLiteral("</Row>"));
        if (Split == ssRowsCount && FRowsCount > 0 && y + 1 - PrevRows >= FRowsCount) {
            FinishWorkSheet(y + 1);
            StartWorkSheet(QString());
            continue;
        }
        const TvekIEMPage* Next = M.GetIEPages(Breaks);
        if (Next == nullptr) continue;
        const bool NewName = Next->PageName != SheetName;
        if ((Split == ssRPages && NewName) ||
            (Split == ssPrintOnPrev && NewName && Breaks >= 1 && !Next->PrintOnPreviousPage)) {
            FinishWorkSheet(y + 1);
            StartWorkSheet(Next->PageName);
        }
    }
    FinishWorkSheet(M.Height() - 1);
    W.Line(QStringLiteral("</Workbook>"));
    Out->WriteBuffer(W.Bytes());
}

} // namespace vekora
