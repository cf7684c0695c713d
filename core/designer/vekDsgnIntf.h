#pragma once
// What the report designer and its object inspector learn from the rest of the library at run time:
//
// - four process-wide registries: report object classes for the tool palette (vekObjects), component
//   editors (vekComponentEditors), property editors (vekPropertyEditors) and export filters
//   (vekExportFilters), each made on first use and freed at program end;
// - the base of the objects' context-menu editors (TvekComponentEditor);
// - the base of the inspector's property editors with the built-in editors, and the inspector's
//   property lists built from the published properties of the selected objects.
//
// Editor classes are named by class references of their own (TvekPropertyEditorClass,
// TvekComponentEditorClass): the platform's class references create objects from an owner only, and the
// editors are made from a designer (and a component and a menu).

#include "core/platform/vekFMX.h"
#include "core/report/vekClass.h"
#include "rtl/Collection.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include <QtCore/QRectF>
#include <QtGui/QAction>
#include <memory>
#include <vector>

class QMenu;

namespace vekora {

class TBitmap;
class TCanvas;
class TvekCustomDesigner;
class TvekCustomExportFilter;
class TvekComponentEditor;
class TvekPropertyEditor;

using TvekComponentClass = TClass;

// --- class references of the editors -------------------------------------------------------------------

struct TvekComponentEditorClassInfo {
    TClass ClassRef;
    TvekComponentEditor* (*Create)(TvekComponent* Component, TvekCustomDesigner* Designer, QMenu* Menu);
};
using TvekComponentEditorClass = const TvekComponentEditorClassInfo*;

struct TvekPropertyEditorClassInfo {
    TClass ClassRef;
    TvekPropertyEditor* (*Create)(TvekCustomDesigner* Designer);
};
using TvekPropertyEditorClass = const TvekPropertyEditorClassInfo*;

// The class reference of an editor class: one per class, compared by address.
template <class T> TvekComponentEditorClass vekComponentEditorClassOf() {
    static const TvekComponentEditorClassInfo Info{
        T::StaticClass(),
        [](TvekComponent* Component, TvekCustomDesigner* Designer, QMenu* Menu) -> TvekComponentEditor* {
            return new T(Component, Designer, Menu);
        }};
    return &Info;
}
template <class T> TvekPropertyEditorClass vekPropertyEditorClassOf() {
    static const TvekPropertyEditorClassInfo Info{
        T::StaticClass(),
        [](TvekCustomDesigner* Designer) -> TvekPropertyEditor* { return new T(Designer); }};
    return &Info;
}

// --- report objects of the tool palette ----------------------------------------------------------------

VEK_ENUM(TvekObjectCategory, ctData, ctReport, ctDialog, ctDMP)
VEK_SET(TvekObjectCategories, TvekObjectCategory)

class TvekObjectItem : public TCollectionItem {
    VEK_CLASS(TvekObjectItem, TCollectionItem)
public:
    explicit TvekObjectItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

    TvekComponentClass ClassRef = nullptr; // nil for a category entry
    TBitmap* ButtonBmp = nullptr;          // not owned
    int ButtonImageIndex = -1;             // in the resource store's image strip; -1 none
    QString ButtonHint;
    QString CategoryName;
    quint16 Flags = 0;
    TvekObjectCategories Category;
};

class TvekObjectCollection : public TCollection {
    VEK_CLASS(TvekObjectCollection, TCollection)
public:
    TvekObjectCollection() : TCollection(TvekObjectItem::StaticClass()) {}

