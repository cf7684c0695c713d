/*
 * Lists the properties or events of the selected objects in a painted grid, with one line edit and
 * two small buttons laid over the current row. SetSelectedObjects builds the lists, BuildRows
 * flattens them into rows, FormResize sizes the grid to them, and SetItemIndex picks a row while
 * LayoutControls puts the controls on it. Typed text waits under FEditChanged until SetItemIndex,
 * Return or a loss of focus passes it to SetValue, which hands it to the property's editor and
 * reports through OnModify. The rows point into the property lists, so a change of list or an
 * expanded item has to be followed by FormResize.
 */
#include "designer/vekInsp.h"

#include "core/designer/vekDsgnIntf.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekServices.h"
#include "rtl/List.h"
#include <QtCore/QPointer>
#include <QtGui/QFocusEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QHideEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <cmath>
#include <utility>

namespace vekora {

namespace {

constexpr TAlphaColor InspLineColor = TAlphaColor(0xFFD3D3D3u);

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
long InspRound(double V) {
    return long(std::nearbyint(V));
}

TObject* InspObject(void* P) {
    return static_cast<TObject*>(P);
}

// A component named Memo1 of class TMemo gives "Memo1: TMemo"; an object that is no component, or
// null, gives an empty text.
QString InspEntryText(TObject* Obj) {
    auto* C = dynamic_cast<TComponent*>(Obj);
    return C != nullptr ? C->Name() + QStringLiteral(": ") + C->ClassName() : QString();
}

// An event is a property whose type is named "Tvek...Event", "Event" first found at its end.
bool InspIsEvent(const TvekPropertyItem* Item) {
    const QString N = vekEventTypeOf(Item->Editor()->GetPropInfo())->Name;
    // "TvekNotifyEvent" has 15 characters with "Event" at 10, so it matches. The length test is
    // needed for the bare name "Tvek": there indexOf gives -1, which equals 4 - 5 and would pass
    // as a match.
    return N.startsWith(QLatin1String("Tvek")) && N.indexOf(QLatin1String("Event")) == N.size() - 5 &&
           N.size() > 4;
}

// The painted grid: forwards its mouse and paint to the inspector.
class TvekInspGrid : public QWidget {
public:
    TvekInspGrid(TvekObjectInspector* Owner, QWidget* Parent) : QWidget(Parent), FOwner(Owner) {
        // Moves have to arrive without a pressed button too, so that the cursor can change over
        // the column divider.
        setMouseTracking(true);
        setObjectName(QStringLiteral("PB"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        vekGuard([&] { FOwner->GridPaint(&P); });
    }
    void mousePressEvent(QMouseEvent* E) override {
        if (E->button() == Qt::LeftButton)
            vekGuard([&] { FOwner->GridMouseDown(E->position().x(), E->position().y()); });
    }
    void mouseMoveEvent(QMouseEvent* E) override {
        vekGuard([&] {
            FOwner->GridMouseMove(E->position().x(), E->position().y(), E->buttons() & Qt::LeftButton);
        });
    }
    void mouseReleaseEvent(QMouseEvent*) override { FOwner->GridMouseUp(); }
    // Qt gives the double click in place of the second press.
    void mouseDoubleClickEvent(QMouseEvent*) override {
        vekGuard([&] { FOwner->GridDblClick(); });
    }

private:
    TvekObjectInspector* FOwner;
};

// The value pop-up: a painted list whose owner-drawn entries are drawn by the row's editor.
class TvekInspValueList : public QWidget {
public:
    // The list frees itself on closing, so the inspector must not delete it or rely on its pointer
    // afterwards. The items are copied, but the editor is used in place and has to outlive the
    // list.
    TvekInspValueList(QWidget* Parent, TvekPropertyEditor* Editor, const QStringList& Items,
                      double ItemHeight, std::function<void(const QString&)> OnChoose)
        : QWidget(Parent, Qt::Popup), FEditor(Editor), FItems(Items), FItemHeight(ItemHeight),
          FOnChoose(std::move(OnChoose)) {
        setObjectName(QStringLiteral("ValueList"));
        setAttribute(Qt::WA_DeleteOnClose);
        // The frame follows the mouse, so the entry a click takes is the one framed.
        setMouseTracking(true);
    }
    // The framed entry, or -1 when there is none; FTop is the first entry in view.
    int FSelected = -1;
    int FTop = 0;
    // ShowValueList sizes the pop-up for the same number of entries, so the two have to change
    // together.
    static constexpr int Shown = 8;
    // Runs when the list closes, however it closes (a choice, a click outside, Escape).
    std::function<void()> OnClosed;

    // Opens with the framed entry in view.
    void ShowSelected() {
        // Scrolls as little as needed. With 20 entries, FTop at 0 and entry 10 framed, FTop
        // becomes 10 - 8 + 1 = 3, so entries 3 to 10 show; the limit for FTop is 12.
        if (FSelected < 0) return;
        if (FSelected < FTop) FTop = FSelected;
        if (FSelected >= FTop + Shown) FTop = FSelected - Shown + 1;
        FTop = std::clamp(FTop, 0, std::max(0, int(FItems.size()) - Shown));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        vekGuard([&] {
            TCanvas C(&P);
            C.BeginScene();
            C.Font.Family = QStringLiteral("Segoe UI");
            C.Font.Size = float(32.0 / 3);
            C.Clear(TAlphaColor(0xFFFFFFFFu));
            const bool Owner = FEditor->GetAttributes().Contains(paOwnerDraw);
            for (int I = FTop; I < FItems.size(); ++I) {
                // One pixel is left free around the entries for the frame; EntryAt takes off the
                // same pixel.
                const QRectF R(1, 1 + (I - FTop) * FItemHeight, width() - 2, FItemHeight);
                if (R.top() > height()) break;
                if (Owner)
                    FEditor->OnDrawLBItem(FItems.at(I), &C, R);
                else {
                    C.Fill.Color = TAlphaColor(0xFF000000u);
                    C.FillText(R.adjusted(2, 0, 0, 0), FItems.at(I), false, 1, {}, TTextAlign::Leading,
                               TTextAlign::Leading);
                }
                if (I == FSelected) {
                    C.Stroke.Color = TAlphaColor(0xFF000080u);
                    C.DrawRect(R.adjusted(0.5, 0.5, -0.5, -0.5), 0, 0, AllCorners, 1);
                }
            }
            // A frame in the pixel the entries leave free, so the list stands out from the rows it covers.
            C.Stroke.Color = TAlphaColor(0xFF808080u);
            C.DrawRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 0, 0, AllCorners, 1);
        });
    }
    void hideEvent(QHideEvent* E) override {
        QWidget::hideEvent(E);
        // Taking the callback out before calling it makes it run once, even if the widget is
        // hidden again.
        if (const auto Closed = std::exchange(OnClosed, nullptr)) vekGuard([&] { Closed(); });
    }
    void mousePressEvent(QMouseEvent* E) override {
        // A pop-up also receives presses outside its own area; these close it without a choice.
        if (!rect().contains(E->position().toPoint())) {
            close();
            return;
        }
        FSelected = EntryAt(E->position().y());
        Choose();
    }
    void mouseMoveEvent(QMouseEvent* E) override {
        if (!rect().contains(E->position().toPoint())) return;
        const int Under = EntryAt(E->position().y());
        if (Under >= 0 && Under < FItems.size() && Under != FSelected) {
            FSelected = Under;
            update();
        }
    }
    // Moves the frame and clamps it to the list. With nothing framed, Up and Down go to the first
    // entry and Page Down to entry 7; a page is seven entries, so one of the old ones stays in
    // view. The clamp needs at least one entry, which ShowValueList ensures by not opening an
    // empty list.
    void keyPressEvent(QKeyEvent* E) override {
        const int Last = int(FItems.size()) - 1;
        int To = FSelected;
        switch (E->key()) {
        case Qt::Key_Up: To = FSelected < 0 ? 0 : FSelected - 1; break;
        case Qt::Key_Down: To = FSelected + 1; break;
        case Qt::Key_PageUp: To = FSelected - (Shown - 1); break;
        case Qt::Key_PageDown: To = std::max(FSelected, 0) + Shown - 1; break;
        case Qt::Key_Home: To = 0; break;
        case Qt::Key_End: To = Last; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (FSelected >= 0) Choose();
            return;
        default: QWidget::keyPressEvent(E); return;
        }
        FSelected = std::clamp(To, 0, Last);
        ShowSelected();
        update();
    }
    void wheelEvent(QWheelEvent* E) override {
        // A notch is one entry; the small steps of a touch pad add up to one.
        FWheel += E->angleDelta().y();
        const int Notches = FWheel / 120;
        FWheel -= Notches * 120;
        FTop = std::clamp(FTop - Notches, 0, std::max(0, int(FItems.size()) - Shown));
        update();
    }

private:
    // Y may lie on the frame or below the last entry, so the result can be out of range and
    // callers have to check it. With entries 18 high, Y = 37 gives floor(36 / 18) = 2, the third
    // entry in view.
    int EntryAt(double Y) const { return FTop + int(std::floor((Y - 1) / FItemHeight)); }
    // The text and the callback are copied first, since closing starts the list's own deletion.
    // Closing comes before the callback because it runs OnClosed, which lifts the layout block
    // that ChooseValue would otherwise run into.
    void Choose() {
        const QString Text = FSelected >= 0 && FSelected < FItems.size() ? FItems.at(FSelected) : QString();
        const auto OnChoose = FOnChoose;
        close();
        vekGuard([&] { OnChoose(Text); });
    }
    TvekPropertyEditor* FEditor;
    QStringList FItems;
    double FItemHeight;
    int FWheel = 0;
    std::function<void(const QString&)> FOnChoose;
};

} // namespace

// Builds the controls, connects them and lays out a still empty grid. The edit and the two buttons
// are children of the scrolled panel, so they move with the rows, and they are created after the
// grid so that they stand above it.
TvekObjectInspector::TvekObjectInspector(TvekCustomDesigner* ADesigner)
    : QWidget(ADesigner, Qt::Window), FDesigner(ADesigner), FTempList(std::make_unique<TList>()) {
    setObjectName(QStringLiteral("vekObjectInspector"));
    resize(220, 400);
    auto* FormLayout = new QVBoxLayout(this);
    FormLayout->setContentsMargins(0, 0, 0, 0);
    FMainPanel = new QWidget(this);
    FMainPanel->setObjectName(QStringLiteral("MainPanel"));
    FormLayout->addWidget(FMainPanel);
    auto* Main = new QVBoxLayout(FMainPanel);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);

