#pragma once
// String lists: the abstract TStrings (text, comma and delimited forms, Name=Value lines, files) and
// TStringList (storage, sorting, duplicates, objects per line, change events).

#include "rtl/Object.h"
#include "rtl/SysUtils.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <vector>

namespace vekora {

class TStream;
class TStringList;

using TNotifyEvent = std::function<void(TObject* Sender)>;

VEK_DECLARE_EXCEPTION(EStringListError, EListError)

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Ordinal comparison after folding a-z to A-Z (nothing else): negative, 0 or positive.
int CompareTextAZ(QStringView S1, QStringView S2);

class TStrings : public TPersistent {
    VEK_CLASS(TStrings, TPersistent)
public:
    TStrings() = default;

    // Storage, supplied by descendants. Get and GetObject raise EListError
    // "List index out of bounds (<index>)" for a bad index.
    virtual QString Get(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int Index) const;
    virtual void Put(int Index, const QString& S);
    virtual void PutObject(int Index, TObject* AObject);
    virtual void Insert(int Index, const QString& S) = 0;
    virtual void InsertObject(int Index, const QString& S, TObject* AObject);
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;

    virtual int Add(const QString& S);
    virtual int AddObject(const QString& S, TObject* AObject);
    // Adds Name=Value.
    int AddPair(const QString& Name, const QString& Value) { return Add(Name + FNameValueSeparator + Value); }
    virtual void AddStrings(TStrings* Strings);
    void AddStrings(const QStringList& Strings);
    void Append(const QString& S) { Add(S); }
    virtual int IndexOf(const QString& S) const;
    virtual int IndexOfName(const QString& Name) const;
    int IndexOfObject(TObject* AObject) const;
    virtual void Exchange(int Index1, int Index2);
    virtual void Move(int CurIndex, int NewIndex);
    bool Equals(TStrings* Strings) const;
    QStringList ToStringList() const;

    // Copies the lines, objects and text settings of another TStrings.
    void Assign(TPersistent* Source) override;

    // Changes made between BeginUpdate and the matching EndUpdate are reported once, at the end.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Properties.
    int Count() const { return GetCount(); }
    QString Strings(int Index) const { return Get(Index); }
    void SetStrings(int Index, const QString& S) { Put(Index, S); }
    QString operator[](int Index) const { return Get(Index); }
    TObject* Objects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }

    // Every line followed by LineBreak ("\n" by default). Reading accepts LF, CR LF and CR.
    QString Text() const { return GetTextStr(); }
    void SetText(const QString& Value) { SetTextStr(Value); }
    // Lines joined by Delimiter; a line holding a blank, a control character, the quote or the
    // delimiter is quoted (blanks do not count with StrictDelimiter).
    QString DelimitedText() const;
    // Splits at Delimiter; quoted parts may hold anything (a doubled quote stands for one). Unless
    // StrictDelimiter, blanks and control characters also split and surround parts.
    void SetDelimitedText(const QString& Value);
    // DelimitedText with "," and '"', never strict.
    QString CommaText() const;
    void SetCommaText(const QString& Value);

    // The text before the first separator of a line (empty when it has none).
    QString Names(int Index) const;
    // The text after Name= of the first line named Name (compared as the list compares), or empty.
    QString Values(const QString& Name) const;
    // Replaces the value of the line named Name, adds one, or deletes it when Value is empty.
    void SetValues(const QString& Name, const QString& Value);
    // The text after the first separator of line Index (empty when it has none).
    QString ValueFromIndex(int Index) const;
    void SetValueFromIndex(int Index, const QString& Value);

    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar Value) { FDelimiter = Value; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar Value) { FQuoteChar = Value; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar Value) { FNameValueSeparator = Value; }
    QString LineBreak() const { return FLineBreak; }
    void SetLineBreak(const QString& Value) { FLineBreak = Value; }

    // Text files are UTF-8. Reading skips a UTF-8 byte-order mark and also reads UTF-16 text that
    // starts with its mark; bytes that are not UTF-8 are taken as Latin-1. Writing has no mark.
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream) const;
    void LoadFromFile(const QString& FileName);
    // Written to a temporary file that replaces FileName only when complete.
    void SaveToFile(const QString& FileName) const;

    // The text of a file's bytes, read by the rules of LoadFromStream.
    static QString DecodeText(const QByteArray& Bytes);

    // The comparison of lines for IndexOf, IndexOfName and Values (A-Z folded by default).
    virtual int CompareStrings(const QString& S1, const QString& S2) const;