    // Nothing happens when ClassRef is registered already with the same Flags. A class is also
    // registered by name, so that templates can create it. An empty Category is chosen by the class.
    void RegisterObject1(TvekComponentClass ClassRef, TBitmap* ButtonBmp, const QString& ButtonHint,
                         const QString& CategoryName, int Flags, int ImageIndex,
                         TvekObjectCategories Category);
    void RegisterObject(TvekComponentClass ClassRef, TBitmap* ButtonBmp, const QString& CategoryName);
    void RegisterCategory(const QString& CategoryName, TBitmap* ButtonBmp, const QString& ButtonHint,
                          int ImageIndex);
    void Unregister(TvekComponentClass ClassRef);
    // Raises EListError for an index out of range.
    TvekObjectItem* GetObjectItem(int Index) const { return static_cast<TvekObjectItem*>(Items(Index)); }
};

// --- component editors ---------------------------------------------------------------------------------

class TvekComponentEditorItem : public TCollectionItem {
    VEK_CLASS(TvekComponentEditorItem, TCollectionItem)
public:
    explicit TvekComponentEditorItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

    TvekComponentClass ComponentClass = nullptr;
    TvekComponentEditorClass ComponentEditor = nullptr;
};

class TvekComponentEditorCollection : public TCollection {
    VEK_CLASS(TvekComponentEditorCollection, TCollection)
public:
    TvekComponentEditorCollection() : TCollection(TvekComponentEditorItem::StaticClass()) {}

    void Register(TvekComponentClass ComponentClass, TvekComponentEditorClass ComponentEditor);
    void UnRegister(TvekComponentEditorClass ComponentEditor);
    // A new editor (the caller's) for Component, or nil. An editor registered for exactly the
    // component's class wins; otherwise the last registered for an ancestor class.
    TvekComponentEditor* GetComponentEditor(TvekComponent* Component, TvekCustomDesigner* Designer,
                                            QMenu* Menu);
    TvekComponentEditorItem* GetComponentEditorItem(int Index) const {
        return static_cast<TvekComponentEditorItem*>(Items(Index));
    }
};

// A menu item of a component editor; the click handler gets it as Sender. Owned by its menu.
class TvekMenuItem : public QAction, public TObject {
    VEK_CLASS(TvekMenuItem, TObject)
public:
    explicit TvekMenuItem(QObject* AOwner) : QAction(AOwner) {}
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

private:
    int FTag = 0;
};

class TvekComponentEditor : public TObject {
    VEK_CLASS(TvekComponentEditor, TObject)
public:
    TvekComponentEditor(TvekComponent* Component, TvekCustomDesigner* Designer, QMenu* Menu);

    virtual bool Edit() { return false; }
    virtual bool HasEditor() { return false; }
    // Adds a separator to the menu and keeps OnClickEvent as the handler of the items added later.
    virtual void GetMenuItems(const TNotifyEvent& OnClickEvent);
    virtual bool Execute(int Tag, bool Checked);

    // A new item of the menu (owned by it) that calls the stored click handler.
    TvekMenuItem* AddItem(const QString& Caption, int Tag, bool Checked);

    TvekComponent* Component() const { return FComponent; }
    TvekCustomDesigner* Designer() const { return FDesigner; }
    QMenu* Menu() const { return FMenu; }

protected:
    TvekComponent* FComponent;
    TvekCustomDesigner* FDesigner;
    QMenu* FMenu;
    TNotifyEvent FOnClick;
};

// --- property editors registry -------------------------------------------------------------------------

class TvekPropertyEditorItem : public TCollectionItem {
    VEK_CLASS(TvekPropertyEditorItem, TCollectionItem)
public:
    explicit TvekPropertyEditorItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

    const TTypeInfo* PropertyType = nullptr;       // nil: any type
    TClass ComponentClass = nullptr;               // nil: every class
    QString PropertyName;                          // empty: every name
    TvekPropertyEditorClass EditorClass = nullptr; // nil: the property is hidden
};

class TvekPropertyEditorCollection : public TCollection {
    VEK_CLASS(TvekPropertyEditorCollection, TCollection)
public:
    TvekPropertyEditorCollection() : TCollection(TvekPropertyEditorItem::StaticClass()) {}

