// The designer's object palette (selection tool, band tool, one button per category and per object
// without one), the insertion of the object a button armed, and the window's state sync: what follows a
// change or a selection in one view, and which tool-bar controls are enabled, pressed or filled.

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogComponent.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekInsp.h"
#include "designer/vekReportTree.h"
#include "rtl/Conversions.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtGui/QCursor>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>
#include <cmath>
#include <memory>

namespace vekora {

namespace {

// Tag of the band tool. Palette buttons keep their registry index, counted from 0, in the same
// property, so the two ranges stay apart while the registry holds at most 1000 entries (indexes 0
// to 999).
constexpr int BandToolTag = 1000;

// An index outside 0 to Count() - 1 gives null instead of reaching into the registry. The callers
// rely on that and test the result before reading it.
TvekObjectItem* RegistryItem(int Index) {
    TvekObjectCollection* Objects = vekObjects();
    return Index >= 0 && Index < Objects->Count() ? Objects->GetObjectItem(Index) : nullptr;
}

QIcon PaletteIcon(int ImageIndex) {
    // A negative index means the entry has no picture: the result is an empty icon and the
    // resources are not asked for an image.
    if (ImageIndex < 0) return QIcon();
    QImage Image;
    vekResources().LoadImageFromResouce(Image, ImageIndex);
    return QIcon(QPixmap::fromImage(Image));
}

// Whether a registered object with a class carries the category's name.
bool HasButtons(const QString& CategoryName) {
    for (int I = 0; I < vekObjects()->Count(); ++I) {
        const TvekObjectItem* Item = vekObjects()->GetObjectItem(I);
        // Entries without a class are the categories themselves. They must not count, or a
        // category would find itself and get a button that opens an empty menu.
        if (Item->ClassRef != nullptr && Item->CategoryName == CategoryName) return true;
    }
    return false;
}

// What a dot-matrix page may hold from a category's menu.
bool FitsDotMatrixPage(TClass Class) {
    // The two cross views are matched by exact class name, so a class derived from one of them
    // does not pass. Dialog components are matched by inheritance, so their descendants do.
    const QString Name = Class->ClassName();
    return Name == u"TvekCrossView" || Name == u"TvekDBCrossView" ||
           Class->InheritsFrom(TvekDialogComponent::StaticClass());
}

// A null component gives false, since every cast of null is null.
bool IsDotMatrixObject(TvekComponent* C) {
    return dynamic_cast<TvekDMPMemoView*>(C) != nullptr || dynamic_cast<TvekDMPLineView*>(C) != nullptr ||
           dynamic_cast<TvekDMPCommand*>(C) != nullptr || dynamic_cast<TvekDMPPage*>(C) != nullptr;
}

// The three classes are asked in turn because each has its own FontStyle(). Null or any other
// component gives the empty set, which lets UpdateControls release all the style marks without a
// test of its own.
TvekDMPFontStyles DotMatrixStyle(TvekComponent* C) {
    if (auto* M = dynamic_cast<TvekDMPMemoView*>(C)) return M->FontStyle();
    if (auto* L = dynamic_cast<TvekDMPLineView*>(C)) return L->FontStyle();
    if (auto* P = dynamic_cast<TvekDMPPage*>(C)) return P->FontStyle();
    return {};
}

// Shows Text in a box, typed or chosen; an empty text shows nothing.
void ShowInBox(QComboBox* Box, const QString& Text) {
    if (Box->isEditable()) {
        // The index is set first because changing it also rewrites the edit text. A text that is
        // not in the list gives index -1 and an emptied edit, which the next line then fills with
        // the text itself.
        Box->setCurrentIndex(Box->findText(Text));
        Box->setEditText(Text);
        // A long name shows its start, not its end.
        Box->lineEdit()->setCursorPosition(0);
    } else
        Box->setCurrentIndex(Text.isEmpty() ? -1 : Box->findText(Text));
}

} // namespace

// Sets up the window's handlers and the fixed tools, then builds the palette. The order at the end
// matters: SwitchToolbar sets the visibility of the buttons in FPaletteButtons, so
// CreateObjectsToolbar must have filled that list before.
void TvekDesignerForm::BuildPaletteCommands() {
    FObjectsPopup = new QMenu(this);
    FObjectsPopup->setObjectName(QStringLiteral("ObjectsPopup"));
    // The views report to the window, which brings the others up to date.
    FWorkspace->OnModify = [this](TvekDesignerWorkspace*) { OnModify(FWorkspace); };
    FWorkspace->OnSelectionChanged = [this](TvekDesignerWorkspace*) { OnSelectionChanged(FWorkspace); };
    FWorkspace->OnInsert = [this](TvekDesignerWorkspace*) { OnInsertObject(); };
    if (FInspector != nullptr) {
        // The handler already installed is kept and called from the new one. Around that call
        // FModifiedBy names the inspector, so a SyncModified that runs inside it knows the source
        // and does not refresh the inspector with its own change.
        const auto InspectorModify = FInspector->OnModify;
        FInspector->OnModify = [this, InspectorModify](QObject* Sender) {
            FModifiedBy = FInspector;
            if (InspectorModify) InspectorModify(Sender);
            FModifiedBy = nullptr;
        };
        // The inspector is passed as the sender so that OnSelectionChanged leaves it alone and
        // updates the workspace and the trees instead.
        FInspector->OnSelectionChanged = [this](QObject*) { OnSelectionChanged(FInspector); };
    }
    // The buttons that show a state of the selection can be pressed.
    for (const char* Name :
         {"BoldB",           "ItalicB",         "UnderlineB",    "TextAlignLeftB",   "TextAlignCenterB",
          "TextAlignRightB", "TextAlignBlockB", "TextAlignTopB", "TextAlignMiddleB", "TextAlignBottomB",
          "FrameTopB",       "FrameBottomB",    "FrameLeftB",    "FrameRightB",      "ShadowB",
          "BoldMI",          "ItalicMI",        "UnderlineMI",   "SuperScriptMI",    "SubScriptMI",
          "CondensedMI",     "WideMI",          "N12cpiMI",      "N15cpiMI"})
        if (QAction* A = Action(QLatin1String(Name))) A->setCheckable(true);

    QAction* Select = Action(QStringLiteral("ObjectSelectB"));
    Select->setCheckable(true);
    Select->setChecked(true);
    FBuilt.insert(QStringLiteral("ObjectSelectB"), true);
    Select->setEnabled(true);
    connect(Select, &QAction::triggered, this, [this] { vekGuard([this] { SelectToolBClick(); }); });
    QAction* BandTool = Action(QStringLiteral("ObjectBandB"));
    // The band tool is marked with its own tag but is never put in FPaletteButtons, so
    // PaletteButton does not find it and SwitchToolbar has to set its visibility separately.
    BandTool->setProperty("Tag", BandToolTag);
    FBuilt.insert(QStringLiteral("ObjectBandB"), true);
    // The preview designer edits one built page: it inserts no bands.
    BandTool->setEnabled(!IsPreviewDesigner());
    connect(BandTool, &QAction::triggered, this, [this] { vekGuard([this] { ObjectBandBClick(); }); });
    CreateObjectsToolbar();
    CreateExtraToolbar();
    SwitchToolbar();
}

// --- the palette ----------------------------------------------------------------------------------------

QString TvekDesignerForm::ObjectHint(int Index) {
    // The hint is sought in three steps: the entry's own text, looked up in the resources; nothing
    // for a category without one; otherwise the description of a temporary instance, made without
    // an owner and destroyed on return.
    const TvekObjectItem* Item = RegistryItem(Index);
    if (Item == nullptr) return QString();
    if (!Item->ButtonHint.isEmpty()) return vekResources().Get(Item->ButtonHint);
    if (Item->ClassRef == nullptr) return QString();
    // An object describes itself; a class that cannot be made has no hint.
    try {
        std::unique_ptr<TObject> Trial(Item->ClassRef->Create(nullptr));
        if (auto* C = dynamic_cast<TvekComponent*>(Trial.get())) return C->GetDescription();
    } catch (const std::exception&) {
    }
    return QString();
}

void TvekDesignerForm::CreateObjectsToolbar() {
    // The toolbar can be built more than once. Deleting a QAction also takes it off the toolbar
    // and out of its group, so nothing of the former palette stays behind.
    for (QAction* A : FPaletteButtons) delete A;
    FPaletteButtons.clear();
    // The group is a child of the toolbar and outlives a rebuild, so it is looked up by name and
    // made only the first time. A QActionGroup is exclusive by default: the selection tool and the
    // palette buttons release one another, and checking ObjectSelectB is enough to release an
    // armed button.
    auto* Group = FObjectsTB1->findChild<QActionGroup*>(QStringLiteral("PaletteGroup"));
    if (Group == nullptr) {
        Group = new QActionGroup(FObjectsTB1);
        Group->setObjectName(QStringLiteral("PaletteGroup"));
        Group->addAction(Action(QStringLiteral("ObjectSelectB")));
    }
    const auto Make = [this, Group](int Index, const TvekObjectItem* Item) {
        QAction* A = FObjectsTB1->addAction(PaletteIcon(Item->ButtonImageIndex), QString());
        A->setObjectName(QStringLiteral("PaletteB%1").arg(Index));
        // The button remembers its entry by registry index, here and in the click handler, and
        // looks the entry up again when it is used. If entries move in the registry, the palette
        // has to be rebuilt, or a button would act for another entry.
        A->setProperty("Tag", Index);
        A->setToolTip(ObjectHint(Index));
        A->setCheckable(true);
        Group->addAction(A);
        if (QWidget* Button = FObjectsTB1->widgetForAction(A)) {
            Button->setObjectName(A->objectName());
            // The hint balloon of the window shows the tool tip.
            Button->installEventFilter(this);
        }
        connect(A, &QAction::triggered, this,
                [this, A, Index] { vekGuard([&] { ObjectsButtonClick(Index, A); }); });
        FPaletteButtons.append(A);
    };
    const int Count = vekObjects()->Count();
    // Categories first, then the objects that belong to none, each in the order they were registered;
    // a category no registered object carries gets no button.
    for (int I = 0; I < Count; ++I) {
        const TvekObjectItem* Item = vekObjects()->GetObjectItem(I);
        // An entry without a class is a category. The first pass takes these and the second takes
        // classes with an empty category name; a class that names a category gets no button and is
        // reached through that category's menu.
        if (Item->ClassRef == nullptr && HasButtons(Item->CategoryName)) Make(I, Item);
    }
    for (int I = 0; I < Count; ++I) {
        const TvekObjectItem* Item = vekObjects()->GetObjectItem(I);
        if (Item->ClassRef != nullptr && Item->CategoryName.isEmpty()) Make(I, Item);
    }
}

// Finds a button by the registry index in its Tag. The result is null when that entry has no
// button of its own, as with an object listed in a category's menu.
QAction* TvekDesignerForm::PaletteButton(int Index) const {
    for (QAction* A : FPaletteButtons)
        if (A->property("Tag").toInt() == Index) return A;
    return nullptr;
}

TvekObjectCategories TvekDesignerForm::GetCategory(int Index) const {
    const TvekObjectItem* Item = RegistryItem(Index);
    TvekObjectCategories Result;
    if (Item == nullptr) return Result;
    // A category shows where one of its objects may stand (a category entry declares no page kinds of
    // its own, so reading only its own set would hide every category).
    for (int I = 0; I < vekObjects()->Count(); ++I) {
        const TvekObjectItem* Other = vekObjects()->GetObjectItem(I);
        // Both the category entry and its member classes carry the same CategoryName, so this test
        // keeps the whole family, the entry itself included.
        if (Other->CategoryName != Item->CategoryName) continue;
        // A set declared by the category entry wins outright and whatever was gathered before it
        // is dropped. Without one the members' sets are joined: members with {ctReport} and
        // {ctReport, ctDMP} give {ctReport, ctDMP}, and the button shows on both kinds of page.
        if (Other->ClassRef == nullptr && !Other->Category.IsEmpty()) return Other->Category;
        if (Other->ClassRef != nullptr) Result = Result + Other->Category;
    }
    return Result;
}

// Shows the tools that suit the current page. It first goes back to the selection tool, so that an
// object armed for the former page cannot be dropped on the new one.
void TvekDesignerForm::SwitchToolbar() {
    SelectToolBClick();
    TvekComponent* P = Page();
    const bool Dialog = dynamic_cast<TvekDialogPage*>(P) != nullptr;
    const bool DotMatrix = dynamic_cast<TvekDMPPage*>(P) != nullptr;
    // A dot-matrix page is excluded here, so even if it also passes the cast to TvekReportPage it
    // is judged by ctDMP and not by ctReport.
    const bool ReportPage = !DotMatrix && dynamic_cast<TvekReportPage*>(P) != nullptr;
    const bool DataPage = dynamic_cast<TvekDataPage*>(P) != nullptr;
    // The page kinds are tried in turn and the first match decides. With no page at all, or one of
    // another kind, the result is false and every palette button with a registry entry is hidden,
    // as is the band tool.
    const auto Fits = [&](TvekObjectCategories C, bool BandTool) {
        if (Dialog) return C.Contains(ctDialog);
        if (DotMatrix) return C.Contains(ctDMP) || BandTool;
        if (ReportPage) return C.Contains(ctReport) || BandTool;
        if (DataPage) return C.Contains(ctData);
        return false;
    };
    // The band tool has no registry entry, so it passes an empty set and depends on the second
    // argument alone: it shows on dot-matrix and report pages, and on no others.
    Action(QStringLiteral("ObjectBandB"))->setVisible(Fits({}, true));
    for (QAction* A : FPaletteButtons) {
        const int Tag = A->property("Tag").toInt();
        const TvekObjectItem* Item = RegistryItem(Tag);
        if (Item == nullptr) continue;
        A->setVisible(Fits(Item->ClassRef != nullptr ? Item->Category : GetCategory(Tag), false));
    }
}

void TvekDesignerForm::SelectToolBClick() {
    // Checking the action sends no triggered signal, so this does not call itself again. It only
    // releases the other buttons of the group; the insertion has to be cleared separately.
    Action(QStringLiteral("ObjectSelectB"))->setChecked(true);
    if (FWorkspace != nullptr) FWorkspace->SetInsertion(nullptr, 0, 0, 0);
}

// Handles a category and an object alike. A category opens a menu whose entries call this method
// again with the index of a class; a class entry arms the workspace with that class and its first
// size. OnInsertObject does the rest when the workspace reports the drop.
void TvekDesignerForm::ObjectsButtonClick(int Tag, QAction* Sender) {
    // Menu entries also arrive as Sender but are not in FPaletteButtons, so the category's button
    // stays the checked one while an object from its menu is armed.
    if (Sender != nullptr && FPaletteButtons.contains(Sender)) Sender->setChecked(true);
    // Disarmed before anything else, so that every early way out (no page, a menu closed without a
    // choice, a class that cannot be made) leaves no earlier object armed.
    if (FWorkspace != nullptr) FWorkspace->SetInsertion(nullptr, 0, 0, 0);
    TvekComponent* P = Page();
    const TvekObjectItem* Item = RegistryItem(Tag);
    if (P == nullptr || Item == nullptr) return;
    if (Item->ClassRef == nullptr) {
        // The menu is shared by all categories and refilled at each click. Its entries always have
        // a class, so a chosen entry never comes back to this branch and clears the menu it was
        // chosen from.
        FObjectsPopup->clear();
        const bool DotMatrix = dynamic_cast<TvekDMPPage*>(P) != nullptr;
        for (int I = 0; I < vekObjects()->Count(); ++I) {
            const TvekObjectItem* Entry = vekObjects()->GetObjectItem(I);
            if (Entry->ClassRef == nullptr || Entry->CategoryName != Item->CategoryName) continue;
            if (DotMatrix && !FitsDotMatrixPage(Entry->ClassRef)) continue;
            QAction* A = FObjectsPopup->addAction(PaletteIcon(Entry->ButtonImageIndex), ObjectHint(I));
            A->setProperty("Tag", I);
            connect(A, &QAction::triggered, this,
                    [this, A, I] { vekGuard([&] { ObjectsButtonClick(I, A); }); });
        }
        QWidget* Button = Sender != nullptr ? FObjectsTB1->widgetForAction(Sender) : nullptr;
        const QPoint At = Button != nullptr ? Button->mapToGlobal(Button->rect().topRight())
                                            : FObjectsTB1->mapToGlobal(QPoint(FObjectsTB1->width(), 0));
        // popup() returns at once. The choice arrives later through the entry's triggered signal,
        // so nothing may be armed here.
        FObjectsPopup->popup(At);
        return;
    }
    double W = 0, H = 0;
    try {
        // The object's own first size, from a trial instance on the page.
        std::unique_ptr<TvekComponent> Trial(TvekComponent::DesignCreate(Item->ClassRef, P, Item->Flags));
        // Only the size is taken: the trial object is destroyed at the end of the try block,
        // before the user has placed anything.
        W = Trial->Width();
        H = Trial->Height();
    } catch (const std::exception&) {
        return;
    }
    // The default applies only if both sides are zero. An object of 100 by 0, such as a horizontal
    // line, keeps its own size.
    if (W == 0 && H == 0) {
        const QPointF Size = GetDefaultObjectSize();
        W = Size.x();
        H = Size.y();
    }
    FWorkspace->SetInsertion(Item->ClassRef, W, H, Item->Flags);
}

// Only opens the menu of bands. It neither disarms an insertion nor changes which tool is checked.
void TvekDesignerForm::ObjectBandBClick() {
    QWidget* Button = FObjectsTB1->widgetForAction(Action(QStringLiteral("ObjectBandB")));
    const QPoint At = Button != nullptr ? Button->mapToGlobal(Button->rect().topRight()) : QCursor::pos();
    FBandsPopup->popup(At);
}

// --- insertion ------------------------------------------------------------------------------------------

void TvekDesignerForm::OnInsertObject() {
    // A copy is taken because the insertion is set again or cleared further down, while the object
    // is being finished.
    const TvekInsertion I = FWorkspace->Insertion();
    TvekComponent* P = Page();
    // A report that forbids insertion, a negative Top or a missing page cancels the insertion and
    // returns to the selection tool.
    if (!CheckOp(drDontInsertObject) || I.Top < 0 || P == nullptr) {
        SelectToolBClick();
        return;
    }
    // Without a class or with both sides zero there is nothing to make. Unlike the case above, the
    // tool stays as it is.
    if (I.ComponentClass == nullptr || (I.Width == 0 && I.Height == 0)) return;
    auto* Obj = TvekComponent::DesignCreate(I.ComponentClass, P, I.Flags);
    Obj->SetBounds(I.Left, I.Top, I.Width, I.Height);
    Obj->CreateUniqueName();
    // Lines are drawn one after another; any other object ends the insertion.
    if (dynamic_cast<TvekCustomLineView*>(Obj) != nullptr)
        FWorkspace->SetInsertion(I.ComponentClass, I.OriginalWidth, I.OriginalHeight, I.Flags);
    else
        SelectToolBClick();
    if (auto* Memo = dynamic_cast<TvekCustomMemoView*>(Obj)) {
        // A new memo takes the window's sample format.
        FSampleFormat->ApplySample(Memo);
        if (dynamic_cast<TvekDataPage*>(P) != nullptr) Memo->SetWysiwyg(false);
    }
    // An object no container takes is the page's, or the band's under it.
    if (!FWorkspace->OfferToContainer(Obj, true)) Objects()->Add(Obj);
    // The new object becomes the sole selection before the component's OnInsertObject handler
    // runs, so the handler already finds it selected.
    SelectedObjects()->Clear();
    SelectedObjects()->Add(Obj);
    if (TvekDesigner* Comp = DesignerComponent(); Comp != nullptr && Comp->OnInsertObject)
        Comp->OnInsertObject(Obj);
    if (auto* Sub = dynamic_cast<TvekSubreport*>(Obj)) {
        // A subreport needs a page of its own, so one is created and the last page of the report
        // is linked to it. With three pages afterwards that is Pages(2), and the same index is
        // used to reload the page tabs.
        NewPageCmdExecute();
        TvekReport* R = Report();
        auto* Last = dynamic_cast<TvekReportPage*>(R->Pages(R->PagesCount() - 1));
        if (Last != nullptr) Sub->SetPage(Last);
        ReloadPages(R->PagesCount() - 1);
        // The new page's snapshot was taken before the link: the history must hold it.
        SetModified(true);
    } else {
        // The object joins the band under it before the snapshot and the report tree take it.
        FWorkspace->AdjustBands(true);
        SetModified(true);
        FWorkspace->SelectionChanged();
        const bool DialogObject = dynamic_cast<TvekDialogControl*>(Obj) != nullptr ||
                                  dynamic_cast<TvekDialogComponent*>(Obj) != nullptr;
        // The editor opens only after the object is placed, recorded and selected. Dialog controls
        // and components are left out even when EditAfterInsert is on.
        if (EditAfterInsert && !DialogObject) ObjectEdit();
    }
    FWorkspace->raise();
}

// --- state sync -----------------------------------------------------------------------------------------

void TvekDesignerForm::OnModify(QObject* Sender) {
    // The source is noted before SetModified, for SyncModified to read, so that the view that made
    // the change is not refreshed by it.
    FModifiedBy = Sender;
    SetModified(true);
}

void TvekDesignerForm::UpdateSaveCommands() {
    // Ctrl+S belongs to the menu entry: a hidden entry would leave a modified report without its key.
    if (QAction* Save = Action(QStringLiteral("SaveMI"))) Save->setVisible(Modified());
    SetEnabled({"SaveB"}, Modified() && CheckOp(drDontSaveReport));
}

void TvekDesignerForm::SyncModified() {
    UpdateSaveCommands();
    // The source is read once and cleared at once, so a later change that names no source is not
    // taken for this one. With the workspace as source, the controls and the inspector are
    // refreshed and the workspace is not; with the inspector, it is the other way round; with
    // none, all three are.
    QObject* By = FModifiedBy;
    FModifiedBy = nullptr;
    if (FWorkspace == nullptr) return;
    if (By != this) UpdateControls();
    // The inspector shows the values the change left (a move, an arrange command, Page Options); a
    // change it made itself it already shows.
    if (By != FInspector && FInspector != nullptr) FInspector->UpdateProperties();
    // A page renamed in the inspector gets its new tab caption.
    if (By == FInspector && FInspector != nullptr && SelectedObjects()->Count() > 0 &&
        SelectedObjects()->Items(0) == Page() && GetPageIndex() >= 0) {
        // Reloading the pages may report selection changes. The lock makes OnSelectionChanged
        // ignore them, and it is released on an exception too, or the window would stop following
        // the selection.
        FLockSelectionChanged = true;
        try {
            ReloadPages(GetPageIndex());
        } catch (...) {
            FLockSelectionChanged = false;
            throw;
        }
        FLockSelectionChanged = false;
    }
    if (By != FWorkspace && FWorkspace->Page != nullptr) {
        FWorkspace->AdjustBands(true);
        FWorkspace->UpdateView();
    }
}

void TvekDesignerForm::OnSelectionChanged(QObject* Sender) {
    // Set while SyncModified reloads the pages; selection reports that arrive then are dropped,
    // not queued.
    if (FLockSelectionChanged) return;
    if (Sender != FWorkspace && FWorkspace != nullptr) FWorkspace->update();
    if (Sender != FInspector && FInspector != nullptr) UpdateInspector();
    // A selection made in the inspector still moves the trees' marks.
    if (Sender == FInspector) {
        if (FReportTree != nullptr) FReportTree->UpdateSelection();
        if (FDataTree != nullptr) FDataTree->UpdateSelection();
    }
    UpdateControls();
}

// Sets the state of tool-bar actions and boxes by object name. Names that are neither are passed
// over, and one that IsBuilt rejects stays disabled whatever the caller asks.
void TvekDesignerForm::SetEnabled(std::initializer_list<const char*> Names, bool Enabled) {
    for (const char* N : Names) {
        const QString Name = QLatin1String(N);
        const bool On = Enabled && IsBuilt(Name);
        if (QAction* A = Action(Name)) {
            A->setEnabled(On);
            // A disabled button is also released. UpdateControls depends on it: for a single
            // object that is no memo it does not set the alignment buttons, and those still
            // pressed for the former memo are released here.
            if (!On && A->isCheckable()) A->setChecked(false);
        } else if (auto* Box = findChild<QComboBox*>(Name))
            Box->setEnabled(On);
    }
}

void TvekDesignerForm::SetPressed(const char* Name, bool Pressed) {
    if (QAction* A = Action(QLatin1String(Name))) A->setChecked(Pressed);
}

void TvekDesignerForm::UpdateControls() {
    // Setting the controls may lead back here; the flag ends such a nested call at once.
    if (FWorkspace == nullptr || FUpdatingControls) return;
    FUpdatingControls = true;
    ++FUpdateControlsCount;
    // The boxes are set, not used: their change handlers must not run. The buttons' commands run on
    // triggered, which setting a button's state does not send (blocking them would also keep the tool
    // buttons from showing their new state).
    const QSignalBlocker B1(FFontNameCB), B2(FFontSizeCB), B3(FStyleCB), B4(FFrameWidthCB), B5(FScaleCB);

    const int N = SelectedObjects()->Count();
    // The first selected object stands for the whole selection. It is null when nothing is
    // selected, and the casts and tests below allow for that.
    TvekComponent* O = N > 0 ? static_cast<TvekComponent*>(SelectedObjects()->Items(0)) : nullptr;
    TvekComponent* P = Page();
    auto* Memo = dynamic_cast<TvekCustomMemoView*>(O);
    if (N == 1) {
        // For example, a size of 10.5 shows as 10 and 11.5 as 12.
        TvekFont* Font = O->Font();
        ShowInBox(FFontNameCB, Font->Name());
        // Halves go to the even neighbour, as every rounding of the window.
        ShowInBox(FFontSizeCB, QString::number(std::nearbyint(Font->Size())));
        SetPressed("BoldB", Font->Style().Contains(fsBold));
        SetPressed("ItalicB", Font->Style().Contains(fsItalic));
        SetPressed("UnderlineB", Font->Style().Contains(fsUnderline));
        if (Memo != nullptr) {
            SetPressed("TextAlignLeftB", Memo->HAlign() == haLeft);
            SetPressed("TextAlignCenterB", Memo->HAlign() == haCenter);
            SetPressed("TextAlignRightB", Memo->HAlign() == haRight);
            SetPressed("TextAlignBlockB", Memo->HAlign() == haBlock);
            SetPressed("TextAlignTopB", Memo->VAlign() == vaTop);
            SetPressed("TextAlignMiddleB", Memo->VAlign() == vaCenter);
            SetPressed("TextAlignBottomB", Memo->VAlign() == vaBottom);
            if (dynamic_cast<TvekDMPMemoView*>(Memo) == nullptr) {
                // A memo without a style shows the first entry of the list, or nothing when the
                // list is empty.
                if (Memo->Style().isEmpty())
                    FStyleCB->setCurrentIndex(FStyleCB->count() > 0 ? 0 : -1);
                else
                    FStyleCB->setCurrentIndex(FStyleCB->findText(Memo->Style()));
            }
        }
        TvekFrame* Frame = nullptr;
        if (auto* V = dynamic_cast<TvekView*>(O))
            Frame = V->Frame();
        else if (auto* RP = dynamic_cast<TvekReportPage*>(O))
            Frame = RP->Frame();
        // The list is refilled before the current width is shown, because clearing it would also
        // wipe the shown text. A width outside the list, such as 0.75, can still appear if the box
        // is editable.
        FFrameWidthCB->clear();
        for (double W : {0.1, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0})
            FFrameWidthCB->addItem(FloatToStr(W));
        if (Frame != nullptr) {
            SetPressed("FrameTopB", Frame->Typ().Contains(ftTop));
            SetPressed("FrameBottomB", Frame->Typ().Contains(ftBottom));
            SetPressed("FrameLeftB", Frame->Typ().Contains(ftLeft));
            SetPressed("FrameRightB", Frame->Typ().Contains(ftRight));
            SetPressed("ShadowB", Frame->DropShadow());
            ShowInBox(FFrameWidthCB, FloatToStr(Frame->Width()));
        } else
            ShowInBox(FFrameWidthCB, QString());
    } else {
        // With no object or several there is no single value to show, so the boxes are emptied and
        // the buttons released, even if all the selected objects agree.
        ShowInBox(FFontNameCB, QString());
        ShowInBox(FFontSizeCB, QString());
        ShowInBox(FFrameWidthCB, QString());
        for (const char* Name :
             {"BoldB", "ItalicB", "UnderlineB", "TextAlignLeftB", "TextAlignCenterB", "TextAlignRightB",
              "TextAlignBlockB", "TextAlignTopB", "TextAlignMiddleB", "TextAlignBottomB", "FrameTopB",
              "FrameBottomB", "FrameLeftB", "FrameRightB", "ShadowB"})
            SetPressed(Name, false);
    }

    const bool OnPage = P != nullptr;
    const bool DMPOwner = dynamic_cast<TvekDMPPage*>(O) != nullptr;
    const auto Has = [O](const char* Prop) {
        return O != nullptr && IsPublishedProp(O, QLatin1String(Prop));
    };
    const bool Fontable = OnPage && Has("Font") && !DMPOwner;
    const bool IsMemo = OnPage && Memo != nullptr;
    // Lines and shapes have no separate sides to switch, so they lose the side and shadow buttons.
    // They still pass FrameColourable and keep the frame's colour, style and width.
    const bool Frameable = OnPage && Has("Frame") && dynamic_cast<TvekLineView*>(O) == nullptr &&
                           dynamic_cast<TvekShapeView*>(O) == nullptr && !DMPOwner;
    const bool FrameColourable = OnPage && Has("Frame") && !DMPOwner;
    const bool Colourable = OnPage && Has("Color") && !DMPOwner;
    const bool ReportPage = dynamic_cast<TvekReportPage*>(P) != nullptr;
    const bool DMPObject = O != nullptr && IsDotMatrixObject(O);
    // The page itself can be the selected object. It is left out here so that deleting, grouping
    // and ordering do not apply to it.
    const bool ObjectSelected = N > 0 && OnPage && O != P;
    const bool DMPPage = dynamic_cast<TvekDMPPage*>(P) != nullptr;
    const bool Many = N > 1;

    // Several selected objects enable the font tools without a look at their properties. On a
    // dot-matrix page these are off, and FontB below is the one that stays for its objects.
    SetEnabled({"FontNameCB", "FontSizeCB", "BoldB", "ItalicB", "UnderlineB", "FontColorB"},
               (Fontable || Many) && !DMPPage);
    SetEnabled({"FontB"}, Fontable || DMPObject || Many);
    SetEnabled({"TextAlignLeftB", "TextAlignCenterB", "TextAlignRightB", "TextAlignBlockB", "TextAlignTopB",
                "TextAlignMiddleB", "TextAlignBottomB"},
               IsMemo || Many);
    SetEnabled({"StyleCB", "HighlightB", "RotateB"}, (IsMemo || Many) && !DMPPage);
    SetEnabled({"FrameTopB", "FrameBottomB", "FrameLeftB", "FrameRightB", "FrameAllB", "FrameNoB", "ShadowB"},
               Frameable || Many);
    SetEnabled({"FrameColorB", "FrameStyleB", "FrameWidthCB"}, (FrameColourable || Many) && !DMPPage);
    // Unlike its neighbours, this one is not opened by a multiple selection as such: the first
    // object must have a Color property.
    SetEnabled({"FillColorB"}, Colourable && !DMPPage);

    const TvekDMPFontStyles Style = DotMatrixStyle(O);
    const std::pair<const char*, TvekDMPFontStyle> Marks[] = {
        {"BoldMI", fsxBold},           {"ItalicMI", fsxItalic},
        {"UnderlineMI", fsxUnderline}, {"SuperScriptMI", fsxSuperScript},
        {"SubScriptMI", fsxSubScript}, {"CondensedMI", fsxCondensed},
        {"WideMI", fsxWide},           {"N12cpiMI", fsx12cpi},
        {"N15cpiMI", fsx15cpi}};
    for (const auto& [Name, S] : Marks) SetPressed(Name, Style.Contains(S));

    // No current page means that the script is shown. Cut, copy and select all then stay enabled
    // without a selected object.
    const bool ScriptShown = P == nullptr;
    SetEnabled({"UndoMI", "UndoB"}, CanUndo());
    SetEnabled({"RedoB"}, FUndoBuffer != nullptr && FUndoBuffer->RedoCount() > 0 && OnPage);
    SetEnabled({"CutB", "CopyB"}, ScriptShown || (N > 0 && O != P));
    // Paste follows the clipboard, as the timer decides it; a change here need not wait for its tick.
    TimerTimer();
    SetEnabled({"PageSettingsMI", "PageSettingsMI1", "PageSettingsB"}, CanEditPageSettings());
    // The order of the tests matters: OnPage stands before P->IsAncestor(), which must not be
    // called without a page. The report must also have more than two pages, so with two the
    // command is off and with three it can be on.
    SetEnabled({"DeletePageB"}, Report()->PagesCount() > 2 && OnPage &&
                                    dynamic_cast<TvekDataPage*>(P) == nullptr && CheckOp(drDontDeletePage) &&
                                    !P->IsAncestor());
    SetEnabled({"SaveB"}, Modified() && CheckOp(drDontSaveReport));
    SetEnabled({"DeleteMI"}, ObjectSelected);
    SetEnabled({"SelectAllMI"}, Objects()->Count() > 2 || ScriptShown);
    SetEnabled({"EditMI"}, N == 1 && OnPage);
    SetEnabled({"SetToGridB", "BringtoFrontMI", "SendtoBackMI"}, ObjectSelected);
    SetEnabled({"GroupB", "UngroupB"}, ObjectSelected && O != Report());
    SetEnabled({"ScaleCB"}, ReportPage);
    FUpdatingControls = false;
}

} // namespace vekora
