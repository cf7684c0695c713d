// Registries of the designer, component editors, the inspector's property editors and property lists.

#include "core/data/vekDataSets.h"
#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekDialogComponent.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekViews.h"
#include "core/platform/AlphaColors.h"
#include "core/platform/Cursors.h"
#include "core/platform/Graphics.h"
#include "core/text/vekUnicodeUtils.h"
#include "rtl/Bitmap.h"
#include "rtl/Dialogs.h"
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

// --- objects under test ----------------------------------------------------------------------------------

VEK_ENUM(TDsgnTestAlign, dtaLeft, dtaRight, dtaCenter, dtaBlock)
VEK_ENUM(TDsgnTestOption, dtoFirst, dtoSecond, dtoThird)
VEK_SET(TDsgnTestOptions, TDsgnTestOption)

class TDsgnTestFormat : public TPersistent {
    // A persistent object that is not a component. TDsgnTestText owns one and publishes it through
    // DisplayFormat, so it stands for properties that are edited through the fields of a nested
    // object.
    VEK_CLASS(TDsgnTestFormat, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("FormatStr", &TDsgnTestFormat::FormatStr, &TDsgnTestFormat::FormatStr);
        P.Prop("Kind", &TDsgnTestFormat::Kind, &TDsgnTestFormat::Kind);
    }
    QString FormatStr;
    TDsgnTestAlign Kind = dtaLeft;
};

// A container the text objects below live in; answers as the report.
class TDsgnTestRoot : public TvekComponent {
    VEK_CLASS(TDsgnTestRoot, TvekComponent)
public:
    using TvekComponent::TvekComponent;
    // The tests of object references rely on this answer: names are searched among the objects
    // under a root that reports okReport, and an object without such a root finds no candidates.
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okReport; }
};

class TDsgnTestPage : public TvekComponent {
    VEK_CLASS(TDsgnTestPage, TvekComponent)
public:
    using TvekComponent::TvekComponent;
    // Lets a view owned by this object find it as its page. The last test asserts that link before
    // it looks at the candidate list.
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okPage; }
};

// A view pointing at another view.
class TDsgnTestView : public TvekView {
    VEK_CLASS(TDsgnTestView, TvekView)
public:
    explicit TDsgnTestView(TComponent* AOwner) : TvekView(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P) {
        // The declared pointer type limits what may be chosen: another TvekView is a candidate,
        // while a text object on the same page is not.
        P.Prop("Target", &TDsgnTestView::Target, &TDsgnTestView::Target);
    }
    void Draw(TCanvas*, long double, long double, long double, long double) override {}
    TvekView* Target = nullptr;
};

// The published properties of the library's text object, of the kinds its inspector rows show.
class TDsgnTestText : public TvekComponent {
    VEK_CLASS(TDsgnTestText, TvekComponent)
public:
    explicit TDsgnTestText(TComponent* AOwner) : TvekComponent(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P) {
        // The default declared here and the field's initial value are both true; change them
        // together.
        P.Prop("AllowExpressions", &TDsgnTestText::AllowExpressions, &TDsgnTestText::AllowExpressions)
            .Default(true);
        P.Prop("CharSpacing", &TDsgnTestText::CharSpacing, &TDsgnTestText::CharSpacing);
        // The field is a plain int. The type name given here is what leads the registry to the
        // colour editor instead of the integer one; Cursor below works the same way with TCursor.
        P.Prop("Color", &TDsgnTestText::Color, &TDsgnTestText::Color).Type("TAlphaColor");
        P.Prop("Cursor", &TDsgnTestText::Cursor, &TDsgnTestText::Cursor).Type("TCursor");
        P.Prop("DataField", &TDsgnTestText::DataField, &TDsgnTestText::DataField);
        // Has a getter only, because the nested object is changed in place and never replaced.
        // Memo follows the same pattern.
        P.Prop("DisplayFormat", &TDsgnTestText::GetDisplayFormat);
        P.Prop("FlowTo", &TDsgnTestText::FlowTo, &TDsgnTestText::FlowTo);
        P.Prop("Font", &TvekComponent::Font, &TvekComponent::SetFont);
        P.Prop("HAlign", &TDsgnTestText::HAlign, &TDsgnTestText::HAlign);
        P.Prop("Memo", &TDsgnTestText::GetMemo);
        P.Prop("Restrictions", &TvekComponent::Restrictions, &TvekComponent::SetRestrictions);
        P.Prop("Rotation", &TDsgnTestText::Rotation, &TDsgnTestText::Rotation);
        // Declared with Event instead of Prop, so it is a method type to the registry although the
        // field holds only a string.
        P.Event("OnBeforePrint", &TDsgnTestText::OnBeforePrint, &TDsgnTestText::OnBeforePrint);
    }
    TDsgnTestFormat* GetDisplayFormat() const { return FDisplayFormat.get(); }
    TvekWideStrings* GetMemo() const { return FMemo.get(); }

    bool AllowExpressions = true;
    double CharSpacing = 0;
    int Color = 0;
    int Cursor = crDefault;
    QString DataField;
    // A plain reference that is not owned. Its type matters to the reference editor: it accepts
    // the name of another TDsgnTestText and refuses that of a TDsgnTestShape.
    TDsgnTestText* FlowTo = nullptr;
    TDsgnTestAlign HAlign = dtaLeft;
    int Rotation = 0;
    QString OnBeforePrint;

private:
    // Both nested objects are made together with the text object and live as long as it does, so
    // the getters above hand out pointers that are not null and that the caller must not delete.
    std::unique_ptr<TDsgnTestFormat> FDisplayFormat = std::make_unique<TDsgnTestFormat>();
    std::unique_ptr<TvekWideStrings> FMemo = std::make_unique<TvekWideStrings>();
};

// Another report object: shares Color and Name with the text object, adds a set and a char.
class TDsgnTestShape : public TvekComponent {
    VEK_CLASS(TDsgnTestShape, TvekComponent)
public:
    explicit TDsgnTestShape(TComponent* AOwner) : TvekComponent(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Color", &TDsgnTestShape::Color, &TDsgnTestShape::Color).Type("TAlphaColor");
        P.Prop("Letter", &TDsgnTestShape::Letter, &TDsgnTestShape::Letter);
        P.Prop("Options", &TDsgnTestShape::Options, &TDsgnTestShape::Options);
        // Modal and Count are both int, When and Width2 both double. Only the type names tell the
        // registry that the first of each pair needs an editor of its own.
        P.Prop("Modal", &TDsgnTestShape::Modal, &TDsgnTestShape::Modal).Type("TModalResult");
        P.Prop("When", &TDsgnTestShape::When, &TDsgnTestShape::When).Type("TDateTime");
        P.Prop("Width2", &TDsgnTestShape::Width2, &TDsgnTestShape::Width2);
        P.Prop("Count", &TDsgnTestShape::Count, &TDsgnTestShape::Count);
        // No setter, which makes the property read-only. The test with several objects expects its
        // row to be present and readable all the same.
        P.Prop("Caption", &TDsgnTestShape::Caption);
    }
    int Color = 0;
    QChar Letter;
    TDsgnTestOptions Options;
    int Modal = 0;
    double When = 0;
    double Width2 = 0;
    int Count = 0;
    QString Caption = QStringLiteral("fixed");
};

// Gives TDsgnTestBadge an Options property whose elements are alignments, while the one of
// TDsgnTestShape holds TDsgnTestOption values. Name and kind agree, the element type does not.
VEK_SET(TDsgnTestAligns, TDsgnTestAlign)

// A same-named set of another element type.
class TDsgnTestBadge : public TvekComponent {
    VEK_CLASS(TDsgnTestBadge, TvekComponent)
public:
    explicit TDsgnTestBadge(TComponent* AOwner) : TvekComponent(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Color", &TDsgnTestBadge::Color, &TDsgnTestBadge::Color).Type("TAlphaColor");
        P.Prop("Options", &TDsgnTestBadge::Options, &TDsgnTestBadge::Options);
    }
    int Color = 0;
    TDsgnTestAligns Options;
};

