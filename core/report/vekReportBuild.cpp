// The report's build road: preparing and running the script, the value lookup that expressions and
// scripts fall back on, the aggregate and helper functions of report scripts, and the preview, design,
// print and export entry points.

#include "core/data/vekDBSet.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekProgress.h"
#include "core/platform/vekRes.h"
#include "core/report/vekExpressionCache.h"
#include "core/report/vekGlobalDataSets.h"
#include "core/report/vekReport.h"
#include "rtl/Format.h"
#include "rtl/Handles.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

namespace vekora {

namespace {
namespace vekReportBuild_cpp {
const QString vekFloatDivByZero = QStringLiteral("Floating point division by zero");

// Equal ignoring case, as QString::compare with Qt::CaseInsensitive says; ASCII names, the usual ones,
// without case folding: names are compared for every value a report prints.
bool vekSameName(QStringView A, QStringView B) {
    if (A.size() != B.size()) return false;
    for (qsizetype I = 0; I < A.size(); ++I) {
        const char16_t X = A[I].unicode();
        const char16_t Y = B[I].unicode();
        if (X == Y) continue;
        if (X >= 0x80 || Y >= 0x80) return A.compare(B, Qt::CaseInsensitive) == 0;
        const char16_t Lower = X | 0x20;
        if (Lower != (Y | 0x20) || Lower < u'a' || Lower > u'z') return false;
    }
    return true;
}

bool vekIsAggregateName(const QString& Name) {
    static const QStringList Names{QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("MIN"),
                                   QStringLiteral("MAX"), QStringLiteral("COUNT")};
    return Names.contains(Name);
}

Variant vekParam(const Variant& Params, int Index) {
    if (!Params.IsArray() || Index > Params.ArrayHighBound(1)) return Variant();
    return Params.GetElement({Index});
}

// Where Name."Field" has its '."' (the first one), -1 in a text that names no field.
qsizetype vekFieldDot(const QString& Text) {
    const QChar* Chars = Text.constData();
    for (qsizetype I = 1; I < Text.size(); ++I)
        if (Chars[I] == u'"' && Chars[I - 1] == u'.') return I - 1;
    return -1;
}

// The texts DoGetValue keeps what it found for; past it starts afresh.
constexpr qsizetype vekMaxNameKinds = 4096;
// How many misses a slot that keeps being hit withstands.
constexpr int vekSlotUsesKept = 4;

// The system variables with values of their own; any other listed name gives Null.
enum vekSysKind : int {
    vekSysOther,
    vekSysDate,
    vekSysTime,
    vekSysPage,
    vekSysPageNo,
    vekSysTotalPages,
    vekSysTotalPagesNo,
    vekSysLine,
    vekSysLineNo,
    vekSysCopyName
};

// Listed names are matched ignoring case, but only the names as the list holds them have values.
int vekSysKindOf(QStringView Name) {
    static constexpr std::pair<QStringView, vekSysKind> Kinds[]{{u"Date", vekSysDate},
                                                                {u"Time", vekSysTime},
                                                                {u"Page", vekSysPage},
                                                                {u"Page#", vekSysPageNo},
                                                                {u"TotalPages", vekSysTotalPages},
                                                                {u"TotalPages#", vekSysTotalPagesNo},
                                                                {u"Line", vekSysLine},
                                                                {u"Line#", vekSysLineNo},
                                                                {u"CopyName#", vekSysCopyName}};
    for (const auto& [Text, Kind] : Kinds)
        if (Name == Text) return Kind;
    return vekSysOther;
}

// Pops the name of a variable under evaluation, also when its evaluation raises.
struct vekVariableCalcGuard {
    QStringList& List;
    ~vekVariableCalcGuard() { List.removeLast(); }
};
} // namespace vekReportBuild_cpp
} // namespace

using namespace vekReportBuild_cpp;

// --- building -------------------------------------------------------------------------------------------

bool TvekReport::PrepareReport(bool ClearLastReport) {
    if (ClearLastReport && FPreviewPages) FPreviewPages->Clear();
    FErrors->Clear();
    FTerminated = false;
    bool Result = false;

    for (int I = 0; I < FDataSets->Count(); ++I) {
        TvekDataSetItem* Item = FDataSets->Items(I);
        if (Item->DataSet() == nullptr) {
            QString Error =
                Format(vekResources().Get(QStringLiteral("clDSNotExist")), {Variant(Item->DataSetName())});
            if (MissingDataSetHint)
                if (const QString Hint = MissingDataSetHint(Item->DataSetName()); !Hint.isEmpty())
                    Error += (Error.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". ")) + Hint;
            FErrors->Add(Error);
        }
    }