    FCaption = new QLabel(FMainPanel);
    FCaption->setObjectName(QStringLiteral("Label1"));
    FCaption->setFixedHeight(std::max(18, FCaption->sizeHint().height()));
    Main->addWidget(FCaption);
    FObjectsCB = new QComboBox(FMainPanel);
    FObjectsCB->setObjectName(QStringLiteral("ObjectsCB"));
    FObjectsCB->setFixedHeight(std::max(21, FObjectsCB->sizeHint().height()));
    Main->addWidget(FObjectsCB);
    Main->addSpacing(4);
    FTabs = new QTabBar(FMainPanel);
    FTabs->setObjectName(QStringLiteral("FTabs"));
    FTabs->addTab(vekResources().Get(QStringLiteral("oiProp")));
    FTabs->addTab(vekResources().Get(QStringLiteral("oiEvent")));
    FTabs->setFixedHeight(std::max(21, FTabs->sizeHint().height()));
    FTabs->setExpanding(false);
    Main->addWidget(FTabs);

    FSplitter1 = new QSplitter(Qt::Vertical, FMainPanel);
    FSplitter1->setObjectName(QStringLiteral("Splitter1"));
    FSplitter1->setChildrenCollapsible(false);
    Main->addWidget(FSplitter1, 1);
    FBox = new QScrollArea(FSplitter1);
    FBox->setObjectName(QStringLiteral("Box"));
    FBox->setMinimumHeight(20);
    FBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The panel's size is set by FormResize from the number of rows, so the scroll area must not
    // stretch it.
    FBox->setWidgetResizable(false);
    FPanel = new QWidget;
    FPanel->setObjectName(QStringLiteral("FPanel"));
    FPB = new TvekInspGrid(this, FPanel);
    FEdit1 = new QLineEdit(FPanel);
    FEdit1->setObjectName(QStringLiteral("Edit1"));
    FEdit1->setFrame(false);
    QFont EditFont = FEdit1->font();
    EditFont.setPixelSize(11);
    FEdit1->setFont(EditFont);
    FEdit1->hide();
    FEdit1->installEventFilter(this);
    FEditBtn = new QToolButton(FPanel);
    FEditBtn->setObjectName(QStringLiteral("EditBtn"));
    FEditBtn->setText(QStringLiteral("..."));
    FEditBtn->hide();
    FComboBtn = new QToolButton(FPanel);
    FComboBtn->setObjectName(QStringLiteral("ComboBtn"));
    FComboBtn->setText(QStringLiteral("v"));
    FComboBtn->setArrowType(Qt::DownArrow); // drawn by the style, in any width
    FComboBtn->hide();
    FBox->setWidget(FPanel);
    FHintPanel = new QWidget(FSplitter1);
    FHintPanel->setObjectName(QStringLiteral("HintPanel"));
    auto* Hint = new QVBoxLayout(FHintPanel);
    Hint->setContentsMargins(4, 2, 4, 2);
    FPropL = new QLabel(FHintPanel);
    FPropL->setObjectName(QStringLiteral("PropL"));
    QFont Bold = FPropL->font();
    Bold.setBold(true);
    FPropL->setFont(Bold);
    FDescrL = new QLabel(FHintPanel);
    FDescrL->setObjectName(QStringLiteral("DescrL"));
    FDescrL->setWordWrap(true);
    FDescrL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Hint->addWidget(FPropL);
    Hint->addWidget(FDescrL, 1);
    // Room for the name and four lines of its description in the system's font.
    FHintPanel->setMinimumHeight(FPropL->fontMetrics().height() + 4 * FDescrL->fontMetrics().lineSpacing() +
                                 Hint->spacing() + 4);
    FSplitter1->setStretchFactor(0, 1);
    FSplitter1->setSizes({300, 65});

