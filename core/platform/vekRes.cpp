/*
 * Keeps the program's texts as a sorted list of keys, each with an index into a separate value
 * list, and finds them by binary search. Texts come from ready tables, from name=value lines or
 * from XML, which is read tag by tag into a raw list, decoded, merged into the store and followed
 * by a refresh of the script compiler's messages. A key that is not found comes back as its own
 * text. The shared store is created and filled on first use. The same class cuts button images out
 * of one strip and lists the language files of a folder.
 */
#include "core/platform/vekRes.h"

#include "core/platform/vekUtils.h"
#include "core/platform/vekrcClass.h"
#include "rtl/Conversions.h"
#include "rtl/Format.h"
#include "rtl/StringList.h"
#include "script/compiler/tl_iconst.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>
#include <algorithm>
#include <memory>

namespace vekora {

namespace {
namespace vekResImpl {

[[noreturn]] void InvalidFormat() {
    throw Exception(QStringLiteral("Invalid file format"));
}

// Decodes the XML references of an attribute text: "&#NN;", "&#xNN;" (one UTF-16 code unit each) and
// "&quot;", "&amp;", "&lt;", "&gt;"; any other "&" stays. A malformed numeric reference raises
// EConvertError.
QString DecodeXML(const QString& Text) {
    // One pass from left to right, and what a reference yields is not read again: "&amp;lt;"
    // becomes "&lt;" here and "<" only in a second call.
    if (!Text.contains(u'&')) return Text;
    QString Out;
    Out.reserve(Text.size());
    static const struct {
        const char16_t* Name;
        char16_t Char;
    } Named[] = {{u"&quot;", u'"'}, {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}};
    qsizetype I = 0;
    while (I < Text.size()) {
        const QChar C = Text[I];
        if (C != u'&') {
            Out += C;
            ++I;
            continue;
        }
        // The shortest numeric reference is four characters, "&#5;". A "&#" with less than that
        // left in the text stays as written.
        if (I + 3 < Text.size() && Text[I + 1] == u'#') {
            const qsizetype Semi = Text.indexOf(u';', I + 2);
            if (Semi < 0)
                throw EConvertError(QStringLiteral("Unterminated character reference in '%1'").arg(Text));
            QString Number = Text.mid(I + 2, Semi - I - 2);
            // StrToInt takes hexadecimal with a leading "$", so "&#x41;" goes from "x41" to "$41"
            // and gives 65, the letter A.
            if (Number.startsWith(u'x') || Number.startsWith(u'X')) Number = u'$' + Number.mid(1);
            const int Code = StrToInt(Number);
            // Only the low 16 bits are kept, one code unit. A character beyond U+FFFF is written
            // as its two surrogates: "&#55357;&#56832;" gives U+1F600.
            Out += QChar(static_cast<char16_t>(Code & 0xFFFF));
            I = Semi + 1;
            continue;
        }
        bool Matched = false;
        for (const auto& N : Named) {
            const QString Name = QString::fromUtf16(N.Name);
            if (Text.mid(I, Name.size()) == Name) {
                Out += QChar(N.Char);
                I += Name.size();
                Matched = true;
                break;
            }
        }
        if (!Matched) {
            Out += C;
            ++I;
        }
    }
    return Out;
}

// Views into the table's bytes, which outlive the tag.
struct ResTag {
    QByteArrayView Name;
    std::vector<std::pair<QByteArrayView, QByteArrayView>> Attributes; // raw values
    bool Closing = false;                                              // "</x>"
    bool SelfClosing = false;                                          // "<x/>"

    void Reset() {
        Name = QByteArrayView();
        Attributes.clear(); // keeps its room for the next tag
        Closing = false;
        SelfClosing = false;
    }
};

// Reads the tags of a string table; text between tags, comments and declarations are skipped.
class ResTagReader {
public:
    explicit ResTagReader(QByteArrayView Bytes) : FBytes(Bytes) {}

