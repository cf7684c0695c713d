/*
 * Holds the designer's registries (palette objects, component editors, property editors, export
 * filters) and builds the rows of the property inspector from them. The registries are shared by
 * the whole program and created on first use; the order of their entries matters, because lookups
 * settle several matches by it. For a selection, vekCreatePropertyList makes one TvekPropertyList
 * per object, which asks the property editor registry for an editor for each listed property and
 * falls back to a default by type kind. The lists are then cut down to the rows they have in
 * common and joined into one. After that an editor reads its value from the first object and
 * writes it to all of them.
 */
#include "core/designer/vekDsgnIntf.h"

#include "core/data/vekDataSets.h"
#include "core/objects/vekDialogComponent.h"
#include "core/objects/vekViews.h"
#include "core/platform/AlphaColors.h"
#include "core/platform/Cursors.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "rtl/Conversions.h"
#include "rtl/DateUtils.h"
#include "rtl/Dialogs.h"
#include <QtWidgets/QMenu>
#include <cmath>

namespace vekora {

namespace {

// The key coming back as the text is taken as a missing resource, and the English message stands
// in for it.
QString DsgnInvPropText() {
    const QString Key = QStringLiteral("prInvProp");
    const QString Text = vekResources().Get(Key);
    return Text == Key ? QStringLiteral("Invalid property value") : Text;
}

// The noreturn mark lets callers use this as the last branch of a choice:
// TvekCharProperty::SetValue leaves Code unset on that path.
[[noreturn]] void DsgnInvProp() {
    throw Exception(DsgnInvPropText());
}

// Folds only A to Z, so the result does not depend on the locale; letters such as "Ä" and "ä" stay
// different.
bool DsgnSameTextAscii(const QString& A, const QString& B) {
    if (A.size() != B.size()) return false;
    for (qsizetype I = 0; I < A.size(); ++I) {
        char16_t X = A.at(I).unicode(), Y = B.at(I).unicode();
        if (X >= u'A' && X <= u'Z') X = char16_t(X + 32);
        if (Y >= u'A' && Y <= u'Z') Y = char16_t(Y + 32);
        if (X != Y) return false;
    }
    return true;
}

// The dialog controls live in a module that comes later; they are found by the name of their base.
bool DsgnInheritsFromName(TClass AClass, const char* Name) {
    // The walk starts with the class itself, so a class of exactly that name counts too.
    for (TClass C = AClass; C != nullptr; C = C->ClassParent())
        if (C->ClassName() == QLatin1String(Name)) return true;
    return false;
}

// The index is the stored value, so "mrCancel" is 2 and "mrYesToAll" is 14.
// TvekModalResultProperty has the bounds 14 and 15 written out, which must follow a change of this
// table.
const char* const DsgnModalResultNames[15] = {
    "mrNone",  "mrOk",   "mrCancel",   "mrAbort",    "mrRetry", "mrIgnore",  "mrYes",     "mrNo",
    "mrClose", "mrHelp", "mrTryAgain", "mrContinue", "mrAll",   "mrNoToAll", "mrYesToAll"};

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double DsgnRound(double Value) {
    return std::nearbyint(Value);
}

} // namespace

// --- report objects of the tool palette ----------------------------------------------------------------

void TvekObjectCollection::RegisterObject1(TvekComponentClass ClassRef, TBitmap* ButtonBmp,
                                           const QString& ButtonHint, const QString& CategoryName, int Flags,
                                           int ImageIndex, TvekObjectCategories Category) {
    // Items hold 16 bits of flags. The duplicate test below has to compare the cut value, or flags
    // with higher bits would never equal the stored ones and the class would be listed again.
    const quint16 Flags16 = quint16(Flags);
    for (int I = 0; I < Count(); ++I) {
        const TvekObjectItem* Item = GetObjectItem(I);
        // Class and flags together identify an entry: the same class may appear again with other
        // flags, while a repeat with another bitmap or hint is dropped. Category entries have no
        // class and are not checked for repeats.
        if (Item->ClassRef != nullptr && Item->ClassRef == ClassRef && Item->Flags == Flags16) return;
    }
    if (ClassRef != nullptr) RegisterClass(ClassRef);
    auto* Item = static_cast<TvekObjectItem*>(Add());
    Item->ClassRef = ClassRef;
    Item->ButtonBmp = ButtonBmp;
    Item->ButtonImageIndex = ImageIndex;
    Item->ButtonHint = ButtonHint;
    Item->CategoryName = CategoryName;
    Item->Flags = Flags16;
    Item->Category = Category;
    // The category is worked out from the ancestors only when the caller gave none; entries
    // without a class keep an empty one.
    if (ClassRef != nullptr && Category.IsEmpty()) {
        // Datasets descend from dialog components, so they are tested first.
        if (ClassRef->InheritsFrom(TvekDataSet::StaticClass()) ||
            ClassRef->InheritsFrom(TvekCustomDatabase::StaticClass()))
            Item->Category = {ctData};
        else if (ClassRef->InheritsFrom(TvekDialogComponent::StaticClass()) ||
                 DsgnInheritsFromName(ClassRef, "TvekDialogControl"))
            Item->Category = {ctDialog};
        else
            Item->Category = {ctReport};
    }
}

void TvekObjectCollection::RegisterObject(TvekComponentClass ClassRef, TBitmap* ButtonBmp,
                                          const QString& CategoryName) {
    RegisterObject1(ClassRef, ButtonBmp, QString(), CategoryName, 0, -1, {});
}

void TvekObjectCollection::RegisterCategory(const QString& CategoryName, TBitmap* ButtonBmp,
                                            const QString& ButtonHint, int ImageIndex) {
    RegisterObject1(nullptr, ButtonBmp, ButtonHint, CategoryName, 0, ImageIndex, {});
}

void TvekObjectCollection::Unregister(TvekComponentClass ClassRef) {
    // Deleting an item takes it out of the collection, so the loop runs from the back to keep the
    // remaining indexes valid.
    for (int I = Count() - 1; I >= 0; --I)
        if (GetObjectItem(I)->ClassRef == ClassRef) delete GetObjectItem(I);
}

// --- component editors ---------------------------------------------------------------------------------

void TvekComponentEditorCollection::Register(TvekComponentClass ComponentClass,
                                             TvekComponentEditorClass ComponentEditor) {
    // Repeats are accepted; GetComponentEditor decides between entries by their order.
    auto* Item = static_cast<TvekComponentEditorItem*>(Add());
    Item->ComponentClass = ComponentClass;
    Item->ComponentEditor = ComponentEditor;
}

void TvekComponentEditorCollection::UnRegister(TvekComponentEditorClass ComponentEditor) {
    for (int I = Count() - 1; I >= 0; --I)
        if (GetComponentEditorItem(I)->ComponentEditor == ComponentEditor) delete GetComponentEditorItem(I);
}

// Picks the editor class by registration order. An entry for the component's own class wins at
// once, and the first such entry counts. Otherwise the last entry for an ancestor wins: with C
// derived from B and B from A, entries for B and then A give a C object the editor of A. The
// result is null for a null component or when no entry fits.
TvekComponentEditor* TvekComponentEditorCollection::GetComponentEditor(TvekComponent* Component,
                                                                       TvekCustomDesigner* Designer,
                                                                       QMenu* Menu) {
    if (Component == nullptr) return nullptr;
    const TClass Own = Component->ClassType();
    TvekComponentEditorClass Found = nullptr;
    for (int I = 0; I < Count(); ++I) {
        const TvekComponentEditorItem* Item = GetComponentEditorItem(I);
        if (Item->ComponentClass == nullptr || Item->ComponentEditor == nullptr) continue;
        if (Item->ComponentClass == Own) {
            Found = Item->ComponentEditor;
            break;
        }
        // Not the nearest ancestor: the one registered last.
        if (Own->InheritsFrom(Item->ComponentClass)) Found = Item->ComponentEditor;
    }
    return Found != nullptr ? Found->Create(Component, Designer, Menu) : nullptr;
}

TvekComponentEditor::TvekComponentEditor(TvekComponent* Component, TvekCustomDesigner* Designer, QMenu* Menu)
    : FComponent(Component), FDesigner(Designer), FMenu(Menu) {}

// Has to run before AddItem, because AddItem connects the handler FOnClick holds at that moment;
// items added earlier would run no command when clicked. The separator sets the editor's items off
// from what the menu already shows.
void TvekComponentEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    if (FMenu != nullptr) {
        auto* Item = new TvekMenuItem(FMenu);
        Item->setText(QStringLiteral("-"));
        Item->setSeparator(true);
        FMenu->addAction(Item);
    }
    FOnClick = OnClickEvent;
}