// Adds nothing of its own. It serves to show whether an entry registered for TDsgnTestShape also
// reaches a descendant, and whether an entry for the exact class goes first.
class TDsgnTestShapeChild : public TDsgnTestShape {
    VEK_CLASS(TDsgnTestShapeChild, TDsgnTestShape)
public:
    using TDsgnTestShape::TDsgnTestShape;
};

// Editors that only tell which registration served.
class TDsgnEditorA : public TvekStringProperty {
    VEK_CLASS(TDsgnEditorA, TvekStringProperty)
public:
    using TvekStringProperty::TvekStringProperty;
};
class TDsgnEditorB : public TvekStringProperty {
    VEK_CLASS(TDsgnEditorB, TvekStringProperty)
public:
    using TvekStringProperty::TvekStringProperty;
};
class TDsgnEditorC : public TvekStringProperty {
    VEK_CLASS(TDsgnEditorC, TvekStringProperty)
public:
    using TvekStringProperty::TvekStringProperty;
};

// Three empty component editors whose class names reveal which registration GetComponentEditor
// picked.
class TDsgnCompEditorA : public TvekComponentEditor {
    VEK_CLASS(TDsgnCompEditorA, TvekComponentEditor)
public:
    using TvekComponentEditor::TvekComponentEditor;
};
class TDsgnCompEditorB : public TvekComponentEditor {
    VEK_CLASS(TDsgnCompEditorB, TvekComponentEditor)
public:
    using TvekComponentEditor::TvekComponentEditor;
};
class TDsgnCompEditorC : public TvekComponentEditor {
    VEK_CLASS(TDsgnCompEditorC, TvekComponentEditor)
public:
    using TvekComponentEditor::TvekComponentEditor;
};

// Removes what a test registered for its own classes, so the process-wide registry stays as it was.
// The program registers the designer's editors and palette entries at start; a test of the generic
// registries and lists runs on the built-in entries alone and gives the program's back afterwards.
struct TDsgnBuiltInsOnly {
    // Entries 0 to 7 stay in place, and those from index 8 on are saved and removed. The number
    // must follow the collection: too high would leave entries of the program in the tests, too
    // low would take out built-in ones.
    static constexpr int BuiltIns = 8; // the editors vekPropertyEditors is made with
    // Holds copies of the fields, because the collection items themselves are deleted in the
    // constructor and cannot be kept by pointer.
    struct TEntry {
        const TTypeInfo* Type;
        TClass Class;
        QString Name;
        TvekPropertyEditorClass Editor;
        // Marks the one entry that came from RegisterEventEditor. It has to go back through that
        // call, since a plain Register would not set EventEditorItem.
        bool Event;
    };
    std::vector<TEntry> Editors;
    struct TObj {
        TvekComponentClass ClassRef;
        TBitmap* Bmp;
        QString Hint, Category;
        int Flags, Image;
        TvekObjectCategories Categories;
    };
    std::vector<TObj> Objects;
    TDsgnBuiltInsOnly() {
        TvekPropertyEditorCollection* R = vekPropertyEditors();
        // Saved in index order, so that the destructor can register them in the same order. The
        // order has meaning: of two otherwise equal entries the lookup takes the one registered
        // first.
        for (int I = BuiltIns; I < R->Count(); ++I) {
            const TvekPropertyEditorItem* It = R->GetPropertyEditorItem(I);
            Editors.push_back({It->PropertyType, It->ComponentClass, It->PropertyName, It->EditorClass,
                               I == R->EventEditorItem()});
        }
        // The event editor goes through UnRegister first, which brings EventEditorItem back to -1,
        // the starting value the event test expects. The loop after it deletes from the end; each
        // deleted item leaves the collection, so Count falls until the built-in entries remain.
        if (R->EventEditorItem() >= 0)
            R->UnRegister(R->GetPropertyEditorItem(R->EventEditorItem())->EditorClass);
        while (R->Count() > BuiltIns) delete R->GetPropertyEditorItem(R->Count() - 1);
        // This collection has no built-in part, so the whole of it is saved and then cleared.
        TvekObjectCollection* O = vekObjects();
        for (int I = 0; I < O->Count(); ++I) {
            const TvekObjectItem* It = O->GetObjectItem(I);
            Objects.push_back({It->ClassRef, It->ButtonBmp, It->ButtonHint, It->CategoryName, It->Flags,
                               It->ButtonImageIndex, It->Category});
        }
        O->Clear();
    }
    // Runs at the end of the test's scope, also when an ASSERT leaves the test early. Whatever the
    // test left behind is removed before the saved entries return; otherwise its leftovers would
    // sit in front of them and could win a lookup.
    ~TDsgnBuiltInsOnly() {
        TvekPropertyEditorCollection* R = vekPropertyEditors();
        while (R->Count() > BuiltIns) delete R->GetPropertyEditorItem(R->Count() - 1);
        for (const TEntry& E : Editors)
            if (E.Event)
                R->RegisterEventEditor(E.Editor);
            else
                R->Register(E.Type, E.Class, E.Name, E.Editor);
        TvekObjectCollection* O = vekObjects();
        O->Clear();
        // An item without a class is a category heading and goes back through RegisterCategory.
        // The others pass their saved category set along with flags and image.
        for (const TObj& E : Objects)
            if (E.ClassRef == nullptr)
                O->RegisterCategory(E.Category, E.Bmp, E.Hint, E.Image);
            else
                O->RegisterObject1(E.ClassRef, E.Bmp, E.Hint, E.Category, E.Flags, E.Image, E.Categories);
    }
};

// Removes entries in two ways because one is not enough. UnRegister finds entries by editor class,
// but those made by vekHideProperties have a null editor class and can be found only by the
// component class they were made for.
static void DsgnTestForgetEditors(std::initializer_list<TvekPropertyEditorClass> Editors,
                                  std::initializer_list<TClass> Classes = {}) {
    TvekPropertyEditorCollection* R = vekPropertyEditors();
    for (TvekPropertyEditorClass E : Editors) R->UnRegister(E);
    // Runs backwards so that deleting an item does not shift the ones still to be visited.
    for (int I = R->Count() - 1; I >= 0; --I)
        for (TClass C : Classes)
            if (R->GetPropertyEditorItem(I)->ComponentClass == C) {
                delete R->GetPropertyEditorItem(I);
                // The item is gone, so comparing it with the next class would read a deleted
                // object or, at the end of the list, an index out of range.
                break;
            }
}

// Turns a lookup into a text with three outcomes: "-" when no entry matches, "hidden" when the
// matching entry has a null editor class, otherwise the name of the editor class. A miss and a
// hidden property thus stay distinct.
static QString DsgnTestEditorName(TvekPropertyEditorCollection* R, const TTypeInfo* Type, TPersistent* Obj,
                                  const QString& Name) {
    const int I = R->GetPropertyEditor(Type, Obj, Name);
    if (I < 0) return QStringLiteral("-");
    TvekPropertyEditorClass E = R->GetPropertyEditorItem(I)->EditorClass;
    return E == nullptr ? QStringLiteral("hidden") : E->ClassRef->ClassName();
}

// --- registries ------------------------------------------------------------------------------------------

