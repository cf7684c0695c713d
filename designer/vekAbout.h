#pragma once
// The designer's about box: the product's title, picture and version and a notice line with the year.

#include "core/platform/vekForm.h"

class QLabel;
class QPushButton;

namespace vekora {

class TvekReport;

class TvekAboutForm : public TvekForm {
    Q_OBJECT
public:
    TvekAboutForm(QWidget* AOwner, TvekReport* AReport);

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    // The registered-mark sign beside the title.
    QLabel* Label10;
    QPushButton* Button1;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void FormCreate(TvekReport* AReport);
};

// The product picture: a sheet of a report with a title bar, lines of text and a small chart.
QImage vekAboutPicture(int Size);

} // namespace vekora
