#include "core/report/vekClass.h"

#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekGlobalDataSets.h"
#include "core/xml/vekXML.h"
#include "rtl/Conversions.h"
#include "rtl/Format.h"
#include <QtCore/QHash>
#include <QtCore/QMutexLocker>
#include <algorithm>
#include <cmath>

namespace vekora {

QRecursiveMutex LoadLock;

namespace {
namespace vek_class {

bool SameNameAZ(const QString& A, const QString& B) {
    return A.size() == B.size() && CompareTextAZ(A, B) == 0;
}

// The key under which names that SameNameAZ takes for one are counted.
QString NameKeyAZ(const QString& Name) {
    QString Key = Name;
    for (QChar& C : Key)
        if (C >= u'a' && C <= u'z') C = QChar(char16_t(C.unicode() - 32));
    return Key;
}

// A property of the classes of objects, looked up once per class: every object printed asks.
class TClassProp {
public:
    explicit TClassProp(const QString& Name) : FName(Name) {}
    const TPropInfo* Of(TClass Class) {
        // Asked for object after object of one class while pages are built and printed.
        if (Class == FLastClass && Class != nullptr) return FLastProp;
        auto It = FKnown.constFind(Class);
        if (It == FKnown.constEnd()) It = FKnown.insert(Class, GetPropInfo(Class, FName));
        FLastClass = Class;
        FLastProp = It.value();
        return FLastProp;
    }

private:
    QString FName;
    QHash<TClass, const TPropInfo*> FKnown;
    TClass FLastClass = nullptr;
    const TPropInfo* FLastProp = nullptr;
};

// A text object's AutoWidth property.
const TPropInfo* AutoWidthProp(TClass Class) {
    thread_local TClassProp Prop(QStringLiteral("AutoWidth"));
    return Prop.Of(Class);
}

TComponent* PlatformOwner(TComponent* AOwner) {
    if (Is<TvekComponent>(AOwner)) return static_cast<TvekComponent*>(AOwner)->Report();
    return AOwner;
}

// Views vertically overlapping each other, edges closer than 0.0001 not counting.
bool OverlapVertically(TvekComponent* V, TvekComponent* O) {
    return V->AbsTop() + V->Height() - 0.0001 > O->AbsTop() &&
           O->AbsTop() + O->Height() - 0.0001 > V->AbsTop();
}

TvekAlign ViewAlign(TvekComponent* View) {
    thread_local TClassProp Align(QStringLiteral("Align"));
    const TPropInfo* P = Align.Of(View->ClassType());
    if (P == nullptr || P->PropType()->Underlying()->Kind != tkEnumeration) return baNone;
    return TvekAlign(P->GetOrd(View));
}

} // namespace vek_class
} // namespace

using namespace vek_class;

namespace {
namespace vek_class_pool {

// Sanitizers see every object's own allocation.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Pooled = false;
#else
constexpr bool Pooled = true;
#endif
constexpr std::size_t Grain = 16;
constexpr std::size_t Largest = 4096;
constexpr std::size_t KeptBytes = std::size_t(4) << 20; // per thread

struct TFreeBlock {
    TFreeBlock* Next;
};

thread_local bool PoolAlive = false;

struct TBlockPool {
    TFreeBlock* Free[Largest / Grain] = {};
    std::size_t Kept = 0;
    TBlockPool() { PoolAlive = true; }
    ~TBlockPool() {
        PoolAlive = false;
        for (TFreeBlock*& Head : Free)
            while (Head != nullptr) {
                TFreeBlock* Next = Head->Next;
                ::operator delete(Head);
                Head = Next;
            }
    }
};

thread_local TBlockPool Pool;

std::size_t BinOf(std::size_t Size) {
    return (Size + Grain - 1) / Grain - 1;
}

} // namespace vek_class_pool
} // namespace

void* TvekComponent::operator new(std::size_t Size) {
    using namespace vek_class_pool;
    if (!Pooled || Size > Largest || Size == 0) return ::operator new(Size);
    const std::size_t Bin = BinOf(Size);
    TBlockPool& P = Pool;
    if (TFreeBlock* Block = P.Free[Bin]) {
        P.Free[Bin] = Block->Next;
        P.Kept -= (Bin + 1) * Grain;
        return Block;
    }
    return ::operator new((Bin + 1) * Grain);
}

void TvekComponent::operator delete(void* Block, std::size_t Size) noexcept {
    using namespace vek_class_pool;
    if (Block == nullptr) return;
    if (!Pooled || Size > Largest || Size == 0 || !PoolAlive) {
        ::operator delete(Block);
        return;
    }
    const std::size_t Bin = BinOf(Size);
    TBlockPool& P = Pool;
    if (P.Kept + (Bin + 1) * Grain > KeptBytes) {
        ::operator delete(Block);
        return;
    }
    auto* Free = static_cast<TFreeBlock*>(Block);
    Free->Next = P.Free[Bin];
    P.Free[Bin] = Free;
    P.Kept += (Bin + 1) * Grain;
}

TvekComponent::TvekComponent(TComponent* AOwner) : TComponent(PlatformOwner(AOwner)) {
    FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
    SetParentFont(true);
    // As SetParent, for an object that has no name, no children and no parent yet: there is no loop to
    // look for and no name to count. Until this constructor ends only this class hears of a font change,
    // which then just turns ParentFont off: a font equal to the parent's is not assigned again.
    if (Is<TvekComponent>(AOwner)) {
        FParent = static_cast<TvekComponent*>(AOwner);
        FParent->FObjects.push_back(this);
        if (!FFont->SameAs(*FParent->Font())) SetFont(FParent->Font());
        FParentFont = true;
    }
}

TvekComponent::~TvekComponent() {
    // From here on this object is no longer of its own class: what its descendants found above them
    // may be wrong.
    if (!FObjects.empty()) TreeChanged();
    // Objects freed below need not tell one another (with a report's thousands of objects, that
    // would be a message to every object for every object).
    Destroying();
    FFont->OnChange = nullptr;
    SetParent(nullptr);
    Clear();
    // Children from an ancestor survive Clear; they must not outlive the list they sit in.
    while (!FObjects.empty()) delete FObjects.back();
    // Owned objects outside the tree go now, while this object's members still exist.
    DestroyComponents();
}

TvekComponent* TvekComponent::DesignCreate(TClass AClass, TComponent* AOwner, quint16 Flags) {
    if (AClass == nullptr || !AClass->InheritsFrom(StaticClass()))
        throw EConvertError(QStringLiteral("Invalid class typecast"));
    auto* Obj = static_cast<TvekComponent*>(AClass->Create(AOwner));
    Obj->FIsDesigning = true;
    Obj->DesignCreated(Flags);
    return Obj;
}

// --- hierarchy --------------------------------------------------------------------------------------

struct TvekComponent::TTreeNames {
    QHash<QString, int> Count;
    // For a stem (its key) of names made by CreateUniqueName: every number below is taken in the tree.
    // Lowered when a name of that stem goes, so that the smallest free number is still the one found,
    // and thousands of objects of one name are named in linear time.
    QHash<QString, qint64> TakenBelow;