TEST(DsgnRegistries, ObjectsKeepOneItemPerClassAndFlagsAndCategoriseByClass) {
    // The guard needs a name. An unnamed temporary would be destroyed at the end of this statement
    // and put the program's entries back before the test began.
    const TDsgnBuiltInsOnly BuiltIns;
    TvekObjectCollection* Objects = vekObjects();
    const int Before = Objects->Count();
    // The nine calls should leave seven items. The second call repeats class and flags and is
    // dropped; the third has flags 3 and counts as a new item. Data set, dialog and shape add one
    // each, and the two equal categories are both kept: 2 + 3 + 2 = 7.
    Objects->RegisterObject(TDsgnTestText::StaticClass(), nullptr, QStringLiteral("Texts"));
    Objects->RegisterObject(TDsgnTestText::StaticClass(), nullptr, QString());
    Objects->RegisterObject1(TDsgnTestText::StaticClass(), nullptr, QStringLiteral("hint"), QString(), 3, 5,
                             {});
    Objects->RegisterObject(TvekDataSet::StaticClass(), nullptr, QString());
    Objects->RegisterObject(TvekDialogComponent::StaticClass(), nullptr, QString());
    Objects->RegisterObject1(TDsgnTestShape::StaticClass(), nullptr, QString(), QString(), 0, -1, {ctDMP});
    Objects->RegisterCategory(QStringLiteral("Cat"), nullptr, QStringLiteral("A category"), 7);
    Objects->RegisterCategory(QStringLiteral("Cat"), nullptr, QStringLiteral("A category"), 7);
    ASSERT_EQ(Objects->Count(), Before + 7);

    const TvekObjectItem* Text = Objects->GetObjectItem(Before);
    // The repeated registration had an empty category name and must not have overwritten the first
    // one.
    EXPECT_EQ(Text->CategoryName, QStringLiteral("Texts"));
    // No category set was passed for this class, so it was derived from the class. The same holds
    // for the data set and the dialog component below, while the shape keeps the ctDMP it was
    // given and a category heading has an empty set.
    EXPECT_EQ(Text->Category, TvekObjectCategories{ctReport});
    EXPECT_EQ(Text->ButtonImageIndex, -1);
    EXPECT_EQ(Objects->GetObjectItem(Before + 1)->Flags, 3);
    EXPECT_EQ(Objects->GetObjectItem(Before + 1)->ButtonImageIndex, 5);
    EXPECT_EQ(Objects->GetObjectItem(Before + 2)->Category, TvekObjectCategories{ctData});
    EXPECT_EQ(Objects->GetObjectItem(Before + 3)->Category, TvekObjectCategories{ctDialog});
    EXPECT_EQ(Objects->GetObjectItem(Before + 4)->Category, TvekObjectCategories{ctDMP});
    EXPECT_EQ(Objects->GetObjectItem(Before + 5)->ClassRef, nullptr);
    EXPECT_TRUE(Objects->GetObjectItem(Before + 5)->Category.IsEmpty());
    // Registered by name, so templates can create it.
    EXPECT_EQ(GetClass(QStringLiteral("TDsgnTestText")), TDsgnTestText::StaticClass());
    // Count is the first index past the end.
    EXPECT_THROW(Objects->GetObjectItem(Objects->Count()), EListError);

    // Takes out both text items, flags 0 and flags 3. In the same way the null class further down
    // removes both category headings, which is why five calls undo seven items.
    Objects->Unregister(TDsgnTestText::StaticClass());
    Objects->Unregister(TvekDataSet::StaticClass());
    Objects->Unregister(TvekDialogComponent::StaticClass());
    Objects->Unregister(TDsgnTestShape::StaticClass());
    Objects->Unregister(nullptr);
    EXPECT_EQ(Objects->Count(), Before);
}

TEST(DsgnRegistries, ExportFiltersIgnoreNilAndRepeats) {
    TvekExportFilterCollection* Filters = vekExportFilters();
    const int Before = Filters->Count();
    // Made-up addresses, not objects. They work because the collection only stores and compares
    // the pointers; code that followed one while registering would crash here.
    auto* A = reinterpret_cast<TvekCustomExportFilter*>(quintptr(0x1000));
    auto* B = reinterpret_cast<TvekCustomExportFilter*>(quintptr(0x2000));
    Filters->Register(nullptr);
    Filters->Register(A);
    Filters->Register(B);
    Filters->Register(A);
    // Four calls but two items: null is ignored, and so is the second A.
    ASSERT_EQ(Filters->Count(), Before + 2);
    Filters->Unregister(A);
    ASSERT_EQ(Filters->Count(), Before + 1);
    // With A gone, B has moved down from Before + 1 to Before.
    EXPECT_EQ(Filters->GetExportFilterItem(Before)->Filter, B);
    Filters->Unregister(B);
    EXPECT_EQ(Filters->Count(), Before);
}

TEST(DsgnRegistries, ComponentEditorExactClassWinsElseLastRegisteredAncestor) {
    TvekComponentEditorCollection* Editors = vekComponentEditors();
    auto EA = vekComponentEditorClassOf<TDsgnCompEditorA>();
    auto EB = vekComponentEditorClassOf<TDsgnCompEditorB>();
    auto EC = vekComponentEditorClassOf<TDsgnCompEditorC>();
    TDsgnTestShapeChild Child(nullptr);
    TDsgnTestText Text(nullptr);
    // The caller owns the editor that GetComponentEditor creates, hence the unique_ptr. "-" stands
    // for a null result, meaning that no registered class fits the component.
    auto EditorOf = [&](TvekComponent* C) {
        std::unique_ptr<TvekComponentEditor> E(Editors->GetComponentEditor(C, nullptr, nullptr));
        return E ? E->ClassName() : QStringLiteral("-");
    };

    Editors->Register(TDsgnTestShapeChild::StaticClass(), EC); // exact, but registered first
    Editors->Register(TDsgnTestShape::StaticClass(), EB);      // nearest ancestor
    Editors->Register(TvekComponent::StaticClass(), EA);       // farther ancestor, registered last
    EXPECT_EQ(EditorOf(&Child), QStringLiteral("TDsgnCompEditorC"));
    // Only ancestors are left for the child now. Nearness does not count among them: the entry for
    // TvekComponent wins over the nearer one for TDsgnTestShape because it was registered later.
    Editors->UnRegister(EC);
    EXPECT_EQ(EditorOf(&Child), QStringLiteral("TDsgnCompEditorA"));
    EXPECT_EQ(EditorOf(&Text), QStringLiteral("TDsgnCompEditorA"));
    Editors->UnRegister(EA);
    // The entry that remains is for TDsgnTestShape, which is no ancestor of the text object.
    EXPECT_EQ(EditorOf(&Text), QStringLiteral("-"));
    std::unique_ptr<TvekComponentEditor> E(Editors->GetComponentEditor(&Child, nullptr, nullptr));
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->Component(), &Child);
    Editors->UnRegister(EB);
}

TEST(DsgnRegistries, ComponentEditorMenuItemsCallTheStoredHandler) {
    QMenu Menu;
    TDsgnTestText Text(nullptr);
    TvekComponentEditor Editor(&Text, nullptr, &Menu);
    // The base class offers nothing to edit and handles no command, so a component editor that
    // overrides none of these three reports false for each.
    EXPECT_FALSE(Editor.Edit());
    EXPECT_FALSE(Editor.HasEditor());
    EXPECT_FALSE(Editor.Execute(1, false));
    int ClickedTag = -1;
    bool ClickedChecked = false;
    // Called before AddItem, because the items added afterwards call the handler handed over here.
    // It identifies the command by the Tag of the sender.
    Editor.GetMenuItems([&](TObject* Sender) {
        auto* Item = dynamic_cast<TvekMenuItem*>(Sender);
        ASSERT_NE(Item, nullptr);
        ClickedTag = Item->Tag();
        ClickedChecked = Item->isChecked();
    });
    TvekMenuItem* Plain = Editor.AddItem(QStringLiteral("Edit..."), 4, false);
    TvekMenuItem* Checked = Editor.AddItem(QStringLiteral("Stretch"), 9, true);
    // Two items give three actions, since a separator is put in front of them to set them off from
    // what the menu may already contain.
    ASSERT_EQ(Menu.actions().size(), 3);
    EXPECT_TRUE(Menu.actions().at(0)->isSeparator());
    EXPECT_EQ(Menu.actions().at(1)->text(), QStringLiteral("Edit..."));
    // The menu is the Qt parent and deletes the items, so the raw pointers here need no delete and
    // are valid only while Menu lives.
    EXPECT_EQ(Plain->parent(), &Menu);
    EXPECT_TRUE(Checked->isChecked());
    Plain->trigger();
    EXPECT_EQ(ClickedTag, 4);
    EXPECT_FALSE(ClickedChecked);
    // A click does not switch the item: the handler sees the state shown, whose opposite the command
    // sets (a checked Word Wrap turned on again when Qt's own switch was read).
    Checked->trigger();
    EXPECT_EQ(ClickedTag, 9);
    EXPECT_TRUE(ClickedChecked);
    EXPECT_TRUE(Checked->isChecked());
    // A second click on an unchecked item still reports it as unchecked.
    Plain->trigger();
    EXPECT_FALSE(ClickedChecked);
    EXPECT_FALSE(Plain->isChecked());
}