protected:
    virtual QString GetTextStr() const;
    virtual void SetTextStr(const QString& Value);
    // Called by BeginUpdate (true) and the last EndUpdate (false).
    virtual void SetUpdateState(bool Updating);
    [[noreturn]] static void Error(const QString& Message, qint64 Data);

private:
    QString DelimitedTextWith(QChar Delimiter, QChar Quote, bool Strict) const;
    void SetDelimitedTextWith(const QString& Value, QChar Delimiter, QChar Quote, bool Strict);

    int FUpdateCount = 0;
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
    QChar FNameValueSeparator = u'=';
    bool FStrictDelimiter = false;
    QString FLineBreak = QStringLiteral("\n");
};

// Negative when line Index1 sorts before line Index2, 0 when equal, positive after.
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStringList : public TStrings {
    VEK_CLASS(TStringList, TStrings)
public:
    TStringList() { NewStamp(); }
    // With OwnsObjects the list deletes the objects of the lines it deletes.
    explicit TStringList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) { NewStamp(); }
    // Keeps an owner pointer from converting to OwnsObjects (creation by class reference passes one).
    TStringList(TComponent*) = delete;
    ~TStringList() override;

    QString Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(FList.size()); }
    TObject* GetObject(int Index) const override;
    // Put and Insert raise EStringListError "Operation not allowed on sorted list" on a sorted list.
    void Put(int Index, const QString& S) override;
    void PutObject(int Index, TObject* AObject) override;
    void Insert(int Index, const QString& S) override;
    void InsertObject(int Index, const QString& S, TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override;
    // On a sorted list: placed in order; an equal line is ignored (its index returned), added, or
    // rejected with EStringListError "String list does not allow duplicates" by Duplicates.
    int Add(const QString& S) override;
    int AddObject(const QString& S, TObject* AObject) override;
    int IndexOf(const QString& S) const override;
    // Exchange and Move raise EStringListError on a sorted list (they would break its order).
    void Exchange(int Index1, int Index2) override;
    void Move(int CurIndex, int NewIndex) override;
    void Assign(TPersistent* Source) override;

    // On a sorted list a binary search: true when S is found (Index = its first occurrence), else
    // Index = where S would be inserted. On an unsorted list a plain search (Index = Count when absent).
    virtual bool Find(const QString& S, int& Index) const;
    virtual void Sort();
    // Stable; the list must not be changed by Compare.
    virtual void CustomSort(const TStringListSortCompare& Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) {
        FDuplicates = Value;
        NewStamp();
    }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
    int Capacity() const { return static_cast<int>(FList.capacity()); }
    void SetCapacity(int NewCapacity);

    // Ordinal when CaseSensitive, else folding A-Z only.
    int CompareStrings(const QString& S1, const QString& S2) const override;

    // A stamp no other state of any list carries: it moves with every change of the lines, their
    // objects or the rules Find compares by, so a caller may keep what it found until it moves.
    quint64 ChangeStamp() const { return FChangeStamp; }

    // Fired before and after every change (once around a BeginUpdate/EndUpdate block).
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool Updating) override;

private:
    struct TStringItem {
        QString FString;
        TObject* FObject = nullptr;
    };
    void CheckIndex(int Index) const;
    void InsertItem(int Index, const QString& S, TObject* AObject);
    void CheckUnsorted() const;
    void NewStamp();

    std::vector<TStringItem> FList;
    quint64 FChangeStamp = 0;
    TDuplicates FDuplicates = dupIgnore;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
};

} // namespace vekora