    // False at the end of the text; raises on a tag that is not well formed.
    bool Next(ResTag& Tag) {
        for (;;) {
            const qsizetype Open = FBytes.indexOf('<', FPos);
            if (Open < 0) return false;
            if (FBytes.sliced(Open).startsWith("<!--")) {
                // The search starts after the four characters of "<!--", so the dashes of the
                // opening cannot serve as part of the closing "-->".
                const qsizetype End = FBytes.indexOf("-->", Open + 4);
                if (End < 0) InvalidFormat();
                FPos = End + 3;
                continue;
            }
            const qsizetype Close = FindTagEnd(Open + 1);
            const QByteArrayView Body = FBytes.sliced(Open + 1, Close - Open - 1);
            FPos = Close + 1;
            if (Body.startsWith('!')) continue; // DOCTYPE and the like
            Tag.Reset();
            if (Body.startsWith('?')) {
                const qsizetype Space = Body.indexOf(' ');
                // The name keeps its question mark, as in "?xml"; LoadFromBytes tells declarations
                // from elements by it.
                Tag.Name = Body.first(Space < 0 ? Body.size() : Space);
                ParseAttributes(Body.sliced(Tag.Name.size()), Tag, true);
                return true;
            }
            Parse(Body, Tag);
            return true;
        }
    }

private:
    // Returns the position of the ">" that ends the tag. Inside quotes ">" and "<" are plain text,
    // so Text="a>b" does not end the tag early. Outside them a second "<", or the end of the
    // bytes, means a tag left open and raises.
    qsizetype FindTagEnd(qsizetype From) const {
        char Quote = 0;
        const char* Data = FBytes.data();
        for (qsizetype I = From; I < FBytes.size(); ++I) {
            const char C = Data[I];
            if (Quote != 0) {
                if (C == Quote) Quote = 0;
            } else if (C == '"' || C == '\'') {
                Quote = C;
            } else if (C == '>') {
                return I;
            } else if (C == '<') {
                InvalidFormat();
            }
        }
        InvalidFormat();
    }

    static bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

    // Splits the inside of a tag: "/x" is a closing tag, "x a='1'/" a self-closing one. The final
    // slash is cut off before the attributes are read, since they would take it for a name without
    // a value.
    static void Parse(QByteArrayView Body, ResTag& Tag) {
        if (Body.startsWith('/')) {
            Tag.Closing = true;
            Tag.Name = Body.sliced(1).trimmed();
            if (Tag.Name.isEmpty()) InvalidFormat();
            return;
        }
        Body = Body.trimmed();
        if (Body.endsWith('/')) {
            Tag.SelfClosing = true;
            Body.chop(1);
        }
        qsizetype NameEnd = 0;
        while (NameEnd < Body.size() && !IsSpace(Body[NameEnd])) ++NameEnd;
        Tag.Name = Body.first(NameEnd);
        if (Tag.Name.isEmpty()) InvalidFormat();
        ParseAttributes(Body.sliced(NameEnd), Tag, false);
    }

    // Reads name="value" pairs, with either kind of quote and optional spaces around "=". A name
    // without a value, or a value without quotes, raises. Values are stored raw, with their
    // references still undecoded.
    static void ParseAttributes(QByteArrayView Text, ResTag& Tag, bool Declaration) {
        qsizetype I = 0;
        // The "?" that closes a declaration is left out of the range, so version="1.0"? ends after
        // the quoted value. The check of End against N keeps a value inside that range.
        const qsizetype N = Text.size() - (Declaration && Text.endsWith('?') ? 1 : 0);
        while (I < N) {
            while (I < N && IsSpace(Text[I])) ++I;
            if (I >= N) break;
            const qsizetype NameStart = I;
            while (I < N && Text[I] != '=' && !IsSpace(Text[I])) ++I;
            const QByteArrayView Name = Text.sliced(NameStart, I - NameStart);
            while (I < N && IsSpace(Text[I])) ++I;
            if (I >= N || Text[I] != '=' || Name.isEmpty()) InvalidFormat();
            ++I;
            while (I < N && IsSpace(Text[I])) ++I;
            if (I >= N || (Text[I] != '"' && Text[I] != '\'')) InvalidFormat();
            const char Quote = Text[I++];
            const qsizetype End = Text.indexOf(Quote, I);
            if (End < 0 || End >= N) InvalidFormat();
            Tag.Attributes.emplace_back(Name, Text.sliced(I, End - I));
            I = End + 1;
        }
    }

