/*
 * Connects the report's classes to the designer through property editors, which turn stored values
 * into text, lists and drawings and back, and component editors, which give objects menu items and
 * a dialog. The registration function at the end ties these classes to types, property names and
 * component classes, so it has to run before they can be found. A menu item and its action meet
 * only in the tag: GetMenuItems hands it out and Execute gets it back. Most Edit methods fill a
 * form, show it and write the result after mrOk, returning true for an accepted edit. Event
 * editors instead work on the script, and new pictures also get a number in the undo buffer's
 * picture cache.
 */
#include "designer/vekDesgnEditors.h"

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekPrinter.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekStyles.h"
#include "core/text/vekUnicodeUtils.h"
#include "designer/vekCodeUtils.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekEditDataBand.h"
#include "designer/vekEditFrame.h"
#include "designer/vekEditGroup.h"
#include "designer/vekEditHighlight.h"
#include "designer/vekEditMemo.h"
#include "designer/vekEditPage.h"
#include "designer/vekEditPicture.h"
#include "designer/vekEditStrings.h"
#include "designer/vekEditSysMemo.h"
#include "engine/vekPictureCache.h"
#include "engine/vekPreviewPageSettings.h"
#include "rtl/Bitmap.h"
#include "rtl/Conversions.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include <cmath>

