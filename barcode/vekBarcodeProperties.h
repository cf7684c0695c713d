#pragma once
// The property objects of the 2-D barcode object: published under BarProperties, they store nothing of
// their own and read and write the options of the generator they are bound to. Each symbology has its
// own class, so the inspector and the template show only the options of the current kind.

#include "barcode/ZXingQRCode.h"
#include "barcode/vekBarcodeDataMatrixEncoder.h"
#include "barcode/vekBarcodePDF417.h"
#include "rtl/Object.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"

namespace vekora {

class TvekBarcode2DBase;
class TvekBarcodePDF417;
class TvekBarcodeDataMatrix;
class TvekBarcodeQR;

class TUniqueProp : public TPersistent {
    VEK_CLASS(TUniqueProp, TPersistent)
public:
    TvekBarcode2DBase* Whose() const { return FWhose; }
    void SetWhose(TvekBarcode2DBase* Value) { FWhose = Value; }
    // Copies every option from a property object of the same class into this one's generator; a
    // source of another class changes nothing.
    void Assign(TPersistent* Source) override = 0;

    TNotifyEvent OnChange;

protected:
    TvekBarcode2DBase* FWhose = nullptr;
};

class TPDF417UniqueProperties : public TUniqueProp {
    VEK_CLASS(TPDF417UniqueProperties, TUniqueProp)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    void Assign(TPersistent* Source) override;

    double AspectRatio() const;
    void SetAspectRatio(double Value);
    int Columns() const;
    void SetColumns(int Value);
    int Rows() const;
    void SetRows(int Value);
    PDF417ErrorCorrection ErrorCorrection() const;
    void SetErrorCorrection(PDF417ErrorCorrection Value);
    int CodePage() const;
    void SetCodePage(int Value);
    PDF417CompactionMode CompactionMode() const;
    void SetCompactionMode(PDF417CompactionMode Value);
    int PixelWidth() const;
    void SetPixelWidth(int Value);
    int PixelHeight() const;
    void SetPixelHeight(int Value);

private:
    TvekBarcodePDF417* Gen() const;
};

class TDataMatrixUniqueProperties : public TUniqueProp {
    VEK_CLASS(TDataMatrixUniqueProperties, TUniqueProp)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    void Assign(TPersistent* Source) override;

    int CodePage() const;
    void SetCodePage(int Value);
    // Values below 2 become 2.
    int PixelSize() const;
    void SetPixelSize(int Value);
    DatamatrixSymbolSize SymbolSize() const;
    void SetSymbolSize(DatamatrixSymbolSize Value);
    DatamatrixEncoding Encoding() const;
    void SetEncoding(DatamatrixEncoding Value);

private:
    TvekBarcodeDataMatrix* Gen() const;
};

class TvekQRProperties : public TUniqueProp {
    VEK_CLASS(TvekQRProperties, TUniqueProp)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    void Assign(TPersistent* Source) override;

    TQRCodeEncoding Encoding() const;
    void SetEncoding(TQRCodeEncoding Value);
    // Light modules inside the QR image, apart from the object's QuiteZone margin.
    int QuietZone() const;
    void SetQuietZone(int Value);
    TQRErrorLevels ErrorLevels() const;
    void SetErrorLevels(TQRErrorLevels Value);
    // Values below 2 become 2.
    int PixelSize() const;
    void SetPixelSize(int Value);
    int CodePage() const;
    void SetCodePage(int Value);

private:
    TvekBarcodeQR* Gen() const;
};

} // namespace vekora