bool TvekComponentEditor::Execute(int Tag, bool Checked) {
    Q_UNUSED(Tag);
    Q_UNUSED(Checked);
    return false;
}

TvekMenuItem* TvekComponentEditor::AddItem(const QString& Caption, int Tag, bool Checked) {
    auto* Item = new TvekMenuItem(FMenu);
    Item->setText(Caption);
    Item->SetTag(Tag);
    // Only an item that starts out checked is checkable, so an unchecked command appears as a
    // plain menu entry.
    Item->setCheckable(Checked);
    Item->setChecked(Checked);
    // The lambda keeps its own copy of the handler, so a click does not depend on this editor
    // still being there. The item is also the context of the connection, which therefore ends with
    // it.
    const TNotifyEvent Handler = FOnClick;
    if (Handler) {
        QObject::connect(Item, &QAction::triggered, Item, [Item, Handler](bool Now) {
            // A click does not switch the item: it shows the state of the object, which the command
            // switches (from the state shown). Qt has already switched a checkable action: undone.
            if (Item->isCheckable()) Item->setChecked(!Now);
            // An exception never leaves a Qt signal.
            try {
                Handler(Item);
            } catch (const std::exception& E) {
                vekErrorMsg(QString::fromUtf8(E.what()));
            }
        });
    }
    if (FMenu != nullptr) FMenu->addAction(Item);
    return Item;
}

// --- property editors registry -------------------------------------------------------------------------

void TvekPropertyEditorCollection::Register(const TTypeInfo* PropertyType, TClass ComponentClass,
                                            const QString& PropertyName,
                                            TvekPropertyEditorClass EditorClass) {
    // The filled fields decide how GetPropertyEditor matches the entry: class with property name,
    // type with property name, or type alone. A null EditorClass is a valid entry and hides the
    // property.
    auto* Item = static_cast<TvekPropertyEditorItem*>(Add());
    Item->PropertyType = PropertyType;
    Item->ComponentClass = ComponentClass;
    Item->PropertyName = PropertyName;
    Item->EditorClass = EditorClass;
}

// The entry has neither type nor class, so the general search passes over it and it is reached
// only through FEventEditorItem. A later call moves that index to the new entry.
void TvekPropertyEditorCollection::RegisterEventEditor(TvekPropertyEditorClass EditorClass) {
    Register(nullptr, nullptr, QString(), EditorClass);
    FEventEditorItem = Count() - 1;
}

void TvekPropertyEditorCollection::UnRegister(TvekPropertyEditorClass EditorClass) {
    // Deletions shift the indexes, so the event entry is remembered by pointer and its index read
    // again at the end: an entry at 5 with two removed before it ends at 3. If the entry itself
    // goes, the index becomes -1.
    const TvekPropertyEditorItem* EventItem = FEventEditorItem >= 0 && FEventEditorItem < Count()
                                                  ? GetPropertyEditorItem(FEventEditorItem)
                                                  : nullptr;
    for (int I = Count() - 1; I >= 0; --I) {
        TvekPropertyEditorItem* Item = GetPropertyEditorItem(I);
        if (Item->EditorClass != EditorClass) continue;
        if (Item == EventItem) EventItem = nullptr;
        delete Item;
    }
    FEventEditorItem = EventItem != nullptr ? EventItem->Index() : -1;
}