namespace vekora {

namespace {

// Any designer that is not a TvekDesignerForm, a null one included, counts as working in
// centimetres, because the cast then gives null.
TvekDesignerUnits DsgnUnits(TvekCustomDesigner* Designer) {
    auto* Form = dynamic_cast<TvekDesignerForm*>(Designer);
    return Form != nullptr ? TvekDesignerUnits(Form->Units()) : duCM;
}

// A whole number as the shortest float text, anything else with two decimals; the locale's separator.
QString DsgnLengthText(double V) {
    // The test looks at the unrounded value: 3 gives "3", 2.5 gives "2.50", and 2.999 gives "3.00"
    // because it is no whole number before rounding.
    if (V == std::trunc(V)) return FloatToStr(V);
    QString S = QString::number(V, 'f', 2);
    // QString::number writes a point whatever the locale is, so the separator has to be put in
    // afterwards.
    S.replace(u'.', FormatSettings.DecimalSeparator);
    return S;
}

// Being noreturn, it can stand as the whole failure branch of a setter: the statements after the
// call may rely on the check having passed.
[[noreturn]] void DsgnInvalidValue() {
    throw Exception(vekResources().Get(QStringLiteral("prInvProp")));
}

// Gives null when the editor has no component or the component's report is no TvekReport, so
// callers have to test the result before using it.
TvekReport* DsgnReportOf(TvekPropertyEditor* E) {
    TvekComponent* C = E->GetvkComponent();
    return C != nullptr ? dynamic_cast<TvekReport*>(C->Report()) : nullptr;
}

// A text bound to a field shows the field as an expression of the dataset's user name.
void DsgnRebuildBoundText(TPersistent* Obj) {
    // Takes whatever object an editor has changed and passes over those that are no memo or show
    // no field, so the setters can call it for each selected object without sorting them first.
    auto* M = dynamic_cast<TvekCustomMemoView*>(Obj);
    if (M == nullptr || !M->IsDataField()) return;
    // With the dataset's user name Orders and the field Total the text becomes [Orders."Total"].
    // The user name is read at this moment, so the call has to come after the new dataset or field
    // is stored.
    M->Memo()->SetText(QStringLiteral("[") + M->DataSet()->UserName() + QStringLiteral(".\"") +
                       M->DataField() + QStringLiteral("\"]"));
}

} // namespace

// --- class editors -------------------------------------------------------------------------------------

QString TvekPictureProperty::GetValue() {
    // The inspector gets a word instead of the image: a missing bitmap and an empty one both read
    // as not assigned.
    auto* B = dynamic_cast<TBitmap*>(GetObjectValue());
    if (B == nullptr || B->IsEmpty()) return vekResources().Get(QStringLiteral("prNotAssigned"));
    return vekResources().Get(QStringLiteral("prPict"));
}

// --- datasets and fields -------------------------------------------------------------------------------

QString TvekDataSetProperty::GetValue() {
    // The alias comes from the report, so a dataset that is set still reads as not assigned when
    // the component belongs to no report.
    auto* DS = dynamic_cast<TvekDataSet*>(GetObjectValue());
    TvekReport* R = DsgnReportOf(this);
    if (DS != nullptr && R != nullptr) return R->GetAlias(DS);
    return vekResources().Get(QStringLiteral("prNotAssigned"));
}

void TvekDataSetProperty::GetValues() {
    FValues->Clear();
    TvekReport* R = DsgnReportOf(this);
    if (R == nullptr) return;
    R->GetDataSetList(FValues.get());
    // When the edited component is itself a dataset, its own name is taken off the list, so that
    // it is not offered as its own source.
    if (auto* Own = dynamic_cast<TvekDataSet*>(GetComponent())) {
        const int I = FValues->IndexOf(Own->UserName());
        // IndexOf gives -1 for a name that is not in the list, and then there is nothing to
        // delete.
        if (I >= 0) FValues->Delete(I);
    }
}

void TvekDataSetProperty::SetValue(const QString& Value) {
    // Empty text clears the reference and returns before the rebuild below, so the memo texts stay
    // as they are.
    if (Value.isEmpty()) {
        SetObjectValue(nullptr);
        return;
    }
    TvekReport* R = DsgnReportOf(this);
    TvekDataSet* DS = R != nullptr ? R->GetDataset(Value) : nullptr;
    // The name is resolved before anything is written: an unknown name, or a component without a
    // report, raises and leaves the objects with the dataset they had.
    if (DS == nullptr) DsgnInvalidValue();
    SetObjectValue(DS);
    // The rebuild follows the assignment because the text is made from the dataset each object now
    // has.
    for (int I = 0; I < ObjectCount(); ++I) DsgnRebuildBoundText(Objects(I));
}

QString TvekDataFieldProperty::GetValue() {
    return GetStrValue();
}

void TvekDataFieldProperty::GetValues() {
    FValues->Clear();
    // The fields offered are those of the first component's dataset; without a dataset the list
    // stays empty, but a name can still be typed since SetValue does not check it.
    auto* V = dynamic_cast<TvekView*>(GetComponent());
    if (V != nullptr && V->DataSet() != nullptr) V->DataSet()->GetFieldList(FValues.get());
}

void TvekDataFieldProperty::SetValue(const QString& Value) {
    // The name is stored in all edited objects first, because the rebuild reads DataField back
    // from each of them.
    SetStrValue(Value);
    for (int I = 0; I < ObjectCount(); ++I) DsgnRebuildBoundText(Objects(I));
}

// --- lengths -------------------------------------------------------------------------------------------

QString TvekLocSizeXProperty::GetValue() {
    // The stored length is in pixels at 96 to the inch. A value of 48 shows as "1.27" in
    // centimetres, "0.50" in inches and "48" in pixels; in characters it is divided by FCharSize.
    const long double V = GetFloatValue();
    long double R = V;
    switch (DsgnUnits(FDesigner)) {
    case duCM: R = V / 96 * 2.54L; break;
    case duInches: R = V / 96; break;
    case duPixels: break;
    case duChars: R = V / FCharSize; break;
    }
    return DsgnLengthText(double(R));
}

void TvekLocSizeXProperty::SetValue(const QString& Value) {
    // The reverse of GetValue: 2.54 entered in centimetres stores 96. The displayed text is
    // rounded, so 100 pixels show as "2.65", and entering that text stores about 100.16. A change
    // to one conversion needs the matching change in the other.
    const long double T = vkStrToFloat(Value);
    long double R = T;
    switch (DsgnUnits(FDesigner)) {
    case duCM: R = T * 96 / 2.54L; break;
    case duInches: R = T * 96; break;
    case duPixels: break;
    case duChars: R = T * FCharSize; break;
    }
    SetFloatValue(double(R));
}

QString TvekPaperXProperty::GetValue() {
    // Paper measures are stored in millimetres, unlike the pixel lengths of objects. A width of
    // 210 shows as "21" in centimetres, "8.27" in inches and "793.70" in pixels; characters divide
    // that pixel value by FCharSize.
    const long double V = GetFloatValue();
    long double R = V;
    switch (DsgnUnits(FDesigner)) {
    case duCM: R = V / 10; break;
    case duInches: R = V / 25.4L; break;
    case duPixels: R = V * 96 / 25.4L; break;
    case duChars: R = V * 96 / 25.4L / FCharSize; break;
    }
    return DsgnLengthText(double(R));
}

void TvekPaperXProperty::SetValue(const QString& Value) {
    // The way back to millimetres: 21 centimetres store 210 and 8.5 inches store 215.9. Pixels go
    // through inches, so 96 of them store 25.4.
    const long double T = vkStrToFloat(Value);
    long double R = T;
    switch (DsgnUnits(FDesigner)) {
    case duCM: R = T * 10; break;
    case duInches: R = T * 25.4L; break;
    case duPixels: R = T * 25.4L / 96; break;
    case duChars: R = T * 25.4L / 96 * FCharSize; break;
    }
    SetFloatValue(double(R));
}

// --- events --------------------------------------------------------------------------------------------

bool vekOpenEventHandler(TvekCustomDesigner* Designer, const QString& ProcName, const TTypeInfo* EventType,
                         bool Named, bool& Added) {
    // Added is cleared before the first return, so a caller can read it after a failure too. The
    // call fails when the designer is no TvekDesignerForm, when CheckOp refuses script editing, or
    // when the handler is neither found nor can be added.
    Added = false;
    auto* Form = dynamic_cast<TvekDesignerForm*>(Designer);
    if (Form == nullptr || !CheckOp(drDontEditReportScript)) return false;
    TStrings* Code = Form->Code();
    const QString& Language = Form->Report()->ScriptLanguage();
    int Line = vekLocateEventHandler(Code, Language, ProcName);
    // The caret goes to column 1 for a handler the object already names and to column 3 for one
    // found under a proposed name; a freshly added handler gets column 3 in either case.
    int Column = Named ? 1 : 3;
    if (Line >= 0)
        Line += 3;
    else {
        Line = vekAddEvent(Code, Language, EventType, ProcName);
        if (Line < 0) return false;
        Added = true;
        Column = 3;
    }
    // The switch to the code window waits until a line is known, so a failed call leaves the user
    // on the current page.
    Form->SwitchToCodeWindow();
    Form->SetCodePos(Column, Line);
    return true;
}

bool TvekEventProperty::Edit() {
    // Both conditions are tested here although vekOpenEventHandler tests them again: its failure
    // below then means that the handler could not be found or added, which deserves an error,
    // while these two cases end quietly.
    if (!CheckOp(drDontEditReportScript) || dynamic_cast<TvekDesignerForm*>(FDesigner) == nullptr)
        return false;
    const TTypeInfo* EventType = vekEventTypeOf(GetPropInfo());
    QString Name = GetStrValue();
    const bool Named = !Name.isEmpty();
    // An event without a handler gets a proposed name made of the component's name and the
    // property's name, such as Button1OnClick for Button1 and OnClick. An object that is no
    // TComponent contributes no name, leaving the property's name alone.
    if (!Named) {
        auto* C = dynamic_cast<TComponent*>(GetComponent());
        Name = (C != nullptr ? C->Name() : QString()) + GetName();
    }
    bool Added = false;
    if (!vekOpenEventHandler(FDesigner, Name, EventType, Named, Added))
        throw Exception(vekResources().Get(QStringLiteral("dsCantFindProc")));
    // Opening a handler that was already named and present changes neither script nor object, so
    // no edit is reported.
    if (Named && !Added) return false;
    // The name is stored only now, after the handler is known to exist; a failure above has
    // raised, and the event stays empty.
    if (!Named) SetStrValue(Name);
    return true;
}

void TvekEventProperty::GetValues() {
    FValues->Clear();
    // The choices come from the script's current text, filtered by the type of this event, so
    // handlers that were just typed are offered as well.
    auto* Form = dynamic_cast<TvekDesignerForm*>(FDesigner);
    if (Form == nullptr) return;
    vekGetEventHandlersList(Form->Code(), Form->Report()->ScriptLanguage(), vekEventTypeOf(GetPropInfo()),
                            FValues.get());
}

// --- drawn values --------------------------------------------------------------------------------------

namespace {

// Draws the tick three times, each one pixel lower, to make the stroke thick. From a corner at (0,
// 0) the first pass runs (2.5, 5.5), (4.5, 7.5), (8.5, 3.5). The half pixels put the one-pixel
// lines on pixel centres, which expects whole numbers in X0 and Y0.
void DsgnCheckMark(TCanvas* Canvas, double X0, double Y0) {
    Canvas->Stroke.Kind = bkSolid;
    Canvas->Stroke.Color = TAlphaColor(0xFF000000u);
    for (int K = 0; K < 3; ++K) {
        Canvas->DrawLine(QPointF(X0 + 2.5, Y0 + 5.5 + K), QPointF(X0 + 4.5, Y0 + 7.5 + K), 1);
        Canvas->DrawLine(QPointF(X0 + 4.5, Y0 + 7.5 + K), QPointF(X0 + 8.5, Y0 + 3.5 + K), 1);
    }
}

} // namespace

void TvekBooleanProperty::OnDrawItem(TCanvas* Canvas, const QRectF& ARect) {
    // The inherited drawing comes first, so that the box and tick lie on top of it.
    TvekEnumProperty::OnDrawItem(Canvas, ARect);
    // The edges are rounded to whole pixels, otherwise the half-pixel offsets below would not give
    // sharp lines.
    const double X0 = std::nearbyint(ARect.left()), Y0 = std::nearbyint(ARect.top());
    const double Y1 = std::nearbyint(ARect.bottom()), H = ARect.height();
    Canvas->Stroke.Kind = bkSolid;
    Canvas->Stroke.Color = TAlphaColor(0xFF696969u);
    // The box is sized from the row's height, not its width: a row at (0, 0) that is 17 high gets
    // a box from (0.5, 1.5) to (11.5, 12.5).
    Canvas->DrawRect(QRectF(QPointF(X0 + 0.5, Y0 + 1.5), QPointF(X0 + H - 5 - 0.5, Y1 - 4.5)), 0, 0,
                     AllCorners, 1);
    if (GetOrdValue() != 0) DsgnCheckMark(Canvas, X0, Y0);
}

void TvekBooleanProperty::OnDrawLBItem(const QString& ItemText, TCanvas* Canvas, const QRectF& ARect) {
    TvekEnumProperty::OnDrawLBItem(ItemText, Canvas, ARect);
    // The box stands 2 pixels further right and 1 lower than in OnDrawItem. For a row at (0, 0)
    // that is 17 high it runs from (2.5, 2.5) to (13.5, 12.5).
    const double X0 = std::nearbyint(ARect.left() + 2), Y0 = std::nearbyint(ARect.top() + 1);
    const QRectF Box(QPointF(X0 + 0.5, Y0 + 1.5),
                     QPointF(X0 + ARect.height() - 5 - 0.5, Y0 + ARect.height() - 5.5));
    // The inside is painted white before the frame, covering whatever background the inherited
    // drawing gave the row.
    Canvas->Fill.Kind = bkSolid;
    Canvas->Fill.Color = TAlphaColor(0xFFFFFFFFu);
    Canvas->FillRect(Box, 0, 0, AllCorners, 1);
    Canvas->Stroke.Kind = bkSolid;
    Canvas->Stroke.Color = TAlphaColor(0xFF696969u);
    Canvas->DrawRect(Box, 0, 0, AllCorners, 1);
    // A row of the drop-down stands for a possible value, not the current one, so the tick follows
    // the row's text instead of GetOrdValue.
    if (ItemText == QLatin1String("True")) DsgnCheckMark(Canvas, X0, Y0);
}

void TvekFrameStyleProperty::OnDrawLBItem(const QString& ItemText, TCanvas* Canvas, const QRectF& ARect) {
    // Frame styles add nothing to the inherited row; the override leaves the look of an ordinary
    // enumeration.
    TvekEnumProperty::OnDrawLBItem(ItemText, Canvas, ARect);
}

void TvekFrameStyleProperty::OnDrawItem(TCanvas* Canvas, const QRectF& ARect) {
    TvekEnumProperty::OnDrawItem(Canvas, ARect);
}

// --- printer, paper, style -----------------------------------------------------------------------------

void TvekPrinterProperty::GetValues() {
    FValues->Clear();
    // Assign replaces the whole list, so the entry for the default printer has to be inserted
    // afterwards. It takes position 0 and moves each printer one place down.
    FValues->Assign(vekPrinters()->Printers());
    FValues->Insert(0, vekResources().Get(QStringLiteral("prDefault")));
}

QString TvekPaperProperty::GetValue() {
    TvekCustomPrinter* P = vekPrinters()->CurrentPrinter();
    // Without a current printer there are no paper names, so the bare number is shown.
    if (P == nullptr) return QString::number(GetOrdValue());
    int I = P->PaperIndex(int(GetOrdValue()));
    // A number the printer does not list is shown under the entry for paper 256; if that is
    // missing too, the text is empty.
    if (I < 0 || I >= P->Papers()->Count()) I = P->PaperIndex(256);
    return I >= 0 && I < P->Papers()->Count() ? P->Papers()->Strings(I) : QString();
}

void TvekPaperProperty::GetValues() {
    FValues->Clear();
    if (TvekCustomPrinter* P = vekPrinters()->CurrentPrinter()) FValues->Assign(P->Papers());
}

void TvekPaperProperty::SetValue(const QString& Value) {
    // With no current printer no name can be resolved, so whatever is entered is refused,
    // including the bare number that GetValue shows in that case.
    TvekCustomPrinter* P = vekPrinters()->CurrentPrinter();
    // The printer's own lookup falls back to its first paper; a name it lacks is an error here.
    if (P == nullptr || P->Papers()->IndexOf(Value) < 0) DsgnInvalidValue();
    SetOrdValue(P->PaperNameToNumber(Value));
}

void TvekStyleProperty::GetValues() {
    FValues->Clear();
    auto* Form = dynamic_cast<TvekDesignerForm*>(FDesigner);
    // The names are read from the report's styles each time the list opens; outside the designer
    // form the list stays empty.
    if (Form != nullptr) Form->Report()->Styles()->GetList(FValues.get());
}

// --- component editors ---------------------------------------------------------------------------------

namespace {

// Sets the property that belongs to Tag on each modifiable selected object of AClass. The result
// says whether there was such an object, not whether a value was written: a tag outside Props
// still gives true.
bool DsgnSetFlags(TvekComponentEditor* E, TClass AClass, int Tag, bool Checked,
                  std::initializer_list<std::pair<int, const char*>> Props) {
    bool Result = false;
    for (TvekComponent* C : vekModifiableSelection(E->Designer(), AClass)) {
        // The property is looked up before it is set, because SetOrdProp needs one to write to; an
        // object without it is passed over.
        for (const auto& [T, Name] : Props)
            if (T == Tag && GetPropInfo(C, QLatin1String(Name)) != nullptr)
                SetOrdProp(C, QLatin1String(Name), Checked ? 1 : 0);
        Result = true;
    }
    return Result;
}

} // namespace

void TvekLineEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    TvekViewEditor::GetMenuItems(OnClickEvent);
    // The two items are added for a TvekLineView only, while Execute accepts the wider
    // TvekCustomLineView.
    auto* L = dynamic_cast<TvekLineView*>(FComponent);
    if (L == nullptr) return;
    vekAddPropItem(this, QStringLiteral("lvDiagonal"), 0, L, QStringLiteral("Diagonal"));
    // The item is checked for smMaxHeight alone, so a line with another stretch mode appears
    // unchecked.
    AddItem(vekResources().Get(QStringLiteral("mvStretch")), 1, L->StretchMode() == smMaxHeight);
}

