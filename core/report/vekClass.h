#pragma once
// The report object model. TvekComponent is the base of every node of a report: the report itself,
// pages, bands, printable objects, dialog objects and data components. Besides the platform component's
// owner and name it keeps a visual hierarchy (parent and ordered children), bounds in 1/96 inch, a font
// inherited from the parent, visibility and design restrictions, and the operations the rest of the
// library calls on any object: loading and saving through the serializer, the difference texts of
// prepared pages, alignment of children, unique names and lookups.
//
// Every object created under a report object is owned by that object's report, so the report frees
// all of them and finds any of them by name; the parent lists only order and group them.

#include "core/platform/vekFMX.h"
#include "core/xml/vekXMLSerializer.h"
#include "rtl/Component.h"
#include "rtl/InPlace.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QRecursiveMutex>
#include <atomic>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

namespace vekora {

class TvekDataSet;

VEK_DECLARE_EXCEPTION(EDuplicateName, Exception)

VEK_ENUM(TvekRestriction, rfDontModify, rfDontSize, rfDontMove, rfDontDelete, rfDontEdit)
VEK_SET(TvekRestrictions, TvekRestriction)

VEK_ENUM(TvekComponentStyleItem, csContainer, csPreviewVisible, csDefaultDiff)
VEK_SET(TvekComponentStyle, TvekComponentStyleItem)

// How a view places itself inside its container (see AlignChildren).
VEK_ENUM(TvekAlign, baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient)

struct TvekRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

// Kinds of objects the tree base treats in their own way. Each class of such a kind answers IsKind
// for it (and for the kinds it descends from: a dialog page is a page, the null band a band).
enum TvekObjectKind { okReport, okPage, okDialogPage, okBand, okNullBand, okView, okTextObject };

// Held while a thread-safe report reads its template.
extern QRecursiveMutex LoadLock;

class TvekComponent : public TComponent {
    VEK_CLASS(TvekComponent, TComponent)
public:
    using TObjectList = std::vector<TvekComponent*>;

    // Under a report object the new object is owned by that object's report and becomes its child,
    // taking its font.
    explicit TvekComponent(TComponent* AOwner);
    ~TvekComponent() override;

    // Rebuilt pages make and free their objects by the hundred: a thread keeps some freed blocks for
    // the next objects of their size instead of handing each back to the heap.
    static void* operator new(std::size_t Size);
    static void operator delete(void* Block, std::size_t Size) noexcept;

    // Creates an object of AClass as the designer does: marked as designing before DesignCreated runs.
    static TvekComponent* DesignCreate(TClass AClass, TComponent* AOwner, quint16 Flags);

    virtual bool IsKind(TvekObjectKind Kind) const {
        Q_UNUSED(Kind);
        return false;
    }

    // --- hierarchy ---
    TvekComponent* Parent() const { return FParent; }
    virtual void SetParent(TvekComponent* AParent);
    const TObjectList& Objects() const { return FObjects; }
    // Room for Count more children, for a reader that knows how many follow.
    void ReserveObjects(size_t Count) { FObjects.reserve(FObjects.size() + Count); }
    // Puts the children in Order, which must hold exactly the same objects; anything else raises
    // EListError and changes nothing.
    void SetObjectOrder(const TObjectList& Order);
    // Every descendant in depth-first pre-order, rebuilt on every call.
    const TObjectList& AllObjects();
    // The objects a container shows; its children here.
    virtual TObjectList GetContainerObjects() { return FObjects; }
    TObjectList ContainerObjects() { return GetContainerObjects(); }
    // The first descendant of that name (ignoring ASCII case), or nil.
    TvekComponent* FindObject(const QString& AName) const;
    // The object itself, or the nearest one up the parent chain, that is a page / the report.
    TvekComponent* Page() const;
    TvekComponent* Report() const {
        // Asked for every object printed, more than once: the answer found is kept until some object
        // with children changes its parent or goes, or this object's class changes (it is being made or
        // freed, and answers IsKind as a base class meanwhile).
        if (FReportStamp.load(std::memory_order_acquire) == TreeStamp.load(std::memory_order_relaxed) &&
            FReportType.load(std::memory_order_relaxed) == &typeid(*this))
            return FReport.load(std::memory_order_relaxed);
        return FindReport();
    }
    // Frees the children that do not come from an ancestor; those are cleared themselves.
    virtual void Clear();