    void Register(const TTypeInfo* PropertyType, TClass ComponentClass, const QString& PropertyName,
                  TvekPropertyEditorClass EditorClass);
    void RegisterEventEditor(TvekPropertyEditorClass EditorClass);
    // Removes every entry of EditorClass; the event editor's entry is followed (or forgotten).
    void UnRegister(TvekPropertyEditorClass EditorClass);
    // The index of the entry serving the property, or -1 (the caller then uses its default editor).
    int GetPropertyEditor(const TTypeInfo* PropertyType, TPersistent* Component,
                          const QString& PropertyName) const;
    TvekPropertyEditorItem* GetPropertyEditorItem(int Index) const {
        return static_cast<TvekPropertyEditorItem*>(Items(Index));
    }
    int EventEditorItem() const { return FEventEditorItem; }

private:
    int FEventEditorItem = -1;
};

// --- export filters ------------------------------------------------------------------------------------

class TvekExportFilterItem : public TCollectionItem {
    VEK_CLASS(TvekExportFilterItem, TCollectionItem)
public:
    explicit TvekExportFilterItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

    TvekCustomExportFilter* Filter = nullptr; // not owned
};

class TvekExportFilterCollection : public TCollection {
    VEK_CLASS(TvekExportFilterCollection, TCollection)
public:
    TvekExportFilterCollection() : TCollection(TvekExportFilterItem::StaticClass()) {}

    // Nothing for nil or for a filter registered already.
    void Register(TvekCustomExportFilter* Filter);
    void Unregister(TvekCustomExportFilter* Filter);
    TvekExportFilterItem* GetExportFilterItem(int Index) const {
        return static_cast<TvekExportFilterItem*>(Items(Index));
    }
};

TvekObjectCollection* vekObjects();
TvekComponentEditorCollection* vekComponentEditors();
// Made with the built-in editors registered.
TvekPropertyEditorCollection* vekPropertyEditors();
TvekExportFilterCollection* vekExportFilters();

// The type a property is edited as: a report object's event that holds a handler's name and was not
// given a type of its own is a TvekNotifyEvent; every other property keeps its type.
const TTypeInfo* vekEventTypeOf(const TPropInfo* Prop);

// Hides the properties named in PropertyNames (separated by ";", pieces not trimmed) of ComponentClass
// and its descendants from the inspector.
void vekHideProperties(TClass ComponentClass, const QString& PropertyNames);

// --- property editors ----------------------------------------------------------------------------------

VEK_ENUM(TvekPropertyAttribute, paValueList, paSortList, paDialog, paMultiSelect, paSubProperties, paReadOnly,
         paOwnerDraw)
VEK_SET(TvekPropertyAttributes, TvekPropertyAttribute)

// "," and "." both read as the decimal separator; blanks around the number are ignored. Raises
// EConvertError on anything else.
long double vkStrToFloat(const QString& Text);

class TvekPropertyEditor : public TObject {
    VEK_CLASS(TvekPropertyEditor, TObject)
public:
    explicit TvekPropertyEditor(TvekCustomDesigner* Designer);
    ~TvekPropertyEditor() override;

    // Steps the value to the next entry of the value list (the first after the last); false when the
    // editor has no list.
    virtual bool Edit();
    virtual TvekPropertyAttributes GetAttributes() { return {paMultiSelect}; }
    virtual QString GetName();
    virtual int GetExtraLBSize() { return FItemHeight + 2; }
    virtual QString GetValue() { return QStringLiteral("(Unknown)"); }
    virtual void GetValues();
    virtual void SetValue(const QString& Value) { Q_UNUSED(Value); }
    // One entry of the drop-down list, its text being ItemText.
    virtual void OnDrawLBItem(const QString& ItemText, TCanvas* Canvas, const QRectF& ARect);
    // The value in the inspector row, with the canvas fill colour the caller chose.
    virtual void OnDrawItem(TCanvas* Canvas, const QRectF& ARect);

