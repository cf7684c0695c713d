#pragma once
// The resource store: every user-visible text of the library by key, the 16 x 16 button-image strip,
// the list of language files, and the help file name.

#include "core/text/vekUnicodeUtils.h"
#include "rtl/Object.h"
#include "rtl/Streams.h"
#include "rtl/Variant.h"
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <vector>

namespace vekora {

class TvekResources : public TObject {
    VEK_CLASS(TvekResources, TObject)
public:
    TvekResources();
    ~TvekResources() override;

    // Adds a key or replaces the text of an existing one (keys ignore the case of A-Z).
    void Add(const QString& Ref, const QString& Str) { AddW(Ref, Str); }
    void AddW(const QString& Ref, const QString& Str);
    // "Name=Value" lines; lines with an empty name or value (or no "=") are skipped.
    void AddStrings(const QString& Str);
    // A string table as 8-bit XML text; see LoadFromStream.
    void AddXML(const QByteArray& Str);
    // Forgets every text; images, languages and the help file stay.
    void Clear();
    // The key's text, or the key itself when missing; then a leading "!" and the first "&" are removed.
    QString Get(const QString& StrName) const;
    // The key's text as stored, nothing removed (texts whose "&" and "!" are content), or the key
    // itself when missing.
    QString GetRaw(const QString& StrName) const;
    int Count() const { return FValues.Count(); }

    // Reads a string table (root "Resources" with "CodePage", "StrRes" items with "Name" and "Text")
    // from the stream's position. Malformed XML or a bad CodePage raise and add nothing further; the
    // script engine's messages are refreshed after every complete read.
    void LoadFromStream(TStream* Stream);
    // Does nothing when the file does not exist.
    void LoadFromFile(const QString& FileName);

    // The button-image strip, loaded on first use.
    const QImage& GetImages();
    const QImage& Images() { return GetImages(); }
    // Image becomes the 16 x 16 cell at (RowId, ColId), or transparent when the cell is off the strip.
    void LoadImageFromResouce(QImage& Image, int RowId, int ColId);
    // The same for cell Index, counted row by row, ten to a row.
    void LoadImageFromResouce(QImage& Image, int Index);

    // Copies the 17 translatable script-engine messages from the store (a missing key gives its name).
    void UpdateTLResources();
    // Rebuilds Languages from the "*.vkc" files of the current folder.
    void BuildLanguagesList();
    // Built on first use when not built before: few runs ask, and listing the folder is not free.
    const QStringList& Languages() {
        if (!FLanguagesBuilt) BuildLanguagesList();
        return FLanguages;
    }
    const QString& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString& Value) { FHelpFile = Value; }
    // The code page named by the last table read.
    quint32 CodePage() const { return FCP; }
    // A dialog asks for help; there is no help viewer, so nothing happens.
    void Help(TObject* Sender);

private:
    // Index into FNames of the key, or the insertion point as -(point) - 1.
    int FindKey(const QString& Key) const;
    void LoadFromBytes(const QByteArray& Bytes);
    void AddTable(const QList<QPair<QString, QString>>& Items);

    struct TKey {
        QString Name;
        int Value; // index into FValues
    };
    std::vector<TKey> FNames; // sorted, A-Z compared without case
    QImage FImages;
    TvekWideStrings FValues;
    QStringList FLanguages;
    bool FLanguagesBuilt = false;
    QString FHelpFile;
    quint32 FCP = 0;
    int FImgWidth = 16;
    int FImgHeight = 16;
};

// The store, created on first call with the report core's table loaded.
TvekResources& vekResources();
// The text of a numbered key ("101" for 101).
QString vekGet(int ID);

// The key's text used as a format pattern over Args. Texts can come from language files, so a pattern
// that does not fit the arguments gives the plain text instead of a misread argument.
QString vekResFormat(const QString& Key, const std::vector<Variant>& Args);

} // namespace vekora
