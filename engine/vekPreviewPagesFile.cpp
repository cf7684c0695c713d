// Prepared report files: the store's document completed with the report's display settings, the source
// pages, the name dictionary and the pictures. Loading parses and checks the whole file aside and only
// then replaces the store, so a damaged file leaves the pages shown before.

#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "core/xml/vekXML.h"
#include "core/xml/vekXMLSerializer.h"
#include "engine/vekNameHits.h"
#include "engine/vekPageDrawing.h"
#include "engine/vekPreviewPages.h"
#include "rtl/Conversions.h"
#include "rtl/OutputFiles.h"
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <algorithm>
#include <optional>

namespace vekora {

namespace {
namespace vek_preview_pages_file {

const QString DotMatrixAttr = QStringLiteral("DotMatrixReport");
const QString OutlineVisibleAttr = QStringLiteral("PreviewOptions.OutlineVisible");
const QString OutlineWidthAttr = QStringLiteral("PreviewOptions.OutlineWidth");
const QString NameAttr = QStringLiteral("ReportOptions.Name");

bool ItemIsWholePage(const TvekXMLItem* Item) {
    return Item->Name().compare(QLatin1String("TvekReportPage"), Qt::CaseInsensitive) == 0 ||
           Item->Name().compare(QLatin1String("TvekDMPPage"), Qt::CaseInsensitive) == 0;
}

int CheckedInt(const TvekXMLItem* Item, const QString& Attr, const QString& Where) {
    bool Ok = false;
    const int Value = Item->Prop(Attr).toInt(&Ok);
    if (!Ok) throw EConvertError(QStringLiteral("%1: \"%2\" is not an integer").arg(Where, Attr));
    return Value;
}

// As the serializer reads a Boolean property: "1" and "0" as written, also "True", "False" and numbers.
bool CheckedBool(const TvekXMLItem* Item, const QString& Attr) {
    const QString V = Item->Prop(Attr);
    bool Value = false;
    if (V.isEmpty() || TryStrToBool(V, Value)) return Value;
    throw EConvertError(QStringLiteral("Report settings: \"%1\" is not a Boolean").arg(Attr));
}

// Names found known last, apart for whole pages and others: the pages' many objects of the same
// copies are not looked up again. The document's items, and so their names, live through the check.
struct TKnownNames {
    TvekNameHits<bool> Hits[2];