    // The edited objects and their property records; the first one is read, all are written.
    void AddObject(TPersistent* Component, const TPropInfo* PropInfo);
    int ObjectCount() const { return int(FCompList.size()); }
    TPersistent* Objects(int Index) const { return FCompList.at(size_t(Index)); }

    TPersistent* Component() const { return GetComponent(); }
    TvekComponent* vkComponent() const { return GetvkComponent(); }
    TvekCustomDesigner* Designer() const { return FDesigner; }
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value) { FItemHeight = Value; }
    const TPropInfo* PropInfo() const { return GetPropInfo(); }
    QString Value() { return GetValue(); }
    TvekStringList* Values() const { return FValues.get(); }

    TPersistent* GetComponent() const;
    TvekComponent* GetvkComponent() const;
    const TPropInfo* GetPropInfo() const;
    double GetFloatValue() const;
    qint64 GetOrdValue() const;
    QString GetStrValue() const;
    TObject* GetObjectValue() const;
    void SetFloatValue(double Value);
    void SetOrdValue(qint64 Value);
    void SetStrValue(const QString& Value);
    void SetObjectValue(TObject* Value);
    // Appends S to the value list.
    void GetStrProc(const QString& S);

protected:
    // The first property record; raises EPropertyError when the editor edits nothing.
    const TPropInfo* RequiredPropInfo() const;

    TvekCustomDesigner* FDesigner;
    std::vector<TPersistent*> FCompList;
    std::vector<const TPropInfo*> FPropList;
    int FItemHeight = 0;
    std::unique_ptr<TvekStringList> FValues;

private:
    // The first edited object and its property; raises when the editor edits nothing.
    TObject* FirstObject() const;
};

class TvekIntegerProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekIntegerProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    QString GetValue() override;
    void SetValue(const QString& Value) override;
};

class TvekFloatProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekFloatProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    QString GetValue() override;
    void SetValue(const QString& Value) override;
};

class TvekCharProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekCharProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    QString GetValue() override;
    void SetValue(const QString& Value) override;
};

class TvekStringProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekStringProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    QString GetValue() override;
    void SetValue(const QString& Value) override;
};

class TvekEnumProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekEnumProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paSortList, paMultiSelect}; }
    QString GetValue() override;
    void GetValues() override;
    void SetValue(const QString& Value) override;
};

class TvekSetProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekSetProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    TvekPropertyAttributes GetAttributes() override { return {paMultiSelect, paSubProperties, paReadOnly}; }
    QString GetValue() override;
};

class TvekSetElementProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekSetElementProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paSortList, paMultiSelect}; }
    QString GetName() override;
    QString GetValue() override;
    void GetValues() override;
    void SetValue(const QString& Value) override;

    int FElement = 0; // the ordinal of the element
};

class TvekClassProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekClassProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    TvekPropertyAttributes GetAttributes() override { return {paMultiSelect, paSubProperties, paReadOnly}; }
    QString GetValue() override;
};

class TvekComponentProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekComponentProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paSortList, paMultiSelect}; }
    QString GetValue() override;
    void GetValues() override;
    void SetValue(const QString& Value) override;
};

class TvekNameProperty : public TvekStringProperty {
    VEK_CLASS(TvekNameProperty, TvekStringProperty)
public:
    using TvekStringProperty::TvekStringProperty;
    TvekPropertyAttributes GetAttributes() override { return {}; }
};

class TvekColorProperty : public TvekIntegerProperty {
    VEK_CLASS(TvekColorProperty, TvekIntegerProperty)
public:
    using TvekIntegerProperty::TvekIntegerProperty;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect, paOwnerDraw}; }
    QString GetValue() override;
    void GetValues() override;
    void SetValue(const QString& Value) override;
    void OnDrawLBItem(const QString& ItemText, TCanvas* Canvas, const QRectF& ARect) override;
    void OnDrawItem(TCanvas* Canvas, const QRectF& ARect) override;
};