TEST(DsgnRegistries, PropertyEditorLookupRules) {
    const TDsgnBuiltInsOnly BuiltIns;
    TvekPropertyEditorCollection* R = vekPropertyEditors();
    auto A = vekPropertyEditorClassOf<TDsgnEditorA>();
    auto B = vekPropertyEditorClassOf<TDsgnEditorB>();
    auto C = vekPropertyEditorClassOf<TDsgnEditorC>();
    const TTypeInfo* Str = TypeInfoString();
    TDsgnTestShapeChild Child(nullptr);
    TDsgnTestText Text(nullptr);

    // A null class and an empty name leave the type as the only condition, so both entries fit any
    // string property. A, registered first, is the one served.
    R->Register(Str, nullptr, QString(), A);
    R->Register(Str, nullptr, QString(), B);
    EXPECT_EQ(DsgnTestEditorName(R, Str, &Text, QStringLiteral("DataField")), QStringLiteral("TDsgnEditorA"));
    // An entry with a property name is more specific and wins although it came last. The name
    // matches without regard to case, and a string property of another name still falls back to A.
    R->Register(Str, nullptr, QStringLiteral("datafield"), C);
    EXPECT_EQ(DsgnTestEditorName(R, Str, &Text, QStringLiteral("DataField")), QStringLiteral("TDsgnEditorC"));
    EXPECT_EQ(DsgnTestEditorName(R, Str, &Text, QStringLiteral("Other")), QStringLiteral("TDsgnEditorA"));
    // A class + name entry matches descendants whatever the property's type.
    R->Register(nullptr, TDsgnTestShape::StaticClass(), QStringLiteral("Count"), B);
    EXPECT_EQ(DsgnTestEditorName(R, TypeInfoInteger(), &Child, QStringLiteral("COUNT")),
              QStringLiteral("TDsgnEditorB"));
    // The text object does not descend from TDsgnTestShape, so the entry does not apply. "-" here
    // means only that the registry has no entry for plain integers; the property list still shows
    // such properties with TvekIntegerProperty.
    EXPECT_EQ(DsgnTestEditorName(R, TypeInfoInteger(), &Text, QStringLiteral("Count")), QStringLiteral("-"));
    EXPECT_EQ(DsgnTestEditorName(R, TypeInfoDouble(), &Child, QStringLiteral("Width2")), QStringLiteral("-"));

    // Names are separated by semicolons. Width2 and Modal both become hidden, also for the
    // descendant Child. In the second list a blank stands before Cursor, and the check below
    // expects Cursor to keep TvekCursorProperty while Rotation is hidden.
    vekHideProperties(TDsgnTestShape::StaticClass(), QStringLiteral("Width2;Modal"));
    vekHideProperties(TDsgnTestText::StaticClass(), QStringLiteral("Rotation; Cursor"));
    EXPECT_EQ(DsgnTestEditorName(R, TypeInfoDouble(), &Child, QStringLiteral("Width2")),
              QStringLiteral("hidden"));
    EXPECT_EQ(DsgnTestEditorName(R, TypeInfoInteger(), &Child, QStringLiteral("Modal")),
              QStringLiteral("hidden"));
    EXPECT_EQ(DsgnTestEditorName(R, TypeInfoInteger(), &Text, QStringLiteral("Rotation")),
              QStringLiteral("hidden"));
    EXPECT_EQ(DsgnTestEditorName(R, AliasTypeInfo(QStringLiteral("TCursor"), TypeInfoInteger()), &Text,
                                 QStringLiteral("Cursor")),
              QStringLiteral("TvekCursorProperty"));

    // The editor classes cover the four Register calls, the component classes cover the entries of
    // the two vekHideProperties calls. The lookups after it confirm that both kinds are gone.
    DsgnTestForgetEditors({A, B, C}, {TDsgnTestShape::StaticClass(), TDsgnTestText::StaticClass()});
    EXPECT_EQ(DsgnTestEditorName(R, Str, &Text, QStringLiteral("DataField")), QStringLiteral("-"));
    EXPECT_EQ(DsgnTestEditorName(R, TypeInfoDouble(), &Child, QStringLiteral("Width2")), QStringLiteral("-"));
}

TEST(DsgnRegistries, EventTypesGoToTheEventEditorWhoseIndexSurvivesUnregistering) {
    const TDsgnBuiltInsOnly BuiltIns;
    TvekPropertyEditorCollection* R = vekPropertyEditors();
    auto A = vekPropertyEditorClassOf<TDsgnEditorA>();
    auto B = vekPropertyEditorClassOf<TDsgnEditorB>();
    // The guard has already unregistered the program's event editor, so this is expected to be -1;
    // the last line of the test checks it.
    const int SavedEvent = R->EventEditorItem();
    // The rows fit one rule: the name starts with Tvek in any case, and the first "event" in it is
    // also its end. TvekEvent passes, TvekEvents does not end that way, and in TvekEventEvent the
    // first "event" is followed by more text.
    struct {
        const char* TypeName;
        bool IsEvent;
    } const Cases[] = {{"TvekNotifyEvent", true}, {"TVEKGETVALUEEVENT", true}, {"TvekEventEvent", false},
                       {"TNotifyEvent", false},   {"TvekEvents", false},       {"TvekEvent", true}};
    R->Register(nullptr, nullptr, QString(), B); // nil type and class: never matches
    // Added after B on purpose. With the eight built-in entries B has index 8 and the event editor
    // 9, so removing B must bring the stored index down to 8, or it would point past the end.
    R->RegisterEventEditor(A);
    const int EventIndex = R->EventEditorItem();
    for (const auto& Case : Cases) {
        const TTypeInfo* T = MethodTypeInfo(QString::fromLatin1(Case.TypeName));
        EXPECT_EQ(R->GetPropertyEditor(T, nullptr, QStringLiteral("OnClick")), Case.IsEvent ? EventIndex : -1)
            << Case.TypeName;
    }
    R->UnRegister(B); // an entry before the event editor's goes
    ASSERT_EQ(R->EventEditorItem(), EventIndex - 1);
    EXPECT_EQ(R->GetPropertyEditorItem(R->EventEditorItem())->EditorClass, A);
    R->UnRegister(A);
    EXPECT_EQ(R->EventEditorItem(), -1);
    EXPECT_EQ(R->GetPropertyEditor(MethodTypeInfo(QStringLiteral("TvekNotifyEvent")), nullptr, QString()),
              -1);
    EXPECT_EQ(SavedEvent, -1);
}

// --- property editors ------------------------------------------------------------------------------------

template <class E> static std::unique_ptr<E> DsgnTestEditor(TPersistent* Obj, const char* PropName) {
    // Binds a new editor to one property of one object, as a row of the inspector would be. The
    // editor keeps working on Obj, so the object must outlive it. PropName has to be a name given
    // in DeclareProperties of its class.
    auto Editor = std::make_unique<E>(nullptr);
    Editor->AddObject(Obj, GetPropInfo(Obj, QString::fromLatin1(PropName)));
    return Editor;
}

