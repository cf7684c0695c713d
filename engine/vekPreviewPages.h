#pragma once
// The prepared pages of a report. Everything lives in one XML document (root "preparedreport") so a
// large report can swap pages to the document's temporary file and saving is writing the document:
// - "previewpages": one item per prepared page. A page the engine built is named "page" + the index
//   of its source page and holds one item per printed object with only the attributes that differ
//   from the object's design copy, named by the copy's alias ("m12"); a page stored whole (ModifyPage,
//   AddFrom) is the serializer's element of the page object, its objects class-named.
// - "outline", "anchors", "logicalpagenumbers" (see vekOutline.h), "cutted" (objects held between
//   CutObjects and PasteObjects), and, in a file only, "report", "sourcepages", "dictionary" and
//   "picturecache".
// Source pages are design-state copies of the report pages, kept with a cached property text per
// object; a page is rebuilt from those texts plus the stored differences on demand, through a small
// cache of rebuilt pages.
//
// Pages handed out: GetPage returns a page owned by the cache, valid until the cache drops it (the
// next GetPage may). A caller that keeps a page across other calls to the store (drawing, printing,
// a click that modifies the page) holds a TvekPageRef from GetPageRef instead; the page then lives
// until the last reference goes, whatever the store does meanwhile.

#include "core/report/vekServices.h"
#include "core/xml/vekXMLSerializer.h"
#include "engine/vekNameHits.h"
#include "engine/vekOutline.h"
#include "engine/vekPictureCache.h"
#include <QtCore/QHash>
#include <memory>
#include <vector>

namespace vekora {

class TCanvas;
class TvekPageBitmapCache;
class TvekXMLDocument;
class TvekXMLItem;
class TvekXMLSerializer;

using TvekPageRef = std::shared_ptr<TvekReportPage>;

// A page and its objects as one element of the store's document, and back; the page's name included.
void vekWritePageItem(TvekXMLSerializer& Serializer, TvekReportPage* Page, TvekXMLItem* Item);
void vekReadPageItem(TvekXMLSerializer& Serializer, TvekReportPage* Page, TvekXMLItem* Item);

class TvekPreviewPages : public TvekCustomPreviewPages {
    VEK_CLASS(TvekPreviewPages, TvekCustomPreviewPages)
public:
    explicit TvekPreviewPages(TvekReport* AReport);
    ~TvekPreviewPages() override;

    // --- the operations of the base ---------------------------------------------------------------
    int GetCount() override;
    TvekReportPage* GetPage(int Index) override;
    QPoint GetPageSize(int Index) override;
    void Clear() override;
    void Initialize() override;
    void AddObject(TvekComponent* Obj) override;
    void AddPage(TvekReportPage* Page) override;
    void AddSourcePage(TvekReportPage* Page) override;
    void AddToSourcePage(TvekComponent* Obj) override;
    void BeginPass() override;
    void ClearFirstPassPages() override;
    void CutObjects(int Position) override;
    void Finish() override;
    void IncLogicalPageNumber() override;
    void ResetLogicalPageNumber() override;
    void PasteObjects(double X, double Y) override;
    void ShiftAnchors(int From, int NewTop, int PageShift = 1) override;
    void AddPicture(TvekPictureView* Picture) override;
    bool BandExists(TvekBand* Band) override;
    int GetCurPosition() override;
    int GetAnchorCurPosition() override;
    double GetLastY(double ColumnPosition = 0) override;
    int GetLogicalPageNo() override;
    int GetLogicalTotalPages() override;
    void AddEmptyPage(int Index) override;
    void DeletePage(int Index) override;
    void ModifyPage(int Index, TvekReportPage* Page) override;
    void DrawPage(int Index, TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY,
                  const QRectF& ClipRect = QRectF()) override;
    void ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState Shift, double Scale,
                    double OffsetX, double OffsetY, bool Click, TCursor& Cursor,
                    bool DBClick = false) override;
    void AddFrom(TvekReport* AReport) override;
    // Parses the file into a new document first; the store changes only when the whole file loaded,
    // so a damaged file raises (TvekInvalidXMLException, EConvertError naming what is wrong) and
    // leaves the pages shown before.
    void LoadFromStream(TStream* Stream, bool AllowPartialLoading = false) override;
    void SaveToStream(TStream* Stream) override;
    // False (store untouched) for a missing file unless ExceptionIfNotFound.
    bool LoadFromFile(const QString& FileName, bool ExceptionIfNotFound = false) override;
    // With AllowPartialLoading the pages marked for loading on demand stay in the file, which the store
    // keeps open (others may not write it) until it is cleared or loads another; each such page is read,
    // and its objects checked, when it is rebuilt. The rest of the file is checked as by a full load.
    bool LoadFromFile(const QString& FileName, bool ExceptionIfNotFound, bool AllowPartialLoading);
    // Written beside the file and renamed over it: a failed save leaves the old file whole.
    void SaveToFile(const QString& FileName) override;
    bool Print() override;
    bool Export(TComponent* Filter) override;

