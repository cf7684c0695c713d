#pragma once
// Ini files: sections of Name=Value lines. TMemIniFile keeps the file in memory until UpdateFile;
// TIniFile reads the file for every call and writes every change through to disk.
//
// File format: UTF-8 text (a byte-order mark is accepted), "[Section]" lines, "Name=Value" lines,
// lines starting with ";" are comments. Section and key names match without regard to case; blanks
// around names and values are not part of them. Comments, blank lines and other lines are kept when
// the file is rewritten.
//
// Values that would not read back as written are stored in double quotes with backslash escapes:
// values starting with a double quote, with blanks at either end, or holding control characters
// (line breaks among them). Inside the quotes \\ is a backslash, \" a quote, \n, \r and \t line feed,
// carriage return and tab, and \uXXXX any other character by its UTF-16 code. Conversely, a value
// written in the file between double quotes is read without them, escapes decoded.
//
// Writing a file goes to a temporary file in the same folder that then replaces the old one, so a
// failed write leaves the old file whole and raises the error.

#include "rtl/DateUtils.h"
#include "rtl/Object.h"
#include "rtl/SysUtils.h"
#include <QtCore/QString>
#include <vector>

namespace vekora {

class TStrings;
class TStream;

VEK_DECLARE_EXCEPTION(EIniFileException, Exception)

// The parsed content of an ini file.
class TIniContent {
public:
    struct TEntry {
        QString Key; // empty for a line that is not a key (comment, blank, other text)
        QString Value;
        QString Line; // the line itself, for lines that are not keys
        bool IsKey() const { return !Key.isEmpty(); }
    };
    struct TSection {
        QString Name;
        std::vector<TEntry> Entries;
    };

    void Parse(const QString& Text);
    // The file text, one line break after every line.
    QString Format() const;
    QStringList Lines() const;
    void Clear();

    TSection* FindSection(const QString& Name);
    const TSection* FindSection(const QString& Name) const;
    const TEntry* FindKey(const QString& Section, const QString& Key) const;
    void SetValue(const QString& Section, const QString& Key, const QString& Value);
    bool EraseSection(const QString& Name);
    bool DeleteKey(const QString& Section, const QString& Key);
    const std::vector<TSection>& Sections() const { return FSections; }

    static QString EncodeValue(const QString& Value);
    static QString DecodeValue(const QString& Text);

private:
    std::vector<QString> FPreamble; // lines before the first section
    std::vector<TSection> FSections;
};

class TCustomIniFile : public TObject {
    VEK_CLASS(TCustomIniFile, TObject)
public:
    explicit TCustomIniFile(const QString& FileName) : FFileName(FileName) {}

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default);
    // Section and key names must survive a round trip through the file: a key may not be empty, hold
    // "=" or a line break, start with ";" or "[", or have blanks at either end; a section name may not
    // hold a line break or have blanks at either end. Others raise EIniFileException.
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    // Decimal, "$"/"0x" hexadecimal; Default for anything else.
    int ReadInteger(const QString& Section, const QString& Ident, int Default);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    // Written 1/0; reads integers (non-zero is true) and True/False; Default for anything else.
    bool ReadBool(const QString& Section, const QString& Ident, bool Default);
    void WriteBool(const QString& Section, const QString& Ident, bool Value);
    // Written with the FormatSettings decimal separator; "." and "," are both read. Default for bad text.
    double ReadFloat(const QString& Section, const QString& Name, double Default);
    void WriteFloat(const QString& Section, const QString& Name, double Value);
    // Written and read with the FormatSettings date and time forms; Default for bad text.
    TDateTime ReadDate(const QString& Section, const QString& Name, TDateTime Default);
    void WriteDate(const QString& Section, const QString& Name, TDateTime Value);
    TDateTime ReadDateTime(const QString& Section, const QString& Name, TDateTime Default);
    void WriteDateTime(const QString& Section, const QString& Name, TDateTime Value);
    TDateTime ReadTime(const QString& Section, const QString& Name, TDateTime Default);
    void WriteTime(const QString& Section, const QString& Name, TDateTime Value);
    // Writes the stored bytes at Value's position and puts the position back to where they start;
    // returns their number (0 when the key is absent). Text that is not hex raises EConvertError.
    int ReadBinaryStream(const QString& Section, const QString& Name, TStream* Value);
    // Stores the bytes from Value's position to its end as upper-case hex.
    void WriteBinaryStream(const QString& Section, const QString& Name, TStream* Value);

    // True when the section has at least one key.
    bool SectionExists(const QString& Section);
    bool ValueExists(const QString& Section, const QString& Ident);
    // Each clears Strings first: key names; section names; Name=Value lines.
    void ReadSection(const QString& Section, TStrings* Strings);
    void ReadSections(TStrings* Strings);
    void ReadSectionValues(const QString& Section, TStrings* Strings);
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Ident);
    virtual void UpdateFile() = 0;

protected:
    // Brackets every access: BeforeAccess makes FContent current, AfterChange follows a change.
    virtual void BeforeAccess() {}
    virtual void AfterChange() = 0;

    QString FFileName;
    TIniContent FContent;
};

// The whole file in memory; changes reach the disk with UpdateFile (or, with AutoSave, when the object
// is destroyed).
class TMemIniFile : public TCustomIniFile {
    VEK_CLASS(TMemIniFile, TCustomIniFile)
public:
    // Reads FileName when it exists (a missing file is an empty ini; one that cannot be read raises).
    explicit TMemIniFile(const QString& FileName);
    ~TMemIniFile() override;

    // Writes the content when it was changed since it was read or written (nothing without a name).
    void UpdateFile() override;
    void Clear();
    // Appends the lines of the file text to List.
    void GetStrings(TStrings* List);
    // Replaces the content by the ini text of List.
    void SetStrings(TStrings* List);
    // Uses another file name; with Reload the content is read from it (empty when it does not exist).
    void Rename(const QString& FileName, bool Reload);

    bool Modified() const { return FModified; }
    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool Value) { FAutoSave = Value; }

protected:
    void AfterChange() override { FModified = true; }

private:
    void LoadValues();
    bool FModified = false;
    bool FAutoSave = false;
};

// Every call reads the file again and every change is written at once, so that several objects (and
// programs) working on the same file do not undo each other's changes.
class TIniFile : public TCustomIniFile {
    VEK_CLASS(TIniFile, TCustomIniFile)
public:
    explicit TIniFile(const QString& FileName) : TCustomIniFile(FileName) {}

    // Everything is on disk already.
    void UpdateFile() override {}

protected:
    void BeforeAccess() override;
    void AfterChange() override;
};

} // namespace vekora