bool TvekLineEditor::Execute(int Tag, bool Checked) {
    // The inherited editor sees the same tag first, so the tags 0 and 1 used here must not mean
    // something else there.
    bool Result = TvekViewEditor::Execute(Tag, Checked);
    for (TvekComponent* C : vekModifiableSelection(FDesigner, TvekCustomLineView::StaticClass())) {
        // The static cast relies on vekModifiableSelection returning nothing but objects of the
        // class it was given.
        auto* L = static_cast<TvekCustomLineView*>(C);
        if (Tag == 0) SetOrdProp(L, QStringLiteral("Diagonal"), Checked ? 1 : 0);
        // Unchecking goes to smDontStretch; a mode the line had before it was checked is not
        // remembered.
        if (Tag == 1) L->SetStretchMode(Checked ? smMaxHeight : smDontStretch);
        Result = true;
    }
    return Result;
}

void TvekPictureEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    TvekViewEditor::GetMenuItems(OnClickEvent);
    // The tags 0 to 3 have to agree with the table in Execute, since nothing else links an item to
    // its property.
    vekAddPropItem(this, QStringLiteral("pvAutoSize"), 0, FComponent, QStringLiteral("AutoSize"));
    vekAddPropItem(this, QStringLiteral("mvStretch"), 1, FComponent, QStringLiteral("Stretched"));
    vekAddPropItem(this, QStringLiteral("pvCenter"), 2, FComponent, QStringLiteral("Center"));
    vekAddPropItem(this, QStringLiteral("pvAspect"), 3, FComponent, QStringLiteral("KeepAspectRatio"));
}