TEST(DsgnEditors, CharShowsPrintableLettersAndNumbersOtherwise) {
    TDsgnTestShape Shape(nullptr);
    auto Editor = DsgnTestEditor<TvekCharProperty>(&Shape, "Letter");
    // The rows sit on the borders: 32 is still shown as a number and 33 as a character, 255 as a
    // character and 256 again as a number. The two-byte text is the UTF-8 form of character 255,
    // which is why it is read with fromUtf8.
    struct {
        int Code;
        const char* Text;
    } const Shown[] = {{0, "#0"}, {32, "#32"}, {33, "!"}, {65, "A"}, {255, "\xC3\xBF"}, {256, "#256"}};
    for (const auto& Case : Shown) {
        Shape.Letter = QChar(char16_t(Case.Code));
        EXPECT_EQ(Editor->GetValue(), QString::fromUtf8(Case.Text)) << Case.Code;
    }
    // Empty text stands for character 0, a single character for itself, and # introduces a decimal
    // code, so "#65" stores A.
    struct {
        const char* Text;
        int Code;
    } const Typed[] = {{"", 0}, {"z", 'z'}, {"#9", 9}, {"#65", 65}};
    for (const auto& Case : Typed) {
        Editor->SetValue(QString::fromLatin1(Case.Text));
        EXPECT_EQ(Shape.Letter.unicode(), Case.Code) << Case.Text;
    }
    EXPECT_THROW(Editor->SetValue(QStringLiteral("ab")), Exception);
    EXPECT_THROW(Editor->SetValue(QStringLiteral("#x")), EConvertError);
    // Still the value of the last valid row: both rejected texts failed before anything was
    // written.
    EXPECT_EQ(Shape.Letter.unicode(), 65);
}

TEST(DsgnEditors, EnumAndSetTexts) {
    TDsgnTestShape Shape(nullptr);
    TDsgnTestText Text(nullptr);
    auto Set = DsgnTestEditor<TvekSetProperty>(&Shape, "Options");
    EXPECT_EQ(Set->GetValue(), QStringLiteral("[]"));
    Shape.Options = {dtoFirst, dtoThird};
    EXPECT_EQ(Set->GetValue(), QStringLiteral("[dtoFirst,dtoThird]"));
    // The row of the set itself cannot be typed into. Changes go through one sub-row per element,
    // and paMultiSelect allows the row when several objects are selected.
    EXPECT_EQ(Set->GetAttributes(), (TvekPropertyAttributes{paMultiSelect, paSubProperties, paReadOnly}));

    auto Enum = DsgnTestEditor<TvekEnumProperty>(&Text, "HAlign");
    Enum->GetValues();
    // Sorted by name, not in the order of declaration, in which dtaLeft comes first and dtaBlock
    // last.
    EXPECT_EQ(Enum->Values()->CommaText(), QStringLiteral("dtaBlock,dtaCenter,dtaLeft,dtaRight"));
    Enum->SetValue(QStringLiteral("dtaCenter"));
    EXPECT_EQ(Text.HAlign, dtaCenter);
    EXPECT_THROW(Enum->SetValue(QStringLiteral("dtaNowhere")), Exception);
    EXPECT_EQ(Enum->GetValue(), QStringLiteral("dtaCenter"));

    // Edit steps through the list, from the last entry back to the first.
    auto Flag = DsgnTestEditor<TvekEnumProperty>(&Text, "AllowExpressions");
    // A bool is treated as an enumeration with the entries False and True. The value is True, the
    // last one, so the first Edit wraps round to False and the second steps on to True.
    EXPECT_TRUE(Flag->Edit());
    EXPECT_FALSE(Text.AllowExpressions);
    EXPECT_TRUE(Flag->Edit());
    EXPECT_TRUE(Text.AllowExpressions);
    // Plain text has no list to step through, so Edit reports that it did nothing.
    EXPECT_FALSE(DsgnTestEditor<TvekStringProperty>(&Text, "DataField")->Edit());
}

TEST(DsgnEditors, SetElementSwitchesThatElementInEachObjectsOwnSet) {
    TDsgnTestShape First(nullptr), Second(nullptr);
    First.Options = {dtoFirst};
    Second.Options = {dtoSecond, dtoThird};
    TvekSetElementProperty Editor(nullptr);
    // One property description serves both objects because they are of the same class.
    const TPropInfo* Prop = GetPropInfo(&First, QStringLiteral("Options"));
    Editor.AddObject(&First, Prop);
    Editor.AddObject(&Second, Prop);
    // The position of the element in the enumeration, from 0, so 2 means dtoThird. It decides
    // which element GetName, GetValue and SetValue deal with and must be set before they are
    // called.
    Editor.FElement = 2;
    EXPECT_EQ(Editor.GetName(), QStringLiteral("dtoThird"));
    // With several objects the value shown is that of the first. Second does contain dtoThird, yet
    // the row reads False because First does not.
    EXPECT_EQ(Editor.GetValue(), QStringLiteral("False"));
    // The other elements of each object stay its own: the second object keeps dtoSecond.
    Editor.SetValue(QStringLiteral("true"));
    EXPECT_EQ(First.Options, (TDsgnTestOptions{dtoFirst, dtoThird}));
    EXPECT_EQ(Second.Options, (TDsgnTestOptions{dtoSecond, dtoThird}));
    // Only the words true and false are accepted, in any case. Other text raises before either
    // object is changed.
    EXPECT_THROW(Editor.SetValue(QStringLiteral("yes")), Exception);
    EXPECT_EQ(Second.Options, (TDsgnTestOptions{dtoSecond, dtoThird}));
    Editor.SetValue(QStringLiteral("False"));
    EXPECT_EQ(First.Options, TDsgnTestOptions{dtoFirst});
    EXPECT_EQ(Second.Options, TDsgnTestOptions{dtoSecond});
    // The same editor can be moved to another element: First already has dtoFirst, Second gains
    // it.
    Editor.FElement = 0;
    Editor.SetValue(QStringLiteral("True"));
    EXPECT_EQ(Second.Options, (TDsgnTestOptions{dtoFirst, dtoSecond}));
}