// Gives the index of the entry to use, or -1 for the caller's default. Going from the newest entry
// to the oldest, the first match by class and property name, or by type and property name, wins at
// once. A match by type alone is only remembered, so it counts when nothing more specific exists.
int TvekPropertyEditorCollection::GetPropertyEditor(const TTypeInfo* PropertyType, TPersistent* Component,
                                                    const QString& PropertyName) const {
    if (PropertyType != nullptr) {
        const QString N = PropertyType->Name.toLower();
        // Event types are recognised by name and settled before the entries are searched, so
        // entries for a class or property name have no say on them. "TvekNotifyEvent" has 15
        // characters with "event" at 10, which is 15 - 5, and passes.
        if (N.startsWith(QLatin1String("tvek")) && N.indexOf(QLatin1String("event")) == N.size() - 5)
            return FEventEditorItem;
    }
    int Result = -1;
    for (int I = Count() - 1; I >= 0; --I) {
        const TvekPropertyEditorItem* Item = GetPropertyEditorItem(I);
        if (Item->ComponentClass == nullptr) {
            // Types are compared by pointer, so an alias such as TAlphaColor does not match
            // entries for the plain integer type.
            if (Item->PropertyType == nullptr || Item->PropertyType != PropertyType) continue;
            if (Item->PropertyName.isEmpty())
                Result = I; // type-only entries: the oldest wins
            else if (DsgnSameTextAscii(Item->PropertyName, PropertyName))
                return I;
        } else if (Component != nullptr && Component->InheritsFrom(Item->ComponentClass) &&
                   DsgnSameTextAscii(Item->PropertyName, PropertyName))
            return I;
    }
    return Result;
}

// An event stored as a routine name whose type lacks the "Tvek" prefix is reported as
// TvekNotifyEvent. GetPropertyEditor then recognises it by name and picks the event editor.
const TTypeInfo* vekEventTypeOf(const TPropInfo* Prop) {
    const TTypeInfo* Type = Prop->PropType();
    if (Type->Kind == tkMethod && Prop->IsRoutineName() && !Type->Name.startsWith(QLatin1String("Tvek")))
        return MethodTypeInfo(QStringLiteral("TvekNotifyEvent"));
    return Type;
}

// --- export filters ------------------------------------------------------------------------------------

void TvekExportFilterCollection::Register(TvekCustomExportFilter* Filter) {
    // Null and a filter already listed are ignored, so registering twice gives one entry.
    if (Filter == nullptr) return;
    for (int I = 0; I < Count(); ++I)
        if (GetExportFilterItem(I)->Filter == Filter) return;
    static_cast<TvekExportFilterItem*>(Add())->Filter = Filter;
}

void TvekExportFilterCollection::Unregister(TvekCustomExportFilter* Filter) {
    for (int I = Count() - 1; I >= 0; --I)
        if (GetExportFilterItem(I)->Filter == Filter) delete GetExportFilterItem(I);
}

// --- the registries ------------------------------------------------------------------------------------

TvekObjectCollection* vekObjects() {
    // A static local is built on the first call, so registrations made while other static objects
    // are being constructed find the registry ready. The other registries work the same way.
    static const std::unique_ptr<TvekObjectCollection> Registry = std::make_unique<TvekObjectCollection>();
    return Registry.get();
}

TvekComponentEditorCollection* vekComponentEditors() {
    static const std::unique_ptr<TvekComponentEditorCollection> Registry =
        std::make_unique<TvekComponentEditorCollection>();
    return Registry.get();
}

TvekPropertyEditorCollection* vekPropertyEditors() {
    static const std::unique_ptr<TvekPropertyEditorCollection> Registry = [] {
        // The entries go straight into R: calling vekPropertyEditors here would enter the
        // initialisation of the same static again. Since the oldest entry for a type alone wins, a
        // later one for the same type does not replace a built-in editor; one that also names a
        // property does.
        auto R = std::make_unique<TvekPropertyEditorCollection>();
        // The built-in editors come first, as if registered before any other module could.
        R->Register(AliasTypeInfo(QStringLiteral("TComponentName"), TypeInfoString()), nullptr,
                    QStringLiteral("Name"), vekPropertyEditorClassOf<TvekNameProperty>());
        R->Register(AliasTypeInfo(QStringLiteral("TAlphaColor"), TypeInfoInteger()), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekColorProperty>());
        // This entry has a class, so it is matched by class and property name and its type is not
        // looked at. It covers the classes derived from TvekFont as well.
        R->Register(TypeInfoString(), TvekFont::StaticClass(), QStringLiteral("Name"),
                    vekPropertyEditorClassOf<TvekFontNameProperty>());
        R->Register(AliasTypeInfo(QStringLiteral("TModalResult"), TypeInfoInteger()), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekModalResultProperty>());
        R->Register(AliasTypeInfo(QStringLiteral("TCursor"), TypeInfoInteger()), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekCursorProperty>());
        // Dates and times are aliases of the floating-point type; a property of the plain type
        // does not match them and keeps TvekFloatProperty.
        R->Register(AliasTypeInfo(QStringLiteral("TDateTime"), TypeInfoDouble()), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekDateTimeProperty>());
        R->Register(AliasTypeInfo(QStringLiteral("TDate"), TypeInfoDouble()), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekDateProperty>());
        R->Register(AliasTypeInfo(QStringLiteral("TTime"), TypeInfoDouble()), nullptr, QString(),
                    vekPropertyEditorClassOf<TvekTimeProperty>());
        return R;
    }();
    return Registry.get();
}

TvekExportFilterCollection* vekExportFilters() {
    static const std::unique_ptr<TvekExportFilterCollection> Registry =
        std::make_unique<TvekExportFilterCollection>();
    return Registry.get();
}

// Takes names separated by semicolons and registers each with a null editor class. CreateEditor
// then returns null and FillProperties drops the row, also for descendants of ComponentClass. A
// later entry for the same class and name is found first and shows the property again. With a null
// ComponentClass the entries would have neither class nor type and match nothing.
void vekHideProperties(TClass ComponentClass, const QString& PropertyNames) {
    TStringList Names;
    vekSetCommaText(PropertyNames, &Names, u';');
    for (int I = 0; I < Names.Count(); ++I)
        vekPropertyEditors()->Register(nullptr, ComponentClass, Names.Strings(I), nullptr);
}

// --- property editors ----------------------------------------------------------------------------------

long double vkStrToFloat(const QString& Text) {
    QString S = Text;
    // Comma and point both count as the decimal separator, so "1,5" and "1.5" give the same number
    // in every locale. Grouping is not supported: "1,234.5" ends up with two decimal separators.
    for (QChar& C : S)
        if (C == u',' || C == u'.') C = FormatSettings.DecimalSeparator;
    return StrToFloat(S.trimmed());
}