    QFont RowFont(QStringLiteral("Segoe UI"));
    RowFont.setPixelSize(11);
    // The row height follows the font: a font height of 15.4 gives 15 + 3 = 18. It need not be a
    // whole number by type, so pixel positions are rounded where they are used.
    FRowHeight = std::round(QFontMetricsF(RowFont).height()) + 3;

    // textEdited comes from the user's typing and not from setText, so loading a value into the
    // edit does not mark it as changed.
    connect(FEdit1, &QLineEdit::textEdited, this, [this] { FEditChanged = true; });
    connect(FEditBtn, &QToolButton::clicked, this, [this] { vekGuard([this] { EditRow(); }); });
    connect(FComboBtn, &QToolButton::clicked, this, [this] { vekGuard([this] { ShowValueList(); }); });
    connect(FObjectsCB, &QComboBox::activated, this,
            [this](int Index) { vekGuard([&] { ObjectsCBChange(Index); }); });
    connect(FTabs, &QTabBar::currentChanged, this,
            [this](int Index) { vekGuard([&] { TabChange(Index); }); });
    FViewport = FBox->viewport();
    FViewport->installEventFilter(this);
    FMainPanel->installEventFilter(this);
    // A host that docked the panel may free it before the inspector: nothing reaches it afterwards.
    FPanelGuard = FMainPanel;
    connect(FMainPanel, &QObject::destroyed, this, [this] { FPanelGone = true; });

