#pragma once
// Lines with optional arrow heads and simple shapes. Both draw in device pixels from the rectangle
// BeginDraw computes; their colour, width and dash come from the frame.

#include "core/objects/vekViews.h"
#include "rtl/Bitmap.h"
#include <QtGui/QPolygonF>
#include <memory>

namespace vekora {

VEK_ENUM(TvekShapeKind, skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1,
         skDiagonal2)

class TvekCustomLineView : public TvekStretcheable {
    VEK_CLASS(TvekCustomLineView, TvekStretcheable)
public:
    explicit TvekCustomLineView(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;

    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    QRectF GetVisibleRect() override;

    // The head of an arrow from (X1, Y1) whose tip is (X2, Y2): tip, wing, wing, tip, unrounded.
    static QPolygonF ArrowHead(long double X1, long double Y1, long double X2, long double Y2, long double W,
                               long double L);

    bool FDiagonal = false;
    bool FArrowEnd = false;
    int FArrowLength = 20;
    bool FArrowSolid = false;
    bool FArrowStart = false;
    int FArrowWidth = 5;

protected:
    // Palette variants: 0 straight, 1 diagonal, 2 arrow at the end, 3 at the start, 4 at both.
    void DesignCreated(quint16 Flags) override;

private:
    void DrawArrow(long double X1, long double Y1, long double X2, long double Y2);
};

class TvekLineView : public TvekCustomLineView {
    VEK_CLASS(TvekLineView, TvekCustomLineView)
public:
    explicit TvekLineView(TComponent* AOwner) : TvekCustomLineView(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P);
};

class TvekShapeView : public TvekView {
    VEK_CLASS(TvekShapeView, TvekView)
public:
    explicit TvekShapeView(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;

    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    QRectF GetVisibleRect() override;
    QString Diff(TvekComponent* AComponent) override;
    // The corner radius of a round rectangle in pixels, valid after BeginDraw.
    int CornerRadius() const;

    int FCurve = 0;
    TvekShapeKind FShape = skRectangle;

protected:
    void DesignCreated(quint16 Flags) override;
};

// A picture scaled into its bounds (keeping its proportions when asked), optionally centred, loaded from
// a file link or a blob field when the report prints.
class TvekPictureView : public TvekView {
    VEK_CLASS(TvekPictureView, TvekView)
public:
    explicit TvekPictureView(TComponent* AOwner);
    ~TvekPictureView() override;
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;

    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    // A file link loads its file; otherwise a blob data field loads the picture of the record.
    void GetData() override;
    // Hands a changed picture to the prepared pages' picture cache first, then writes its index.
    QString Diff(TvekComponent* AComponent) override;
    // Loads the picture of a blob: bare image data, or image data after the 8-byte header (the
    // 16-bit values 1 and 256 and the 32-bit length of the rest). An empty blob empties the picture.
    void LoadFromBlob(TStream* Stream);
    // The rectangle the picture fills, in device pixels; valid after BeginDraw.
    QRectF PictureRect() const;

    TBitmap* Picture() const { return FPicture.get(); }
    void SetPicture(TBitmap* Value) { FPicture->Assign(Value); }
    bool AutoSize() const { return FAutoSize; }
    // When on, the view takes the picture's pixel size.
    void SetAutoSize(bool Value);
    bool Transparent() const { return FTransparent; }
    // A transparent picture has no background; otherwise white.
    void SetTransparent(bool Value);
    bool IsImageIndexStored() const { return FIsImageIndexStored; }
    bool IsPictureStored() const { return FIsPictureStored; }
    // Loads a picture of the older stored layout: a length byte, that many bytes of a class name, four
    // more bytes, then the image. Raises EReadError when the header is longer than the data.
    void ReadOldData(TStream* Stream);

    bool FAutoSize = false;
    bool FCenter = false;
    QString FFileLink;
    int FImageIndex = 0;
    bool FIsImageIndexStored = false;
    bool FIsPictureStored = true;
    bool FKeepAspectRatio = true;
    bool FPictureChanged = false;
    bool FStretched = true;
    bool FHightQuality = false;
    bool FTransparent = false;
    TAlphaColor FTransparentColor = TAlphaColor(0xFFFFFFFFu);

protected:
    void DefineProperties(TFiler* Filer) override;

private:
    void PictureChanged(TObject* Sender);
    std::unique_ptr<TBitmap> FPicture;
};

class TvekReportPage;

// Stands for a report page printed in its place.
class TvekSubreport : public TvekView {
    VEK_CLASS(TvekSubreport, TvekView)
public:
    explicit TvekSubreport(TComponent* AOwner);
    ~TvekSubreport() override;
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TvekReportPage* Page() const { return FPage; }
    // Links the page back to this subreport; nil only forgets the page.
    void SetPage(TvekReportPage* Value);

    bool FPrintOnParent = false;

private:
    TvekReportPage* FPage = nullptr;
};

void vekRegisterShapeClasses();

} // namespace vekora
