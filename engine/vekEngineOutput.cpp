// Printing one band: start-new-page, stretching and the shift tree, the fit test, moving and splitting
// over pages, suppressed values and subreports.

#include "core/data/vekAggregate.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/text/vekUnicodeUtils.h"
#include "engine/vekEngine.h"
#include "rtl/Bitmap.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include <algorithm>
#include <any>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <memory_resource>
#include <optional>
#include <set>

namespace vekora {

namespace {
namespace vek_engine_output {

// As dynamic_cast<T*>, by a walk up the class references: far cheaper than the run-time type search,
// and asked of every object printed. T declares VEK_CLASS itself.
template <class T, class F> T* As(F* Obj) {
    return Is<T>(Obj) ? static_cast<T*>(Obj) : nullptr;
}

constexpr double Tolerance = 0.0001;

// Open intervals that share more than the tolerance.
bool Overlaps(double A1, double A2, double B1, double B2) {
    return A1 < B2 - Tolerance && B1 < A2 - Tolerance;
}

double Bottom(const TvekComponent* C) {
    return C->Top() + C->Height();
}

// The dot-matrix text object's bottom frame line takes one character row below the object.
bool HasDMPBottomLine(TvekComponent* C) {
    if (C->ClassName() != QLatin1String("TvekDMPMemoView")) return false;
    auto* V = static_cast<TvekView*>(C);
    return V->Frame()->Typ().Contains(ftBottom);
}
constexpr double DMPCharY = 17;

// Lists taken for every band printed stay on the stack while a band has a few dozen objects.
struct StackBuffer {
    std::array<std::byte, 512> Bytes;
    std::pmr::monotonic_buffer_resource Resource{Bytes.data(), Bytes.size()};
};

std::pmr::vector<TvekReportComponent*> PrintableObjects(TvekBand* Band, std::pmr::memory_resource* Memory) {
    std::pmr::vector<TvekReportComponent*> Result(Memory);
    Result.reserve(Band->Objects().size());
    for (TvekComponent* C : Band->Objects())
        if (auto* RC = vek_engine_output::As<TvekReportComponent>(C)) Result.push_back(RC);
    return Result;
}

// Moves views and their new position in one step, so that positions are read before any parent changes.
struct MovedView {
    TvekView* View;
    double Left;
    double Top;
};

// How often texts mention each of a few names (case ignored): a text is read once, without a copy of
// each of its words.
class TNameCounts {
public:
    void Want(const QString& Name) {
        FCounts.insert(Name.toUpper(), 0);
        FLongest = std::max(FLongest, Name.size());
    }
    int Count(const QString& Name) const { return FCounts.value(Name.toUpper()); }
    void Read(const QString& Text) {
        const qsizetype N = Text.size();
        const QChar* T = Text.constData();
        for (qsizetype I = 0; I < N;) {
            if (!T[I].isLetter() && T[I] != u'_') {
                ++I;
                continue;
            }
            const qsizetype From = I;
            bool Ascii = true;
            for (; I < N && (T[I].isLetterOrNumber() || T[I] == u'_'); ++I)
                if (T[I].unicode() >= 0x80) Ascii = false;
            const qsizetype Length = I - From;
            if (Ascii) {
                // Upper-casing keeps an ASCII word's length: one longer than every name is none of them.
                if (Length > FLongest) continue;
                FKey.resize(Length);
                QChar* K = FKey.data();
                for (qsizetype J = 0; J < Length; ++J) {
                    const char16_t C = T[From + J].unicode();
                    K[J] = QChar(C >= u'a' && C <= u'z' ? char16_t(C - 32) : C);
                }
            } else {
                FKey = QStringView(T + From, Length).toString().toUpper();
            }
            if (const auto It = FCounts.find(FKey); It != FCounts.end()) ++It.value();
        }
    }

private:
    QHash<QString, int> FCounts;
    qsizetype FLongest = 0;
    QString FKey;
};

// Reads an object's properties as AllDiff gives them, with the data it stores whole (PropData: texts
// of 8 or 16 bits among other bytes) read every way a text can stand there.
void ReadStoredNames(const QString& Text, TNameCounts& Counts) {
    Counts.Read(Text);
    static const QString Attr = QStringLiteral("PropData=\"");
    for (qsizetype At = Text.indexOf(Attr); At >= 0; At = Text.indexOf(Attr, At)) {
        At += Attr.size();
        const qsizetype End = Text.indexOf(u'"', At);
        if (End < 0) break;
        const QByteArray Bytes = QByteArray::fromHex(Text.mid(At, End - At).toLatin1());
        Counts.Read(QString::fromLatin1(Bytes));
        for (qsizetype Odd = 0; Odd < 2; ++Odd) {
            QString Wide;
            Wide.reserve(Bytes.size() / 2);
            for (qsizetype I = Odd; I + 1 < Bytes.size(); I += 2)
                Wide.append(QChar(char16_t(uchar(Bytes[I]) | uchar(Bytes[I + 1]) << 8)));
            Counts.Read(Wide);
        }
        At = End;
    }
}

// Reads the names an object's properties hold: its texts, the names of the objects it refers to and
// those its parts hold (a font, a frame), pictures left out.
void ReadPropertyNames(TObject* Obj, TNameCounts& Counts, int Depth) {
    for (const TPropInfo* P : GetPropInfos(Obj->ClassType())) {
        switch (P->Kind()) {
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString: Counts.Read(P->GetStr(Obj)); break;
        case tkClass: {
            TObject* Part = P->GetObject(Obj);
            if (Part == nullptr || Is<TBitmap>(Part)) break;
            if (auto* C = dynamic_cast<TvekComponent*>(Part))
                Counts.Read(C->Name());
            else if (auto* S = dynamic_cast<TStrings*>(Part))
                Counts.Read(S->Text());
            else if (auto* W = dynamic_cast<TvekWideStrings*>(Part))
                Counts.Read(W->Text());
            else if (Depth < 4)
                ReadPropertyNames(Part, Counts, Depth + 1);
            break;
        }
        default: break;
        }
    }
}

// Whether the object holds a picture: its stored form is then mostly the picture's bytes.
bool HoldsPicture(TObject* Obj) {
    for (const TPropInfo* P : GetPropList(Obj->ClassType(), {tkClass}))
        if (TObject* Part = P->GetObject(Obj);
            Part != nullptr && Is<TBitmap>(Part) && !static_cast<TBitmap*>(Part)->IsEmpty())
            return true;
    return false;
}

// Whether the object names a routine for any of its events, or holds a handler of the host's.
bool HasEvent(TvekComponent* C) {
    for (const TPropInfo* P : GetPropList(C->ClassType(), {tkMethod})) {
        const std::any Handler = P->GetMethod(C);
        const QString* Name = std::any_cast<QString>(&Handler);
        if (Name == nullptr || !Name->isEmpty()) return true;
    }
    return false;
}

} // namespace vek_engine_output
} // namespace

// --- data nothing reads in the first of two passes ------------------------------------------------------

void TvekEngine::FindUnreadData() {
    FUnreadData.clear();
    // Only a saving: what cannot be told (a dataset that does not list its fields, say) leaves every
    // object's data read, as before.
    try {
        FindUnreadObjects();
    } catch (...) {
        FUnreadData.clear();
    }
}

void TvekEngine::FindUnreadObjects() {
    using namespace vek_engine_output;
    // The first pass keeps no object of a band, only where the bands go: an object's text is read
    // there only by what sizes the band (a text that stretches) or by what reads the object itself.
    // No routine of the host's or the script's runs while bands print when none is named for an event.
    if (Report->OnBeforePrint || Report->OnAfterPrint || Report->OnGetValue || Report->OnNewGetValue ||
        Report->OnUserFunction || Report->OnManualBuild || HasEvent(Report))
        return;
    std::vector<TvekCustomMemoView*> Memos;
    TNameCounts Names;
    QStringList Reads;
    for (TObject* O : Report->AllObjects()) {
        auto* C = dynamic_cast<TvekComponent*>(O);
        if (C == nullptr) continue;
        if (HasEvent(C)) return;
        if (C->ClassType() != TvekMemoView::StaticClass() || !Is<TvekBand>(C->Parent())) continue;
        auto* Memo = static_cast<TvekCustomMemoView*>(C);
        if (Memo->StretchMode() != smDontStretch || Memo->AutoWidth() || !Memo->DataReads(Reads)) continue;
        const QString Condition = Memo->Highlight()->Condition();
        if (!Condition.trimmed().isEmpty() && !Report->PlainCondition(Condition)) continue;
        if (!std::all_of(Reads.cbegin(), Reads.cend(),
                         [&](const QString& E) { return Report->PlainReference(E); }))
            continue;
        Memos.push_back(Memo);
        Names.Want(Memo->Name());
    }
    if (Memos.empty()) return;
    // An object can also be reached without its name, from another one or by a computed name.
    static const char* const Ways[] = {"ALLOBJECTS", "CALC",  "COMPONENTS", "FINDCOMPONENT", "FINDOBJECT",
                                       "GET",        "ITEMS", "OBJECTS",    "PAGES",         "PARENT"};
    for (const char* Way : Ways) Names.Want(QString::fromLatin1(Way));
    // An object's properties as stored, which leave out its own name: a text object's name counts only
    // where something else mentions it. One that holds a picture (never such a text object) is read from
    // the properties themselves: writing the picture out would cost more than the pass saves.
    const auto Read = [&](TvekComponent* C) {
        if (HoldsPicture(C))
            ReadPropertyNames(C, Names, 0);
        else
            ReadStoredNames(C->AllDiff(nullptr), Names);
    };
    Read(Report);
    Names.Read(Report->ScriptText()->Text());
    // The variables are in the report's stored data too; a value that is no text names nothing.
    for (int I = 0; I < Report->Variables()->Count(); ++I) {
        const TvekVariable* V = Report->Variables()->Items(I);
        if (V->Value().IsString()) Names.Read(V->Value().ToString());
    }
    for (TObject* O : Report->AllObjects())
        if (auto* C = dynamic_cast<TvekComponent*>(O)) Read(C);
    for (const char* Way : Ways)
        if (Names.Count(QString::fromLatin1(Way)) > 0) return;
    for (TvekCustomMemoView* Memo : Memos)
        if (Names.Count(Memo->Name()) == 0) FUnreadData.insert(Memo);
}

bool TvekEngine::DataUnread(const TvekBand* Band, const TvekComponent* Obj) const {
    return !FinalPass && !FUnreadData.empty() && FOutputTo == nullptr && !Band->FHasVBands &&
           !IsVMasterPrint(Band) && FUnreadData.count(Obj) > 0 &&
           static_cast<const TvekStretcheable*>(Obj)->StretchMode() == smDontStretch;
}

// --- ShowBand and DoShow --------------------------------------------------------------------------------

void TvekEngine::ShowBand(TvekComponent* Obj) {
    auto* Band = vek_engine_output::As<TvekBand>(Obj);
    if (Band == nullptr || FPage == nullptr) return;
    if (Band->FKeepChild) StartKeep(Band);
    DoShow(Band);
    const bool ChildAllowed = !(Is<TvekDataBand>(Band) && static_cast<TvekDataBand*>(Band)->CurColumn() > 1);
    if (Band->Child() != nullptr && (Band->Visible() || Band->FPrintChildIfInvisible) && ChildAllowed) {
        // A title prints once, so its children are no reprinted header: those that do not fit go on to
        // the next page as after any other band instead of being laid out below the page's end.
        const bool TitleChain = FCallFromAddPage && Is<TvekReportTitle>(Band);
        if (TitleChain) FCallFromAddPage = false;
        try {
            ShowBand(Band->Child());
        } catch (...) {
            if (TitleChain) FCallFromAddPage = true;
            throw;
        }
        if (TitleChain) FCallFromAddPage = true;
    }
    if (Band->FKeepChild) EndKeep(Band);
    if (Is<TvekDataBand>(Band)) FAggregates->AddValue(Band, 0);
}

void TvekEngine::StretchedPrint(TvekBand* Band, const std::function<void()>& Body) {
    Stretch(Band);
    try {
        Body();
    } catch (...) {
        UnStretch(Band);
        throw;
    }
    UnStretch(Band);
}

void TvekEngine::DoShow(TvekBand* Band) {
    // A horizontal band crossed by vertical bands gets its cells first; they are output with it.
    const bool WithCells = Band->FHasVBands && !Is<TvekPageHeader>(Band);
    const double SaveCurX = CurX;
    std::vector<int> SaveVPageList;
    TvekBand* SaveVMasterBand = nullptr;
    if (WithCells) {
        Report->SetCurObject(Band->Name());
        Band->BeforePrint();
        Report->DoBeforePrint(Band);
        ShowVBands(Band);
        CurX = 0;
        CurLine = Band->FLineN;
        CurLineThrough = Band->FLineThrough;
        PreviewPages->AddPageAction = apAdd;
        SaveVPageList = FVPageList;
        SaveVMasterBand = FVMasterBand;
    }
    // Bands with cells printed meanwhile (headers after a break) lay out their own.
    auto RestoreVLayout = [&] {
        if (!WithCells) return;
        FVPageList = SaveVPageList;
        FVMasterBand = SaveVMasterBand;
    };
    // Vertical bands only add cells to the horizontal band they cross.
    if (Band->Vertical()) {
        AddVBand(Band);
        return;
    }
    auto* DataBand = vek_engine_output::As<TvekDataBand>(Band);
    const bool MultiColumn = DataBand != nullptr && DataBand->Columns() > 1;

    if (!FCallFromAddPage && Band->Visible() && Band->FStartNewPage && FOutputTo == nullptr &&
        !((DataBand != nullptr || Is<TvekGroupHeader>(Band)) && Band->FLineN == 1)) {
        FStartNewPageBand = Band;
        if (auto* GH = vek_engine_output::As<TvekGroupHeader>(Band); GH != nullptr && GH->FResetPageNumbers)
            PreviewPages->ResetLogicalPageNumber();
        try {
            NewPage();
        } catch (...) {
            FStartNewPageBand = nullptr;
            throw;
        }
        FStartNewPageBand = nullptr;
    }

    bool Split = false;
    std::optional<double> CurXAfterBreak;
    RestoreVLayout();
    // Passed by reference: the body then needs no block of its own for every band printed.
    const auto Body = [&] {
        Band->FStretchedHeight = Band->Height();
        if (Band->Visible() && !MultiColumn && !Is<TvekOverlay>(Band) && !Band->IsKind(okNullBand) &&
            FOutputTo == nullptr && !FCallFromAddPage &&
            FreeSpace() < Band->Height() - vek_engine_output::Tolerance) {
            const bool TallerThanPage = Band->Height() > PageHeight - FooterHeight();
            // A header reprinted at the top of a page prints where it is (the outer condition):
            // moving it would only open the next page, which reprints it again, without end.
            // A band with cells is never split: it moves whole.
            if (!WithCells && ((Band->FAllowSplit && !FKeeping) || TallerThanPage)) {
                if (!Band->FAllowSplit && Band->FLineThrough > 1 && !Band->FStartNewPage) {
                    FCurBand = Band;
                    NewColumn();
                }
                if (FKeeping) EndKeep(Band);
                DrawSplit(Band);
                Split = true;
            } else {
                if (!FKeeping) CheckSuppress(Band);
                if (!(Is<TvekChild>(Band) && FCallFromPHeader)) {
                    NewColumn();
                    CurXAfterBreak = CurX;
                }
            }
        }
        if (!Band->Visible() || Split) return;
        if (!Band->IsKind(okNullBand)) {
            Band->SetLeft(
                MultiColumn
                    ? (DataBand->CurColumn() - 1) * (DataBand->FColumnWidth + DataBand->FColumnGap) + CurX
                    : CurX);
            Band->SetTop(CurY);
        }
        if (FOutputTo == nullptr) {
            if (WithCells) {
                RestoreVLayout();
                Band->SetLeft(0);
                RenderVBand(Band);
            } else if (!(FCallFromAddPage && PreviewPages->BandExists(Band)))
                PreviewPages->AddObject(Band);
        } else {
            auto* Copy = static_cast<TvekBand*>(Band->ClassType()->Create(FOutputTo));
            Copy->AssignAll(Band);
            Copy->SetParent(FOutputTo);
        }
        CurY += Band->Height();
    };
    StretchedPrint(Band, std::ref(Body));
    // The cells moved CurX along the row; the next band starts where this one would have.
    if (WithCells) CurX = CurXAfterBreak.value_or(SaveCurX);
    FAggregates->Reset(Band);
    if (Band->Visible()) CheckSubReports(Band);
}

// --- Stretch and UnStretch ------------------------------------------------------------------------------

void TvekEngine::Stretch(TvekBand* Band) {
    FCurBand = Band;
    // A band with cells ran its before-print step before its cells were laid out, and the cells took
    // their data then: the vertical datasets have passed their last record by now. Its shift tree
    // is its own objects' only (the cells are freed after the print).
    const bool VMaster = IsVMasterPrint(Band);
    if (Band->FShiftChildren.empty() && !VMaster) PrepareShiftTree(Band);
    const size_t CellsFrom = VMaster ? size_t(Band->FOriginalObjectsCount) : Band->Objects().size();
    if (!VMaster) {
        Report->SetCurObject(Band->Name());
        Band->BeforePrint();
        Report->DoBeforePrint(Band);
    }

    bool HasGrown = false;
    bool HasSubReportsOnParent = false;
    vek_engine_output::StackBuffer Buffer;
    const std::pmr::vector<TvekComponent*> Objects(Band->Objects().begin(), Band->Objects().end(),
                                                   &Buffer.Resource);
    for (size_t I = 0; I < Objects.size(); ++I) {
        // The class once for the three tests below.
        const TClass Class = Objects[I] != nullptr ? Objects[I]->ClassType() : nullptr;
        if (Class == nullptr || !Class->InheritsFrom(TvekReportComponent::StaticClass())) continue;
        auto* O = static_cast<TvekReportComponent*>(Objects[I]);
        if (Class->InheritsFrom(TvekSubreport::StaticClass()) &&
            static_cast<TvekSubreport*>(O)->FPrintOnParent)
            HasSubReportsOnParent = true;
        if (I < CellsFrom) {
            Report->SetCurObject(O->Name());
            O->BeforePrint();
        }
        if (Band->Visible() && I < CellsFrom) {
            Report->DoBeforePrint(O);
            if (O->Visible() && !DataUnread(Band, O)) {
                O->GetData();
                if (!O->FOnAfterData.isEmpty()) Report->DoNotifyEvent(O, O->FOnAfterData);
            }
        }
        auto* S = Class->InheritsFrom(TvekStretcheable::StaticClass()) ? static_cast<TvekStretcheable*>(O)
                                                                       : nullptr;
        if (Band->Visible() && O->Visible() && S != nullptr && S->StretchMode() != smDontStretch) {
            S->SetFastCanvas(FFastCanvas.get());
            double H;
            try {
                H = S->CalcHeight();
            } catch (...) {
                S->SetFastCanvas(nullptr);
                throw;
            }
            S->SetFastCanvas(nullptr);
            if (H > S->Height()) {
                S->FShiftAmount = H - S->Height();
                S->SetHeight(H);
                HasGrown = true;
            } else {
                S->FShiftAmount = 0;
            }
        }
    }
    if (!Band->Visible()) return;
    if (HasGrown) ShiftObjects(Band);
    if (HasSubReportsOnParent) DoSubReports(Band);

    TvekComponent* Lowest = nullptr;
    for (TvekComponent* C : Band->Objects())
        if (Lowest == nullptr || vek_engine_output::Bottom(C) > vek_engine_output::Bottom(Lowest)) Lowest = C;
    double MaxBottom = Lowest != nullptr ? vek_engine_output::Bottom(Lowest) : 0;
    if (Lowest != nullptr && vek_engine_output::HasDMPBottomLine(Lowest))
        MaxBottom += vek_engine_output::DMPCharY;
    if (Band->FStretched) Band->SetHeight(MaxBottom);
    Report->SetCurObject(Band->Name());
    Report->DoNotifyEvent(Band, Band->FOnAfterCalcHeight);
    for (TvekComponent* C : Band->Objects()) {
        auto* S = vek_engine_output::As<TvekStretcheable>(C);
        if (S == nullptr || S->StretchMode() != smMaxHeight) continue;
        S->SetHeight(MaxBottom - S->Top() -
                     (vek_engine_output::HasDMPBottomLine(S) ? vek_engine_output::DMPCharY : 0));
    }
}

void TvekEngine::UnStretch(TvekBand* Band) {
    vek_engine_output::StackBuffer Buffer;
    const std::pmr::vector<TvekReportComponent*> Objects =
        vek_engine_output::PrintableObjects(Band, &Buffer.Resource);
    if (Band->Visible())
        for (TvekReportComponent* O : Objects) {
            Report->SetCurObject(O->Name());
            Report->DoAfterPrint(O);
        }
    // Cells are freed below; only the band's own objects have a before-print state to restore.
    const int Own = IsVMasterPrint(Band) ? Band->FOriginalObjectsCount : int(Objects.size());
    for (int I = 0; I < int(Objects.size()) && I < Own; ++I) Objects[size_t(I)]->AfterPrint();
    Report->SetCurObject(Band->Name());
    Report->DoAfterPrint(Band);
    Band->AfterPrint();
    if (Band->FOriginalObjectsCount != -1) {
        while (int(Band->Objects().size()) > Band->FOriginalObjectsCount) delete Band->Objects().back();
        Band->FOriginalObjectsCount = -1;
    }
}

// --- the shift tree -------------------------------------------------------------------------------------

void TvekEngine::PrepareShiftTree(TvekBand* Band) {
    using vek_engine_output::Overlaps;
    using vek_engine_output::Tolerance;
    if (!Band->FShiftChildren.empty()) return;
    vek_engine_output::StackBuffer Buffer;
    std::pmr::vector<TvekReportComponent*> List = vek_engine_output::PrintableObjects(Band, &Buffer.Resource);
    const auto Key = [](const TvekReportComponent* C) { return std::llround(C->Top() * 100); };
    std::stable_sort(List.begin(), List.end(),
                     [&Key](TvekReportComponent* A, TvekReportComponent* B) { return Key(A) < Key(B); });
    for (TvekReportComponent* C : List) C->FShiftChildren.clear();

    // Rectangles within the band; index 0 is a one-unit strip above the band, the parent of the objects
    // that nothing lies above.
    struct Area {
        double L, T, R, B;
        long long Key;
    };
    std::vector<Area> Areas{{0, -2, Band->Width(), -1, 0}};
    Areas.reserve(List.size() + 1);
    for (TvekReportComponent* C : List)
        Areas.push_back({C->Left(), C->Top(), C->Left() + C->Width(), vek_engine_output::Bottom(C), Key(C)});
    auto Obj = [&](size_t I) { return I == 0 ? static_cast<TvekReportComponent*>(Band) : List[I - 1]; };

    // B (below A in the list) is a child of A when the two do not overlap vertically, B starts lower,
    // they overlap horizontally, and no object between them in the list, overlapping neither vertically,
    // overlaps their horizontal intersection: such an object "blocks" B. Asking this of every pair costs
    // N^2, so each A looks down the list only until the objects wholly above every later one cover A's
    // width: from there on every object is blocked.
    std::vector<size_t> Blockers;
    // Blockers not yet known to lie above every later object, lowest bottom first.
    std::vector<std::pair<double, size_t>> Pending;
    const auto LowerBottomFirst = [](const std::pair<double, size_t>& X, const std::pair<double, size_t>& Y) {
        return X.first > Y.first;
    };
    // Spans (start -> end) of A's width that such blockers cover, kept merged.
    std::map<double, double> Covered;
    // Narrowed beyond the tolerance, so that a covered point proves a block however the sums round.
    constexpr double Margin = Tolerance + 1e-6;
    const auto CoveredAt = [&Covered](double X) {
        auto It = Covered.upper_bound(X);
        return It != Covered.begin() && std::prev(It)->second >= X;
    };
    const auto Cover = [&Covered](double From, double To) {
        auto It = Covered.upper_bound(From);
        if (It != Covered.begin() && std::prev(It)->second >= From) {
            --It;
            From = It->first;
        }
        while (It != Covered.end() && It->first <= To) {
            To = std::max(To, It->second);
            It = Covered.erase(It);
        }
        Covered.emplace(From, To);
    };

    for (size_t I = 0; I < Areas.size(); ++I) {
        const Area& A = Areas[I];
        Blockers.clear();
        Pending.clear();
        Covered.clear();
        for (size_t J = I + 1; J < Areas.size(); ++J) {
            const Area& B = Areas[J];
            // Every object from J on starts at or below this (the list is in order of its rounded top).
            const double Floor = (double(B.Key) - 0.51) / 100 + Tolerance;
            bool Done = false;
            while (!Pending.empty() && Pending.front().first <= Floor) {
                const Area& M = Areas[Pending.front().second];
                std::pop_heap(Pending.begin(), Pending.end(), LowerBottomFirst);
                Pending.pop_back();
                const double From = std::max(A.L, M.L + Margin), To = std::min(A.R, M.R - Margin);
                if (From > To) continue;
                Cover(From, To);
                const auto First = Covered.begin();
                Done = First->first <= A.L && First->second >= A.R;
                if (Done) break;
            }
            if (Done) break;
            if (Overlaps(A.T, A.B, B.T, B.B)) continue;
            if (B.T > A.T + Tolerance && Overlaps(A.L, A.R, B.L, B.R)) {
                const double IL = std::max(A.L, B.L), IR = std::min(A.R, B.R);
                bool Blocked = CoveredAt((IL + IR) / 2);
                for (size_t K = 0; K < Blockers.size() && !Blocked; ++K) {
                    const Area& M = Areas[Blockers[K]];
                    Blocked = !Overlaps(M.T, M.B, B.T, B.B) && Overlaps(M.L, M.R, IL, IR);
                }
                if (!Blocked) Obj(I)->FShiftChildren.push_back(Obj(J));
            }
            // B overlaps A's width and lies apart from A: it may block the objects after it.
            if (Overlaps(B.L, B.R, A.L, A.R)) {
                Blockers.push_back(J);
                Pending.emplace_back(B.B, J);
                std::push_heap(Pending.begin(), Pending.end(), LowerBottomFirst);
            }
        }
    }
}

// Objects reachable from several objects above them move by the largest push, not the sum: each object
// is visited once, top to bottom, after every object that may push it.
void TvekEngine::ShiftObjects(TvekBand* Band) {
    std::map<TvekReportComponent*, std::vector<TvekReportComponent*>> Parents;
    std::vector<TvekReportComponent*> Order;
    std::set<TvekReportComponent*> Seen;
    std::vector<TvekReportComponent*> Stack{Band};
    while (!Stack.empty()) {
        TvekReportComponent* P = Stack.back();
        Stack.pop_back();
        for (TvekReportComponent* C : P->FShiftChildren) {
            Parents[C].push_back(P);
            if (Seen.insert(C).second) {
                Order.push_back(C);
                Stack.push_back(C);
            }
        }
    }
    std::stable_sort(Order.begin(), Order.end(),
                     [](TvekReportComponent* A, TvekReportComponent* B) { return A->Top() < B->Top(); });

    // What each object passes on to the objects it may push.
    std::map<TvekReportComponent*, double> Passed{{Band, 0.0}};
    for (TvekReportComponent* O : Order) {
        auto* V = dynamic_cast<TvekView*>(O);
        const TvekShiftMode Mode = V != nullptr ? V->ShiftMode() : smAlways;
        const double OriginalTop = O->Top();
        double Move = 0;
        double Pass = 0;
        for (TvekReportComponent* P : Parents[O]) {
            const double A = Passed[P];
            switch (Mode) {
            case smAlways: Move = std::max(Move, A); break;
            case smWhenOverlapped:
                if (P != Band && vek_engine_output::Bottom(P) > OriginalTop + vek_engine_output::Tolerance)
                    Move = std::max(Move, vek_engine_output::Bottom(P) - OriginalTop);
                break;
            case smDontShift: Pass = std::max(Pass, A); break;
            }
        }
        if (Mode != smDontShift) Pass = Move;
        O->SetTop(OriginalTop + Move);
        Passed[O] = Pass + O->FShiftAmount;
    }
    for (TvekReportComponent* O : Order) O->FShiftAmount = 0;
}

// --- splitting ------------------------------------------------------------------------------------------

void TvekEngine::DrawSplit(TvekBand* Band) {
    using namespace vek_engine_output;
    const std::vector<TvekComponent*> All = Band->Objects();
    std::vector<TvekComponent*> Remaining;
    for (TvekComponent* C : All)
        if (!Is<TvekSubreport>(C)) Remaining.push_back(C);
    for (TvekComponent* C : Remaining)
        if (auto* S = dynamic_cast<TvekStretcheable*>(C)) {
            S->InitPart();
            S->FSaveHeight = S->Height();
        }
    auto Detach = [Band] {
        const std::vector<TvekComponent*> Current = Band->Objects();
        for (TvekComponent* C : Current) C->SetParent(nullptr);
    };
    auto Restore = [&] {
        Detach();
        for (TvekComponent* C : All) C->SetParent(Band);
    };
    Detach();

    try {
        double Space = FreeSpace();
        bool AnyPartly = false;
        bool AnyPrinted = false;
        bool FreshColumn = false;
        while (!Remaining.empty()) {
            ProcessEvents();
            if (Terminated()) break;
            std::set<TvekComponent*> Pushed;
            std::vector<TvekComponent*> Part;
            // Something at the very top of a fresh page or column that cannot print any of itself
            // would move on to the next page for ever.
            bool Stuck = FreshColumn && Space <= Tolerance;
            auto PushBelow = [&](TvekComponent* O, double By) {
                for (TvekComponent* X : Remaining)
                    if (X != O && X->Top() > O->Top() + Tolerance && Pushed.count(X) == 0 &&
                        Overlaps(X->Left(), X->Left() + X->Width(), O->Left(), O->Left() + O->Width())) {
                        X->SetTop(X->Top() + By);
                        Pushed.insert(X);
                    }
            };
            size_t I = 0;
            while (I < Remaining.size()) {
                TvekComponent* O = Remaining[I];
                auto* S = dynamic_cast<TvekStretcheable*>(O);
                double Empty = 0;
                bool HasNext = false;
                if (S != nullptr) {
                    S->FSavedTop = S->Top();
                    S->SetHeight(Space - S->Top());
                    if (Space > S->Top()) {
                        S->SetFastCanvas(FFastCanvas.get());
                        Empty = S->DrawPart();
                        S->SetFastCanvas(nullptr);
                    }
                    HasNext = S->HasNextDataPart();
                }
                const double RemainingHeight = S != nullptr ? S->FSaveHeight : O->Height();
                // A text object knows what it has left to print: its measured height may differ
                // slightly from what its lines take, and no line may be printed twice or dropped.
                auto* Memo = dynamic_cast<TvekCustomMemoView*>(O);
                const bool Measured = Memo != nullptr && Space > Memo->Top();
                if (Measured && !HasNext && Memo->PartMemo().isEmpty()) {
                    Memo->SetHeight(Memo->Top() + RemainingHeight <= Space + Tolerance
                                        ? RemainingHeight
                                        : Memo->Height() - Empty);
                    Part.push_back(O);
                    Remaining.erase(Remaining.begin() + long(I));
                    continue;
                }
                if (!Measured && O->Top() + RemainingHeight <= Space + Tolerance && !HasNext) {
                    O->SetHeight(RemainingHeight);
                    Part.push_back(O);
                    Remaining.erase(Remaining.begin() + long(I));
                    continue;
                }
                if (S != nullptr && S->Top() < Space) {
                    PushBelow(S, Empty);
                    if (std::fabs(Empty - S->Height()) < Tolerance) {
                        if (FreshColumn && S->Top() <= Tolerance) Stuck = true;
                        S->SetTop(Space);
                        S->SetHeight(S->FSaveHeight);
                    } else {
                        Part.push_back(S);
                        S->FSaveHeight = S->FSaveHeight - S->Height() + Empty;
                        AnyPartly = true;
                    }
                } else if (S == nullptr && O->Height() > PageHeight - FooterHeight()) {
                    Part.push_back(O);
                    Remaining.erase(Remaining.begin() + long(I));
                    continue;
                } else if (S == nullptr && O->Top() < Space) {
                    if (FreshColumn && O->Top() <= Tolerance) Stuck = true;
                    PushBelow(O, Space - O->Top());
                    O->SetTop(Space);
                }
                ++I;
            }
            if (Stuck && Part.empty())
                throw Exception(
                    QStringLiteral("The band %1 does not fit: the page's headers and footers leave "
                                   "no room for any part of it")
                        .arg(Band->Name()));

            double PartHeight = 0;
            for (TvekComponent* C : Part) PartHeight = std::max(PartHeight, Bottom(C));
            Band->SetHeight(PartHeight);
            if (Remaining.empty())
                for (TvekComponent* C : Part) {
                    if (auto* V = dynamic_cast<TvekView*>(C); V != nullptr && V->Align() == baBottom)
                        V->SetTop(PartHeight - V->Height());
                    if (auto* S = dynamic_cast<TvekStretcheable*>(C);
                        S != nullptr && S->StretchMode() == smMaxHeight)
                        S->SetHeight(PartHeight - S->Top());
                }

            for (TvekComponent* C : Part) C->SetParent(Band);
            Band->SetLeft(CurX);
            Band->SetTop(CurY);
            PreviewPages->AddObject(Band);
            CurY += Band->Height();
            FCurBand = Band;
            if (!Part.empty()) AnyPrinted = true;
            Detach();
            FreshColumn = false;
            if (!Remaining.empty()) {
                NewColumn();
                FreshColumn = true;
            }
            for (TvekComponent* C : Remaining) {
                auto* S = dynamic_cast<TvekStretcheable*>(C);
                if (S != nullptr && !AnyPartly && !AnyPrinted) S->SetTop(S->FSavedTop);
                C->SetTop(std::max(0.0, C->Top() - Space));
                if (S != nullptr) S->SetHeight(S->FSaveHeight);
            }
            Space = FreeSpace();
        }
    } catch (...) {
        Restore();
        throw;
    }
    Restore();
}

// --- suppressed values ----------------------------------------------------------------------------------

void TvekEngine::CheckSuppress(TvekBand* Band) {
    bool Any = false;
    for (TvekComponent* C : Band->Objects())
        if (auto* Memo = dynamic_cast<TvekCustomMemoView*>(C); Memo != nullptr && Memo->SuppressRepeated()) {
            Memo->ResetSuppress();
            Any = true;
        }
    if (!Any || Band->FHasVBands) return;
    UnStretch(Band);
    CurLine = Band->FLineN;
    CurLineThrough = Band->FLineThrough;
    SecondScriptCall = true;
    try {
        Stretch(Band);
    } catch (...) {
        SecondScriptCall = false;
        throw;
    }
    SecondScriptCall = false;
}

// --- subreports -----------------------------------------------------------------------------------------

void TvekEngine::DoSubReports(TvekBand* Band) {
    // Inside a subreport printed on its parent the target exists already: nested ones do not run.
    if (FOutputTo != nullptr) return;
    Band->FOriginalObjectsCount = int(Band->Objects().size());
    auto Target = std::make_unique<TvekNullBand>(nullptr);
    FOutputTo = Target.get();
    const double SaveCurX = CurX, SaveCurY = CurY, SavePageCurX = FPageCurX;
    const std::vector<TvekComponent*> Objects = Band->Objects();
    try {
        for (TvekComponent* C : Objects) {
            auto* Sub = dynamic_cast<TvekSubreport*>(C);
            if (Sub == nullptr || !Sub->Visible() || !Sub->FPrintOnParent || Sub->Page() == nullptr) continue;
            FPageCurX = SavePageCurX + Sub->Left();
            CurX = Sub->Left();
            CurY = Sub->Top();
            RunPage(Sub->Page());
        }
    } catch (...) {
        CurX = SaveCurX;
        CurY = SaveCurY;
        FPageCurX = SavePageCurX;
        FOutputTo = nullptr;
        throw;
    }
    CurX = SaveCurX;
    CurY = SaveCurY;
    FPageCurX = SavePageCurX;

    std::vector<vek_engine_output::MovedView> Moved;
    for (TvekComponent* C : Target->AllObjects())
        if (auto* V = dynamic_cast<TvekView*>(C); V != nullptr && !Is<TvekSubreport>(V))
            Moved.push_back({V, V->AbsLeft(), V->AbsTop()});
    for (const vek_engine_output::MovedView& M : Moved) {
        M.View->SetParent(Band);
        M.View->SetParentFont(false);
        M.View->SetLeft(M.Left);
        M.View->SetTop(M.Top);
        if (auto* S = dynamic_cast<TvekStretcheable*>(M.View)) S->SetStretchMode(smDontStretch);
    }
    FOutputTo = nullptr;
}

void TvekEngine::CheckSubReports(TvekBand* Band) {
    std::vector<TvekSubreport*> Subs;
    for (TvekComponent* C : Band->Objects())
        if (auto* Sub = vek_engine_output::As<TvekSubreport>(C);
            Sub != nullptr && Sub->Visible() && !Sub->FPrintOnParent && Sub->Page() != nullptr)
            Subs.push_back(Sub);
    if (Subs.empty()) return;

    const int SavePage = PreviewPages->CurPage;
    const int SaveColumn = CurColumn;
    const double SaveCurX = CurX, SaveCurY = CurY, SavePageCurX = FPageCurX;
    int FarPage = SavePage, FarColumn = SaveColumn;
    double FarY = SaveCurY;
    // A band printed from the header list (a title, a page header, a reprinted header) hosts the
    // subreport, but the subreport's bands are printed afresh: each of its records goes to the store,
    // not only the first one that the header list's duplicate test lets through.
    const bool SaveFromAddPage = FCallFromAddPage, SaveFromPHeader = FCallFromPHeader;
    FCallFromAddPage = false;
    FCallFromPHeader = false;
    auto RestoreFlags = [&] {
        FCallFromAddPage = SaveFromAddPage;
        FCallFromPHeader = SaveFromPHeader;
    };
    for (TvekSubreport* Sub : Subs) {
        PreviewPages->CurPage = SavePage;
        CurColumn = SaveColumn;
        FPageCurX = SavePageCurX + Sub->Left();
        CurX = SaveCurX + Sub->Left();
        CurY = SaveCurY - Band->FStretchedHeight + Sub->Top();
        try {
            RunPage(Sub->Page());
        } catch (...) {
            RestoreFlags();
            throw;
        }
        const int P = PreviewPages->CurPage;
        if (P > FarPage ||
            (P == FarPage && (CurColumn > FarColumn || (CurColumn == FarColumn && CurY > FarY)))) {
            FarPage = P;
            FarColumn = CurColumn;
            FarY = CurY;
        }
    }
    RestoreFlags();
    PreviewPages->CurPage = FarPage;
    CurColumn = FarColumn;
    CurX = SavePageCurX;
    if (CurColumn > 1 && CurColumn - 1 < FPage->ColumnPositions()->Count())
        CurX += vekStrToFloat(FPage->ColumnPositions()->Strings(CurColumn - 1)) * vk01cm;
    CurY = FarY;
    FPageCurX = SavePageCurX;
}

} // namespace vekora
