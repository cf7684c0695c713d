// The designer's zoom box: a typed or chosen zoom, the page-width and whole-page fits.

#include "core/objects/vekPages.h"
#include "core/platform/vekGuard.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include <QtWidgets/QComboBox>
#include <QtWidgets/QScrollBar>
#include <cmath>

namespace vekora {

void TvekDesignerForm::BuildFormatCommands() {
    FBuilt.insert(QStringLiteral("ScaleCB"), true);
    FScaleCB->setEnabled(true);
    connect(FScaleCB, &QComboBox::activated, this,
            [this](int Index) { vekGuard([&] { ScaleCBClick(Index); }); });
}

void TvekDesignerForm::ScaleCBClick(int Index) {
    auto* RP = dynamic_cast<TvekReportPage*>(Page());
    // The fits need a report page with a paper size; elsewhere they change nothing.
    const bool Fits = RP != nullptr && RP->PaperWidth() > 0 && RP->PaperHeight() > 0;
    QString S;
    if (Index == 6 || Index == 7) {
        if (!Fits) return;
        const double W = std::nearbyint(RP->PaperWidth() * 96 / 25.4);
        const double H = std::nearbyint(RP->PaperHeight() * 96 / 25.4);
        const double A = (FScrollBox->width() - (Index == 6 ? 40 : 20)) / W;
        const double B = (FScrollBox->height() - 20) / H;
        S = QString::number(std::nearbyint((Index == 6 ? A : std::min(A, B)) * 100));
    } else
        S = FScaleCB->currentText();
    S.remove(u'%').remove(u' ');
    bool Ok = false;
    const double Percent = S.replace(u',', u'.').toDouble(&Ok);
    // A text that is no number, or no zoom at all, leaves the zoom as it is.
    if (S.isEmpty() || !Ok || !std::isfinite(Percent) || Percent <= 0) {
        const QSignalBlocker Block(FScaleCB);
        FScaleCB->setEditText(QString::number(std::nearbyint(FScale * 100)) + QStringLiteral("%"));
        return;
    }
    SetScale(std::max(0.3, Percent / 100));
    {
        const QSignalBlocker Block(FScaleCB);
        FScaleCB->setEditText(QString::number(std::nearbyint(FScale * 100)) + QStringLiteral("%"));
    }
    FScrollBox->setFocus();
}

} // namespace vekora
