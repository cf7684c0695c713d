/*
 * Builds the dialog in which a new chart series is chosen from small sample pictures. The form
 * makes one page for each name in GalleryTabs, and a page fills itself in its constructor from
 * vekGalleryPageClasses, with pictures drawn by a real chart. Each entry carries its series class
 * as item data, so a caller runs the form, takes the active page from GetGallery and asks that
 * page for SeriesClass.
 */
#include "designer/vekChartGallery.h"

#include "core/platform/vekGuard.h"
#include "objects/chart/vekChartLayer.h"
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <memory>

namespace vekora {

namespace {

const char* const GalleryTabs[] = {"Standard", "Extended", "3D", "Stats", "Financial", "Gauges", "Other"};

// A small chart of one series of the class, as the entry's picture.
QIcon SamplePicture(TClass SeriesClass) {
    TChart Chart(nullptr);
    Chart.Legend()->FVisible = false;
    Chart.Title()->FVisible = false;
    Chart.Frame()->FVisible = false;
    Chart.FView3D = false;
    TChartSeries* Series = CreateNewSeries(nullptr, &Chart, SeriesClass, nullptr);
    // Only a kind that uses no axes gets a colour for each point.
    Series->SetColorEachPoint(!Series->UsesAxes());
    const double Values[] = {3, 5, 2, 6, 4};
    for (double V : Values) Series->Add(V);
    Chart.LeftAxis()->FLabels = false;
    Chart.BottomAxis()->FLabels = false;
    // The size equals the page's icon size of 72 by 56; change both together.
    const QImage Image = Chart.TeeCreateBitmap(TAlphaColor(0xFFFFFFFFu), QRectF(0, 0, 72, 56));
    return QIcon(QPixmap::fromImage(Image));
}

// Tabs 20 pixels high, whatever the style would make them.
class TGalleryTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int Index) const override { return {QTabBar::tabSizeHint(Index).width(), 20}; }
};

class TGalleryTabs : public QTabWidget {
public:
    // Qt requires the tab bar to be replaced before the first tab is added, so it happens here in
    // the constructor.
    explicit TGalleryTabs(QWidget* Parent) : QTabWidget(Parent) { setTabBar(new TGalleryTabBar(this)); }
};

} // namespace

std::vector<TClass> vekGalleryPageClasses(const QString& TabName) {
    // Only the first name yields classes, so reordering GalleryTabs would move the kinds to
    // another tab.
    if (TabName == QLatin1String(GalleryTabs[0])) return vekChartSeriesClasses();
    return {};
}

TvekChartGalleryPage::TvekChartGalleryPage(const QString& TabName, QWidget* Parent) : QListWidget(Parent) {
    setObjectName(QStringLiteral("GalleryPage"));
    setViewMode(QListView::IconMode);
    setIconSize(QSize(72, 56));
    setGridSize(QSize(96, 84));
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    for (TClass C : vekGalleryPageClasses(TabName)) {
        auto* Item = new QListWidgetItem(SamplePicture(C), vekSeriesGalleryName(C), this);
        // The class pointer travels as const void*, and SeriesClass reads it back as that same
        // type.
        Item->setData(Qt::UserRole, QVariant::fromValue(static_cast<const void*>(C)));
    }
}

TClass TvekChartGalleryPage::SeriesClass() const {
    const QListWidgetItem* Item = currentItem();
    // An item can be current without being selected, so both are tested before it counts as a
    // choice.
    if (Item == nullptr || !Item->isSelected()) return nullptr;
    return static_cast<TClass>(Item->data(Qt::UserRole).value<const void*>());
}

TvekChartGalleryForm::TvekChartGalleryForm(QWidget* AOwner) : TvekForm(AOwner) {
    setObjectName(QStringLiteral("vekChartGalleryForm"));
    setWindowTitle(QStringLiteral("vekChartGalleryForm"));
    setFixedSize(600, 400);
    FTabs = new TGalleryTabs(this);
    FTabs->setObjectName(QStringLiteral("FTabs"));
    FTabs->setGeometry(0, 0, 600, 400 - 48);
    for (const char* Name : GalleryTabs) {
        auto* Page = new TvekChartGalleryPage(QLatin1String(Name), FTabs);
        FTabs->addTab(Page, QLatin1String(Name));
        // A double click closes like OK, but only when the active page has a selected entry.
        connect(Page, &QListWidget::itemDoubleClicked, this, [this] {
            if (GetGallery()->SeriesClass() != nullptr) SetModalResult(mrOk);
        });
    }
    FTabs->setCurrentIndex(0);
    OkB = new QPushButton(QStringLiteral("Ok"), this);
    OkB->setObjectName(QStringLiteral("OkB"));
    OkB->setGeometry(400, 400 - 48 + 16, 80, 22);
    OkB->setDefault(true);
    CancelB = new QPushButton(QStringLiteral("Cancel"), this);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    CancelB->setGeometry(496, 400 - 48 + 16, 80, 22);
    // OK closes also without a choice; the editor then adds nothing.
    connect(OkB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TvekChartGalleryPage* TvekChartGalleryForm::GetGallery() const {
    // The cast holds because the constructor adds nothing but TvekChartGalleryPage widgets as
    // tabs.
    return static_cast<TvekChartGalleryPage*>(FTabs->currentWidget());
}

} // namespace vekora