    const QByteArrayView FBytes; // the caller's bytes, which outlive the reader
    qsizetype FPos = 0;
};

// The first attribute of that name wins, compared with case. A missing one gives an empty view,
// the same as an empty value.
QByteArrayView AttributeOf(const ResTag& Tag, const char* Name) {
    for (const auto& A : Tag.Attributes)
        if (A.first == Name) return A.second;
    return QByteArrayView();
}

} // namespace vekResImpl
} // namespace

TvekResources::TvekResources() : FHelpFile(QStringLiteral("VKUser.chm")) {}

TvekResources::~TvekResources() = default;

// Returns the index of Key, or -(insert position) - 1, which is negative even for position 0. With
// three keys, one that sorts before them gives -1 and one that sorts after them gives -4, which
// AddW turns back into 3. FNames must stay sorted by CompareTextAZ, or keys that are present are
// missed.
int TvekResources::FindKey(const QString& Key) const {
    int Lo = 0;
    int Hi = static_cast<int>(FNames.size()) - 1;
    while (Lo <= Hi) {
        const int Mid = (Lo + Hi) / 2;
        const int C = CompareTextAZ(FNames[Mid].Name, Key);
        if (C == 0) return Mid;
        if (C < 0)
            Lo = Mid + 1;
        else
            Hi = Mid - 1;
    }
    return -Lo - 1;
}

// A known key keeps its place and gets the new text in its value slot. A new one appends its text
// to FValues and stores that index, so inserting into FNames leaves the indexes of the other keys
// valid.
void TvekResources::AddW(const QString& Ref, const QString& Str) {
    const int At = FindKey(Ref);
    if (At >= 0) {
        FValues.Put(FNames[At].Value, Str);
        return;
    }
    const int Value = FValues.Add(Str);
    FNames.insert(FNames.begin() + (-At - 1), TKey{Ref, Value});
}

// The same as AddW for each item in turn, with the new keys merged into the sorted list in one pass:
// inserting the 1,600 keys of the built-in tables one by one moved most of the list for each, a cost every
// start of the program paid. The tables list their keys in order, so the new ones mostly go at the end.
void TvekResources::AddTable(const QList<QPair<QString, QString>>& Items) {
    const auto Less = [](const TKey& A, const QString& B) { return CompareTextAZ(A.Name, B) < 0; };
    std::vector<TKey> Added; // the new keys, sorted, each with its index into FValues
    for (const auto& [Ref, Str] : Items) {
        // FNames does not change until the merge, so this finds only keys from before the call.
        // Repeats within Items are caught in Added below, and the last text wins.
        const int At = FindKey(Ref);
        if (At >= 0) {
            FValues.Put(FNames[At].Value, Str);
            continue;
        }
        auto It = Added.end();
        // A key above the last one is appended without a search. Otherwise the last key is equal
        // or greater, so lower_bound cannot return the end and It may be read.
        if (!Added.empty() && !Less(Added.back(), Ref)) {
            It = std::lower_bound(Added.begin(), Added.end(), Ref, Less);
            if (CompareTextAZ(It->Name, Ref) == 0) {
                FValues.Put(It->Value, Str);
                continue;
            }
        }
        Added.insert(It, TKey{Ref, FValues.Add(Str)});
    }
    if (Added.empty()) return;
    std::vector<TKey> Merged;
    Merged.reserve(FNames.size() + Added.size());
    auto Old = FNames.begin();
    // Both lists are sorted and share no key. Old keys A and C with B and D added: A goes first,
    // then B, then C, then D, each moved once.
    for (TKey& Key : Added) {
        while (Old != FNames.end() && Less(*Old, Key.Name)) Merged.push_back(std::move(*Old++));
        Merged.push_back(std::move(Key));
    }
    for (; Old != FNames.end(); ++Old) Merged.push_back(std::move(*Old));
    FNames = std::move(Merged);
}

void TvekResources::AddStrings(const QString& Str) {
    TvekWideStrings Lines;
    Lines.SetTextStr(Str);
    for (int I = 0; I < Lines.Count(); ++I) {
        const QString Line = Lines[I];
        // The first "=" splits the line, so "1=a=b" stores "a=b" under "1". Lines without "=", or
        // with either side empty, are passed over.
        const qsizetype Eq = Line.indexOf(u'=');
        if (Eq < 0) continue;
        const QString Name = Line.left(Eq);
        const QString Value = Line.mid(Eq + 1);
        if (!Name.isEmpty() && !Value.isEmpty()) Add(Name, Value);
    }
}

void TvekResources::AddXML(const QByteArray& Str) {
    LoadFromBytes(Str);
}

void TvekResources::Clear() {
    // The two lists are emptied together because every key holds an index into FValues.
    FNames.clear();
    FValues.Clear();
}

QString TvekResources::GetRaw(const QString& StrName) const {
    const int At = FindKey(StrName);
    return At >= 0 ? FValues[FNames[At].Value] : StrName;
}

// Makes a stored text ready for display: one leading "!" and the first "&" are dropped, so
// "!&File" becomes "File" and "Save && Close" becomes "Save & Close". Use GetRaw where these marks
// matter.
QString TvekResources::Get(const QString& StrName) const {
    QString Result = GetRaw(StrName);
    if (Result.startsWith(u'!')) Result.remove(0, 1);
    const qsizetype Amp = Result.indexOf(u'&');
    if (Amp >= 0) Result.remove(Amp, 1);
    return Result;
}

void TvekResources::LoadFromStream(TStream* Stream) {
    LoadFromBytes(Stream->ReadRemaining());
}

void TvekResources::LoadFromFile(const QString& FileName) {
    // A file that is not there is passed over without an error, and the store stays as it was.
    if (!QFileInfo(FileName).isFile()) return;
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&Stream);
}

