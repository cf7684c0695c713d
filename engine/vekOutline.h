#pragma once
// Four small structures of the prepared pages store, kept as nodes of its XML document:
// - the outline ("outline"): a tree of "item" elements with "text", "page" (0-based) and "top";
// - anchors ("anchors"): a flat list of "item" elements with "text", "page" and "top";
// - logical page numbers ("logicalpagenumbers"): one "page" element per prepared page with "n" (its
//   number within its group) and, once the group is closed, "t" (the group's size);
// and the name dictionary (in memory; "dictionary" in a prepared report file): the unique short alias
// of every source-page object and the source name ("Page" + source page index + "." + object name)
// it stands for.
//
// Attribute texts go through the XML item's escaping; numbers that are no integers (a damaged file)
// raise EConvertError naming the attribute.

#include "rtl/Object.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <map>
#include <set>
#include <vector>

class TvekXMLItem;

// The store's current page and its document's root, as the outline and the other structures see
// them; the store sets both.
struct TvekStoreLink {
    TvekXMLItem* Root = nullptr;
    std::function<int()> CurPage;
};

class TvekOutline : public TObject {
    VEK_CLASS(TvekOutline, TObject)
public:
    TvekOutline() = default;
    explicit TvekOutline(TvekStoreLink Link) : FLink(std::move(Link)) {}

    void SetLink(TvekStoreLink Link);

    // Children of the current item; 0 when there is none.
    virtual int GetCount();
    // Appends a child of the current item (the root level when there is no current item) on the
    // store's current page; the new item becomes current, so the next AddItem nests under it.
    virtual void AddItem(const QString& Text, int Top);
    // Makes child Index of the current item current; EListError out of range.
    virtual void LevelDown(int Index);
    virtual void LevelRoot();
    // Goes to the parent, but never above the "outline" node.
    virtual void LevelUp();
    // Child Index of the current item: Page and Top are left alone when their attribute is empty.
    virtual void GetItem(int Index, QString& Text, int& Page, int& Top);
    // The items added after From (its next sibling and that sibling's subtree) move to the next page,
    // shifted so that the sibling's top becomes NewTop. Nothing when From is null or the last child.
    virtual void ShiftItems(TvekXMLItem* From, int NewTop);
    // The last child of the current item (the position to hand back to ShiftItems), or null.
    virtual TvekXMLItem* GetCurPosition();
    int Count() { return GetCount(); }

    // The "outline" node of the store's document, created when missing.
    TvekXMLItem* Root();
    TvekXMLItem* CurItem() const { return FCurItem; }
    // Forgets the current item; the store calls it whenever it deletes outline items.
    void ResetCurItem() { FCurItem = nullptr; }
    // For a prepared report read from a file: every item's "page" must be an integer within
    // 0..PageCount - 1 and its "top" an integer; raises EConvertError naming the item otherwise.
    void CheckPages(int PageCount);

protected:
    TvekXMLItem* FCurItem = nullptr;
    TvekStoreLink FLink;
};

// The anchor operations of the store over its "anchors" node.
class TvekAnchors : public TObject {
    VEK_CLASS(TvekAnchors, TObject)
public:
    TvekAnchors() = default;
    explicit TvekAnchors(TvekStoreLink Link) : FLink(std::move(Link)) {}
    void SetLink(TvekStoreLink Link) { FLink = std::move(Link); }

    // Appends an anchor on the store's current page at Top rounded to the nearest integer (halves to
    // even); a Top that is no finite number within the integer range raises EConvertError.
    void AddAnchor(const QString& Text, double Top);
    // The last anchor whose text equals Text by the locale's case-insensitive compare, or null.
    TvekXMLItem* FindAnchor(const QString& Text);
    // The found anchor's page + 1; 1 when there is none.
    int GetAnchorPage(const QString& Text);
    // The position to hand back to ShiftAnchors: the number of anchors - 1.
    int GetAnchorCurPosition();
    // Anchors after From move to the next page, shifted so that the first of them gets NewTop.
    void ShiftAnchors(int From, int NewTop);
    // The "anchors" node of the store's document, created when missing.
    TvekXMLItem* Root();
    // As TvekOutline::CheckPages.
    void CheckPages(int PageCount);

private:
    TvekStoreLink FLink;
};

