/*
 * Supplies a small tree of streamable objects whose properties, kinds and answers are simple
 * enough for a test to predict. Each class names its published properties in DeclareProperties and
 * its role in IsKind, while values that are not published travel through DefineProperties or the
 * XML text. The report also records what a load tells it and gives back answers that a test sets
 * in its public fields beforehand. vekRegisterTestObjects hands the classes to RegisterClasses, so
 * a test that looks them up by name calls it first.
 */
#pragma once
// Small report object classes for the tests of the object tree and the serializer: a report, pages,
// bands, a view with one property of every kind the serializer handles, a text object, and a nested
// persistent "frame". They stand in for the real report classes where those do not matter.

#include "core/report/vekClass.h"
#include "rtl/ComponentStream.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include <vector>

using namespace vekora;

VEK_ENUM(TvekTestKind, tskNone, tskOne, tskTwo)
VEK_SET(TvekTestKinds, TvekTestKind)

class TvekTestFrame : public TPersistent {
    VEK_CLASS(TvekTestFrame, TPersistent)
public:
    TvekTestFrame() = default;
    static void DeclareProperties(TPropertyBuilder& P) {
        // The declared default is the empty set, which is also what FTyp holds in a new frame.
        P.Prop("Typ", &TvekTestFrame::FTyp, &TvekTestFrame::FTyp).Default(TvekTestKinds());
        // No default is declared here, although a new frame starts with a width of 1.
        P.Prop("Width", &TvekTestFrame::FWidth, &TvekTestFrame::FWidth);
        // The field is a plain int, so the type name is given by hand to mark the property as a
        // colour.
        P.Prop("Color", &TvekTestFrame::FColor, &TvekTestFrame::FColor).Type("TAlphaColor").Default(0);
    }
    TvekTestKinds FTyp;
    double FWidth = 1;
    int FColor = 0;
};

class TvekTestReport : public TvekComponent {
    VEK_CLASS(TvekTestReport, TvekComponent)
public:
    explicit TvekTestReport(TComponent* AOwner) : TvekComponent(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Title", &TvekTestReport::FTitle, &TvekTestReport::FTitle);
    }
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okReport; }

    QString FTitle;
    TStringList LoadErrors;
    // Counts only calls that pass a serializer: setting one and then clearing it with null adds 1,
    // not 2.
    int SerializerCalls = 0;
    bool ThreadSafe = false;
    bool OwnDataSetsOnly = false; // as a report whose own list holds no dataset
    // Handed out unchanged by AncestorLookup, so a test sets it before the load that should use
    // it.
    TvekGetAncestorEvent Ancestors;

protected:
    // Errors are appended, so those of an earlier load stay in the list until the test clears it.
    void AddLoadErrors(TStrings* Errors) override { LoadErrors.AddStrings(Errors); }
    void SetCurrentSerializer(TvekXMLSerializer* Serializer) override {
        if (Serializer != nullptr) ++SerializerCalls;
    }
    bool LoadsThreadSafe() const override { return ThreadSafe; }
    TvekGetAncestorEvent AncestorLookup() override { return Ancestors; }
    // DataSet comes back null either way, and only the result differs: true means the report has
    // settled the search with nothing found, false leaves it open to the caller.
    bool FindReportDataSet(const QString&, TvekDataSet*& DataSet) override {
        DataSet = nullptr;
        return OwnDataSetsOnly;
    }
};

// Publishes the bounds, as the real pages, bands and views do.
#define VEK_TEST_BOUNDS(P)                                                                                   \
    P.Prop("Left", &TvekComponent::Left, &TvekComponent::SetLeft);                                           \
    P.Prop("Top", &TvekComponent::Top, &TvekComponent::SetTop);                                              \
    P.Prop("Width", &TvekComponent::Width, &TvekComponent::SetWidth);                                        \
    P.Prop("Height", &TvekComponent::Height, &TvekComponent::SetHeight)

class TvekTestPage : public TvekComponent {
    VEK_CLASS(TvekTestPage, TvekComponent)
public:
    explicit TvekTestPage(TComponent* AOwner) : TvekComponent(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P) { VEK_TEST_BOUNDS(P); }
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okPage; }
};

class TvekTestDialogPage : public TvekTestPage {
    VEK_CLASS(TvekTestDialogPage, TvekTestPage)
public:
    explicit TvekTestDialogPage(TComponent* AOwner) : TvekTestPage(AOwner) {}
    // This override replaces the answer of TvekTestPage, so okPage must be repeated for a dialog
    // page to count as a page too.
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okPage || Kind == okDialogPage; }
};

class TvekTestBand : public TvekComponent {
    VEK_CLASS(TvekTestBand, TvekComponent)
public:
    explicit TvekTestBand(TComponent* AOwner) : TvekComponent(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P) { VEK_TEST_BOUNDS(P); }
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okBand; }
};

class TvekTestNullBand : public TvekTestBand {
    VEK_CLASS(TvekTestNullBand, TvekTestBand)
public:
    explicit TvekTestNullBand(TComponent* AOwner) : TvekTestBand(AOwner) {}
    // As with the dialog page, the general kind is kept beside the special one.
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okBand || Kind == okNullBand; }
};