TvekPropertyEditor::TvekPropertyEditor(TvekCustomDesigner* Designer)
    : FDesigner(Designer), FValues(std::make_unique<TvekStringList>()) {}

TvekPropertyEditor::~TvekPropertyEditor() = default;

// The two lists run in parallel: FPropList[I] describes the property of FCompList[I]. Each object
// brings its own property info because the selected objects may be of different classes.
void TvekPropertyEditor::AddObject(TPersistent* Component, const TPropInfo* PropInfo) {
    FCompList.push_back(Component);
    FPropList.push_back(PropInfo);
}

TPersistent* TvekPropertyEditor::GetComponent() const {
    return FCompList.empty() ? nullptr : FCompList.front();
}

// Null when the first object is some other persistent object, such as a font listed as a
// sub-object.
TvekComponent* TvekPropertyEditor::GetvkComponent() const {
    TPersistent* C = GetComponent();
    return Is<TvekComponent>(C) ? static_cast<TvekComponent*>(C) : nullptr;
}

const TPropInfo* TvekPropertyEditor::GetPropInfo() const {
    return FPropList.empty() ? nullptr : FPropList.front();
}

// Guards the getters: an editor with no object, or with a null property info, raises an error here
// before the info is used.
TObject* TvekPropertyEditor::FirstObject() const {
    if (FCompList.empty() || FPropList.front() == nullptr)
        throw EPropertyError(QStringLiteral("The property editor edits no object"));
    return FCompList.front();
}

const TPropInfo* TvekPropertyEditor::RequiredPropInfo() const {
    // Called for its check alone.
    FirstObject();
    return FPropList.front();
}

// Like the other getters it reads the first object only; differing values in a multiple selection
// are not signalled.
double TvekPropertyEditor::GetFloatValue() const {
    TObject* Obj = FirstObject();
    return FPropList.front()->GetFloat(Obj);
}

qint64 TvekPropertyEditor::GetOrdValue() const {
    TObject* Obj = FirstObject();
    return FPropList.front()->GetOrd(Obj);
}

QString TvekPropertyEditor::GetStrValue() const {
    TObject* Obj = FirstObject();
    return FPropList.front()->GetStr(Obj);
}

TObject* TvekPropertyEditor::GetObjectValue() const {
    TObject* Obj = FirstObject();
    return FPropList.front()->GetObject(Obj);
}

// Like the other setters it writes to the selected objects in turn and passes over those whose
// property is read-only, without an error.
void TvekPropertyEditor::SetFloatValue(double Value) {
    for (size_t I = 0; I < FCompList.size(); ++I)
        if (!FPropList[I]->IsReadOnly()) FPropList[I]->SetFloat(FCompList[I], Value);
}

void TvekPropertyEditor::SetOrdValue(qint64 Value) {
    for (size_t I = 0; I < FCompList.size(); ++I)
        if (!FPropList[I]->IsReadOnly()) FPropList[I]->SetOrd(FCompList[I], Value);
}

void TvekPropertyEditor::SetStrValue(const QString& Value) {
    for (size_t I = 0; I < FCompList.size(); ++I)
        if (!FPropList[I]->IsReadOnly()) FPropList[I]->SetStr(FCompList[I], Value);
}

void TvekPropertyEditor::SetObjectValue(TObject* Value) {
    for (size_t I = 0; I < FCompList.size(); ++I)
        if (!FPropList[I]->IsReadOnly()) FPropList[I]->SetObject(FCompList[I], Value);
}

void TvekPropertyEditor::GetStrProc(const QString& S) {
    FValues->Add(S);
}

bool TvekPropertyEditor::Edit() {
    GetValues();
    if (FValues->Count() == 0) return false;
    // Steps to the next value in the list. After the last one it wraps around: with False and
    // True, "True" is at 1, the next index 2 is past the end and becomes 0. A value not in the
    // list gives -1 + 1 = 0, the first entry.
    int I = FValues->IndexOf(GetValue()) + 1;
    if (I >= FValues->Count()) I = 0;
    SetValue(FValues->Strings(I));
    return true;
}

QString TvekPropertyEditor::GetName() {
    const TPropInfo* P = GetPropInfo();
    return P != nullptr ? P->Name() : QString();
}

// Overrides call this first and then add their texts through GetStrProc. Sorting is set before
// anything is added, so the list takes the entries in the order the attributes ask for.
void TvekPropertyEditor::GetValues() {
    FValues->Clear();
    FValues->SetSorted(GetAttributes().Contains(paSortList));
}

void TvekPropertyEditor::OnDrawLBItem(const QString& ItemText, TCanvas* Canvas, const QRectF& ARect) {
    Canvas->Fill.Kind = bkSolid;
    Canvas->Fill.Color = TAlphaColor(0xFFFFFFFFu);
    Canvas->FillRect(ARect, 0, 0, AllCorners, 1);
    Canvas->Fill.Color = TAlphaColor(0xFF000000u);
    // The text starts one item height plus 4 from the left, which leaves a square for the swatch
    // TvekColorProperty draws there.
    const QRectF TextRect(QPointF(ARect.left() + FItemHeight + 4, ARect.top() + 1), ARect.bottomRight());
    Canvas->FillText(TextRect, ItemText, false, 1, {}, TTextAlign::Leading, TTextAlign::Leading);
}

void TvekPropertyEditor::OnDrawItem(TCanvas* Canvas, const QRectF& ARect) {
    // Sets no fill colour and paints no background, so the text appears in the colour the caller
    // left on the canvas.
    Canvas->Fill.Kind = bkSolid;
    const QRectF TextRect(QPointF(ARect.left() + FItemHeight - 2, ARect.top()), ARect.bottomRight());
    Canvas->FillText(TextRect, GetValue(), false, 1, {}, TTextAlign::Leading, TTextAlign::Leading);
}

// --- built-in editors ----------------------------------------------------------------------------------

QString TvekIntegerProperty::GetValue() {
    return QString::number(GetOrdValue());
}

void TvekIntegerProperty::SetValue(const QString& Value) {
    // The text is converted before SetOrdValue runs, so input that does not convert changes no
    // object.
    SetOrdValue(StrToInt(Value));
}