bool TvekPictureEditor::Execute(int Tag, bool Checked) {
    // Both results are taken into variables before they are combined; calling the second one
    // inside the || would skip it whenever the first gives true.
    const bool Views = TvekViewEditor::Execute(Tag, Checked);
    const bool Own = DsgnSetFlags(this, TvekPictureView::StaticClass(), Tag, Checked,
                                  {{0, "AutoSize"}, {1, "Stretched"}, {2, "Center"}, {3, "KeepAspectRatio"}});
    return Views || Own;
}

// Band commands act on the first selected object only. Null stands for nothing to change: no
// designer, an empty selection, or an object with rfDontModify.
TvekComponent* TvekBandEditor::Target() const {
    if (FDesigner == nullptr || FDesigner->SelectedObjects()->Count() == 0) return nullptr;
    auto* C = static_cast<TvekComponent*>(FDesigner->SelectedObjects()->Items(0));
    return C != nullptr && !C->Restrictions().Contains(rfDontModify) ? C : nullptr;
}

// The band items are offered for one object at a time, in keeping with Target, which looks at the
// first alone. No designer or no selection also passes as single.
bool TvekBandEditor::Single() const {
    return FDesigner == nullptr || FDesigner->SelectedObjects()->Count() <= 1;
}

// True means there was a modifiable target, even when it lacks the property and nothing was
// written. Callers use it as the result of the whole command.
bool TvekBandEditor::SetFlag(const QString& PropName, bool Checked) const {
    TvekComponent* C = Target();
    if (C == nullptr) return false;
    if (GetPropInfo(C, PropName) != nullptr) SetOrdProp(C, PropName, Checked ? 1 : 0);
    return true;
}

void TvekBandEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    // Calls the general component editor directly, so the items that TvekViewEditor gives to views
    // do not appear for bands.
    TvekComponentEditor::GetMenuItems(OnClickEvent);
    auto* B = dynamic_cast<TvekBand*>(FComponent);
    if (B == nullptr || !Single()) return;
    // The band number decides which items make sense. A horizontal band with number 5 gets tags 10
    // to 13 but not 14, and one with number 3 gets 10, 12 and 13.
    const int N = B->BandNumber();
    // Stretching, splitting and keeping a child concern horizontal bands; a vertical one is left
    // with tag 13 and, depending on its number, 14.
    if (!B->Vertical()) {
        vekAddPropItem(this, QStringLiteral("mvStretch"), 10, B, QStringLiteral("Stretched"));
        if (N != 2 && N != 3 && N != 15 && N != 16)
            vekAddPropItem(this, QStringLiteral("bvSplit"), 11, B, QStringLiteral("AllowSplit"));
        if (N != 2 && N != 15)
            vekAddPropItem(this, QStringLiteral("bvKeepChild"), 12, B, QStringLiteral("KeepChild"));
    }
    vekAddPropItem(this, QStringLiteral("bvPrintChild"), 13, B, QStringLiteral("PrintChildIfInvisible"));
    if (N != 2 && N != 3 && N != 5 && N != 13 && N != 15 && N != 16)
        vekAddPropItem(this, QStringLiteral("bvStartPage"), 14, B, QStringLiteral("StartNewPage"));
}

bool TvekBandEditor::Execute(int Tag, bool Checked) {
    // The band's own tags start at 10, which leaves the low numbers to the derived editors: those
    // pass each tag here first and then handle 0 and up themselves. A new tag must keep the two
    // ranges apart.
    static const std::pair<int, const char*> Props[] = {{10, "Stretched"},
                                                        {11, "AllowSplit"},
                                                        {12, "KeepChild"},
                                                        {13, "PrintChildIfInvisible"},
                                                        {14, "StartNewPage"}};
    for (const auto& [T, Name] : Props)
        if (T == Tag) return SetFlag(QLatin1String(Name), Checked);
    // A tag that is not in the table is no failure: the result still tells whether there is a band
    // that may be changed, and derived editors combine it with their own.
    return Target() != nullptr;
}

void TvekDataBandEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    TvekBandEditor::GetMenuItems(OnClickEvent);
    auto* B = dynamic_cast<TvekBand*>(FComponent);
    // The same conditions as in the inherited method are tested again, because its early return
    // does not stop this one.
    if (B == nullptr || !Single()) return;
    vekAddPropItem(this, QStringLiteral("bvPrintIfEmpty"), 0, B, QStringLiteral("PrintIfDetailEmpty"));
    vekAddPropItem(this, QStringLiteral("bvFooterAfterEach"), 1, B, QStringLiteral("FooterAfterEach"));
    // The three keep-together items are left out for vertical bands.
    if (B->Vertical()) return;
    vekAddPropItem(this, QStringLiteral("bvKeepDetail"), 2, B, QStringLiteral("KeepTogether"));
    vekAddPropItem(this, QStringLiteral("bvKeepFooter"), 3, B, QStringLiteral("KeepFooter"));
    vekAddPropItem(this, QStringLiteral("bvKeepHeader"), 4, B, QStringLiteral("KeepHeader"));
}

bool TvekDataBandEditor::Execute(int Tag, bool Checked) {
    const bool Band = TvekBandEditor::Execute(Tag, Checked);
    // The tag is the index into this array, so its order has to match the tags in GetMenuItems: 0
    // is PrintIfDetailEmpty and 4 is KeepHeader.
    static const char* const Props[] = {"PrintIfDetailEmpty", "FooterAfterEach", "KeepTogether", "KeepFooter",
                                        "KeepHeader"};
    // The range check guards the array, since the band tags 10 to 14 arrive here as well after the
    // inherited call has handled them.
    if (Tag >= 0 && Tag <= 4) return SetFlag(QLatin1String(Props[Tag]), Checked) || Band;
    return Band;
}

void TvekHeaderEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    TvekBandEditor::GetMenuItems(OnClickEvent);
    if (Single())
        vekAddPropItem(this, QStringLiteral("bvReprint"), 0, FComponent, QStringLiteral("ReprintOnNewPage"));
}