    if (FErrors->Count() == 0) {
        const QString SavedPassword = FReportOptions->Password;
        const int SavedSplicingLine = FPrintOptions->SplicingLine;
        const bool DestroyForms = FEngineOptions->DestroyForms;
        std::unique_ptr<TStream> Snapshot;
        QString SnapshotFile;
        const auto DropSnapshot = [&] {
            Snapshot.reset();
            if (!SnapshotFile.isEmpty()) QFile::remove(SnapshotFile);
        };
        bool Snapshotted = !DestroyForms;
        if (DestroyForms) {
            try {
                if (FEngineOptions->UseFileCache) {
                    SnapshotFile = vekCreateTempFile(FEngineOptions->TempDir);
                    Snapshot = std::make_unique<TFileStream>(SnapshotFile, fmCreate);
                } else {
                    Snapshot = std::make_unique<TMemoryStream>();
                }
                // Stored without scrambling: the snapshot never leaves this build. The password stays
                // empty until the template comes back from it.
                FReportOptions->Password.clear();
                SaveToStream(Snapshot.get(), true, false, false);
                Snapshotted = true;
            } catch (const Exception& E) {
                // Without a copy the build could not be undone: it does not start.
                FErrors->Add(E.Message());
                DropSnapshot();
                FReportOptions->Password = SavedPassword;
            }
        }

        if (Snapshotted) {
            try {
                if (OnBeginDoc) OnBeginDoc(this);
                if (PrepareScript()) {
                    if (OnAfterScriptCompile) OnAfterScriptCompile(this);
                    if (FScript->Statement() != nullptr && FScript->Statement()->Count() > 0)
                        GuardScriptCall([this] { FScript->Execute(); });
                    bool Completed = false;
                    if (!FTerminated) {
                        if (!FEngine) throw Exception(QStringLiteral("The report has no engine to build it"));
                        Completed = FEngine->Run();
                        if (Completed && !FTerminated) {
                            if (OnEndDoc) OnEndDoc(this);
                            Result = true;
                        }
                    }
                    if (!Completed || FTerminated) ClosePreviewForm();
                }
            } catch (const Exception& E) {
                FErrors->Add(E.Message());
            } catch (const std::bad_alloc&) {
                FErrors->Add(QStringLiteral("Out of memory"));
            } catch (const std::exception& E) {
                FErrors->Add(QString::fromUtf8(E.what()));
            }
        }

        if (DestroyForms && Snapshot) {
            const QStringList KeptErrors = FErrors->ToStringList();
            QString ReloadError;
            Snapshot->SetPosition(0);
            FReloading = true;
            // The reload reports nothing itself: its errors join the build's.
            const TvekSilentMode Mode = FEngineOptions->NewSilentMode;
            FEngineOptions->NewSilentMode = simSilent;
            try {
                LoadFromStream(Snapshot.get());
            } catch (const Exception& E) {
                ReloadError = E.Message();
            }
            const QStringList ReloadErrors = FErrors->ToStringList();
            FEngineOptions->NewSilentMode = Mode;
            FReloading = false;
            FReportOptions->Password = SavedPassword;
            FPrintOptions->SplicingLine = SavedSplicingLine;
            DropSnapshot();
            FErrors->Clear();
            FErrors->AddStrings(KeptErrors);
            FErrors->AddStrings(ReloadErrors);
            if (!ReloadError.isEmpty()) FErrors->Add(ReloadError);
        }
    }

    if (FErrors->Count() > 0) {
        Result = false;
        ReportErrors();
    }
    return Result;
}