// The logical page numbers of the store over its "logicalpagenumbers" node, with the running number.
// The store passes its marks; FinalPass is true in the final pass of a double-pass run, whose pages
// reuse the numbers made in the first pass.
class TvekLogicalPageNumbers : public TObject {
    VEK_CLASS(TvekLogicalPageNumbers, TObject)
public:
    TvekLogicalPageNumbers() = default;
    explicit TvekLogicalPageNumbers(TvekStoreLink Link) : FLink(std::move(Link)) {}
    void SetLink(TvekStoreLink Link) { FLink = std::move(Link); }

    // For every page the store adds: the next number of the current group.
    void IncLogicalPageNumber(bool FinalPass);
    // Closes the current group: its pages (from the current page back to the group's first page, not
    // before FirstPageIndex + 1) get "t" = the group's size; the next page starts again at 1.
    void ResetLogicalPageNumber(bool FinalPass, int FirstPageIndex);
    // "n" of the current page; without an item, CurPage - FirstPage + 1.
    int GetLogicalPageNo(int FirstPage);
    // "t" of the current page (0 while its group is open); without an item, TotalPages - FirstPage.
    int GetLogicalTotalPages(int FirstPage, int TotalPages);
    // The "logicalpagenumbers" node of the store's document, created when missing.
    TvekXMLItem* Root();
    // The running number; the store clears it with the node.
    int LogicalPageN() const { return FLogicalPageN; }
    void SetLogicalPageN(int Value) { FLogicalPageN = Value; }

private:
    // The item of the current page, or null.
    TvekXMLItem* CurPageItem();

    TvekStoreLink FLink;
    int FLogicalPageN = 0;
};

// Unique aliases of the source-page objects. Aliases compare ignoring the case of A to Z.
class TvekDictionary : public TObject {
    VEK_CLASS(TvekDictionary, TObject)
public:
    TvekDictionary() = default;

    // Appends SourceName with Obj, and Name referring to it; a Name already present keeps its entry.
    void Add(const QString& Name, const QString& SourceName, TObject* Obj);
    // Adds under CreateUniqueName(Base) and returns that name.
    QString AddUnique(const QString& Base, const QString& SourceName, TObject* Obj);
    // The smallest Base + number (from 1) not taken.
    QString CreateUniqueName(const QString& Base) const;
    // Null, and an empty text, for a name not in the dictionary.
    TObject* GetObject(const QString& Name) const;
    QString GetSourceName(const QString& Name) const;
    void Clear();

    // The aliases in sorted order.
    int Count() const { return int(FNames.size()); }
    QStringList Names() const;

    // One empty child per alias, in sorted order, named by the alias, with the attribute "name" =
    // the source name.
    void SaveToXML(TvekXMLItem* Item) const;
    // Rebuilds the dictionary from such children. FindObject gives the object of a source page
    // (0 .. SourcePageCount - 1) by name, or null. A child without a well-formed source name or with
    // a source page out of range raises EConvertError naming the alias; the dictionary is then empty.
    void LoadFromXML(TvekXMLItem* Item, int SourcePageCount,
                     const std::function<TObject*(int SourcePage, const QString& ObjectName)>& FindObject);

private:
    struct TvekDictionaryLess {
        bool operator()(const QString& A, const QString& B) const;
    };
    struct TvekSourceName {
        QString Name;
        TObject* Object;
    };
    const TvekSourceName* Find(const QString& Name) const;
    // Notes a new alias of the form base + number for CreateUniqueName.
    void NoteNumber(const QString& Name);

    // Per base (A to Z upper-cased) the numbers taken and the smallest free one; numbers are only
    // ever added, so the smallest free one only moves up.
    struct TvekTakenNumbers {
        std::set<int> Taken;
        int FirstFree = 1;
    };
    std::map<QString, TvekTakenNumbers> FNumbers;

    // Alias -> index into FSourceNames.
    std::map<QString, int, TvekDictionaryLess> FNames;
    std::vector<TvekSourceName> FSourceNames;
};