    void Add(const QString& Name, int Delta) {
        if (Name.isEmpty()) return;
        const QString Key = NameKeyAZ(Name);
        auto It = Count.find(Key);
        if (It == Count.end()) {
            if (Delta > 0) Count.insert(Key, Delta);
        } else if ((It.value() += Delta) <= 0) {
            Count.erase(It);
            Freed(Key);
        }
    }

    void Freed(const QString& Key) {
        if (TakenBelow.isEmpty()) return;
        qsizetype Digits = Key.size();
        while (Digits > 0 && Key.at(Digits - 1).isDigit() && Key.at(Digits - 1).unicode() < 0x80) --Digits;
        if (Digits == Key.size()) return;
        auto Hint = TakenBelow.find(Key.left(Digits));
        if (Hint == TakenBelow.end()) return;
        bool Ok = false;
        const qint64 Number = QStringView(Key).mid(Digits).toLongLong(&Ok);
        if (Ok && Number < Hint.value()) Hint.value() = Number;
    }
};

void TvekComponent::CountNamesAbove(TvekComponent* Above, int Delta) {
    // Most trees count no names (a rebuilt page never does): nothing to gather then.
    TvekComponent* First = Above;
    while (First != nullptr && !First->FTreeNames) First = First->FParent;
    if (First == nullptr) return;
    std::vector<TTreeNames*> Counting;
    for (TvekComponent* A = First; A != nullptr; A = A->FParent)
        if (A->FTreeNames) Counting.push_back(A->FTreeNames.get());
    const std::function<void(TvekComponent*)> Walk = [&](TvekComponent* Obj) {
        for (TTreeNames* Names : Counting) Names->Add(Obj->Name(), Delta);
        for (TvekComponent* Child : Obj->FObjects) Walk(Child);
    };
    Walk(this);
}

bool TvekComponent::TreeHasName(const QString& AName) {
    if (!FTreeNames) {
        FTreeNames = std::make_unique<TTreeNames>();
        for (TvekComponent* Child : FObjects) Child->CountNamesAbove(this, 1);
    }
    return FTreeNames->Count.contains(NameKeyAZ(AName));
}

void TvekComponent::SetParent(TvekComponent* AParent) {
    if (AParent != FParent) {
        for (TvekComponent* P = AParent; P != nullptr; P = P->FParent)
            if (P == this) throw EComponentError(QStringLiteral("An object cannot be its own parent"));
        if (FParent != nullptr) CountNamesAbove(FParent, -1);
        if (FParent != nullptr) {
            // A new object leaves the owner it was made under for its real parent at once: it is last.
            auto& List = FParent->FObjects;
            if (!List.empty() && List.back() == this)
                List.pop_back();
            else if (const auto It = std::find(List.begin(), List.end(), this); It != List.end())
                List.erase(It);
        }
        if (AParent != nullptr) AParent->FObjects.push_back(this);
        FParent = AParent;
        FReportStamp.store(0, std::memory_order_relaxed);
        if (!FObjects.empty()) TreeChanged();
        if (FParent != nullptr) CountNamesAbove(FParent, 1);
    }
    if (FParent != nullptr) SetParentFont(FParentFont);
}

void TvekComponent::SetObjectOrder(const TObjectList& Order) {
    TObjectList Sorted = Order, Own = FObjects;
    std::sort(Sorted.begin(), Sorted.end());
    std::sort(Own.begin(), Own.end());
    if (Sorted != Own) throw EListError(QStringLiteral("The new order must hold the same children"));
    FObjects = Order;
}

void TvekComponent::FillAllObjects(TObjectList& List) const {
    for (TvekComponent* Child : FObjects) {
        List.push_back(Child);
        Child->FillAllObjects(List);
    }
}

const TvekComponent::TObjectList& TvekComponent::AllObjects() {
    FAllObjects.clear();
    FillAllObjects(FAllObjects);
    return FAllObjects;
}

TvekComponent* TvekComponent::FindObject(const QString& AName) const {
    for (TvekComponent* Child : FObjects) {
        if (SameNameAZ(Child->Name(), AName)) return Child;
        if (TvekComponent* Found = Child->FindObject(AName)) return Found;
    }
    return nullptr;
}

TvekComponent* TvekComponent::Page() const {
    for (const TvekComponent* C = this; C != nullptr; C = C->FParent)
        if (C->IsKind(okPage)) return const_cast<TvekComponent*>(C);
    return nullptr;
}

TvekComponent* TvekComponent::FindReport() const {
    // Read before the walk: a change made meanwhile leaves the answer stale.
    const quint64 Stamp = TreeStamp.load(std::memory_order_relaxed);
    TvekComponent* Found = nullptr;
    for (const TvekComponent* C = this; C != nullptr; C = C->FParent)
        if (C->IsKind(okReport)) {
            Found = const_cast<TvekComponent*>(C);
            break;
        }
    FReport.store(Found, std::memory_order_relaxed);
    FReportType.store(&typeid(*this), std::memory_order_relaxed);
    FReportStamp.store(Stamp, std::memory_order_release);
    return Found;
}

void TvekComponent::Clear() {
    // Counting the names of objects about to go would cost more than counting what stays, later.
    FTreeNames.reset();
    size_t I = 0;
    while (I < FObjects.size()) {
        TvekComponent* Child = FObjects[I];
        if (Child->IsAncestor()) {
            Child->Clear();
            ++I;
        } else
            delete Child; // leaves the list itself
    }
}

void TvekComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // A report owns all of its objects and hears of every one made or freed; checking each owned
    // component against the whole list before telling it would make loading a template cubic.
    if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
    if (ComponentState().Contains(csDestroying)) return;
    // While a template is read its objects arrive by the thousand, and their links are fixed up only
    // after reading: telling each arrival to all the others would make reading quadratic.
    if (Operation == opInsert && IsLoading()) return;
    int I = 0;
    while (I < ComponentCount()) {
        TComponent* C = Components(I);
        C->Notification(AComponent, Operation);
        if (I < ComponentCount() && Components(I) == C) {
            ++I;
            continue;
        }
        // The list changed under the call: go on behind C where it now is, or, when C is gone,
        // start over (telling a component twice does no harm; missing one would).
        int Found = -1;
        for (int J = qMin(I, ComponentCount() - 1); J >= 0; --J)
            if (Components(J) == C) {
                Found = J;
                break;
            }
        I = Found >= 0 ? Found + 1 : 0;
    }
}

void TvekComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    Q_UNUSED(Root);
    if (!StoreChildrenInForm()) return;
    const TObjectList Children = FObjects;
    for (TvekComponent* Child : Children) Proc(Child);
}

bool TvekComponent::ContainerMouseDown(TObject* Sender, int X, int Y) {
    Q_UNUSED(Sender);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    return false;
}

void TvekComponent::ContainerMouseMove(TObject* Sender, int X, int Y) {
    Q_UNUSED(Sender);
    Q_UNUSED(X);
    Q_UNUSED(Y);
}

void TvekComponent::ContainerMouseUp(TObject* Sender, int X, int Y) {
    Q_UNUSED(Sender);
    Q_UNUSED(X);
    Q_UNUSED(Y);
}

// --- bounds -----------------------------------------------------------------------------------------

void TvekComponent::SetLeft(double Value) {
    if (FIsDesigning && FRestrictions.Contains(rfDontMove)) return;
    FLeft = Value;
}

void TvekComponent::SetTop(double Value) {
    if (FIsDesigning && FRestrictions.Contains(rfDontMove)) return;
    FTop = Value;
}

void TvekComponent::SetWidth(double Value) {
    if (FIsDesigning && FRestrictions.Contains(rfDontSize)) return;
    FWidth = Value;
}