bool TvekReport::PrepareScript() {
    FExpressionCache->Clear();
    FNameKinds.clear();
    ++FNameKindsGeneration;
    FExpressionCache->SetScriptLanguage(FScriptLanguage);
    if (FEngine) FEngine->NotifyList->Clear();

    FScript->ClearItems(this);
    FLocalValue = nullptr;
    FSelfValue = nullptr;
    FScript->SetAddedBy(this);
    FScript->SetMainProg(true);
    struct AddedByReset {
        TtlScript* Script;
        ~AddedByReset() { Script->SetAddedBy(nullptr); }
    } Reset{FScript};

    const TObjectList Objects = AllObjects();
    for (TvekComponent* Obj : Objects) {
        Obj->SetIsDesigning(false);
        Obj->BeforeStartReport();
        if (Is<TvekPictureView>(Obj)) static_cast<TvekPictureView*>(Obj)->FPictureChanged = true;
        if (!Obj->Name().isEmpty()) FScript->AddObject(Obj->Name(), Obj);
    }

    FScript->AddObject(QStringLiteral("Report"), this);
    FScript->AddObject(QStringLiteral("Engine"), FEngine.get());
    FScript->AddObject(QStringLiteral("Outline"), FPreviewPages ? FPreviewPages->Outline.get() : nullptr);
    FScript->AddVariable(QStringLiteral("Value"), QStringLiteral("Variant"), Variant::Null());
    FScript->AddVariable(QStringLiteral("Self"), QStringLiteral("TvekView"), Variant::Null());
    const auto Callback = [this](TObject*, TClass, const QString& MethodName, Variant& Params) {
        return CallMethod(MethodName, Params);
    };
    // Get runs for every value an expression reads: it takes its argument from the call itself, without
    // the argument array the other callbacks receive. Neither keeps its arguments past the call.
    FScript->AddMethod(QStringLiteral("function Get(Name: String): Variant"),
                       [this](TObject*, TClass, const QString&, TtlMethodHelper* Call) {
                           return GetScriptValueOf(Call->GetParam(0)->FValue.ToString());
                       });
    FScript->AddMethod(QStringLiteral("procedure Set(Name: String; Value: Variant)"),
                       [this](TObject*, TClass, const QString&, TtlMethodHelper* Call) {
                           FVariables->SetVariable(Call->GetParam(0)->FValue.ToString(),
                                                   Call->GetParam(1)->FValue);
                           return Variant();
                       });
    FScript->AddMethod(
        QStringLiteral("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"),
        Callback);
    for (const char* Name : {"SUM", "AVG", "MIN", "MAX"})
        FScript->AddMethod(
            QStringLiteral("macrofunction ") + QLatin1String(Name) +
                QStringLiteral("(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant"),
            Callback);
    FScript->AddMethod(QStringLiteral("macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant"),
                       Callback);

    FLocalValue = FScript->Find(QStringLiteral("Value"));
    FSelfValue = FScript->Find(QStringLiteral("Self"));

    FScript->SetLines(FScriptText->ToStringList());
    FScript->SetSyntaxType(FScriptLanguage);
    const bool Result = FScript->Compile();
    if (!Result)
        FErrors->Add(Format(vekResources().Get(QStringLiteral("clScrError")),
                            {Variant(FScript->ErrorPos()), Variant(FScript->ErrorMsg())}));
    return Result;
}

// --- values ---------------------------------------------------------------------------------------------

TvekReport::TvekNameKind* TvekReport::NameKindOf(const QString& Expr) {
    const QChar* Where = Expr.constData();
    // Two slots for each place, so that two lasting texts meeting there do not push each other out.
    const quint64 Mixed = quint64(quintptr(Where) / alignof(std::max_align_t)) * 0x9E3779B97F4A7C15ull;
    TvekNameSlot* Pair = &FNameSlots[(Mixed >> 32) % (FNameSlots.size() / 2) * 2];
    for (TvekNameSlot* Slot : {Pair, Pair + 1})
        if (Slot->Generation == FNameKindsGeneration && Slot->Text.constData() == Where &&
            Slot->Text.size() == Expr.size()) {
            if (Slot->Uses < vekSlotUsesKept) ++Slot->Uses;
            return Slot->Kind;
        }

    auto It = FNameKinds.constFind(Expr);
    if (It == FNameKinds.cend()) {
        // Texts built at run time (Get with a computed name) must not make the table grow without end.
        if (FNameKinds.size() >= vekMaxNameKinds) FNameKinds.clear();
        ++FNameKindsGeneration;
        TvekNameKind Kind;
        const qsizetype Pos = vekFieldDot(Expr);
        if (Pos >= 0) {
            Kind.Field = Expr.mid(Pos + 2);
            Kind.Field.chop(1);
            Kind.IsField = !Kind.Field.isEmpty();
            if (Kind.IsField) Kind.DataSetName = Expr.left(Pos);
        }
        It = FNameKinds.insert(Expr, std::move(Kind));
    }
    // The table is never shared: its entries may be changed in place.
    TvekNameKind* Found = const_cast<TvekNameKind*>(&It.value());
    // A text made afresh for each request only wears the used slots down. A string takes the more worn
    // slot once that is worn out and the same text is met there a second time, so that texts made
    // afresh (often in the place the one before was freed from) do not keep replacing each other.
    for (TvekNameSlot* Slot : {Pair, Pair + 1})
        if (Slot->Generation != FNameKindsGeneration) Slot->Uses = 0;
    // Between two slots worn alike, the one that saw this string last, else one that saw none: two
    // lasting texts that share a place, met in turn, each take a slot instead of taking turns at one.
    const auto SawThis = [&](const TvekNameSlot& S) { return S.Seen == Where && S.SeenKind == Found; };
    TvekNameSlot* Slot =
        Pair[1].Uses < Pair[0].Uses   ? Pair + 1
        : Pair[0].Uses < Pair[1].Uses ? Pair
        : SawThis(Pair[1]) || (!SawThis(Pair[0]) && Pair[0].Seen != nullptr && Pair[1].Seen == nullptr)
            ? Pair + 1
            : Pair;
    if (Slot->Uses > 0) {
        --Slot->Uses;
    } else if (Slot->Seen != Where || Slot->SeenKind != Found) {
        Slot->Seen = Where;
        Slot->SeenKind = Found;
    } else {
        Slot->Text = Expr;
        Slot->Generation = FNameKindsGeneration;
        Slot->Kind = Found;
    }
    return Found;
}