QString TvekFloatProperty::GetValue() {
    return FloatToStr(GetFloatValue());
}

void TvekFloatProperty::SetValue(const QString& Value) {
    SetFloatValue(double(vkStrToFloat(Value)));
}

QString TvekCharProperty::GetValue() {
    const qint64 Code = GetOrdValue();
    // Codes 33 to 255 show as the character and the rest as a number, so a blank reads "#32"
    // instead of looking empty.
    if (Code > 32 && Code <= 255) return QString(QChar(char16_t(Code)));
    return QStringLiteral("#%1").arg(Code);
}

void TvekCharProperty::SetValue(const QString& Value) {
    // Reverses GetValue: empty text gives 0, a single character its own code, and "#65" the code
    // 65. The length is tested first, so "#" alone is the character 35 and "5" is the character
    // 53, not the code 5. Longer text without "#" is refused.
    qint64 Code;
    if (Value.isEmpty())
        Code = 0;
    else if (Value.size() == 1)
        Code = Value.at(0).unicode();
    else if (Value.at(0) == u'#')
        Code = StrToInt(Value.mid(1, 255));
    else
        DsgnInvProp();
    SetOrdValue(Code);
}

QString TvekStringProperty::GetValue() {
    return GetStrValue();
}

void TvekStringProperty::SetValue(const QString& Value) {
    SetStrValue(Value);
}

QString TvekEnumProperty::GetValue() {
    // A failure to read or name the value, also with no object to edit, gives empty text so that
    // the row can still be shown.
    try {
        return GetEnumName(RequiredPropInfo()->PropType(), GetOrdValue());
    } catch (const std::exception&) {
        return QString();
    }
}

void TvekEnumProperty::GetValues() {
    TvekPropertyEditor::GetValues();
    // The range comes from the underlying type, so an alias of an enumeration lists the same
    // names.
    const TTypeInfo* T = RequiredPropInfo()->PropType()->Underlying();
    for (qint64 I = T->MinValue; I <= T->MaxValue; ++I) GetStrProc(GetEnumName(T, I));
}

void TvekEnumProperty::SetValue(const QString& Value) {
    const int Ordinal = GetEnumValue(RequiredPropInfo()->PropType(), Value);
    // A negative ordinal means the name is unknown; it is refused before any object is written.
    if (Ordinal < 0) DsgnInvProp();
    SetOrdValue(Ordinal);
}

QString TvekSetProperty::GetValue() {
    return SetToString(RequiredPropInfo()->PropType()->Underlying(), GetOrdValue(), true);
}

// Shows the element's name where other editors show the property's. The rows of one set share a
// single property, and DsgnSameRows relies on these names to tell them apart.
QString TvekSetElementProperty::GetName() {
    const TTypeInfo* SetType = RequiredPropInfo()->PropType()->Underlying();
    return SetType->CompType != nullptr ? GetEnumName(SetType->CompType, FElement) : QString();
}

QString TvekSetElementProperty::GetValue() {
    const quint64 Bits = quint64(GetOrdValue());
    // The set is read as a 64-bit mask: for the value 10 (binary 1010) elements 1 and 3 are True.
    // The range test comes first because shifting by 64 or more is undefined.
    return FElement >= 0 && FElement < 64 && (Bits & (quint64(1) << FElement)) != 0 ? QStringLiteral("True")
                                                                                    : QStringLiteral("False");
}

void TvekSetElementProperty::GetValues() {
    TvekPropertyEditor::GetValues();
    GetStrProc(QStringLiteral("False"));
    GetStrProc(QStringLiteral("True"));
}

void TvekSetElementProperty::SetValue(const QString& Value) {
    if (FElement < 0 || FElement >= 64) DsgnInvProp();
    // Raises the error for an editor without objects; the loop below would otherwise end without
    // doing anything.
    RequiredPropInfo();
    const bool On = DsgnSameTextAscii(Value, QStringLiteral("True"));
    if (!On && !DsgnSameTextAscii(Value, QStringLiteral("False"))) DsgnInvProp();
    // Each selected object's own set gains or loses the element: writing the first object's whole
    // set to the others would drop their other elements.
    const quint64 Bit = quint64(1) << FElement;
    for (size_t I = 0; I < FCompList.size(); ++I) {
        if (FPropList[I]->IsReadOnly()) continue;
        // Example for switching on element 1, whose bit is 2: an object holding 4 gets 6 and one
        // holding 1 gets 3.
        const quint64 Bits = quint64(FPropList[I]->GetOrd(FCompList[I]));
        FPropList[I]->SetOrd(FCompList[I], qint64(On ? Bits | Bit : Bits & ~Bit));
    }
}

QString TvekClassProperty::GetValue() {
    return u'(' + RequiredPropInfo()->TypeName() + u')';
}

QString TvekComponentProperty::GetValue() {
    TObject* Obj = GetObjectValue();
    return Is<TComponent>(Obj) ? static_cast<TComponent*>(Obj)->Name() : QString();
}

void TvekComponentProperty::GetValues() {
    TvekPropertyEditor::GetValues();
    TvekComponent* Edited = GetvkComponent();
    if (Edited == nullptr) return;
    // A report component picks among the objects of its page; other objects among their own.
    TvekComponent* Root = Is<TvekReportComponent>(Edited) ? Edited->Page() : Edited;
    if (Root == nullptr) return;
    const TClass Wanted = RequiredPropInfo()->PropType()->Underlying()->ClassType;
    const TvekComponent::TObjectList Candidates = Root->AllObjects();
    // The edited object is left out so that it is not offered as its own reference, and a property
    // with a known class lists only objects of that class.
    for (TvekComponent* C : Candidates)
        if (C != Edited && (Wanted == nullptr || C->InheritsFrom(Wanted))) GetStrProc(C->Name());
}