class TvekFontNameProperty : public TvekStringProperty {
    VEK_CLASS(TvekFontNameProperty, TvekStringProperty)
public:
    using TvekStringProperty::TvekStringProperty;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paSortList, paMultiSelect}; }
    void GetValues() override;
};

class TvekModalResultProperty : public TvekIntegerProperty {
    VEK_CLASS(TvekModalResultProperty, TvekIntegerProperty)
public:
    using TvekIntegerProperty::TvekIntegerProperty;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect}; }
    QString GetValue() override;
    void GetValues() override;
    void SetValue(const QString& Value) override;
};

class TvekCursorProperty : public TvekIntegerProperty {
    VEK_CLASS(TvekCursorProperty, TvekIntegerProperty)
public:
    using TvekIntegerProperty::TvekIntegerProperty;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paSortList, paMultiSelect}; }
    QString GetValue() override;
    void GetValues() override;
    void SetValue(const QString& Value) override;
};

class TvekDateTimeProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekDateTimeProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    QString GetValue() override;
    void SetValue(const QString& Value) override;
};

class TvekDateProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekDateProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    QString GetValue() override;
    void SetValue(const QString& Value) override;
};

class TvekTimeProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekTimeProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    QString GetValue() override;
    void SetValue(const QString& Value) override;
};

// --- inspector lists -----------------------------------------------------------------------------------

class TvekPropertyList;

class TvekPropertyItem : public TCollectionItem {
    VEK_CLASS(TvekPropertyItem, TCollectionItem)
public:
    explicit TvekPropertyItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
    ~TvekPropertyItem() override;

    TvekPropertyEditor* Editor() const { return FEditor; }
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool Value) { FExpanded = Value; }
    TvekPropertyList* SubProperty() const { return FSubProperty; }

    TvekPropertyEditor* FEditor = nullptr; // owned
    bool FExpanded = false;
    TvekPropertyList* FSubProperty = nullptr; // owned
};

class TvekPropertyList : public TCollection {
    VEK_CLASS(TvekPropertyList, TCollection)
public:
    explicit TvekPropertyList(TvekCustomDesigner* Designer);

    TvekPropertyItem* Add() { return static_cast<TvekPropertyItem*>(TCollection::Add()); }
    TvekPropertyItem* Items(int Index) const { return GetPropertyItem(Index); }
    TvekPropertyItem* GetPropertyItem(int Index) const {
        return static_cast<TvekPropertyItem*>(TCollection::Items(Index));
    }
    // The item whose editor's name is Name (exact), or nil.
    TvekPropertyItem* FindItem(const QString& Name) const;

    TPersistent* Component() const { return FComponent; }
    // Stores the object and refills the list with its properties.
    void SetComponent(TPersistent* Value);
    TvekCustomDesigner* Designer() const { return FDesigner; }
    TvekPropertyList* Parent() const { return FParent; }
    void SetParent(TvekPropertyList* Value) { FParent = Value; }

    // Frees the items that cannot serve several objects or that Other lacks (same name and kind).
    void FillCommonProperties(TvekPropertyList* Other);
    // Makes each item's editor also edit the first object of Other's item of the same property.
    void AddProperties(TvekPropertyList* Other);

private:
    void FillProperties(TPersistent* AComponent);
    TvekPropertyEditor* CreateEditor(const TPropInfo* Prop, TPersistent* AComponent,
                                     TvekPropertyEditorClass Default);
    // Whether Obj is listed by this list or one of its parents (a loop of sub-objects).
    bool ListsObject(const TPersistent* Obj) const;

    TPersistent* FComponent = nullptr;
    TvekCustomDesigner* FDesigner;
    TvekPropertyList* FParent = nullptr;
};

// The inspector's list for the selection: the properties every object has, each editor editing all of
// them. Nil for no objects; the caller owns the list.
TvekPropertyList* vekCreatePropertyList(const std::vector<TPersistent*>& Objects,
                                        TvekCustomDesigner* Designer);

} // namespace vekora