    // --- bounds ---
    double Left() const { return FLeft; }
    double Top() const { return FTop; }
    double Width() const { return FWidth; }
    double Height() const { return FHeight; }
    virtual void SetLeft(double Value);
    virtual void SetTop(double Value);
    virtual void SetWidth(double Value);
    virtual void SetHeight(double Value);
    void SetBounds(double ALeft, double ATop, double AWidth, double AHeight);
    // Summed up the parent chain, up to (not including) a dialog page.
    double AbsLeft() const;
    double AbsTop() const;
    virtual void AlignChildren();

    // --- font ---
    TvekFont* Font() const { return FFont.get(); }
    virtual void SetFont(TvekFont* Value);
    bool ParentFont() const { return FParentFont; }
    virtual void SetParentFont(bool Value);
    // Whether the serializer stores the font: only when it is not the parent's.
    bool IsFontStored() const { return !FParentFont; }
    virtual void FontChanged(TObject* Sender);

    // --- state and plain properties ---
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value) { FGroupIndex = Value; }
    TvekRestrictions Restrictions() const { return FRestrictions; }
    void SetRestrictions(TvekRestrictions Value) { FRestrictions = Value; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    bool IsDesigning() const { return FIsDesigning; }
    void SetIsDesigning(bool Value) { FIsDesigning = Value; }
    bool IsLoading() const { return FIsLoading || IsLoadingState(); }
    void SetIsLoading(bool Value) { FIsLoading = Value; }
    bool IsPrinting() const { return FIsPrinting; }
    void SetIsPrinting(bool Value) { FIsPrinting = Value; }
    bool IsWriting() const { return FIsWriting; }
    void SetIsWriting(bool Value) { FIsWriting = Value; }
    bool IsAncestor() const { return ComponentState().Contains(csAncestor) || FAncestor; }
    TvekComponentStyle vkComponentStyle() const { return FComponentStyle; }
    void SetvkComponentStyle(TvekComponentStyle Value) { FComponentStyle = Value; }
    // The class name without its first "Tvek" and then its first "View": the stem of new names.
    virtual QString BaseName() const;
    virtual QString GetDescription() { return ClassName(); }

    // --- names ---
    // A change of letter case alone is not applied. Raises EDuplicateName when another object of the
    // report has the name, and refuses to rename an object that comes from an ancestor template.
    void SetName(const QString& AName) override;
    // BaseName followed by the first number that no object of the report (or of the parent's tree) has.
    void CreateUniqueName();

    // The dataset of that user name: from the report's own list when the report keeps one, else from
    // the global list (DataSet when nothing matches there).
    TvekDataSet* FindDataSet(TvekDataSet* DataSet, const QString& DSName);

    // --- streams and copies ---
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream, bool SaveChildren = true, bool SaveDefaultValues = false,
                              bool Streaming = false);
    // Copies another report object's properties (without children); this object's own children go.
    void Assign(TPersistent* Source) override;
    // The same with the whole subtree.
    void AssignAll(TPersistent* Source, bool Streaming = false);
    // What Assign gives, without writing Source out and reading it back: for the many copies of one
    // object a large report prints.
    void AssignProperties(TvekComponent* Source);

    // --- differences for prepared pages ---
    virtual QString Diff(TvekComponent* AComponent);
    QString AllDiff(TvekComponent* AComponent);
    QString InternalDiff(TvekComponent* AComponent);
    static QString DiffFont(TvekFont* Font1, TvekFont* Font2, const QString& Add);

    // --- hooks for descendants, empty here ---
    virtual void AddSourceObjects() {}
    virtual void BeforeStartReport() {}
    virtual void OnNotify(TObject* Sender) { Q_UNUSED(Sender); }
    virtual void OnPaste() {}
    virtual bool ContainerAdd(TvekComponent* Obj) {
        Q_UNUSED(Obj);
        return false;
    }
    virtual bool ContainerMouseDown(TObject* Sender, int X, int Y);
    virtual void ContainerMouseMove(TObject* Sender, int X, int Y);
    virtual void ContainerMouseUp(TObject* Sender, int X, int Y);