void TvekResources::LoadFromBytes(const QByteArray& Bytes) {
    using namespace vekResImpl;
    ResTagReader Reader(Bytes);
    ResTag Tag;
    if (!Reader.Next(Tag) || !Tag.Name.startsWith("?xml")) InvalidFormat();

    // Parse the whole table before adding anything, so that a malformed table changes nothing.
    // Attribute text is UTF-8 in both header forms: an old-format table ("1.0", no standalone) carries
    // 8-bit text whose bytes are UTF-8, which is what decoding the bytes as UTF-8 gives directly.
    QByteArrayView RootName;
    QByteArrayView CodePage;
    QList<QPair<QString, QString>> Items;
    int Depth = 0;
    // The names of the elements still open, Depth of them. They are views into Bytes, so they stay
    // valid when Tag is reused for the next tag.
    std::vector<QByteArrayView> Open;
    while (Reader.Next(Tag)) {
        if (Tag.Name.startsWith('?')) continue;
        if (Tag.Closing) {
            // A closing tag must match the innermost open element, though case may differ.
            if (Open.empty() || Open.back().compare(Tag.Name, Qt::CaseInsensitive) != 0) InvalidFormat();
            Open.pop_back();
            --Depth;
            if (Depth == 0) break;
            continue;
        }
        if (Depth == 0) {
            if (!RootName.isEmpty()) InvalidFormat();
            RootName = Tag.Name;
            CodePage = AttributeOf(Tag, "CodePage");
        } else if (Depth == 1 && Tag.Name == "StrRes") {
            Items.append(
                {QString::fromUtf8(AttributeOf(Tag, "Name")), QString::fromUtf8(AttributeOf(Tag, "Text"))});
        }
        if (!Tag.SelfClosing) {
            Open.push_back(Tag.Name);
            ++Depth;
        } else if (Depth == 0) {
            break;
        }
    }
    if (RootName.isEmpty()) InvalidFormat();

    // Another root name is no error: the table adds no texts, and the messages are still refreshed
    // below.
    if (RootName == "Resources") {
        FCP = static_cast<quint32>(StrToInt(DecodeXML(QString::fromUtf8(CodePage))));
        // Decode every text (twice: the attribute reading, then the store's own pass) before the
        // first one is added.
        for (auto& Item : Items) {
            Item.first = DecodeXML(Item.first);
            // The stored text is escaped twice: "&amp;quot;" turns into "&quot;" and then into a
            // plain quote. The name is decoded once.
            Item.second = DecodeXML(DecodeXML(Item.second));
        }
        AddTable(Items);
    }
    UpdateTLResources();
}

