#pragma once
// The CSV export: every page is laid into the export grid, and each grid row that holds an object
// becomes one line whose fields are the objects met from left to right. Text is written as UTF-8.

#include "core/report/vekServices.h"
#include "export/vekExportFile.h"
#include "export/vekExportMatrix.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <memory>

namespace vekora {

class TvekCSVExport : public TvekTextGridExport {
    VEK_CLASS(TvekCSVExport, TvekTextGridExport)
public:
    explicit TvekCSVExport(TComponent* AOwner);
    ~TvekCSVExport() override;
    static void DeclareProperties(TPropertyBuilder& P);

    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }
    TModalResult ShowModal() override;

    // One field as written: the text (UTF-8) quoted when it must be, followed by the separator.
    QByteArray PrepareString(const QByteArray& S) const;

    QString Separator;
    bool NoSysSymbols = true;
    bool ForcedQuotes = false;

private:
    void ExportPage(TStream* Stream) override;
    // The first character of Separator, or the list separator of the number settings when it is empty.
    QByteArray SeparatorChar() const;
};

} // namespace vekora
