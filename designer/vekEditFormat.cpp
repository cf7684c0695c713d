/*
 * Edits a display format: its kind, format string and decimal separator. FormShow loads FFormat
 * into the controls and FormHide stores them back, so a caller fills FFormat before the first and
 * reads it after the second. Choosing a kind refills the sample list, and choosing a sample copies
 * its format part into the edit; what gets stored is the edit's text, not the list's selection.
 * HostControls moves the same boxes into another widget.
 */
#include "designer/vekEditFormat.h"
#include "core/objects/vekMemoView.h"
#include "core/platform/vekRes.h"
#include "designer/vekEditCommon.h"
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace vekora {

namespace {
// The position here, the row in CategoryLB and the number cast to TvekFormatKind are one and the
// same, so the order cannot change alone. Samples are looked up by key and number, as in
// "fkNumber3".
const char* const CategoryKeys[] = {"fkText", "fkNumber", "fkDateTime", "fkBoolean"};
}

TvekFormatEditorForm::TvekFormatEditorForm(QWidget* AOwner)
    : TvekForm(AOwner), FFormat(std::make_unique<TvekFormat>()) {
    setWindowTitle(vekGet(4500));
    resize(316, 264);
    CategoryL = new QGroupBox(vekGet(4501), this);
    CategoryLB = new QListWidget(CategoryL);
    (new QVBoxLayout(CategoryL))->addWidget(CategoryLB);
    FormatL = new QGroupBox(vekGet(4502), this);
    FormatLB = new QListWidget(FormatL);
    (new QVBoxLayout(FormatL))->addWidget(FormatLB);
    GroupBox1 = new QGroupBox(this);
    // The format and the separator on lines of their own: side by side in a wide font the format box
    // kept a few pixels.
    auto* G = new QGridLayout(GroupBox1);
    G->addWidget(new QLabel(vekGet(4503), GroupBox1), 0, 0);
    FormatE = new QLineEdit(GroupBox1);
    FormatE->setMinimumWidth(FormatE->fontMetrics().horizontalAdvance(QStringLiteral("dd.mm.yyyy hh:mm")) +
                             12);
    G->addWidget(FormatE, 0, 1);
    SeparatorL = new QLabel(vekGet(4504), GroupBox1);
    G->addWidget(SeparatorL, 1, 0);
    SeparatorE = new QLineEdit(QStringLiteral(","), GroupBox1);
    SeparatorE->setFixedWidth(SeparatorE->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 12);
    G->addWidget(SeparatorE, 1, 1, Qt::AlignLeft);
    G->setColumnStretch(1, 1);
    OkB = new QPushButton(vekGet(1), this);
    CancelB = new QPushButton(vekGet(2), this);
    vekSetDefaultButton(OkB, {CancelB});

    // Each list is as wide as its longest entry: the samples show whole.
    const auto Fit = [](QListWidget* List, const QStringList& Texts) {
        int W = 0;
        for (const QString& T : Texts) W = std::max(W, List->fontMetrics().horizontalAdvance(T));
        // Room is added for the frame, a scroll bar and some padding: a longest text of 120, a
        // frame of 1 and a bar of 16 give 120 + 2 + 16 + 12 = 150.
        List->setMinimumWidth(W + 2 * List->frameWidth() +
                              List->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12);
    };
    QStringList Categories, Samples;
    for (int K = 0; K < 4; ++K) {
        Categories << vekResources().Get(QLatin1String(CategoryKeys[K]));
        // Kind 0, plain text, has no samples. Those of the other kinds are gathered together so
        // that the list's width suits whichever kind is chosen later.
        for (int I = 1; K > 0 && I <= 10; ++I) {
            const QString Text = vekResources().Get(QLatin1String(CategoryKeys[K]) + QString::number(I));
            // A text containing "fk" is taken as a key without a sample and skipped, so a kind may
            // have fewer than ten.
            if (!Text.contains(QLatin1String("fk"))) Samples << Text;
        }
    }
    Fit(CategoryLB, Categories);
    // The four kinds show without scrolling.
    CategoryLB->setMinimumHeight(4 * (CategoryLB->fontMetrics().height() + 3) + 2 * CategoryLB->frameWidth() +
                                 4);
    Fit(FormatLB, Samples);
    auto* Lists = new QHBoxLayout;
    Lists->addWidget(CategoryL);
    Lists->addWidget(FormatL, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OkB);
    Buttons->addWidget(CancelB);
    auto* Main = new QVBoxLayout(this);
    Main->addLayout(Lists, 1);
    Main->addWidget(GroupBox1);
    Main->addLayout(Buttons);

    connect(CategoryLB, &QListWidget::currentRowChanged, this, [this] { CategoryLBClick(); });
    // A click on the sample already selected changes no row, yet it has to bring back its format
    // after the edit was altered by hand.
    connect(FormatLB, &QListWidget::itemClicked, this, [this] { FormatLBClick(); });
    // A sample picked with the arrow keys is chosen as a clicked one: OK must store what shows selected.
    connect(FormatLB, &QListWidget::currentRowChanged, this, [this] { FormatLBClick(); });
    connect(OkB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    OnClose = [this](TvekForm*) { FormHide(); };
}

TvekFormatEditorForm::~TvekFormatEditorForm() = default;

void TvekFormatEditorForm::FormShow() {
    CategoryLB->clear();
    for (const char* Key : CategoryKeys) CategoryLB->addItem(vekResources().Get(QLatin1String(Key)));
    // A kind a template cannot hold in the four shows as text.
    int Kind = 0;
    // The raw bytes are copied so that an out-of-range value can be compared as a plain int; this
    // needs an enum of int's size. Both 7 and -1 end on row 0.
    std::memcpy(&Kind, &FFormat->Kind, sizeof Kind);
    CategoryLB->setCurrentRow(Kind >= 0 && Kind < 4 ? Kind : 0);
    // Makes sure the samples are there before the search below, even if setting the row raised no
    // signal. A second run just builds the same list again.
    CategoryLBClick();
    FormatLB->setCurrentRow(-1);
    for (int I = 0; I < FormatLB->count(); ++I) {
        const QString Text = FormatLB->item(I)->text();
        // Only the part after the first semicolon is compared, so "a;b" matches "b". Without a
        // semicolon indexOf gives -1, the start becomes 0 and the whole text counts.
        if (Text.mid(Text.indexOf(u';') + 1) == FFormat->FormatStr) FormatLB->setCurrentRow(I);
    }
    // This has to follow the loop: selecting a sample overwrites the edit through FormatLBClick,
    // and a stored format that matches no sample must still show.
    FormatE->setText(FFormat->FormatStr);
    SeparatorE->setText(FFormat->DecimalSeparator);
}

// The modal result is not looked at here, so FFormat changes on a cancel too; the caller decides
// whether to use it. No selected kind is stored as 0, and the separator is cut to one character.
void TvekFormatEditorForm::FormHide() {
    FFormat->Kind = static_cast<TvekFormatKind>(qMax(0, CategoryLB->currentRow()));
    FFormat->FormatStr = FormatE->text();
    FFormat->DecimalSeparator = SeparatorE->text().left(1);
}

void TvekFormatEditorForm::HostControls(QWidget* Host) {
    auto* L = new QVBoxLayout(Host);
    for (QGroupBox* Box : {CategoryL, FormatL, GroupBox1}) {
        // The box now belongs to Host and is freed with it, so FormHide may run only while Host
        // lives. setParent also hides a widget, hence the show() below.
        Box->setParent(Host);
        L->addWidget(Box, Box == GroupBox1 ? 0 : 1);
        Box->show();
    }
    FormShow();
}

void TvekFormatEditorForm::CategoryLBClick() {
    FormatLB->clear();
    const int Index = CategoryLB->currentRow();
    // Row 1 is the number kind, the one for which the separator can be edited.
    SeparatorE->setEnabled(Index == 1);
    SeparatorL->setEnabled(Index == 1);
    // Text has no samples, and the row is -1 while FormShow empties the list of kinds.
    if (Index <= 0 || Index >= 4) return;
    for (int I = 1; I <= 10; ++I) {
        const QString Text = vekResources().Get(QLatin1String(CategoryKeys[Index]) + QString::number(I));
        if (!Text.contains(QLatin1String("fk"))) FormatLB->addItem(Text);
    }
}

void TvekFormatEditorForm::FormatLBClick() {
    // Emptying the sample list can report a row change with no current item; the format in the
    // edit must survive that.
    if (FormatLB->currentItem() == nullptr) return;
    const QString Text = FormatLB->currentItem()->text();
    FormatE->setText(Text.mid(Text.indexOf(u';') + 1).left(255));
}

} // namespace vekora