TEST(DsgnEditors, NumbersColoursCursorsModalResultsAndDates) {
    TDsgnTestShape Shape(nullptr);
    TDsgnTestText Text(nullptr);

    auto Float = DsgnTestEditor<TvekFloatProperty>(&Shape, "Width2");
    // Blanks around the number are ignored and a comma is taken as the decimal separator, but the
    // value is shown with the separator of FormatSettings.
    Float->SetValue(QStringLiteral(" 1,5 "));
    EXPECT_EQ(Shape.Width2, 1.5);
    EXPECT_EQ(Float->GetValue(), QStringLiteral("1.5"));
    // FormatSettings is global, so it is saved and put back before the rest of the test. With a
    // comma as separator both 2.25 and 2,25 must be read as the same number.
    const TFormatSettings Saved = FormatSettings;
    FormatSettings.DecimalSeparator = u',';
    EXPECT_EQ(vkStrToFloat(QStringLiteral("  2.25 ")), 2.25L);
    EXPECT_EQ(vkStrToFloat(QStringLiteral("2,25")), 2.25L);
    FormatSettings = Saved;
    EXPECT_THROW(vkStrToFloat(QStringLiteral("1.2.3")), EConvertError);

    auto Int = DsgnTestEditor<TvekIntegerProperty>(&Shape, "Count");
    Int->SetValue(QStringLiteral("-12"));
    EXPECT_EQ(Int->GetValue(), QStringLiteral("-12"));
    EXPECT_THROW(Int->SetValue(QStringLiteral("twelve")), EConvertError);
    EXPECT_EQ(Shape.Count, -12);

    auto Color = DsgnTestEditor<TvekColorProperty>(&Shape, "Color");
    Color->SetValue(QStringLiteral("Red"));
    // Compared as unsigned because the field is a signed int. Opaque red has the top bit set and
    // is stored as -65536, which would not read as a colour value in a failure message.
    EXPECT_EQ(quint32(Shape.Color), 0xFFFF0000u);
    EXPECT_EQ(Color->GetValue(), QStringLiteral("Red"));
    Color->GetValues();
    // Colours keep the order in which they were added, unlike enumerations and cursors. They are
    // listed without the "cla" prefix, so "Red" is an entry and "claRed" is not.
    EXPECT_FALSE(Color->Values()->Sorted());
    EXPECT_GE(Color->Values()->IndexOf(QStringLiteral("Aliceblue")), 0);
    EXPECT_EQ(Color->Values()->IndexOf(QStringLiteral("claRed")), -1);

    auto Cursor = DsgnTestEditor<TvekCursorProperty>(&Text, "Cursor");
    Cursor->SetValue(QStringLiteral("crHandPoint"));
    EXPECT_EQ(Text.Cursor, crHandPoint);
    EXPECT_EQ(Cursor->GetValue(), QStringLiteral("crHandPoint"));
    // A number is accepted in place of a name and is shown by name when one exists, here crCross
    // for -3. Text that is neither raises.
    Cursor->SetValue(QStringLiteral("-3"));
    EXPECT_EQ(Cursor->GetValue(), QStringLiteral("crCross"));
    EXPECT_THROW(Cursor->SetValue(QStringLiteral("crNothing")), EConvertError);
    Cursor->GetValues();
    EXPECT_TRUE(Cursor->Values()->Sorted());
    EXPECT_GE(Cursor->Values()->IndexOf(QStringLiteral("crIBeam")), 0);

    auto Modal = DsgnTestEditor<TvekModalResultProperty>(&Shape, "Modal");
    // Names match without regard to case, and empty text means 0. The named values run from 0 to
    // 14, so 15 and -1 are stored as typed and shown as numbers.
    struct {
        const char* Typed;
        int Value;
        const char* Shown;
    } const ModalCases[] = {{"MROK", 1, "mrOk"},
                            {"mrYesToAll", 14, "mrYesToAll"},
                            {"", 0, "mrNone"},
                            {"15", 15, "15"},
                            {"-1", -1, "-1"}};
    for (const auto& Case : ModalCases) {
        Modal->SetValue(QString::fromLatin1(Case.Typed));
        EXPECT_EQ(Shape.Modal, Case.Value) << Case.Typed;
        EXPECT_EQ(Modal->GetValue(), QString::fromLatin1(Case.Shown)) << Case.Typed;
    }
    Modal->GetValues();
    // An ASSERT, because the line after it reads entry 10 and must not run on a shorter list. The
    // entries follow the numeric values and are not sorted by name.
    ASSERT_EQ(Modal->Values()->Count(), 15);
    EXPECT_EQ(Modal->Values()->Strings(10), QStringLiteral("mrTryAgain"));

    auto When = DsgnTestEditor<TvekDateTimeProperty>(&Shape, "When");
    // A date of 0 counts as not set and is shown as empty text. Typing empty text writes 0 again,
    // so the two directions agree.
    EXPECT_EQ(When->GetValue(), QString());
    When->SetValue(QStringLiteral("3/4/2024"));
    EXPECT_NE(Shape.When, 0);
    EXPECT_EQ(When->GetValue(), QStringLiteral("3/4/2024"));
    When->SetValue(QString());
    EXPECT_EQ(Shape.When, 0);
    EXPECT_THROW(When->SetValue(QStringLiteral("soon")), EConvertError);
}

TEST(DsgnEditors, ObjectReferencesByNameWithinTheReport) {
    TDsgnTestRoot Root(nullptr);
    // Root is the owner and frees these objects, so they are not deleted here. Root is also
    // declared before the editors and is therefore destroyed after them.
    auto* First = new TDsgnTestText(&Root);
    auto* Second = new TDsgnTestText(&Root);
    auto* Shape = new TDsgnTestShape(&Root);
    First->SetName(QStringLiteral("Text1"));
    Second->SetName(QStringLiteral("Text2"));
    Shape->SetName(QStringLiteral("Shape1"));
    auto Editor = DsgnTestEditor<TvekComponentProperty>(First, "FlowTo");
    EXPECT_EQ(Editor->GetValue(), QString());
    // Found without regard to case, then shown as the object spells its name.
    Editor->SetValue(QStringLiteral("text2"));
    EXPECT_EQ(First->FlowTo, Second);
    EXPECT_EQ(Editor->GetValue(), QStringLiteral("Text2"));
    EXPECT_THROW(Editor->SetValue(QStringLiteral("Shape1")), Exception); // not a text object
    EXPECT_THROW(Editor->SetValue(QStringLiteral("Nobody")), Exception);
    // Neither the object of the wrong class nor the unknown name disturbed the existing reference.
    // Only empty text clears it.
    EXPECT_EQ(First->FlowTo, Second);
    Editor->SetValue(QString());
    EXPECT_EQ(First->FlowTo, nullptr);

    // An object outside any report has nothing to point at.
    TDsgnTestText Lonely(nullptr);
    auto LonelyEditor = DsgnTestEditor<TvekComponentProperty>(&Lonely, "FlowTo");
    // Filling the list without a report gives an empty list and no error, while typing a name is
    // refused.
    LonelyEditor->GetValues();
    EXPECT_EQ(LonelyEditor->Values()->Count(), 0);
    EXPECT_THROW(LonelyEditor->SetValue(QStringLiteral("Text2")), Exception);
}

TEST(DsgnEditors, ColourRowAndListEntryDrawTheirSwatch) {
    TDsgnTestShape Shape(nullptr);
    Shape.Color = TAlphaColor(0x800000FFu); // drawn opaque
    auto Editor = DsgnTestEditor<TvekColorProperty>(&Shape, "Color");
    // Fixes the row height before drawing, because the pixels probed below were chosen for the
    // swatch of this height.
    Editor->SetItemHeight(16);
    TBitmapCanvas Canvas(100, 20);
    ASSERT_TRUE(Canvas.BeginScene());
    // A green that neither the swatch nor its outline uses, so a pixel that still has it was not
    // painted over.
    Canvas.Clear(TAlphaColor(0xFF00FF00u));
    Canvas.Fill.Color = TAlphaColor(0xFF000000u);
    Editor->OnDrawItem(&Canvas, QRectF(0, 0, 100, 20));
    Canvas.EndScene();
    // The colour was set with alpha 0x80 and comes out with 0xFF. Pixels are read only after
    // EndScene, when drawing on the image has finished.
    EXPECT_EQ(Canvas.Image().pixel(7, 8), 0xFF0000FFu);   // inside the swatch
    EXPECT_EQ(Canvas.Image().pixel(0, 8), 0xFF696969u);   // its outline
    EXPECT_EQ(Canvas.Image().pixel(40, 18), 0xFF00FF00u); // the row stays as it was

    // A list entry paints its own white background, unlike the row above, which leaves the canvas
    // visible beside the swatch. Starting from the same green makes that difference visible in the
    // second probe.
    TBitmapCanvas List(100, 20);
    ASSERT_TRUE(List.BeginScene());
    List.Clear(TAlphaColor(0xFF00FF00u));
    Editor->OnDrawLBItem(QStringLiteral("Red"), &List, QRectF(0, 0, 100, 20));
    List.EndScene();
    EXPECT_EQ(List.Image().pixel(9, 10), 0xFFFF0000u);  // the named colour
    EXPECT_EQ(List.Image().pixel(90, 18), 0xFFFFFFFFu); // white entry background
}