Variant TvekReport::SysVariableValue(int Kind) const {
    TvekCustomEngine* E = FEngine.get();
    TvekCustomPreviewPages* P = FPreviewPages.get();
    switch (Kind) {
    case vekSysDate: return Variant::FromDate(E != nullptr ? E->StartDate : 0);
    case vekSysTime: return Variant::FromDate(E != nullptr ? E->StartTime : 0);
    case vekSysPage: return Variant(P != nullptr ? P->GetLogicalPageNo() : 0);
    case vekSysPageNo: return Variant(P != nullptr ? P->CurPage + 1 : 0);
    case vekSysTotalPages: return Variant(P != nullptr ? P->GetLogicalTotalPages() : 0);
    case vekSysTotalPagesNo: return Variant(E != nullptr ? E->TotalPages : 0);
    case vekSysLine: return Variant(E != nullptr ? E->CurLine : 0);
    case vekSysLineNo: return Variant(E != nullptr ? E->CurLineThrough : 0);
    case vekSysCopyName: return GlobalVariables()->Variables(QStringLiteral("CopyName0"));
    default: return Variant::Null();
    }
}

bool TvekReport::DoGetValue(const QString& Expr, Variant& Value) {
    TvekNameKind* Kind = nullptr;
    return LookUp(Expr, Value, Kind);
}

int TvekReport::SysKindOf(TvekNameKind& Kind, const QString& Expr) {
    if (FSysNamesStale) {
        FSysNames.clear();
        for (int I = 0; I < FSysVariables->Count(); ++I) FSysNames.append(FSysVariables->Strings(I));
        FSysNamesStale = false;
        ++FSysNamesVersion;
    }
    if (Kind.SysVersion != FSysNamesVersion) {
        Kind.SysVersion = FSysNamesVersion;
        Kind.SysKind = -1;
        for (const QString& Name : std::as_const(FSysNames))
            if (vekSameName(Name, Expr)) {
                Kind.SysKind = qint8(vekSysKindOf(Name));
                break;
            }
    }
    return Kind.SysKind;
}

bool TvekReport::LookUp(const QString& Expr, Variant& Value, TvekNameKind*& Kind) {
    Value = Variant::Null();

    Kind = NameKindOf(Expr);
    if (Kind->IsField) {
        TvekDataSetItem* Item = FDataSets->Find(QStringView(Kind->DataSetName));
        if (TvekDataSet* DS = Item != nullptr ? Item->DataSet() : nullptr) {
            // A copy: the dataset may ask the report for values, which can move the table's entries.
            const QString Field = Kind->Field;
            Value = DS->GetValue(Field);
            if (FEngineOptions->ConvertNulls && Value.IsNull()) {
                switch (DS->GetFieldType(Field)) {
                case fftNumeric: Value = Variant(0); break;
                case fftString: Value = Variant(QString()); break;
                case fftBoolean: Value = Variant(false); break;
                }
            }
            return true;
        }
    }

    if (SysKindOf(*Kind, Expr) >= 0) {
        Value = SysVariableValue(Kind->SysKind);
        return true;
    }

    const quint64 Generation = FNameKindsGeneration;
    if (OnGetValue || OnNewGetValue) {
        Variant V;
        if (OnGetValue) OnGetValue(Expr, V);
        if (OnNewGetValue) OnNewGetValue(this, Expr, V);
        if (!V.IsEmpty()) {
            Value = V;
            return true;
        }
    }

    const int VarIndex = FVariables->IndexOf(Expr);
    if (VarIndex >= 0) {
        const Variant V = FVariables->Items(VarIndex)->Value();
        const QString Text = V.IsString() ? V.ToString() : QString();
        if (!V.IsString() || Text.contains(u'\n') || Text.contains(u'\r')) {
            Value = V;
            return true;
        }
        // A one-line text is an expression. One that needs its own value never ends: refuse it.
        const QString Key = Expr.toUpper();
        if (FVariablesInCalc.contains(Key)) {
            const QString Msg = QStringLiteral("Variable \"%1\" refers to itself").arg(Expr);
            FErrors->Add(Msg);
            throw Exception(Msg);
        }
        FVariablesInCalc.append(Key);
        vekVariableCalcGuard Guard{FVariablesInCalc};
        Value = Calc(Text);
        return true;
    }

    const int GlobalIndex = GlobalVariables()->IndexOf(Expr);
    if (GlobalIndex >= 0) {
        Value = GlobalVariables()->Items(GlobalIndex)->Value();
        return true;
    }

    // The host's events may have asked for other texts meanwhile.
    if (Generation != FNameKindsGeneration) Kind = NameKindOf(Expr);
    const quint64 ScriptVersion = FScript->FTableVersion + 1;
    if (Kind->ScriptVersion != ScriptVersion) {
        TtlCustomVariable* Symbol = FScript->FindLocal(Expr);
        if (Symbol != nullptr && (Symbol->Is(tlscProc) || dynamic_cast<TtlMethodHelper*>(Symbol) != nullptr))
            Symbol = nullptr;
        Kind->Symbol = Symbol;
        Kind->ScriptVersion = ScriptVersion;
    }
    if (Kind->Symbol != nullptr) {
        Value = Kind->Symbol->GetValue();
        return true;
    }
    return false;
}

