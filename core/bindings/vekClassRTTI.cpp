// The report classes for scripts: registration and callbacks.

#include "core/bindings/vekClassRTTI.h"
#include "core/bindings/tl_iformsrtti.h"
#include "core/data/vekDataSets.h"
#include "core/data/vekVariables.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekReportPrompts.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "core/report/vekStyles.h"
#include "rtl/DateUtils.h"
#include "rtl/List.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include <cmath>

namespace vekora {

namespace {
namespace vekClassRTTI_cpp {

// Parameters count from 0. For an indexed property the index comes first and the new value second.
template <class T> T* RttiArgObject(const TtlMethodHelper* Caller, int Index) {
    return vekRttiObject<T>(Caller->GetVParam(Index));
}

QString RttiArgStr(const TtlMethodHelper* Caller, int Index) {
    return Caller->GetVParam(Index).ToString();
}

int RttiArgInt(const TtlMethodHelper* Caller, int Index) {
    return Caller->GetVParam(Index).ToInt();
}

// The names of a C++ enumeration as the script lists them, so that the values scripts use are the
// ordinals the objects store.
template <class E> QString RttiEnumNames() {
    // The null pointer only carries the type E, to pick the matching overload. Joining the names
    // in their stored order makes the first name ordinal 0, the second 1 and so on.
    return VekEnumTypeInfo(static_cast<E*>(nullptr))->EnumNames.join(QStringLiteral(", "));
}

} // namespace vekClassRTTI_cpp
} // namespace

using namespace vekClassRTTI_cpp;

// Registers a class or, when AddClass returns nothing, looks up the entry of that name, so that
// members can be added to it either way. The ancestor is given by its script name, and the
// constructor below keeps to parents before children for the report classes.
TtlClassVariable* vekRttiClass(TtlScript* S, TClass Class, const QString& Ancestor) {
    if (TtlClassVariable* C = S->AddClass(Class, Ancestor)) return C;
    return S->FindClass(Class->ClassName());
}

// Declares to one script what the report library offers: constants, enumerations, classes from
// parent to child, then free functions. A declaration does no work itself. Each member given a
// callback needs a branch under the same class in CallMethod, GetProp or SetProp, written with its
// name in upper case; without one a call or read quietly gives 0 and a write does nothing.
TvekClassFunctions::TvekClassFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    TtlScript* S = AScript;
    // The three callbacks hold this module's pointer, so the module has to live as long as the
    // script can call them. M serves methods and indexed properties, G reads plain properties and
    // W writes them.
    const TtlCallMethodNewEvent M = [this](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
        return CallMethod(I, C, N, H);
    };
    const TtlGetValueEvent G = [this](TObject* I, TClass C, const QString& N) { return GetProp(I, C, N); };
    const TtlSetValueEvent W = [this](TObject* I, TClass C, const QString& N, const Variant& V) {
        SetProp(I, C, N, V);
    };
    const QString Ext = QStringLiteral("Extended");
    S->AddConst(QStringLiteral("vk01cm"), Ext, Variant(vk01cm));
    // The round units are computed from the C++ constants, so a change there reaches scripts as
    // well.
    S->AddConst(QStringLiteral("vk1cm"), Ext, Variant(vk01cm * 10));
    S->AddConst(QStringLiteral("vk01in"), Ext, Variant(vk1in / 10));
    S->AddConst(QStringLiteral("vk1in"), Ext, Variant(vk1in));
    S->AddConst(QStringLiteral("vk1CharX"), Ext, Variant(vk1CharX));
    S->AddConst(QStringLiteral("vk1CharY"), Ext, Variant(vk1CharY));
    S->AddConst(QStringLiteral("clTransparent"), QStringLiteral("Integer"), Variant(0));

    S->AddEnum(QStringLiteral("TvekStretchMode"), RttiEnumNames<TvekStretchMode>());
    S->AddEnum(QStringLiteral("TvekShiftMode"), RttiEnumNames<TvekShiftMode>());
    S->AddEnum(QStringLiteral("TvekDuplexMode"), RttiEnumNames<TvekDuplexMode>());
    S->AddEnum(QStringLiteral("TvekAlign"), RttiEnumNames<TvekAlign>());
    S->AddEnum(QStringLiteral("TvekFrameStyle"), RttiEnumNames<TvekFrameStyle>());
    // A set type is declared under its plural name but lists the names of its element type, here
    // TvekFrameType.
    S->AddEnumSet(QStringLiteral("TvekFrameTypes"), RttiEnumNames<TvekFrameType>());
    S->AddEnum(QStringLiteral("TvekHAlign"), RttiEnumNames<TvekHAlign>());
    S->AddEnum(QStringLiteral("TvekVAlign"), RttiEnumNames<TvekVAlign>());
    S->AddEnumSet(QStringLiteral("TvekRestrictions"), RttiEnumNames<TvekRestriction>());
    S->AddEnum(QStringLiteral("TvekShapeKind"), RttiEnumNames<TvekShapeKind>());
    S->AddEnumSet(QStringLiteral("TvekPreviewButtons"), RttiEnumNames<TvekPreviewButton>());
    S->AddEnum(QStringLiteral("TvekZoomMode"), RttiEnumNames<TvekZoomMode>());
    S->AddEnum(QStringLiteral("TvekPrintPages"), RttiEnumNames<TvekPrintPages>());
    S->AddEnumSet(QStringLiteral("TvekDMPFontStyles"), RttiEnumNames<TvekDMPFontStyle>());
    S->AddEnum(QStringLiteral("TvekRangeBegin"), RttiEnumNames<TvekRangeBegin>());
    S->AddEnum(QStringLiteral("TvekRangeEnd"), RttiEnumNames<TvekRangeEnd>());
    S->AddEnum(QStringLiteral("TvekFieldType"), RttiEnumNames<TvekFieldType>());
    S->AddEnum(QStringLiteral("TvekFormatKind"), RttiEnumNames<TvekFormatKind>());