void TvekComponent::SetHeight(double Value) {
    if (FIsDesigning && FRestrictions.Contains(rfDontSize)) return;
    FHeight = Value;
}

void TvekComponent::SetBounds(double ALeft, double ATop, double AWidth, double AHeight) {
    SetLeft(ALeft);
    SetTop(ATop);
    SetWidth(AWidth);
    SetHeight(AHeight);
}

double TvekComponent::AbsLeft() const {
    double Result = FLeft;
    for (const TvekComponent* P = FParent; P != nullptr && !P->IsKind(okDialogPage); P = P->FParent)
        Result += P->FLeft;
    return Result;
}

double TvekComponent::AbsTop() const {
    double Result = FTop;
    for (const TvekComponent* P = FParent; P != nullptr && !P->IsKind(okDialogPage); P = P->FParent)
        Result += P->FTop;
    return Result;
}

void TvekComponent::AlignChildren() {
    // Most objects align nothing; the sorted list below is only worth making when one does.
    if (std::none_of(FObjects.begin(), FObjects.end(),
                     [](TvekComponent* C) { return C->IsKind(okView) && ViewAlign(C) != baNone; }))
        return;
    // Views ordered by their left edge: negative lefts first (nearest to 0 first), then the others.
    // The key is wide enough to order any practical coordinate.
    TvekStringList Sorted;
    Sorted.SetSorted(true);
    Sorted.SetDuplicates(dupAccept);
    for (TvekComponent* Child : FObjects) {
        if (!Child->IsKind(okView)) continue;
        const double L = Child->Left();
        const QString Key =
            L >= 0 ? u'1' + QString::asprintf("%15.2f", L) : u'0' + QString::asprintf("%15.2f", -L);
        Sorted.AddObject(Key, Child);
    }
    const int N = Sorted.Count();
    const auto ViewAt = [&Sorted](int I) { return static_cast<TvekComponent*>(Sorted.Objects(I)); };
    const auto Neighbour = [&](int From, int Step) -> TvekComponent* {
        TvekComponent* V = ViewAt(From);
        const bool Stretching = ViewAlign(V) == baWidth;
        for (int I = From + Step; I >= 0 && I < N; I += Step) {
            TvekComponent* O = ViewAt(I);
            if (!OverlapVertically(V, O)) continue;
            if (Stretching && Step < 0 && O->Left() > V->Left()) continue;
            if (Stretching && Step > 0 && O->Left() + O->Width() < V->Left() + V->Width()) continue;
            return O;
        }
        return nullptr;
    };
    for (int I = 0; I < N; ++I) {
        TvekComponent* V = ViewAt(I);
        const TvekAlign A = ViewAlign(V);
        if (A != baLeft && A != baWidth) continue;
        TvekComponent* O = Neighbour(I, -1);
        V->SetLeft(O != nullptr ? O->Left() + O->Width() : 0);
    }
    for (int I = N - 1; I >= 0; --I) {
        TvekComponent* V = ViewAt(I);
        const TvekAlign A = ViewAlign(V);
        if (A == baRight) {
            TvekComponent* O = Neighbour(I, 1);
            V->SetLeft(O != nullptr ? O->Left() - V->Width() : Width() - V->Width());
        } else if (A == baWidth) {
            TvekComponent* O = Neighbour(I, 1);
            V->SetWidth(O != nullptr ? O->Left() - V->Left() : Width() - V->Left());
        }
    }
    for (TvekComponent* V : FObjects) {
        if (!V->IsKind(okView)) continue;
        switch (ViewAlign(V)) {
        case baCenter: V->SetLeft((Width() - V->Width()) / 2); break;
        case baBottom: V->SetTop(Height() - V->Height()); break;
        case baClient:
            V->SetLeft(0);
            V->SetTop(0);
            V->SetWidth(Width());
            V->SetHeight(Height());
            break;
        default: break;
        }
    }
}

