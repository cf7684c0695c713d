#pragma once
// The page image exports: every exported object draws itself onto a bitmap at the chosen resolution,
// one picture per page or all pages one below the other in one tall picture, optionally cut down to the
// area the objects cover. BMP, TIFF, JPEG, GIF and PNG differ only in their encoder and texts.

#include "core/platform/Graphics.h"
#include "core/report/vekServices.h"
#include "rtl/OutputFiles.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>

namespace vekora {

class TvekCustomImageExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekCustomImageExport, TvekCustomExportFilter)
public:
    ~TvekCustomImageExport() override;
    static void DeclareProperties(TPropertyBuilder& P);

    TModalResult ShowModal() override;
    bool Start() override;
    void StartPage(TvekComponent* Page, int Index) override;
    void ExportObject(TvekComponent* Obj) override;
    void FinishPage(TvekComponent* Page, int Index) override;
    void Finish() override;
    // Encodes the finished picture and writes it to the stream or the file.
    virtual void Save();
    // Ends drawing, crops when asked, saves and frees the picture.
    virtual void FinishExport();

    int Resolution = 96;
    bool SeparateFiles = true;
    bool CropImages = false;
    int JPEGQuality = 90;
    bool Monochrome = false;
    bool MultiImage = false;
    // With SeparateFiles, each picture takes its page's number in the report (pages 3 to 5 give .3, .4
    // and .5) in place of the count of exported pages, as pictures the command line draws are named.
    bool NumberFilesByPage = false;

protected:
    // FilterKey names the save-dialog mask in the resource store; Ext is the default extension.
    TvekCustomImageExport(TComponent* AOwner, const QString& FilterKey, const QString& Ext);
    // The extension written, which also names the encoder ("bmp", "tif", "jpeg", "gif", "png").
    virtual QString ImageExtension() const = 0;
    // TIFF, JPEG and GIF hand an error while saving to the report's silent mode; BMP and PNG pass it on.
    virtual bool ReportsSaveErrors() const { return true; }
    // Writes the picture with the file name's extension replaced by Suffix + "." + Ext.
    void SaveImage(const QImage& Image, const QString& Suffix, const QString& Ext);

private:
    void NewBitmap(int Width, int Height);
    // "." and the picture's number with SeparateFiles, else empty.
    QString PageSuffix() const;

    std::unique_ptr<TBitmapCanvas> FBitmap;
    long double FDiv = 1;
    int FCurrentPage = 0;
    int FPageNumber = 0; // of the page being exported, from 1
    int FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0;
    int FYOffset = 0;
    bool FFirstPage = true;
    QString FFileSuffix;
    // The pictures of one export take the old ones' places together at Finish, when every one of them
    // was written; a failed or killed export replaces none.
    std::unique_ptr<TSafeFileSet> FFileSet;
    QStringList FWritten;
    bool FSaveFailed = false;
};

class TvekBMPExport : public TvekCustomImageExport {
    VEK_CLASS(TvekBMPExport, TvekCustomImageExport)
public:
    explicit TvekBMPExport(TComponent* AOwner);
    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }

protected:
    QString ImageExtension() const override { return QStringLiteral("bmp"); }
    bool ReportsSaveErrors() const override { return false; }
};

class TvekTIFFExport : public TvekCustomImageExport {
    VEK_CLASS(TvekTIFFExport, TvekCustomImageExport)
public:
    explicit TvekTIFFExport(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }

protected:
    QString ImageExtension() const override { return QStringLiteral("tif"); }
};

class TvekJPEGExport : public TvekCustomImageExport {
    VEK_CLASS(TvekJPEGExport, TvekCustomImageExport)
public:
    explicit TvekJPEGExport(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }

protected:
    QString ImageExtension() const override { return QStringLiteral("jpeg"); }
};

class TvekGIFExport : public TvekCustomImageExport {
    VEK_CLASS(TvekGIFExport, TvekCustomImageExport)
public:
    explicit TvekGIFExport(TComponent* AOwner);
    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }

protected:
    QString ImageExtension() const override { return QStringLiteral("gif"); }
};

class TvekPNGExport : public TvekCustomImageExport {
    VEK_CLASS(TvekPNGExport, TvekCustomImageExport)
public:
    explicit TvekPNGExport(TComponent* AOwner);
    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }

protected:
    QString ImageExtension() const override { return QStringLiteral("png"); }
    bool ReportsSaveErrors() const override { return false; }
};

// The picture encoded in the format an extension names; GIF through giflib, the others through Qt.
// Raises EWriteError when the encoder fails.
QByteArray vekEncodeImage(const QImage& Image, const QString& Ext);

} // namespace vekora
