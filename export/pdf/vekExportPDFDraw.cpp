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
#include <cmath>
#include <cstring>

namespace vekora {

namespace {

bool Between(double V, double A, double B) {
    return V >= std::min(A, B) && V <= std::max(A, B);
}

// Barcodes must stay sharp to scan: their pictures are stored losslessly.
bool IsBarcode(const TvekView* Obj) {
    const QString Name = Obj->ClassName();
    return Name == QLatin1String("TvekBarCodeView") || Name == QLatin1String("TvekBarcode2DView");
}

} // namespace

void TvekPDFExport::AddGraphicObject(TvekView* Obj) {
    if (auto* Line = dynamic_cast<TvekCustomLineView*>(Obj))
        AddLine(Line);
    else if (auto* Shape = dynamic_cast<TvekShapeView*>(Obj))
        AddShape(Shape);
    else if (IsCheckBox(Obj))
        ExportChebox(Obj);
    else
        AddAsPicture(Obj);
}

QByteArray TvekPDFExport::GetPDFDash(TvekFrameStyle Style, double Width) {
    const QByteArray D = PdfFloat(Width * 6) + ' ', T = PdfFloat(Width * 2) + ' ';
    switch (Style) {
    case fsDash: return "[" + D + T + "] 0 d";
    case fsDot: return "[" + T + T + "] 0 d";
    case fsDashDot: return "[" + D + D + T + D + "] 0 d";
    case fsDashDotDot: return "[" + D + D + T + D + T + D + "] 0 d";
    default: return "[] 0 d";
    }
}

void TvekPDFExport::Cmd(const QByteArray& Operands, const QByteArray& Operator) {
    if (Operands.isEmpty())
        WriteLn(OutStream.get(), Operator);
    else if (Operator.isEmpty())
        WriteLn(OutStream.get(), Operands);
    else
        WriteLn(OutStream.get(), Operands + ' ' + Operator);
}

QByteArray TvekPDFExport::CmdCoords(double X, double Y) const {
    return PdfFloat(GetLeft(X)) + ' ' + PdfFloat(GetTop(Y));
}

void TvekPDFExport::CmdMove(double X, double Y) {
    Cmd(CmdCoords(X, Y), "m");
}

void TvekPDFExport::CmdLine(double X, double Y) {
    Cmd(CmdCoords(X, Y), "l");
}

void TvekPDFExport::CmdBezier(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
    Cmd(CmdCoords(X1, Y1) + ' ' + CmdCoords(X2, Y2) + ' ' + CmdCoords(X3, Y3), "c");
}

void TvekPDFExport::Out(const QByteArray& Line) {
    WriteLn(OutStream.get(), Line);
}

// --- lines ----------------------------------------------------------------------------------------------

void TvekPDFExport::AddLine(TvekCustomLineView* Obj) {
    const double L = Obj->AbsLeft(), T = Obj->AbsTop(), W = Obj->Width(), H = Obj->Height();
    TvekFrame* F = Obj->Frame();
    Out(GetPDFDash(F->Style(), F->Width()));
    Out(GetPDFColor(F->Color()) + " RG");
    Out(PdfFloat(F->Width() * 0.75) + " w");
    Out(CmdCoords(L, T) + " m");
    Out(CmdCoords(L + W, T + H) + " l");
    Out("S");
    if (Obj->FArrowStart) DrawArrow(Obj, GetLeft(L + W), GetTop(T + H), GetLeft(L), GetTop(T));
    if (Obj->FArrowEnd) DrawArrow(Obj, GetLeft(L), GetTop(T), GetLeft(L + W), GetTop(T + H));
}

void TvekPDFExport::DrawArrow(TvekCustomLineView* Obj, double X1, double Y1, double X2, double Y2) {
    const double Len = Obj->FArrowLength * 0.75, Wid = Obj->FArrowWidth * 0.75;
    double X, Y, AX, AY, BX, BY;
    if (std::fabs(X2 - X1) > 1) {
        const double K = (Y2 - Y1) / (X2 - X1), B = (X2 * Y1 - X1 * Y2) / (X2 - X1);
        const double A2 = K * K + 1, B2 = 2 * (K * (B - Y2) - X2);
        const double C2 = X2 * X2 + Y2 * Y2 + B * B - 2 * B * Y2 - Len * Len;
        // The base lies on the line; a head longer than the line still gets a root.
        const double Root = std::sqrt(std::max(0.0, B2 * B2 - 4 * A2 * C2));
        X = (-B2 + Root) / (2 * A2);
        if (!Between(X, X1, X2)) X = (-B2 - Root) / (2 * A2);
        Y = K * X + B;
        if (Y1 == Y2) {
            AX = X, AY = Y - Wid, BX = X, BY = Y + Wid;
        } else {
            const double Theta = std::atan(K);
            AX = X + std::sin(Theta) * Wid, AY = Y - std::cos(Theta) * Wid;
            BX = X - std::sin(Theta) * Wid, BY = Y + std::cos(Theta) * Wid;
        }
    } else {
        X = X2;
        Y = Y2 - Len;
        if (!Between(Y, Y1, Y2)) Y = Y2 + Len;
        AX = X - Wid, AY = Y, BX = X + Wid, BY = Y;
    }
    TvekFrame* F = Obj->Frame();
    Out(GetPDFDash(F->Style(), F->Width()));
    Out(PdfFloat(AX) + ' ' + PdfFloat(AY) + " m");
    Out(PdfFloat(X2) + ' ' + PdfFloat(Y2) + " l");
    Out(PdfFloat(BX) + ' ' + PdfFloat(BY) + " l");
    if (Obj->FArrowSolid) {
        Out("1 j");
        Out(GetPDFColor(F->Color()) + " rg");
        Out("b");
    } else {
        Out("S");
    }
}

// --- shapes ---------------------------------------------------------------------------------------------

void TvekPDFExport::AddShape(TvekShapeView* Obj) {
    if (Obj->FShape == skRoundRectangle) {
        WriteRoundedRect(Obj);
        return;
    }
    const double L = Obj->AbsLeft(), T = Obj->AbsTop(), W = Obj->Width(), H = Obj->Height();
    TvekFrame* F = Obj->Frame();
    Out(GetPDFDash(F->Style(), F->Width()));
    Out(GetPDFColor(F->Color()) + " RG");
    Out(PdfFloat(F->Width() * 0.75) + " w");
    const QByteArray Fill = GetPDFColor(Obj->Color()) + " rg";
    const QByteArray Close = Obj->Color() != 0 ? "B" : "S";
    switch (Obj->FShape) {
    case skRectangle:
        Out(Fill);
        Out(CmdCoords(L, T + H) + ' ');
        Out(PdfFloat(W * 0.75) + ' ' + PdfFloat(H * 0.75) + " re");
        Out(Close);
        break;
    case skDiagonal1:
        Out(CmdCoords(L, T + H) + " m");
        Out(CmdCoords(L + W, T) + " l");
        Out("S");
        break;
    case skDiagonal2:
        Out(CmdCoords(L, T) + " m");
        Out(CmdCoords(L + W, T + H) + " l");
        Out("S");
        break;
    case skTriangle:
        Out(Fill);
        Out(CmdCoords(L + W / 2, T) + " m " + CmdCoords(L + W, T + H) + " l " + CmdCoords(L, T + H) + " l " +
            CmdCoords(L + W / 2, T) + " l");
        Out(Close);
        break;
    case skDiamond:
        Out(Fill);
        Out(CmdCoords(L + W / 2, T) + " m " + CmdCoords(L + W, T + H / 2) + " l " +
            CmdCoords(L + W / 2, T + H) + " l " + CmdCoords(L, T + H / 2) + " l " + CmdCoords(L + W / 2, T) +
            " l");
        Out(Close);
        break;
    case skEllipse: {
        Out(Fill);
        const double RX = W / 2, RY = H / 2, P = 1.5522847498, Q = 0.4477152502;
        Out(CmdCoords(L + 2 * RX, T + RY) + " m");
        Out(CmdCoords(L + 2 * RX, T + P * RY) + ' ' + CmdCoords(L + P * RX, T + 2 * RY) + ' ' +
            CmdCoords(L + RX, T + 2 * RY) + " c");
        Out(CmdCoords(L + Q * RX, T + 2 * RY) + ' ' + CmdCoords(L, T + P * RY) + ' ' + CmdCoords(L, T + RY) +
            " c");
        Out(CmdCoords(L, T + Q * RY) + ' ' + CmdCoords(L + Q * RX, T) + ' ' + CmdCoords(L + RX, T) + " c");
        Out(CmdCoords(L + P * RX, T) + ' ' + CmdCoords(L + 2 * RX, T + Q * RY) + ' ' +
            CmdCoords(L + 2 * RX, T + RY) + " c");
        Out(Close);
        break;
    }
    case skRoundRectangle: break;
    }
}

void TvekPDFExport::WriteRoundedRect(TvekShapeView* Obj) {
    const double L = Obj->AbsLeft(), T = Obj->AbsTop(), R = L + Obj->Width(), B = T + Obj->Height();
    TvekFrame* F = Obj->Frame();
    Cmd(GetPDFDash(F->Style(), F->Width()), QByteArray());
    Cmd(GetPDFColor(F->Color()), "RG");
    Cmd(PdfFloat(F->Width() * 0.75), "w");
    const double Rad = Obj->FCurve == 0 ? 3.74 : 3.74 * Obj->FCurve, S = Rad / 2;
    Cmd(GetPDFColor(Obj->Color()), "rg");
    CmdMove(L + Rad, B);
    CmdLine(R - Rad, B);
    CmdBezier(R - S, B, R, B - S, R, B - Rad);
    CmdLine(R, T + Rad);
    CmdBezier(R, T + S, R - S, T, R - Rad, T);
    CmdLine(L + Rad, T);
    CmdBezier(L + S, T, L, T + S, L, T + Rad);
    CmdLine(L, B - Rad);
    CmdBezier(L, B - S, L + S, B, L + Rad, B);
    Cmd(QByteArray(), Obj->Color() == 0 ? "S" : "B");
}

// --- check boxes ----------------------------------------------------------------------------------------

bool TvekPDFExport::IsCheckBox(TvekView* Obj) {
    // The check box belongs to the objects library: found by its class and read through its properties.
    for (TClass C = Obj->ClassType(); C != nullptr; C = C->ClassParent())
        if (C->ClassName() == QLatin1String("TvekCheckBoxView")) return true;
    return false;
}

void TvekPDFExport::ExportChebox(TvekView* Obj) {
    const double L = Obj->AbsLeft(), T = Obj->AbsTop(), W = Obj->Width(), H = Obj->Height();
    TvekFrame* F = Obj->Frame();
    const double FW = F->Width();
    const bool Checked = GetOrdProp(Obj, QStringLiteral("Checked")) != 0;
    const TAlphaColor CheckColor = TAlphaColor(GetOrdProp(Obj, QStringLiteral("CheckColor")));
    const QString Style = Checked ? GetEnumProp(Obj, QStringLiteral("CheckStyle"))
                                  : GetEnumProp(Obj, QStringLiteral("UncheckStyle"));
    if (Obj->Color() != 0) {
        Out(GetPDFColor(Obj->Color()) + " RG");
        Out(PdfFloat(FW * 0.75) + " w");
        Out(GetPDFColor(Obj->Color()) + " rg");
        Out(CmdCoords(L, T + H) + ' ');
        Out(PdfFloat(W * 0.75) + ' ' + PdfFloat(H * 0.75) + " re");
        Out("B");
    }
    if (F->Typ() == TvekFrameTypes{ftLeft, ftRight, ftTop, ftBottom}) {
        Out(GetPDFColor(F->Color()) + " RG");
        Out(PdfFloat(FW * 0.75) + " w " + CmdCoords(L, T) + " m " + CmdCoords(L + W, T) + " l " +
            CmdCoords(L + W, T + H) + " l " + CmdCoords(L, T + H) + " l " + CmdCoords(L, T) + " l ");
        Out("S");
    }
    Out("[] 0 d");
    Out(GetPDFColor(CheckColor) + " RG");
    Out(PdfFloat(FW * 0.75 * 2) + " w " + GetPDFColor(Obj->Color()) + " rg");
    const QByteArray Thick = PdfFloat(FW * 0.75 * 3) + " w 2 J ";
    const QByteArray Cross =
        Thick + CmdCoords(L + W / 4, T + H / 4) + " m " + CmdCoords(L + W - W / 4, T + H - H / 4) + " l " +
        CmdCoords(L + W - W / 4, T + H / 4) + " m " + CmdCoords(L + W / 4, T + H - H / 4) + " l ";
    const QByteArray LineCross = CmdCoords(L, T) + " m " + CmdCoords(L + W, T + H) + " l " +
                                 CmdCoords(L + W, T) + " m " + CmdCoords(L, T + H) + " l ";
    const QByteArray Minus = CmdCoords(L, T + H / 2) + " m " + CmdCoords(L + W, T + H / 2) + " l ";
    if (Checked) {
        if (Style == QLatin1String("csCross"))
            Out(Cross);
        else if (Style == QLatin1String("csCheck"))
            Out(Thick + CmdCoords(L + W / 5, T + H / 2) + " m " + CmdCoords(L + W / 3, T + H - H / 4) +
                " l " + CmdCoords(L + W - W / 5, T + H / 7) + " l ");
        else if (Style == QLatin1String("csLineCross"))
            Out(LineCross);
        else if (Style == QLatin1String("csPlus"))
            Out(Minus + CmdCoords(L + W / 2, T) + " m " + CmdCoords(L + W / 2, T + H) + " l ");
    } else {
        if (Style == QLatin1String("usCross"))
            Out(Cross);
        else if (Style == QLatin1String("usLineCross"))
            Out(LineCross);
        else if (Style == QLatin1String("usMinus"))
            Out(Minus);
    }
    Out("S");
}

// --- frame lines ----------------------------------------------------------------------------------------

bool TvekPDFExport::HasFrameLines(TvekView* Obj) {
    const TvekFrame* F = Obj->Frame();
    return !F->Typ().IsEmpty() && F->Color() != 0;
}

void TvekPDFExport::MakeUpFrames(TvekView* Obj) {
    if (!HasFrameLines(Obj)) return;
    TvekFrame* F = Obj->Frame();
    const double L = Obj->AbsLeft(), T = Obj->AbsTop(), W = Obj->Width(), H = Obj->Height();
    const double Lx = GetLeft(L), Ty = GetTop(T);
    const double Rx = F->DropShadow() ? GetLeft(L + W - F->ShadowWidth()) : GetLeft(L + W);
    const double By = F->DropShadow() ? GetTop(T + H - F->ShadowWidth()) : GetTop(T + H);
    const double Lx2 = GetLeft(L) + 2, Ty2 = GetTop(T) - 2, Rx2 = GetLeft(L + W) - 2, By2 = GetTop(T + H) + 2;
    Out(GetPDFColor(F->Color()) + " RG");
    struct TSide {
        TvekFrameType Typ;
        double X1, Y1, X2, Y2, IX1, IY1, IX2, IY2;
    };
    const TSide Sides[] = {{ftTop, Lx, Ty, Rx, Ty, Lx2, Ty2, Rx2, Ty2},
                           {ftRight, Rx, Ty, Rx, By, Rx2, Ty2, Rx2, By2},
                           {ftBottom, Lx, By, Rx, By, Lx2, By2, Rx2, By2},
                           {ftLeft, Lx, Ty, Lx, By, Lx2, Ty2, Lx2, By2}};
    for (const TSide& S : Sides) {
        if (!F->Typ().Contains(S.Typ)) continue;
        TvekFrameLine* Line = F->Line(S.Typ);
        const auto Segment = [&](double X1, double Y1, double X2, double Y2) {
            Out(GetPDFColor(Line->Color()) + " RG");
            Out(GetPDFDash(Line->Style(), Line->Width()));
            Out(PdfFloat(Line->Width() * 0.75) + " w");
            Out(PdfFloat(X1) + ' ' + PdfFloat(Y1) + " m");
            Out(PdfFloat(X2) + ' ' + PdfFloat(Y2) + " l");
            Out("S");
        };
        Segment(S.X1, S.Y1, S.X2, S.Y2);
        if (Line->Style() == fsDouble) Segment(S.IX1, S.IY1, S.IX2, S.IY2);
    }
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

    auto* Memo = dynamic_cast<TvekCustomMemoView*>(Obj);
    const bool PlainBrush = Obj->BrushStyle() == bkNone || Obj->BrushStyle() == bkSolid;
    double Scale = (PrintOptimized || Memo != nullptr) && PlainBrush ? 3 : 1;
    int ExtraX = 0;
    const bool Barcode = IsBarcode(Obj);
    if (IsBarCodeView(Obj)) {
        Scale = 2;
        if (!PrintOptimized) ExtraX = 2;
    }
    const int BW = int(std::nearbyint(Scale * RW) + Scale), BH = int(std::nearbyint(Scale * RH) + Scale);
    auto* Picture = dynamic_cast<TvekPictureView*>(Obj);
    const bool Transparent = (Picture != nullptr && Picture->Transparent()) ||
                             (dynamic_cast<TvekMemoView*>(Obj) != nullptr && Obj->Color() == 0);

    TBitmapCanvas Canvas(BW, BH);
    if (!Canvas.BeginScene()) return;
    Canvas.Clear(Transparent ? TAlphaColor(0x00FFFFFFu) : TAlphaColor(0xFFFFFFFFu));
    Obj->Draw(&Canvas, Scale, Scale, -std::nearbyint((AL - DX) * Scale) + ExtraX,
              -std::nearbyint((AT - DY) * Scale));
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
        Out(PdfFloat(RW * 0.75) + " 0 0 " + PdfFloat(RH * 0.75) + ' ' + PdfFloat(GetLeft(AL - DX)) + ' ' +
            PdfFloat(GetTop(AT - DY + RH)) + " cm");
        Out("/Im" + QByteArray::number(Index) + " Do");
        Out("Q");
    }
    if (FrameWidth > 0) F->SetWidth(FrameWidth);
    Restore.W = 0;
    MakeUpFrames(Obj);
}

} // namespace vekora
