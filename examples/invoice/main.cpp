// Builds an invoice from the template invoice.vk3 with data made in the program and writes it as a
// PDF document; with --preview it shows the report in the preview window first.
//
//     invoice OUT.pdf [--preview]
//
// The template reads two datasets by name: "Lines" (a client dataset filled in code, as one would
// fill it from a database) and "Notes" (a user dataset that asks the program for each value), and
// the variables InvoiceNo and Customer.

#include <QtCore/QStringList>
#include <QtWidgets/QApplication>
#include <cstdio>
#include <cstring>
#include <vekora/core/data/vekDBSet.h>
#include <vekora/core/data/vekDataSets.h>
#include <vekora/core/report/vekReport.h>
#include <vekora/export/pdf/vekExportPDF.h>
#include <vekora/init/vekInitialize.h>
#include <vekora/rtl/db/DBClient.h>

using namespace vekora;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: invoice OUT.pdf [--preview]\n");
        return 2;
    }
    const bool Preview = argc > 2 && std::strcmp(argv[2], "--preview") == 0;
    // Text is measured with Qt's font machinery: an application object comes first (without a
    // display, QT_QPA_PLATFORM=offscreen).
    QApplication App(argc, argv);
    // Once, before any report: registers the objects, script bindings, engine and export filters.
    vekInitialize();

    // The datasets come before the template: its bands find their datasets by name as it loads.
    // The lines: a client dataset made in code, seen by the report through a dataset adapter.
    TClientDataSet Lines(nullptr);
    Lines.FieldDefs()->Add(QStringLiteral("Item"), ftString, 40);
    Lines.FieldDefs()->Add(QStringLiteral("Qty"), ftInteger);
    Lines.FieldDefs()->Add(QStringLiteral("Price"), ftFloat);
    Lines.CreateDataSet();
    Lines.AppendRecord({QStringLiteral("Paper, 500 sheets"), 4, 5.95});
    Lines.AppendRecord({QStringLiteral("Toner cartridge"), 1, 64.50});
    Lines.AppendRecord({QStringLiteral("Delivery"), 1, 9.00});
    TvekDBDataset LinesSet(nullptr);
    LinesSet.SetUserName(QStringLiteral("Lines"));
    LinesSet.SetDataSet(&Lines);

    // The notes: a user dataset, which walks a range and asks for each value.
    const QStringList Notes = {QStringLiteral("Payable within 30 days."), QStringLiteral("Thank you!")};
    TvekUserDataSet NotesSet(nullptr);
    NotesSet.SetUserName(QStringLiteral("Notes"));
    NotesSet.Fields()->Add(QStringLiteral("Text"));
    NotesSet.SetRangeEnd(reCount);
    NotesSet.SetRangeEndCount(int(Notes.size()));
    NotesSet.OnGetValue = [&](const QString& Field, Variant& Value) {
        if (Field.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
            Value = Notes.value(NotesSet.RecNo());
    };

    TvekReport Report(nullptr);
    try {
        Report.LoadFromFile(QStringLiteral(INVOICE_TEMPLATE), true);
    } catch (const Exception& E) {
        std::fprintf(stderr, "invoice: %s\n", E.Message().toUtf8().constData());
        return 1;
    }
    // Listed with the report, so that its expressions may name their fields.
    Report.DataSets()->Add(&LinesSet);
    Report.DataSets()->Add(&NotesSet);
    // A variable's value is an expression: a text is given in quotes.
    Report.Variables()->SetVariable(QStringLiteral("InvoiceNo"), QStringLiteral("'2026-0042'"));
    Report.Variables()->SetVariable(QStringLiteral("Customer"), QStringLiteral("'Ada Lovelace'"));

    if (!Report.PrepareReport()) {
        for (int I = 0; I < Report.Errors()->Count(); ++I)
            std::fprintf(stderr, "invoice: %s\n", Report.Errors()->Get(I).toUtf8().constData());
        return 1;
    }
    if (Preview) Report.ShowPreparedReport();

    // Any export filter works the same way: TvekCSVExport, TvekHTMLExport, TvekODSExport, ...
    TvekPDFExport Pdf(nullptr);
    Pdf.ShowDialog = false;
    Pdf.FileName = QString::fromLocal8Bit(argv[1]);
    if (!Report.Export(&Pdf)) {
        std::fprintf(stderr, "invoice: the export failed\n");
        return 1;
    }
    std::printf("%s: %d page(s)\n", argv[1], Report.PreviewPages()->Count());
    return 0;
}