void TvekComponentProperty::SetValue(const QString& Value) {
    // Empty text clears the reference.
    if (Value.isEmpty()) {
        SetObjectValue(nullptr);
        return;
    }
    TvekComponent* Edited = GetvkComponent();
    // The name is looked up from the report, not from the page as in GetValues, so a name missing
    // from the list can still be accepted. An object that is not a report component has no report
    // here and takes only the empty text.
    TvekComponent* Report = Edited != nullptr ? Edited->Report() : nullptr;
    TvekComponent* Found = Report != nullptr ? Report->FindObject(Value) : nullptr;
    const TClass Wanted = RequiredPropInfo()->PropType()->Underlying()->ClassType;
    if (Found == nullptr || (Wanted != nullptr && !Found->InheritsFrom(Wanted))) DsgnInvProp();
    SetObjectValue(Found);
}

QString TvekColorProperty::GetValue() {
    return AlphaColorToString(TAlphaColor(GetOrdValue()));
}

void TvekColorProperty::GetValues() {
    TvekPropertyEditor::GetValues();
    GetAlphaColorValues([this](const QString& S) { GetStrProc(S); });
}

void TvekColorProperty::SetValue(const QString& Value) {
    SetOrdValue(StringToAlphaColor(Value));
}

void TvekColorProperty::OnDrawLBItem(const QString& ItemText, TCanvas* Canvas, const QRectF& ARect) {
    TvekPropertyEditor::OnDrawLBItem(ItemText, Canvas, ARect);
    const double L = ARect.left(), T = ARect.top(), B = ARect.bottom();
    // The swatch is nearly square, its width taken from the row height: a row from (0, 0) with
    // bottom 20 gives 2.5 to 17.5 across and 2.5 to 18.5 down. The halves put the frame line on
    // pixel centres, so it is drawn sharp.
    const QRectF Swatch(QPointF(DsgnRound(L + 2) + 0.5, DsgnRound(T + 2) + 0.5),
                        QPointF(DsgnRound(L + B - T - 2) - 0.5, DsgnRound(B - 2) + 0.5));
    TAlphaColor Color = 0;
    // The list shows the names without the "cla" prefix, which the lookup needs.
    IdentToAlphaColor(QStringLiteral("cla") + ItemText, Color);
    Canvas->Fill.Kind = bkSolid;
    Canvas->Fill.Color = Color;
    Canvas->FillRect(Swatch, 0, 0, AllCorners, 1);
    Canvas->Stroke.Kind = bkSolid;
    Canvas->Stroke.Color = TAlphaColor(0xFF696969u);
    Canvas->DrawRect(Swatch, 0, 0, AllCorners, 1);
}

void TvekColorProperty::OnDrawItem(TCanvas* Canvas, const QRectF& ARect) {
    TvekPropertyEditor::OnDrawItem(Canvas, ARect);
    const double L = ARect.left(), T = ARect.top(), B = ARect.bottom();
    // Sits closer to the corner than the swatch in the list: with the same row it runs from 0.5 to
    // 14.5 across and from 1.5 to 15.5 down.
    const QRectF Swatch(QPointF(DsgnRound(L) + 0.5, DsgnRound(T) + 1.5),
                        QPointF(DsgnRound(L + B - T - 5) - 0.5, DsgnRound(B - 5) + 0.5));
    Canvas->Fill.Kind = bkSolid;
    // Alpha is forced to full so that a translucent colour is visible too: 0x80FF0000 is painted
    // as 0xFFFF0000. The stored value is not changed.
    Canvas->Fill.Color = TAlphaColor(quint32(GetOrdValue()) | 0xFF000000u);
    Canvas->FillRect(Swatch, 0, 0, AllCorners, 1);
    Canvas->Stroke.Kind = bkSolid;
    Canvas->Stroke.Color = TAlphaColor(0xFF696969u);
    Canvas->DrawRect(Swatch, 0, 0, AllCorners, 1);
}

void TvekFontNameProperty::GetValues() {
    // The font families are read once per editor.
    if (FValues->Count() == 0) FillFontsList(FValues.get());
}

QString TvekModalResultProperty::GetValue() {
    const qint64 Value = GetOrdValue();
    // Values outside the table are shown as numbers, which SetValue reads back.
    if (Value >= 0 && Value <= 14) return QString::fromLatin1(DsgnModalResultNames[Value]);
    return QString::number(Value);
}

void TvekModalResultProperty::GetValues() {
    TvekPropertyEditor::GetValues();
    for (const char* Name : DsgnModalResultNames) GetStrProc(QString::fromLatin1(Name));
}

void TvekModalResultProperty::SetValue(const QString& Value) {
    // Empty text becomes "0", matches no name and so ends in the integer conversion as 0, which is
    // mrNone. "mrYes" gives 6 through the table, and "20" is stored as the number 20.
    const QString Text = Value.isEmpty() ? QStringLiteral("0") : Value;
    for (int I = 0; I < 15; ++I)
        if (DsgnSameTextAscii(Text, QString::fromLatin1(DsgnModalResultNames[I]))) {
            SetOrdValue(I);
            return;
        }
    TvekIntegerProperty::SetValue(Text);
}

QString TvekCursorProperty::GetValue() {
    return CursorToString(TCursor(GetOrdValue()));
}

void TvekCursorProperty::GetValues() {
    TvekPropertyEditor::GetValues();
    GetCursorValues([this](const QString& S) { GetStrProc(S); });
}

void TvekCursorProperty::SetValue(const QString& Value) {
    TCursor Cursor;
    // Text that is not a known cursor name is read as a number, so cursors without a name can be
    // entered too.
    if (IdentToCursor(Value, Cursor))
        SetOrdValue(Cursor);
    else
        TvekIntegerProperty::SetValue(Value);
}

QString TvekDateTimeProperty::GetValue() {
    const double Value = GetFloatValue();
    // Zero stands for no date: it shows as empty text, and SetValue turns empty text back into 0.
    // The date and time editors follow the same rule.
    return Value == 0 ? QString() : DateTimeToStr(Value);
}

void TvekDateTimeProperty::SetValue(const QString& Value) {
    SetFloatValue(Value.isEmpty() ? 0 : StrToDateTime(Value));
}

QString TvekDateProperty::GetValue() {
    const double Value = GetFloatValue();
    return Value == 0 ? QString() : DateToStr(Value);
}

void TvekDateProperty::SetValue(const QString& Value) {
    SetFloatValue(Value.isEmpty() ? 0 : StrToDate(Value));
}