Variant TvekReport::Calc(const QString& Expr) {
    return Calc(Expr, nullptr, false);
}

namespace {
namespace vekReportBuild_cpp {

// The same value, kind and all, and 0 apart from -0 (equal values that may give different results):
// what a reference gives must not have changed at all.
bool vekSameValue(const Variant& A, const Variant& B) {
    if (A.VarType() != B.VarType() || !VarSameValue(A, B)) return false;
    return (A.Kind() != VarKind::Double && A.Kind() != VarKind::Date) ||
           std::signbit(A.RawDouble()) == std::signbit(B.RawDouble());
}

} // namespace vekReportBuild_cpp
} // namespace

struct TvekCalcMemo {
    TtlCustomVariable* Function = nullptr;
    quint64 FunctionVersion = 0;
    quint64 ScriptVersion = 0;
    bool Pure = false;
    QStringList Names;           // the system variables it reads
    std::vector<Variant> Values; // theirs when Result was given
    std::vector<Variant> Now;    // theirs now (kept for its room)
    Variant Result;
    bool Known = false;
};

std::shared_ptr<TvekCalcMemo> TvekReport::CalcMemo(TvekNameKind& Kind, const QString& Expr,
                                                   TtlCustomVariable* Function) {
    using namespace vekReportBuild_cpp;
    const quint64 ScriptVersion = FScript->FTableVersion + 1;
    TvekCalcMemo* Memo = Kind.Memo.get();
    if (Memo == nullptr || Memo->Function != Function || Memo->FunctionVersion != Kind.FunctionVersion ||
        Memo->ScriptVersion != ScriptVersion) {
        if (Memo == nullptr) {
            Kind.Memo = std::make_shared<TvekCalcMemo>();
            Memo = Kind.Memo.get();
        }
        *Memo = TvekCalcMemo();
        Memo->Function = Function;
        Memo->FunctionVersion = Kind.FunctionVersion;
        Memo->ScriptVersion = ScriptVersion;
        // A reference calls the script's Get: the report's own, unless the script has one of its own.
        const TtlCustomVariable* Get = FScript->FindLocal(QStringLiteral("Get"));
        Memo->Pure = FExpressionCache->ScriptLanguage().compare(QLatin1String("PascalScript"),
                                                                Qt::CaseInsensitive) == 0 &&
                     Get != nullptr && Get->Is(tlscHelper) && vekReferencesAlone(Expr, Memo->Names);
    }
    return Memo->Pure ? Kind.Memo : nullptr;
}

bool TvekReport::PlainReference(const QString& Expr) {
    TvekNameKind* Kind = NameKindOf(Expr);
    if (Kind->IsField) {
        // As LookUp: a field of a dataset found is read from it, whatever else the text could name.
        TvekDataSetItem* Item = FDataSets->Find(QStringView(Kind->DataSetName));
        if (TvekDataSet* DS = Item != nullptr ? Item->DataSet() : nullptr) {
            const QString Field = Kind->Field;
            return Is<TvekDBDataset>(DS) && DS->HasField(Field);
        }
    }
    return SysKindOf(*Kind, Expr) >= 0;
}

bool TvekReport::PlainCondition(const QString& Expr) {
    const TtlCustomVariable* Get = FScript->FindLocal(QStringLiteral("Get"));
    QStringList Names;
    if (FExpressionCache->ScriptLanguage().compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) != 0 ||
        Get == nullptr || !Get->Is(tlscHelper) || !vekReferencesAlone(Expr, Names))
        return false;
    for (const QString& Name : std::as_const(Names))
        if (!PlainReference(Name)) return false;
    return true;
}