    // Text objects keep their lines outside the published properties; the serializer writes them as
    // the Text attribute through these.
    virtual QString GetXMLText() const { return QString(); }
    virtual void SetXMLText(const QString& Value) { Q_UNUSED(Value); }

    // Told to every owned component, as the platform does, in one pass over the owner's list.
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Form streaming: the children are this object's child components.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }

    // Set by template inheritance; the engine's copies in prepared pages remember their source.
    bool FAncestor = false;
    QString FAliasName;
    TvekComponent* FOriginalComponent = nullptr;
    TvekRect FOriginalRect;
    TvekComponent* FOriginalBand = nullptr;

protected:
    // Runs after DesignCreate made the object; Flags are for descendants.
    virtual void DesignCreated(quint16 Flags) { Q_UNUSED(Flags); }

    // What loading and saving ask of the report; the report class answers. Errors collected while
    // loading, the serializer running a load (nil after it), whether loads hold LoadLock, and the
    // lookup of ancestor objects for saving an inheriting template.
    virtual void AddLoadErrors(TStrings* Errors) { Q_UNUSED(Errors); }
    virtual void SetCurrentSerializer(TvekXMLSerializer* Serializer) { Q_UNUSED(Serializer); }
    virtual bool LoadsThreadSafe() const { return false; }
    virtual TvekGetAncestorEvent AncestorLookup() { return nullptr; }
    // A report that does not use the global dataset list searches its own: true, with the dataset
    // found there or nil.
    virtual bool FindReportDataSet(const QString& DSName, TvekDataSet*& DataSet) {
        Q_UNUSED(DSName);
        Q_UNUSED(DataSet);
        return false;
    }

    // Whether the report's StoreInDFM lets form streaming see the children (always, but for reports).
    virtual bool StoreChildrenInForm() const { return true; }

private:
    struct TTreeNames;
    TvekComponent* FindReport() const;
    // Makes every kept answer of Report() stale.
    static void TreeChanged() { TreeStamp.fetch_add(1, std::memory_order_relaxed); }
    static inline std::atomic<quint64> TreeStamp{1};

    void FillAllObjects(TObjectList& List) const;
    // Adds (Delta 1) or takes away (-1) the names of this object and its descendants in the name counts
    // of the reports from Above up.
    void CountNamesAbove(TvekComponent* Above, int Delta);
    // Whether a descendant has the name, as FindObject compares names.
    bool TreeHasName(const QString& AName);
    void AssignFrom(TvekComponent* Source, bool SaveChildren, bool Streaming);
    // Runs Read with the report (when there is one) knowing the serializer, as loading requires, and
    // the serializer's errors added to the report's load errors, also when Read raises.
    void LoadWith(TvekXMLSerializer& Serializer, const std::function<void()>& Read);

    TInPlace<TvekFont> FFont;
    TObjectList FObjects;
    TObjectList FAllObjects;
    // On a report once a new name was checked: how many descendants bear each name, so that the check
    // need not walk thousands of objects; kept up as objects join, leave and are renamed.
    std::unique_ptr<TTreeNames> FTreeNames;
    TvekComponent* FParent = nullptr;
    double FLeft = 0;
    double FTop = 0;
    double FWidth = 0;
    double FHeight = 0;
    bool FParentFont = true;
    int FGroupIndex = 0;
    bool FIsDesigning = false;
    bool FIsLoading = false;
    bool FIsPrinting = false;
    bool FIsWriting = false;
    TvekRestrictions FRestrictions;
    bool FVisible = true;
    QString FDescription;
    TvekComponentStyle FComponentStyle{csPreviewVisible};
    // What Report() found, for the tree stamp and the class it was found under. Atomic only because
    // threads drawing and rebuilding pages may both ask a shared object, as the report itself.
    mutable std::atomic<TvekComponent*> FReport{nullptr};
    mutable std::atomic<quint64> FReportStamp{0};
    mutable std::atomic<const std::type_info*> FReportType{nullptr};
};

} // namespace vekora
