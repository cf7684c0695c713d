/*
 * Edits a cross-tab in a modal dialog that works on the live object, not on a copy: FormShow keeps
 * a stream snapshot of it, and FormClose loads that back unless the dialog ended with mrOk.
 * Changes in the lists, switches and level counts go to the object at once, and the sample is
 * repainted from it. FUpdating marks widget changes made by the code itself, so their signals are
 * not taken for user input. ChangeLevels wraps the changes of level counts so that newly made
 * memos get a fitting look. The style menu is filled from a sheet read from disk or, failing that,
 * from a built-in table.
 */
#include "designer/vekCrossEditor.h"
#include "designer/vekEditCommon.h"

#include "core/data/vekDataSets.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "core/report/vekStyles.h"
#include "objects/vekCross.h"
#include "rtl/Dialogs.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <unordered_set>

namespace vekora {

// --- style sheet --------------------------------------------------------------------------------------

namespace {

// Shared by the settings folder and the program's folder, so both lookups agree on the file name.
QString StylesFileIn(const QString& Folder) {
    return Folder + QStringLiteral("/crossstyles.xml");
}

// One built-in style: the colours of the header items, of the cell item, and their fonts and frames.
struct TBuiltinStyle {
    const char* Name;
    quint32 HeaderColor, CellColor;
    quint32 HeaderFont, CellFont;
    // 0: no frame colour written.
    quint32 HeaderFrame, CellFrame;
    // Totals before grand totals.
    bool TotalsFirst;
};

// The high byte is alpha and is 0xFF in all these colours, so 0 stays free to mean that no colour
// is set.
constexpr quint32 White = 0xFFFFFFFFu, Black = 0xFF000000u, Light = 0xFFD8D8D8u;

// Only the "White" row has zero frame colours, so its items get a frame type but no frame colour.
// "Gray and Orange" is the one row with a light header font and with totals first.
constexpr TBuiltinStyle BuiltinStyles[] = {
    {"White", White, White, Black, Black, 0, 0, false},
    {"Gray", 0xFFD8D8D8u, 0xFFF0F0F0u, Black, Black, White, White, false},
    {"Orange", 0xFFFFDA46u, 0xFFFFEB9Bu, Black, Black, White, White, false},
    {"Green", 0xFF7BA400u, 0xFF9ED200u, Black, Black, White, White, false},
    {"Green and Orange", 0xFF98CC00u, 0xFFFFCC00u, Black, Black, White, White, false},
    {"Blue", 0xFF97BDFDu, 0xFFBAD3FEu, Black, Black, White, White, false},
    {"Blue and White", 0xFF97BDFDu, White, Black, Black, White, Light, false},
    {"Gray and Orange", 0xFF808080u, 0xFFFFCC00u, White, Black, White, White, true},
    {"Blue and Orange", 0xFF97BDFDu, 0xFFFFCF6Au, Black, Black, White, White, false},
    {"Orange and White", 0xFFFFCF6Au, White, Black, Black, White, Light, false},
};

// Colours are written as signed 32-bit decimals: opaque white 0xFFFFFFFF becomes -1 and opaque
// black 0xFF000000 becomes -16777216.
QString SignedColor(quint32 Color) {
    return QString::number(qint32(Color));
}

// Writes the table as style sheet XML with nine items per style. The names go into the attributes
// unescaped, so names added to the table must hold no quote, ampersand or angle bracket.
QString BuiltinStylesText() {
    QString Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><stylesheet>");
    for (const TBuiltinStyle& S : BuiltinStyles) {
        Text += QStringLiteral("<style Name=\"%1\">").arg(QLatin1String(S.Name));
        QStringList Items = {
            QStringLiteral("cellheader"), QStringLiteral("cell"),     QStringLiteral("column"),
            QStringLiteral("colgrand"),   QStringLiteral("coltotal"), QStringLiteral("row"),
            QStringLiteral("rowgrand"),   QStringLiteral("rowtotal"), QStringLiteral("corner")};
        if (S.TotalsFirst) {
            // Positions 3 and 4 are colgrand and coltotal, 6 and 7 are rowgrand and rowtotal. The
            // swaps change only the order in which the items are written, and the indexes depend
            // on the order of the list above.
            Items.swapItemsAt(3, 4);
            Items.swapItemsAt(6, 7);
        }
        for (const QString& Item : Items) {
            const bool Cell = Item == u"cell";
            // Picks out the four total items: colgrand, coltotal, rowgrand and rowtotal. "cell"
            // and the plain headers stay regular.
            const bool Bold = Item.endsWith(u"grand") || Item.endsWith(u"total");
            const quint32 Frame = Cell ? S.CellFrame : S.HeaderFrame;
            Text += QStringLiteral("<item Name=\"%1\" Color=\"%2\" Font.Color=\"%3\" Font.Style=\"%4\"")
                        .arg(Item, SignedColor(Cell ? S.CellColor : S.HeaderColor),
                             SignedColor(Cell ? S.CellFont : S.HeaderFont),
                             Bold ? QStringLiteral("1") : QStringLiteral("0"));
            // With a frame colour of 0 the attribute is left out altogether instead of being
            // written as 0.
            if (Frame != 0) Text += QStringLiteral(" Frame.Color=\"%1\"").arg(SignedColor(Frame));
            Text += QStringLiteral(" Frame.Typ=\"15\"/>");
        }
        Text += QStringLiteral("</style>");
    }
    return Text + QStringLiteral("</stylesheet>");
}

} // namespace

// The sheet lives beside the settings file. SaveStyleMIClick writes to this path and
// vekLoadCrossStyles looks here first, so saved styles are found the next time the dialog opens.
QString vekCrossStylesFileName() {
    return StylesFileIn(QFileInfo(vekIniFileName()).absolutePath());
}

// The built-in styles go through the same stream loader as a file, so the text built above must
// stay valid for that loader.
void vekLoadBuiltinCrossStyles(TvekStyleSheet* Sheet) {
    TMemoryStream Stream;
    const QByteArray Bytes = BuiltinStylesText().toUtf8();
    Stream.WriteBuffer(Bytes.constData(), Bytes.size());
    // Writing left the position at the end, and the loader has to start at the first byte.
    Stream.SetPosition(0);
    Sheet->LoadFromStream(&Stream);
}

// Succeeds only when the sheet ends up with at least one style. A sheet that parses but is empty
// counts as a failure, with its own message in Error.
bool vekReadCrossStyles(TvekStyleSheet* Sheet, TStream* Stream, QString& Error) {
    try {
        Sheet->LoadFromStream(Stream);
        if (Sheet->Count() > 0) return true;
        Error = QStringLiteral("The style sheet holds no style");
    } catch (const std::exception& E) {
        Error = QString::fromUtf8(E.what());
    }
    // A load that failed midway may have added some styles already. Clearing gives the caller an
    // empty sheet to fill from elsewhere.
    Sheet->Clear();
    return false;
}

// Tries the settings folder, then the program's folder, then the built-in table. The program's
// folder is used only when the first file does not exist: a file that exists but cannot be read
// leads to a message and straight to the built-in styles.
void vekLoadCrossStyles(TvekStyleSheet* Sheet) {
    QString FileName = vekCrossStylesFileName();
    if (!QFileInfo::exists(FileName)) FileName = StylesFileIn(QCoreApplication::applicationDirPath());
    if (QFileInfo::exists(FileName)) {
        QString Error;
        bool Read = false;
        // The file is opened outside the try block of vekReadCrossStyles, so a failure to open it
        // has to be caught here.
        try {
            TFileStream Stream(FileName, fmOpenRead);
            Read = vekReadCrossStyles(Sheet, &Stream, Error);
        } catch (const std::exception& E) {
            Error = QString::fromUtf8(E.what());
        }
        if (Read) return;
        vekErrorMsg(FileName + QStringLiteral(": ") + Error);
    }
    vekLoadBuiltinCrossStyles(Sheet);
}

// --- the level lists ------------------------------------------------------------------------------------

void TvekCrossListBox::dragEnterEvent(QDragEnterEvent* Event) {
    // The callback comes before the base class, so an empty list already has its placeholder row
    // when the base class handles the drag.
    vekGuard([&] {
        if (OnDragEnter) OnDragEnter(this, qobject_cast<QWidget*>(Event->source()));
    });
    TvekListBox::dragEnterEvent(Event);
}

void TvekCrossListBox::dragLeaveEvent(QDragLeaveEvent* Event) {
    vekGuard([&] {
        if (OnDragLeave) OnDragLeave(this);
    });
    TvekListBox::dragLeaveEvent(Event);
}

void TvekCrossListBox::dropEvent(QDropEvent* Event) {
    // The base class goes first because its handling decides whether the event ends up accepted,
    // which is what the test below reads.
    TvekListBox::dropEvent(Event);
    // A refused drop leaves no placeholder behind.
    if (!Event->isAccepted())
        vekGuard([&] {
            if (OnDragLeave) OnDragLeave(this);
        });
}

void TvekCrossListBox::mousePressEvent(QMouseEvent* Event) {
    // The base class handles the press first, so the callback finds the pressed item already
    // selected when it clears the other lists.
    TvekListBox::mousePressEvent(Event);
    vekGuard([&] {
        if (OnMouseDown) OnMouseDown(this);
    });
}

// --- the sample -----------------------------------------------------------------------------------------

class TvekCrossSample : public QWidget {
public:
    TvekCrossSample(TvekCrossEditorForm* Form, QWidget* Parent) : QWidget(Parent), FForm(Form) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        // PaintSample passes drawing errors on after restoring the object, so the call is guarded
        // here.
        vekGuard([&] { FForm->PaintSample(P); });
    }

private:
    // Not owned: the form is an ancestor of this widget.
    TvekCrossEditorForm* FForm;
};

