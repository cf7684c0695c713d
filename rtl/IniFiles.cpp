/*
 * Reads and writes ini files, keeping comments and the order of entries. TIniContent holds the
 * parsed text as sections of entries, an entry being either a key with its decoded value or a raw
 * line. The typed reads and writes of TCustomIniFile go through ReadString and WriteString, which
 * call BeforeAccess ahead of touching the content and, for a write, AfterChange once it is
 * changed. TIniFile uses these two hooks to reread the file and to write it back, whereas
 * TMemIniFile loads on construction, works in memory and writes in UpdateFile.
 */
#include "rtl/IniFiles.h"

#include "rtl/Conversions.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QtDebug>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace vekora {

namespace {
// Section and key names ignore case, so "Width" and "width" are one key. Lookup, update and
// deletion share this test and must go on agreeing.
bool IniSameName(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

bool IniHasLineBreak(const QString& S) {
    return S.contains(u'\n') || S.contains(u'\r');
}

// Detects text that would lose characters when Parse trims it.
bool IniHasOuterBlanks(const QString& S) {
    return !S.isEmpty() && (S.front().isSpace() || S.back().isSpace());
}

// Refuses names that would not come back from Parse as written. A key with "=" would be cut there,
// a leading ";" would make the line a comment, and a leading "[" could make it a header, as in
// "[a=b]". An empty section name passes; an empty key does not.
void IniCheckNames(const QString& Section, const QString& Ident) {
    if (IniHasLineBreak(Section) || IniHasOuterBlanks(Section))
        throw EIniFileException(QStringLiteral("Invalid ini section name \"%1\"").arg(Section));
    if (Ident.isEmpty() || Ident.contains(u'=') || IniHasLineBreak(Ident) || IniHasOuterBlanks(Ident) ||
        Ident.startsWith(u';') || Ident.startsWith(u'['))
        throw EIniFileException(QStringLiteral("Invalid ini key name \"%1\"").arg(Ident));
}

// Comments are raw lines too but do not count as blank, so a new key is placed after them.
bool IniIsBlankEntry(const TIniContent::TEntry& Entry) {
    return !Entry.IsKey() && Entry.Line.trimmed().isEmpty();
}

int IniHexDigit(QChar C) {
    const char16_t U = C.unicode();
    if (U >= u'0' && U <= u'9') return U - u'0';
    if (U >= u'a' && U <= u'f') return U - u'a' + 10;
    if (U >= u'A' && U <= u'F') return U - u'A' + 10;
    return -1;
}

// A float as written in an ini file, with either decimal separator; Default when it is none.
double ReadBackFloat(QString Text, double Default = std::nan("")) {
    // The invariant settings expect a point, so "1,5" is parsed as "1.5". The NaN default serves
    // WriteFloat: NaN equals no number, so text that fails to parse counts as not giving the value
    // back.
    Text.replace(u',', u'.');
    double Value = 0;
    return TryStrToFloat(Text, Value, TFormatSettings::Invariant()) ? Value : Default;
}
} // namespace

// ------------------------------------------------------------------------------------------ TIniContent

QString TIniContent::EncodeValue(const QString& Value) {
    // Quotes are needed where plain text would not survive Parse: outer blanks are trimmed, a line
    // break splits the line, and a leading quote could look like an encoded value. "C:\new" has
    // none of these and is written unchanged, backslash included, because DecodeValue leaves
    // unquoted text alone.
    bool NeedsQuotes = Value.startsWith(u'"') || IniHasOuterBlanks(Value);
    for (const QChar C : Value)
        if (C.unicode() < 0x20 || C.unicode() == 0x7F) NeedsQuotes = true;
    if (!NeedsQuotes) return Value;
    QString Result = QStringLiteral("\"");
    for (const QChar C : Value) {
        switch (C.unicode()) {
        case u'\\': Result += QStringLiteral("\\\\"); break;
        case u'"': Result += QStringLiteral("\\\""); break;
        case u'\n': Result += QStringLiteral("\\n"); break;
        case u'\r': Result += QStringLiteral("\\r"); break;
        case u'\t': Result += QStringLiteral("\\t"); break;
        default:
            if (C.unicode() < 0x20 || C.unicode() == 0x7F)
                Result += QStringLiteral("\\u%1").arg(int(C.unicode()), 4, 16, QChar(u'0'));
            else
                Result += C;
        }
    }
    return Result + u'"';
}

QString TIniContent::DecodeValue(const QString& Text) {
    // Escapes count only between a pair of quotes. Other text is returned untouched, so a plain
    // path keeps its backslashes.
    if (Text.size() < 2 || !Text.startsWith(u'"') || !Text.endsWith(u'"')) return Text;
    QString Result;
    const qsizetype End = Text.size() - 1;
    for (qsizetype I = 1; I < End; ++I) {
        const QChar C = Text[I];
        // End is the index of the closing quote. A backslash right before it has nothing to escape
        // and is copied.
        if (C != u'\\' || I + 1 >= End) {
            Result += C;
            continue;
        }
        // The character after the backslash and what it stands for.
        static constexpr char16_t Escapes[][2] = {
            {u'\\', u'\\'}, {u'"', u'"'}, {u'n', u'\n'}, {u'r', u'\r'}, {u't', u'\t'}};
        const char16_t E = Text[I + 1].unicode();
        const auto* Simple =
            std::find_if(std::begin(Escapes), std::end(Escapes), [E](const auto& P) { return P[0] == E; });
        if (Simple != std::end(Escapes)) {
            Result += QChar((*Simple)[1]);
            ++I;
            continue;
        }
        int Code = 0;
        // The four digits sit at I + 2 to I + 5 and must all lie before the closing quote.
        bool Valid = E == u'u' && I + 5 < End;
        for (qsizetype K = I + 2; Valid && K < I + 6; ++K) {
            const int D = IniHexDigit(Text[K]);
            Valid = D >= 0;
            // For "001b" the code runs 0, 0, 1, 27. A bad digit ends the loop, and the code is
            // then not used.
            Code = Code * 16 + D;
        }
        if (Valid) {
            Result += QChar(char16_t(Code));
            // Five here and one from the loop pass all six characters of the escape.
            I += 5;
        } else {
            Result += C; // not an escape: the backslash stands for itself
        }
    }
    return Result;
}

void TIniContent::Clear() {
    FPreamble.clear();
    FSections.clear();
}

// Replaces the whole content. Lines ahead of the first header go to the preamble, where FindKey
// does not look, so a key there stays in the file but cannot be read.
void TIniContent::Parse(const QString& Text) {
    Clear();
    TStringList Lines;
    Lines.SetText(Text);
    TSection* Current = nullptr;
    for (int I = 0; I < Lines.Count(); ++I) {
        const QString Line = Lines.Get(I);
        const QString Trimmed = Line.trimmed();
        if (Trimmed.size() >= 2 && Trimmed.startsWith(u'[') && Trimmed.endsWith(u']')) {
            const QString Name = Trimmed.mid(1, Trimmed.size() - 2).trimmed();
            // A section that appears twice is one section: its later lines join the first.
            Current = FindSection(Name);
            // Adding a section may move the others in memory, so Current is taken afresh after
            // push_back.
            if (Current == nullptr) {
                FSections.push_back(TSection{Name, {}});
                Current = &FSections.back();
            } else {
                // Blank lines that ended its first part go; Lines() writes the separator anew.
                while (!Current->Entries.empty() && IniIsBlankEntry(Current->Entries.back()))
                    Current->Entries.pop_back();
            }
            continue;
        }
        if (Current == nullptr) {
            FPreamble.push_back(Line);
            continue;
        }
        TEntry Entry;
        const qsizetype Eq = Trimmed.indexOf(u'=');
        // "=5" and "note" fail this test and stay raw lines. The first "=" splits the line, so
        // "a=b=c" has the key "a" and the value "b=c".
        if (!Trimmed.startsWith(u';') && Eq > 0 && !Trimmed.left(Eq).trimmed().isEmpty()) {
            Entry.Key = Trimmed.left(Eq).trimmed();
            Entry.Value = DecodeValue(Trimmed.mid(Eq + 1).trimmed());
        } else {
            // The untrimmed line is stored, so a comment keeps its indentation. Key lines are
            // rebuilt from key and value and lose blanks around the "=".
            Entry.Line = Line;
        }
        Current->Entries.push_back(Entry);
    }
}

// Values are held decoded in memory and encoded here, which is why callers of SetValue pass plain
// text.
QStringList TIniContent::Lines() const {
    QStringList Result;
    for (const QString& Line : FPreamble) Result.append(Line);
    for (size_t S = 0; S < FSections.size(); ++S) {
        const TSection& Section = FSections[S];
        // Sections are kept apart by a blank line.
        if (!Result.isEmpty() && !Result.back().trimmed().isEmpty()) Result.append(QString());
        Result.append(u'[' + Section.Name + u']');
        for (const TEntry& Entry : Section.Entries)
            Result.append(Entry.IsKey() ? Entry.Key + u'=' + EncodeValue(Entry.Value) : Entry.Line);
    }
    return Result;
}

QString TIniContent::Format() const {
    QString Result;
    // The last line gets its line break too; empty content gives empty text.
    for (const QString& Line : Lines()) {
        Result += Line;
        Result += u'\n';
    }
    return Result;
}

// The result points into FSections and is valid until a section is added or removed.
TIniContent::TSection* TIniContent::FindSection(const QString& Name) {
    for (TSection& Section : FSections)
        if (IniSameName(Section.Name, Name)) return &Section;
    return nullptr;
}

const TIniContent::TSection* TIniContent::FindSection(const QString& Name) const {
    // The cast lets both versions share one search, which changes nothing, and the result is const
    // again.
    return const_cast<TIniContent*>(this)->FindSection(Name);
}

// The first match wins. SetValue changes that same entry, so with duplicate keys a read sees what
// was written last.
const TIniContent::TEntry* TIniContent::FindKey(const QString& Section, const QString& Key) const {
    const TSection* Found = FindSection(Section);
    if (Found == nullptr) return nullptr;
    for (const TEntry& Entry : Found->Entries)
        if (Entry.IsKey() && IniSameName(Entry.Key, Key)) return &Entry;
    return nullptr;
}

// Creates the section if it is missing. An existing key keeps its place and its spelling; just the
// value changes.
void TIniContent::SetValue(const QString& Section, const QString& Key, const QString& Value) {
    TSection* Found = FindSection(Section);
    if (Found == nullptr) {
        FSections.push_back(TSection{Section, {}});
        Found = &FSections.back();
    }
    for (TEntry& Entry : Found->Entries) {
        if (Entry.IsKey() && IniSameName(Entry.Key, Key)) {
            Entry.Value = Value;
            return;
        }
    }
    // A new key goes after the section's last line that is not blank, so that blank lines keep
    // separating the sections.
    auto Pos = Found->Entries.end();
    while (Pos != Found->Entries.begin() && IniIsBlankEntry(*(Pos - 1))) --Pos;
    // In a section with "a=1", a comment and two blank lines, the new key goes in at index 2,
    // right after the comment.
    Found->Entries.insert(Pos, TEntry{Key, Value, QString()});
}

bool TIniContent::EraseSection(const QString& Name) {
    const auto Before = FSections.size();
    std::erase_if(FSections, [&](const TSection& Section) { return IniSameName(Section.Name, Name); });
    // Tells the caller whether anything was removed, so that an unchanged file need not be
    // written.
    return FSections.size() != Before;
}

bool TIniContent::DeleteKey(const QString& Section, const QString& Key) {
    TSection* Found = FindSection(Section);
    if (Found == nullptr) return false;
    // Every line of that key goes: a later duplicate must not come back in its place.
    return std::erase_if(Found->Entries, [&](const TEntry& Entry) {
               return Entry.IsKey() && IniSameName(Entry.Key, Key);
           }) > 0;
}

// --------------------------------------------------------------------------------------- TCustomIniFile

QString TCustomIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) {
    // Default is for a missing key; a key with nothing after "=" gives an empty text. The typed
    // reads pass an empty default and apply their own when the text does not parse.
    BeforeAccess();
    const TIniContent::TEntry* Entry = FContent.FindKey(Section, Ident);
    return Entry != nullptr ? Entry->Value : Default;
}

void TCustomIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    // Checked before the content is loaded or changed, so a refused name has no effect on the
    // file.
    IniCheckNames(Section, Ident);
    BeforeAccess();
    FContent.SetValue(Section, Ident, Value);
    AfterChange();
}

int TCustomIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) {
    int Value = 0;
    return TryStrToInt(ReadString(Section, Ident, QString()).trimmed(), Value) ? Value : Default;
}

void TCustomIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    WriteString(Section, Ident, QString::number(Value));
}

bool TCustomIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) {
    const QString Text = ReadString(Section, Ident, QString()).trimmed();
    int Number = 0;
    // Numbers are tried first, so "0" is false and "2" or "-1" is true. The words count in any
    // letter case, and other text gives Default.
    if (TryStrToInt(Text, Number)) return Number != 0;
    if (Text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (Text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return Default;
}

void TCustomIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString& Section, const QString& Name, double Default) {
    const QString Text = ReadString(Section, Name, QString()).trimmed();
    if (Text.isEmpty()) return Default;
    return ReadBackFloat(Text, Default);
}

void TCustomIniFile::WriteFloat(const QString& Section, const QString& Name, double Value) {
    // As before where fifteen digits give the value back; else the shortest text that does (a zoom of
    // 1.5444444444444445 read back as 1.54444444444444 would be another zoom). ReadFloat takes either.
    QString Text = FloatToStr(Value);
    // NaN would never equal what is read back, so NaN and the infinities keep the text of
    // FloatToStr.
    if (std::isfinite(Value) && ReadBackFloat(Text) != Value) {
        Text = QString::number(Value, 'g', QLocale::FloatingPointShortest);
        // "1e+20" becomes "1E20" and "1.5e-10" becomes "1.5E-10". The "e+" goes first, or its plus
        // sign would remain.
        Text.replace(QLatin1String("e+"), QLatin1String("E")).replace(u'e', u'E');
        Text.replace(u'.', FormatSettings.DecimalSeparator);
    }
    WriteString(Section, Name, Text);
}

TDateTime TCustomIniFile::ReadDate(const QString& Section, const QString& Name, TDateTime Default) {
    TDateTime Value = 0;
    // No exception for bad text: a missing key and a text that TryStrToDate refuses both give
    // Default. ReadDateTime and ReadTime work the same way with their own parsers.
    return TryStrToDate(ReadString(Section, Name, QString()).trimmed(), Value) ? Value : Default;
}

void TCustomIniFile::WriteDate(const QString& Section, const QString& Name, TDateTime Value) {
    WriteString(Section, Name, DateToStr(Value));
}

TDateTime TCustomIniFile::ReadDateTime(const QString& Section, const QString& Name, TDateTime Default) {
    TDateTime Value = 0;
    return TryStrToDateTime(ReadString(Section, Name, QString()).trimmed(), Value) ? Value : Default;
}

void TCustomIniFile::WriteDateTime(const QString& Section, const QString& Name, TDateTime Value) {
    WriteString(Section, Name, DateTimeToStr(Value));
}

TDateTime TCustomIniFile::ReadTime(const QString& Section, const QString& Name, TDateTime Default) {
    TDateTime Value = 0;
    return TryStrToTime(ReadString(Section, Name, QString()).trimmed(), Value) ? Value : Default;
}

void TCustomIniFile::WriteTime(const QString& Section, const QString& Name, TDateTime Value) {
    WriteString(Section, Name, TimeToStr(Value));
}

// Decodes hex text into the stream at its current position and returns the number of bytes. A
// missing or empty value gives 0 and leaves the stream alone; an odd length or a character that is
// no hex digit raises EConvertError.
int TCustomIniFile::ReadBinaryStream(const QString& Section, const QString& Name, TStream* Value) {
    if (Value == nullptr) throw EStreamError(QStringLiteral("No stream to read the value into"));
    const QString Text = ReadString(Section, Name, QString()).trimmed();
    if (Text.isEmpty()) return 0;
    if (Text.size() % 2 != 0)
        throw EConvertError(
            QStringLiteral("Invalid binary value of \"%1\" in section \"%2\"").arg(Name, Section));
    QByteArray Bytes(Text.size() / 2, '\0');
    for (qsizetype I = 0; I < Bytes.size(); ++I) {
        // Two digits make a byte: "0AFF" gives 0 * 16 + 10 = 10 and 15 * 16 + 15 = 255.
        const int Hi = IniHexDigit(Text[2 * I]);
        const int Lo = IniHexDigit(Text[2 * I + 1]);
        if (Hi < 0 || Lo < 0)
            throw EConvertError(
                QStringLiteral("Invalid binary value of \"%1\" in section \"%2\"").arg(Name, Section));
        Bytes[I] = static_cast<char>(Hi * 16 + Lo);
    }
    // The stream is written after all digits have been checked, so bad text leaves it untouched.
    // Going back to Start lets the caller read the bytes straight away.
    const qint64 Start = Value->Position();
    Value->WriteBuffer(Bytes);
    Value->SetPosition(Start);
    return static_cast<int>(Bytes.size());
}

void TCustomIniFile::WriteBinaryStream(const QString& Section, const QString& Name, TStream* Value) {
    if (Value == nullptr) throw EStreamError(QStringLiteral("No stream to write the value from"));
    // The bytes 10 and 255 become "0AFF", the form ReadBinaryStream expects.
    WriteString(Section, Name, QString::fromLatin1(Value->ReadRemaining().toHex().toUpper()));
}

// A section holding nothing but comments or blank lines counts as absent here, although
// ReadSections lists it.
bool TCustomIniFile::SectionExists(const QString& Section) {
    BeforeAccess();
    const TIniContent::TSection* Found = FContent.FindSection(Section);
    if (Found == nullptr) return false;
    for (const TIniContent::TEntry& Entry : Found->Entries)
        if (Entry.IsKey()) return true;
    return false;
}

bool TCustomIniFile::ValueExists(const QString& Section, const QString& Ident) {
    BeforeAccess();
    return FContent.FindKey(Section, Ident) != nullptr;
}

void TCustomIniFile::ReadSection(const QString& Section, TStrings* Strings) {
    if (Strings == nullptr) return;
    // Runs before BeginUpdate, so if loading the file fails, the list keeps its items and no
    // update is left open.
    BeforeAccess();
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        if (const TIniContent::TSection* Found = FContent.FindSection(Section))
            for (const TIniContent::TEntry& Entry : Found->Entries)
                if (Entry.IsKey()) Strings->Add(Entry.Key);
    } catch (...) {
        // EndUpdate has to match BeginUpdate on the failing path as well, or the list would stay
        // in its updating state.
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

void TCustomIniFile::ReadSections(TStrings* Strings) {
    if (Strings == nullptr) return;
    BeforeAccess();
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        for (const TIniContent::TSection& Section : FContent.Sections()) Strings->Add(Section.Name);
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

// Fills the list with "key=value" items. The values are decoded, so one item may contain a line
// break, and it may differ from the line in the file.
void TCustomIniFile::ReadSectionValues(const QString& Section, TStrings* Strings) {
    if (Strings == nullptr) return;
    BeforeAccess();
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        if (const TIniContent::TSection* Found = FContent.FindSection(Section))
            for (const TIniContent::TEntry& Entry : Found->Entries)
                if (Entry.IsKey()) Strings->Add(Entry.Key + u'=' + Entry.Value);
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

void TCustomIniFile::EraseSection(const QString& Section) {
    BeforeAccess();
    // AfterChange runs only if something was removed, which spares TIniFile a needless rewrite of
    // the file.
    if (FContent.EraseSection(Section)) AfterChange();
}

void TCustomIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    BeforeAccess();
    if (FContent.DeleteKey(Section, Ident)) AfterChange();
}

// ------------------------------------------------------------------------------------------ TMemIniFile

TMemIniFile::TMemIniFile(const QString& FileName) : TCustomIniFile(FileName) {
    LoadValues();
}

TMemIniFile::~TMemIniFile() {
    // An exception leaving a destructor would end the program, so a failed save is logged instead.
    if (!FAutoSave || !FModified) return;
    try {
        UpdateFile();
    } catch (const Exception& E) {
        qCritical("%s", qUtf8Printable(E.Message()));
    }
}

// A missing file is no error and gives empty content. Unsaved changes are dropped. The flag is
// reset before reading, so if reading fails, the emptied content is not marked for saving.
void TMemIniFile::LoadValues() {
    FContent.Clear();
    FModified = false;
    if (FFileName.isEmpty() || !QFileInfo::exists(FFileName)) return;
    FContent.Parse(TStrings::DecodeText(ReadFileBytes(FFileName)));
}

// Without a file name this does nothing, and the changes stay marked as unsaved.
void TMemIniFile::UpdateFile() {
    if (FFileName.isEmpty()) return;
    WriteFileAtomically(FFileName, FContent.Format().toUtf8());
    // Cleared after the write, so a failed save leaves the changes marked and can be tried again.
    FModified = false;
}

void TMemIniFile::Clear() {
    FContent.Clear();
    FModified = true;
}

// Adds the lines to what the list already holds, unlike ReadSection, which clears it first.
void TMemIniFile::GetStrings(TStrings* List) {
    if (List == nullptr) return;
    List->AddStrings(FContent.Lines());
}

// Replaces the content in memory; a null list empties it. The file changes at the next UpdateFile.
void TMemIniFile::SetStrings(TStrings* List) {
    FContent.Parse(List != nullptr ? List->Text() : QString());
    FModified = true;
}

// With Reload the content comes from the new file and unsaved changes are lost. Without it the
// present content stays, and UpdateFile writes it under the new name.
void TMemIniFile::Rename(const QString& FileName, bool Reload) {
    FFileName = FileName;
    if (Reload) LoadValues();
}

// --------------------------------------------------------------------------------------------- TIniFile

void TIniFile::BeforeAccess() {
    // Starts from the file at every access, so edits made by other programs are seen, and a write
    // keeps them apart from the key it sets. Each read therefore costs a full parse; TMemIniFile
    // suits many reads in a row.
    FContent.Clear();
    if (FFileName.isEmpty() || !QFileInfo::exists(FFileName)) return;
    FContent.Parse(TStrings::DecodeText(ReadFileBytes(FFileName)));
}

void TIniFile::AfterChange() {
    // Without a name, reads give their defaults but a change raises, since there is nowhere to
    // store it. The change left in memory goes at the next BeforeAccess.
    if (FFileName.isEmpty()) throw EIniFileException(QStringLiteral("The ini file has no name"));
    WriteFileAtomically(FFileName, FContent.Format().toUtf8());
}

} // namespace vekora
