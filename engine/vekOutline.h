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

#include "core/report/vekServices.h"
#include "rtl/Object.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace vekora {

class TvekXMLItem;

// What the anchors and logical page numbers use of the store: its current page, first page and engine
// (the base class's fields) and the root of its XML document.
struct TvekStoreLink {
    TvekCustomPreviewPages* PreviewPages = nullptr;
    TvekXMLItem* Root = nullptr;

    // 0 without a store.
    int CurPage() const { return PreviewPages ? PreviewPages->CurPage : 0; }
    TvekCustomEngine* Engine() const { return PreviewPages ? PreviewPages->Engine : nullptr; }
    // The named node of the store's document, created when missing; raises without a document.
    TvekXMLItem* Node(const char* Name) const;
};

class TvekOutline : public TvekCustomOutline {
    VEK_CLASS(TvekOutline, TvekCustomOutline)
public:
    // StoreRoot is the root of the store's document; the store may hand it over later.
    explicit TvekOutline(TvekCustomPreviewPages* APreviewPages, TvekXMLItem* StoreRoot = nullptr)
        : TvekCustomOutline(APreviewPages), FStoreRoot(StoreRoot) {}

    // Also forgets the current item.
    void SetStoreRoot(TvekXMLItem* Value);

    // Children of the current item; 0 when there is none.
    int GetCount() override;
    // Appends a child of the current item (the root level when there is no current item) on the
    // store's current page; the new item becomes current, so the next AddItem nests under it.
    void AddItem(const QString& Text, int Top) override;
    // Makes child Index of the current item current; EListError out of range.
    void LevelDown(int Index) override;
    void LevelRoot() override;
    // Goes to the parent, but never above the "outline" node.
    void LevelUp() override;
    // Child Index of the current item: Page and Top are left alone when their attribute is empty.
    void GetItem(int Index, QString& Text, int& Page, int& Top) override;
    // The items added after the mark From move PageShift pages on, shifted so that the first one's top
    // becomes NewTop: the next sibling of From and its subtree; when From is a level that the current
    // item still lies in (it was handed out while empty), its first child and that child's subtree.
    // Later siblings stay. Nothing when From is null or nothing follows it.
    void ShiftItems(TvekXMLItem* From, int NewTop, int PageShift = 1) override;
    // The mark to hand back to ShiftItems: the last child of the current item, the current item itself
    // while it has no children, null without a current item.
    TvekXMLItem* GetCurPosition() override;

    // The "outline" node of the store's document, created when missing.
    TvekXMLItem* Root();
    // Forgets the current item; the store calls it whenever it deletes outline items.
    void ResetCurItem() { CurItem = nullptr; }
    // For a prepared report read from a file: every item's "page" must be an integer within
    // 0..PageCount - 1 and its "top" an integer; raises EConvertError naming the item otherwise.
    void CheckPages(int PageCount);

private:
    TvekXMLItem* FStoreRoot;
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
    // At the engine's current Y (0 without an engine).
    void AddAnchor(const QString& Text);
    // The last anchor whose text equals Text by the locale's case-insensitive compare, or null.
    TvekXMLItem* FindAnchor(const QString& Text);
    // The found anchor's page + 1; 1 when there is none.
    int GetAnchorPage(const QString& Text);
    // The position to hand back to ShiftAnchors: the number of anchors - 1.
    int GetAnchorCurPosition();
    // Anchors after From move PageShift pages on, shifted so that the first of them gets NewTop.
    void ShiftAnchors(int From, int NewTop, int PageShift = 1);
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
    int GetLogicalPageNo();
    // "t" of the current page (0 while its group is open); without an item, the engine's TotalPages -
    // FirstPage.
    int GetLogicalTotalPages();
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

} // namespace vekora