bool TvekHeaderEditor::Execute(int Tag, bool Checked) {
    const bool Band = TvekBandEditor::Execute(Tag, Checked);
    // Tag 0 belongs to this editor; the tags from 10 up have been carried out by the inherited
    // call, whose result is then passed on.
    return Tag == 0 ? SetFlag(QStringLiteral("ReprintOnNewPage"), Checked) || Band : Band;
}

void TvekPageHeaderEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    TvekBandEditor::GetMenuItems(OnClickEvent);
    if (Single())
        vekAddPropItem(this, QStringLiteral("bvOnFirst"), 0, FComponent, QStringLiteral("PrintOnFirstPage"));
}

bool TvekPageHeaderEditor::Execute(int Tag, bool Checked) {
    const bool Band = TvekBandEditor::Execute(Tag, Checked);
    // Tag 0 means PrintOnFirstPage here and ReprintOnNewPage in the header editor: the low tags
    // have a meaning only within their own editor class.
    return Tag == 0 ? SetFlag(QStringLiteral("PrintOnFirstPage"), Checked) || Band : Band;
}

void TvekPageFooterEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    // Skips TvekBandEditor on purpose of effect: a page footer gets none of the band items 10 to
    // 14, and Execute does not handle those tags either.
    TvekComponentEditor::GetMenuItems(OnClickEvent);
    if (!Single()) return;
    vekAddPropItem(this, QStringLiteral("bvOnFirst"), 0, FComponent, QStringLiteral("PrintOnFirstPage"));
    vekAddPropItem(this, QStringLiteral("bvOnLast"), 1, FComponent, QStringLiteral("PrintOnLastPage"));
}

bool TvekPageFooterEditor::Execute(int Tag, bool Checked) {
    if (Tag == 0) return SetFlag(QStringLiteral("PrintOnFirstPage"), Checked);
    if (Tag == 1) return SetFlag(QStringLiteral("PrintOnLastPage"), Checked);
    return Target() != nullptr;
}

void TvekGroupHeaderEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    TvekBandEditor::GetMenuItems(OnClickEvent);
    if (!Single()) return;
    vekAddPropItem(this, QStringLiteral("bvKeepGroup"), 0, FComponent, QStringLiteral("KeepTogether"));
    vekAddPropItem(this, QStringLiteral("bvReprint"), 1, FComponent, QStringLiteral("ReprintOnNewPage"));
    vekAddPropItem(this, QStringLiteral("bvDrillDown"), 2, FComponent, QStringLiteral("DrillDown"));
    vekAddPropItem(this, QStringLiteral("bvResetPageNo"), 3, FComponent, QStringLiteral("ResetPageNumbers"));
}

bool TvekGroupHeaderEditor::Execute(int Tag, bool Checked) {
    const bool Band = TvekBandEditor::Execute(Tag, Checked);
    // Indexed by tag like the array of the data band editor, so the order must stay that of the
    // menu items above.
    static const char* const Props[] = {"KeepTogether", "ReprintOnNewPage", "DrillDown", "ResetPageNumbers"};
    if (Tag < 0 || Tag > 3) return Band;
    const bool Set = SetFlag(QLatin1String(Props[Tag]), Checked);
    // Switching on ResetPageNumbers also switches on StartNewPage, so that the new count begins on
    // a page of its own. Switching it off leaves StartNewPage as it is.
    if (Set && Tag == 3 && Checked) SetFlag(QStringLiteral("StartNewPage"), true);
    return Set || Band;
}

void TvekColumnHeaderEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    // Of the band items a column header offers just stretching, so the general component editor is
    // called and the item is added here under the band editor's tag, 10.
    TvekComponentEditor::GetMenuItems(OnClickEvent);
    if (Single())
        vekAddPropItem(this, QStringLiteral("mvStretch"), 10, FComponent, QStringLiteral("Stretched"));
}

bool TvekColumnHeaderEditor::Execute(int Tag, bool Checked) {
    return Tag == 10 ? SetFlag(QStringLiteral("Stretched"), Checked) : Target() != nullptr;
}

// --- editors with a dialog of their own
// -------------------------------------------------------------------------------------

namespace {

// The text editor for Memo; OK gives it the edited text, and with ClearField a text written by hand
// replaces the field the object showed. OK on the field's own reference keeps the field.
bool DsgnEditText(TvekCustomDesigner* Designer, TvekCustomMemoView* Memo, bool ClearField) {
    if (Memo == nullptr) return false;
    TvekMemoEditorForm Form(Designer);
    Form.FMemoView = Memo;
    // FormShow is called by hand after FMemoView is set, so the form can fill itself from the
    // memo.
    Form.FormShow();
    if (Form.ShowModal() != mrOk) return false;
    // The memo's text goes through the same two conversions as text that passes through the
    // editor, so a difference made by the conversion alone does not count as an edit. The result
    // is still true because the user pressed OK.
    if (Memo->IsDataField() && Form.FText == vekEditorToText(vekMemoEditorText(Memo))) return true;
    Memo->SetText(Form.FText);
    // The text is now free text; with the field left set, the object would still count as bound to
    // it.
    if (ClearField) Memo->SetDataField(QString());
    return true;
}

// The picture editor over a copy of Source; true on OK, the chosen picture then in Form.Picture().
bool DsgnAskPicture(TvekPictureEditorForm& Form, TBitmap* Source) {
    Form.Picture()->Assign(Source);
    // The preview has to be refreshed after Assign, which replaces the picture behind the form's
    // back.
    Form.UpdateImage();
    return Form.ShowModal() == mrOk;
}

// Undo snapshots write a picture object's cache number in place of its bitmap, so a new bitmap needs a
// number of its own, or undo and redo would bring back the old one.
void DsgnCachePicture(TvekCustomDesigner* Designer, TvekPictureView* Picture) {
    // Without the designer form or a cache in its undo buffer the picture keeps its index.
    auto* Form = dynamic_cast<TvekDesignerForm*>(Designer);
    TvekPictureCache* Cache = Form != nullptr ? Form->UndoBuffer()->PictureCache() : nullptr;
    // The bitmap is read from the object itself, so the new picture has to be set before this
    // function is called.
    if (Cache != nullptr) Picture->FImageIndex = Cache->AddPicture(Picture->Picture());
}

} // namespace

bool TvekMemoProperty::Edit() {
    // Edited as a property, the text changes but the field binding stays; the double-click editor
    // passes true and drops it.
    return DsgnEditText(FDesigner, dynamic_cast<TvekCustomMemoView*>(GetComponent()), false);
}

