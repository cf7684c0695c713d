/*
 * Writes report pages as CSV text. The base class fills FMatrix with a page's objects and calls
 * ExportPage, which walks the cells row by row, has PrepareString turn an object's text into a
 * field with its separator, and sends each finished line to the stream. ShowModal lets the dialog
 * change the option fields in place, and the writing code reads them afterwards.
 */
#include "export/vekExportCSV.h"

#include "core/platform/vekFMX.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "export/vekExportDialogs.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

namespace vekora {

TvekCSVExport::TvekCSVExport(TComponent* AOwner) : TvekTextGridExport(AOwner) {
    Separator = QString(FormatSettings.ListSeparator);
    FilterDesc = vekGet(8851);
    DefaultExt = vekGet(8852);
}

TvekCSVExport::~TvekCSVExport() = default;

void TvekCSVExport::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekCSVExport;
    // No default here: the constructor takes the starting value from the number settings.
    P.Prop("Separator", &C::Separator, &C::Separator);
    P.Prop("OEMCodepage", &C::OEMCodepage, &C::OEMCodepage).Default(false);
    P.Prop("OpenAfterExport", &C::OpenAfterExport, &C::OpenAfterExport).Default(false);
    P.Prop("NoSysSymbols", &C::NoSysSymbols, &C::NoSysSymbols).Default(true);
    P.Prop("ForcedQuotes", &C::ForcedQuotes, &C::ForcedQuotes).Default(false);
}

QString TvekCSVExport::GetDescription() {
    return vekResources().Get(QStringLiteral("CSVExport"));
}

TModalResult TvekCSVExport::ShowModal() {
    TvekExportDialogSpec Spec;
    Spec.Caption = vekGet(8850);
    Spec.FileFilter = vekGet(8851);
    Spec.DefaultExt = vekGet(8852);
    Spec.SettingsCaption = vekGet(8302);
    Spec.Checks = {{vekGet(8304), &OEMCodepage}};
    Spec.Separator = &Separator;
    Spec.OpenAfterExport = &OpenAfterExport;
    return vekRunExportDialog(this, Spec);
}

QByteArray TvekCSVExport::SeparatorChar() const {
    const QString Sep = Separator.isEmpty() ? QString(FormatSettings.ListSeparator) : Separator;
    // One character, which may be a surrogate pair.
    const int Len = Sep.size() > 1 && Sep[0].isHighSurrogate() ? 2 : 1;
    return Sep.left(Len).toUtf8();
}

QByteArray TvekCSVExport::PrepareString(const QByteArray& Text) const {
    const QByteArray Sep = SeparatorChar();
    QByteArray S = Text;
    if (S.isEmpty()) return Sep;
    // ExportPage ends every memo line with a line break, so the last one is dropped and those
    // between lines are still there.
    if (S.endsWith("\r\n")) S.chop(2);
    // Without the cast, the bytes of a multi-byte UTF-8 character would be negative where char is
    // signed and would be removed as control characters.
    if (NoSysSymbols) S.removeIf([](char C) { return static_cast<unsigned char>(C) < 32; });
    if (S.isEmpty()) return Sep;
    const bool Control =
        std::any_of(S.begin(), S.end(), [](char C) { return static_cast<unsigned char>(C) < 32; });
    // With the separator ; the text a"b becomes "a""b"; and the text a;b becomes "a;b"; so neither
    // breaks the field.
    if (S.contains(Sep) || Control || S.contains('"')) return '"' + S.replace("\"", "\"\"") + '"' + Sep;
    if (ForcedQuotes) return '"' + S + '"' + Sep;
    return S + Sep;
}

void TvekCSVExport::ExportPage(TStream* Out) {
    // A field is counted by the cells before it: an amount cut by a marker drawn over it stays under
    // its column's heading.
    FMatrix->ContentInFirstPiece = true;
    FMatrix->Prepare();
    const QByteArray SpanSeparator = Separator.toUtf8();
    for (int y = 0; y < FMatrix->Height() - 1; ++y) {
        QByteArray Row;
        int Fields = 0;
        for (int x = 0; x < FMatrix->Width(); ++x) {
            TvekIEMObject* Obj = FMatrix->GetObject(x, y);
            if (Obj == nullptr) continue;
            ++Fields;
            // An object that covers several cells is met once per cell. Its text goes into the
            // first, and each further cell adds only a separator, which keeps later fields in
            // their columns.
            if (Obj->Counter != 0) {
                Row += SpanSeparator;
                continue;
            }
            QString Text;
            for (int I = 0; I < Obj->Memo()->Count(); ++I)
                Text += Obj->Memo()->Get(I) + QStringLiteral("\r\n");
            Row += PrepareString(Text.toUtf8());
            Obj->Counter = 1;
        }
        if (Fields == 0) continue;
        // The row's last separator becomes the line end; a separator of several bytes goes whole.
        if (!Row.isEmpty()) {
            // Steps back over UTF-8 continuation bytes to the first byte of the last character:
            // a;b; becomes a;b, and a two-byte separator loses both bytes.
            qsizetype Cut = Row.size() - 1;
            while (Cut > 0 && (static_cast<unsigned char>(Row[Cut]) & 0xC0) == 0x80) --Cut;
            Row.truncate(Cut);
        }
        Row += "\r\n";
        Out->WriteBuffer(Row);
    }
}

} // namespace vekora