QString TvekTimeProperty::GetValue() {
    const double Value = GetFloatValue();
    // Midnight is 0 as a time, so it shows as empty text as well.
    return Value == 0 ? QString() : TimeToStr(Value);
}

void TvekTimeProperty::SetValue(const QString& Value) {
    SetFloatValue(Value.isEmpty() ? 0 : StrToTime(Value));
}

// --- inspector lists -----------------------------------------------------------------------------------

TvekPropertyItem::~TvekPropertyItem() {
    // The row owns its editor and its sub-list, so deleting a row frees the whole branch below it.
    delete FEditor;
    delete FSubProperty;
}

TvekPropertyList::TvekPropertyList(TvekCustomDesigner* Designer)
    : TCollection(TvekPropertyItem::StaticClass()), FDesigner(Designer) {}

// Searches this list only, not the sub-lists, and compares names with regard to case.
TvekPropertyItem* TvekPropertyList::FindItem(const QString& Name) const {
    for (int I = 0; I < Count(); ++I) {
        TvekPropertyItem* Item = GetPropertyItem(I);
        if (Item->FEditor != nullptr && Item->FEditor->GetName() == Name) return Item;
    }
    return nullptr;
}

void TvekPropertyList::SetComponent(TPersistent* Value) {
    // Set before the rows are filled, because ListsObject compares against it while sub-lists are
    // being built.
    FComponent = Value;
    Clear();
    FillProperties(Value);
}

bool TvekPropertyList::ListsObject(const TPersistent* Obj) const {
    // Checks this list and the lists above it. If A holds B and B holds A, the row for A inside B
    // is not expanded. An object held by two properties of the same owner is not above itself and
    // expands under both.
    for (const TvekPropertyList* L = this; L != nullptr; L = L->FParent)
        if (L->FComponent == Obj) return true;
    return false;
}

// A registered entry takes precedence over Default even when its editor class is null; that null
// is how vekHideProperties removes a row. Default counts only when the registry has no match.
TvekPropertyEditor* TvekPropertyList::CreateEditor(const TPropInfo* Prop, TPersistent* AComponent,
                                                   TvekPropertyEditorClass Default) {
    TvekPropertyEditorCollection* Registry = vekPropertyEditors();
    const int Index = Registry->GetPropertyEditor(vekEventTypeOf(Prop), AComponent, Prop->Name());
    const TvekPropertyEditorClass EditorClass =
        Index >= 0 ? Registry->GetPropertyEditorItem(Index)->EditorClass : Default;
    if (EditorClass == nullptr) return nullptr;
    TvekPropertyEditor* Editor = EditorClass->Create(FDesigner);
    Editor->AddObject(AComponent, Prop);
    return Editor;
}

void TvekPropertyList::FillProperties(TPersistent* AComponent) {
    if (AComponent == nullptr) return;
    const std::vector<const TPropInfo*> Props = GetPropList(AComponent->ClassType(), {}, true);
    for (const TPropInfo* Prop : Props) {
        // The kind is taken from the underlying type, so an alias of integer falls back to the
        // integer editor, while CreateEditor still looks up the alias itself.
        const TTypeInfo* Type = Prop->PropType()->Underlying();
        // Events held as a handler's name are edited as that name; native handlers are not listed.
        if (Type->Kind == tkUnknown || (Type->Kind == tkMethod && !Prop->IsRoutineName())) continue;
        // Stays null for kinds without a built-in editor, such as events; their rows appear only
        // if the registry has an editor.
        TvekPropertyEditorClass Default = nullptr;
        switch (Type->Kind) {
        case tkInteger: Default = vekPropertyEditorClassOf<TvekIntegerProperty>(); break;
        case tkChar:
        case tkWChar: Default = vekPropertyEditorClassOf<TvekCharProperty>(); break;
        case tkEnumeration: Default = vekPropertyEditorClassOf<TvekEnumProperty>(); break;
        case tkFloat: Default = vekPropertyEditorClassOf<TvekFloatProperty>(); break;
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString: Default = vekPropertyEditorClassOf<TvekStringProperty>(); break;
        case tkSet: Default = vekPropertyEditorClassOf<TvekSetProperty>(); break;
        case tkClass:
            if (Type->ClassType != nullptr && Type->ClassType->InheritsFrom(TComponent::StaticClass()))
                Default = vekPropertyEditorClassOf<TvekComponentProperty>();
            else if (Type->ClassType != nullptr && Type->ClassType->InheritsFrom(TPersistent::StaticClass()))
                Default = vekPropertyEditorClassOf<TvekClassProperty>();
            break;
        default: break;
        }

        // The row is added before it is known whether an editor exists, and is deleted again below
        // when there is none.
        TvekPropertyItem* Item = Add();
        if (Type->Kind == tkSet && Type->CompType != nullptr) {
            auto* Sub = new TvekPropertyList(FDesigner);
            Sub->FParent = this;
            Sub->FComponent = AComponent;
            Item->FSubProperty = Sub;
            const TTypeInfo* Element = Type->CompType->Underlying();
            // Stops at element 63 because TvekSetElementProperty handles the set as a 64-bit mask.
            for (qint64 Ordinal = Element->MinValue; Ordinal <= Element->MaxValue && Ordinal < 64;
                 ++Ordinal) {
                TvekPropertyItem* SubItem = Sub->Add();
                // The element rows edit the same property as the set's own row and differ only in
                // FElement. They pass through the registry too, so hiding the set hides its
                // elements.
                SubItem->FEditor =
                    Sub->CreateEditor(Prop, AComponent, vekPropertyEditorClassOf<TvekSetElementProperty>());
                if (SubItem->FEditor == nullptr) {
                    delete SubItem;
                    continue;
                }
                // An editor registered for the set type itself has no element to receive.
                if (auto* ElementEditor = dynamic_cast<TvekSetElementProperty*>(SubItem->FEditor))
                    ElementEditor->FElement = int(Ordinal);
            }
        }
        Item->FEditor = CreateEditor(Prop, AComponent, Default);
        if (Item->FEditor == nullptr) {
            // Also frees a sub-list built above, through the row's destructor.
            delete Item;
            continue;
        }
        // Only rows whose editor is a TvekClassProperty expand; another registered editor for a
        // class keeps its row flat.
        if (dynamic_cast<TvekClassProperty*>(Item->FEditor) != nullptr) {
            TObject* Held = Prop->GetObject(AComponent);
            // A sub-object that leads back to an object listed above would expand for ever.
            if (Is<TPersistent>(Held) && !ListsObject(static_cast<TPersistent*>(Held))) {
                auto* Sub = new TvekPropertyList(FDesigner);
                // The parent has to be set before SetComponent, which fills the rows at once and
                // needs the chain to detect cycles.
                Sub->FParent = this;
                Sub->SetComponent(static_cast<TPersistent*>(Held));
                // Without rows the sub-list is dropped, so the row does not offer to expand into
                // nothing.
                if (Sub->Count() == 0)
                    delete Sub;
                else
                    Item->FSubProperty = Sub;
            }
        }
    }
}