Variant TvekReport::Calc(const QString& Expr, TtlScript* AScript, bool RaiseOnly) {
    TtlScript* Script = AScript != nullptr ? AScript : FScript;
    Variant Value;
    TvekNameKind* Kind = nullptr;
    if (LookUp(Expr, Value, Kind)) return Value;

    QString ErrorMsg;
    TtlCustomVariable* Function = Kind->Function;
    if (Kind->FunctionVersion != FExpressionCache->Version() + 1 || Kind->FunctionScript != Script) {
        Function = FExpressionCache->Function(Expr, ErrorMsg, Script);
        // Compiling may have asked for other texts.
        if (Function != nullptr) {
            const quint64 Version = FExpressionCache->Version() + 1;
            Kind = NameKindOf(Expr);
            Kind->Function = Function;
            Kind->FunctionVersion = Version;
            Kind->FunctionScript = Script;
        }
    }
    if (Function != nullptr) {
        // A condition of system variables alone gives what it gave for the same values: they are read
        // as its references would read them (without side effects), and it runs only when one moved.
        // Held: the lookups below may drop the text's entry (and Kind with it).
        const std::shared_ptr<TvekCalcMemo> Memo = CalcMemo(*Kind, Expr, Function);
        bool Read = Memo != nullptr;
        if (Read) {
            Memo->Now.resize(size_t(Memo->Names.size()));
            // Read as Get reads them: a data field comes first (none has such a name), then the system
            // variables; any other name has its own ways (events, expressions) and is left to the run.
            for (qsizetype I = 0; I < Memo->Names.size() && Read; ++I) {
                TvekNameKind& Of = *NameKindOf(Memo->Names[I]);
                Read = !Of.IsField && SysKindOf(Of, Memo->Names[I]) >= 0;
                if (Read) Memo->Now[size_t(I)] = SysVariableValue(Of.SysKind);
            }
            if (Read && Memo->Known &&
                std::equal(Memo->Now.begin(), Memo->Now.end(), Memo->Values.begin(), Memo->Values.end(),
                           vekReportBuild_cpp::vekSameValue))
                return Memo->Result;
        }
        Value = FExpressionCache->Run(Function, ErrorMsg, Script);
        if (Read && ErrorMsg.isEmpty() && Memo->Function == Function) {
            Memo->Values.swap(Memo->Now);
            Memo->Result = Value;
            Memo->Known = true;
        }
    }
    if (ErrorMsg.isEmpty()) return Value;
    if (ErrorMsg == vekFloatDivByZero && FEngineOptions->IgnoreDevByZero) return Value;
    if (RaiseOnly) throw Exception(vekResources().Get(QStringLiteral("clErrorInExp")) + ErrorMsg);
    if (!FCurObject.isEmpty()) ErrorMsg = FCurObject + QStringLiteral(": ") + ErrorMsg;
    FErrors->Add(ErrorMsg);
    throw Exception(ErrorMsg);
}

Variant TvekReport::GetScriptValue(Variant& Params) {
    return GetScriptValueOf(vekParam(Params, 0).ToString());
}

Variant TvekReport::GetScriptValueOf(const QString& Name) {
    Variant Value;
    if (DoGetValue(Name, Value)) return Value;
    const qsizetype Paren = Name.indexOf(u'(');
    if (Paren >= 0 && vekIsAggregateName(Name.left(Paren).trimmed().toUpper())) return Calc(Name);
    FErrors->Add(vekResources().Get(QStringLiteral("clUnknownVar")) + u' ' + Name);
    return Variant::Null();
}

Variant TvekReport::SetScriptValue(Variant& Params) {
    FVariables->SetVariable(vekParam(Params, 0).ToString(), vekParam(Params, 1));
    return Variant();
}

Variant TvekReport::AggregateCall(const QString& Name, Variant& Params) {
    TtlScript* Running = FScript->ProgRunning();
    // The band and flags arrive as source texts; an omitted one as its default 0.
    const auto Argument = [this, Running](const Variant& Arg) -> Variant {
        if (!Arg.IsString()) return Arg.IsEmpty() || Arg.IsNull() ? Variant(0) : Arg;
        const QString Text = Arg.ToString().trimmed();
        if (Text.isEmpty()) return Variant(0);
        return Calc(Text, Running);
    };
    const bool IsCount = Name == QLatin1String("COUNT");
    const QString Expression = IsCount ? QString() : vekParam(Params, 0).ToString();
    const Variant Band = Argument(vekParam(Params, IsCount ? 0 : 1));
    const Variant Flags = Argument(vekParam(Params, IsCount ? 1 : 2));
    TvekComponent* BandObj = nullptr;
    if (!(Band.IsNumeric() && Band.ToInt64() == 0)) BandObj = dynamic_cast<TvekComponent*>(tlObjectOf(Band));
    if (!FEngine) return Variant::Null();
    return FEngine->GetAggregateValue(Name, Expression, BandObj, Flags.ToInt());
}

