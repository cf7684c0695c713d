#pragma once
// The series gallery: tabs of series kinds to choose a new chart series from. The "Standard" tab offers
// the chart's seven kinds, each with a small picture drawn by the chart itself; the other tabs hold no
// kind of this chart yet and stay empty.

#include "core/platform/vekForm.h"
#include "rtl/Object.h"
#include <QtWidgets/QListWidget>

class QPushButton;
class QTabWidget;

namespace vekora {

// The gallery panel of one tab: one entry per series class it offers.
class TvekChartGalleryPage : public QListWidget {
public:
    TvekChartGalleryPage(const QString& TabName, QWidget* Parent);
    // The series class of the chosen entry, nil when none is chosen.
    TClass SeriesClass() const;
    // The function class of the chosen entry: the chart has no series functions, so always nil.
    TClass FunctionClass() const { return nullptr; }
};

// The series classes a gallery tab offers: the seven kinds for "Standard", none for any other tab.
std::vector<TClass> vekGalleryPageClasses(const QString& TabName);

class TvekChartGalleryForm : public TvekForm {
public:
    explicit TvekChartGalleryForm(QWidget* AOwner = nullptr);
    // The gallery panel of the active tab.
    TvekChartGalleryPage* GetGallery() const;

    QTabWidget* FTabs;
    QPushButton* OkB;
    QPushButton* CancelB;
};

} // namespace vekora