    FCaption->setText(vekGet(2000));
    FormResize();
}

TvekObjectInspector::~TvekObjectInspector() {
    // Nothing the panel does while it goes reaches the inspector.
    FPanelGone = true;
    FList = nullptr;
    FRows.clear();
    // A docked panel goes with its inspector, whose grid paints through it.
    delete FPanelGuard.data();
}

// The list is kept by pointer and not copied, so it has to stay alive as long as the inspector
// uses it.
void TvekObjectInspector::SetObjects(TList* Value) {
    FObjects = Value;
    FillObjectsCB();
}

void TvekObjectInspector::FillObjectsCB() {
    FUpdatingObjectsCB = true;
    FObjectsCB->clear();
    if (FObjects != nullptr)
        for (int I = 0; I < FObjects->Count(); ++I) {
            TObject* Obj = InspObject(FObjects->Items(I));
            FObjectsCB->addItem(InspEntryText(Obj), QVariant::fromValue(static_cast<void*>(Obj)));
        }
    FUpdatingObjectsCB = false;
}

// Empties the grid and drops typed text without committing it. FUpdatingPB stays set on return,
// which keeps the grid from painting until SetSelectedObjects has built the new rows.
void TvekObjectInspector::ClearProperties() {
    FUpdatingPB = true;
    FItemIndex = -1;
    FEditChanged = false;
    // The rows hold plain pointers to items of the two lists, so they go before the lists are
    // freed.
    FRows.clear();
    FList = nullptr;
    FEventList.reset();
    FPropertyList.reset();
    FEdit1->hide();
    FEditBtn->hide();
    FComboBtn->hide();
    FPropL->clear();
    FDescrL->clear();
    FPB->update();
}

// Rebuilds everything for a new selection. Objects that are not TPersistent are left out, and if
// no property list results there is no event list either and the grid is empty. The row that was
// current is looked up again by its name.
void TvekObjectInspector::SetSelectedObjects(TList* Value) {
    FSelectedObjects = Value;
    ClearProperties();
    std::vector<TPersistent*> Objs;
    if (Value != nullptr)
        for (int I = 0; I < Value->Count(); ++I)
            if (auto* P = dynamic_cast<TPersistent*>(InspObject(Value->Items(I)))) Objs.push_back(P);
    FPropertyList.reset(vekCreatePropertyList(Objs, FDesigner));
    if (FPropertyList) {
        FEventList = std::make_unique<TvekPropertyList>(FDesigner);
        for (int I = 0; I < FPropertyList->Count();) {
            TvekPropertyItem* Item = FPropertyList->Items(I);
            if (InspIsEvent(Item))
                Item->SetCollection(FEventList.get());
            else
                ++I;
        }
    }
    FList = TabIndex() == 0 ? FPropertyList.get() : FEventList.get();

    FUpdatingObjectsCB = true;
    if (Value != nullptr && Value->Count() == 1) {
        void* Obj = Value->Items(0);
        int Index = FObjectsCB->findData(QVariant::fromValue(Obj));
        // An object that SetObjects did not list is added to the box, so that it can be shown as
        // current.
        if (Index < 0) {
            FObjectsCB->addItem(InspEntryText(InspObject(Obj)), QVariant::fromValue(Obj));
            Index = FObjectsCB->count() - 1;
        }
        FObjectsCB->setCurrentIndex(Index);
    } else
        FObjectsCB->setCurrentIndex(-1);
    FUpdatingObjectsCB = false;

    // With no current row, FormResize hides the controls and does not try to place them on a row
    // of the old list.
    FItemIndex = -1;
    FUpdatingPB = false;
    FormResize();
    if (!FRows.empty()) {
        int Found = -1;
        for (int I = 0; I < RowCount() && Found < 0; ++I)
            if (Row(I)->Editor()->GetName() == FLastPosition) Found = I;
        // Falling back to the first row makes SetItemIndex remember that row's name. Putting the
        // old name back means that after passing an object without, say, "Font", the next object
        // that has it opens on "Font" again.
        const QString Keep = FLastPosition;
        SetItemIndex(Found >= 0 ? Found : 0);
        if (Found < 0) FLastPosition = Keep;
    }
}

// Both the object list and the selection point to FTempList here. Picking an entry later cuts that
// list down to one object, but the box keeps its entries, as it is filled in SetObjects and not on
// each selection.
void TvekObjectInspector::Inspect(const std::vector<TObject*>& Objects) {
    FTempList->Clear();
    for (TObject* Obj : Objects) FTempList->Add(Obj);
    SetObjects(FTempList.get());
    SetSelectedObjects(FTempList.get());
}

// Reads the same selection afresh, for instance after the objects changed outside; text typed but
// not committed is dropped.
void TvekObjectInspector::UpdateProperties() {
    SetSelectedObjects(FSelectedObjects);
}

// Walks the items depth first and descends into expanded ones. An expanded Font with two
// sub-properties followed by Height gives four rows with the depths 0, 1, 1, 0, and a row's place
// on the grid is its index times the row height.
void TvekObjectInspector::BuildRows() {
    FRows.clear();
    std::function<void(TvekPropertyList*, int)> Add = [&](TvekPropertyList* L, int Depth) {
        for (int I = 0; I < L->Count(); ++I) {
            TvekPropertyItem* Item = L->Items(I);
            FRows.push_back({Item, Depth});
            if (Item->Expanded() && Item->SubProperty() != nullptr) Add(Item->SubProperty(), Depth + 1);
        }
    };
    if (FList != nullptr) Add(FList, 0);
}

// Searches the top level only, so a sub-property of the same name is not taken for it; -1 means no
// such row.
int TvekObjectInspector::FindRow(const QString& Name) const {
    for (int I = 0; I < RowCount(); ++I)
        if (RowDepth(I) == 0 && Row(I)->Editor()->GetName() == Name) return I;
    return -1;
}

int TvekObjectInspector::TabIndex() const {
    return FTabs->currentIndex();
}

void TvekObjectInspector::SetTabIndex(int Value) {
    FTabs->setCurrentIndex(Value);
}

// In a preview designer the event tab is refused: setting the index back to 0 calls this method
// again, and that inner call does the switch.
void TvekObjectInspector::TabChange(int Index) {
    if (Index == 1 && FDesigner != nullptr && FDesigner->IsPreviewDesigner()) {
        FTabs->setCurrentIndex(0);
        return;
    }
    SetItemIndex(FItemIndex); // a pending edit belongs to the old tab's row
    FList = Index == 0 ? FPropertyList.get() : FEventList.get();
    // Row numbers of the old tab mean nothing in the new one, so no row is current after a switch.
    FItemIndex = -1;
    FormResize();
}

// Has to run after each change to the list shown, to an item's expansion or to the viewport's
// size, since it rebuilds the rows and fits the grid to them.
void TvekObjectInspector::FormResize() {
    BuildRows();
    FPanel->resize(FBox->viewport()->width(), std::max(1, int(InspRound(RowCount() * FRowHeight))));
    FPB->setGeometry(0, 0, FPanel->width(), FPanel->height());
    // Until the divider has been placed by the user or the host, it stays in the middle: a grid
    // 200 wide puts it at 100.
    if (!FSplitterPlaced) FSplitterPos = std::max(1, int(std::nearbyint(FPB->width())) / 2);
    LayoutControls();
}

void TvekObjectInspector::SetSplitterPos(double Value) {
    FSplitterPos = Value;
    FSplitterPlaced = true;
    LayoutControls();
}

// A position that still waits is reported as if applied, so reading it back before the first show
// gives the value that was set.
int TvekObjectInspector::Splitter1Pos() const {
    return FPendingSplit1 >= 0 ? FPendingSplit1 : FHintPanel->height();
}

void TvekObjectInspector::SetSplitter1Pos(int Value) {
    // The divider must leave the list room in the inspector, whose height is known only once its panel
    // is laid out: until then it waits.
    if (!FMainPanel->isVisible()) {
        FPendingSplit1 = Value;
        return;
    }
    FPendingSplit1 = -1;
    // With a panel 400 high the values from 10 to 380 are taken as they are; others become 65.
    if (Value < 10 || Value > FMainPanel->height() - 20) Value = 65;
    const int Total = FSplitter1->height();
    FSplitter1->setSizes({std::max(20, Total - Value), Value});
}

// Makes a row current, after committing text typed in the row being left. Calling it with the
// present index is the usual way to commit and reload that row. Too large a value is cut to the
// last row, and a negative one leaves no row current.
void TvekObjectInspector::SetItemIndex(int Value) {
    FPropL->clear();
    FDescrL->clear();
    int R = std::min(Value, RowCount() - 1);
    if (R < 0) R = -1;
    FEdit1->setVisible(RowCount() > 0);
    if (RowCount() == 0) {
        FItemIndex = -1;
        LayoutControls();
        return;
    }
    if (FItemIndex >= 0 && FItemIndex < RowCount() && FEditChanged) {
        // The flag is cleared before the commit because SetValue may show a message or call
        // OnModify. Either can bring a nested call back here, which would otherwise commit the
        // same text again.
        FEditChanged = false;
        SetValue(FItemIndex, FEdit1->text());
    }
    // The commit may have changed the number of rows, so the index is limited a second time.
    FItemIndex = std::min(R, RowCount() - 1);
    if (FItemIndex >= 0) {
        TvekPropertyItem* Item = Row(FItemIndex);
        const QString Name = Item->Editor()->GetName();
        // Remembered by name so that SetSelectedObjects can find the same property on another
        // object.
        FLastPosition = Name;
        FPropL->setText(Name);
        auto* List = static_cast<TvekPropertyList*>(Item->Collection());
        if (List != nullptr && List->Component() != nullptr) {
            // The text of the class or its nearest ancestor that has one (a bar series takes the
            // series' text, not a dataset's common one), then the common one; a property without any
            // shows the common key, as the store hands it out.
            const QString Common = QStringLiteral("prop") + Name;
            QString Text;
            for (TClass C = List->Component()->ClassType(); C != nullptr && Text.isEmpty();
                 C = C->ClassParent()) {
                const QString Key = Common + QStringLiteral(".") + C->ClassName();
                if (const QString Found = vekResources().Get(Key); Found != Key) Text = Found;
            }
            if (Text.isEmpty()) Text = vekResources().Get(Common);
            FDescrL->setText(Text);
        }
    }
    LayoutControls();
}

// Puts the edit and the buttons on the current row, loads its value and scrolls it into view.
// Loading overwrites typed text, so a pending edit has to be committed first.
void TvekObjectInspector::LayoutControls() {
    if (FDisableUpdate) return;
    if (FItemIndex < 0 || FItemIndex >= RowCount()) {
        FEditBtn->hide();
        FComboBtn->hide();
        FEdit1->hide();
        FPB->update();
        return;
    }
    FUpdatingPB = true;
    TvekPropertyEditor* Editor = Row(FItemIndex)->Editor();
    const TvekPropertyAttributes A = Editor->GetAttributes();
    FEditBtn->setVisible(A.Contains(paDialog));
    FComboBtn->setVisible(A.Contains(paValueList));
    FEdit1->setReadOnly(A.Contains(paReadOnly));
    // With a grid 220 wide and the divider at 110, the edit gets 108, less 15 for each button
    // shown.
    double W = InspRound(FPB->width() - FSplitterPos - 2);
    const double Y = InspRound(FItemIndex * FRowHeight + 1);
    // isHidden, not isVisible: before the window first shows every child reads as invisible, and the
    // buttons would keep their default place over the names.
    for (QToolButton* B : {FEditBtn, FComboBtn})
        if (!B->isHidden()) {
            B->setGeometry(FPB->width() - 15, int(Y - 1), 15, int(InspRound(FRowHeight) - 1));
            W -= 15;
        }
    FComboBtn->raise();
    FEdit1->setText(Editor->GetValue());
    FEditChanged = false;
    FEdit1->setGeometry(int(FSplitterPos + 2), int(Y), int(std::max(0.0, W)), int(FRowHeight - 2));
    FEdit1->setVisible(true);
    FEdit1->selectAll();
    QScrollBar* V = FBox->verticalScrollBar();
    const int Client = FBox->viewport()->height();
    // Scrolls just far enough to show the whole row. With rows 18 high, row 20 has Y = 361; in a
    // viewport of 300 the bar goes to 361 - 300 + 18 = 79, so the row ends at the lower edge.
    if (Y + FRowHeight > V->value() + Client)
        V->setValue(int(Y - Client + FRowHeight));
    else if (Y < V->value())
        V->setValue(int(Y - 1));
    FUpdatingPB = false;
    FPB->update();
}

// Hands text to the row's editor and tells the host through OnModify. If the editor throws,
// OnModify is not reached, the message is shown and the edit goes back to the value the property
// still has.
void TvekObjectInspector::SetValue(int RowIndex, const QString& Text) {
    TvekPropertyEditor* Editor = Row(RowIndex)->Editor();
    try {
        QString Value = Text;
        if (Editor->GetAttributes().Contains(paValueList)) {
            Editor->GetValues();
            // Text found among the offered values is replaced by the list's own entry, so the
            // editor receives the spelling it offers; text not found goes through as typed.
            const int I = Editor->Values()->IndexOf(Value);
            if (I >= 0) Value = Editor->Values()->Strings(I);
        }
        Editor->SetValue(Value);
        // The property just set may have been the object's name, which is part of its entry in the
        // box.
        if (FSelectedObjects != nullptr && FSelectedObjects->Count() == 1) {
            void* Obj = FSelectedObjects->Items(0);
            const int I = FObjectsCB->findData(QVariant::fromValue(Obj));
            FUpdatingObjectsCB = true;
            if (I >= 0) {
                FObjectsCB->setItemText(I, InspEntryText(InspObject(Obj)));
                FObjectsCB->setCurrentIndex(I);
            }
            FUpdatingObjectsCB = false;
        }
        if (OnModify) OnModify(this);
        FPB->update();
    } catch (const std::exception& E) {
        vekErrorMsg(QString::fromUtf8(E.what()));
        if (RowIndex == FItemIndex) FEdit1->setText(Editor->GetValue());
    }
}

void TvekObjectInspector::ObjectsCBChange(int Index) {
    if (FUpdatingObjectsCB || FSelectedObjects == nullptr || Index < 0) return;
    void* Obj = FObjectsCB->itemData(Index).value<void*>();
    // The selection list is changed in place and belongs to the caller, so the caller sees the new
    // selection in its own list when OnSelectionChanged arrives.
    FSelectedObjects->Clear();
    FSelectedObjects->Add(Obj);
    SetSelectedObjects(FSelectedObjects);
    FEdit1->setFocus();
    if (OnSelectionChanged) OnSelectionChanged(this);
}

// Tells whether the property list still fits the selection, so that the grid does not paint values
// of an object that has left it. Having no property list counts as valid, since there is nothing
// outdated to draw; a list without a selection does not.
bool TvekObjectInspector::ListsValid() const {
    if (FPropertyList == nullptr || FSelectedObjects == nullptr) return FPropertyList == nullptr;
    for (int I = 0; I < FSelectedObjects->Count(); ++I)
        if (dynamic_cast<TPersistent*>(InspObject(FSelectedObjects->Items(I))) == FPropertyList->Component())
            return true;
    return false;
}

void TvekObjectInspector::GridPaint(QPainter* Painter) {
    if (FUpdatingPB || !ListsValid()) return;
    TCanvas C(Painter);
    C.BeginScene();
    C.Clear(TAlphaColor(0xFFFFFFFFu));
    // While updates are off the grid stays white, except under an open value list, whose
    // surroundings should still show the rows.
    if (FDisableUpdate && !FListOpen) return;
    C.Font.Family = QStringLiteral("Segoe UI");
    C.Font.Size = float(32.0 / 3);
    C.Stroke.Kind = bkSolid;
    C.Stroke.Thickness = 1;
    const int Top = FBox->verticalScrollBar()->value();
    const int Bottom = Top + FBox->viewport()->height();
    const double W = FPB->width();
    const auto Line = [&](double X1, double Y1, double X2, double Y2) {
        // The half pixel puts a line one unit thick on the middle of a pixel, so it covers one row
        // of pixels and not two halves.
        C.DrawLine(QPointF(InspRound(X1) + 0.5, InspRound(Y1) + 0.5),
                   QPointF(InspRound(X2) + 0.5, InspRound(Y2) + 0.5), 1);
    };
    const auto DrawRow = [&](int R, bool Selected) {
        const double Y0 = R * FRowHeight;
        TvekPropertyItem* Item = Row(R);
        const int Depth = RowDepth(R);
        C.Stroke.Color = InspLineColor;
        Line(0, Y0 + FRowHeight - 1, W, Y0 + FRowHeight - 1);
        if (!Selected)
            Line(FSplitterPos - 1, Y0, FSplitterPos - 1, Y0 + FRowHeight - 1);
        else {
            C.Fill.Color = InspLineColor;
            C.FillRect(
                QRectF(QPointF(0, InspRound(Y0)), QPointF(FSplitterPos, InspRound(Y0 + FRowHeight - 1))), 0,
                0, AllCorners, 1);
        }
        // Each level is indented by 12, and 13 are kept for the expand box even when there is
        // none, so names line up: depth 0 starts at 13 and depth 1 at 25.
        double X0 = Depth * 12 + 13;
        if (Item->SubProperty() != nullptr) {
            const double X1 = Depth * 12 + 1;
            C.Stroke.Color = TAlphaColor(0xFF808080u);
            C.DrawRect(QRectF(QPointF(X1 + 1.5, Y0 + 2.5), QPointF(X1 + 9.5, Y0 + 10.5)), 0, 0, AllCorners,
                       1);
            Line(X1 + 3, Y0 + 6, X1 + 7, Y0 + 6);
            // The horizontal stroke alone is a minus for an expanded item; the vertical one makes
            // it a plus.
            if (!Item->Expanded()) Line(X1 + 5, Y0 + 4, X1 + 5, Y0 + 8);
            X0 = X1 + 12;
        }
        const QString Name = Item->Editor()->GetName();
        static const QStringList BoldNames = {QStringLiteral("Name"), QStringLiteral("Width"),
                                              QStringLiteral("Height"), QStringLiteral("Left"),
                                              QStringLiteral("Top")};
        C.Font.Style = Depth == 0 && BoldNames.contains(Name) ? TFontStyles{fsBold} : TFontStyles{};
        C.Fill.Color = TAlphaColor(0xFF000000u);
        C.FillText(QRectF(QPointF(X0, Y0 + 1), QPointF(FSplitterPos - 1, Y0 + 1 + FRowHeight)), Name, false,
                   1, {}, TTextAlign::Leading, TTextAlign::Leading);
        C.Font.Style = {};
        // The value of the current row is not painted, because the line edit lies over it.
        if (Selected) return;
        TvekPropertyEditor* Editor = Item->Editor();
        // Set before drawing, so that an owner-drawn value can fit itself to the row.
        Editor->SetItemHeight(int(FRowHeight));
        if (Editor->GetAttributes().Contains(paOwnerDraw)) {
            C.Fill.Color = TAlphaColor(0xFF000080u);
            C.Stroke.Color = TAlphaColor(0xFF000000u);
            Editor->OnDrawItem(&C,
                               QRectF(QPointF(FSplitterPos + 2, Y0 + 1), QPointF(W, Y0 + FRowHeight + 1)));
        } else {
            C.Fill.Color = TAlphaColor(0xFF000080u);
            C.FillText(QRectF(QPointF(FSplitterPos + 2, Y0 + 1), QPointF(W, Y0 + FRowHeight + 1)),
                       Editor->GetValue(), false, 1, {}, TTextAlign::Leading, TTextAlign::Leading);
        }
    };
    for (int R = 0; R < RowCount(); ++R) {
        const double Y0 = R * FRowHeight;
        if (Y0 > Bottom) break;
        // Rows above the view are skipped, and the current row is left for the end, where it is
        // drawn with its highlight.
        if (Y0 + FRowHeight < Top || R == FItemIndex) continue;
        try {
            DrawRow(R, false);
        } catch (const std::exception&) {
            // A value that cannot be read (an object half way through a change) leaves its row blank.
        }
    }
    if (FItemIndex >= 0 && FItemIndex < RowCount()) DrawRow(FItemIndex, true);
}

// Tries the targets of a press in order: the column divider, the box of a boolean value, then the
// row itself with its expand box. With the divider at 110, a press between 106 and 112 starts
// dragging it.
void TvekObjectInspector::GridMouseDown(double X, double Y) {
    if (FSplitterPos - 4 < X && X < FSplitterPos + 2) {
        FDown = true;
        return;
    }
    const int R = int(std::trunc(Y / FRowHeight));
    if (R < 0 || R >= RowCount()) return;
    TvekPropertyItem* Item = Row(R);
    if (FSplitterPos < X && X < FSplitterPos + 15 &&
        Item->Editor()->ClassName() == QLatin1String("TvekBooleanProperty")) {
        // A boolean toggles straight from the click without becoming the current row. If it is the
        // current one already, the edit above it has to be reloaded.
        if (Item->Editor()->Edit() && OnModify) OnModify(this);
        if (R == FItemIndex) LayoutControls();
        FPB->update();
        return;
    }
    SetItemIndex(R);
    FEdit1->setFocus();
    const int Depth = RowDepth(R);
    // The expand box takes the indent of its level: at depth 1 it reacts between 12 and 25.
    if (Item->SubProperty() != nullptr && Depth * 12 < X && X < Depth * 12 + 13) {
        Item->SetExpanded(!Item->Expanded());
        FormResize();
        // A quick second click arrives as a double click, which would toggle the item straight
        // back; GridDblClick uses up this flag and does nothing.
        FDisableDblClick = true;
    }
}

void TvekObjectInspector::GridMouseMove(double X, double Y, bool ButtonDown) {
    Q_UNUSED(Y);
    if (FDown && ButtonDown) {
        // Both columns keep at least 30 pixels. In a grid 220 wide the divider follows the mouse
        // between 30 and 190 and stays at its last place beyond that.
        if (30 < X && X < FPB->width() - 30) {
            FSplitterPos = X;
            FSplitterPlaced = true;
            LayoutControls();
        }
        return;
    }
    // The zone is the one in which GridMouseDown starts a drag, so the two tests have to stay
    // alike.
    FPB->setCursor(FSplitterPos - 4 < X && X < FSplitterPos + 2 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TvekObjectInspector::GridMouseUp() {
    FDown = false;
}

void TvekObjectInspector::GridDblClick() {
    if (FDisableDblClick) {
        FDisableDblClick = false;
        return;
    }
    if (FItemIndex < 0 || FItemIndex >= RowCount()) return;
    TvekPropertyItem* Item = Row(FItemIndex);
    if (Item->SubProperty() != nullptr) {
        Item->SetExpanded(!Item->Expanded());
        FormResize();
    }
}

// Runs the property's own editor for the current row, from the "..." button, a double click in the
// edit, or Return on a row with a dialog. An exception is reported, and the row shows the present
// value again.
void TvekObjectInspector::EditRow() {
    if (FItemIndex < 0 || FItemIndex >= RowCount()) return;
    const int R = FItemIndex;
    bool Changed = false;
    try {
        Changed = Row(R)->Editor()->Edit();
    } catch (const std::exception& E) {
        vekErrorMsg(QString::fromUtf8(E.what()));
        LayoutControls();
        return;
    }
    if (Changed) {
        // The editor may have changed the lists' objects (a handler was named); the row shows it anew.
        if (R < RowCount()) SetItemIndex(R);
        if (OnModify) OnModify(this);
    }
}

// Opens the pop-up of values under the current row. The button is disabled for as long as the list
// is open, and OnClosed enables it again however the list closes.
void TvekObjectInspector::ShowValueList() {
    if (FItemIndex < 0 || FItemIndex >= RowCount()) return;
    TvekPropertyEditor* Editor = Row(FItemIndex)->Editor();
    FComboBtn->setEnabled(false);
    Editor->GetValues();
    QStringList Items;
    for (int I = 0; I < Editor->Values()->Count(); ++I) Items << Editor->Values()->Strings(I);
    // Nothing to choose from: no list opens, and the one button of every row stays usable.
    if (Items.isEmpty()) {
        FComboBtn->setEnabled(true);
        return;
    }
    QFont F(QStringLiteral("Segoe UI"));
    F.setPixelSize(11);
    const QFontMetricsF M(F);
    double W = 0;
    for (const QString& S : Items) W = std::max(W, M.horizontalAdvance(S));
    W += 8;
    const bool Owner = Editor->GetAttributes().Contains(paOwnerDraw);
    Editor->SetItemHeight(int(FRowHeight));
    // Owner-drawn entries may need more room than their text, for example for a sample beside it.
    if (Owner) W += Editor->GetExtraLBSize();
    if (Items.size() > 8) W += 8;
    // Up to eight rows and two pixels for the frame: 20 values at 18 per row give 8 * 18 + 2 =
    // 146.
    const double H = std::min<qsizetype>(Items.size(), 8) * FRowHeight + 2;
    const double ColumnW = FPB->width() - FSplitterPos;
    QPoint At = FEdit1->mapToGlobal(QPoint(0, FEdit1->height()));
    // A list narrower than the value column is widened to cover it; a wider one grows to the left,
    // so that it stays at the grid's right edge.
    if (W < ColumnW) {
        W = ColumnW + 1;
        At.rx() -= 3;
    } else
        At.setX(int(At.x() + ColumnW - W - 2)); // its right edge on the grid's
    if (At.x() < 0) At.setX(0);
    auto* List = new TvekInspValueList(this, Editor, Items, FRowHeight,
                                       [this](const QString& Text) { ChooseValue(Text); });
    // Gives -1 when the present value is not among the entries; the list then opens at the top
    // with nothing framed.
    List->FSelected = int(Items.indexOf(Editor->GetValue()));
    List->ShowSelected();
    // Near the screen's foot the list opens upwards, over the row, rather than past the edge.
    if (const QScreen* S = QGuiApplication::screenAt(At) ? QGuiApplication::screenAt(At) : screen()) {
        const QRect Room = S->availableGeometry();
        if (At.y() + H > Room.bottom() + 1) At.setY(std::max(Room.top(), int(At.y() - FEdit1->height() - H)));
        if (At.x() + W > Room.right() + 1) At.setX(std::max(Room.left(), int(Room.right() + 1 - W)));
    }
    List->setGeometry(At.x(), At.y(), int(W), int(H));
    FValueList = List;
    // While the list is open the grid lays nothing out and leaving the window commits nothing: the
    // list's choice is what gets committed. Its rows stay painted, as the window repaints under the list.
    FDisableUpdate = true;
    FListOpen = true;
    List->OnClosed = [this, Button = QPointer<QToolButton>(FComboBtn)] {
        if (Button.isNull()) return; // the inspector is going
        FDisableUpdate = false;
        FListOpen = false;
        Button->setEnabled(true);
    };
    // A closed list is deleted later, maybe with the inspector, after its button.
    connect(List, &QObject::destroyed, this, [this, List, Button = QPointer<QToolButton>(FComboBtn)] {
        // The list is already being destroyed, so its address is compared and nothing is called on
        // it. A newer list may have taken its place in FValueList and must not be cleared.
        if (Button.isNull() || FValueList != List) return;
        FValueList = nullptr;
    });
    List->show();
}

// Commits the chosen entry at once, without waiting for Return. An empty text leaves the edit as
// it is, and that text is what gets committed.
void TvekObjectInspector::ChooseValue(const QString& Text) {
    if (FValueList != nullptr) FValueList->close();
    if (FItemIndex < 0 || FItemIndex >= RowCount()) return;
    if (!Text.isEmpty()) FEdit1->setText(Text);
    FEdit1->setFocus();
    FEdit1->selectAll();
    // The commit follows directly, so the flag is cleared to keep a focus change on the way from
    // committing again.
    FEditChanged = false;
    SetValue(FItemIndex, FEdit1->text());
    // Reloads the edit, as the editor may hold the value in another form than the one chosen.
    if (FItemIndex >= 0) LayoutControls();
}

// Handles the keys of the line edit that act on the grid; the result false leaves a key to the
// edit itself. Up on the first row and Down on the last count as handled although nothing moves.
bool TvekObjectInspector::Edit1Key(int Key) {
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // On a row with a dialog Return opens the dialog; elsewhere it commits the typed text and
        // keeps the row.
        if (FItemIndex >= 0 && Row(FItemIndex)->Editor()->GetAttributes().Contains(paDialog))
            EditRow();
        else if (FEditChanged) {
            FEditChanged = false;
            SetValue(FItemIndex, FEdit1->text());
        }
        FEdit1->selectAll();
        return true;
    case Qt::Key_Escape:
        // Clearing the flag first is what makes this a cancel: SetItemIndex then reloads the
        // property's value instead of committing the text.
        FEditChanged = false;
        SetItemIndex(FItemIndex);
        return true;
    case Qt::Key_Up:
        if (FItemIndex > 0) SetItemIndex(FItemIndex - 1);
        return true;
    case Qt::Key_Down:
        if (FItemIndex < RowCount() - 1) SetItemIndex(FItemIndex + 1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // A page is the box's height in rows: 300 / 18 = 16.7 gives 17 rows.
        const int Step = int(InspRound(FBox->height() / FRowHeight));
        const int R = Key == Qt::Key_PageUp ? std::max(0, FItemIndex - Step)
                                            : std::min(RowCount() - 1, FItemIndex + Step);
        SetItemIndex(R);
        return true;
    }
    default: return false;
    }
}

bool TvekObjectInspector::eventFilter(QObject* Watched, QEvent* Event) {
    // Once the panel is gone, the controls compared below are gone with it, so no event is looked
    // at.
    if (FPanelGone) return false;
    if (Watched == FEdit1 && Event->type() == QEvent::KeyPress) {
        auto* K = static_cast<QKeyEvent*>(Event);
        // These two keys mark the text as changed and are then passed on to the edit, since
        // Edit1Key does not take them.
        if (K->key() == Qt::Key_Delete || K->key() == Qt::Key_Backspace) FEditChanged = true;
        bool Handled = false;
        vekGuard([&] { Handled = Edit1Key(K->key()); });
        return Handled;
    }
    // A value typed and left by a click elsewhere (the page, a tree), a tab or another window counts as
    // entered. The value list's pop-up takes the value itself; a focus lost because the edit is hidden
    // or freed (no reason given) commits nothing.
    if (Watched == FEdit1 && Event->type() == QEvent::FocusOut && FEditChanged) {
        const Qt::FocusReason Reason = static_cast<QFocusEvent*>(Event)->reason();
        if (Reason != Qt::PopupFocusReason && Reason != Qt::OtherFocusReason)
            vekGuard([this] { FormDeactivate(); });
    }
    if (Watched == FEdit1 && Event->type() == QEvent::MouseButtonDblClick) {
        vekGuard([this] { EditRow(); });
        return true;
    }
    // The event is not consumed, so the viewport still handles its resize after the rows are
    // fitted to the new width.
    if (Watched == FViewport && Event->type() == QEvent::Resize) vekGuard([this] { FormResize(); });
    // Applies a divider position that SetSplitter1Pos had to put off, now that the panel is
    // visible and has its height.
    if (Watched == FMainPanel && FPendingSplit1 >= 0 && FMainPanel->isVisible() &&
        (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
        SetSplitter1Pos(FPendingSplit1);
    // The scroll area would move three lines of its own step: one notch is one row here.
    if (Watched == FViewport && Event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(Event));
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// Commits pending text by selecting the current row again. While the value list is open this does
// nothing, as opening the list takes the focus away as well.
void TvekObjectInspector::FormDeactivate() {
    if (!FDisableUpdate && !FPanelGone) SetItemIndex(FItemIndex);
}

void TvekObjectInspector::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::ActivationChange && !isActiveWindow())
        vekGuard([this] { FormDeactivate(); });
    QWidget::changeEvent(Event);
}

void TvekObjectInspector::wheelEvent(QWheelEvent* Event) {
    // A notch is 120 eighths of a degree; a touch pad sends parts of one, which add up.
    FWheelRest += Event->angleDelta().y();
    // The division drops the part below a notch and the rest is kept: 90 left over plus 60 makes
    // 150, which is one notch with 30 remaining.
    const int Notches = FWheelRest / 120;
    FWheelRest -= Notches * 120;
    QScrollBar* V = FBox->verticalScrollBar();
    // Turning the wheel forward gives positive notches and has to lower the bar's value; the bar
    // itself limits the result to its range.
    V->setValue(V->value() - int(std::nearbyint(Notches * FRowHeight)));
    Event->accept();
}

} // namespace vekora
