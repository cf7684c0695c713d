// Vector drawing of lines, shapes, check boxes and frame lines, and every other object as a picture:
// drawn by itself onto a bitmap that becomes an image object, with a soft mask where it is transparent.

#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekShapes.h"
#include "core/platform/Graphics.h"
#include "core/xml/vekDeflate.h"
#include "export/pdf/vekCrypto.h"
#include "export/pdf/vekExportPDF.h"
#include "export/vekImageConverter.h"
#include "rtl/Bitmap.h"
#include "rtl/TypInfo.h"
#include <QtGui/QImage>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vekora {

namespace {

// The largest picture drawn for an object: a JPEG's side, and pixels enough for a poster.
constexpr double kMostPictureSide = 65000;
constexpr double kMostPicturePixels = 16'000'000;

// Two-dimensional barcodes must stay sharp to scan, and charts' lines and letters as the preview draws
// them: their pictures are stored losslessly.
bool IsBarcode(const TvekView* Obj) {
    const QString Name = Obj->ClassName();
    return Name == QLatin1String("TvekBarcode2DView") || Name == QLatin1String("TvekChartView");
}

} // namespace

void TvekPDFExport::AddGraphicObject(TvekView* Obj) {
    // Lines (straightened as the preview straightens them), shapes and check boxes draw themselves
    // on the PDF canvas, with the preview's corners, dashes and arrow heads; so do linear barcodes, whose
    // bars a picture would blur or widen wherever its pixels do not fall on the reader's.
    if (dynamic_cast<TvekCustomLineView*>(Obj) != nullptr || dynamic_cast<TvekShapeView*>(Obj) != nullptr ||
        IsCheckBox(Obj) || IsBarCodeView(Obj)) {
        FlushText();
        DrawOnCanvas(Obj);
        FlushText();
    } else {
        AddAsPicture(Obj);
    }
}

void TvekPDFExport::Out(const QByteArray& Line) {
    WriteLn(OutStream.get(), Line);
}

// --- check boxes ----------------------------------------------------------------------------------------

bool TvekPDFExport::IsCheckBox(TvekView* Obj) {
    // The check box belongs to the objects library: found by its class and read through its properties.
    for (TClass C = Obj->ClassType(); C != nullptr; C = C->ClassParent())
        if (C->ClassName() == QLatin1String("TvekCheckBoxView")) return true;
    return false;
}

// --- pictures -------------------------------------------------------------------------------------------

int TvekPDFExport::FindXObject(const uint8_t* Digest) const {
    for (size_t I = 0; I < FXObjects.size(); ++I)
        if (std::memcmp(FXObjects[I].Hash, Digest, 16) == 0 && FXObjects[I].ObjId != 0) return int(I);
    return -1;
}

int TvekPDFExport::AddXObject(int ObjId, const uint8_t* Digest) {
    TvekPDFXObject X;
    X.ObjId = ObjId;
    std::memcpy(X.Hash, Digest, 16);
    FXObjects.push_back(X);
    return int(FXObjects.size()) - 1;
}

void TvekPDFExport::GetStreamHash(const QByteArray& Data, uint8_t* Digest) {
    TCryptoMD5 H;
    H.Push(Data.constData(), int(Data.size()));
    H.GetDigest(Digest, 16);
}

void TvekPDFExport::WriteImageStream(int N, const QByteArray& Dictionary, const QByteArray& Data) {
    WriteLn(FOutput, ObjNumber(N));
    WriteLn(FOutput, Dictionary);
    WriteLn(FOutput, QByteArray("stream"));
    FOutput->WriteBuffer(FProtection ? CryptBytes(Data, N) : Data);
    WriteLn(FOutput, QByteArray());
    WriteLn(FOutput, QByteArray("endstream"));
    WriteLn(FOutput, QByteArray("endobj"));
}