// Removes the rows that cannot serve several objects: those whose editor lacks paMultiSelect and
// those without a row of the same name and kind in Other. Other is not changed, and sub-lists are
// left to AddProperties.
void TvekPropertyList::FillCommonProperties(TvekPropertyList* Other) {
    for (int I = Count() - 1; I >= 0; --I) {
        TvekPropertyItem* Item = GetPropertyItem(I);
        bool Keep = Item->FEditor->GetAttributes().Contains(paMultiSelect);
        if (Keep) {
            const TPropInfo* Mine = Item->FEditor->GetPropInfo();
            Keep = false;
            for (int J = 0; J < Other->Count() && !Keep; ++J) {
                const TPropInfo* Theirs = Other->GetPropertyItem(J)->FEditor->GetPropInfo();
                Keep = Theirs->Name() == Mine->Name() && Theirs->Kind() == Mine->Kind();
            }
        }
        if (!Keep) delete Item;
    }
}

namespace {

// Whether two sub-lists list the same rows (names and kinds, recursively), so that their editors can be
// joined row by row.
bool DsgnSameRows(const TvekPropertyList* A, const TvekPropertyList* B) {
    // Two missing sub-lists are alike; one missing and one present are not.
    if (A == nullptr || B == nullptr) return A == B;
    if (A->Count() != B->Count()) return false;
    for (int I = 0; I < A->Count(); ++I) {
        TvekPropertyItem* X = A->GetPropertyItem(I);
        TvekPropertyItem* Y = B->GetPropertyItem(I);
        if (X->FEditor->GetName() != Y->FEditor->GetName() ||
            X->FEditor->GetPropInfo()->Kind() != Y->FEditor->GetPropInfo()->Kind() ||
            !DsgnSameRows(X->FSubProperty, Y->FSubProperty))
            return false;
    }
    return true;
}

// Needs a prior DsgnSameRows on the two lists: rows are paired by index, with no check of count or
// sub-lists here.
void DsgnJoinRows(TvekPropertyList* Mine, TvekPropertyList* Theirs) {
    for (int I = 0; I < Mine->Count(); ++I) {
        TvekPropertyItem* X = Mine->GetPropertyItem(I);
        TvekPropertyItem* Y = Theirs->GetPropertyItem(I);
        X->FEditor->AddObject(Y->FEditor->Objects(0), Y->FEditor->GetPropInfo());
        if (X->FSubProperty != nullptr) DsgnJoinRows(X->FSubProperty, Y->FSubProperty);
    }
}

} // namespace

void TvekPropertyList::AddProperties(TvekPropertyList* Other) {
    // Rows are matched by property name; a row Other lacks could not edit every object and goes.
    for (int I = Count() - 1; I >= 0; --I) {
        TvekPropertyItem* Item = GetPropertyItem(I);
        TvekPropertyItem* Partner = nullptr;
        const TPropInfo* Mine = Item->FEditor->GetPropInfo();
        for (int J = 0; J < Other->Count() && Partner == nullptr; ++J) {
            TvekPropertyItem* Candidate = Other->GetPropertyItem(J);
            const TPropInfo* Theirs = Candidate->FEditor->GetPropInfo();
            if (Theirs->Name() == Mine->Name() && Theirs->Kind() == Mine->Kind()) Partner = Candidate;
        }
        if (Partner == nullptr) {
            delete Item;
            continue;
        }
        // Only the pointers to the object and its property info are taken over, so Other and its
        // editors may be freed afterwards.
        Item->FEditor->AddObject(Partner->FEditor->Objects(0), Partner->FEditor->GetPropInfo());
        if (Item->FSubProperty == nullptr) continue;
        // Sub-rows that differ between the objects (other set or class types) cannot be joined: the
        // row then shows the first object's value and does not expand.
        if (DsgnSameRows(Item->FSubProperty, Partner->FSubProperty))
            DsgnJoinRows(Item->FSubProperty, Partner->FSubProperty);
        else {
            delete Item->FSubProperty;
            // The row's destructor deletes this pointer too, so it must not keep the freed list.
            Item->FSubProperty = nullptr;
        }
    }
}

// Returns a list the caller owns, or null for an empty selection. The objects must outlive it,
// since the editors keep plain pointers to them. With a single object neither loop runs, so rows
// without paMultiSelect stay.
TvekPropertyList* vekCreatePropertyList(const std::vector<TPersistent*>& Objects,
                                        TvekCustomDesigner* Designer) {
    if (Objects.empty()) return nullptr;
    std::vector<std::unique_ptr<TvekPropertyList>> Lists;
    for (TPersistent* Obj : Objects) {
        Lists.push_back(std::make_unique<TvekPropertyList>(Designer));
        Lists.back()->SetComponent(Obj);
    }
    TvekPropertyList* Result = Lists.front().get();
    // The result is first reduced against every other list, so that the joining below starts from
    // rows the whole selection has.
    for (size_t I = 1; I < Lists.size(); ++I) Result->FillCommonProperties(Lists[I].get());
    for (size_t I = 1; I < Lists.size(); ++I) {
        // Applies the paMultiSelect rule to the editors of the other object as well; AddProperties
        // then removes result rows that have lost their partner.
        Lists[I]->FillCommonProperties(Result);
        Result->AddProperties(Lists[I].get());
        Lists[I].reset();
    }
    // The smart pointers free the lists if building or joining throws; only the finished one is
    // released to the caller.
    return Lists.front().release();
}

} // namespace vekora
