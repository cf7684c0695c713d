// Ini files for scripts: registration and callbacks.

#include "script/bindings/tl_iinirtti.h"
#include "rtl/IniFiles.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include <memory>

namespace vekora {

namespace {
namespace tl_iinirtti_cpp {

// Fetches an object argument and checks its class before the cast. Nil is let through as a null
// pointer, so callers must decide what it means: IniArgStrings rejects it, and the stream helpers
// below do nothing. An object of another class throws EConvertError with both class names.
template <class T> T* IniArgObject(const TtlMethodHelper* Caller, int Index) {
    TObject* Obj = tlObjectOf(Caller->GetVParam(Index));
    if (Obj != nullptr && !Obj->InheritsFrom(T::StaticClass()))
        throw EConvertError(
            QStringLiteral("%1 is not a %2").arg(Obj->ClassName(), T::StaticClass()->ClassName()));
    return static_cast<T*>(Obj);
}

// A list argument the member cannot do without.
TStrings* IniArgStrings(const TtlMethodHelper* Caller, int Index) {
    // A wrong class throws inside IniArgObject, so the test below only has to deal with nil.
    TStrings* List = IniArgObject<TStrings>(Caller, Index);
    if (List == nullptr) throw EtlNilObject(QStringLiteral("The string list is nil"));
    return List;
}

QString IniArgStr(const TtlMethodHelper* Caller, int Index) {
    return Caller->GetVParam(Index).ToString();
}

// Stores a list as numbered entries plus their number: the lines "a" and "b" become Items0=a,
// Items1=b and Count=2. IniReadTStrings depends on exactly these key names.
void IniWriteTStrings(TCustomIniFile* Ini, const QString& Section, TStrings* Value, bool IsClear) {
    // Erasing removes the whole section, other keys included. Without it a shorter list leaves old
    // entries behind: after three lines and then two, Items2 remains, but Count=2 keeps the reader
    // from reaching it.
    if (IsClear) Ini->EraseSection(Section);
    for (int I = 0; I < Value->Count(); ++I)
        Ini->WriteString(Section, QStringLiteral("Items") + QString::number(I), Value->Strings(I));
    Ini->WriteInteger(Section, QStringLiteral("Count"), Value->Count());
}

void IniReadTStrings(TCustomIniFile* Ini, const QString& Section, TStrings* Value, bool IsClear) {
    // A section without Count reads as 0, so no lines are added, even if ItemsN keys exist.
    const int Count = Ini->ReadInteger(Section, QStringLiteral("Count"), 0);
    // Happens even when Count is 0, so reading a missing section empties the list. With IsClear
    // false the lines are appended to what is there.
    if (IsClear) Value->Clear();
    // A missing entry reads as an empty string and is still added, which keeps the later lines at
    // their positions.
    for (int I = 0; I < Count; ++I)
        Value->Add(Ini->ReadString(Section, QStringLiteral("Items") + QString::number(I), QString()));
}

void IniReadSectionValuesEx(TCustomIniFile* Ini, const QString& Section, TStrings* Strings) {
    // The name=value lines go into a temporary list, so the caller's list receives only the
    // values: "a=1" and "b=2" become "1" and "2".
    TStringList Lines;
    Ini->ReadSectionValues(Section, &Lines);
    Strings->Clear();
    // The value is taken by position and not by name, so two lines with the same name each give
    // their own value.
    for (int I = 0; I < Lines.Count(); ++I) Strings->Add(Lines.ValueFromIndex(I));
}

void IniSaveToStream(TCustomIniFile* Ini, TStream* Stream) {
    // A nil stream is ignored without an error, and nothing is read.
    if (Stream == nullptr) return;
    TStringList Lines;
    // The two kinds of ini file keep their text in different places. A TMemIniFile is asked for
    // its lines through GetStrings, while for a TIniFile the text is loaded from the file on disk.
    // An object of neither kind returns before the stream is touched.
    if (auto* Mem = dynamic_cast<TMemIniFile*>(Ini))
        Mem->GetStrings(&Lines);
    else if (dynamic_cast<TIniFile*>(Ini) != nullptr)
        Lines.LoadFromFile(Ini->FileName());
    else
        return;
    Lines.SaveToStream(Stream);
}

// Counterpart of IniSaveToStream, with the same nil rule and the same split between the two
// classes.
void IniLoadFromStream(TCustomIniFile* Ini, TStream* Stream) {
    if (Stream == nullptr) return;
    TStringList Lines;
    // The stream is read before the class is known, so its position moves even if neither branch
    // below applies.
    Lines.LoadFromStream(Stream);
    if (auto* Mem = dynamic_cast<TMemIniFile*>(Ini))
        Mem->SetStrings(&Lines);
    else if (dynamic_cast<TIniFile*>(Ini) != nullptr)
        Lines.SaveToFile(Ini->FileName());
}

} // namespace tl_iinirtti_cpp
} // namespace

using namespace tl_iinirtti_cpp;

TtlIniFunctions::TtlIniFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    TtlScript* S = AScript;
    // One callback serves all constructors and methods of the three classes; CallMethod tells them
    // apart by class and upper-case name.
    const TtlCallMethodNewEvent M = [this](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
        return CallMethod(I, C, N, H);
    };
    // The typed reads and writes, the existence tests and the TStrings pair are registered on the
    // base class. String, section and stream methods are registered on each concrete class from
    // the Shared list.
    TtlClassVariable* Cls = S->AddClass(TCustomIniFile::StaticClass(), QStringLiteral("TObject"));
    // TIniFile is registered below without a constructor of its own. CallMethod therefore has to
    // look at the class the script named and refuse the base class itself.
    Cls->AddConstructor(QStringLiteral("constructor Create(const FileName: String)"), M);
    // Every signature here needs a branch with its upper-case name in the TCustomIniFile part of
    // CallMethod; without one, a call would do nothing and return 0.
    for (const char* Syntax :
         {"function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
          "procedure WriteInteger(const Section, Ident: String; Value: LongInt)",
          "function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
          "procedure WriteBool(const Section, Ident: String; Value: Boolean)",
          "function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
          "procedure WriteDate(const Section, Name: String; Value: TDateTime)",
          "function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
          "procedure WriteDateTime(const Section, Name: String; Value: TDateTime)",
          "function ReadFloat(const Section, Name: String; Default: Double): Double",
          "procedure WriteFloat(const Section, Name: String; Value: Double)",
          "function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
          "procedure WriteTime(const Section, Name: String; Value: TDateTime);",
          "function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer",
          "procedure WriteBinaryStream(const Section, Name: String; Value: TStream)",
          "function SectionExists(const Section: String): Boolean",
          "function ValueExists(const Section, Ident: String): Boolean",
          "procedure WriteTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True)",
          "function ReadTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True): String;"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    // Read through its own small getter and not through CallMethod. No setter is given.
    Cls->AddProperty(QStringLiteral("FileName"), QStringLiteral("String"),
                     [](TObject* I, TClass, const QString&) {
                         return Variant(static_cast<TCustomIniFile*>(I)->FileName());
                     });

    // One list for both concrete classes, so that their methods stay the same. Its branches in
    // CallMethod accept either class.
    const char* Shared[] = {"procedure WriteString(const Section, Ident, Value: String)",
                            "function ReadString(const Section, Ident, Default: String): String;",
                            "procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)",
                            "procedure DeleteKey(const Section, Ident: String)",
                            "procedure ReadSection(const Section: String; Strings: TStrings)",
                            "procedure ReadSections(Strings: TStrings)",
                            "procedure ReadSectionValues(const Section: String; Strings: TStrings)",
                            "procedure EraseSection(const Section: String)",
                            "procedure SaveIniFileToStream(oStream: TStream)",
                            "procedure LoadIniFileFromStream(oStream: TStream)"};
    Cls = S->AddClass(TMemIniFile::StaticClass(), QStringLiteral("TCustomIniFile"));
    Cls->AddConstructor(QStringLiteral("constructor Create(const FileName: String)"), M);
    for (const char* Syntax : Shared) Cls->AddMethod(QLatin1String(Syntax), M);
    // These three exist for the in-memory class only; CallMethod checks for that class again
    // before its cast.
    for (const char* Syntax :
         {"procedure Clear", "procedure GetStrings(List: TStrings)", "procedure SetStrings(List: TStrings)"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    Cls = S->AddClass(TIniFile::StaticClass(), QStringLiteral("TCustomIniFile"));
    for (const char* Syntax : Shared) Cls->AddMethod(QLatin1String(Syntax), M);
}

Variant TtlIniFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                    TtlMethodHelper* Caller) {
    // Apart from constructors, ClassType is compared for equality. It therefore has to be the
    // class a method was registered on: ReadInteger on a TMemIniFile object is served by the
    // TCustomIniFile branch.
    const QString& N = MethodName;
    // Constructors are told the class the script named; the base class itself cannot be made.
    if (N == u"CREATE" && Instance == nullptr) {
        const QString FileName = IniArgStr(Caller, 0);
        // InheritsFrom also accepts derived classes, but the object made is always a plain
        // TMemIniFile. No pointer to it is kept here; the returned handle is the only reference
        // this code gives out.
        if (ClassType != nullptr && ClassType->InheritsFrom(TMemIniFile::StaticClass()))
            return tlObjectToVariant(new TMemIniFile(FileName));
        if (ClassType != nullptr && ClassType->InheritsFrom(TIniFile::StaticClass()))
            return tlObjectToVariant(new TIniFile(FileName));
        // Reached for TCustomIniFile, for unrelated classes and for a nil class, which is why the
        // message has to test ClassType again.
        throw EAbstractError(QStringLiteral("Cannot create an instance of %1; use TIniFile or TMemIniFile")
                                 .arg(ClassType != nullptr ? ClassType->ClassName() : QStringLiteral("nil")));
    }
    // Relies on registration: every method handled below belongs to TCustomIniFile or to one of
    // its two concrete classes.
    auto* Ini = static_cast<TCustomIniFile*>(Instance);
    // Parameters are fetched only when a branch asks for them, so a method with one argument never
    // touches index 1 or 2.
    auto Str = [Caller](int I) { return IniArgStr(Caller, I); };
    // Script integers arrive as 64 bits and are narrowed to the int the ini methods take.
    auto Int = [Caller](int I) { return static_cast<int>(Caller->GetVParam(I).ToInt64()); };
    // Also used for dates and times, as a TDateTime is a floating-point number of days.
    auto Dbl = [Caller](int I) { return Caller->GetVParam(I).ToDouble(); };
    // Functions return from inside the chain. Procedures run through to the end and yield the 0
    // there.
    if (ClassType == TCustomIniFile::StaticClass()) {
        if (N == u"READINTEGER") return Variant(Ini->ReadInteger(Str(0), Str(1), Int(2)));
        if (N == u"WRITEINTEGER")
            Ini->WriteInteger(Str(0), Str(1), Int(2));
        else if (N == u"READBOOL")
            return Variant(Ini->ReadBool(Str(0), Str(1), Caller->GetVParam(2).ToBool()));
        else if (N == u"WRITEBOOL")
            Ini->WriteBool(Str(0), Str(1), Caller->GetVParam(2).ToBool());
        else if (N == u"READDATE")
            return Variant(Ini->ReadDate(Str(0), Str(1), Dbl(2)));
        else if (N == u"WRITEDATE")
            Ini->WriteDate(Str(0), Str(1), Dbl(2));
        else if (N == u"READDATETIME")
            return Variant(Ini->ReadDateTime(Str(0), Str(1), Dbl(2)));
        else if (N == u"WRITEDATETIME")
            Ini->WriteDateTime(Str(0), Str(1), Dbl(2));
        else if (N == u"READFLOAT")
            return Variant(Ini->ReadFloat(Str(0), Str(1), Dbl(2)));
        else if (N == u"WRITEFLOAT")
            Ini->WriteFloat(Str(0), Str(1), Dbl(2));
        else if (N == u"READTIME")
            return Variant(Ini->ReadTime(Str(0), Str(1), Dbl(2)));
        else if (N == u"WRITETIME")
            Ini->WriteTime(Str(0), Str(1), Dbl(2));
        else if (N == u"READBINARYSTREAM")
            return Variant(Ini->ReadBinaryStream(Str(0), Str(1), IniArgObject<TStream>(Caller, 2)));
        else if (N == u"WRITEBINARYSTREAM")
            Ini->WriteBinaryStream(Str(0), Str(1), IniArgObject<TStream>(Caller, 2));
        else if (N == u"SECTIONEXISTS")
            return Variant(Ini->SectionExists(Str(0)));
        else if (N == u"VALUEEXISTS")
            return Variant(Ini->ValueExists(Str(0), Str(1)));
        else if (N == u"WRITETSTRINGS")
            IniWriteTStrings(Ini, Str(0), IniArgStrings(Caller, 1), Caller->GetVParam(2).ToBool());
        else if (N == u"READTSTRINGS")
            IniReadTStrings(Ini, Str(0), IniArgStrings(Caller, 1), Caller->GetVParam(2).ToBool());
    } else if (ClassType == TMemIniFile::StaticClass() || ClassType == TIniFile::StaticClass()) {
        // Both classes share these branches. Calls through Ini need no distinction, and the stream
        // helpers find the real class themselves.
        if (N == u"WRITESTRING")
            Ini->WriteString(Str(0), Str(1), Str(2));
        else if (N == u"READSTRING")
            return Variant(Ini->ReadString(Str(0), Str(1), Str(2)));
        else if (N == u"READSECTIONVALUESEX")
            IniReadSectionValuesEx(Ini, Str(0), IniArgStrings(Caller, 1));
        else if (N == u"DELETEKEY")
            Ini->DeleteKey(Str(0), Str(1));
        else if (N == u"READSECTION")
            Ini->ReadSection(Str(0), IniArgStrings(Caller, 1));
        else if (N == u"READSECTIONS")
            Ini->ReadSections(IniArgStrings(Caller, 0));
        else if (N == u"READSECTIONVALUES")
            Ini->ReadSectionValues(Str(0), IniArgStrings(Caller, 1));
        else if (N == u"ERASESECTION")
            Ini->EraseSection(Str(0));
        else if (N == u"SAVEINIFILETOSTREAM")
            IniSaveToStream(Ini, IniArgObject<TStream>(Caller, 0));
        else if (N == u"LOADINIFILEFROMSTREAM")
            IniLoadFromStream(Ini, IniArgObject<TStream>(Caller, 0));
        else if (ClassType == TMemIniFile::StaticClass()) {
            // The cast is valid because this branch is entered only for methods registered on
            // TMemIniFile.
            auto* Mem = static_cast<TMemIniFile*>(Instance);
            if (N == u"CLEAR")
                Mem->Clear();
            else if (N == u"GETSTRINGS")
                Mem->GetStrings(IniArgStrings(Caller, 0));
            else if (N == u"SETSTRINGS")
                Mem->SetStrings(IniArgStrings(Caller, 0));
        }
    }
    // Result of every procedure, and also of a name or class that matched nothing; no error is
    // raised for those.
    return Variant(0);
}

void tlRegisterIniRTTI() {
    RegisterClass(TtlIniRTTI::StaticClass());
    // Hands over a creating function, as TtlIniFunctions can be built only once there is a script
    // to register its classes with.
    tlRegisterRTTIModule(&tlCreateRTTIModule<TtlIniFunctions>);
}

} // namespace vekora