Variant TvekReport::CallMethod(const QString& MethodName, Variant& Params) {
    // Get runs for every value an expression reads: an ASCII name (all of them in practice) is compared
    // ignoring case instead of being upper-cased first.
    const bool Ascii =
        std::all_of(MethodName.begin(), MethodName.end(), [](QChar C) { return C.unicode() < 0x80; });
    const QString Upper = Ascii ? QString() : MethodName.toUpper();
    const auto Is = [&](QStringView Name) { return Ascii ? vekSameName(MethodName, Name) : Upper == Name; };
    if (Is(u"GET")) return GetScriptValue(Params);
    if (Is(u"SET")) return SetScriptValue(Params);
    if (Is(u"IIF")) {
        try {
            TtlScript* Running = FScript->ProgRunning();
            const Variant Condition = Calc(vekParam(Params, 0).ToString(), Running);
            const bool IsTrue =
                Condition.IsBool() ? Condition.ToBool() : Condition.IsNumeric() && Condition.ToDouble() != 0;
            return Calc(vekParam(Params, IsTrue ? 1 : 2).ToString(), Running);
        } catch (const std::exception&) {
            return Variant();
        }
    }
    const QString Name = Ascii ? MethodName.toUpper() : Upper;
    if (vekIsAggregateName(Name)) return AggregateCall(Name, Params);
    return DoUserFunction(MethodName, Params);
}

Variant TvekReport::DoUserFunction(const QString& MethodName, Variant& Params) {
    if (OnUserFunction) return OnUserFunction(MethodName, Params);
    return Variant();
}

void TvekReport::AddFunction(const QString& FuncName, const QString& Category, const QString& Description) {
    FScript->SetAddedBy(nullptr);
    FScript->AddMethod(
        FuncName,
        [this](TObject*, TClass, const QString& MethodName, Variant& Params) {
            return DoUserFunction(MethodName, Params);
        },
        Category, Description);
}

Variant TvekReport::GetLocalValue() const {
    return FLocalValue != nullptr ? FLocalValue->GetValue() : Variant::Null();
}

void TvekReport::SetLocalValue(const Variant& Value) {
    if (FLocalValue != nullptr) FLocalValue->SetValue(Value);
}

Variant TvekReport::GetSelfValue() const {
    return FSelfValue != nullptr ? FSelfValue->GetValue() : Variant::Null();
}

void TvekReport::SetSelfValue(TvekView* View) {
    SetSelfObject(View);
}

void TvekReport::SetSelfObject(TObject* Obj) {
    if (FSelfValue != nullptr) FSelfValue->SetValue(tlObjectToVariant(Obj));
}

bool TvekReport::GetGlobalVariable(const QString& Name, Variant& Value) {
    const int Index = GlobalVariables()->IndexOf(Name);
    if (Index < 0) return false;
    Value = GlobalVariables()->Items(Index)->Value();
    return true;
}

bool TvekReport::FindVariable(const QString& Name, Variant& Value) {
    const int Index = FVariables->IndexOf(Name);
    if (Index < 0) return false;
    Value = FVariables->Items(Index)->Value();
    return true;
}

bool TvekReport::IsDataSetField(const QString& Text) {
    TvekDataSet* DS = nullptr;
    QString Field;
    GetDatasetAndField(Text, DS, Field);
    return DS != nullptr && !Field.isEmpty();
}

// --- datasets by user name ------------------------------------------------------------------------------

TvekDataSet* TvekReport::GetDataset(const QString& Name) const {
    TvekDataSetItem* Item = FDataSets->Find(Name);
    return Item != nullptr ? Item->DataSet() : nullptr;
}

void TvekReport::GetDatasetAndField(const QString& ComplexName, TvekDataSet*& DataSet, QString& Field) const {
    DataSet = nullptr;
    Field.clear();
    // Look the dataset up without cutting its name out.
    const qsizetype Pos = vekFieldDot(ComplexName);
    if (Pos < 0) return;
    TvekDataSetItem* Item = FDataSets->Find(QStringView(ComplexName).left(Pos));
    DataSet = Item != nullptr ? Item->DataSet() : nullptr;
    Field = ComplexName.mid(Pos + 2);
    Field.chop(1);
}

QString TvekReport::GetAlias(TvekDataSet* DataSet) const {
    if (DataSet == nullptr) return QString();
    if (FDataSets->Find(DataSet) != nullptr) return DataSet->UserName();
    return vekResources().Get(QStringLiteral("clDSNotIncl"));
}

void TvekReport::GetDataSetList(TStrings* List, bool OnlyDB) const {
    List->Clear();
    for (int I = 0; I < FDataSets->Count(); ++I) {
        TvekDataSet* DS = FDataSets->Items(I)->DataSet();
        if (DS == nullptr || (OnlyDB && Is<TvekUserDataSet>(DS))) continue;
        List->AddObject(DS->UserName(), DS);
    }
}

void TvekReport::GetActiveDataSetList(TStrings* List) const {
    if (FEngineOptions->UseGlobalDataSetList) {
        vekGetDataSetList(List);
        return;
    }
    List->Clear();
    for (int I = 0; I < FEnabledDataSets->Count(); ++I)
        if (TvekDataSet* DS = FEnabledDataSets->Items(I)->DataSet()) List->AddObject(DS->UserName(), DS);
}

