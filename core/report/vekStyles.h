#pragma once
// Named styles of a report: a text object names a style and takes its colour, font and frame. A set
// of styles is stored as its own XML file (root "style"), several sets as a style sheet (root
// "stylesheet").
//
// A style's frame is kept as an owned persistent object made by vekStyleFrameFactory (a TvekFrame
// unless a program installs another factory; with none the item carries no frame).

#include "core/platform/Graphics.h"
#include "core/platform/vekFMX.h"
#include "core/xml/vekXML.h"
#include "rtl/Collection.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <memory>
#include <vector>

namespace vekora {

class TvekComponent;

// Makes the frame a style carries (a default frame); a TvekFrame by default.
using TvekStyleFrameFactory = TPersistent* (*)();
extern TvekStyleFrameFactory vekStyleFrameFactory;

class TvekStyleItem : public TCollectionItem {
    VEK_CLASS(TvekStyleItem, TCollectionItem)
public:
    explicit TvekStyleItem(TCollection* ACollection);
    ~TvekStyleItem() override;
    static void DeclareProperties(TPropertyBuilder& P);

    // Copies Name, Color, Font and Frame of another style item.
    void Assign(TPersistent* Source) override;
    // "Style" + the smallest number from 1 that no item of the collection uses.
    void CreateUniqueName();

    const QString& Name() const { return FName; }
    // Raises "Duplicate name" when another item of the collection has that name (ignoring case).
    void SetName(const QString& Value);
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor Value) { FColor = Value; }
    TvekFont* Font() const { return FFont.get(); }
    // Copies the given font into the owned one.
    void SetFont(TvekFont* Value);
    TPersistent* Frame() const { return FFrame.get(); }
    // Copies the given frame into the owned one.
    void SetFrame(TPersistent* Value);
    QString DisplayName() const override { return FName; }

private:
    QString FName;
    TAlphaColor FColor = 0;
    std::unique_ptr<TvekFont> FFont;
    std::unique_ptr<TPersistent> FFrame;
};

class TvekStyles : public TCollection {
    VEK_CLASS(TvekStyles, TCollection)
public:
    // AReport is the owning report (nil for a set of a style sheet).
    explicit TvekStyles(TvekComponent* AReport = nullptr);

    TvekStyleItem* Add();
    TvekStyleItem* Items(int Index) const;
    // The first item of that name (ignoring case), nil when none.
    TvekStyleItem* Find(const QString& AName) const;
    void GetList(TStrings* List) const;
    // Gives every text object of the report the style it names again (copying colour, font and
    // frame) or, when the set has no such style, no style. Only for a set owned by a report.
    void Apply();
    // Copies the items and the name of another set (no Apply).
    void Assign(TPersistent* Source) override;

    void LoadFromXMLItem(TvekXMLItem* Item, bool OldXMLFormat = true);
    void SaveToXMLItem(TvekXMLItem* Item);
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void LoadFromFile(const QString& FileName);
    void SaveToFile(const QString& FileName);

    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    TvekComponent* Report() const { return FReport; }

private:
    QString FName;
    TvekComponent* FReport;
};

class TvekStyleSheet : public TObject {
    VEK_CLASS(TvekStyleSheet, TObject)
public:
    TvekStyleSheet() = default;
    ~TvekStyleSheet() override;

    TvekStyles* Add();
    int Count() const { return int(FItems.size()); }
    // Raises EListError for an index out of range.
    TvekStyles* Items(int Index) const;
    void Delete(int Index);
    void Clear();
    TvekStyles* Find(const QString& AName) const;
    int IndexOf(const QString& AName) const;
    void GetList(TStrings* List) const;

    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void LoadFromFile(const QString& FileName);
    void SaveToFile(const QString& FileName);

private:
    std::vector<std::unique_ptr<TvekStyles>> FItems;
};

} // namespace vekora
