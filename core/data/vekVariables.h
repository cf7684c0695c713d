#pragma once
// Report variables: a flat, ordered list of named values. Categories are expressed by position: an
// item whose name begins with a blank is a category header (its name without the blank is the
// category), and the items after it up to the next header belong to that category. Items before the
// first header are uncategorised. The list is stored as a ".vkd" file: root "variables" with one
// "item" element per entry.
//
// TvekArray is a keyed array for scripts: an item's Name holds the text form of its key.

#include "core/xml/vekXML.h"
#include "rtl/Collection.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Variant.h"

namespace vekora {

class TvekVariable : public TCollectionItem {
    VEK_CLASS(TvekVariable, TCollectionItem)
public:
    explicit TvekVariable(TCollection* ACollection = nullptr);
    static void DeclareProperties(TPropertyBuilder& P);

    // Copies name and value of another variable; any other source is ignored.
    void Assign(TPersistent* Source) override;

    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    const Variant& Value() const { return FValue; }
    void SetValue(const Variant& Value) { FValue = Value; }
    QString DisplayName() const override { return FName; }

private:
    QString FName;
    Variant FValue = Variant::Null();
};

class TvekVariables : public TCollection {
    VEK_CLASS(TvekVariables, TCollection)
public:
    TvekVariables();

    TvekVariable* Add();
    TvekVariable* Insert(int Index);
    TvekVariable* Items(int Index) const;
    // The first item of that name (ignoring case, headers included), -1 when none.
    int IndexOf(const QString& Name) const;
    // Null when there is no such item.
    Variant Variables(const QString& Name) const;
    // Sets the found item's value, or appends an item with that name.
    void SetVariable(const QString& Name, const Variant& Value);

    void GetCategoriesList(TStrings* List, bool ClearList = true) const;
    // The variables of Category; with an empty Category those before the first header.
    void GetVariablesList(const QString& Category, TStrings* List) const;
    void DeleteCategory(const QString& Name);
    void DeleteVariable(const QString& Name);
    // Inserts after the category's last variable, or only sets the value when the name exists
    // anywhere. Nothing happens when the category does not exist.
    void AddVariable(const QString& Category, const QString& Name, const Variant& Value);

    // Loading clears the list first; a root other than "variables" leaves it empty. Malformed XML
    // raises TvekInvalidXMLException with the list cleared.
    void LoadFromFile(const QString& FileName);
    void LoadFromStream(TStream* Stream);
    void LoadFromXMLItem(TvekXMLItem* Item, bool OldFormat);
    // Writes a temporary file and renames it, so a failed save keeps the old file.
    void SaveToFile(const QString& FileName);
    void SaveToStream(TStream* Stream);
    void SaveToXMLItem(TvekXMLItem* Item);

private:
    int FindHeader(const QString& Category) const;
    // The first index from Start whose item is a header or has an empty name; Count when none.
    int NextBoundary(int Start) const;
};

class TvekArray : public TCollection {
    VEK_CLASS(TvekArray, TCollection)
public:
    TvekArray();

    TvekVariable* Items(int Index) const;
    int IndexOf(const Variant& Key) const;
    Variant Variables(const Variant& Key) const;
    void SetVariable(const Variant& Key, const Variant& Value);
};

} // namespace vekora