// The strip is loaded on the first request and kept. The compiled-in resources are registered
// first, as the ":/" path is looked up among them. If loading fails the image stays null and the
// next call tries again.
const QImage& TvekResources::GetImages() {
    if (FImages.isNull()) {
        vekrcClassInitResources();
        FImages.load(QStringLiteral(":/vekora/BUTTONS"), "PNG");
    }
    return FImages;
}

// Image is replaced by a transparent cell before anything is checked, so a missing strip or a
// negative row or column yields a blank image of the usual size. With cells of 16 by 16, row 2 and
// column 3 are copied from x 48, y 32.
void TvekResources::LoadImageFromResouce(QImage& Image, int RowId, int ColId) {
    Image = QImage(FImgWidth, FImgHeight, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    const QImage& Strip = GetImages();
    if (Strip.isNull() || RowId < 0 || ColId < 0) return;
    QPainter Painter(&Image);
    // Source mode copies the pixels with their alpha instead of blending them.
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    Painter.drawImage(QRect(0, 0, FImgWidth, FImgHeight), Strip,
                      QRect(ColId * FImgWidth, RowId * FImgHeight, FImgWidth, FImgHeight));
}

void TvekResources::LoadImageFromResouce(QImage& Image, int Index) {
    // Cells are numbered row by row: with 10 in a row, index 23 is row 2, column 3. A missing
    // strip has width 0, and the minimum of 1 prevents a division by zero.
    const int PerRow = qMax(1, GetImages().width() / FImgWidth);
    if (Index < 0) {
        LoadImageFromResouce(Image, -1, -1);
        return;
    }
    LoadImageFromResouce(Image, Index / PerRow, Index % PerRow);
}

// Hands the script compiler a lookup through Get, so its messages come without "!" and "&" marks.
// LoadFromBytes calls this at its end; AddW and AddTable do not.
void TvekResources::UpdateTLResources() {
    tlUpdateMessages([this](const QString& Key) { return Get(Key); });
}

void TvekResources::BuildLanguagesList() {
    // Set even if no file is found, so an empty list also counts as built.
    FLanguagesBuilt = true;
    FLanguages.clear();
    QDir Folder(GetAppPath().isEmpty() ? QDir::currentPath() : GetAppPath());
    Folder.setNameFilters({QStringLiteral("*.vkc")});
    Folder.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    // The pattern is matched exactly as written, as the file system's own search does.
    const QStringList Files =
        Folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    for (const QString& File : Files) {
        // "FRENCH.vkc" is listed as "French": all lower case, a capital first letter, no
        // extension. The file's own spelling is not kept.
        QString Name = File.toLower();
        if (!Name.isEmpty()) Name[0] = Name[0].toUpper();
        const qsizetype Ext = Name.indexOf(QLatin1String(".vkc"));
        if (Ext >= 0) Name.remove(Ext, 4);
        FLanguages.append(Name);
    }
    std::sort(FLanguages.begin(), FLanguages.end(),
              [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
}

void TvekResources::Help(TObject* Sender) {
    Q_UNUSED(Sender);
}

TvekResources& vekResources() {
    static std::unique_ptr<TvekResources> Store;
    // Store is assigned before the built-in table is added, so a call to vekResources during the
    // filling gets this same object.
    if (!Store) {
        Store = std::make_unique<TvekResources>();
        vekrcClassAddTable(*Store);
    }
    return *Store;
}

// Numbered texts are stored under their decimal digits. Without an entry the result is the number
// as text, which callers can test for.
QString vekGet(int ID) {
    return vekResources().Get(QString::number(ID));
}

// The pattern comes through Get, so it has already lost a leading "!" and its first "&", and an
// unknown key serves as the pattern itself. Errors other than EConvertError pass to the caller.
QString vekResFormat(const QString& Key, const std::vector<Variant>& Args) {
    const QString Pattern = vekResources().Get(Key);
    try {
        return Format(Pattern, Args);
    } catch (const EConvertError&) {
        // A translated pattern whose placeholders do not fit the arguments: show the text as it is
        // rather than misread an argument.
        return Pattern;
    }
}

} // namespace vekora
