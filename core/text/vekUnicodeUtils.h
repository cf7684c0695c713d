#pragma once
// TvekWideStrings: the library's list of UTF-16 strings, each with an optional object (not owned).

#include "rtl/Object.h"
#include "rtl/Streams.h"
#include <QtCore/QList>
#include <QtCore/QString>

namespace vekora {

class TReader;
class TWriter;

class TvekWideStrings : public TPersistent {
    VEK_CLASS(TvekWideStrings, TPersistent)
public:
    struct TWString {
        QString WString;
        TObject* Obj = nullptr;
    };

    TvekWideStrings() = default;
    ~TvekWideStrings() override;

    // A wide-string list or a TStrings: its strings and objects replace this list's.
    void Assign(TPersistent* Source) override;

    int GetCount() const { return static_cast<int>(FList.size()); }
    int Count() const { return GetCount(); }
    // An empty string outside the list; never fails.
    QString Get(int Index) const;
    QString operator[](int Index) const { return Get(Index); }
    // Nil outside the list.
    TObject* GetObject(int Index) const;
    // Ignored outside the list.
    void PutObject(int Index, TObject* Obj);
    // Same as Insert: replaces the string at an existing index, appends at Count.
    void Put(int Index, const QString& S) { Insert(Index, S); }

    int Add(const QString& S);
    int AddObject(const QString& S, TObject* Obj);
    // Appends Source's strings and objects; this list's own items stay.
    void AddStrings(const TvekWideStrings* Source);
    // Frees the items, never their objects.
    void Clear();
    // Raises EListError outside the list.
    void Delete(int Index);
    // First exact (case-sensitive) match, or -1.
    int IndexOf(const QString& S) const;
    int IndexOfObject(const TObject* Obj) const;
    // Below Count the string at Index is replaced (its object stays, nothing moves); at Count S is
    // appended; anything else raises Exception "Wide String Out of Bounds".
    void Insert(int Index, const QString& S);
    void InsertObject(int Index, const QString& S, TObject* Obj);
    // Swaps two items; raises EListError outside the list.
    void Exchange(int Index1, int Index2);
    // Takes the item at CurIndex out and puts it at NewIndex; raises EListError outside the list.
    void Move(int CurIndex, int NewIndex);

    // Every string followed by CR LF, the last one too.
    QString GetTextStr() const;
    // Splits at CR LF, CR, LF and U+2028; a U+0000 ends the text; no empty last line.
    void SetTextStr(const QString& Value);
    QString Text() const { return GetTextStr(); }
    void SetText(const QString& Value) { SetTextStr(Value); }
    // The items as they are, for Restore: a shared copy, not a deep one.
    QList<TWString> Items() const { return FList; }
    // Back to Items, as SetTextStr(GetTextStr()) of them would leave the list.
    void Restore(const QList<TWString>& Items) { Restore(Items, IsPlain(Items)); }
    // Plain is what IsPlain(Items) says, for a caller that asked before.
    void Restore(const QList<TWString>& Items, bool Plain);
    // Lines without objects, breaks or NULs: their text gives them back as they are.
    static bool IsPlain(const QList<TWString>& Items);
    // The list becomes the one line S (which holds no break), in the list's own storage when it has one.
    void SetOneLine(const QString& S);
    // The same strings in the same order as Items, objects aside.
    bool SameLines(const QList<TWString>& Items) const;

    // UTF-16 LE after the mark FF FE, else 8-bit text (UTF-8 when the bytes are valid UTF-8,
    // Latin-1 otherwise); reads from the stream's position to its end.
    void LoadFromStream(TStream* Stream);
    // UTF-16 LE without mark detection.
    void LoadFromWStream(TStream* Stream);
    void LoadFromFile(const QString& FileName);
    // The text as UTF-16 LE code units, no mark, no terminator.
    void SaveToStream(TStream* Stream) const;
    // Written to a temporary file that replaces FileName only when complete.
    void SaveToFile(const QString& FileName) const;

protected:
    void AssignTo(TPersistent* Dest) override;
    // Written as "UTF8W" (a list of strings) when not empty; "Strings" and "UTF8" are read too.
    void DefineProperties(TFiler* Filer) override;

private:
    void ReadData(TReader* Reader);
    void ReadDataW(TReader* Reader);
    void ReadDataWOld(TReader* Reader);
    void WriteDataW(TWriter* Writer);
    void CheckIndex(int Index) const;
    QList<TWString> FList;
};

} // namespace vekora