// --- preview, design, print, export ---------------------------------------------------------------------

void TvekReport::ShowReport(bool ClearLastReport) {
    if (ClearLastReport && FPreviewPages) FPreviewPages->Clear();
    if (FOldStyleProgress) {
        if (PrepareReport(false)) ShowPreparedReport();
        return;
    }
    FTimer->start();
    ShowPreparedReport();
}

void TvekReport::OnTimer() {
    FTimer->stop();
    PrepareReport(false);
}

bool TvekReport::BuildTimerActive() const {
    return FTimer->isActive();
}

void TvekReport::ShowPreparedReport() {
    FPreviewForm = nullptr;
    if (FPreview) {
        FPreview->Report = this;
        FPreview->PreviewPages = FPreviewPages.get();
        FPreview->Init();
        return;
    }
    const TvekReportServiceFactories& Services = vekReportServices();
    if (!Services.CreatePreviewForm) return;
    TvekCustomPreviewForm* Form = Services.CreatePreviewForm(this);
    if (Form == nullptr) return;
    FPreviewForm = Form;
    if (TvekCustomPreview* Control = Form->Preview()) {
        Control->Report = this;
        Control->PreviewPages = FPreviewPages.get();
        FPreview = Control;
    }
    Form->SetDoubleBuffered(FPreviewOptions->DoubleBuffered);
    Form->Init();
    if (OnPreview) OnPreview(this);
    // Maximized keeps the window where it was designed to stand: the preview window itself maximizes
    // on Init, and the report must not move or resize it again.
    if (FPreviewOptions->Modal) {
        std::unique_ptr<TvekCustomPreviewForm> Owned(Form);
        Owned->ShowModal();
        Owned.reset();
        FPreviewForm = nullptr;
    } else {
        Form->FreeOnClose = true;
        Form->setAttribute(Qt::WA_DeleteOnClose);
        Form->show();
    }
}

void TvekReport::ClosePreviewForm() {
    TvekCustomPreviewForm* Form = FPreviewForm.data();
    if (Form == nullptr) return;
    if (Form->SessionOpen())
        Form->SetModalResult(mrCancel);
    else
        Form->close();
}

void TvekReport::ReadyForDesign() {
    // The compiled expressions refer to the symbols that go now.
    FExpressionCache->Clear();
    FScript->ClearItems(this);
    FLocalValue = nullptr;
    FSelfValue = nullptr;
    const TObjectList Objects = AllObjects();
    for (TvekComponent* Obj : Objects)
        if (Is<TvekCustomDBDataSet>(Obj)) Obj->BeforeStartReport();
}

void TvekReport::DesignReport(bool Modal, bool MDIChild) {
    Q_UNUSED(MDIChild);
    if (FDesigner || !DesignerFormClass) return;
    ReadyForDesign();
    FModified = false;

    std::unique_ptr<TvekCustomDesigner> Designer(DesignerFormClass(nullptr, this, false));
    if (!Designer) return;
    FDesigner = Designer.get();
    Designer->FormShow(Designer.get());
    if (Modal) {
        Designer->ShowModal();
        Designer.reset();
        AppHandleMessage();
        FDesigner = nullptr;
    } else {
        Designer->setAttribute(Qt::WA_DeleteOnClose);
        Designer.release()->show();
    }
}

void TvekReport::DesignReport(IvekDesignEnvironment* ADesigner, TObject* Editor) {
    if (FDesigner) {
        FDesigner->activateWindow();
        return;
    }
    if (ADesigner == nullptr || Editor == nullptr ||
        Editor->ClassName() != QLatin1String("TvekReportEditor") || !DesignerFormClass)
        return;
    ReadyForDesign();
    std::unique_ptr<TvekCustomDesigner> Designer(DesignerFormClass(nullptr, this, false));
    if (!Designer) return;
    FDesigner = Designer.get();
    Designer->FormShow(Designer.get());
    Designer->ShowModal();
    Designer.reset();
    FDesigner = nullptr;
}

bool TvekReport::DesignPreviewPage() {
    if (FDesigner) {
        FDesigner->activateWindow();
        return false;
    }
    if (!DesignerFormClass) return false;
    std::unique_ptr<TvekCustomDesigner> Designer(DesignerFormClass(nullptr, this, true));
    if (!Designer) return false;
    FDesigner = Designer.get();
    Designer->FormShow(Designer.get());
    Designer->ShowModal();
    const bool Result = Designer->Modified();
    Designer.reset();
    FDesigner = nullptr;
    return Result;
}

bool TvekReport::Print() {
    return FPreviewPages ? FPreviewPages->Print() : false;
}

bool TvekReport::Export(TvekCustomExportFilter* Filter) {
    return FPreviewPages ? FPreviewPages->Export(Filter) : false;
}

} // namespace vekora