// --- inspector lists -------------------------------------------------------------------------------------

static QString DsgnTestRows(const TvekPropertyList* List) {
    // Writes a list as one line: name, colon, editor class, with sub-rows in brackets by calling
    // itself. A set row reads "Options:TvekSetProperty(dtoFirst:TvekSetElementProperty ...)". A
    // row without a sub-list gets no brackets at all, which one of the tests below relies on.
    QStringList Rows;
    for (int I = 0; I < List->Count(); ++I) {
        TvekPropertyItem* Item = List->Items(I);
        QString Row = Item->Editor()->GetName() + u':' + Item->Editor()->ClassName();
        if (Item->SubProperty() != nullptr) Row += u'(' + DsgnTestRows(Item->SubProperty()) + u')';
        Rows << Row;
    }
    return Rows.join(u' ');
}

TEST(DsgnPropertyList, TextObjectShowsItsRowsWithTheirEditors) {
    const TDsgnBuiltInsOnly BuiltIns;
    TDsgnTestRoot Root(nullptr);
    auto* Text = new TvekMemoView(&Root);
    Text->SetName(QStringLiteral("Memo1"));
    // The caller owns the list. Its editors refer to Text, which Root owns, so the list has to be
    // destroyed first; being declared after Root takes care of that.
    std::unique_ptr<TvekPropertyList> List(vekCreatePropertyList({Text}, nullptr));
    ASSERT_NE(List, nullptr);
    EXPECT_EQ(List->Component(), Text);
    // One row per published property, sorted by name, each with the editor of its type; the 64-bit Tag
    // and the events have none.
    const QString Rows = DsgnTestRows(List.get());
    // Fragments, not the full line: properties between two fragments may be added without breaking
    // the test. A fragment may begin inside the brackets of another row, as Typ does, or end
    // inside them, as Highlight does.
    const QStringList Expected = {
        QStringLiteral(
            "Align:TvekEnumProperty AllowExpressions:TvekEnumProperty AllowHTMLTags:TvekEnumProperty"),
        QStringLiteral("Color:TvekColorProperty Cursor:TvekCursorProperty DataField:TvekStringProperty "
                       "DataSet:TvekComponentProperty DataSetName:TvekStringProperty"),
        QStringLiteral(
            "DisplayFormat:TvekClassProperty(DecimalSeparator:TvekStringProperty "
            "FormatStr:TvekStringProperty Kind:TvekEnumProperty ThousandSeparator:TvekStringProperty)"),
        QStringLiteral("FlowTo:TvekComponentProperty Font:TvekClassProperty(Color:TvekColorProperty "
                       "Height:TvekFloatProperty Name:TvekFontNameProperty PixelsPerInch:TvekFloatProperty "
                       "Size:TvekFloatProperty Style:TvekSetProperty(fsBold:TvekSetElementProperty "
                       "fsItalic:TvekSetElementProperty fsUnderline:TvekSetElementProperty "
                       "fsStrikeout:TvekSetElementProperty))"),
        QStringLiteral("Typ:TvekSetProperty(ftLeft:TvekSetElementProperty ftRight:TvekSetElementProperty "
                       "ftTop:TvekSetElementProperty ftBottom:TvekSetElementProperty)"),
        QStringLiteral("HAlign:TvekEnumProperty Height:TvekFloatProperty HideZeros:TvekEnumProperty "
                       "Highlight:TvekClassProperty(Active:TvekEnumProperty Color:TvekColorProperty "
                       "Condition:TvekStringProperty Font:TvekClassProperty("),
        QStringLiteral("Memo:TvekClassProperty Name:TvekNameProperty"),
        QStringLiteral("Restrictions:TvekSetProperty(rfDontModify:TvekSetElementProperty"),
        QStringLiteral("Rotation:TvekIntegerProperty RTLReading:TvekEnumProperty"),
        QStringLiteral("StretchMode:TvekEnumProperty"),
        QStringLiteral("TagStr:TvekStringProperty Top:TvekFloatProperty"),
        QStringLiteral("VAlign:TvekEnumProperty Visible:TvekEnumProperty Width:TvekFloatProperty "
                       "WordBreak:TvekEnumProperty WordWrap:TvekEnumProperty Wysiwyg:TvekEnumProperty"),
    };
    // Each search starts behind the previous match, so the fragments must appear in this order.
    // After a miss From stays where it was, and the remaining fragments are still checked.
    qsizetype From = 0;
    for (const QString& Part : Expected) {
        const qsizetype At = Rows.indexOf(Part, From);
        EXPECT_GE(At, 0) << Part.toStdString() << "\n in " << Rows.toStdString();
        if (At >= 0) From = At + Part.size();
    }
    // "Tag:" has its colon so that it does not match the TagStr row, which must exist.
    for (const char* Absent : {"Tag:", "OnBeforePrint", "OnAfterData"})
        EXPECT_FALSE(Rows.contains(QLatin1String(Absent))) << Absent;
    EXPECT_EQ(List->FindItem(QStringLiteral("Name"))->Editor()->GetValue(), QStringLiteral("Memo1"));
    // A row for a nested object shows its class name in brackets, since the object has no single
    // value to print.
    EXPECT_EQ(List->FindItem(QStringLiteral("Font"))->Editor()->GetValue(), QStringLiteral("(TvekFont)"));
    // No paMultiSelect among the attributes, which fits the Name row being absent when several
    // objects are selected, as the next test expects.
    EXPECT_EQ(List->FindItem(QStringLiteral("Name"))->Editor()->GetAttributes(), TvekPropertyAttributes{});

    // Rows write the object: a float, an enumeration, and the sub-rows of the font.
    List->FindItem(QStringLiteral("GapX"))->Editor()->SetValue(QStringLiteral("4.5"));
    EXPECT_DOUBLE_EQ(Text->GapX(), 4.5);
    List->FindItem(QStringLiteral("HAlign"))->Editor()->SetValue(QStringLiteral("haCenter"));
    EXPECT_EQ(Text->HAlign(), haCenter);
    // Sub-rows form a property list of their own, linked to the outer one through Parent. Writing
    // to them changes the font of Text directly, two levels deep in the case of Style.
    TvekPropertyList* Font = List->FindItem(QStringLiteral("Font"))->SubProperty();
    EXPECT_EQ(Font->Parent(), List.get());
    Font->FindItem(QStringLiteral("Name"))->Editor()->SetValue(QStringLiteral("Courier New"));
    EXPECT_EQ(Text->Font()->Name(), QStringLiteral("Courier New"));
    TvekPropertyList* Style = Font->FindItem(QStringLiteral("Style"))->SubProperty();
    Style->FindItem(QStringLiteral("fsItalic"))->Editor()->SetValue(QStringLiteral("True"));
    EXPECT_EQ(Text->Font()->Style(), TFontStyles{fsItalic});
    // The row of the set reads the object again, so it shows what its sub-row has just written.
    EXPECT_EQ(Font->FindItem(QStringLiteral("Style"))->Editor()->GetValue(), QStringLiteral("[fsItalic]"));

    // A hidden property has no row.
    vekHideProperties(TvekMemoView::StaticClass(), QStringLiteral("Rotation;Font"));
    // The rows exist already and are built anew by this call, which is when the new hide entries
    // take effect. Font and Style above belong to the old rows and must not be used from here on.
    List->SetComponent(Text);
    EXPECT_EQ(List->FindItem(QStringLiteral("Rotation")), nullptr);
    EXPECT_EQ(List->FindItem(QStringLiteral("Font")), nullptr);
    EXPECT_NE(List->FindItem(QStringLiteral("HAlign")), nullptr);
    DsgnTestForgetEditors({}, {TvekMemoView::StaticClass()});

    // Without objects the result is null, not an empty list, so callers have to check for it.
    EXPECT_EQ(vekCreatePropertyList({}, nullptr), nullptr);
}

