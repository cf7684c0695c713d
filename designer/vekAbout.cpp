/*
 * Draws and runs the designer's about box, a small modal form with a fixed size. The constructor
 * builds the widgets and layouts first and then calls FormCreate, which puts in the texts, so a
 * widget has to exist before FormCreate writes to it. The picture is not loaded from a resource:
 * vekAboutPicture paints it from scratch at the size asked for. The form ends with mrOk from the
 * button or mrCancel from Escape.
 */
#include "designer/vekAbout.h"

#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/vekrcDesgn.h"
#include <QtCore/QDate>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace vekora {

// All coordinates sit on a grid of 64 by 64 units, and U is the number of pixels per unit, so the
// drawing scales with Size. The form asks for 96, which makes U 1.5 and puts the sheet's left edge
// at 10 * 1.5 = 15 pixels.
QImage vekAboutPicture(int Size) {
    QImage Image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing);
    const double U = Size / 64.0;
    // The sheet with a folded corner.
    QPainterPath Sheet;
    Sheet.moveTo(10 * U, 4 * U);
    Sheet.lineTo(42 * U, 4 * U);
    Sheet.lineTo(54 * U, 16 * U);
    Sheet.lineTo(54 * U, 60 * U);
    Sheet.lineTo(10 * U, 60 * U);
    Sheet.closeSubpath();
    P.setPen(QPen(QColor(0x2f, 0x4f, 0x7f), 1.5 * U));
    P.setBrush(Qt::white);
    P.drawPath(Sheet);
    P.setBrush(QColor(0xd8, 0xe2, 0xf0));
    P.drawPolygon(QPolygonF({QPointF(42 * U, 4 * U), QPointF(42 * U, 16 * U), QPointF(54 * U, 16 * U)}));
    // Title bar and text lines.
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0x2f, 0x6f, 0xbf));
    P.drawRect(QRectF(15 * U, 10 * U, 22 * U, 5 * U));
    P.setBrush(QColor(0x9a, 0xa8, 0xb8));
    // The lines start at 21, 26 and 31 units and shrink from 34 to 28 to 22 units.
    for (int I = 0; I < 3; ++I) P.drawRect(QRectF(15 * U, (21 + I * 5) * U, (34 - I * 6) * U, 2 * U));
    // A small bar chart.
    const QColor Bars[] = {QColor(0xe0, 0x7a, 0x2f), QColor(0x3f, 0xa3, 0x5a), QColor(0x2f, 0x6f, 0xbf)};
    const double Heights[] = {9, 15, 12};
    for (int I = 0; I < 3; ++I) {
        P.setBrush(Bars[I]);
        // Y grows downwards, so a bar starts at 55 minus its height to stand on the line at 55:
        // the middle one, 15 high, runs from 40 to 55.
        P.drawRect(QRectF((17 + I * 10) * U, (55 - Heights[I]) * U, 7 * U, Heights[I] * U));
    }
    // The base line comes after the bars so that it covers their lower edges; the pen was off
    // until here and has to be set again.
    P.setPen(QPen(QColor(0x2f, 0x4f, 0x7f), 1 * U));
    P.drawLine(QPointF(15 * U, 55 * U), QPointF(49 * U, 55 * U));
    return Image;
}

TvekAboutForm::TvekAboutForm(QWidget* AOwner, TvekReport* AReport) : TvekForm(AOwner) {
    setObjectName(QStringLiteral("TvekAboutForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(255, 276);
    auto* Main = new QVBoxLayout(this);
    Main->setSpacing(6);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QPixmap::fromImage(vekAboutPicture(96)));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont Title = Label1->font();
    Title.setPointSizeF(Title.pointSizeF() * 1.6);
    Title.setBold(true);
    Label1->setFont(Title);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    auto* Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::HLine);
    Shape1->setFrameShadow(QFrame::Sunken);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    Main->addWidget(Image1);
    Label10 = new QLabel(this);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* TitleRow = new QHBoxLayout;
    TitleRow->setSpacing(1);
    // Equal stretches on both sides keep the title and its mark centred as one group, with the
    // mark 1 pixel from the title.
    TitleRow->addStretch(1);
    TitleRow->addWidget(Label1);
    TitleRow->addWidget(Label10, 0, Qt::AlignTop);
    TitleRow->addStretch(1);
    Main->addLayout(TitleRow);
    Main->addWidget(Label2);
    Main->addWidget(Shape1);
    Main->addWidget(Label3);
    Main->addStretch(1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(Button1);
    Buttons->addStretch(1);
    Main->addLayout(Buttons);
    FormCreate(AReport);
}

void TvekAboutForm::FormCreate(TvekReport* AReport) {
    setWindowTitle(vekGet(2600));
    Label1->setText(QStringLiteral("Vekora FMX"));
    Label10->setText(QStringLiteral("\u00ae"));
    // Without a report the line ends after the word Version.
    Label2->setText(QStringLiteral("Version ") + (AReport != nullptr ? AReport->Version() : QString()));
    Label3->setText(QStringLiteral("Copyright \u00a9 ") + QString::number(QDate::currentDate().year()) +
                    QStringLiteral(" the Vekora developers"));
    Button1->setText(vekGet(1));
}

void TvekAboutForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        SetModalResult(mrCancel);
        return;
    }
    TvekForm::keyPressEvent(Event);
}

} // namespace vekora