bool TvekStringsProperty::Edit() {
    auto* Lines = dynamic_cast<TStrings*>(GetObjectValue());
    if (Lines == nullptr) return false;
    TvekStringsEditorForm Form(FDesigner);
    Form.SetLines(Lines);
    if (Form.ShowModal() != mrOk) return false;
    // The result travels in a local list through SetObjectValue, which reaches the selected
    // objects. The list is gone when the method returns, so the setters have to copy it.
    TStringList Edited;
    Form.GetLines(&Edited);
    SetObjectValue(&Edited);
    return true;
}

bool TvekDisplayFormatProperty::Edit() {
    auto* Format = dynamic_cast<TvekFormat*>(GetObjectValue());
    return Format != nullptr && vekApplyDisplayFormat(FDesigner, Format);
}

bool TvekHighlightProperty::Edit() {
    auto* Memo = dynamic_cast<TvekCustomMemoView*>(GetComponent());
    if (Memo == nullptr) return false;
    TvekHighlightEditorForm Form(FDesigner);
    Form.FMemoView = Memo;
    Form.FormShow();
    if (Form.ShowModal() != mrOk) return false;
    // A copy: the first object's own highlight is one of the targets.
    TvekHighlight Edited;
    // After OK the first memo already holds the new highlight; the copy carries it to the other
    // selected objects.
    Edited.Assign(Memo->Highlight());
    SetObjectValue(&Edited);
    return true;
}

bool TvekPictureProperty::Edit() {
    auto* Bitmap = dynamic_cast<TBitmap*>(GetObjectValue());
    if (Bitmap == nullptr) return false;
    TvekPictureEditorForm Form(FDesigner);
    if (!DsgnAskPicture(Form, Bitmap)) return false;
    SetObjectValue(Form.Picture());
    // The numbers are given out after SetObjectValue, when each object has the new bitmap. Objects
    // that are no picture view take the bitmap but have no number to update.
    for (int I = 0; I < ObjectCount(); ++I)
        if (auto* P = dynamic_cast<TvekPictureView*>(Objects(I))) DsgnCachePicture(FDesigner, P);
    return true;
}

bool TvekPictureEditor::Edit() {
    auto* P = dynamic_cast<TvekPictureView*>(FComponent);
    if (P == nullptr) return false;
    TvekPictureEditorForm Form(FDesigner);
    if (!DsgnAskPicture(Form, P->Picture())) return false;
    // Opened on the component itself, the dialog changes this one picture, where the property
    // editor changes the whole selection. The cache call must stay after SetPicture, or the old
    // bitmap would be stored.
    P->SetPicture(Form.Picture());
    DsgnCachePicture(FDesigner, P);
    return true;
}

bool TvekFrameProperty::Edit() {
    auto* Frame = dynamic_cast<TvekFrame*>(GetObjectValue());
    if (Frame == nullptr) return false;
    TvekFrameEditorForm Form(FDesigner);
    // The form works on its own copy, so closing it without OK leaves the object's frame
    // untouched.
    Form.Frame()->Assign(Frame);
    Form.FormShow();
    if (Form.ShowModal() != mrOk) return false;
    // The setters copy the frame, so every object gets its own.
    SetObjectValue(Form.Frame());
    return true;
}

bool TvekMemoEditor::Edit() {
    return DsgnEditText(FDesigner, dynamic_cast<TvekCustomMemoView*>(FComponent), true);
}

bool TvekSysMemoEditor::Edit() {
    auto* Memo = dynamic_cast<TvekCustomMemoView*>(FComponent);
    if (Memo == nullptr) return false;
    TvekSysMemoEditorForm Form(FDesigner);
    // The form gets the text itself, not the memo, and it must have it before FormShow. The text
    // is written back as it stands, without the field handling of DsgnEditText.
    Form.FText = Memo->Text();
    Form.FormShow();
    if (Form.ShowModal() != mrOk) return false;
    Memo->SetText(Form.FText);
    return true;
}

bool TvekPageEditor::Edit() {
    auto* Page = dynamic_cast<TvekReportPage*>(FComponent);
    auto* Designer = dynamic_cast<TvekDesignerForm*>(FDesigner);
    // A subreport's page has no page dialog, so it is refused here along with components that are
    // no report page.
    if (Page == nullptr || Page->IsSubReport() || Designer == nullptr) return false;
    // The dialog shows the designer's page, the one double-clicked.
    TvekPageEditorForm Form(Designer);
    return Form.ShowModal() == mrOk;
}

bool TvekDataBandEditor::Edit() {
    auto* Band = dynamic_cast<TvekDataBand*>(FComponent);
    if (Band == nullptr) return false;
    TvekDataBandEditorForm Form(FDesigner);
    // The form is given the band itself, not a copy, and nothing is written back here: applying
    // the input on OK is the form's task.
    Form.FDataBand = Band;
    Form.FormShow();
    return Form.ShowModal() == mrOk;
}

bool TvekGroupHeaderEditor::Edit() {
    auto* Band = dynamic_cast<TvekGroupHeader*>(FComponent);
    if (Band == nullptr) return false;
    TvekGroupEditorForm Form(FDesigner);
    // The group header is set before FormShow so that the form can read it, and the form also
    // applies the changes.
    Form.FGroupHeader = Band;
    Form.FormShow();
    return Form.ShowModal() == mrOk;
}

bool TvekDialogControlEditor::Edit() {
    const TPropInfo* Prop = GetPropInfo(FComponent, QStringLiteral("OnClick"));
    // The property is found by name at run time, so controls without OnClick, or whose OnClick
    // holds no routine name, simply have nothing to edit.
    if (Prop == nullptr || !Prop->IsRoutineName()) return false;
    const QString Handler = Prop->GetStr(FComponent);
    bool Added = false;
    if (Handler.isEmpty()) {
        // The handler is looked up (or added) before the control is given its name, so that a script
        // that cannot take it leaves the control as it was.
        const QString Name = FComponent->Name() + QStringLiteral("OnClick");
        if (!vekOpenEventHandler(FDesigner, Name, vekEventTypeOf(Prop), false, Added)) {
            // A message appears only when the script could have been edited and the handler still
            // failed; where editing is refused or there is no designer form, the double-click does
            // nothing.
            if (CheckOp(drDontEditReportScript) && dynamic_cast<TvekDesignerForm*>(FDesigner) != nullptr)
                vekErrorMsg(vekResources().Get(QStringLiteral("dsCantFindProc")));
            return false;
        }
        Prop->SetStr(FComponent, Name);
        return true;
    }
    vekOpenEventHandler(FDesigner, Handler, vekEventTypeOf(Prop), true, Added);
    // With a handler already named, the control stays the same, so an edit is reported only if the
    // script lacked the routine and it had to be added.
    return Added;
}

bool TvekSubreportEditor::Edit() {
    auto* S = dynamic_cast<TvekSubreport*>(FComponent);
    // Editing a subreport means going to its page. Nothing in the report changes, hence the false
    // result.
    if (S != nullptr && S->Page() != nullptr && FDesigner != nullptr) FDesigner->SetPage(S->Page());
    return false;
}

void TvekSubreportEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    TvekComponentEditor::GetMenuItems(OnClickEvent);
    vekAddPropItem(this, QStringLiteral("srParent"), 0, FComponent, QStringLiteral("PrintOnParent"));
}

bool TvekSubreportEditor::Execute(int Tag, bool Checked) {
    // Unlike the band and view editors, this one changes the component it was made for and does
    // not consult the selection.
    if (FComponent == nullptr || FComponent->Restrictions().Contains(rfDontModify)) return false;
    if (Tag == 0) SetOrdProp(FComponent, QStringLiteral("PrintOnParent"), Checked ? 1 : 0);
    return true;
}

// --- registration --------------------------------------------------------------------------------------

void vekRegisterDesignerEditors() {
    // A static initialised by a lambda runs its body on the first call only, so calling this
    // function again registers nothing twice. The language also makes the first run safe against
    // concurrent calls.
    static const bool Registered = [] {
        TvekPropertyEditorCollection* P = vekPropertyEditors();
        const TTypeInfo* Dbl = TypeInfoDouble();
        const TTypeInfo* Str = TypeInfoString();
        const TClass Comp = TvekComponent::StaticClass();
        const TClass Page = TvekReportPage::StaticClass();
        const auto X = vekPropertyEditorClassOf<TvekLocSizeXProperty>();
        const auto Y = vekPropertyEditorClassOf<TvekLocSizeYProperty>();
        const auto PX = vekPropertyEditorClassOf<TvekPaperXProperty>();
        const auto PY = vekPropertyEditorClassOf<TvekPaperYProperty>();
        // Horizontal measures take the X editor and vertical ones the Y editor, so that each axis
        // can use its own character size.
        P->Register(Dbl, Comp, QStringLiteral("Left"), X);
        P->Register(Dbl, Comp, QStringLiteral("Top"), Y);
        P->Register(Dbl, Comp, QStringLiteral("Width"), X);
        P->Register(Dbl, Comp, QStringLiteral("Height"), Y);
        // Page measures need the paper editors because they are stored in millimetres: through the
        // object editor a width of 210 would be read as pixels and show as "5.56" centimetres.
        P->Register(Dbl, Page, QStringLiteral("PaperWidth"), PX);
        P->Register(Dbl, Page, QStringLiteral("PaperHeight"), PY);
        P->Register(Dbl, Page, QStringLiteral("LeftMargin"), PX);
        P->Register(Dbl, Page, QStringLiteral("RightMargin"), PX);
        P->Register(Dbl, Page, QStringLiteral("TopMargin"), PY);
        P->Register(Dbl, Page, QStringLiteral("BottomMargin"), PY);
        P->Register(TypeInfoInteger(), Page, QStringLiteral("PaperSize"),
                    vekPropertyEditorClassOf<TvekPaperProperty>());
        P->RegisterEventEditor(vekPropertyEditorClassOf<TvekEventProperty>());
        // With a null class and an empty name the type alone selects the editor; the entries with
        // a class or name narrow this down to particular properties.
        P->Register(TypeInfoBoolean(), nullptr, QString(), vekPropertyEditorClassOf<TvekBooleanProperty>());
        P->Register(ClassTypeInfo(TvekFrame::StaticClass()), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekFrameProperty>());
        P->Register(ClassTypeInfo(TBitmap::StaticClass()), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekPictureProperty>());
        P->Register(ClassTypeInfo(TvekDataSet::StaticClass()), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekDataSetProperty>());
        P->Register(Str, TvekView::StaticClass(), QStringLiteral("DataField"),
                    vekPropertyEditorClassOf<TvekDataFieldProperty>());
        P->Register(ClassTypeInfo(TStrings::StaticClass()), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekStringsProperty>());
        P->Register(ClassTypeInfo(TvekWideStrings::StaticClass()), TvekCustomMemoView::StaticClass(),
                    QStringLiteral("Memo"), vekPropertyEditorClassOf<TvekMemoProperty>());
        P->Register(VekEnumTypeInfo(static_cast<TBrushKind*>(nullptr)), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekBrushProperty>());
        P->Register(VekEnumTypeInfo(static_cast<TvekFrameStyle*>(nullptr)), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekFrameStyleProperty>());
        // The same format editor is registered for the two memo classes separately.
        const auto Fmt = vekPropertyEditorClassOf<TvekDisplayFormatProperty>();
        P->Register(ClassTypeInfo(TvekFormat::StaticClass()), TvekMemoView::StaticClass(),
                    QStringLiteral("DisplayFormat"), Fmt);
        P->Register(ClassTypeInfo(TvekFormat::StaticClass()), TvekDMPMemoView::StaticClass(),
                    QStringLiteral("DisplayFormat"), Fmt);
        P->Register(ClassTypeInfo(TvekHighlight::StaticClass()), TvekCustomMemoView::StaticClass(),
                    QStringLiteral("Highlight"), vekPropertyEditorClassOf<TvekHighlightProperty>());
        P->Register(Str, TvekMemoView::StaticClass(), QStringLiteral("Style"),
                    vekPropertyEditorClassOf<TvekStyleProperty>());
        P->Register(Dbl, TvekDataBand::StaticClass(), QStringLiteral("ColumnWidth"), X);
        P->Register(Dbl, TvekDataBand::StaticClass(), QStringLiteral("ColumnGap"), X);
        P->Register(Str, TvekPrintOptions::StaticClass(), QStringLiteral("Printer"),
                    vekPropertyEditorClassOf<TvekPrinterProperty>());
        P->Register(TypeInfoInteger(), TvekPrintOptions::StaticClass(), QStringLiteral("PrintOnSheet"),
                    vekPropertyEditorClassOf<TvekPaperProperty>());
        // These three lengths are tied to a name without a class, so they apply wherever a
        // floating-point property is so called.
        P->Register(Dbl, nullptr, QStringLiteral("NextCrossGap"), X);
        P->Register(Dbl, nullptr, QStringLiteral("AddWidth"), X);
        P->Register(Dbl, nullptr, QStringLiteral("AddHeight"), Y);

        // The names form one string separated by semicolons. Where the literal is broken over
        // lines the pieces are joined without a separator, so each piece except the last must end
        // with a semicolon.
        vekHideProperties(
            TvekReport::StaticClass(),
            QStringLiteral("DefaultLanguage;IniFile;Name;Preview;ScriptLanguage;ScriptText;Tag;Variables;"
                           "DataSetName;DotMatrixReport;OldStyleProgress;ShowProgress;StoreInDFM;"
                           "ParentReport"));
        vekHideProperties(
            TvekEngineOptions::StaticClass(),
            QStringLiteral("NewSilentMode;MaxMemSize;PrintIfEmpty;SilentMode;TempDir;UseFileCache"));
        vekHideProperties(
            TvekPreviewOptions::StaticClass(),
            QStringLiteral("AllowEdit;Buttons;DoubleBuffered;Maximized;MDIChild;Modal;ShowCaptions;"
                           "Zoom;ZoomMode"));
        vekHideProperties(TvekReportOptions::StaticClass(),
                          QStringLiteral("CreateDate;LastChange;Compressed;Password"));
        vekHideProperties(
            Page,
            QStringLiteral("Bin;BinOtherPages;ColumnWidth;ColumnPositions;DataSetName;HGuides;VGuides"));
        vekHideProperties(TvekDialogPage::StaticClass(), QStringLiteral("Font"));
        vekHideProperties(TvekDMPPage::StaticClass(), QStringLiteral("BackPicture;Color;Font;Frame"));
        vekHideProperties(TvekReportComponent::StaticClass(), QStringLiteral("GroupIndex"));
        vekHideProperties(TvekView::StaticClass(), QStringLiteral("DataSetName"));
        vekHideProperties(TvekBand::StaticClass(), QStringLiteral("Vertical"));
        vekHideProperties(TvekDataBand::StaticClass(), QStringLiteral("DataSetName"));
        vekHideProperties(TvekGroupHeader::StaticClass(), QStringLiteral("DrillName"));
        vekHideProperties(TvekFont::StaticClass(), QStringLiteral("Height;Pitch"));
        vekHideProperties(TvekHighlight::StaticClass(), QStringLiteral("Active"));
        vekHideProperties(TvekPictureView::StaticClass(), QStringLiteral("ImageIndex"));
        vekHideProperties(TvekSubreport::StaticClass(), QStringLiteral("Page"));
        vekHideProperties(TvekDataPage::StaticClass(), QStringLiteral("Left;Tag;Top;Visible"));
        vekHideProperties(TvekCustomMemoView::StaticClass(), QStringLiteral("FirstParaBreak;LastParaBreak"));

        TvekComponentEditorCollection* E = vekComponentEditors();
        // A component class is paired with its editor here. Classes may share one: both memo kinds
        // use TvekMemoEditor and both line kinds use TvekLineEditor, which is why those editors
        // cast to the common base classes when they make changes.
        E->Register(Page, vekComponentEditorClassOf<TvekPageEditor>());
        E->Register(TvekView::StaticClass(), vekComponentEditorClassOf<TvekViewEditor>());
        E->Register(TvekMemoView::StaticClass(), vekComponentEditorClassOf<TvekMemoEditor>());
        E->Register(TvekSysMemoView::StaticClass(), vekComponentEditorClassOf<TvekSysMemoEditor>());
        E->Register(TvekDMPMemoView::StaticClass(), vekComponentEditorClassOf<TvekMemoEditor>());
        E->Register(TvekLineView::StaticClass(), vekComponentEditorClassOf<TvekLineEditor>());
        E->Register(TvekDMPLineView::StaticClass(), vekComponentEditorClassOf<TvekLineEditor>());
        E->Register(TvekPictureView::StaticClass(), vekComponentEditorClassOf<TvekPictureEditor>());
        E->Register(TvekBand::StaticClass(), vekComponentEditorClassOf<TvekBandEditor>());
        E->Register(TvekDataBand::StaticClass(), vekComponentEditorClassOf<TvekDataBandEditor>());
        E->Register(TvekHeader::StaticClass(), vekComponentEditorClassOf<TvekHeaderEditor>());
        E->Register(TvekPageHeader::StaticClass(), vekComponentEditorClassOf<TvekPageHeaderEditor>());
        E->Register(TvekPageFooter::StaticClass(), vekComponentEditorClassOf<TvekPageFooterEditor>());
        E->Register(TvekGroupHeader::StaticClass(), vekComponentEditorClassOf<TvekGroupHeaderEditor>());
        E->Register(TvekColumnHeader::StaticClass(), vekComponentEditorClassOf<TvekColumnHeaderEditor>());
        E->Register(TvekColumnFooter::StaticClass(), vekComponentEditorClassOf<TvekColumnFooterEditor>());
        E->Register(TvekOverlay::StaticClass(), vekComponentEditorClassOf<TvekOverlayEditor>());
        E->Register(TvekDialogControl::StaticClass(), vekComponentEditorClassOf<TvekDialogControlEditor>());
        E->Register(TvekSubreport::StaticClass(), vekComponentEditorClassOf<TvekSubreportEditor>());

        TvekObjectCollection* O = vekObjects();
        O->RegisterObject1(TvekMemoView::StaticClass(), nullptr, QString(), QString(), 0, 102,
                           {ctData, ctReport});
        O->RegisterObject1(TvekPictureView::StaticClass(), nullptr, QString(), QString(), 0, 103, {});
        O->RegisterObject1(TvekSubreport::StaticClass(), nullptr, QString(), QString(), 0, 104,
                           {ctReport, ctDMP});
        O->RegisterObject1(TvekSysMemoView::StaticClass(), nullptr, QString(), QString(), 0, 132, {});
        // The categories are registered before the objects that name them; the lines and shapes
        // below refer to "Draw".
        O->RegisterCategory(QStringLiteral("Draw"), nullptr, QStringLiteral("obCatDraw"), 106);
        O->RegisterCategory(QStringLiteral("Other"), nullptr, QStringLiteral("obCatOther"), 179);
        const QString Draw = QStringLiteral("Draw");
        const TClass Line = TvekLineView::StaticClass();
        O->RegisterObject1(Line, nullptr, QString(), Draw, 0, 105, {ctData, ctReport});
        // One class fills several entries, told apart by the number after the category: 0 is the
        // plain line above, 1 to 4 are the diagonal ones, which share a caption key but differ in
        // their last number.
        O->RegisterObject1(Line, nullptr, QStringLiteral("obDiagLine"), Draw, 1, 107, {});
        O->RegisterObject1(Line, nullptr, QStringLiteral("obDiagLine"), Draw, 2, 150, {});
        O->RegisterObject1(Line, nullptr, QStringLiteral("obDiagLine"), Draw, 3, 151, {});
        O->RegisterObject1(Line, nullptr, QStringLiteral("obDiagLine"), Draw, 4, 152, {});
        const TClass Shape = TvekShapeView::StaticClass();
        // The shapes repeat the pattern: a single class with the variants 0 to 4, each with its
        // own caption key.
        O->RegisterObject1(Shape, nullptr, QStringLiteral("obRect"), Draw, 0, 108, {});
        O->RegisterObject1(Shape, nullptr, QStringLiteral("obRoundRect"), Draw, 1, 109, {});
        O->RegisterObject1(Shape, nullptr, QStringLiteral("obEllipse"), Draw, 2, 110, {});
        O->RegisterObject1(Shape, nullptr, QStringLiteral("obTrian"), Draw, 3, 111, {});
        O->RegisterObject1(Shape, nullptr, QStringLiteral("obDiamond"), Draw, 4, 131, {});
        return true;
    }();
    // The variable exists for the sake of its initialiser and is not read elsewhere; this keeps
    // compilers from warning about it.
    Q_UNUSED(Registered);
}

} // namespace vekora