TEST(DsgnPropertyList, SeveralObjectsShareTheCommonRowsAndAllReceiveWrites) {
    const TDsgnBuiltInsOnly BuiltIns;
    TDsgnTestRoot Root(nullptr);
    auto* Text = new TDsgnTestText(&Root);
    auto* Shape = new TDsgnTestShape(&Root);
    auto* Other = new TDsgnTestShape(&Root);
    Text->SetName(QStringLiteral("Memo1"));
    Shape->SetName(QStringLiteral("Shape1"));
    Other->SetName(QStringLiteral("Shape2"));

    std::unique_ptr<TvekPropertyList> Mixed(vekCreatePropertyList({Text, Shape}, nullptr));
    ASSERT_NE(Mixed, nullptr);
    // Color is the one property both classes declare that can also be edited for several objects.
    // Name is common to both as well but gets no row.
    EXPECT_EQ(DsgnTestRows(Mixed.get()), QStringLiteral("Color:TvekColorProperty"));
    // One write reaches both objects although they are of different classes. "Blue" becomes opaque
    // blue, 0xFF0000FF.
    Mixed->Items(0)->Editor()->SetValue(QStringLiteral("Blue"));
    EXPECT_EQ(quint32(Text->Color), 0xFF0000FFu);
    EXPECT_EQ(quint32(Shape->Color), 0xFF0000FFu);

    // Same class: set rows keep their sub-rows and write to both objects; the read-only Caption is
    // skipped on writing.
    Shape->Options = {dtoSecond};
    // The two sets start out different, so that copying one result to both objects would be
    // noticed.
    Other->Options = {};
    std::unique_ptr<TvekPropertyList> Same(vekCreatePropertyList({Shape, Other}, nullptr));
    EXPECT_EQ(Same->FindItem(QStringLiteral("Name")), nullptr);
    TvekPropertyItem* Options = Same->FindItem(QStringLiteral("Options"));
    ASSERT_NE(Options, nullptr);
    ASSERT_NE(Options->SubProperty(), nullptr);
    EXPECT_EQ(Options->Editor()->ObjectCount(), 2);
    Options->SubProperty()->FindItem(QStringLiteral("dtoFirst"))->Editor()->SetValue(QStringLiteral("True"));
    EXPECT_EQ(Shape->Options, (TDsgnTestOptions{dtoFirst, dtoSecond}));
    // Each object gains the element in its own set.
    EXPECT_EQ(Other->Options, TDsgnTestOptions{dtoFirst});
    Same->FindItem(QStringLiteral("Count"))->Editor()->SetValue(QStringLiteral("7"));
    // Other is the second object in the list; checking it shows that the write did not stop at the
    // first.
    EXPECT_EQ(Other->Count, 7);
    EXPECT_EQ(Same->FindItem(QStringLiteral("Caption"))->Editor()->GetValue(), QStringLiteral("fixed"));
}

TEST(DsgnPropertyList, SameNamedSetsOfOtherTypesKeepTheRowWithoutSubRows) {
    const TDsgnBuiltInsOnly BuiltIns;
    TDsgnTestShape Shape(nullptr);
    TDsgnTestBadge Badge(nullptr);
    // Only Shape gets an element. As the first object in the list it supplies the text that the
    // Options row shows, "[dtoSecond]".
    Shape.Options = {dtoSecond};
    std::unique_ptr<TvekPropertyList> List(vekCreatePropertyList({&Shape, &Badge}, nullptr));
    ASSERT_NE(List, nullptr);
    // No brackets after TvekSetProperty, so the row has no sub-rows. An element such as dtoFirst
    // has no counterpart in the set of alignments, and switching it in both objects would have no
    // meaning.
    EXPECT_EQ(DsgnTestRows(List.get()), QStringLiteral("Color:TvekColorProperty Options:TvekSetProperty"));
    EXPECT_EQ(List->FindItem(QStringLiteral("Options"))->Editor()->GetValue(), QStringLiteral("[dtoSecond]"));
    List->FindItem(QStringLiteral("Color"))->Editor()->SetValue(QStringLiteral("Lime"));
    // Both classes declare Color with the same type name, so this row still writes to the two
    // objects alike.
    EXPECT_EQ(quint32(Badge.Color), 0xFF00FF00u);
    EXPECT_EQ(quint32(Shape.Color), 0xFF00FF00u);
}

TEST(DsgnEditors, AnEditorWithoutObjectRaisesInsteadOfReading) {
    // None of these editors gets an AddObject call, so there is neither an object nor a property
    // description to read from.
    std::vector<std::unique_ptr<TvekPropertyEditor>> Editors;
    Editors.push_back(std::make_unique<TvekIntegerProperty>(nullptr));
    Editors.push_back(std::make_unique<TvekFloatProperty>(nullptr));
    Editors.push_back(std::make_unique<TvekCharProperty>(nullptr));
    Editors.push_back(std::make_unique<TvekSetProperty>(nullptr));
    Editors.push_back(std::make_unique<TvekClassProperty>(nullptr));
    Editors.push_back(std::make_unique<TvekComponentProperty>(nullptr));
    Editors.push_back(std::make_unique<TvekColorProperty>(nullptr));
    Editors.push_back(std::make_unique<TvekDateProperty>(nullptr));
    for (const auto& Editor : Editors) {
        EXPECT_THROW(Editor->GetValue(), EPropertyError) << Editor->ClassName().toStdString();
        // The name can be asked for without an object and is empty. Only reading the value raises.
        EXPECT_EQ(Editor->GetName(), QString());
    }
    TvekEnumProperty Enum(nullptr);
    // An enumeration differs from the editors above: without an object its value is empty text.
    // Listing or parsing names needs the enumeration type, so these two calls raise.
    EXPECT_EQ(Enum.GetValue(), QString());
    EXPECT_THROW(Enum.GetValues(), EPropertyError);
    EXPECT_THROW(Enum.SetValue(QStringLiteral("dtaLeft")), EPropertyError);
    TvekSetElementProperty Element(nullptr);
    // This name is that of a set element and has to be looked up in the element type, which is
    // unknown here, so GetName raises where the other editors return empty text.
    EXPECT_THROW(Element.GetName(), EPropertyError);
    // Writing to no object writes nothing.
    TvekStringProperty Str(nullptr);
    EXPECT_NO_THROW(Str.SetValue(QStringLiteral("x")));
}

TEST(DsgnEditors, AViewPicksAmongTheViewsOfItsOwnPage) {
    TDsgnTestRoot Root(nullptr);
    auto* Page1 = new TDsgnTestPage(&Root);
    auto* Page2 = new TDsgnTestPage(&Root);
    Page1->SetParent(&Root);
    Page2->SetParent(&Root);
    auto* View1 = new TDsgnTestView(Page1);
    auto* View2 = new TDsgnTestView(Page1);
    auto* Text = new TDsgnTestText(Page1);
    auto* View3 = new TDsgnTestView(Page2);
    View1->SetName(QStringLiteral("View1"));
    View2->SetName(QStringLiteral("View2"));
    Text->SetName(QStringLiteral("Text1"));
    View3->SetName(QStringLiteral("View3"));
    // The candidate list depends on this link. If the view did not find its page, the check below
    // would fail for a reason that has nothing to do with the editor.
    ASSERT_EQ(View1->Page(), Page1);
    auto Editor = DsgnTestEditor<TvekComponentProperty>(View1, "Target");
    Editor->GetValues();
    // Of the four objects on the two pages one remains: View1 is the object being edited, Text1 is
    // not a view, and View3 is on the other page.
    EXPECT_EQ(Editor->Values()->CommaText(), QStringLiteral("View2"));
    // The whole report is searched when a name is typed.
    Editor->SetValue(QStringLiteral("View3"));
    // View3 was not offered in the list, yet it is accepted when typed.
    EXPECT_EQ(View1->Target, View3);
}