    TtlClassVariable* Cls = nullptr;
    // The string lists descend from TPersistent and are left out when the script does not know
    // that class. The classes further down are registered without this test.
    if (S->FindClass(QStringLiteral("TPersistent")) != nullptr) {
        Cls = vekRttiClass(S, TvekWideStrings::StaticClass(), QStringLiteral("TPersistent"));
        // All of these share one callback. A call such as L.Add('x') reaches CallMethod as "ADD"
        // with 'x' as parameter 0.
        for (const char* Syntax :
             {"function Add(const S: string): Integer",
              "function AddObject(const S: string; AObject: TObject): Integer", "procedure Clear",
              "procedure Delete(Index: Integer)", "function IndexOf(const S: string): Integer",
              "procedure Insert(Index: Integer; const S: string)",
              "procedure LoadFromFile(const FileName: string)", "procedure LoadFromStream(Stream: TStream)",
              "procedure SaveToFile(const FileName: string)", "procedure SaveToStream(Stream: TStream)"})
            Cls->AddMethod(QLatin1String(Syntax), M);
        // Given no write callback, Count is read-only, while Text takes both.
        Cls->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), G);
        Cls->AddProperty(QStringLiteral("Text"), QStringLiteral("string"), G, W);
        // Indexed properties use the method callback, not G and W. Reading L.Objects[2] arrives in
        // CallMethod as "OBJECTS.GET" with parameter 0 = 2; assigning X to it arrives as
        // "OBJECTS.SET" with 2 and X.
        Cls->AddIndexProperty(QStringLiteral("Objects"), QStringLiteral("Integer"), QStringLiteral("TObject"),
                              M);
        // As the default property, L[0] means the same as L.Strings[0].
        Cls->AddDefaultProperty(QStringLiteral("Strings"), QStringLiteral("Integer"),
                                QStringLiteral("string"), M);
        // The list class scripts can create. Its constructor is declared without a callback, so
        // CallMethod has no "CREATE" branch for it; the list's members come from the ancestor.
        Cls = vekRttiClass(S, TtlWideStrings::StaticClass(), QStringLiteral("TvekWideStrings"));
        Cls->AddConstructor(QStringLiteral("constructor Create"));
    }

    Cls = vekRttiClass(S, TvekDataSet::StaticClass(), QStringLiteral("TComponent"));
    for (const char* Syntax : {"procedure Open", "procedure Close", "procedure First", "procedure Next",
                               "procedure Prior", "function Eof: Boolean", "function FieldsCount: Integer",
                               "function HasField(const fName: String): Boolean",
                               "function IsBlobField(const fName: String): Boolean",
                               "function RecordCount: Integer", "procedure GetFieldList(List: TStrings)"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    Cls->AddProperty(QStringLiteral("RecNo"), QStringLiteral("Integer"), G);
    // The index is a field name, as in DisplayText['Price']. The properties declared with a
    // closing true have a GET branch in CallMethod and no SET branch.
    Cls->AddIndexProperty(QStringLiteral("DisplayText"), QStringLiteral("String"), QStringLiteral("String"),
                          M, true);
    Cls->AddIndexProperty(QStringLiteral("DisplayWidth"), QStringLiteral("String"), QStringLiteral("Integer"),
                          M, true);
    // Values travel as plain ordinals. They match the names scripts use because TvekFieldType was
    // declared above from the same C++ enumeration.
    Cls->AddIndexProperty(QStringLiteral("FieldType"), QStringLiteral("String"),
                          QStringLiteral("TvekFieldType"), M, true);
    Cls->AddIndexProperty(QStringLiteral("Value"), QStringLiteral("String"), QStringLiteral("Variant"), M,
                          true);
    // Bare registrations such as these add only the name and the ancestor. Members are declared
    // once, on the ancestor, and the callbacks compare ClassType with that declaring class, so a
    // descendant needs no branch of its own.
    vekRttiClass(S, TvekUserDataSet::StaticClass(), QStringLiteral("TvekDataSet"));
    vekRttiClass(S, TvekCustomDBDataSet::StaticClass(), QStringLiteral("TvekDataSet"));
    vekRttiClass(S, TvekFont::StaticClass(), QStringLiteral("TPersistent"));

    // What is declared here serves pages, bands, views and the report itself, since they all
    // descend from TvekComponent. A new member on this class therefore appears on all of them.
    Cls = vekRttiClass(S, TvekComponent::StaticClass(), QStringLiteral("TComponent"));
    for (const char* Syntax :
         {"procedure Clear", "procedure Free", "function FindObject(s: String): TvekComponent",
          "procedure LoadFromStream(Stream: TStream)",
          "procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)",
          "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Double)"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    // Both lists are filled anew on each read; ObjectList explains what a script may expect of
    // them.
    Cls->AddProperty(QStringLiteral("Objects"), QStringLiteral("TList"), G);
    Cls->AddProperty(QStringLiteral("AllObjects"), QStringLiteral("TList"), G);
    // Parent is the one property here with a write callback: assigning it moves the component
    // through SetParent.
    Cls->AddProperty(QStringLiteral("Parent"), QStringLiteral("TvekComponent"), G, W);
    Cls->AddProperty(QStringLiteral("Page"), QStringLiteral("TvekPage"), G);
    Cls->AddProperty(QStringLiteral("AbsLeft"), QStringLiteral("Double"), G);
    Cls->AddProperty(QStringLiteral("AbsTop"), QStringLiteral("Double"), G);

    vekRttiClass(S, TvekReportComponent::StaticClass(), QStringLiteral("TvekComponent"));
    vekRttiClass(S, TvekDialogComponent::StaticClass(), QStringLiteral("TvekComponent"));
    Cls = vekRttiClass(S, TvekDialogControl::StaticClass(), QStringLiteral("TvekReportComponent"));
    Cls->AddMethod(QStringLiteral("procedure SetFocus"), M);
    vekRttiClass(S, TvekFrameLine::StaticClass(), QStringLiteral("TPersistent"));
    vekRttiClass(S, TvekFrame::StaticClass(), QStringLiteral("TPersistent"));
    Cls = vekRttiClass(S, TvekView::StaticClass(), QStringLiteral("TvekReportComponent"));
    Cls->AddProperty(QStringLiteral("TagStr"), QStringLiteral("String"), G, W);
    vekRttiClass(S, TvekShapeView::StaticClass(), QStringLiteral("TvekView"));
    Cls = vekRttiClass(S, TvekStretcheable::StaticClass(), QStringLiteral("TvekView"));
    Cls->AddMethod(QStringLiteral("function CalcHeight: Double"), M);
    vekRttiClass(S, TvekHighlight::StaticClass(), QStringLiteral("TPersistent"));
    vekRttiClass(S, TvekFormat::StaticClass(), QStringLiteral("TPersistent"));
    // Text, Lines and Value sit on the common ancestor, so the three memo classes registered below
    // share one set of branches.
    Cls = vekRttiClass(S, TvekCustomMemoView::StaticClass(), QStringLiteral("TvekStretcheable"));
    Cls->AddMethod(QStringLiteral("function CalcWidth: Double"), M);
    Cls->AddProperty(QStringLiteral("Text"), QStringLiteral("String"), G, W);
    Cls->AddProperty(QStringLiteral("Lines"), QStringLiteral("TWideStrings"), G, W);
    Cls->AddProperty(QStringLiteral("Value"), QStringLiteral("Variant"), G);
    for (TClass C :
         {TvekMemoView::StaticClass(), TvekSysMemoView::StaticClass(), TvekDMPMemoView::StaticClass()})
        vekRttiClass(S, C, QStringLiteral("TvekCustomMemoView"));
    vekRttiClass(S, TvekCustomLineView::StaticClass(), QStringLiteral("TvekStretcheable"));
    vekRttiClass(S, TvekLineView::StaticClass(), QStringLiteral("TvekCustomLineView"));
    vekRttiClass(S, TvekDMPLineView::StaticClass(), QStringLiteral("TvekCustomLineView"));
    vekRttiClass(S, TvekDMPCommand::StaticClass(), QStringLiteral("TvekView"));
    vekRttiClass(S, TvekSubreport::StaticClass(), QStringLiteral("TvekView"));
    Cls = vekRttiClass(S, TvekPictureView::StaticClass(), QStringLiteral("TvekView"));
    Cls->AddMethod(QStringLiteral("procedure LoadFromFile(filename: String)"), M);

    Cls = vekRttiClass(S, TvekBand::StaticClass(), QStringLiteral("TvekReportComponent"));
    Cls->AddProperty(QStringLiteral("Overflow"), QStringLiteral("Boolean"), G);
    for (TClass C :
         {TvekDataBand::StaticClass(), TvekHeader::StaticClass(), TvekFooter::StaticClass(),
          TvekPageHeader::StaticClass(), TvekPageFooter::StaticClass(), TvekColumnHeader::StaticClass(),
          TvekColumnFooter::StaticClass(), TvekGroupHeader::StaticClass(), TvekGroupFooter::StaticClass(),
          TvekReportTitle::StaticClass(), TvekReportSummary::StaticClass(), TvekChild::StaticClass(),
          TvekOverlay::StaticClass()})
        vekRttiClass(S, C, QStringLiteral("TvekBand"));
    // Runs after the loop above because these bands name TvekDataBand, registered there, as their
    // ancestor.
    for (TClass C :
         {TvekMasterData::StaticClass(), TvekDetailData::StaticClass(), TvekSubdetailData::StaticClass(),
          TvekDataBand4::StaticClass(), TvekDataBand5::StaticClass(), TvekDataBand6::StaticClass()})
        vekRttiClass(S, C, QStringLiteral("TvekDataBand"));

    vekRttiClass(S, TvekPage::StaticClass(), QStringLiteral("TvekComponent"));
    vekRttiClass(S, TvekReportPage::StaticClass(), QStringLiteral("TvekPage"));
    vekRttiClass(S, TvekDataPage::StaticClass(), QStringLiteral("TvekPage"));
    vekRttiClass(S, TvekDMPPage::StaticClass(), QStringLiteral("TvekReportPage"));
    Cls = vekRttiClass(S, TvekDialogPage::StaticClass(), QStringLiteral("TvekPage"));
    Cls->AddMethod(QStringLiteral("function ShowModal: Integer"), M);
    Cls->AddProperty(QStringLiteral("ModalResult"), QStringLiteral("Integer"), G, W);

    // DestroyForms is the only member of the option classes that is declared by hand; the three
    // classes that follow get a name and an ancestor.
    Cls = vekRttiClass(S, TvekEngineOptions::StaticClass(), QStringLiteral("TPersistent"));
    Cls->AddProperty(QStringLiteral("DestroyForms"), QStringLiteral("Boolean"), G, W);
    for (TClass C : {TvekPrintOptions::StaticClass(), TvekPreviewOptions::StaticClass(),
                     TvekReportOptions::StaticClass()})
        vekRttiClass(S, C, QStringLiteral("TPersistent"));

    vekRttiClass(S, TvekVariable::StaticClass(), QStringLiteral("TCollectionItem"));
    Cls = vekRttiClass(S, TvekVariables::StaticClass(), QStringLiteral("TCollection"));
    Cls->AddConstructor(QStringLiteral("constructor Create"));
    Cls->AddDefaultProperty(QStringLiteral("Variables"), QStringLiteral("String"), QStringLiteral("Variant"),
                            M);
    vekRttiClass(S, TvekStyleItem::StaticClass(), QStringLiteral("TCollectionItem"));
    Cls = vekRttiClass(S, TvekStyles::StaticClass(), QStringLiteral("TCollection"));
    // This constructor has a callback because it takes a report: CallMethod reads the argument and
    // makes the object. The constructors without parameters in this module are declared without
    // one.
    Cls->AddConstructor(QStringLiteral("constructor Create(AReport: TvekReport)"), M);
    Cls->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"),
                            QStringLiteral("TvekStyleItem"), M, true);
    for (const char* Syntax :
         {"function Add: TvekStyleItem", "function Find(const Name: String): TvekStyleItem",
          "procedure Apply", "procedure GetList(List: TStrings)",
          "procedure LoadFromFile(const FileName: String)", "procedure LoadFromStream(Stream: TStream)",
          "procedure SaveToFile(const FileName: String)", "procedure SaveToStream(Stream: TStream)"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    // Differs from TvekVariables in its index: a Variant here, so that numbers can serve as keys
    // as well as strings.
    Cls = vekRttiClass(S, TvekArray::StaticClass(), QStringLiteral("TCollection"));
    Cls->AddConstructor(QStringLiteral("constructor Create"));
    Cls->AddDefaultProperty(QStringLiteral("Variables"), QStringLiteral("Variant"), QStringLiteral("Variant"),
                            M);
    S->AddObject(QStringLiteral("vekGlobalVariables"), GlobalVariables());

    Cls = vekRttiClass(S, TvekReport::StaticClass(), QStringLiteral("TvekComponent"));
    for (const char* Syntax : {"function Calc(const Expr: String): Variant",
                               "function GetDataset(const Alias: String): TvekDataset",
                               "function LoadFromFile(const FileName: String): Boolean",
                               "procedure SaveToFile(const FileName: String)", "procedure ShowReport"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    Cls->AddProperty(QStringLiteral("Terminated"), QStringLiteral("Boolean"), G, W);
    Cls->AddProperty(QStringLiteral("Variables"), QStringLiteral("TvekVariables"), G);
    Cls->AddProperty(QStringLiteral("Styles"), QStringLiteral("TvekStyles"), G);

    // Functions outside any class reach CallMethod with a null ClassType. The last argument is the
    // category they are listed under.
    const QString CatDate = QStringLiteral("ctDate");
    S->AddMethod(QStringLiteral("function DayOf(Date: TDateTime): Integer"), M, CatDate);
    S->AddMethod(QStringLiteral("function MonthOf(Date: TDateTime): Integer"), M, CatDate);
    S->AddMethod(QStringLiteral("function YearOf(Date: TDateTime): Integer"), M, CatDate);
    S->AddMethod(QStringLiteral("function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"), M,
                 QStringLiteral("ctOther"));
    const QString CatAgg = QStringLiteral("ctAggregate");
    // Band and Flags have defaults, so an aggregate can be called with its expression alone. COUNT
    // takes no expression, which makes Band its first parameter.
    for (const char* Syntax : {"function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                               "function AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                               "function MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                               "function MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                               "function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant"})
        S->AddMethod(QLatin1String(Syntax), M, CatAgg);
}

TvekClassFunctions::~TvekClassFunctions() = default;

// Keeps up to two lists per component, one for its direct objects and one for all below it, and
// refills the matching list on each read. The module owns the lists and the script only borrows
// them. Adding to or clearing such a list does not change the component, and a script still
// holding one from an earlier read sees it change at the next read of the same property.
Variant TvekClassFunctions::ObjectList(TvekComponent* Component, bool All) {
    // Looking up a key that is not there yet makes an empty entry, which the next line fills. The
    // key is the component's handle together with the flag, so Objects and AllObjects of one
    // component never share a list.
    std::unique_ptr<TList>& List = FLists[{ObjectToHandle(Component), All}];
    if (!List) List = std::make_unique<TList>();
    // Without this, a second read of a component with three objects would give six entries.
    List->Clear();
    for (TvekComponent* Obj : All ? Component->AllObjects() : Component->Objects()) List->Add(Obj);
    return tlObjectToVariant(List.get());
}

namespace {

// A report being built reads its bands and objects as the script runs: freeing or reloading them from a
// handler or an expression would pull them from under the engine.
void RefuseWhileBuilding(TvekComponent* C, const char* Method) {
    const TvekComponent* Root = C != nullptr ? C->Report() : nullptr;
    const auto* R = dynamic_cast<const TvekReport*>(Root);
    // The message uses the object's name, as in "Memo1.Clear cannot run while the report is being
    // built", and the class name for an object without one.
    if (R != nullptr && R->Engine() != nullptr && R->Engine()->Running)
        throw Exception(QStringLiteral("%1.%2 cannot run while the report is being built")
                            .arg(C->Name().isEmpty() ? C->ClassName() : C->Name(), QLatin1String(Method)));
}

} // namespace

// Finds the work for a script call in two steps: ClassType gives the class that declared the
// member, which makes the cast of Instance right, and the upper-case name picks the line. Lines
// with a result return at once. Procedures run, match none of the remaining names and reach the
// Variant(0) at the end.
Variant TvekClassFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                       TtlMethodHelper* Caller) {
    const QString& N = MethodName;
    if (ClassType == nullptr) {
        if (N == u"DAYOF" || N == u"MONTHOF" || N == u"YEAROF") {
            int Year = 0, Month = 0, Day = 0;
            // One decoding serves all three functions: for 15 March 2024 DayOf gives 15, MonthOf 3
            // and YearOf 2024.
            DecodeDate(Caller->GetVParam(0).ToDouble(), Year, Month, Day);
            return Variant(N == u"DAYOF" ? Day : N == u"MONTHOF" ? Month : Year);
        }
        if (N == u"IIF") return Caller->GetVParam(0).ToBool() ? Caller->GetVParam(1) : Caller->GetVParam(2);
        // SUM, AVG, MIN, MAX and COUNT are declarations; the report's own versions do the work.
        return Variant(0);
    }
    if (ClassType == TvekWideStrings::StaticClass()) {
        auto* L = static_cast<TvekWideStrings*>(Instance);
        if (N == u"ADD") return Variant(L->Add(RttiArgStr(Caller, 0)));
        if (N == u"ADDOBJECT")
            return Variant(L->AddObject(RttiArgStr(Caller, 0), tlObjectOf(Caller->GetVParam(1))));
        if (N == u"CLEAR") L->Clear();
        if (N == u"DELETE") L->Delete(RttiArgInt(Caller, 0));
        if (N == u"INDEXOF") return Variant(L->IndexOf(RttiArgStr(Caller, 0)));
        if (N == u"INSERT") L->Insert(RttiArgInt(Caller, 0), RttiArgStr(Caller, 1));
        if (N == u"LOADFROMFILE") {
            // A script's file is UTF-16, as SaveToFile writes it (a leading mark is skipped): read as
            // 8-bit text, what a script saved would come back with a NUL after every character.
            TFileStream Stream(RttiArgStr(Caller, 0), fmOpenRead | fmShareDenyWrite);
            unsigned char Mark[2] = {0, 0};
            // Reading on from position 2 skips the mark FF FE. With other first bytes, or fewer
            // than two in the file, the stream goes back to the start so that no text is lost.
            if (Stream.Read(Mark, 2) != 2 || Mark[0] != 0xFF || Mark[1] != 0xFE) Stream.SetPosition(0);
            L->LoadFromWStream(&Stream);
        }
        if (N == u"LOADFROMSTREAM") L->LoadFromStream(RttiArgObject<TStream>(Caller, 0));
        if (N == u"SAVETOFILE") L->SaveToFile(RttiArgStr(Caller, 0));
        if (N == u"SAVETOSTREAM") L->SaveToStream(RttiArgObject<TStream>(Caller, 0));
        if (N == u"OBJECTS.GET") return tlObjectToVariant(L->GetObject(RttiArgInt(Caller, 0)));
        // Parameter 0 is the index and parameter 1 the new value, as for the other SET names.
        if (N == u"OBJECTS.SET") L->PutObject(RttiArgInt(Caller, 0), tlObjectOf(Caller->GetVParam(1)));
        if (N == u"STRINGS.GET") return Variant(L->Get(RttiArgInt(Caller, 0)));
        if (N == u"STRINGS.SET") L->Put(RttiArgInt(Caller, 0), Caller->GetVParam(1).ToString());
    } else if (ClassType == TvekDataSet::StaticClass()) {
        auto* D = static_cast<TvekDataSet*>(Instance);
        if (N == u"OPEN") D->Open();
        if (N == u"CLOSE") D->Close();
        if (N == u"FIRST") D->First();
        if (N == u"NEXT") D->Next();
        if (N == u"PRIOR") D->Prior();
        if (N == u"EOF") return Variant(D->Eof());
        if (N == u"FIELDSCOUNT") return Variant(D->FieldsCount());
        if (N == u"HASFIELD") return Variant(D->HasField(RttiArgStr(Caller, 0)));
        if (N == u"ISBLOBFIELD") return Variant(D->IsBlobField(RttiArgStr(Caller, 0)));
        if (N == u"RECORDCOUNT") return Variant(D->RecordCount());
        if (N == u"GETFIELDLIST") D->GetFieldList(RttiArgObject<TStrings>(Caller, 0));
        if (N == u"DISPLAYTEXT.GET") return Variant(D->GetDisplayText(RttiArgStr(Caller, 0)));
        if (N == u"DISPLAYWIDTH.GET") return Variant(D->GetDisplayWidth(RttiArgStr(Caller, 0)));
        // The enumeration is turned into its ordinal, which the script reads as a TvekFieldType
        // value.
        if (N == u"FIELDTYPE.GET") return Variant(int(D->GetFieldType(RttiArgStr(Caller, 0))));
        if (N == u"VALUE.GET") return D->GetValue(RttiArgStr(Caller, 0));
    } else if (ClassType == TvekComponent::StaticClass()) {
        auto* C = static_cast<TvekComponent*>(Instance);
        // The three calls that can destroy objects are checked before any of them acts. Finding,
        // saving and setting bounds stay allowed while the report is built.
        if (N == u"CLEAR") RefuseWhileBuilding(C, "Clear");
        if (N == u"FREE") RefuseWhileBuilding(C, "Free");
        if (N == u"LOADFROMSTREAM") RefuseWhileBuilding(C, "LoadFromStream");
        if (N == u"FREE") {
            delete C;
            // Returns at once, because C no longer exists and nothing below may use it.
            return Variant(0);
        }
        if (N == u"CLEAR") C->Clear();
        if (N == u"FINDOBJECT") return tlObjectToVariant(C->FindObject(RttiArgStr(Caller, 0)));
        if (N == u"LOADFROMSTREAM") C->LoadFromStream(RttiArgObject<TStream>(Caller, 0));
        // SaveChildren is declared with the default True, so a script that passes only the stream
        // saves the children too.
        if (N == u"SAVETOSTREAM")
            C->SaveToStream(RttiArgObject<TStream>(Caller, 0), Caller->GetVParam(1).ToBool());
        if (N == u"SETBOUNDS")
            C->SetBounds(Caller->GetVParam(0).ToDouble(), Caller->GetVParam(1).ToDouble(),
                         Caller->GetVParam(2).ToDouble(), Caller->GetVParam(3).ToDouble());
    } else if (ClassType == TvekDialogControl::StaticClass()) {
        if (N == u"SETFOCUS") static_cast<TvekDialogControl*>(Instance)->SetFocus();
    } else if (ClassType == TvekStretcheable::StaticClass()) {
        if (N == u"CALCHEIGHT") return Variant(static_cast<TvekStretcheable*>(Instance)->CalcHeight());
    } else if (ClassType == TvekCustomMemoView::StaticClass()) {
        if (N == u"CALCWIDTH") return Variant(static_cast<TvekCustomMemoView*>(Instance)->CalcWidth());
    } else if (ClassType == TvekPictureView::StaticClass()) {
        if (N == u"LOADFROMFILE")
            static_cast<TvekPictureView*>(Instance)->Picture()->LoadFromFile(RttiArgStr(Caller, 0));
    } else if (ClassType == TvekDialogPage::StaticClass()) {
        // A script's own ShowModal in a run without windows is answered as cancelled, like a message box.
        if (N == u"SHOWMODAL") {
            if (!vekModalWindowsShown()) return Variant(int(mrCancel));
            return Variant(static_cast<TvekDialogPage*>(Instance)->ShowModal());
        }
    } else if (ClassType == TvekVariables::StaticClass()) {
        auto* V = static_cast<TvekVariables*>(Instance);
        if (N == u"VARIABLES.GET") return V->Variables(RttiArgStr(Caller, 0));
        if (N == u"VARIABLES.SET") V->SetVariable(RttiArgStr(Caller, 0), Caller->GetVParam(1));
    } else if (ClassType == TvekStyles::StaticClass()) {
        auto* St = static_cast<TvekStyles*>(Instance);
        // Instance plays no part in this call. The module keeps no record of the new object and so
        // does not free it.
        if (N == u"CREATE") return tlObjectToVariant(new TvekStyles(RttiArgObject<TvekReport>(Caller, 0)));
        // Items, Add and Find hand out the style item itself, so what a script sets on it changes
        // the style in the list.
        if (N == u"ITEMS.GET") return tlObjectToVariant(St->Items(RttiArgInt(Caller, 0)));
        if (N == u"ADD") return tlObjectToVariant(St->Add());
        if (N == u"FIND") return tlObjectToVariant(St->Find(RttiArgStr(Caller, 0)));
        if (N == u"APPLY") St->Apply();
        if (N == u"GETLIST") St->GetList(RttiArgObject<TStrings>(Caller, 0));
        if (N == u"LOADFROMFILE") St->LoadFromFile(RttiArgStr(Caller, 0));
        if (N == u"LOADFROMSTREAM") St->LoadFromStream(RttiArgObject<TStream>(Caller, 0));
        if (N == u"SAVETOFILE") St->SaveToFile(RttiArgStr(Caller, 0));
        if (N == u"SAVETOSTREAM") St->SaveToStream(RttiArgObject<TStream>(Caller, 0));
    } else if (ClassType == TvekArray::StaticClass()) {
        auto* A = static_cast<TvekArray*>(Instance);
        // The key stays a Variant and is not turned into a string, unlike the one of TvekVariables
        // above.
        if (N == u"VARIABLES.GET") return A->Variables(Caller->GetVParam(0));
        if (N == u"VARIABLES.SET") A->SetVariable(Caller->GetVParam(0), Caller->GetVParam(1));
    } else if (ClassType == TvekReport::StaticClass()) {
        auto* R = static_cast<TvekReport*>(Instance);
        // From a script an expression error is the script's error; the report records nothing.
        if (N == u"CALC") return R->Calc(RttiArgStr(Caller, 0), nullptr, true);
        if (N == u"SHOWREPORT") R->ShowReport(true);
        // The report's own datasets only, as the report's lookup by alias gives them: a dataset of the
        // program that the report does not list is not the script's to use.
        if (N == u"GETDATASET") return tlObjectToVariant(R->GetDataset(RttiArgStr(Caller, 0)));
        if (N == u"LOADFROMFILE") {
            // Loading replaces the report's contents, so it is refused during a build just as
            // LoadFromStream is for components.
            RefuseWhileBuilding(R, "LoadFromFile");
            return Variant(R->LoadFromFile(RttiArgStr(Caller, 0), false));
        }
        if (N == u"SAVETOFILE") R->SaveToFile(RttiArgStr(Caller, 0));
    }
    // Reached by procedures, which have no result, and by names that matched no line.
    return Variant(0);
}

// Reads the plain properties registered with G; indexed ones go through CallMethod. As there, the
// class compared is the one that declared the property, so AbsLeft of a memo is answered under
// TvekComponent.
Variant TvekClassFunctions::GetProp(TObject* Instance, TClass ClassType, const QString& PropName) {
    const QString& N = PropName;
    if (ClassType == TvekWideStrings::StaticClass()) {
        auto* L = static_cast<TvekWideStrings*>(Instance);
        if (N == u"COUNT") return Variant(L->Count());
        if (N == u"TEXT") return Variant(L->Text());
    } else if (ClassType == TvekDataSet::StaticClass()) {
        if (N == u"RECNO") return Variant(static_cast<TvekDataSet*>(Instance)->RecNo());
    } else if (ClassType == TvekComponent::StaticClass()) {
        auto* C = static_cast<TvekComponent*>(Instance);
        // The flag chooses between the component's own objects and all objects below it.
        if (N == u"OBJECTS") return ObjectList(C, false);
        if (N == u"ALLOBJECTS") return ObjectList(C, true);
        if (N == u"PARENT") return tlObjectToVariant(C->Parent());
        if (N == u"PAGE") return tlObjectToVariant(C->Page());
        if (N == u"ABSLEFT") return Variant(C->AbsLeft());
        if (N == u"ABSTOP") return Variant(C->AbsTop());
    } else if (ClassType == TvekView::StaticClass()) {
        if (N == u"TAGSTR") return Variant(static_cast<TvekView*>(Instance)->TagStr());
    } else if (ClassType == TvekCustomMemoView::StaticClass()) {
        auto* Memo = static_cast<TvekCustomMemoView*>(Instance);
        if (N == u"TEXT") return Variant(Memo->Text());
        // Gives the memo's own list, not a copy: Memo.Lines.Add('x') changes the text object
        // directly. Assigning to Lines works differently, as SetProp copies the strings.
        if (N == u"LINES") return tlObjectToVariant(Memo->Memo());
        if (N == u"VALUE") return Memo->Value();
    } else if (ClassType == TvekBand::StaticClass()) {
        if (N == u"OVERFLOW") return Variant(static_cast<TvekBand*>(Instance)->FOverflow);
    } else if (ClassType == TvekDialogPage::StaticClass()) {
        if (N == u"MODALRESULT") return Variant(static_cast<TvekDialogPage*>(Instance)->ModalResult());
    } else if (ClassType == TvekReport::StaticClass()) {
        auto* R = static_cast<TvekReport*>(Instance);
        if (N == u"TERMINATED") return Variant(R->Terminated());
        // Variables and Styles are the report's own objects, so changes a script makes to them act
        // on the report.
        if (N == u"VARIABLES") return tlObjectToVariant(R->Variables());
        if (N == u"STYLES") return tlObjectToVariant(R->Styles());
    } else if (ClassType == TvekEngineOptions::StaticClass()) {
        if (N == u"DESTROYFORMS") return Variant(static_cast<TvekEngineOptions*>(Instance)->DestroyForms);
    }
    return Variant(0);
}

// Writes the properties registered with W. The Variant is converted here to the type the setter
// takes, and a name without a branch is ignored.
void TvekClassFunctions::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                                 const Variant& Value) {
    const QString& N = PropName;
    if (ClassType == TvekWideStrings::StaticClass()) {
        if (N == u"TEXT") static_cast<TvekWideStrings*>(Instance)->SetText(Value.ToString());
    } else if (ClassType == TvekComponent::StaticClass()) {
        // The value arrives as an object inside a Variant and is taken out as a TvekComponent
        // before SetParent gets it.
        if (N == u"PARENT")
            static_cast<TvekComponent*>(Instance)->SetParent(vekRttiObject<TvekComponent>(Value));
    } else if (ClassType == TvekView::StaticClass()) {
        if (N == u"TAGSTR") static_cast<TvekView*>(Instance)->SetTagStr(Value.ToString());
    } else if (ClassType == TvekCustomMemoView::StaticClass()) {
        auto* Memo = static_cast<TvekCustomMemoView*>(Instance);
        if (N == u"TEXT") Memo->SetText(Value.ToString());
        // A copy of the list: later changes of the script's list do not reach the text object.
        if (N == u"LINES") Memo->Memo()->Assign(vekRttiObject<TPersistent>(Value));
    } else if (ClassType == TvekDialogPage::StaticClass()) {
        if (N == u"MODALRESULT") static_cast<TvekDialogPage*>(Instance)->SetModalResult(Value.ToInt());
    } else if (ClassType == TvekReport::StaticClass()) {
        if (N == u"TERMINATED") static_cast<TvekReport*>(Instance)->SetTerminated(Value.ToBool());
    } else if (ClassType == TvekEngineOptions::StaticClass()) {
        // A plain field, written directly with no setter in between.
        if (N == u"DESTROYFORMS") static_cast<TvekEngineOptions*>(Instance)->DestroyForms = Value.ToBool();
    }
}

// Makes the report classes available to scripts. What is registered for TvekClassFunctions is a
// function that creates the module, not an instance, since its constructor needs the script it is
// to serve.
void vekRegisterReportBindings() {
    vekRegisterDialogClasses();
    vekRegisterDMPClasses();
    tlRegisterRTTIModule(&tlCreateRTTIModule<TvekClassFunctions>);
}

} // namespace vekora