void TvekPDFExport::AddAsPicture(TvekView* Obj) {
    if (Obj->Name() == QLatin1String("_pagebackground") && !Background) return;
    if (Obj->Width() <= 0 || Obj->Height() <= 0) return;
    TvekFrame* F = Obj->Frame();
    const double FrameWidth = F->Width();
    if (FrameWidth > 0) F->SetWidth(0);
    struct TRestore {
        TvekFrame* F;
        double W;
        ~TRestore() {
            if (W > 0) F->SetWidth(W);
        }
    } Restore{F, FrameWidth};

    const TvekRect Real = Obj->GetRealBounds();
    const double RW = Real.Right - Real.Left, RH = Real.Bottom - Real.Top;
    const double AL = Obj->AbsLeft(), AT = Obj->AbsTop(), W = Obj->Width(), H = Obj->Height();
    const auto Shift = [](double Real, double Size, double Abs, double Lo, double Hi) {
        if (Real == Size || Abs == Lo) return 0.0;
        if (Abs + Size == Hi) return Real - Size;
        return (Real - Size) / 2;
    };
    const double DX = Shift(RW, W, AL, Real.Left, Real.Right), DY = Shift(RH, H, AT, Real.Top, Real.Bottom);
    // An object no picture could hold (its size beyond any double's product) is left out.
    if (!std::isfinite(RW * RH) || !std::isfinite(DX) || !std::isfinite(DY)) return;

    auto* Memo = dynamic_cast<TvekCustomMemoView*>(Obj);
    const bool PlainBrush = Obj->BrushStyle() == bkNone || Obj->BrushStyle() == bkSolid;
    double Scale = (PrintOptimized || Memo != nullptr) && PlainBrush ? 3 : 1;
    const bool Barcode = IsBarcode(Obj);
    // A picture is drawn with fewer pixels where it would not fit in memory or in a JPEG (65535
    // pixels a side): the page shows it at its size all the same. Symbols and charts keep theirs, unless
    // even at their own size they would not fit.
    if (RW > 0 && RH > 0) {
        const double Fit = std::min(
            {kMostPictureSide / RW, kMostPictureSide / RH, std::sqrt(kMostPicturePixels / (RW * RH))});
        if (Fit < (Barcode ? 1 : Scale)) Scale = std::min(Scale, Fit);
    }
    // The bitmap holds the object's pixels and no more: a spare column or row would be squeezed into
    // the object as a white strip at its edge.
    const auto Pixels = [](double Length) {
        const double N = std::ceil(Length - 1e-6);
        return N >= 1 ? int(std::min(N, kMostPictureSide)) : 1;
    };
    const int BW = Pixels(Scale * RW);
    const int BH = Pixels(Scale * RH);
    const double PW = BW / Scale, PH = BH / Scale; // in report pixels
    auto* Picture = dynamic_cast<TvekPictureView*>(Obj);
    const bool Transparent = (Picture != nullptr && Picture->Transparent()) ||
                             (dynamic_cast<TvekMemoView*>(Obj) != nullptr && Obj->Color() == 0);

    TBitmapCanvas Canvas(BW, BH);
    if (!Canvas.BeginScene()) return;
    Canvas.Clear(Transparent ? TAlphaColor(0x00FFFFFFu) : TAlphaColor(0xFFFFFFFFu));
    Obj->Draw(&Canvas, Scale, Scale, -std::nearbyint((AL - DX) * Scale), -std::nearbyint((AT - DY) * Scale));
    Canvas.EndScene();
    // Colours without their alpha: the soft mask carries the transparency, so no /Matte applies.
    const QImage Argb = Canvas.Image().convertToFormat(QImage::Format_ARGB32);

    QByteArray Mask;
    bool HasMask = false, Visible = true;
    if (Transparent) {
        Mask.resize(qsizetype(BW) * BH);
        bool Opaque = true;
        Visible = false;
        for (int Y = 0; Y < BH; ++Y) {
            const auto* Row = reinterpret_cast<const QRgb*>(Argb.constScanLine(Y));
            for (int X = 0; X < BW; ++X) {
                const int A = qAlpha(Row[X]);
                Mask[qsizetype(Y) * BW + X] = char(A);
                Visible = Visible || A != 0;
                Opaque = Opaque && A == 255;
            }
        }
        HasMask = Visible && !Opaque;
    }

    // A picture that shows nothing draws nothing, rather than an opaque white box.
    if (Visible) {
        const QImage Rgb = Argb.convertToFormat(QImage::Format_RGB888);
        QByteArray Data;
        QByteArray Filter;
        if (Barcode) {
            QByteArray Raw;
            Raw.reserve(qsizetype(BW) * BH * 3);
            for (int Y = 0; Y < BH; ++Y)
                Raw.append(reinterpret_cast<const char*>(Rgb.constScanLine(Y)), qsizetype(BW) * 3);
            TMemoryStream Source, Packed;
            Source.WriteBuffer(Raw);
            vekDeflateStream(&Source, &Packed, zcDefault);
            Data = Packed.Bytes();
            Filter = "/Filter /FlateDecode";
        } else {
            TBitmap Bitmap(Rgb.convertToFormat(QImage::Format_RGB32));
            TMemoryStream Jpeg;
            SaveGraphicAs(&Bitmap, &Jpeg, gpJPG);
            Data = Jpeg.Bytes();
            Filter = "/Filter /DCTDecode";
        }
        int MaskId = 0;
        uint8_t Digest[16];
        if (HasMask) {
            GetStreamHash(Mask, Digest);
            const int Found = FindXObject(Digest);
            if (Found < 0) {
                MaskId = UpdateXRef();
                AddXObject(MaskId, Digest);
                WriteImageStream(
                    MaskId,
                    "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(BW) + " /Height " +
                        QByteArray::number(BH) +
                        " /ColorSpace /DeviceGray /BitsPerComponent 8 /Interpolate false /Length " +
                        QByteArray::number(Mask.size()) + " >>",
                    Mask);
            } else {
                MaskId = FXObjects[size_t(Found)].ObjId;
            }
        }
        GetStreamHash(HasMask ? Mask + Data : Data, Digest);
        int Index = FindXObject(Digest);
        if (Index < 0) {
            const int N = UpdateXRef();
            Index = AddXObject(N, Digest);
            QByteArray Dict =
                "<< /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB /BitsPerComponent 8 " + Filter +
                " /Width " + QByteArray::number(BW) + " /Height " + QByteArray::number(BH);
            if (HasMask) Dict += " /SMask " + ObjNumberRef(MaskId);
            Dict += " /Length " + QByteArray::number(Data.size()) + " >>";
            WriteImageStream(N, Dict, Data);
            FPicTotalSize += Data.size();
        }
        FUsedXObjects.push_back(Index);
        Out("q");
        // Where the bitmap's first pixel lies: the drawing was moved by whole pixels onto it.
        const double X0 = std::nearbyint((AL - DX) * Scale) / Scale;
        const double Y0 = std::nearbyint((AT - DY) * Scale) / Scale;
        Out(PdfFloat(PW * 0.75) + " 0 0 " + PdfFloat(PH * 0.75) + ' ' + PdfFloat(GetLeft(X0)) + ' ' +
            PdfFloat(GetTop(Y0 + PH)) + " cm");
        Out("/Im" + QByteArray::number(Index) + " Do");
        Out("Q");
    }
    if (FrameWidth > 0) F->SetWidth(FrameWidth);
    Restore.W = 0;
    // The frame as the preview draws it, in vectors.
    FlushText();
    DrawFrameOnCanvas(Obj);
    FlushText();
}

} // namespace vekora