// --- font -------------------------------------------------------------------------------------------

void TvekComponent::SetFont(TvekFont* Value) {
    if (Value != nullptr && Value != FFont.get()) FFont->Assign(Value);
    FParentFont = false;
}

void TvekComponent::SetParentFont(bool Value) {
    if (Value && FParent != nullptr) SetFont(FParent->Font());
    FParentFont = Value;
}

void TvekComponent::FontChanged(TObject* Sender) {
    Q_UNUSED(Sender);
    FParentFont = false;
    for (TvekComponent* Child : FObjects)
        if (Child->FParentFont) Child->SetParentFont(true);
}

void TvekComponent::SetVisible(bool Value) {
    FVisible = Value;
}

// --- names ------------------------------------------------------------------------------------------

QString TvekComponent::BaseName() const {
    QString Result = ClassName();
    const qsizetype Vek = Result.indexOf(QLatin1String("Tvek"));
    if (Vek >= 0) Result.remove(Vek, 4);
    const qsizetype View = Result.indexOf(QLatin1String("View"));
    if (View >= 0) Result.remove(View, 4);
    return Result;
}

void TvekComponent::SetName(const QString& AName) {
    if (SameNameAZ(AName, Name())) return;
    if (!AName.isEmpty()) {
        if (TvekComponent* Rep = Report()) {
            // Another object of that name, as this one's own name differs from AName.
            if (Rep->TreeHasName(AName)) throw EDuplicateName(vekResources().Get(QStringLiteral("prDupl")));
            if (IsAncestor() && !IsLoadingState() && !(IsKind(okReport) && Name().isEmpty()))
                throw Exception(Format(vekResources().Get(QStringLiteral("clCantRen")), {Variant(Name())}));
        }
    }
    const QString OldName = Name();
    TComponent::SetName(AName);
    for (TvekComponent* A = FParent; A != nullptr; A = A->FParent)
        if (A->FTreeNames) {
            A->FTreeNames->Add(OldName, -1);
            A->FTreeNames->Add(AName, 1);
        }
}