    // --- more of the store ------------------------------------------------------------------------
    // As GetPage, but the page stays alive while the reference is held; nil for an index out of range.
    TvekPageRef GetPageRef(int Index);
    // The page rebuilt apart from the cache, which it leaves as it is; what the report would hear of
    // goes to Errors instead. One such call at a time may run on a thread of its own while the store
    // is only counted and its cache cleared elsewhere (the export's page thread); nil out of range.
    TvekPageRef RebuildApart(int Index, QStringList& Errors);
    // At the engine's current Y on the current page.
    void AddAnchor(const QString& Text);
    TvekXMLItem* FindAnchor(const QString& Text);
    int GetAnchorPage(const QString& Text);
    // For pages of endless size: the source copy of Page takes a custom paper of Width x Height pixels.
    void UpdatePageDimensions(TvekReportPage* Page, double Width, double Height);
    // The source copy an alias names, or nil.
    TvekComponent* GetObject(const QString& Name) const;
    // The item of the current page (loaded back when it was swapped out); nil when there is none.
    TvekXMLItem* CurXMLPage();
    void ClearPageCache();
    void ClearPageBitmapCache();
    void ClearSourcePages();

    // --- read access for drawing, printing, export and the preview --------------------------------
    TvekXMLDocument* XMLDoc() const { return FXMLDoc.get(); }
    TvekPictureCache* PictureCache() const { return FPictureCache.get(); }
    TvekDictionary* Dictionary() const { return FDictionary.get(); }
    TvekAnchors* Anchors() const { return FAnchors.get(); }
    TvekLogicalPageNumbers* LogicalPageNumbers() const { return FLogicalPageNumbers.get(); }
    TvekOutline* GetOutline() const;
    TvekPageBitmapCache* PageBitmapCache() const { return FPageBitmapCache.get(); }
    // The source copies carry the alias (FAliasName) of the printed objects; a rebuilt object carries
    // its alias too, so GetObject(Obj->FAliasName) finds its design copy, whose FOriginalComponent is
    // the report's object while a build runs (nil after Finish and in a loaded file).
    int SourcePageCount() const { return int(FSourcePages.size()); }
    // EListError out of range.
    TvekReportPage* SourcePage(int Index) const;
    // The text canvas views get while exporting; nil unless set. The store owns it.
    TCanvas* FastPrintCanvas() const { return FFastPrintCanvas.get(); }
    void SetFastPrintCanvas(TCanvas* Value);
    // Bytes of page XML added since the last swap-out (an estimate).
    qint64 XMLSize() const { return FXMLSize; }
    bool AllowPartialLoading() const { return FAllowPartialLoading; }
    // The pages are read by the next export and never again, as by a program that exports and ends:
    // each page swapped to the temporary file gives its space there back once exported, and raises
    // EInvalidOp when it is read afterwards. The pages outside the export's range stay. Clear ends it.
    void SetPagesReadOnce(bool Value) { FPagesReadOnce = Value; }
    bool PagesReadOnce() const { return FPagesReadOnce; }
    // Rebuilt pages held by the page cache.
    int PageCacheCount() const { return int(FPageCache.size()); }

private:
    struct TvekCachedPage {
        int Index;
        TvekPageRef Page;
    };