    bool Contains(const QString& Name, bool Whole) const { return Hits[Whole].Find(Name) != nullptr; }
    void Add(const QString& Name, bool Whole) { Hits[Whole].Add(Name, true); }
};

// Every object item names a dictionary alias or an object class.
void CheckObjectItems(const TvekXMLItem* Item, const TvekDictionary& Dictionary, bool Whole, int PageIndex,
                      TKnownNames& KnownNames) {
    for (int I = 0; I < Item->Count(); ++I) {
        const TvekXMLItem* Child = Item->Items(I);
        if (!KnownNames.Contains(Child->Name(), Whole)) {
            const bool Known = (!Whole && Dictionary.GetObject(Child->Name()) != nullptr) || [&] {
                // GetClass: FindClass would raise its own error, which does not name the page.
                TClass Class = GetClass(Child->Name());
                return Class != nullptr && Class->InheritsFrom(TvekComponent::StaticClass());
            }();
            if (!Known)
                throw EConvertError(
                    QStringLiteral("Page %1: unknown object \"%2\"").arg(PageIndex + 1).arg(Child->Name()));
            KnownNames.Add(Child->Name(), Whole);
        }
        CheckObjectItems(Child, Dictionary, false, PageIndex, KnownNames);
    }
}

// The reader takes a file cut short for a complete one with fewer elements; a whole file ends with the
// root's closing tag.
void CheckComplete(TStream* Stream, qint64 Start) {
    const qint64 End = Stream->Size();
    const qint64 From = std::max(Start, End - 64);
    Stream->SetPosition(From);
    const QByteArray Tail = Stream->ReadRemaining().trimmed();
    if (!Tail.endsWith("</preparedreport>") && !Tail.endsWith("<preparedreport/>"))
        throw TvekInvalidXMLException();
}

} // namespace vek_preview_pages_file
} // namespace

using namespace vek_preview_pages_file;

void TvekPreviewPages::BeforeSave() {
    TvekXMLItem* Root = FXMLDoc->Root();
    PagesItem();

    TvekXMLItem* ReportNode = Root->FindItem(QStringLiteral("report"));
    ReportNode->Clear();
    if (Report != nullptr) {
        TvekXMLItem* R = ReportNode->Add(Report->ClassName());
        R->SetProp(DotMatrixAttr, vekValueToXML(Variant(Report->DotMatrixReport())));
        R->SetProp(OutlineVisibleAttr, vekValueToXML(Variant(Report->PreviewOptions()->OutlineVisible)));
        R->SetProp(OutlineWidthAttr, QString::number(Report->PreviewOptions()->OutlineWidth));
        R->SetProp(NameAttr, Report->ReportOptions()->Name);
    }

    TvekXMLItem* SourceNode = Root->FindItem(QStringLiteral("sourcepages"));
    SourceNode->Clear();
    for (const auto& Page : FSourcePages) {
        FSerializer->SetOwner(nullptr);
        vekWritePageItem(*FSerializer, Page.get(), SourceNode->Add());
    }
    FSerializer->SetOwner(nullptr);

    FDictionary->SaveToXML(Root->FindItem(QStringLiteral("dictionary")));
    FPictureCache->SaveToXML(Root->FindItem(QStringLiteral("picturecache")));
}

void TvekPreviewPages::SaveToStream(TStream* Stream) {
    BeforeSave();
    TvekXMLItem* Root = FXMLDoc->Root();
    try {
        FXMLDoc->SaveToStream(Stream);
    } catch (...) {
        Root->FindItem(QStringLiteral("sourcepages"))->Clear();
        Root->FindItem(QStringLiteral("picturecache"))->Clear();
        throw;
    }
    // Written again from the objects at every save; the pictures' hex text would double their memory.
    Root->FindItem(QStringLiteral("sourcepages"))->Clear();
    Root->FindItem(QStringLiteral("picturecache"))->Clear();
}

void TvekPreviewPages::SaveToFile(const QString& FileName) {
    // Written straight into the file beside the old one, page by page: a long report's file is never
    // held whole in memory.
    TSafeFileStream File(FileName);
    SaveToStream(&File);
    File.Commit();
}

bool TvekPreviewPages::LoadFromFile(const QString& FileName, bool ExceptionIfNotFound) {
    return LoadFromFile(FileName, ExceptionIfNotFound, false);
}

bool TvekPreviewPages::LoadFromFile(const QString& FileName, bool ExceptionIfNotFound,
                                    bool AllowPartialLoading) {
    const bool Exists = QFileInfo(FileName).isFile();
    if (!Exists && !ExceptionIfNotFound) return false;
    if (!AllowPartialLoading) {
        TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
        LoadFromStream(&File);
        return Exists;
    }
    // The file itself serves the pages left on disk: the document owns it once it has read it.
    auto File = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    CheckComplete(File.get(), 0);
    File->SetPosition(0);
    auto Doc = std::make_unique<TvekXMLDocument>();
    Doc->LoadFromStream(File.get(), true);
    File.release();
    TakeDocument(std::move(Doc), true);
    return Exists;
}

void TvekPreviewPages::LoadFromStream(TStream* Stream, bool AllowPartialLoading) {
    // 1. The document, in full or (partial loading) with its load-on-demand pages left in a private
    // copy of the stream, which the document then owns.
    auto Doc = std::make_unique<TvekXMLDocument>();
    const qint64 Start = Stream->Position();
    CheckComplete(Stream, Start);
    Stream->SetPosition(Start);
    if (AllowPartialLoading) {
        auto Copy = std::make_unique<TMemoryStream>();
        const qint64 Rest = Stream->Size() - Stream->Position();
        if (Rest > 0) Copy->CopyFrom(Stream, Rest);
        Copy->SetPosition(0);
        // The document owns the copy only once it has read it: a damaged file leaves it to us.
        Doc->LoadFromStream(Copy.get(), true);
        Copy.release();
    } else {
        Doc->LoadFromStream(Stream, false);
    }
    TakeDocument(std::move(Doc), AllowPartialLoading);
}

void TvekPreviewPages::CheckPageObjects(const TvekXMLItem* Item, int Index) const {
    TKnownNames KnownNames;

    CheckObjectItems(Item, *FDictionary, ItemIsWholePage(Item), Index, KnownNames);
}

void TvekPreviewPages::TakeDocument(std::unique_ptr<TvekXMLDocument> Doc, bool AllowPartialLoading) {
    TvekXMLItem* Root = Doc->Root();
    if (Root->Name().compare(QLatin1String("preparedreport"), Qt::CaseInsensitive) != 0)
        throw TvekInvalidXMLException();

    // 2. The report's display settings, applied only once everything loaded; a setting the file does
    // not hold stays as the report has it.
    std::optional<bool> DotMatrix, OutlineVisible;
    std::optional<int> OutlineWidth;
    std::optional<QString> ReportName;
    {
        const int I = Root->Find(QStringLiteral("report"));
        if (I >= 0 && Root->Items(I)->Count() > 0) {
            const TvekXMLItem* R = Root->Items(I)->Items(0);
            if (R->PropExists(DotMatrixAttr)) DotMatrix = CheckedBool(R, DotMatrixAttr);
            if (R->PropExists(OutlineVisibleAttr)) OutlineVisible = CheckedBool(R, OutlineVisibleAttr);
            if (R->PropExists(OutlineWidthAttr))
                OutlineWidth = CheckedInt(R, OutlineWidthAttr, QStringLiteral("Report settings"));
            if (R->PropExists(NameAttr)) ReportName = R->Prop(NameAttr);
        }
    }

    // 3. Source pages with their design texts.
    std::vector<std::unique_ptr<TvekReportPage>> SourcePages;
    QHash<const TvekComponent*, QString> PropText;
    TvekXMLSerializer Serializer(nullptr);
    Serializer.SetOldFormat(Doc->OldVersion());
    TvekXMLItem* SourceNode = Root->FindItem(QStringLiteral("sourcepages"));
    for (int I = 0; I < SourceNode->Count(); ++I) {
        TvekXMLItem* Item = SourceNode->Items(I);
        const bool DMP = Item->Name().compare(QLatin1String("TvekDMPPage"), Qt::CaseInsensitive) == 0;
        std::unique_ptr<TvekReportPage> Page(
            NewPageOfClass(DMP ? QStringLiteral("TvekDMPPage") : QStringLiteral("TvekReportPage")));
        Serializer.SetOwner(nullptr);
        vekReadPageItem(Serializer, Page.get(), Item);
        for (TvekComponent* Obj : Page->AllObjects()) {
            if (Obj->vkComponentStyle().Contains(csDefaultDiff)) {
                PropText.insert(Obj, Obj->ClassName());
            } else {
                Serializer.SetOwner(Page.get());
                PropText.insert(Obj, Serializer.WriteComponentStr(Obj));
            }
        }
        SourcePages.push_back(std::move(Page));
    }
    SourceNode->Clear();

    // 4. The dictionary over those pages.
    auto Dictionary = std::make_unique<TvekDictionary>();
    Dictionary->LoadFromXML(Root->FindItem(QStringLiteral("dictionary")), int(SourcePages.size()),
                            [&SourcePages](int SourcePage, const QString& ObjectName) -> TObject* {
                                return SourcePages[size_t(SourcePage)]->FindObject(ObjectName);
                            });
    Root->FindItem(QStringLiteral("dictionary"))->Clear();
    for (const QString& Alias : Dictionary->Names())
        if (auto* Obj = dynamic_cast<TvekComponent*>(Dictionary->GetObject(Alias))) Obj->FAliasName = Alias;

    // 5. Pictures.
    auto Pictures = std::make_unique<TvekPictureCache>();
    Pictures->SetUseFileCache(FPictureCache->UseFileCache());
    Pictures->LoadFromXML(Root->FindItem(QStringLiteral("picturecache")));
    Root->FindItem(QStringLiteral("picturecache"))->Clear();

    // 6. Pages: each names a source page that exists, or is a whole page; objects name known things.
    TvekXMLItem* Pages = Root->FindItem(QStringLiteral("previewpages"));
    TKnownNames KnownNames;
    for (int I = 0; I < Pages->Count(); ++I) {
        TvekXMLItem* Item = Pages->Items(I);
        const bool Whole = ItemIsWholePage(Item);
        if (!Whole) {
            bool Ok = false;
            const int Index =
                Item->Name().startsWith(QLatin1String("page")) ? Item->Name().mid(4).toInt(&Ok) : 0;
            if (!Ok || Index < 0 || Index >= int(SourcePages.size()))
                throw EConvertError(
                    QStringLiteral("Page %1: \"%2\" names no source page").arg(I + 1).arg(Item->Name()));
        }
        if (Item->Loaded()) CheckObjectItems(Item, *Dictionary, Whole, I, KnownNames);
    }
    const int PageCount = Pages->Count();
    {
        TvekOutline Check(this, Root);
        Check.CheckPages(PageCount);
        TvekAnchors Anchors({this, Root});
        Anchors.CheckPages(PageCount);
        TvekXMLItem* Numbers = Root->FindItem(QStringLiteral("logicalpagenumbers"));
        for (int I = 0; I < Numbers->Count(); ++I) {
            const TvekXMLItem* N = Numbers->Items(I);
            const QString Where = QStringLiteral("Logical page number %1").arg(I + 1);
            if (N->PropExists(QStringLiteral("n"))) CheckedInt(N, QStringLiteral("n"), Where);
            if (N->PropExists(QStringLiteral("t"))) CheckedInt(N, QStringLiteral("t"), Where);
        }
    }

    // 7. Everything loaded: the store takes it over.
    Clear();
    FXMLDoc = std::move(Doc);
    FSourcePages = std::move(SourcePages);
    FPropText = std::move(PropText);
    FDictionary = std::move(Dictionary);
    FPictureCache = std::move(Pictures);
    FAllowPartialLoading = AllowPartialLoading;
    GetOutline()->SetStoreRoot(FXMLDoc->Root());
    FAnchors->SetLink({this, FXMLDoc->Root()});
    FLogicalPageNumbers->SetLink({this, FXMLDoc->Root()});
    FPagesItem = Pages;
    if (Report != nullptr) {
        if (DotMatrix) Report->SetDotMatrixReport(*DotMatrix);
        if (OutlineVisible) Report->PreviewOptions()->OutlineVisible = *OutlineVisible;
        if (OutlineWidth) Report->PreviewOptions()->OutlineWidth = *OutlineWidth;
        if (ReportName) Report->ReportOptions()->Name = *ReportName;
    }
}

} // namespace vekora