// Draws the cross-tab itself, at scale 1 from the top left corner, so the sample shows the edits
// already made to the object. Without an object it just leaves a white area.
void TvekCrossEditorForm::PaintSample(QPainter& Painter) {
    TCanvas C(&Painter);
    C.BeginScene();
    C.Clear(TAlphaColor(0xFFFFFFFFu));
    if (FCross == nullptr) return;
    // The memos draw with the object's scale and offsets; the design surface's are put back after.
    const double SX = FCross->FScaleX, SY = FCross->FScaleY, OX = FCross->FOffsetX, OY = FCross->FOffsetY;
    // The design surface may be zoomed or scrolled, and those values would shift and stretch the
    // sample.
    FCross->FScaleX = FCross->FScaleY = 1;
    FCross->FOffsetX = FCross->FOffsetY = 0;
    QPointF Size;
    try {
        FCross->DrawCross(&C, Size, 0, 0);
    } catch (...) {
        // The object is shared with the designer, so a failed drawing must not leave the sample's
        // scale and offsets in it.
        FCross->FScaleX = SX, FCross->FScaleY = SY, FCross->FOffsetX = OX, FCross->FOffsetY = OY;
        throw;
    }
    FCross->FScaleX = SX, FCross->FScaleY = SY, FCross->FOffsetX = OX, FCross->FOffsetY = OY;
}

// --- the dialog -----------------------------------------------------------------------------------------

namespace {

// Returns the widget with its own type, so one expression can create, place, name and assign it.
// The coordinates are relative to the widget's parent.
template <class T> T* CePlace(T* W, int X, int Y, int Width, int Height, const char* Name) {
    W->setGeometry(X, Y, Width, Height);
    W->setObjectName(QLatin1String(Name));
    return W;
}

QString CrossRes(const char* Key) {
    return vekResources().Get(QLatin1String(Key));
}

} // namespace