    TvekXMLItem* PagesItem();
    // The item of page Index, loaded back from the temporary file when it was swapped out.
    TvekXMLItem* PageItem(int Index);
    // Source index of a "pageN" item; -1 for a page stored whole; raises for a damaged name.
    int SourceIndexOf(const TvekXMLItem* Item) const;
    static bool IsWholePageItem(const TvekXMLItem* Item);
    TvekReportPage* NewPageOfClass(const QString& ClassName) const;
    void MakePropText(TvekComponent* Copy);
    // Children: Obj's objects are stored with it.
    void DoAddObject(TvekComponent* Obj, TvekXMLItem* Parent, bool ClassNamed, bool Children);
    // The build runs the first of the two passes a report asks for.
    bool FirstOfTwoPasses() const;
    TvekPageRef RebuildPage(int Index);
    // What a rebuild could not do, for the report (or the caller of RebuildApart) to hear of.
    void RebuildError(const QString& Message);
    QStringList* FApartErrors = nullptr;
    // Page takes Source's properties, as Page->Assign(Source) gives them.
    void AssignSourcePage(TvekReportPage* Page, TvekReportPage* Source);
    void DoObjects(TvekXMLItem* Item, TvekComponent* Parent, TvekComponent* Owner);
    // One stored object of a page, made in Parent; nil when none could be made.
    TvekComponent* ReadPageObject(const QString& Name, const QString& Text, TvekComponent* Parent,
                                  TvekComponent* Owner, bool Whole);
    // The objects of a page on disk, read into Page without making items of them.
    void ReadStoredObjects(const TvekXMLItem* Item, TvekComponent* Page);
    // The source copy an item name gives (nil for none) and its split text.
    void FindCopy(const QString& Alias, TvekComponent*& Copy, const TvekXMLObjectText*& Parts);
    void CachePage(int Index, const TvekPageRef& Page);
    void SwapOutPages();
    // The source copies stop pointing at the report's objects.
    void ForgetReportObjects();
    void WritePageWhole(TvekXMLItem* Item, TvekReportPage* Page);
    void BeforeSave();
    // Steps after the document is read: checks it and, when all is well, makes it the store's.
    void TakeDocument(std::unique_ptr<TvekXMLDocument> Doc, bool AllowPartialLoading);
    // Every object item of a page read from a partially loaded file names an alias or a class.
    void CheckPageObjects(const TvekXMLItem* Item, int Index) const;
    bool UsesFileCache() const;

    std::unique_ptr<TvekXMLDocument> FXMLDoc;
    std::unique_ptr<TvekXMLSerializer> FSerializer;
    std::unique_ptr<TvekDictionary> FDictionary;
    std::unique_ptr<TvekAnchors> FAnchors;
    std::unique_ptr<TvekLogicalPageNumbers> FLogicalPageNumbers;
    std::unique_ptr<TvekPictureCache> FPictureCache;
    std::unique_ptr<TvekPageBitmapCache> FPageBitmapCache;
    std::unique_ptr<TCanvas> FFastPrintCanvas;
    std::vector<std::unique_ptr<TvekReportPage>> FSourcePages;
    // The design-state text ("Class attributes") of every source copy.
    QHash<const TvekComponent*, QString> FPropText;
    // The properties of a source page as Assign writes them, read into a document when a page is first
    // rebuilt from it, and split into attributes.
    struct TvekSourcePageText {
        TvekXMLDocument Document;
        TvekXMLObjectText Parts;
    };
    QHash<const TvekReportPage*, std::shared_ptr<TvekSourcePageText>> FSourcePageTexts;
    // FPropText split into attributes, made when a page is first rebuilt with the copy.
    QHash<const TvekComponent*, TvekXMLObjectText> FPropParts;
    // Copies that names of the page being rebuilt gave last, with their split texts.
    struct TvekAliasHit {
        TvekComponent* Copy = nullptr;
        const TvekXMLObjectText* Parts = nullptr;
    };
    TvekNameHits<TvekAliasHit> FAliasHits;
    // While a page is read from disk: the names the hits were found by, kept alive.
    std::vector<QString>* FAliasNames = nullptr;
    // While a page is read from disk: what it lacks, told once the reading is done.
    QStringList* FHeldErrors = nullptr;
    // Newest first.
    std::vector<TvekCachedPage> FPageCache;
    TvekXMLItem* FPagesItem = nullptr;
    bool FAllowPartialLoading = false;
    bool FPagesReadOnce = false;
    int FFirstPageIndex = -1;
    int FFirstObjectIndex = 0;
    int FFirstOutlineIndex = 0;
    qint64 FXMLSize = 0;
    double FLastY = 0;
};

} // namespace vekora