void TvekComponent::CreateUniqueName() {
    const QString Stem = BaseName();
    // The names to avoid: the report's, or the parent tree's for an object outside a report.
    TvekComponent* Top = Report();
    if (Top == nullptr) Top = FParent;
    if (Top != nullptr) Top->TreeHasName(Stem); // counts the tree's names once
    // Where the search may start: all lower numbers are taken. A stem ending in a digit would make its
    // numbered names look like another stem's, so it starts at 1.
    qint64 Unused = 1;
    const bool Hinted = Top != nullptr && !Stem.isEmpty() && !Stem.back().isDigit();
    qint64& TakenBelow = Hinted ? Top->FTreeNames->TakenBelow[NameKeyAZ(Stem)] : Unused;
    TakenBelow = std::max<qint64>(TakenBelow, 1);
    bool InTreeOnly = true;
    for (qint64 I = TakenBelow;; ++I) {
        const QString Candidate = Stem + QString::number(I);
        if (Top != nullptr && Top->TreeHasName(Candidate)) {
            if (InTreeOnly) TakenBelow = I + 1;
            continue;
        }
        // Also free among the owner's other components, which the platform checks as well.
        if (Owner() != nullptr && Owner()->FindComponent(Candidate) != nullptr) {
            InTreeOnly = false;
            continue;
        }
        SetName(Candidate);
        // Unless the old name, now free, lowered the hint.
        if (InTreeOnly && TakenBelow == I) TakenBelow = I + 1;
        return;
    }
}

TvekDataSet* TvekComponent::FindDataSet(TvekDataSet* DataSet, const QString& DSName) {
    TvekComponent* Rep = Report();
    TvekDataSet* Found = nullptr;
    if (Rep != nullptr && Rep->FindReportDataSet(DSName, Found)) return Found;
    return vekFindDataSet(DataSet, DSName, Rep);
}

// --- streams and copies -----------------------------------------------------------------------------

void TvekComponent::SaveToStream(TStream* Stream, bool SaveChildren, bool SaveDefaultValues, bool Streaming) {
    TvekXMLSerializer Serializer(Stream);
    Serializer.SetOwner(Report());
    Serializer.SetSerializeDefaultValues(SaveDefaultValues);
    if (IsKind(okReport)) Serializer.OnGetAncestor = AncestorLookup();
    Serializer.WriteRootComponent(this, SaveChildren, nullptr, Streaming);
}