// FCross is not set yet while this runs, so nothing here may reach a handler that uses the object.
// Edit sets FCross afterwards and then calls FormShow, which fills the widgets.
TvekCrossEditorForm::TvekCrossEditorForm(QWidget* AOwner)
    : TvekForm(AOwner), FStyleSheet(std::make_unique<TvekStyleSheet>()) {
    setObjectName(QStringLiteral("vekCrossEditorForm"));
    setFixedSize(703, 535);
    setWindowTitle(vekGet(4300));
    // Must come before CreateStyleMenu below, which lists the styles of this sheet.
    vekLoadCrossStyles(FStyleSheet.get());

    DatasetL = CePlace(new QGroupBox(vekGet(4301), this), 4, 4, 165, 205, "DatasetL");
    // This group and DimensionsL take the same place. Both start hidden, and FormShow shows the
    // one that suits the kind of cross-tab.
    DatasetL->hide();
    DatasetCB = CePlace(new QComboBox(DatasetL), 12, 20, 141, 22, "DatasetCB");
    FieldsLB = CePlace(new TvekCrossListBox(DatasetL), 12, 48, 141, 145, "FieldsLB");
    DimensionsL = CePlace(new QGroupBox(vekGet(4302), this), 4, 4, 165, 205, "DimensionsL");
    DimensionsL->hide();
    CePlace(new QLabel(vekGet(4303), DimensionsL), 12, 20, 66, 13, "RowsL");
    CePlace(new QLabel(vekGet(4304), DimensionsL), 12, 48, 66, 13, "ColumnsL");
    CePlace(new QLabel(vekGet(4305), DimensionsL), 12, 76, 66, 13, "CellsL");
    // The starting texts are set before textChanged is connected, so they do not reach
    // DimensionsChange while there is no object.
    RowsE = CePlace(new QLineEdit(QStringLiteral("0"), DimensionsL), 100, 16, 33, 21, "RowsE");
    ColumnsE = CePlace(new QLineEdit(QStringLiteral("0"), DimensionsL), 100, 44, 33, 21, "ColumnsE");
    CellsE = CePlace(new QLineEdit(QStringLiteral("1"), DimensionsL), 100, 72, 33, 21, "CellsE");

    StructureL = CePlace(new QGroupBox(vekGet(4306), this), 176, 4, 521, 205, "StructureL");
    auto* Shape1 = CePlace(new QFrame(StructureL), 12, 104, 497, 1, "Shape1");
    Shape1->setFrameShape(QFrame::HLine);
    auto* Shape2 = CePlace(new QFrame(StructureL), 260, 16, 1, 177, "Shape2");
    Shape2->setFrameShape(QFrame::VLine);
    ColumnsLB = CePlace(new TvekCrossListBox(StructureL), 268, 16, 241, 81, "ColumnsLB");
    RowsLB = CePlace(new TvekCrossListBox(StructureL), 12, 112, 241, 81, "RowsLB");
    CellsLB = CePlace(new TvekCrossListBox(StructureL), 268, 112, 241, 81, "CellsLB");
    SwapB = CePlace(new QToolButton(StructureL), 226, 70, 27, 26, "SwapB");
    SwapB->setText(QStringLiteral("<->"));
    SwapB->setToolTip(vekGet(4311));

    OptionsL = CePlace(new QGroupBox(this), 4, 216, 693, 281, "OptionsL");
    auto* Box = CePlace(new QFrame(OptionsL), 12, 16, 413, 253, "Box");
    Box->setFrameShape(QFrame::StyledPanel);
    auto* ToolBar = CePlace(new QWidget(Box), 0, 0, 413, 22, "ToolBar");
    StyleB = CePlace(new TvekToolButton(ToolBar), 16, 0, 89, 22, "StyleB");
    StyleB->setText(vekGet(4312));
    StyleB->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PaintBox = CePlace(new TvekCrossSample(this, Box), 16, 24, 393, 225, "PaintBox");

    // Each entry holds the address of a form member, and the loop below creates the check box and
    // stores it there. A new switch needs an entry here and one in Switches.
    const struct {
        QCheckBox** Box;
        int Y;
        int Text;
        const char* Name;
    } Boxes[] = {
        {&TitleCB, 16, 4314, "TitleCB"},
        {&CornerCB, 36, 4315, "CornerCB"},
        {&ColumnHeaderCB, 56, 4308, "ColumnHeaderCB"},
        {&RowHeaderCB, 76, 4307, "RowHeaderCB"},
        {&ColumnTotalCB, 96, 4310, "ColumnTotalCB"},
        {&RowTotalCB, 116, 4309, "RowTotalCB"},
        {&AutoSizeCB, 152, 4317, "AutoSizeCB"},
        {&BorderCB, 172, 4318, "BorderCB"},
        {&DownAcrossCB, 192, 4319, "DownAcrossCB"},
        {&RepeatCB, 212, 4316, "RepeatCB"},
        {&PlainCB, 232, 4320, "PlainCB"},
        {&JoinCB, 252, 4321, "JoinCB"},
    };
    for (const auto& B : Boxes) {
        *B.Box = CePlace(new QCheckBox(vekGet(B.Text), OptionsL), 440, B.Y, 237, 17, B.Name);
        QCheckBox* CB = *B.Box;
        // toggled also fires when the code sets a box, as FormShow does. CBClick tells the cases
        // apart by FUpdating.
        connect(CB, &QCheckBox::toggled, this, [this, CB] { vekGuard([&] { CBClick(CB); }); });
    }

    OkB = CePlace(new QPushButton(vekGet(1), this), 540, 504, 75, 25, "OkB");
    OkB->setDefault(true);
    CancelB = CePlace(new QPushButton(vekGet(2), this), 620, 504, 75, 25, "CancelB");
    connect(OkB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    OnClose = [this](TvekForm*) { FormClose(); };

    // The menus of the item buttons and of the style button.
    SortPopup = new QMenu(this);
    SortPopup->setObjectName(QStringLiteral("SortPopup"));
    // Tag serves as caption offset, menu data and sort order at once: texts 4328 to 4331 belong to
    // the values 0 to 3, which SortMIClick casts to TvekCrossSortOrder. The captions must
    // therefore keep the order of that enumeration.
    for (int Tag = 0; Tag < 4; ++Tag) {
        QAction* A = SortPopup->addAction(vekGet(4328 + Tag));
        A->setCheckable(true);
        A->setData(Tag);
        connect(A, &QAction::triggered, this, [this, Tag] { vekGuard([&] { SortMIClick(Tag); }); });
        FSortMenuList.push_back(A);
    }
    FuncPopup = new QMenu(this);
    FuncPopup->setObjectName(QStringLiteral("FuncPopup"));
    // Works like the sort menu: texts 4322 to 4327 belong to the values 0 to 5 of
    // TvekCrossFunction.
    for (int Tag = 0; Tag < 6; ++Tag) {
        QAction* A = FuncPopup->addAction(vekGet(4322 + Tag));
        A->setCheckable(true);
        A->setData(Tag);
        connect(A, &QAction::triggered, this, [this, Tag] { vekGuard([&] { FuncMIClick(Tag); }); });
        FFuncMenuList.push_back(A);
    }
    StylePopup = new QMenu(this);
    StylePopup->setObjectName(QStringLiteral("StylePopup"));
    // The separator and the save item are permanent. CreateStyleMenu removes and adds only the
    // other entries.
    StylePopup->addSeparator();
    SaveStyleMI = StylePopup->addAction(vekGet(4313));
    connect(SaveStyleMI, &QAction::triggered, this, [this] { vekGuard([&] { SaveStyleMIClick(); }); });
    connect(StyleB, &QToolButton::clicked, this, [this] {
        vekGuard([&] { StylePopup->popup(StyleB->mapToGlobal(QPoint(0, StyleB->height()))); });
    });
    CreateStyleMenu();

    // The lists: the level lists have an item button, rows and columns a subtotal check box per level.
    for (TvekCrossListBox* L : {FieldsLB, RowsLB, ColumnsLB, CellsLB}) {
        L->FManualDragAndDrop = true;
        // LBDragOver looks just at the source, so a drag that may land on one of the four lists
        // may land on all of them.
        L->OnDragOver = [this](TvekListBox*, const QMimeData*, QWidget* Source, QPoint, Qt::DropAction& Op) {
            Op = LBDragOver(Source) ? Qt::MoveAction : Qt::IgnoreAction;
        };
        L->OnDragDrop = [this](TvekListBox* Sender, const QMimeData*, QWidget* Source, QPoint Point) {
            LBDragDrop(Sender, Source, Point);
        };
        // The selection in the other lists is cleared first; then rows and columns also become the
        // list that the sort menu acts on.
        L->OnMouseDown = [this](TvekCrossListBox* Sender) {
            LBClick(Sender);
            if (Sender == RowsLB || Sender == ColumnsLB) LBMouseDown(Sender);
        };
        // The field list has no item buttons, subtotals or placeholder. It still takes drops,
        // which is how a level is removed.
        if (L == FieldsLB) continue;
        L->OnDragEnter = [this](TvekCrossListBox* Sender, QWidget* Source) {
            RowsLBDragEnter(Sender, Source);
        };
        L->OnDragLeave = [this](TvekCrossListBox* Sender) { RowsLBDragLeave(Sender); };
        L->SetShowButtons(true);
        L->SetButtonText(L == CellsLB ? QStringLiteral("Func") : QStringLiteral("A-Z"));
        L->SetCheckBoxText(CrossRes("crSubtotal"));
        L->OnButtonClick = [this](TvekListBox* Sender, QPushButton*, int Index) {
            LBButtonClick(Sender, Index);
        };
        connect(L, &QListWidget::itemDoubleClicked, this, [this, L] { vekGuard([&] { LBDblClick(L); }); });
        // Cell levels have no subtotals, so changes of their items need no check box handling.
        if (L == CellsLB) continue;
        connect(L, &QListWidget::itemChanged, this,
                [this, L](QListWidgetItem* Item) { vekGuard([&] { LBCheckChange(L, L->row(Item)); }); });
    }
    // Only a change of the dataset empties the level lists: picking the chosen one again keeps them.
    connect(DatasetCB, &QComboBox::currentIndexChanged, this,
            [this] { vekGuard([&] { DatasetCBClick(DatasetCB); }); });
    for (QLineEdit* E : {RowsE, ColumnsE, CellsE})
        connect(E, &QLineEdit::textChanged, this, [this, E] { vekGuard([&] { DimensionsChange(E); }); });
    connect(SwapB, &QToolButton::clicked, this, [this] { vekGuard([&] { SwapBClick(); }); });
    vekFitFixedPlaces(this);
    OkB->setFocus();
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    // On the screen's centre, not over the designer: a moved window keeps its place when shown.
    vekCenterOnScreen(this);
}

// Defined here, where TvekStyleSheet is a complete type, because the unique_ptr has to delete it.
TvekCrossEditorForm::~TvekCrossEditorForm() = default;

// Ties each check box to the field it controls in the current object. FormShow reads through the
// pointers and CBClick writes through them, so FCross must be set before either runs.
std::vector<std::pair<QCheckBox*, bool*>> TvekCrossEditorForm::Switches() const {
    TvekCustomCrossView* C = FCross;
    return {{TitleCB, &C->FShowTitle},
            {CornerCB, &C->FShowCorner},
            {ColumnHeaderCB, &C->FShowColumnHeader},
            {RowHeaderCB, &C->FShowRowHeader},
            {ColumnTotalCB, &C->FShowColumnTotal},
            {RowTotalCB, &C->FShowRowTotal},
            {AutoSizeCB, &C->FAutoSize},
            {BorderCB, &C->FBorder},
            {DownAcrossCB, &C->FDownThenAcross},
            {RepeatCB, &C->FRepeatHeaders},
            {PlainCB, &C->FPlainCells},
            {JoinCB, &C->FJoinEqualCells}};
}

// The field list counts as well, since it takes part in dragging both as source and as target.
bool TvekCrossEditorForm::IsLevelList(QObject* List) const {
    return List == FieldsLB || List == RowsLB || List == ColumnsLB || List == CellsLB;
}

// Takes the snapshot before anything else can alter the object, then loads the object's state into
// the widgets. FCross must be set.
void TvekCrossEditorForm::FormShow() {
    // Filling the combo box changes its current index and so calls DatasetCBClick with a sender.
    // The flag stops that call from writing the still empty level lists into the object.
    FUpdating = true;
    {
        TMemoryStream Stream;
        FCross->SaveToStream(&Stream, false, true, false);
        FTempCross = Stream.Bytes();
    }

    DatasetCB->clear();
    TStringList DataSets;
    if (auto* R = dynamic_cast<TvekReport*>(FCross->Report())) R->GetDataSetList(&DataSets);
    // The first dataset is preselected when the object's own is not in the list; -1 means there is
    // none to choose.
    int Selected = DataSets.Count() > 0 ? 0 : -1;
    for (int I = 0; I < DataSets.Count(); ++I) {
        // The item carries the dataset's address as a plain pointer. DatasetCBClick and
        // ReflectChanges cast it back to TvekDataSet, so nothing else may be stored there.
        DatasetCB->addItem(DataSets.Get(I), QVariant::fromValue(static_cast<void*>(DataSets.Objects(I))));
        if (DataSets.Objects(I) == FCross->DataSet()) Selected = I;
    }
    DatasetCB->setCurrentIndex(Selected);
    // The null sender fills the field list without writing to the object. This has to precede the
    // assignments below because it also empties the three level lists.
    DatasetCBClick(nullptr);

    RowsLB->Assign(FCross->RowFields());
    ColumnsLB->Assign(FCross->ColumnFields());
    CellsLB->Assign(FCross->CellFields());
    UpdateCheckBoxes(RowsLB);
    UpdateCheckBoxes(ColumnsLB);
    // UpdateCheckBoxes has just reset the flag to false. Without setting it again, the first
    // setChecked below would make CBClick copy all the boxes, most of them not loaded yet, over
    // the object's switches.
    FUpdating = true;
    for (int I = 0; I < CellsLB->count(); ++I) CellsLB->SetCheckVisible(I, false);

    // This kind has its level counts typed in instead of fields chosen from a dataset, so it gets
    // the dimension edits and no swap button.
    if (Is<TvekCrossView>(FCross)) {
        SwapB->hide();
        DimensionsL->show();
        RowsE->setText(QString::number(FCross->RowLevels()));
        ColumnsE->setText(QString::number(FCross->ColumnLevels()));
        CellsE->setText(QString::number(FCross->CellLevels()));
    } else
        DatasetL->show();
    for (const auto& [Box, Value] : Switches()) Box->setChecked(*Value);
    StyleB->setVisible(!FCross->DotMatrix);
    FUpdating = false;
    PaintBox->update();
}

// Any result but mrOk undoes the session by loading the snapshot into the same object. An empty
// snapshot means FormShow never stored one, so there is nothing to go back to.
void TvekCrossEditorForm::FormClose() {
    if (ModalResult() == mrOk || FCross == nullptr || FTempCross.isEmpty()) return;
    TMemoryStream Stream;
    Stream.WriteBuffer(FTempCross.constData(), FTempCross.size());
    Stream.SetPosition(0);
    FCross->LoadFromStream(&Stream);
}

// Shows the fields of the chosen dataset and empties the level lists, whose names came from the
// previous one. With a sender and outside an update, the emptied lists are then written to the
// object.
void TvekCrossEditorForm::DatasetCBClick(QObject* Sender) {
    if (DatasetCB->count() == 0 || DatasetCB->currentIndex() < 0) return;
    auto* DS = static_cast<TvekDataSet*>(DatasetCB->currentData().value<void*>());
    TStringList Fields;
    if (DS != nullptr) DS->GetFieldList(&Fields);
    // The old value is put back rather than false, so a call from within FormShow does not end its
    // update early.
    const bool Was = FUpdating;
    FUpdating = true;
    FieldsLB->clear();
    for (int I = 0; I < Fields.Count(); ++I) FieldsLB->addItem(Fields.Get(I));
    RowsLB->clear();
    ColumnsLB->clear();
    CellsLB->clear();
    FUpdating = Was;
    if (Sender != nullptr && !FUpdating) ReflectChanges(nullptr, true);
}

// Writes the dialog's state to the object and repaints the sample. List names the widget that
// changed and so selects the captions to rewrite, null meaning all of them; with UpdateTexts
// false, memo texts stay as they are.
void TvekCrossEditorForm::ReflectChanges(QObject* List, bool UpdateTexts) {
    // Either kind of cross-tab takes the chosen dataset; only the dataset-driven one reads it.
    const int Chosen = DatasetCB->currentIndex();
    FCross->SetDataSet(DatasetCB->count() == 0 || Chosen < 0
                           ? nullptr
                           : static_cast<TvekDataSet*>(DatasetCB->itemData(Chosen).value<void*>()));
    // Only this kind takes its field names from the list boxes. For the other kind the object's
    // own lists are left alone, and the level counts below follow from them.
    if (Is<TvekDBCrossView>(FCross)) {
        FCross->RowFields()->Assign(RowsLB->Items());
        FCross->ColumnFields()->Assign(ColumnsLB->Items());
        FCross->CellFields()->Assign(CellsLB->Items());
    }
    ChangeLevels([this] {
        FCross->SetRowLevels(FCross->RowFields()->Count());
        FCross->SetColumnLevels(FCross->ColumnFields()->Count());
        FCross->SetCellLevels(FCross->CellFields()->Count());
    });

    if (UpdateTexts) {
        const int R = FCross->RowLevels(), L = FCross->CellLevels();
        TStringList* Cells = FCross->CellFields();
        // A memo may be missing, for instance when a level has none, and is then passed over.
        const auto SetText = [](TvekCustomMemoView* M, const QString& Text) {
            if (M != nullptr) M->SetText(Text);
        };
        const auto Corner = [&] {
            // With exactly one cell level its name goes into the first corner memo. With none or
            // several there is no single name to show.
            if (L == 1) SetText(FCross->CornerMemos(0), Cells->Get(0));
        };
        const auto CellLabels = [&] {
            // The cell captions lie in R + 1 groups of L memos. With R = 2 and L = 3 the indexes
            // run from 0 to 8, and T = 2, K = 1 gives 2 * 3 + 1 = 7.
            for (int T = 0; T <= R; ++T)
                for (int K = 0; K < L; ++K) SetText(FCross->CellHeaderMemos(T * L + K), Cells->Get(K));
        };
        const auto Title = [&] {
            QStringList Names;
            for (int I = 0; I < FCross->ColumnFields()->Count(); ++I) Names << FCross->ColumnFields()->Get(I);
            // Corner memo 1 holds the names of all column levels in one text, separated by commas.
            SetText(FCross->CornerMemos(1), Names.join(QStringLiteral(", ")));
        };
        const auto RowCaptions = [&] {
            // The captions of the row levels start at corner memo 3: level 0 uses memo 3, level 1
            // memo 4.
            for (int I = 0; I < R; ++I) SetText(FCross->CornerMemos(3 + I), FCross->RowFields()->Get(I));
        };
        if (List == nullptr) {
            Corner();
            CellLabels();
            Title();
            RowCaptions();
        } else if (List == RowsLB || List == RowsE) {
            // The number of row levels sets how many groups of cell captions there are, so a
            // change of rows has to rewrite them too.
            CellLabels();
            RowCaptions();
        } else if (List == ColumnsLB || List == ColumnsE)
            Title();
        else if (List == CellsLB || List == CellsE) {
            Corner();
            CellLabels();
        }
    }
    PaintBox->update();
}

// Sets the subtotal boxes of the row or column list from the object's total memos; other lists are
// ignored. It leaves FUpdating false whatever it was before, so a caller in the middle of an
// update must set it again.
void TvekCrossEditorForm::UpdateCheckBoxes(TvekListBox* List) {
    if (List != RowsLB && List != ColumnsLB) return;
    FUpdating = true;
    const int N = List->count();
    for (int I = 0; I < N; ++I) {
        // The innermost level has no subtotal. With three levels, items 0 and 1 get a box, tied to
        // total memos 1 and 2, and item 2 gets none.
        List->SetCheckVisible(I, I < N - 1);
        if (I == N - 1) continue;
        // A level whose total memo does not exist yet shows its subtotal on, as new levels get it.
        TvekCustomMemoView* Total =
            List == ColumnsLB ? FCross->ColumnTotalMemos(I + 1) : FCross->RowTotalMemos(I + 1);
        List->SetChecked(I, Total == nullptr || Total->Visible());
    }
    FUpdating = false;
}

bool TvekCrossEditorForm::LBDragOver(QWidget* Source) const {
    // Only this dialog's lists: a drag from another window or program never lands here.
    auto* L = qobject_cast<TvekListBox*>(Source);
    return L != nullptr && IsLevelList(L) && L->count() > 0;
}

void TvekCrossEditorForm::RowsLBDragEnter(TvekListBox* Target, QWidget* Source) {
    if (qobject_cast<TvekListBox*>(Source) != nullptr && IsLevelList(Source) && Target->count() == 0) {
        // An empty list gets a placeholder, so the drop has a row to land on.
        const bool Was = FUpdating;
        FUpdating = true;
        Target->addItem(QString());
        FUpdating = Was;
        // One flag serves all the lists, so there is at most one placeholder at a time.
        // RowsLBDragLeave removes it when the drag leaves, lands or is refused.
        FItemAdded = true;
    }
    // Within one list the dragged item stays the current one: it is the one the drop moves.
    if (Target != Source) Target->setCurrentRow(0);
}

void TvekCrossEditorForm::RowsLBDragLeave(TvekListBox* Target) {
    if (!FItemAdded) return;
    const bool Was = FUpdating;
    FUpdating = true;
    // The placeholder was added to an empty list, so it is item 0. takeItem hands the item over to
    // the caller, who has to delete it.
    delete Target->takeItem(0);
    FUpdating = Was;
    FItemAdded = false;
}

// Dropping within a list reorders it, and dropping on another list moves the name there. The field
// list is a fixed supply: dragging from it copies, and dropping on it only removes the level.
void TvekCrossEditorForm::LBDragDrop(TvekListBox* Target, QWidget* Source, QPoint Point) {
    auto* SourceList = qobject_cast<TvekListBox*>(Source);
    if (SourceList == nullptr || !IsLevelList(SourceList) || !IsLevelList(Target)) return;
    // The placeholder has to go before counts and positions are read, or it would pass for a
    // level.
    RowsLBDragLeave(Target);
    if (SourceList->count() == 0 || SourceList->currentRow() < 0) return;
    if (SourceList == Target) {
        if (Target == FieldsLB) return;
        QListWidgetItem* Under = Target->itemAt(Point);
        // A drop on the free area below the items moves the level to the end.
        const int To = Under != nullptr ? Target->row(Under) : Target->count() - 1;
        Target->Items()->Move(Target->currentRow(), To);
        Target->setCurrentRow(To);
    } else {
        // The text is copied first because the item may be deleted before the name is added to the
        // target.
        const QString Text = SourceList->currentItem()->text();
        if (SourceList != FieldsLB) {
            const int I = SourceList->Items()->IndexOf(Text);
            if (I >= 0) SourceList->Items()->Delete(I);
        }
        if (Target != FieldsLB) Target->Items()->Add(Text);
    }
    UpdateCheckBoxes(SourceList);
    UpdateCheckBoxes(Target);
    ReflectChanges(SourceList, true);
    ReflectChanges(Target, true);
    // Writing the levels may have created or removed total memos, so the boxes are read from the
    // object once more.
    UpdateCheckBoxes(SourceList);
    UpdateCheckBoxes(Target);
}

// Keeps the selection in one list at a time, so it is clear which item a drag or a menu acts on.
void TvekCrossEditorForm::LBClick(TvekListBox* List) {
    for (TvekListBox* L : {static_cast<TvekListBox*>(FieldsLB), static_cast<TvekListBox*>(RowsLB),
                           static_cast<TvekListBox*>(ColumnsLB), static_cast<TvekListBox*>(CellsLB)})
        if (L != List) {
            // No current row alone still leaves the old item highlighted.
            L->setCurrentRow(-1);
            L->clearSelection();
        }
}

// Lets the designer's expression dialog replace a level's name. An empty answer keeps the old
// text, and nothing happens without an item, a report or its designer.
void TvekCrossEditorForm::LBDblClick(TvekListBox* List) {
    QListWidgetItem* Item = List->currentItem();
    auto* R = dynamic_cast<TvekReport*>(FCross->Report());
    if (Item == nullptr || R == nullptr || R->Designer() == nullptr) return;
    const QString E = R->Designer()->InsertExpression(Item->text());
    if (E.isEmpty()) return;
    Item->setText(E);
    ReflectChanges(List, true);
}

void TvekCrossEditorForm::LBMouseDown(TvekListBox* List) {
    // SortMIClick uses this list to tell row levels from column levels.
    FCurList = List;
    List->update();
    ReflectChanges(List, false);
}

void TvekCrossEditorForm::LBButtonClick(TvekListBox* List, int ItemIndex) {
    FCurList = List;
    if (ItemIndex < 0 || ItemIndex >= List->count()) return;
    // The menu acts on the selected level: the pressed item becomes it.
    List->setCurrentRow(ItemIndex);
    QPushButton* Button = List->ItemButton(ItemIndex);
    // The menu opens at the top right corner of the button, or of the item when it has no button.
    const QPoint At = Button != nullptr
                          ? Button->mapToGlobal(QPoint(Button->width(), 0))
                          : List->mapToGlobal(List->visualItemRect(List->item(ItemIndex)).topRight());
    if (List == RowsLB || List == ColumnsLB) {
        const int Current = int(List == RowsLB ? FCross->RowSort(ItemIndex) : FCross->ColumnSort(ItemIndex));
        // The check marks are set anew at each opening, since one menu serves the levels of both
        // lists.
        for (QAction* A : FSortMenuList) A->setChecked(A->data().toInt() == Current);
        SortPopup->popup(At);
    } else if (List == CellsLB) {
        const int Current = int(FCross->CellFunctions(ItemIndex));
        for (QAction* A : FFuncMenuList) A->setChecked(A->data().toInt() == Current);
        FuncPopup->popup(At);
    }
}

// itemChanged reports more than user clicks. Changes made by the code, items not found in the list
// (row -1) and levels without a visible box are passed over.
void TvekCrossEditorForm::LBCheckChange(TvekListBox* List, int ItemIndex) {
    if (FUpdating || ItemIndex < 0 || !List->CheckVisible(ItemIndex)) return;
    FCurList = List;
    TvekCustomMemoView* Total =
        List == RowsLB ? FCross->RowTotalMemos(ItemIndex + 1) : FCross->ColumnTotalMemos(ItemIndex + 1);
    if (Total != nullptr) Total->SetVisible(List->Checked(ItemIndex));
    PaintBox->update();
}

// Acts on the current item of the list whose button or item was pressed last. A list other than
// the column list is taken as the rows.
void TvekCrossEditorForm::SortMIClick(int Tag) {
    if (FCurList == nullptr || FCurList->currentRow() < 0) return;
    if (FCurList == ColumnsLB)
        FCross->SetColumnSort(FCurList->currentRow(), TvekCrossSortOrder(Tag));
    else
        FCross->SetRowSort(FCurList->currentRow(), TvekCrossSortOrder(Tag));
    FCurList->update();
    PaintBox->update();
}

void TvekCrossEditorForm::FuncMIClick(int Tag) {
    // LBButtonClick made the pressed item current before opening the menu, so the current row is
    // the level meant.
    if (CellsLB->currentRow() < 0) return;
    FCross->SetCellFunctions(CellsLB->currentRow(), TvekCrossFunction(Tag));
    CellsLB->update();
    PaintBox->update();
}

void TvekCrossEditorForm::CBClick(QObject* Sender) {
    if (FUpdating) return;
    // All the switches are copied, not just the clicked one, so the boxes must already mirror the
    // object when this runs.
    for (const auto& [Box, Value] : Switches()) *Value = Box->isChecked();
    ReflectChanges(Sender, false);
}

// Runs at each change of the text, so half-typed input arrives here too. A valid count goes to the
// object first, and the lists are then refilled from it.
void TvekCrossEditorForm::DimensionsChange(QLineEdit* Edit) {
    if (FUpdating) return;
    // An emptied edit is no count either: it is refused like any other text that is no number.
    const QString Text = Edit->text().trimmed();
    bool Ok = false;
    const int N = Text.toInt(&Ok);
    // Checked before the object is touched: a bad count leaves every level as it was.
    if (!Ok || N < 0 || N > CROSS_DIM_SIZE)
        throw EConvertError(
            QStringLiteral("'%1' is not a level count from 0 to %2").arg(Text).arg(CROSS_DIM_SIZE));
    // All edits but RowsE and ColumnsE fall to the last branch, which is CellsE.
    ChangeLevels([&] {
        if (Edit == RowsE)
            FCross->SetRowLevels(N);
        else if (Edit == ColumnsE)
            FCross->SetColumnLevels(N);
        else
            FCross->SetCellLevels(N);
    });
    // Assigning the lists would otherwise raise item changes that LBCheckChange takes for clicks
    // on subtotal boxes.
    FUpdating = true;
    RowsLB->Assign(FCross->RowFields());
    ColumnsLB->Assign(FCross->ColumnFields());
    CellsLB->Assign(FCross->CellFields());
    for (int I = 0; I < CellsLB->count(); ++I) CellsLB->SetCheckVisible(I, false);
    FUpdating = false;
    UpdateCheckBoxes(RowsLB);
    UpdateCheckBoxes(ColumnsLB);
    // The edit stands for its list here: RowsE selects the same captions as RowsLB.
    ReflectChanges(Edit, true);
}

void TvekCrossEditorForm::SwapBClick() {
    FUpdating = true;
    TStringList Rows;
    // The rows are copied because the next assignment overwrites them.
    Rows.Assign(RowsLB->Items());
    RowsLB->Assign(ColumnsLB->Items());
    ColumnsLB->Assign(&Rows);
    FUpdating = false;
    UpdateCheckBoxes(RowsLB);
    UpdateCheckBoxes(ColumnsLB);
    // Rows and columns have both changed, so null has all the captions rewritten.
    ReflectChanges(nullptr, true);
    // The total memos now belong to the swapped levels, so the boxes are read again after the
    // object has changed.
    UpdateCheckBoxes(RowsLB);
    UpdateCheckBoxes(ColumnsLB);
}

void TvekCrossEditorForm::CreateStyleMenu() {
    // A copy of the action list, so removing actions from the menu does not disturb the loop.
    const QList<QAction*> Actions = StylePopup->actions();
    for (QAction* A : Actions)
        if (!A->isSeparator() && A != SaveStyleMI) {
            StylePopup->removeAction(A);
            // Removing an action from the menu does not free it, so it is deleted here.
            delete A;
        }
    TStringList Names;
    FStyleSheet->GetList(&Names);
    // Goes backwards, so the last name of the sheet's list stands first among the styles.
    for (int I = Names.Count() - 1; I >= 0; --I) {
        const QString Name = Names.Get(I);
        QAction* A = StylePopup->addAction(Name);
        // The action keeps the name, not a style pointer, and StyleClick looks the style up when
        // it is chosen.
        connect(A, &QAction::triggered, this, [this, Name] { vekGuard([&] { StyleClick(Name); }); });
    }
}

void TvekCrossEditorForm::StyleClick(const QString& Name) {
    if (TvekStyles* S = FStyleSheet->Find(Name)) {
        FCross->ApplyStyle(S);
        // Remembered so that ChangeLevels gives memos made later the same style. A name that is
        // not found leaves the previous choice in force.
        FChosenStyle = Name;
    }
    PaintBox->update();
}

// Runs Change, then styles only the memos that did not exist before it. Formatting that the user
// gave to existing memos is thus kept while new levels match the rest.
void TvekCrossEditorForm::ChangeLevels(const std::function<void()>& Change) {
    const std::vector<TvekCustomMemoView*> Before = FCross->AllMemos();
    TvekStyles Looks;
    TvekStyles* Style = FChosenStyle.isEmpty() ? nullptr : FStyleSheet->Find(FChosenStyle);
    if (Style == nullptr) {
        // Without a chosen style the object's present look is used. It has to be taken before
        // Change, while it still describes the old memos alone.
        FCross->GetStyle(&Looks);
        Style = &Looks;
    }
    Change();
    // The old pointers serve only as addresses to compare and are not followed, since Change may
    // have removed some of those memos.
    const std::unordered_set<const TvekCustomMemoView*> Old(Before.begin(), Before.end());
    FCross->ApplyStyle(Style, [&Old](const TvekCustomMemoView* M) { return Old.count(M) == 0; });
}

// Stores the object's present look under a name. A style that already has this name is
// overwritten, and an empty name or a cancelled query changes nothing.
void TvekCrossEditorForm::SaveStyleMIClick() {
    QString Name;
    if (!InputQuery(vekGet(4313), CrossRes("crStName"), Name) || Name.isEmpty()) return;
    TvekStyles* S = FStyleSheet->Find(Name);
    if (S == nullptr) S = FStyleSheet->Add();
    S->SetName(Name);
    FCross->GetStyle(S);
    // The whole sheet is written, including styles that came from the program's folder or the
    // built-in table, because this file takes the place of both from then on.
    FStyleSheet->SaveToFile(vekCrossStylesFileName());
    CreateStyleMenu();
}

void TvekCrossEditorForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_F1) {
        // F1 is used up here and does not reach the base class.
        vekResources().Help(nullptr);
        return;
    }
    TvekForm::keyPressEvent(Event);
}

// --- the component editor -------------------------------------------------------------------------------

bool TvekCrossEditor::Edit() {
    auto* Cross = dynamic_cast<TvekCustomCrossView*>(FComponent);
    if (Cross == nullptr) return false;
    TvekCrossEditorForm Form(FDesigner);
    // The object must be set before FormShow, which takes the snapshot and fills the widgets from
    // it. The result is true only after OK; otherwise FormClose has restored the object.
    Form.FCross = Cross;
    Form.FormShow();
    return Form.ShowModal() == mrOk;
}

void vekRegisterCrossEditor() {
    // The initialiser of a local static runs once, so repeated calls do not register the editor
    // again. Both kinds of cross-tab share the same editor class.
    static const bool Registered = [] {
        for (TClass C : {TvekCrossView::StaticClass(), TvekDBCrossView::StaticClass()})
            vekComponentEditors()->Register(C, vekComponentEditorClassOf<TvekCrossEditor>());
        return true;
    }();
    Q_UNUSED(Registered);
}

} // namespace vekora