// Owns its frame and its lines, but not the view that FLink points to.
class TvekTestBoxView : public TvekComponent {
    VEK_CLASS(TvekTestBoxView, TvekComponent)
public:
    // The frame is made with the view and lives until the destructor, so Frame() has an object to
    // return throughout the view's life.
    explicit TvekTestBoxView(TComponent* AOwner) : TvekComponent(AOwner), FFrame(new TvekTestFrame) {}
    ~TvekTestBoxView() override { delete FFrame; }
    static void DeclareProperties(TPropertyBuilder& P) {
        // Default only describes a value and does not set it, so each one must agree with the
        // initializer of its field below: FAlign starts as baNone and is declared so. Change both
        // together.
        P.Prop("Align", &TvekTestBoxView::FAlign, &TvekTestBoxView::FAlign).Default(baNone);
        VEK_TEST_BOUNDS(P);
        P.Prop("Visible", &TvekComponent::Visible, &TvekComponent::SetVisible).Default(true);
        // Whether the font is stored is asked of the object at run time, not decided by comparing
        // it with a fixed default.
        P.Prop("Font", &TvekComponent::Font, &TvekComponent::SetFont).Stored(&TvekComponent::IsFontStored);
        P.Prop("ParentFont", &TvekComponent::ParentFont, &TvekComponent::SetParentFont).Default(true);
        P.Prop("Caption", &TvekTestBoxView::FCaption, &TvekTestBoxView::FCaption);
        P.Prop("Count", &TvekTestBoxView::FCount, &TvekTestBoxView::FCount).Default(0);
        P.Prop("Big", &TvekTestBoxView::FBig, &TvekTestBoxView::FBig).Default(0);
        P.Prop("Kind", &TvekTestBoxView::FKind, &TvekTestBoxView::FKind).Default(tskNone);
        P.Prop("Kinds", &TvekTestBoxView::FKinds, &TvekTestBoxView::FKinds).Default(TvekTestKinds());
        P.Prop("Ratio", &TvekTestBoxView::FRatio, &TvekTestBoxView::FRatio);
        P.Prop("Letter", &TvekTestBoxView::FLetter, &TvekTestBoxView::FLetter).Default(0);
        P.Prop("Link", &TvekTestBoxView::FLink, &TvekTestBoxView::FLink);
        // Lines and Frame have a getter and no setter: the view keeps its own objects, and a
        // reader fills them in place.
        P.Prop("Lines", &TvekTestBoxView::Lines);
        P.Prop("Frame", &TvekTestBoxView::Frame);
        P.Prop("Value", &TvekTestBoxView::FValue, &TvekTestBoxView::FValue);
        P.Event("OnBeforePrint", &TvekTestBoxView::FOnBeforePrint, &TvekTestBoxView::FOnBeforePrint);
        P.Prop("Total", &TvekTestBoxView::Total).Stored(false); // read-only
    }
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okView; }

    TStringList* Lines() { return &FLines; }
    TvekTestFrame* Frame() const { return FFrame; }
    int Total() const { return FCount * 2; }

    // When the linked view is removed, the link is cleared, as it would otherwise point to a
    // destroyed object. Other removals leave it alone.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TvekComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == FLink) FLink = nullptr;
    }

    TvekAlign FAlign = baNone;
    QString FCaption;
    int FCount = 0;
    qint64 FBig = 0;
    TvekTestKind FKind = tskNone;
    TvekTestKinds FKinds;
    float FRatio = 0;
    // A default-constructed QChar is the null character, which matches the declared default of 0.
    QChar FLetter;
    TvekTestBoxView* FLink = nullptr;
    TStringList FLines;
    TvekTestFrame* FFrame;
    Variant FValue;
    QString FOnBeforePrint;
    std::vector<int> FPoints; // not published: travels as PropData

protected:
    void DefineProperties(TFiler* Filer) override {
        // The last argument keeps an empty vector out of the stream altogether.
        Filer->DefineProperty(
            QStringLiteral("Points"),
            [this](TReader* R) {
                // Cleared first, so that reading replaces the points the view already had instead
                // of adding to them.
                FPoints.clear();
                R->ReadListBegin();
                while (!R->EndOfList()) FPoints.push_back(R->ReadInteger());
                // Takes the end mark off the stream, so that the next read starts after the list.
                R->ReadListEnd();
            },
            [this](TWriter* W) {
                // No count is written, since the reader goes on until the end mark: points 3 and 5
                // become begin, 3, 5, end.
                W->WriteListBegin();
                for (int Point : FPoints) W->WriteInteger(Point);
                W->WriteListEnd();
            },
            !FPoints.empty());
    }
};

class TvekTestMemoView : public TvekTestBoxView {
    VEK_CLASS(TvekTestMemoView, TvekTestBoxView)
public:
    explicit TvekTestMemoView(TComponent* AOwner) : TvekTestBoxView(AOwner) {}
    // Lists just the property this class adds.
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("AutoWidth", &TvekTestMemoView::FAutoWidth, &TvekTestMemoView::FAutoWidth).Default(false);
    }
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okView || Kind == okTextObject; }
    // The text is not a published property. It is passed through this pair of methods.
    QString GetXMLText() const override { return FText; }
    void SetXMLText(const QString& Value) override { FText = Value; }

    bool FAutoWidth = false;
    QString FText;
};

// A class added above that is to be created by name has to be added here as well. The frame is
// listed although it is a persistent and not a component.
inline void vekRegisterTestObjects() {
    RegisterClasses({TvekTestReport::StaticClass(), TvekTestPage::StaticClass(),
                     TvekTestDialogPage::StaticClass(), TvekTestBand::StaticClass(),
                     TvekTestNullBand::StaticClass(), TvekTestBoxView::StaticClass(),
                     TvekTestMemoView::StaticClass(), TvekTestFrame::StaticClass()});
}