void TvekComponent::LoadWith(TvekXMLSerializer& Serializer, const std::function<void()>& Read) {
    TvekComponent* Rep = Report();
    Serializer.SetOwner(Rep);
    if (Rep != nullptr) Rep->SetCurrentSerializer(&Serializer);
    const auto Finish = [&]() {
        if (Rep == nullptr) return;
        Rep->AddLoadErrors(Serializer.Errors());
        Rep->SetCurrentSerializer(nullptr);
    };
    try {
        if (Rep != nullptr && Rep->LoadsThreadSafe()) {
            QMutexLocker Lock(&LoadLock);
            Read();
        } else
            Read();
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
}

void TvekComponent::LoadFromStream(TStream* Stream) {
    Clear();
    TvekXMLSerializer Serializer(Stream);
    LoadWith(Serializer, [&] { Serializer.ReadRootComponent(this); });
}

void TvekComponent::AssignFrom(TvekComponent* Source, bool SaveChildren, bool Streaming) {
    TMemoryStream Stream;
    Source->SaveToStream(&Stream, SaveChildren, true, Streaming);
    Stream.SetPosition(0);
    LoadFromStream(&Stream);
}

void TvekComponent::AssignProperties(TvekComponent* Source) {
    if (Source == nullptr || Source == this) return;
    // A report reads and writes itself in ways of its own: it goes the whole way.
    if (Source->IsKind(okReport) || IsKind(okReport)) {
        AssignFrom(Source, false, false);
        return;
    }
    Clear();
    TvekXMLSerializer Serializer(nullptr);
    LoadWith(Serializer, [&] { Serializer.CopyRootComponent(Source, this); });
}

void TvekComponent::Assign(TPersistent* Source) {
    if (Is<TvekComponent>(Source) && Source != this)
        AssignFrom(static_cast<TvekComponent*>(Source), false, false);
}

void TvekComponent::AssignAll(TPersistent* Source, bool Streaming) {
    if (Is<TvekComponent>(Source) && Source != this)
        AssignFrom(static_cast<TvekComponent*>(Source), true, Streaming);
}

// --- differences ------------------------------------------------------------------------------------

QString TvekComponent::DiffFont(TvekFont* Font1, TvekFont* Font2, const QString& Add) {
    QString Result;
    if (Font1->Name() != Font2->Name())
        Result += Add + QStringLiteral("Font.Name=\"") + vekStrToXML(Font1->Name()) + u'"';
    if (Font1->Size() != Font2->Size())
        Result += Add + QStringLiteral("Font.Size=\"") + FloatToStr(Font1->Size()) + u'"';
    if (Font1->Color() != Font2->Color())
        Result += Add + QStringLiteral("Font.Color=\"") + QString::number(qint32(Font1->Color())) + u'"';
    if (Font1->Style() != Font2->Style())
        Result += Add + QStringLiteral("Font.Style=\"") + QString::number(Font1->Style().Bits()) + u'"';
    return Result;
}

QString TvekComponent::InternalDiff(TvekComponent* AComponent) {
    if (AComponent == nullptr) return QString();
    QString Result;
    if (FloatDiff(FLeft, AComponent->FLeft)) vekAppendAttr(Result, QLatin1String("l"), FloatToStr(FLeft));
    if (FloatDiff(FTop, AComponent->FTop) || IsKind(okBand))
        vekAppendAttr(Result, QLatin1String("t"), FloatToStr(FTop));
    // The width of a text object that sizes itself is not stored; asked only when the width differs.
    const auto AutoWidth = [this] {
        if (!IsKind(okTextObject)) return false;
        const TPropInfo* P = AutoWidthProp(ClassType());
        return P != nullptr && P->PropType()->Underlying()->Kind == tkEnumeration && P->GetOrd(this) != 0;
    };
    if (FloatDiff(FWidth, AComponent->FWidth) && !AutoWidth())
        vekAppendAttr(Result, QLatin1String("w"), FloatToStr(FWidth));
    if (FloatDiff(FHeight, AComponent->FHeight))
        vekAppendAttr(Result, QLatin1String("h"), FloatToStr(FHeight));
    if (FVisible != AComponent->FVisible)
        vekAppendAttr(Result, QLatin1String("Visible"), FVisible ? QStringView(u"1") : QStringView(u"0"));
    if (!FParentFont) Result += DiffFont(FFont.get(), AComponent->FFont.get(), QStringLiteral(" "));
    if (FParentFont != AComponent->FParentFont)
        vekAppendAttr(Result, QLatin1String("ParentFont"),
                      FParentFont ? QStringView(u"1") : QStringView(u"0"));
    if (Tag() != AComponent->Tag()) vekAppendAttr(Result, QLatin1String("Tag"), QString::number(Tag()));
    return Result;
}

QString TvekComponent::Diff(TvekComponent* AComponent) {
    return InternalDiff(AComponent);
}

QString TvekComponent::AllDiff(TvekComponent* AComponent) {
    TMemoryStream Stream;
    {
        TvekXMLSerializer Serializer(&Stream);
        Serializer.SetOwner(Report());
        Serializer.WriteComponent(this);
    }
    QString Result = QString::fromUtf8(Stream.Bytes());
    // "<Class attributes/>": the attributes alone.
    const int Prefix = int(ClassName().size()) + 1;
    Result = Result.mid(Prefix, Result.size() - Prefix - 2);
    if (Result.startsWith(u' ')) Result.remove(0, 1);
    if (AComponent != nullptr) Result += u' ' + InternalDiff(AComponent);
    if (IsKind(okNullBand)) {
        vekAppendAttr(Result, QLatin1String("l"), FloatToStr(FLeft));
        vekAppendAttr(Result, QLatin1String("t"), FloatToStr(FTop));
    }
    return Result;
}

} // namespace vekora
