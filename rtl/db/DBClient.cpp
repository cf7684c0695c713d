/*
 * Holds a table in memory, filled from an XML data packet, and shows it through a sort order and
 * an optional master key. PacketReader turns the packet into field definitions and a column store;
 * InstallPacket closes the dataset, swaps the store in and reopens. Opening sorts the row numbers
 * into FSorted, and BuildView then picks from them the rows that match the master's current key.
 * Positions seen by the dataset are indexes into that view, while the store and the bookmarks use
 * row numbers. Whatever changes the rows, the index or the key must therefore rebuild the view
 * before Resync. Saving goes the other way, from the store in row order back to XML.
 */
#include "rtl/db/DBClient.h"
#include "rtl/Conversions.h"
#include "rtl/DateUtils.h"
#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QStringDecoder>
#include <QtCore/QVarLengthArray>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace vekora {

// Records live in columns, one per field definition, each in the compact form its type allows: numbers,
// dates and Booleans as plain values with a null flag, blobs as byte arrays, any other type as variants.
// A text column first keeps each distinct text once and a code a row (names, cities and kinds repeat
// down a table); once most of its texts differ it packs them one after another in one buffer instead,
// a byte a character while every text is Latin-1 (numbers, codes and most Western names are).
// A million-row packet then costs tens of megabytes rather than a variant object per cell. Rows are only
// ever appended.
struct TClientDataSet::TStore {
    // The order matters: SetValue indexes its table of expected variant kinds with these values,
    // so a kind added or moved here needs the same change there.
    enum TColumnKind : quint8 { ckInt, ckInt64, ckDouble, ckDate, ckBool, ckText, ckVariant, ckBlob };
    // No real code can equal this, as a column is packed once it has more than kMostWords words,
    // about four million.
    static constexpr quint32 kNullCode = 0xFFFFFFFFu;
    struct TColumn {
        TColumnKind Kind = ckVariant;
        bool Packed = false;           // ckText: texts in Narrow or Chars rather than in Words
        bool Wide = false;             // packed ckText: texts in Chars rather than in Narrow
        std::vector<quint8> Null;      // the typed scalar kinds and packed texts: 1 where the cell is null
        std::vector<qint32> Ints;      // ckInt
        std::vector<qint64> Numbers;   // ckInt64, ckBool
        std::vector<double> Doubles;   // ckDouble, ckDate
        std::vector<quint32> Codes;    // ckText with words: the row's index in Words, kNullCode for null
        std::vector<QString> Words;    // ckText with words: each distinct text once
        std::vector<quint32> Slots;    // ckText with words: hash table of Words indexes + 1 (0 free)
        std::vector<char> Narrow;      // packed Latin-1 ckText: every row's text, one after another
        std::vector<char16_t> Chars;   // packed wide ckText: every row's text, one after another
        std::vector<quint32> Ends;     // packed ckText: where each row's text ends in Narrow or Chars
        std::vector<Variant> Values;   // ckVariant
        std::vector<QByteArray> Blobs; // ckBlob
    };

    // A copy of the definitions the columns were laid out from; the index of a definition is also
    // the index into IsBlob and Columns.
    TFieldDefs Defs;
    std::vector<char> IsBlob;
    std::vector<TColumn> Columns;
    int RowCount = 0;

    // The kinds here must agree with what StoredForm and ReadValue produce. BCD is not listed, so
    // it falls to ckVariant and its cells stay Currency variants, exact to four decimals.
    static TColumnKind KindOf(TFieldType Type, bool Blob) {
        if (Blob) return ckBlob;
        switch (Type) {
        case ftSmallint:
        case ftShortint:
        case ftByte:
        case ftInteger:
        case ftWord:
        case ftAutoInc: return ckInt;
        case ftLargeint:
        case ftLongWord: return ckInt64;
        case ftFloat:
        case ftCurrency:
        case ftFMTBcd: return ckDouble;
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
        case ftOraTimeStamp: return ckDate;
        case ftBoolean: return ckBool;
        case ftString:
        case ftFixedChar:
        case ftGuid:
        case ftWideString:
        case ftFixedWideChar: return ckText;
        default: return ckVariant;
        }
    }

    // Starts the store afresh for these definitions and drops any rows. The cast is there because
    // Assign takes a pointer to non-const. A type without a default field class counts as no blob.
    void Layout(const TFieldDefs& FromDefs) {
        Defs.Assign(const_cast<TFieldDefs*>(&FromDefs));
        IsBlob.clear();
        Columns.clear();
        RowCount = 0;
        for (int I = 0; I < Defs.Count(); ++I) {
            const TClass FieldClass = DefaultFieldClass(Defs[I]->DataType());
            const bool Blob = FieldClass != nullptr && FieldClass->InheritsFrom(TBlobField::StaticClass());
            IsBlob.push_back(Blob ? 1 : 0);
            TColumn Column;
            Column.Kind = KindOf(Defs[I]->DataType(), Blob);
            Columns.push_back(std::move(Column));
        }
    }
    // Keeps each column's present kind, so one that has turned to variants stays so, but a packed
    // text column starts again with words.
    void Clear() {
        for (TColumn& C : Columns) {
            const TColumnKind Kind = C.Kind;
            C = TColumn();
            C.Kind = Kind;
        }
        RowCount = 0;
    }
    // Appends a row of nulls; returns its number.
    int AddRow() {
        // Every column must grow by one entry here, since the other methods index the vectors by
        // row without checking.
        for (TColumn& C : Columns) switch (C.Kind) {
            case ckInt:
                C.Null.push_back(1);
                C.Ints.push_back(0);
                break;
            case ckInt64:
            case ckBool:
                C.Null.push_back(1);
                C.Numbers.push_back(0);
                break;
            case ckDouble:
            case ckDate:
                C.Null.push_back(1);
                C.Doubles.push_back(0);
                break;
            case ckText:
                if (C.Packed) {
                    C.Null.push_back(1);
                    // The row ends where the row before it ended, so it has no length and the next
                    // text starts at the right place.
                    C.Ends.push_back(quint32(C.Wide ? C.Chars.size() : C.Narrow.size()));
                } else
                    C.Codes.push_back(kNullCode);
                break;
            case ckVariant: C.Values.push_back(Variant::Null()); break;
            case ckBlob: C.Blobs.emplace_back(); break;
            }
        return RowCount++;
    }

    // A blob cell is not reported as null here; an empty byte array stands for having no content.
    bool IsNullAt(int Row, int Def) const {
        const TColumn& C = Columns[size_t(Def)];
        if (C.Kind == ckVariant) {
            const Variant& V = C.Values[size_t(Row)];
            return V.IsNull() || V.IsEmpty();
        }
        if (C.Kind == ckText && !C.Packed) return C.Codes[size_t(Row)] == kNullCode;
        return C.Kind != ckBlob && C.Null[size_t(Row)] != 0;
    }
    // The text of a non-null cell of a text column, in the form it is kept.
    struct TText {
        // The views point into the column's own storage, so they hold only until that column is
        // next written to.
        QStringView Wide;
        QLatin1StringView Narrow;
        bool IsNarrow = false;
        QString ToString() const { return IsNarrow ? QString(Narrow) : Wide.toString(); }
        // As UTF-16, widened into Room when kept narrow.
        QStringView Widened(QVarLengthArray<char16_t, 128>& Room) const {
            if (!IsNarrow) return Wide;
            // The returned view points into Room, which must outlive it. Texts of up to 128 units
            // need no heap allocation.
            Room.resize(Narrow.size());
            // The step through quint8 matters where char is signed: the byte E9 would otherwise
            // widen to FFE9 instead of 00E9.
            std::transform(Narrow.begin(), Narrow.end(), Room.data(),
                           [](char C) { return char16_t(quint8(C)); });
            return QStringView(Room.data(), Room.size());
        }
    };
    // The cell must not be null: in a column with words, kNullCode would index far past the end of
    // Words.
    TText Text(int Row, int Def) const {
        const TColumn& C = Columns[size_t(Def)];
        TText T;
        if (!C.Packed) {
            T.Wide = C.Words[C.Codes[size_t(Row)]];
            return T;
        }
        // Each text starts where the one before it ends. With Ends 3, 3, 8 the row 1 is empty and
        // row 2 takes the five characters from 3 to 8.
        const quint32 Start = Row == 0 ? 0 : C.Ends[size_t(Row) - 1];
        const qsizetype Size = qsizetype(C.Ends[size_t(Row)] - Start);
        if (C.Wide)
            T.Wide = QStringView(C.Chars.data() + Start, Size);
        else {
            T.Narrow = QLatin1StringView(C.Narrow.data() + Start, Size);
            T.IsNarrow = true;
        }
        return T;
    }
    // Rebuilds the variant from the typed storage. A blob cell gives null here; its bytes are
    // reached through Blob.
    Variant Value(int Row, int Def) const {
        const TColumn& C = Columns[size_t(Def)];
        if (C.Kind == ckVariant) return C.Values[size_t(Row)];
        if (C.Kind == ckBlob || IsNullAt(Row, Def)) return Variant::Null();
        switch (C.Kind) {
        case ckInt: return Variant(int(C.Ints[size_t(Row)]));
        case ckInt64: return Variant((long long)C.Numbers[size_t(Row)]);
        case ckBool: return Variant(C.Numbers[size_t(Row)] != 0);
        case ckDouble: return Variant(C.Doubles[size_t(Row)]);
        case ckDate: return Variant::FromDate(C.Doubles[size_t(Row)]);
        default:
            // A shared word costs no copy.
            if (!C.Packed) return Variant(C.Words[C.Codes[size_t(Row)]]);
            return Variant(Text(Row, Def).ToString());
        }
    }
    // Sets a cell of the last row (the one being read or appended) to the text.
    void SetText(int Row, int Def, QStringView Value) {
        TColumn& C = Columns[size_t(Def)];
        // Only the last row can be written in place, as packed texts lie end to end. Any other
        // row, or a column of another kind, goes through SetValue, which may turn the column into
        // one of variants.
        if (C.Kind != ckText || Row != RowCount - 1) {
            SetValue(Row, Def, Variant(Value.toString()));
            return;
        }
        if (!C.Packed) {
            // The cell is stored first and the whole column repacked after, if at all. For example
            // 5,000 words in 12,000 rows pack, as 20,000 exceeds 12,000, while the same words in
            // 30,000 rows stay.
            C.Codes[size_t(Row)] = WordCode(C, Value);
            // Mostly distinct texts are smaller packed than as words and their table.
            if (C.Words.size() > kMostWords ||
                (C.Words.size() > kFewWords && C.Words.size() * 4 > size_t(RowCount)))
                PackColumn(C, Def);
            return;
        }
        // For the last row this is its own start, so cutting the buffer back to it below drops a
        // text set earlier for the same row.
        const quint32 Start = Row == 0 ? 0 : C.Ends[size_t(Row) - 1];
        if (qint64(Start) + Value.size() > qint64(0xFFFFFFFFu)) {
            // Past what the ends can count: the column keeps variants instead.
            MakeVariantColumn(C, Def);
            // C still refers to the same column, which now has one variant for each row, this one
            // included.
            C.Values[size_t(Row)] = Variant(Value.toString());
            return;
        }
        // Widening comes before the write, so that the whole column stays in a single form.
        if (!C.Wide && !IsLatin1(Value)) Widen(C);
        if (C.Wide) {
            C.Chars.resize(size_t(Start));
            C.Chars.insert(C.Chars.end(), Value.utf16(), Value.utf16() + Value.size());
        } else {
            C.Narrow.resize(size_t(Start) + size_t(Value.size()));
            std::transform(Value.begin(), Value.end(), C.Narrow.begin() + Start,
                           [](QChar Ch) { return char(Ch.unicode()); });
        }
        // An empty text gets an end equal to its start and a null flag of 0, which keeps it apart
        // from a null.
        C.Ends[size_t(Row)] = Start + quint32(Value.size());
        C.Null[size_t(Row)] = 0;
    }
    // Sets a cell to a value in its stored form (null, or the variant kind the field type keeps).
    void SetValue(int Row, int Def, const Variant& V) {
        TColumn& C = Columns[size_t(Def)];
        const bool Null = V.IsNull() || V.IsEmpty();
        // Indexed by TColumnKind; the last two entries belong to ckVariant and ckBlob, which the
        // test below leaves out.
        const VarKind Wanted[] = {VarKind::Int,  VarKind::Int64,  VarKind::Double, VarKind::Date,
                                  VarKind::Bool, VarKind::String, VarKind::Empty,  VarKind::Empty};
        // A null fits every typed column and does not convert it. A value of another kind does,
        // and so does writing a text cell that is not in the last row.
        if (C.Kind != ckVariant && C.Kind != ckBlob &&
            ((!Null && V.Kind() != Wanted[C.Kind]) || (C.Kind == ckText && Row != RowCount - 1)))
            MakeVariantColumn(C, Def);
        // The kind is read again here because the conversion above may just have changed it.
        switch (C.Kind) {
        case ckVariant: C.Values[size_t(Row)] = V; return;
        // Blob cells are written through the reference that Blob returns, so a value given here is
        // ignored.
        case ckBlob: return;
        case ckText:
            if (Null) {
                // Storing an empty text first gives the row a proper end and may pack the column;
                // the null mark then goes into whichever form the column has afterwards.
                SetText(Row, Def, QStringView());
                if (C.Kind != ckText) return;
                if (C.Packed)
                    C.Null[size_t(Row)] = 1;
                else
                    C.Codes[size_t(Row)] = kNullCode;
            } else
                SetText(Row, Def, V.RawString());
            return;
        case ckDouble:
        case ckDate: C.Doubles[size_t(Row)] = Null ? 0 : V.RawDouble(); break;
        case ckBool: C.Numbers[size_t(Row)] = !Null && V.RawBool() ? 1 : 0; break;
        case ckInt: C.Ints[size_t(Row)] = Null ? 0 : qint32(V.RawInt64()); break;
        default: C.Numbers[size_t(Row)] = Null ? 0 : V.RawInt64(); break;
        }
        // The value slot of a null holds 0, so this flag alone tells a null from a real zero.
        C.Null[size_t(Row)] = Null ? 1 : 0;
    }
    // A value of a kind the column does not keep: the column becomes one of variants.
    void MakeVariantColumn(TColumn& C, int Def) {
        // The new cells are collected before the column is reset, because Value still reads them
        // from the old form of the same column.
        std::vector<Variant> Values;
        Values.reserve(size_t(RowCount));
        for (int Row = 0; Row < RowCount; ++Row) Values.push_back(Value(Row, Def));
        // A default TColumn is of kind ckVariant, so resetting it also sets the new kind.
        C = TColumn();
        C.Values = std::move(Values);
    }
    // The column must be a blob column; in the others Blobs is empty and the index would be out of
    // range.
    QByteArray& Blob(int Row, int Def) { return Columns[size_t(Def)].Blobs[size_t(Row)]; }
    const QByteArray& Blob(int Row, int Def) const { return Columns[size_t(Def)].Blobs[size_t(Row)]; }

private:
    // A column keeps words while it has at most kFewWords of them, or while they are fewer than a
    // quarter of its rows and at most kMostWords.
    static constexpr size_t kFewWords = 4096;
    // Bounds the word table, and with it the codes, well below kNullCode.
    static constexpr size_t kMostWords = size_t(1) << 22;

    // The code of Value among the column's words, added when new.
    static quint32 WordCode(TColumn& C, QStringView Value) {
        // The table keeps at least two slots for each word, so the probing below is sure to meet a
        // free one and stop. Sizes start at 64 and double, staying powers of two as the masks
        // require: the 33rd word needs 66 slots and brings the table to 128.
        if (C.Slots.size() < (C.Words.size() + 1) * 2) {
            std::vector<quint32> Slots(std::max<size_t>(64, C.Slots.size() * 2), 0);
            for (size_t W = 0; W < C.Words.size(); ++W) {
                // The words are distinct already, so putting them into the larger table needs no
                // comparison, just the next free slot.
                size_t S = qHash(QStringView(C.Words[W])) & (Slots.size() - 1);
                while (Slots[S] != 0) S = (S + 1) & (Slots.size() - 1);
                Slots[S] = quint32(W + 1);
            }
            C.Slots = std::move(Slots);
        }
        const size_t Mask = C.Slots.size() - 1;
        // Linear probing: a free slot means the text is new, and an occupied one is compared in
        // full, since different texts can share a hash.
        for (size_t S = qHash(Value) & Mask;; S = (S + 1) & Mask) {
            const quint32 Slot = C.Slots[S];
            if (Slot == 0) {
                C.Words.emplace_back(Value.toString());
                // The size after the append is the new index plus one, which is what a slot holds,
                // 0 being kept for free.
                C.Slots[S] = quint32(C.Words.size());
                return quint32(C.Words.size() - 1);
            }
            if (QStringView(C.Words[Slot - 1]) == Value) return Slot - 1;
        }
    }
    static bool IsLatin1(QStringView Value) {
        return std::all_of(Value.begin(), Value.end(), [](QChar Ch) { return Ch.unicode() < 0x100; });
    }
    // A packed column of Latin-1 texts takes its first other text: every text becomes UTF-16.
    static void Widen(TColumn& C) {
        // One byte becomes one unit at the same index, so Ends stays valid and needs no change.
        C.Chars.resize(C.Narrow.size());
        std::transform(C.Narrow.begin(), C.Narrow.end(), C.Chars.begin(),
                       [](char Ch) { return char16_t(quint8(Ch)); });
        // Swapping with an empty vector gives the memory back, where clear would keep the
        // capacity.
        std::vector<char>().swap(C.Narrow);
        C.Wide = true;
    }
    // The words of a column become packed texts (variants past what the ends can count).
    void PackColumn(TColumn& C, int Def) {
        // Everything is built in local vectors and the column left alone until the end, since
        // MakeVariantColumn may still have to read the old words and codes halfway through.
        std::vector<quint8> Null(C.Codes.size(), 0);
        std::vector<quint32> Ends(C.Codes.size(), 0);
        // Testing the words rather than the rows looks at each distinct text once, however often
        // it repeats.
        const bool Wide =
            !std::all_of(C.Words.begin(), C.Words.end(), [](const QString& W) { return IsLatin1(W); });
        std::vector<char16_t> Chars;
        std::vector<char> Narrow;
        qint64 End = 0;
        for (size_t Row = 0; Row < C.Codes.size(); ++Row) {
            if (C.Codes[Row] == kNullCode)
                Null[Row] = 1;
            else {
                const QString& Word = C.Words[C.Codes[Row]];
                End += Word.size();
                if (End > qint64(0xFFFFFFFFu)) {
                    MakeVariantColumn(C, Def);
                    return;
                }
                if (Wide)
                    Chars.insert(Chars.end(), Word.utf16(), Word.utf16() + Word.size());
                else
                    for (const QChar Ch : Word) Narrow.push_back(char(Ch.unicode()));
            }
            // A null row repeats the previous end, the same form AddRow gives it in a packed
            // column.
            Ends[Row] = quint32(End);
        }
        // From here on the column changes over; Text and IsNullAt look at Packed to choose between
        // codes and ends.
        C.Packed = true;
        C.Wide = Wide;
        C.Null = std::move(Null);
        C.Ends = std::move(Ends);
        C.Chars = std::move(Chars);
        C.Narrow = std::move(Narrow);
        // These three are freed, not just cleared, as saving their memory is what packing is for.
        std::vector<quint32>().swap(C.Codes);
        std::vector<QString>().swap(C.Words);
        std::vector<quint32>().swap(C.Slots);
    }
};

namespace {
namespace vek_dbclient {

// --- names -------------------------------------------------------------------------------------------

bool IsAsciiLetter(char16_t C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

bool IsNameStart(QChar C) {
    const char16_t U = C.unicode();
    return IsAsciiLetter(U) || U == u'_' || (U >= 0x80 && C.isLetter());
}

// A colon is not accepted, so EncodePacketName escapes it and a field name cannot look like one
// with a namespace prefix.
bool IsNamePart(QChar C) {
    const char16_t U = C.unicode();
    return IsNameStart(C) || (U >= u'0' && U <= u'9') || U == u'-' || U == u'.' ||
           (U >= 0x80 && (C.isLetterOrNumber() || C.isMark()));
}

bool IsHexUnit(char16_t U) {
    // Setting bit 0x20 folds the capital letters onto the small ones, so one range test covers
    // both.
    return (U >= u'0' && U <= u'9') || ((U | 0x20) >= u'a' && (U | 0x20) <= u'f');
}

// Whether Text holds "_xHHHH_" at Pos; Code gets the unit.
bool EscapeAt(const QString& Text, qsizetype Pos, char16_t& Code) {
    // An escape takes seven characters: underscore, x, four hexadecimal digits, underscore. The
    // length is tested first, which keeps the indexes below in range.
    if (Pos + 7 > Text.size() || Text[Pos] != u'_' || Text[Pos + 1] != u'x' || Text[Pos + 6] != u'_')
        return false;
    for (qsizetype I = Pos + 2; I < Pos + 6; ++I)
        if (!IsHexUnit(Text[I].unicode())) return false;
    Code = char16_t(QStringView(Text).mid(Pos + 2, 4).toUShort(nullptr, 16));
    return true;
}

// --- packet reading ----------------------------------------------------------------------------------

struct PacketField {
    // What reading a value needs beyond the field definition. The range is kept here because the
    // type alone does not give it: i1, ui1 and i2 all become ftSmallint, with different limits.
    QString Name;
    // The name as EncodePacketName writes it, which is how the attributes of a ROW usually spell
    // it.
    QString Encoded;
    TFieldType Type = ftUnknown;
    int Size = 0;
    int Precision = 0;
    bool Required = false;
    bool Hex = false;
    qint64 Low = 0; // integer range
    qint64 High = 0;
};

bool ParseInteger(QStringView Text, qint64 Low, qint64 High, qint64& Out) {
    const QStringView T = Text.trimmed();
    // Plain digits, the packets' usual form, are read here: Qt's reading copies the text first.
    const qsizetype First = !T.isEmpty() && T[0] == u'-' ? 1 : 0;
    // Eighteen digits fit a qint64 whatever they are, so the loop needs no overflow test. Longer
    // texts, a plus sign or stray characters go to Qt's reading below.
    if (T.size() > First && T.size() - First <= 18) {
        qint64 V = 0;
        qsizetype I = First;
        for (; I < T.size(); ++I) {
            const char16_t C = T[I].unicode();
            if (C < u'0' || C > u'9') break;
            V = V * 10 + (C - u'0');
        }
        if (I == T.size()) {
            Out = First > 0 ? -V : V;
            // A number outside the field's range fails just as a malformed one does; Out is then
            // set but not to be used.
            return Out >= Low && Out <= High;
        }
    }
    bool Ok = false;
    Out = T.toLongLong(&Ok, 10);
    return Ok && Out >= Low && Out <= High;
}

// A plain decimal ("-12.25": digits, at most one point with digits on both sides, no leading zero
// before another digit) read with from_chars, which rounds correctly as Qt's reading does; false for any
// other text. Packets hold numbers by the hundred thousand.
bool ParsePlainDecimal(QStringView T, double& Out) {
    // Holds texts of up to 31 characters; longer ones are declined and left to the caller's slower
    // path.
    char Buffer[32];
    if (T.isEmpty() || T.size() >= qsizetype(sizeof Buffer)) return false;
    qsizetype I = 0;
    if (T[0] == u'-') ++I;
    const qsizetype First = I;
    qsizetype Point = -1;
    for (qsizetype J = I; J < T.size(); ++J) {
        const char16_t C = T[J].unicode();
        if (C == u'.' && Point < 0)
            Point = J;
        else if (C < u'0' || C > u'9')
            return false;
        Buffer[J] = char(C);
    }
    // Declines a lone minus sign and a point without digits on both sides, such as ".5" or "5.".
    if (First == T.size() || Point == First || Point == T.size() - 1) return false;
    const qsizetype IntegerEnd = Point < 0 ? T.size() : Point;
    // "0.5" passes, since its integer part is the single 0, but "007" is declined.
    if (T[First] == u'0' && IntegerEnd - First > 1) return false;
    // The loop started after the sign, so its place in the buffer is still unset.
    if (I > 0) Buffer[0] = '-';
    const auto Result = std::from_chars(Buffer, Buffer + T.size(), Out);
    return Result.ec == std::errc() && Result.ptr == Buffer + T.size();
}

bool ParseFloatText(QStringView Text, double& Out) {
    QStringView T = Text.trimmed();
    bool Ok = false;
    // False here means just that the text is not in the plain form, so Qt still gets to try it.
    if (ParsePlainDecimal(T, Out)) return std::isfinite(Out);
    // A comma counts as the decimal point when there is no point: "3,5" reads as 3.5. With both
    // present the text goes to Qt unchanged, which refuses "1,234.5".
    if (T.contains(u',') && !T.contains(u'.')) {
        QString Copy = T.toString();
        Copy.replace(u',', u'.');
        Out = Copy.toDouble(&Ok);
    } else
        Out = T.toDouble(&Ok);
    // Infinities and NaN are refused even where Qt can read them.
    return Ok && std::isfinite(Out);
}

// Exact decimal text to a value scaled by 10,000; further decimals round half to even.
bool ParseScaledDecimal(QStringView Text, qint64& Out) {
    // Works on integers throughout, so no binary rounding creeps in. "12.5" gathers 125 with one
    // decimal and is padded to 125000. "1.00005" stays 10000, as the half goes to the even
    // neighbour, while "1.00015" becomes 10002.
    QStringView T = Text.trimmed();
    qsizetype I = 0;
    bool Negative = false;
    if (I < T.size() && (T[I] == u'-' || T[I] == u'+')) Negative = T[I++] == u'-';
    unsigned __int128 Value = 0;
    int Decimals = 0, Digits = 0;
    bool Point = false;
    int FirstDropped = -1; // the fifth decimal
    bool RestNonZero = false;
    for (; I < T.size(); ++I) {
        const char16_t C = T[I].unicode();
        if (C == u'.' || C == u',') {
            if (Point) return false;
            Point = true;
            continue;
        }
        if (C < u'0' || C > u'9') return false;
        ++Digits;
        // The first four decimals are in Value already. Of the rest, rounding needs the first
        // digit and whether anything other than zero follows it.
        if (Point && Decimals >= 4) {
            if (FirstDropped < 0)
                FirstDropped = C - u'0';
            else if (C != u'0')
                RestNonZero = true;
            continue;
        }
        if (Point) ++Decimals;
        Value = Value * 10 + (C - u'0');
        // Tested after each digit, so a long run of digits cannot overflow the 128 bits. The exact
        // limit is tested once the scale and the rounding are settled.
        if (Value > (unsigned __int128)LLONG_MAX * 10) return false;
    }
    if (Digits == 0) return false;
    for (; Decimals < 4; ++Decimals) Value *= 10;
    // Above half rounds up. Exactly half rounds up only when the last kept digit is odd, which the
    // lowest bit of Value tells.
    if (FirstDropped > 5 || (FirstDropped == 5 && (RestNonZero || (Value & 1) != 0))) Value += 1;
    if (Value > (unsigned __int128)LLONG_MAX) return false;
    // Value is at most LLONG_MAX here, so the conversion and the negation both fit.
    Out = Negative ? -qint64(Value) : qint64(Value);
    return true;
}

bool ParseBooleanText(QStringView Text, bool& Out) {
    QStringView T = Text.trimmed();
    if (T.compare(u"TRUE", Qt::CaseInsensitive) == 0 || T == u"1") return (Out = true), true;
    if (T.compare(u"FALSE", Qt::CaseInsensitive) == 0 || T == u"0") return (Out = false), true;
    return false;
}

// False for an empty text, so callers need no separate test for missing digits.
bool AllDigits(QStringView T) {
    for (QChar C : T)
        if (C.unicode() < u'0' || C.unicode() > u'9') return false;
    return !T.isEmpty();
}

// Expects digits only, tested beforehand with AllDigits. The callers here pass at most four, which
// an int holds easily.
int DigitsValue(QStringView T) {
    int V = 0;
    for (QChar C : T) V = V * 10 + (C.unicode() - u'0');
    return V;
}

// Takes the compact form 20240131, which DateText writes, and the dashed form 2024-01-31. The
// ten-character form is tested by its dashes before its digit groups are read.
bool ParseDateText(QStringView Text, double& Out) {
    QStringView T = Text.trimmed();
    int Y, M, D;
    if (T.size() == 8 && AllDigits(T)) {
        Y = DigitsValue(T.mid(0, 4)), M = DigitsValue(T.mid(4, 2)), D = DigitsValue(T.mid(6, 2));
    } else if (T.size() == 10 && T[4] == u'-' && T[7] == u'-' && AllDigits(T.mid(0, 4)) &&
               AllDigits(T.mid(5, 2)) && AllDigits(T.mid(8, 2))) {
        Y = DigitsValue(T.mid(0, 4)), M = DigitsValue(T.mid(5, 2)), D = DigitsValue(T.mid(8, 2));
    } else
        return false;
    return TryEncodeDate(Y, M, D, Out);
}

// Takes hours and minutes with optional seconds, with or without colons. Milliseconds follow
// either after a point or straight after the seconds, as TimeText writes them: "12:34:56789" is
// 12:34:56 and 789 ms.
bool ParseTimeText(QStringView Text, double& Out) {
    QStringView T = Text.trimmed();
    int Msec = 0;
    const qsizetype Dot = T.indexOf(u'.');
    if (Dot >= 0) {
        QStringView Fraction = T.mid(Dot + 1);
        if (!AllDigits(Fraction)) return false;
        // The fraction is brought to exactly three digits: ".5" becomes 500, and ".1239" is cut to
        // 123.
        QString Ms = Fraction.left(3).toString();
        while (Ms.size() < 3) Ms += u'0';
        Msec = DigitsValue(Ms);
        T = T.left(Dot);
    }
    QString Digits;
    Digits.reserve(T.size());
    for (qsizetype I = 0; I < T.size(); ++I) {
        if (T[I] == u':') {
            // Separators stand between two-digit groups only.
            if (I != 2 && I != 5) return false;
            continue;
        }
        Digits += T[I];
    }
    // Any character other than a colon was copied into Digits, so stray ones are caught here.
    if (!AllDigits(Digits)) return false;
    // Nine digits hold the milliseconds at the end, which is accepted only when no fraction after
    // a point has given them already.
    if (Digits.size() == 9 && Dot < 0)
        Msec = DigitsValue(QStringView(Digits).mid(6, 3));
    else if (Digits.size() != 4 && Digits.size() != 6)
        return false;
    const QStringView V(Digits);
    const int H = DigitsValue(V.mid(0, 2)), N = DigitsValue(V.mid(2, 2));
    const int S = Digits.size() >= 6 ? DigitsValue(V.mid(4, 2)) : 0;
    return TryEncodeTime(H, N, S, Msec, Out);
}

// The two parts may be split by a T or a blank. Without either the text is read as a date alone,
// with no time part.
bool ParseDateTimeText(QStringView Text, double& Out) {
    QStringView T = Text.trimmed();
    qsizetype Sep = T.indexOf(u'T');
    if (Sep < 0) Sep = T.indexOf(u' ');
    if (Sep < 0) return ParseDateText(T, Out);
    double Date = 0, Time = 0;
    if (!ParseDateText(T.left(Sep), Date) || !ParseTimeText(T.mid(Sep + 1), Time)) return false;
    // In a negative value the whole part is the day and the size of the fraction is the time, so
    // the time moves away from zero: day -2 at 6:00 is -2.25, not -1.75.
    Out = Date >= 0 ? Date + Time : Date - Time;
    return true;
}

bool ParseBlobText(QStringView Text, bool Hex, QByteArray& Out) {
    // Blanks and line breaks are dropped first, because encoded data may be wrapped over lines;
    // any character outside ASCII refuses the value.
    QByteArray Compact;
    Compact.reserve(Text.size());
    for (QChar C : Text) {
        const char16_t U = C.unicode();
        if (U == u' ' || U == u'\t' || U == u'\n' || U == u'\r') continue;
        if (U > 0x7F) return false;
        Compact += char(U);
    }
    if (Hex) {
        // The length and every digit are tested here because fromHex skips characters it does not
        // know instead of reporting them.
        if (Compact.size() % 2 != 0) return false;
        for (char C : Compact)
            if (!IsHexUnit(char16_t(C))) return false;
        Out = QByteArray::fromHex(Compact);
        return true;
    }
    auto Result = QByteArray::fromBase64Encoding(Compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!Result) return false;
    Out = std::move(Result.decoded);
    return true;
}

// One row ties a packet type name, with its SUBTYPE where that matters, to a field type. Low and
// High are used for the integer types.
struct FieldTypeName {
    const char16_t* Name;
    const char16_t* SubType; // nullptr: any
    TFieldType Type;
    qint64 Low, High;
};

// The packet's type names; the first row of a type is the one written.
const FieldTypeName PacketTypes[] = {
    {u"string", nullptr, ftString, 0, 0},
    {u"string.uni", nullptr, ftWideString, 0, 0},
    {u"i2", nullptr, ftSmallint, -32768, 32767},
    {u"i1", nullptr, ftSmallint, -128, 127},
    {u"ui1", nullptr, ftSmallint, 0, 255},
    {u"i4", u"Autoinc", ftAutoInc, INT_MIN, INT_MAX},
    {u"i4", nullptr, ftInteger, INT_MIN, INT_MAX},
    {u"ui2", nullptr, ftWord, 0, 65535},
    {u"i8", nullptr, ftLargeint, LLONG_MIN, LLONG_MAX},
    {u"ui4", nullptr, ftLongWord, 0, 4294967295LL},
    {u"ui8", nullptr, ftLargeint, 0, LLONG_MAX},
    {u"r8", u"Money", ftCurrency, 0, 0},
    {u"r8", nullptr, ftFloat, 0, 0},
    {u"r4", nullptr, ftFloat, 0, 0},
    {u"fixed", nullptr, ftBCD, 0, 0},
    {u"fixedFMT", nullptr, ftFMTBcd, 0, 0},
    {u"boolean", nullptr, ftBoolean, 0, 0},
    {u"date", nullptr, ftDate, 0, 0},
    {u"time", nullptr, ftTime, 0, 0},
    {u"datetime", nullptr, ftDateTime, 0, 0},
    {u"SQLdateTime", nullptr, ftTimeStamp, 0, 0},
    {u"bin.hex", u"Text", ftMemo, 0, 0},
    {u"bin.hex", u"WideText", ftWideMemo, 0, 0},
    {u"bin.hex", u"Graphics", ftGraphic, 0, 0},
    {u"bin.hex", u"Binary", ftBlob, 0, 0},
    {u"bin.hex", u"", ftBlob, 0, 0},
};

// The first matching row wins, so one with a particular SUBTYPE must stand before the general row
// of the same name: i4 with Autoinc comes before plain i4. An empty SubType in the table matches
// an absent or empty attribute, so bin.hex with an unlisted one finds nothing.
const FieldTypeName* FindPacketType(QStringView Name, QStringView SubType) {
    for (const FieldTypeName& T : PacketTypes) {
        if (Name.compare(QStringView(T.Name), Qt::CaseInsensitive) != 0) continue;
        if (T.SubType == nullptr || SubType.compare(QStringView(T.SubType), Qt::CaseInsensitive) == 0)
            return &T;
    }
    return nullptr;
}

// Finds nothing for types the packet has no name for, such as ftGuid, and SaveToBytes then refuses
// the field. For ftSmallint it gives i2, the row that comes first and has the widest signed range.
const FieldTypeName* PacketTypeOf(TFieldType Type) {
    for (const FieldTypeName& T : PacketTypes)
        if (T.Type == Type) return &T;
    return nullptr;
}

// The storage form of a scalar field's value, from a variant (AppendRecord); raises the variant's
// conversion errors.
Variant StoredForm(TFieldType Type, const Variant& V) {
    // The kinds returned are those TStore::SetValue expects for each column, so appended values do
    // not turn typed columns into variants. Empty and null both become null.
    if (V.IsNull() || V.IsEmpty()) return Variant::Null();
    switch (Type) {
    case ftString:
    case ftFixedChar:
    case ftGuid:
    case ftWideString:
    case ftFixedWideChar: return Variant(V.ToString());
    case ftSmallint:
    case ftShortint:
    case ftByte:
    case ftInteger:
    case ftWord:
    // A text goes through StrToInt, which raises for one that is no number; other kinds are
    // converted by the variant.
    case ftAutoInc: return Variant(V.IsString() ? StrToInt(V.RawString()) : V.ToInt());
    case ftLargeint:
    case ftLongWord: return Variant((long long)(V.IsString() ? StrToInt64(V.RawString()) : V.ToInt64()));
    case ftFloat:
    case ftCurrency:
    case ftFMTBcd: {
        double D = 0;
        if (V.IsString()) {
            if (!ParseFloatText(V.RawString(), D))
                throw EConvertError(
                    QStringLiteral("'%1' is not a valid floating point value").arg(V.RawString()));
        } else
            D = V.ToDouble();
        return Variant(D);
    }
    case ftBCD: {
        // Text is scaled directly from its digits, so it does not pass through a double on the
        // way.
        if (V.IsString()) {
            qint64 Scaled = 0;
            if (!ParseScaledDecimal(V.RawString(), Scaled))
                throw EConvertError(QStringLiteral("'%1' is not a valid BCD value").arg(V.RawString()));
            return Variant::FromCurrency(Scaled);
        }
        return Variant::FromCurrency(V.ToCurrency());
    }
    case ftBoolean: return Variant(V.ToBool());
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp: return Variant::FromDate(V.ToDateTime());
    default: return V;
    }
}

// -1, 0 or 1 for two stored values: null first, texts ignoring case and then by case, numbers by value.
int CompareCells(const Variant& A, const Variant& B) {
    const bool NullA = A.IsNull() || A.IsEmpty(), NullB = B.IsNull() || B.IsEmpty();
    // Two nulls are equal, and a null comes before every value.
    if (NullA || NullB) return NullA == NullB ? 0 : (NullA ? -1 : 1);
    if (A.IsString() && B.IsString()) {
        // Case decides only between texts that are otherwise equal, so "abc" and "ABC" sort side
        // by side but do not count as the same.
        int C = A.RawString().compare(B.RawString(), Qt::CaseInsensitive);
        if (C == 0) C = A.RawString().compare(B.RawString(), Qt::CaseSensitive);
        return C < 0 ? -1 : (C > 0 ? 1 : 0);
    }
    // Integers are compared as integers because a double cannot tell neighbouring values apart
    // beyond 2 to the 53rd.
    if (A.IsOrdinal() && B.IsOrdinal()) {
        const qint64 X = A.RawInt64(), Y = B.RawInt64();
        return X < Y ? -1 : (X > Y ? 1 : 0);
    }
    // Both raw values carry the same scale, so comparing them compares the amounts exactly.
    if (A.Kind() == VarKind::Currency && B.Kind() == VarKind::Currency) {
        const qint64 X = A.RawInt64(), Y = B.RawInt64();
        return X < Y ? -1 : (X > Y ? 1 : 0);
    }
    const auto IsNumber = [](const Variant& V) { return V.IsNumeric() || V.IsDate() || V.IsBool(); };
    if (IsNumber(A) && IsNumber(B)) {
        const double X = A.IsBool() ? (A.RawBool() ? 1.0 : 0.0) : A.ToDouble();
        const double Y = B.IsBool() ? (B.RawBool() ? 1.0 : 0.0) : B.ToDouble();
        return X < Y ? -1 : (X > Y ? 1 : 0);
    }
    // Mixed kinds (a text key against a number): by their texts, so the order stays total.
    const int C = A.ToString().compare(B.ToString(), Qt::CaseSensitive);
    return C < 0 ? -1 : (C > 0 ? 1 : 0);
}

// CompareCells for two stored rows of one field; texts are compared where they are kept.
int CompareStored(const TClientDataSet::TStore& S, int RowA, int RowB, int Def) {
    // The result must agree with CompareCells: rows are sorted with this function, and BuildView
    // then searches that order with the other one.
    if (S.Columns[size_t(Def)].Kind == TClientDataSet::TStore::ckText) {
        const bool NullA = S.IsNullAt(RowA, Def), NullB = S.IsNullAt(RowB, Def);
        if (NullA || NullB) return NullA == NullB ? 0 : (NullA ? -1 : 1);
        QVarLengthArray<char16_t, 128> RoomA, RoomB;
        const QStringView A = S.Text(RowA, Def).Widened(RoomA), B = S.Text(RowB, Def).Widened(RoomB);
        int C = A.compare(B, Qt::CaseInsensitive);
        if (C == 0) C = A.compare(B, Qt::CaseSensitive);
        return C < 0 ? -1 : (C > 0 ? 1 : 0);
    }
    return CompareCells(S.Value(RowA, Def), S.Value(RowB, Def));
}

// Two readers share one buffer: FBuf holds the bytes read, and FPos marks how far they have been
// given to Qt's reader or scanned as rows. An instance serves for one Read, since its fields and
// positions build up as it goes.
class PacketReader {
public:
    // Reads as it parses, a piece of the device at a time: a large file is never held whole in memory,
    // nor decoded whole. Qt's reader parses the document; the rows of a plain UTF-8 packet are scanned
    // here instead, as the Qt reader compares each attribute of an element with all those before it
    // and a row of fifty thousand fields would take seconds.
    PacketReader(QIODevice* Device, const QString& Source) : FDevice(Device), FSource(Source) {}

    // METADATA has to come before ROWDATA, because the store needs its columns laid out before a
    // row can be added. Unknown elements at this level are skipped. The store keeps its own copy
    // of Defs.
    void Read(TFieldDefs& Defs, TClientDataSet::TStore& Store) {
        if (!NextStartElement()) FailXml(QStringLiteral("the packet has no root element"));
        if (FXml.name() != u"DATAPACKET")
            Fail(QStringLiteral("the root element is <%1>, not <DATAPACKET>").arg(FXml.name().toString()));
        bool HaveMetadata = false;
        while (NextStartElement()) {
            if (FXml.name() == u"METADATA") {
                if (HaveMetadata) Fail(QStringLiteral("the packet has two METADATA elements"));
                ReadMetadata(Defs);
                Store.Layout(Defs);
                HaveMetadata = true;
            } else if (FXml.name() == u"ROWDATA") {
                if (!HaveMetadata) Fail(QStringLiteral("ROWDATA comes before METADATA"));
                ReadRows(Store);
            } else
                SkipElement();
        }
        // NextStartElement gives false both at the end of the root element and on broken XML, so
        // the error has to be asked for separately.
        if (FXml.hasError()) FailXml(QString());
        if (!HaveMetadata) Fail(QStringLiteral("the packet has no METADATA"));
    }

private:
    // Row 0 and a null field name leave their part out of the message; rows are counted from 1.
    [[noreturn]] void Fail(const QString& Detail, int Row = 0, const QString& Field = QString()) const {
        QString Where = QStringLiteral("Data packet \"%1\"").arg(FSource);
        if (Row > 0) Where += QStringLiteral(", row %1").arg(Row);
        if (!Field.isNull()) Where += QStringLiteral(", field \"%1\"").arg(Field);
        throw EDataPacketError(Where + QStringLiteral(": ") + Detail);
    }

    [[noreturn]] void FailXml(const QString& Fallback) const {
        const QString Detail = FXml.hasError() ? FXml.errorString() : Fallback;
        Fail(QStringLiteral("line %1, column %2: %3")
                 .arg(FXml.lineNumber())
                 .arg(FXml.columnNumber())
                 .arg(Detail),
             FRow);
    }

    // --- feeding the Qt reader ----------------------------------------------------------------------

    // Reads more of the device into the buffer; false at its end. Bytes before FPos are done with.
    bool Fill() {
        // Once the device has given nothing, FEof keeps later calls from asking it again.
        if (FEof) return false;
        char Chunk[1 << 16];
        const qint64 N = FDevice->read(Chunk, sizeof Chunk);
        if (N <= 0) {
            FEof = true;
            return false;
        }
        FBuf.append(Chunk, qsizetype(N));
        return true;
    }

    // Hands the Qt reader its next piece. A piece ends just after the first tag that may open ROWDATA,
    // so the rows that follow are still unread when the reader reports that element.
    // Drops the bytes already handed on; only between pieces and rows, as it moves every position.
    bool WouldCompact() const { return FPos > (1 << 20) && FPos * 2 > FBuf.size(); }
    // Both conditions together keep the moving cheap: with 2 MiB done of 3 MiB, 1 MiB is moved,
    // but with 2 MiB done of 5 MiB nothing is. Positions kept by a caller are wrong after a
    // compaction.
    void Compact() {
        if (WouldCompact()) {
            FBuf.remove(0, FPos);
            FPos = 0;
        }
    }

    bool Feed() {
        Compact();
        // Each turn either finds a place to cut or reads more and tries again. When the device has
        // ended, whatever is left goes out as the last piece, and false means there was nothing
        // left.
        for (;;) {
            const qsizetype Tag = FBuf.indexOf("<ROWDATA", FPos);
            qsizetype End = -1;
            if (Tag >= 0) {
                const qsizetype Close = FBuf.indexOf('>', Tag);
                // The cut waits for the closing bracket, as the tag and its attributes must reach
                // Qt's reader whole for it to report the element.
                if (Close >= 0) End = Close + 1;
            } else if (FBuf.size() - FPos > 8) {
                End = FBuf.size() - 8; // a tag name cut at the end of the buffer is found next time
            }
            if (End < 0 && Fill()) continue;
            if (End < 0) End = FBuf.size();
            if (End == FPos) return false;
            GiveQt(QByteArrayView(FBuf).sliced(FPos, End - FPos));
            FPos = End;
            return true;
        }
    }

    void GiveQt(QByteArrayView Bytes) {
        FXml.addData(Bytes.toByteArray());
        // Kept in the unit of characterOffset, so that ScanRows can tell whether Qt's reader has
        // used up all it was given.
        FGivenChars += CountChars(Bytes);
    }

    // The UTF-16 units UTF-8 bytes decode to: one per lead byte, two for a four-byte sequence.
    static qint64 CountChars(QByteArrayView Bytes) {
        qint64 N = 0;
        for (const char C : Bytes) {
            const auto B = quint8(C);
            // Continuation bytes have the form 10xxxxxx and add nothing. A two-byte letter counts
            // 1, and a four-byte character counts 2 for its surrogate pair.
            if ((B & 0xC0) != 0x80) ++N;
            if (B >= 0xF0) ++N;
        }
        return N;
    }

    // Running out of input shows as a premature end, from which Qt's reader recovers once it gets
    // more data, so that error is passed on only when Feed has nothing left.
    QXmlStreamReader::TokenType Next() {
        for (;;) {
            const QXmlStreamReader::TokenType Token = FXml.readNext();
            // Remembered because a DTD can define entities and default attributes, which the row
            // scanner does not know about.
            if (Token == QXmlStreamReader::DTD) FHasDtd = true;
            if (Token == QXmlStreamReader::Invalid &&
                FXml.error() == QXmlStreamReader::PrematureEndOfDocumentError && Feed())
                continue;
            return Token;
        }
    }

    // As QXmlStreamReader::readNextStartElement, with more data fed whenever the reader runs out.
    bool NextStartElement() {
        // Text, comments and the like are passed over. False at an end tag means the parent has no
        // more children, provided the previous child was read to its own end.
        for (;;) {
            switch (Next()) {
            case QXmlStreamReader::StartElement: return true;
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument: return false;
            default: break;
            }
        }
    }

    void SkipElement() {
        // The depth starts at 1 for the element the reader stands on, and the loop ends once its
        // own end tag has been read.
        for (int Depth = 1; Depth > 0;) {
            const QXmlStreamReader::TokenType Token = Next();
            if (Token == QXmlStreamReader::StartElement)
                ++Depth;
            else if (Token == QXmlStreamReader::EndElement)
                --Depth;
            else if (Token == QXmlStreamReader::Invalid || Token == QXmlStreamReader::EndDocument)
                return;
        }
    }

    void ReadMetadata(TFieldDefs& Defs) {
        while (NextStartElement()) {
            if (FXml.name() != u"FIELDS") {
                SkipElement();
                continue;
            }
            while (NextStartElement()) {
                if (FXml.name() == u"FIELD") ReadField(Defs);
                // Moves on to the end tag of the FIELD, passing over any content; without it the
                // inner loop would take that end tag for the end of FIELDS.
                SkipElement();
            }
        }
        if (FXml.hasError()) FailXml(QString());
    }

    // Adds one definition to Defs and one PacketField to FFields. Both grow together, so an index
    // into either also names the column in the store.
    void ReadField(TFieldDefs& Defs) {
        const QXmlStreamAttributes A = FXml.attributes();
        PacketField F;
        F.Name = A.value(QLatin1String("attrname")).toString();
        const int Number = int(FFields.size()) + 1;
        if (F.Name.trimmed().isEmpty()) Fail(QStringLiteral("FIELD number %1 has no attrname").arg(Number));
        const QStringView TypeName = A.value(QLatin1String("fieldtype"));
        const QStringView SubType = A.value(QLatin1String("SUBTYPE"));
        const FieldTypeName* Type = FindPacketType(TypeName, SubType);
        if (Type == nullptr) {
            if (TypeName.isEmpty()) Fail(QStringLiteral("the field has no fieldtype"), 0, F.Name);
            Fail(QStringLiteral("unknown field type \"%1\"%2")
                     .arg(TypeName.toString(), SubType.isEmpty()
                                                   ? QString()
                                                   : QStringLiteral(" with SUBTYPE \"%1\"").arg(SubType)),
                 0, F.Name);
        }
        F.Type = Type->Type;
        F.Low = Type->Low;
        F.High = Type->High;
        F.Encoded = EncodePacketName(F.Name);
        F.Required = A.value(QLatin1String("required")).compare(u"true", Qt::CaseInsensitive) == 0;
        F.Hex = A.value(QLatin1String("encoding")).compare(u"hex", Qt::CaseInsensitive) == 0;
        // Shared by WIDTH and DECIMALS, so the width is copied out before the second use. Without
        // the attribute the width is 0.
        qint64 Number64 = 0;
        if (A.hasAttribute(QLatin1String("WIDTH")) &&
            !ParseInteger(A.value(QLatin1String("WIDTH")), 0, 1 << 20, Number64))
            Fail(QStringLiteral("WIDTH \"%1\" is no valid width").arg(A.value(QLatin1String("WIDTH"))), 0,
                 F.Name);
        const int Width = int(Number64);
        if (F.Type == ftString || F.Type == ftWideString) {
            // A text field without WIDTH gets a size of 20.
            F.Size = A.hasAttribute(QLatin1String("WIDTH")) ? Width : 20;
        } else if (F.Type == ftBCD || F.Type == ftFMTBcd) {
            // For the decimal types WIDTH is the precision and DECIMALS becomes the size, 4 when
            // it is not given. SaveToBytes writes them back the same way.
            F.Precision = Width;
            if (A.hasAttribute(QLatin1String("DECIMALS")) &&
                !ParseInteger(A.value(QLatin1String("DECIMALS")), 0, 64, Number64))
                Fail(QStringLiteral("DECIMALS \"%1\" is no valid count")
                         .arg(A.value(QLatin1String("DECIMALS"))),
                     0, F.Name);
            F.Size = A.hasAttribute(QLatin1String("DECIMALS")) ? int(Number64) : 4;
        }
        try {
            TFieldDef* Def = Defs.Add(F.Name, F.Type, F.Size, F.Required);
            Def->SetPrecision(F.Precision);
        } catch (const EDatabaseError& E) {
            Fail(E.Message(), 0, F.Name);
        }
        // Both tables are filled before F is moved into the list, which takes its strings away.
        FByEncoded.insert(F.Encoded, int(FFields.size()));
        FByName.insert(F.Name, int(FFields.size()));
        FFields.push_back(std::move(F));
    }

    // The place in the row is tried first and costs one comparison when the attributes follow the
    // definitions. Next comes the encoded name, and last the decoded one, for names escaped
    // otherwise than EncodePacketName does: "A_x002E_B" still finds the field "A.B".
    int FindField(int Position, QStringView AttrName) {
        if (Position < int(FFields.size()) && FFields[size_t(Position)].Encoded == AttrName) return Position;
        const QString Name = AttrName.toString();
        auto It = FByEncoded.constFind(Name);
        if (It != FByEncoded.constEnd()) return It.value();
        It = FByName.constFind(DecodePacketName(Name));
        return It != FByName.constEnd() ? It.value() : -1;
    }

    void ReadRows(TClientDataSet::TStore& Store) {
        // The scanner takes the rows from the front of ROWDATA as far as it can. The loop below
        // reads what is left through Qt's reader, and the scanner is not entered again.
        ScanRows(Store);
        // Errors name the row being read: an element broken before its attributes is the next row.
        for (FRow = Store.RowCount + 1; NextStartElement(); FRow = Store.RowCount + 1) {
            if (FXml.name() != u"ROW") {
                SkipElement();
                continue;
            }
            // Every cell starts as null, so a field the row does not mention needs no further
            // work.
            const int Row = Store.AddRow();
            const QXmlStreamAttributes Attrs = FXml.attributes();
            for (qsizetype I = 0; I < Attrs.size(); ++I) {
                const QXmlStreamAttribute& Attr = Attrs[I];
                const int Def = FindField(int(I), Attr.qualifiedName());
                if (Def < 0) {
                    // The attribute is passed over only after the lookup has failed, so a real
                    // field of that name is still read.
                    if (Attr.qualifiedName() == u"RowState") continue;
                    Fail(QStringLiteral("the attribute \"%1\" names no field").arg(Attr.qualifiedName()),
                         FRow);
                }
                ReadValue(Store, Row, Def, Attr.value());
            }
            SkipElement();
        }
        if (FXml.hasError()) FailXml(QString());
        // Errors after the rows are no longer tied to one.
        FRow = 0;
    }

    // --- the row scanner ----------------------------------------------------------------------------

    // Reads rows straight from the bytes while they are plain <ROW .../> elements of a UTF-8 document
    // without a DTD. Anything else (comments, other elements, odd bytes, a repeated attribute) is left,
    // from the start of its tag, to the Qt reader, which reads or refuses it as before. The Qt reader is
    // given line breaks and blanks in place of the scanned rows, so the lines and columns of its later
    // messages stay right.
    void ScanRows(TClientDataSet::TStore& Store) {
        const QStringView Encoding = FXml.documentEncoding();
        // A document that declares no encoding is taken as UTF-8, the XML default.
        if (FHasDtd || (!Encoding.isEmpty() && Encoding.compare(u"UTF-8", Qt::CaseInsensitive) != 0)) return;
        // The scan may start only right behind an open ROWDATA tag: Qt's reader has to have used
        // exactly what it was given, and the last byte given must close a tag that is not an empty
        // element.
        if (FXml.characterOffset() != FGivenChars || FPos < 2 || At(FPos - 1) != '>' || At(FPos - 2) == '/')
            return;
        // Row numbers start at 0, so -1 means that no row has named the field yet.
        FSeen.assign(FFields.size(), -1);
        // Column counts the units of the current line before LineStart; the rest are counted only
        // when the buffer drops them and at the end, so a row costs a search for line breaks.
        qint64 Lines = 0, Column = 0;
        qsizetype LineStart = FPos;
        const auto CountLineTo = [&](qsizetype End) {
            Column += CountChars(QByteArrayView(FBuf).sliced(LineStart, End - LineStart));
        };
        for (;;) {
            // P runs ahead while FPos stays at the last finished row, so the blanks and the tag of
            // a refused row are left whole for Qt's reader.
            qsizetype P = FPos;
            if (!SkipBlanks(P) || !ScanRow(Store, P)) break;
            // The pointer is fetched after the row is scanned, as reading more data may have moved
            // the buffer.
            const char* B = FBuf.constData();
            for (const char* Break = B + FPos;
                 (Break = static_cast<const char*>(std::memchr(Break, '\n', size_t(B + P - Break)))) !=
                 nullptr;
                 ++Break) {
                ++Lines;
                Column = 0;
                LineStart = Break + 1 - B;
            }
            FPos = P;
            if (WouldCompact()) {
                // The units of the unfinished line are counted before Compact drops their bytes;
                // the line then goes on from position 0.
                CountLineTo(FPos);
                LineStart = 0;
                Compact();
            }
        }
        CountLineTo(FPos);
        // What was scanned goes to the Qt reader as its line breaks and the blanks after the last one.
        QByteArray Blanks(qsizetype(Lines), '\n');
        Blanks.append(QByteArray(qsizetype(Column), ' '));
        // Inside ROWDATA these blanks are mere text, which NextStartElement passes over.
        FXml.addData(Blanks);
        FGivenChars += Lines + Column;
    }

    // Moves Q past the name bytes from it, reading more of the device as needed.
    void ScanName(qsizetype& Q) {
        for (;;) {
            // Fetched again on each turn, because Fill may reallocate the buffer.
            const char* B = FBuf.constData();
            const qsizetype End = FBuf.size();
            while (Q < End && IsNameByte(B[Q], false)) ++Q;
            if (Q < End || !Fill()) return;
        }
    }

    // Moves Q to the closing Quote of a value; false at a '<' (no value holds one) or the device's end.
    bool FindValueEnd(qsizetype& Q, char Quote) {
        for (;;) {
            const char* B = FBuf.constData();
            const qsizetype End = FBuf.size();
            while (Q < End && B[Q] != Quote && B[Q] != '<') ++Q;
            if (Q < End) return B[Q] == Quote;
            if (!Fill()) return false;
        }
    }

    // A byte of the buffer, read without the copy-on-write check of QByteArray's operator[].
    char At(qsizetype I) const { return FBuf.constData()[I]; }

    // Ensures N bytes from P are in the buffer; false when the device ends first.
    bool Have(qsizetype P, qsizetype N) {
        while (FBuf.size() - P < N)
            if (!Fill()) return false;
        return true;
    }

    // True with P on the first byte that is no blank; false when the device ends before one is
    // found.
    bool SkipBlanks(qsizetype& P) {
        for (;;) {
            if (!Have(P, 1)) return false;
            const char C = At(P);
            if (C != ' ' && C != '\n' && C != '\t' && C != '\r') return true;
            ++P;
        }
    }

    static bool IsNameByte(char C, bool First) {
        // Only ASCII name bytes are known here; a name with other letters sends its row to Qt's
        // reader.
        if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C == ':') return true;
        return !First && ((C >= '0' && C <= '9') || C == '-' || C == '.');
    }

    // One <ROW .../> or <ROW ...></ROW> from P; on success stores the row and moves P past it. Nothing
    // is stored when the element is not one the scanner reads.
    bool ScanRow(TClientDataSet::TStore& Store, qsizetype& P) {
        // Tests just the four bytes; a longer name such as ROWS fails at the first attribute, for
        // want of a blank after "<ROW".
        if (!Have(P, 5) || std::memcmp(FBuf.constData() + P, "<ROW", 4) != 0) return false;
        qsizetype Q = P + 4;
        FAttrs.clear();
        for (;;) {
            const qsizetype Before = Q;
            if (!SkipBlanks(Q)) return false;
            const char C = At(Q);
            if (C == '/' || C == '>') break;
            if (Q == Before) return false; // attributes are separated by blanks
            if (!IsNameByte(C, true)) return false;
            const qsizetype NameStart = Q;
            ScanName(Q);
            const qsizetype NameEnd = Q;
            if (!SkipBlanks(Q) || At(Q) != '=') return false;
            ++Q;
            if (!SkipBlanks(Q)) return false;
            const char Quote = At(Q);
            if (Quote != '"' && Quote != '\'') return false;
            const qsizetype ValueStart = ++Q;
            if (!FindValueEnd(Q, Quote)) return false;
            // Positions are kept, not pointers, since the buffer may move while the rest of the
            // tag is read.
            FAttrs.push_back({NameStart, NameEnd, ValueStart, Q});
            ++Q;
        }
        if (At(Q) == '/') {
            if (!Have(Q, 2) || At(Q + 1) != '>') return false;
            Q += 2;
        } else {
            ++Q;
            // The end tag may have blanks before its bracket. Anything between the two tags other
            // than blanks refuses the row.
            if (!SkipBlanks(Q) || !Have(Q, 6) || std::memcmp(FBuf.constData() + Q, "</ROW", 5) != 0)
                return false;
            Q += 5;
            if (!SkipBlanks(Q) || At(Q) != '>') return false;
            ++Q;
        }
        // Decode every value before the row is stored: a value the scanner cannot read goes to Qt whole.
        FValues.resize(FAttrs.size());
        for (size_t I = 0; I < FAttrs.size(); ++I)
            if (!DecodeValue(QByteArrayView(FBuf).sliced(FAttrs[I].ValueStart,
                                                         FAttrs[I].ValueEnd - FAttrs[I].ValueStart),
                             FValues[I]))
                return false;
        FDefs.resize(FAttrs.size());
        const int Row = Store.RowCount;
        for (size_t I = 0; I < FAttrs.size(); ++I) {
            // Name bytes have been limited to ASCII, so a Latin-1 view reads them correctly
            // without a copy.
            const QLatin1String Bytes(FBuf.constData() + FAttrs[I].NameStart,
                                      FAttrs[I].NameEnd - FAttrs[I].NameStart);
            // Fields mostly come in the order of their definitions: that one is checked in place.
            const bool InPlace = I < FFields.size() && FFields[I].Encoded == Bytes;
            const QString Name = InPlace ? QString() : QString(Bytes);
            const int Def = InPlace ? int(I) : FindField(int(I), Name);
            FDefs[I] = Def;
            if (Def < 0) {
                // Def is -1 for this attribute, and the loop that stores the values leaves it out.
                if (Name == u"RowState") continue;
                FRow = Row + 1;
                Fail(QStringLiteral("the attribute \"%1\" names no field").arg(Name), FRow);
            }
            // The row number itself is the mark, so nothing has to be cleared between rows. The
            // row has not been added yet, and Qt's reader can start on it afresh.
            if (FSeen[size_t(Def)] == Row) return false; // a repeated attribute: Qt's own message
            FSeen[size_t(Def)] = Row;
        }
        // From here on the row is in the store. A value that cannot be read raises an error naming
        // this row instead of going to Qt's reader.
        FRow = Store.AddRow() + 1;
        for (size_t I = 0; I < FAttrs.size(); ++I)
            if (FDefs[I] >= 0) ReadValue(Store, Row, FDefs[I], FValues[I]);
        FRow = 0;
        P = Q;
        return true;
    }

    // An attribute value as XML reads it: references replaced, line breaks and tabs made blanks.
    static bool DecodeValue(QByteArrayView Raw, QString& Out) {
        // Most values are plain ASCII without references and are copied straight; a control byte,
        // a byte beyond ASCII or an ampersand takes the slower way.
        bool Plain = true;
        for (const char C : Raw)
            if (quint8(C) < 0x20 || quint8(C) >= 0x80 || C == '&') {
                Plain = false;
                break;
            }
        if (Plain) {
            // Into the buffer the field's value used for the row before: no allocation a cell.
            Out.resize(Raw.size());
            std::transform(Raw.begin(), Raw.end(), Out.data(), [](char C) { return QChar(quint8(C)); });
            return true;
        }
        QByteArray Bytes;
        Bytes.reserve(Raw.size());
        for (qsizetype I = 0; I < Raw.size(); ++I) {
            const char C = Raw[I];
            // A carriage return and line feed together make one blank. A break written as a
            // reference, such as &#10;, is kept as a break.
            if (C == '\r') {
                if (I + 1 < Raw.size() && Raw[I + 1] == '\n') ++I;
                Bytes += ' ';
            } else if (C == '\n' || C == '\t') {
                Bytes += ' ';
            } else if (quint8(C) < 0x20) {
                return false;
            } else if (C == '&') {
                const qsizetype Semi = Raw.indexOf(';', I);
                if (Semi < 0) return false;
                const QByteArrayView Ref = Raw.sliced(I + 1, Semi - I - 1);
                // Reading goes on after the semicolon, so the replacement is not looked at again:
                // &amp;lt; gives the four characters &lt; and not a bracket.
                I = Semi;
                if (Ref == "amp")
                    Bytes += '&';
                else if (Ref == "lt")
                    Bytes += '<';
                else if (Ref == "gt")
                    Bytes += '>';
                else if (Ref == "quot")
                    Bytes += '"';
                else if (Ref == "apos")
                    Bytes += '\'';
                else if (Ref.startsWith('#') && Ref.size() > 1) {
                    const bool Hex = Ref[1] == 'x';
                    const QByteArrayView Digits = Ref.sliced(Hex ? 2 : 1);
                    if (Digits.isEmpty() || Digits.size() > 8) return false;
                    bool Ok = false;
                    const uint Code = Digits.toUInt(&Ok, Hex ? 16 : 10);
                    // Takes just the characters XML 1.0 allows, so surrogates, most control codes,
                    // FFFE and FFFF refuse the value.
                    if (!Ok ||
                        !(Code == 0x9 || Code == 0xA || Code == 0xD || (Code >= 0x20 && Code <= 0xD7FF) ||
                          (Code >= 0xE000 && Code <= 0xFFFD) || (Code >= 0x10000 && Code <= 0x10FFFF)))
                        return false;
                    const char32_t Char = Code;
                    Bytes += QString::fromUcs4(&Char, 1).toUtf8();
                } else
                    return false;
            } else
                Bytes += C;
        }
        // The bytes are decoded together once the references are replaced, and invalid UTF-8
        // leaves the row to Qt's reader.
        QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        Out = Decoder(Bytes);
        if (Decoder.hasError()) return false;
        for (const QChar Ch : Out)
            if (Ch.unicode() == 0xFFFE || Ch.unicode() == 0xFFFF) return false;
        return true;
    }

    void ReadValue(TClientDataSet::TStore& Store, int Row, int Def, QStringView Text) {
        // Turns one attribute into the stored form of its field. The cell must belong to the last
        // row and still be null, since a blank value leaves it as it is.
        const PacketField& F = FFields[size_t(Def)];
        // Fail raises, so this does not return and the lines after a call can rely on the parsed
        // value.
        const auto Invalid = [&](const char* Kind) {
            Fail(QStringLiteral("'%1' is not a valid %2 value").arg(Text.toString(), QLatin1String(Kind)),
                 FRow, F.Name);
        };
        if (Store.IsBlob[size_t(Def)]) {
            if (F.Type == ftMemo || F.Type == ftWideMemo) {
                // Memo fields hold readable text in the packet, unlike the other blobs, which are
                // base64 or, with encoding="hex", hexadecimal.
                Store.Blob(Row, Def) = BlobTextToBytes(F.Type, Text.toString());
                return;
            }
            QByteArray Bytes;
            if (!ParseBlobText(Text, F.Hex, Bytes)) Invalid(F.Hex ? "hexadecimal" : "base64");
            Store.Blob(Row, Def) = std::move(Bytes);
            return;
        }
        if (F.Type == ftString || F.Type == ftWideString) {
            // Texts are kept as they stand, blanks included, so an empty attribute gives an empty
            // text and not a null, unlike the types below.
            Store.SetText(Row, Def, Text);
            return;
        }
        if (Text.trimmed().isEmpty()) return; // stays null
        Variant Cell;
        switch (F.Type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc: {
            qint64 V = 0;
            if (!ParseInteger(Text, F.Low, F.High, V)) Invalid("integer");
            // The range of the field was tested in ParseInteger, so narrowing to int loses
            // nothing.
            Cell = Variant(int(V));
            break;
        }
        case ftLargeint:
        case ftLongWord: {
            qint64 V = 0;
            if (!ParseInteger(Text, F.Low, F.High, V)) Invalid("integer");
            Cell = Variant((long long)V);
            break;
        }
        case ftFloat:
        case ftCurrency:
        case ftFMTBcd: {
            double V = 0;
            if (!ParseFloatText(Text, V)) Invalid("floating point");
            Cell = Variant(V);
            break;
        }
        case ftBCD: {
            qint64 V = 0;
            if (!ParseScaledDecimal(Text, V)) Invalid("BCD");
            Cell = Variant::FromCurrency(V);
            break;
        }
        case ftBoolean: {
            bool V = false;
            if (!ParseBooleanText(Text, V)) Invalid("boolean");
            Cell = Variant(V);
            break;
        }
        default: {
            // The remaining types hold a date with a time, unless one of the two tests below picks
            // a narrower reader.
            bool (*Parse)(QStringView, double&) = ParseDateTimeText;
            const char* Kind = "date and time";
            if (F.Type == ftDate) Parse = ParseDateText, Kind = "date";
            if (F.Type == ftTime) Parse = ParseTimeText, Kind = "time";
            double V = 0;
            if (!Parse(Text, V)) Invalid(Kind);
            Cell = Variant::FromDate(V);
            break;
        }
        }
        Store.SetValue(Row, Def, Cell);
    }

    // One attribute of the row being scanned, as offsets into FBuf; they hold until the buffer is
    // next compacted.
    struct TAttr {
        qsizetype NameStart, NameEnd, ValueStart, ValueEnd;
    };

    QIODevice* FDevice;
    QXmlStreamReader FXml;
    QByteArray FBuf;
    qsizetype FPos = 0; // bytes before it went to the Qt reader or the row scanner
    bool FEof = false;
    bool FHasDtd = false;
    // UTF-16 units given to FXml so far, the blanks that stand for scanned rows included.
    qint64 FGivenChars = 0;
    std::vector<TAttr> FAttrs;
    std::vector<QString> FValues;
    // The field of each attribute in FAttrs, or -1 for one to leave out.
    std::vector<int> FDefs;
    std::vector<int> FSeen; // per field, the last row that named it
    QString FSource;
    std::vector<PacketField> FFields;
    QHash<QString, int> FByEncoded;
    QHash<QString, int> FByName;
    // The row that errors are to name, counted from 1; 0 while no row is being read.
    int FRow = 0;
};

// --- packet writing ----------------------------------------------------------------------------------

// Whether XML 1.0 can carry the text (as character references where needed).
bool XmlCanHold(const QString& Text) {
    // Refuses the control characters other than tab and line breaks, FFFE and FFFF, and a
    // surrogate without its partner. The writer would otherwise produce a document that cannot be
    // read back.
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const char16_t U = Text[I].unicode();
        if (U < 0x20 && U != u'\t' && U != u'\n' && U != u'\r') return false;
        if (U == 0xFFFE || U == 0xFFFF) return false;
        if (QChar::isHighSurrogate(U)) {
            if (I + 1 >= Text.size() || !QChar::isLowSurrogate(Text[I + 1].unicode())) return false;
            ++I;
        } else if (QChar::isLowSurrogate(U))
            return false;
    }
    return true;
}

QString ScaledDecimalText(qint64 Scaled) {
    const bool Negative = Scaled < 0;
    // Subtracting as unsigned gives the right size even for the lowest qint64, whose negation
    // would overflow.
    const quint64 Abs = Negative ? quint64(0) - quint64(Scaled) : quint64(Scaled);
    QString Text = QString::number(Abs / 10000);
    // The fraction is padded to four digits before its trailing zeros go: -12500 gives 1 and
    // "2500", so "-1.25", and 500 gives 0 and "0500", so "0.05".
    QString Fraction = QStringLiteral("%1").arg(Abs % 10000, 4, 10, QLatin1Char('0'));
    while (Fraction.endsWith(u'0')) Fraction.chop(1);
    if (!Fraction.isEmpty()) Text += u'.' + Fraction;
    return Negative ? u'-' + Text : Text;
}

QString DateText(double Value) {
    int Y, M, D;
    DecodeDate(Value, Y, M, D);
    return QStringLiteral("%1%2%3")
        .arg(Y, 4, 10, QLatin1Char('0'))
        .arg(M, 2, 10, QLatin1Char('0'))
        .arg(D, 2, 10, QLatin1Char('0'));
}

QString TimeText(double Value) {
    int H, N, S, Ms;
    DecodeTime(Value, H, N, S, Ms);
    // The milliseconds follow the seconds without a point, so 9:05:07.250 becomes "09:05:07250",
    // which ParseTimeText knows by its nine digits.
    return QStringLiteral("%1:%2:%3%4")
        .arg(H, 2, 10, QLatin1Char('0'))
        .arg(N, 2, 10, QLatin1Char('0'))
        .arg(S, 2, 10, QLatin1Char('0'))
        .arg(Ms, 3, 10, QLatin1Char('0'));
}

QString CellText(TFieldType Type, const Variant& V) {
    switch (Type) {
    case ftFloat:
    case ftCurrency:
    // Writes the shortest text that reads back as the same double.
    case ftFMTBcd: return QString::number(V.ToDouble(), 'g', QLocale::FloatingPointShortest);
    case ftBCD: return ScaledDecimalText(V.ToCurrency());
    case ftBoolean: return V.ToBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ftDate: return DateText(V.ToDateTime());
    case ftTime: return TimeText(V.ToDateTime());
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp: return DateText(V.ToDateTime()) + u'T' + TimeText(V.ToDateTime());
    case ftLargeint:
    case ftLongWord:
    case ftSmallint:
    case ftShortint:
    case ftByte:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return QString::number(V.ToInt64());
    default: return V.ToString();
    }
}

} // namespace vek_dbclient
} // namespace

QString EncodePacketName(const QString& FieldName) {
    // "Unit Price" becomes "Unit_x0020_Price", and a digit in first place is escaped although it
    // may stand later on.
    QString Result;
    Result.reserve(FieldName.size() + 8);
    for (qsizetype I = 0; I < FieldName.size(); ++I) {
        const QChar C = FieldName[I];
        char16_t Code = 0;
        const bool Allowed = I == 0 ? vek_dbclient::IsNameStart(C) : vek_dbclient::IsNamePart(C);
        // An underscore that begins something looking like an escape is escaped itself: "_x0041_"
        // is written "_x005F_x0041_", so decoding gives the name back and not "A".
        if (Allowed && !(C == u'_' && vek_dbclient::EscapeAt(FieldName, I, Code)))
            Result += C;
        else
            Result += QStringLiteral("_x") +
                      QString::number(C.unicode(), 16).rightJustified(4, u'0').toUpper() + u'_';
    }
    return Result;
}

QString DecodePacketName(const QString& AttrName) {
    if (!AttrName.contains(QStringLiteral("_x"))) return AttrName;
    QString Result;
    Result.reserve(AttrName.size());
    // The loop moves on by a whole escape or by one character, so decoded text is not decoded a
    // second time.
    for (qsizetype I = 0; I < AttrName.size();) {
        char16_t Code = 0;
        if (vek_dbclient::EscapeAt(AttrName, I, Code)) {
            Result += QChar(Code);
            I += 7;
        } else
            Result += AttrName[I++];
    }
    return Result;
}

// --- the master link ---------------------------------------------------------------------------------

class TClientMasterLink : public TDataLink {
    VEK_CLASS(TClientMasterLink, TDataLink)
public:
    explicit TClientMasterLink(TClientDataSet* ADetail) : FDetail(ADetail) {}

protected:
    // All three events lead to the same check, which compares the old key with the new one and
    // leaves the detail alone when nothing has changed.
    void ActiveChanged() override { FDetail->MasterChanged(); }
    void DataSetChanged() override { FDetail->MasterChanged(); }
    void DataSetScrolled() override { FDetail->MasterChanged(); }

private:
    // Points back to the dataset that owns this link, so it is not deleted here.
    TClientDataSet* FDetail;
};

// --- TClientDataSet ----------------------------------------------------------------------------------

TClientDataSet::TClientDataSet(TComponent* AOwner)
    : TDataSet(AOwner), FMasterLink(std::make_unique<TClientMasterLink>(this)) {}

TClientDataSet::~TClientDataSet() {
    Destroying();
    // The link goes first, so that no event of the master reaches the dataset while it closes.
    // MasterSource and BuildView allow for the missing link.
    FMasterLink.reset();
    CloseQuietly();
}

void TClientDataSet::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("FileName", &TClientDataSet::FFileName, &TClientDataSet::SetFileName);
    P.Prop("IndexFieldNames", &TClientDataSet::FIndexFieldNames, &TClientDataSet::SetIndexFieldNames);
    P.Prop("MasterFields", &TClientDataSet::FMasterFields, &TClientDataSet::SetMasterFields);
    P.Prop("MasterSource", &TClientDataSet::MasterSource, &TClientDataSet::SetMasterSource);
    P.Prop("PacketRecords", &TClientDataSet::FPacketRecords, &TClientDataSet::SetPacketRecords).Default(-1);
}

// Counts every stored row, also those the master key hides.
int TClientDataSet::StoredRecordCount() const {
    return FStore ? FStore->RowCount : 0;
}

namespace {
namespace vek_dbclient {

// Reads the packet file Name into Defs and Store as a stream. Only a regular file is read (the file
// stream refuses anything else and names the file).
void ReadPacketFile(const QString& Name, TFieldDefs& Defs, TClientDataSet::TStore& Store) {
    // The stream is declared before the QFile that borrows its handle, so it is destroyed after
    // it; DontCloseHandle leaves the closing to the stream.
    TFileStream Stream(Name, fmOpenRead | fmShareDenyWrite);
    QFile File;
    if (!File.open(Stream.Handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(Name, File.errorString()));
    PacketReader(&File, Name).Read(Defs, Store);
}

} // namespace vek_dbclient
} // namespace

// These are defined here, where TStore is complete, because destroying the owned store needs its
// full type.
TClientPacket::TClientPacket() = default;
TClientPacket::TClientPacket(TClientPacket&& Other) noexcept = default;
TClientPacket& TClientPacket::operator=(TClientPacket&& Other) noexcept = default;
TClientPacket::~TClientPacket() = default;

// Touches no dataset, so a packet can be read in full, and fail, before LoadPacket replaces
// anything.
TClientPacket TClientPacket::ReadFile(const QString& FileName) {
    if (FileName.isEmpty()) throw EDatabaseError(QStringLiteral("Missing file name for the data packet"));
    TClientPacket Packet;
    Packet.FStore = std::make_unique<TClientDataSet::TStore>();
    TFieldDefs Defs;
    vek_dbclient::ReadPacketFile(FileName, Defs, *Packet.FStore);
    return Packet;
}

void TClientDataSet::LoadFromFile(const QString& AFileName) {
    // An empty name falls back to the FileName property. The file is read completely first, so a
    // failure leaves the dataset with the rows it had.
    LoadPacket(TClientPacket::ReadFile(AFileName.isEmpty() ? FFileName : AFileName));
}

void TClientDataSet::LoadPacket(TClientPacket Packet) {
    // The store is null in a packet built by default or already moved from.
    if (Packet.FStore == nullptr) throw EDatabaseError(QStringLiteral("No data packet to load"));
    InstallPacket(std::move(Packet.FStore));
}

void TClientDataSet::LoadFromStream(TStream* Stream) {
    if (Stream == nullptr) throw EDatabaseError(QStringLiteral("No stream to load the data packet from"));
    LoadFromBytes(Stream->ReadRemaining(), QStringLiteral("(stream)"));
}

// Source is used only to name the data in error messages. The dataset is touched once the whole
// packet has been read.
void TClientDataSet::LoadFromBytes(const QByteArray& Bytes, const QString& Source) {
    auto Store = std::make_unique<TStore>();
    TFieldDefs Defs;
    QBuffer Buffer;
    Buffer.setData(Bytes);
    Buffer.open(QIODevice::ReadOnly);
    vek_dbclient::PacketReader(&Buffer, Source).Read(Defs, *Store);
    InstallPacket(std::move(Store));
}

void TClientDataSet::InstallPacket(std::unique_ptr<TStore> Store) {
    // Closing comes first, since the sorted rows and the view of an open dataset refer to rows of
    // the old store.
    Close();
    if (Active()) return; // a BeforeClose handler reopened it
    FStore = std::move(Store);
    Open();
}

// Lays out an empty store from the present FieldDefs and opens it in place of any earlier one.
// Unknown types are refused before anything is replaced.
void TClientDataSet::CreateDataSet() {
    if (FieldDefs()->Count() == 0) throw EDatabaseError(QStringLiteral("No fields defined for the dataset"));
    for (int I = 0; I < FieldDefs()->Count(); ++I)
        if (DefaultFieldClass(FieldDefs()->Items(I)->DataType()) == nullptr)
            throw EDatabaseError(
                QStringLiteral("Field '%1' is of an unknown type").arg(FieldDefs()->Items(I)->Name()));
    auto Store = std::make_unique<TStore>();
    Store->Layout(*FieldDefs());
    InstallPacket(std::move(Store));
}

void TClientDataSet::EmptyDataSet() {
    CheckActive();
    // The columns and definitions stay. The sorted rows, the view and the position table hold row
    // numbers that no longer exist, so they go too.
    FStore->Clear();
    FSorted.clear();
    FView.clear();
    FPositionsValid = false;
    Resync(0);
}

void TClientDataSet::AppendRecord(const std::vector<Variant>& Values) {
    CheckActive();
    TStore& S = *FStore;
    // Convert first, so that a bad value adds nothing.
    std::vector<Variant> Cells(size_t(S.Defs.Count()), Variant::Null());
    std::vector<QByteArray> Bytes(size_t(S.Defs.Count()));
    // Values go to the fields by position: missing ones at the end stay null, and surplus ones are
    // ignored.
    for (int I = 0; I < S.Defs.Count() && size_t(I) < Values.size(); ++I) {
        const TFieldDef* Def = S.Defs[I];
        try {
            if (S.IsBlob[size_t(I)]) {
                if (!Values[size_t(I)].IsNull() && !Values[size_t(I)].IsEmpty())
                    Bytes[size_t(I)] = BlobTextToBytes(Def->DataType(), Values[size_t(I)].ToString());
            } else
                Cells[size_t(I)] = vek_dbclient::StoredForm(Def->DataType(), Values[size_t(I)]);
        } catch (const Exception& E) {
            throw EDatabaseError(QStringLiteral("Field '%1': %2").arg(Def->Name(), E.Message()));
        }
    }
    const int Row = S.AddRow();
    for (int I = 0; I < S.Defs.Count(); ++I) {
        if (S.IsBlob[size_t(I)])
            S.Blob(Row, I) = std::move(Bytes[size_t(I)]);
        else
            S.SetValue(Row, I, Cells[size_t(I)]);
    }
    // The new row sorts after its equals, as the stable order asks.
    std::vector<int> Keys;
    for (const QString& Name : FIndexFieldNames.split(u';', Qt::SkipEmptyParts))
        if (const int K = S.Defs.IndexOf(Name.trimmed()); K >= 0) Keys.push_back(K);
    const auto Less = [&](int A, int B) {
        for (int K : Keys) {
            const int C = vek_dbclient::CompareStored(S, A, B, K);
            if (C != 0) return C < 0;
        }
        return false;
    };
    // Finds the first row greater than the new one: with keys 10, 20, 20 a new 20 goes to index 3.
    // The comparison reads the new row from the store, so its cells must have been written before.
    const auto At = std::upper_bound(FSorted.begin(), FSorted.end(), Row, Less);
    const int SortedPos = int(At - FSorted.begin());
    FSorted.insert(At, Row);
    FPositionsValid = false;
    int Pos = -1;
    if (FMasterState == 0) {
        // Everything is shown: the view is the sorted order.
        Pos = SortedPos;
    } else {
        // The key has not changed but the rows have; -1 keeps BuildView from returning early.
        FMasterState = -1;
        BuildView(false);
        const std::vector<int>& Shown = View();
        for (size_t I = 0; I < Shown.size() && Pos < 0; ++I)
            if (Shown[I] == Row) Pos = int(I);
    }
    // A row that does not match the master's key is stored but not shown, and the cursor then goes
    // to the first row.
    Resync(Pos < 0 ? 0 : Pos);
}

void TClientDataSet::ReadFileStore() {
    auto Store = std::make_unique<TStore>();
    TFieldDefs Defs;
    vek_dbclient::ReadPacketFile(FFileName, Defs, *Store);
    // The store is replaced only after the file has been read without an error.
    FStore = std::move(Store);
}

void TClientDataSet::InternalInitFieldDefs() {
    // The store read for the definitions is kept, so a following InternalOpen does not read the
    // file again.
    if (!FStore && !FFileName.isEmpty()) ReadFileStore();
    if (FStore) FieldDefs()->Assign(&FStore->Defs);
}

void TClientDataSet::InternalOpen() {
    if (!FStore) {
        if (FFileName.isEmpty()) throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
        ReadFileStore();
    }
    // A chain of masters that comes back here would refresh itself forever.
    int Depth = 0;
    // Follows the chain from master to master. The limit of 64 steps ends the walk when the
    // masters form a loop that does not include this dataset, and a master of another class ends
    // it as well.
    for (TDataSource* Src = MasterSource(); Src != nullptr && Depth < 64; ++Depth) {
        auto* Master = dynamic_cast<TClientDataSet*>(Src->DataSet());
        if (Master == this) throw EDatabaseError(QStringLiteral("Circular datalinks are not allowed"));
        Src = Master != nullptr ? Master->MasterSource() : nullptr;
    }
    FieldDefs()->Assign(&FStore->Defs);
    FSorted = SortedRows(FIndexFieldNames);
    // No state has this number, so BuildView is sure to build. With Validate set it raises for key
    // fields that do not exist.
    FMasterState = -1;
    BuildView(true);
}

std::vector<int> TClientDataSet::SortedRows(const QString& IndexNames) const {
    const TStore& S = *FStore;
    std::vector<int> Keys;
    for (const QString& Part : IndexNames.split(u';', Qt::SkipEmptyParts)) {
        const QString Name = Part.trimmed();
        if (Name.isEmpty()) continue;
        const int Def = S.Defs.IndexOf(Name);
        // All the names are tested before any sorting, and nothing in the dataset changes here, so
        // callers can let the error pass.
        if (Def < 0) throw EDatabaseError(FieldNotFoundText(Name));
        if (S.IsBlob[size_t(Def)])
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be used in an index").arg(Name));
        Keys.push_back(Def);
    }
    // The rows start in storage order and the sort is stable, so rows with equal keys keep the
    // order in which they were added. Without index fields this is the result itself.
    std::vector<int> Rows(size_t(S.RowCount));
    for (int I = 0; I < S.RowCount; ++I) Rows[size_t(I)] = I;
    if (!Keys.empty())
        std::stable_sort(Rows.begin(), Rows.end(), [&](int A, int B) {
            for (int K : Keys) {
                const int C = vek_dbclient::CompareStored(S, A, B, K);
                if (C != 0) return C < 0;
            }
            return false;
        });
    return Rows;
}

TDataSource* TClientDataSet::MasterSource() const {
    return FMasterLink ? FMasterLink->DataSource() : nullptr;
}

void TClientDataSet::SetMasterSource(TDataSource* Value) {
    // Catches the direct case only; a loop through several datasets is found by InternalOpen.
    if (Value != nullptr && Value->DataSet() == this)
        throw EDatabaseError(QStringLiteral("Circular datalinks are not allowed"));
    if (FMasterLink) FMasterLink->SetDataSource(Value);
}

void TClientDataSet::SetMasterFields(const QString& Value) {
    if (Value == FMasterFields) return;
    const QString Old = FMasterFields;
    FMasterFields = Value;
    if (!Active()) return;
    try {
        FMasterState = -1;
        BuildView(true);
    } catch (...) {
        // Puts the old names back and builds their view without validation, so that the error
        // leaves the dataset as it was before.
        FMasterFields = Old;
        FMasterState = -1;
        BuildView(false);
        throw;
    }
    Resync(0);
}

void TClientDataSet::SetIndexFieldNames(const QString& Value) {
    if (!Active()) {
        FIndexFieldNames = Value;
        return;
    }
    std::vector<int> Sorted = SortedRows(Value); // raises before anything changes
    // The row number is remembered, not the position, as the position changes with the order; -1
    // matches no row and leaves the cursor at the first.
    const int Row = CurrentPos() >= 0 ? RowAt(CurrentPos()) : -1;
    FIndexFieldNames = Value;
    FSorted = std::move(Sorted);
    FMasterState = -1;
    BuildView(false);
    int Pos = 0;
    const std::vector<int>& Shown = View();
    for (size_t I = 0; I < Shown.size(); ++I)
        if (Shown[I] == Row) Pos = int(I);
    Resync(Pos);
}

void TClientDataSet::BuildView(bool Validate) {
    const TStore& S = *FStore;
    // 0 shows every row as there is no master key in force, 1 shows none, and 2 shows the rows
    // that match Key. FMasterState keeps the state of the last build; callers set it to -1 to
    // force a new one.
    int State = 0;
    std::vector<Variant> Key;
    std::vector<int> KeyDefs;
    TDataSet* Master = FMasterLink ? FMasterLink->DataSet() : nullptr;
    const QStringList MasterNames = FMasterFields.split(u';', Qt::SkipEmptyParts);
    if (Master != nullptr && FMasterLink->Active() && !MasterNames.isEmpty()) {
        State = 2;
        const QStringList IndexNames = FIndexFieldNames.split(u';', Qt::SkipEmptyParts);
        for (qsizetype I = 0; I < MasterNames.size(); ++I) {
            const QString Name = MasterNames[I].trimmed();
            // The first master field pairs with the first index field and so on; past the end of
            // the index the detail field has the master field's own name. MasterFields "Id;Kind"
            // with index "OrderId" compares Id with OrderId and Kind with Kind.
            const QString DetailName = I < IndexNames.size() ? IndexNames[I].trimmed() : Name;
            const int Def = S.Defs.IndexOf(DetailName);
            TField* MasterField = Master->FindField(Name);
            if (Def < 0 || MasterField == nullptr || S.IsBlob[size_t(Def)]) {
                // While a property is set or the dataset opened, an unknown field raises an error.
                // When the master merely moves, the detail shows no rows instead.
                if (Validate)
                    throw EDatabaseError(FieldNotFoundText(MasterField == nullptr ? Name : DetailName));
                State = 1;
                break;
            }
            Variant V = MasterField->Value();
            // A null key matches nothing, not even details whose field is null.
            if (V.IsNull() || Master->IsEmpty()) {
                State = 1;
                break;
            }
            // A text key against a number field (or the reverse) is compared in the detail field's own
            // form, so that it orders as the sorted rows do; a text that is no number matches nothing.
            const TFieldType DetailType = S.Defs[Def]->DataType();
            const bool DetailIsText = DetailType == ftString || DetailType == ftWideString ||
                                      DetailType == ftFixedChar || DetailType == ftFixedWideChar;
            if (V.IsString() != DetailIsText) {
                try {
                    V = vek_dbclient::StoredForm(DetailType, V);
                } catch (const Exception&) {
                    State = 1;
                    break;
                }
            }
            KeyDefs.push_back(Def);
            Key.push_back(V);
        }
    }
    // The same key in the same state would give the same view, so the work is saved when the
    // master moves between records with equal keys.
    if (State == FMasterState && State == 2 && Key.size() == FMasterKey.size()) {
        bool Same = true;
        for (size_t I = 0; I < Key.size() && Same; ++I) Same = VarSameValue(Key[I], FMasterKey[I]);
        if (Same) return;
    } else if (State == FMasterState && State != 2)
        return;
    FMasterState = State;
    FMasterKey = Key;
    FPositionsValid = false;
    if (State == 0) {
        // In state 0 the sorted order itself serves as the view, so no second list is kept.
        std::vector<int>().swap(FView);
        return;
    }
    FView.clear();
    if (State == 1) return;
    // When the key fields lead the index, the matching rows are one run of the sorted order.
    std::vector<int> IndexDefs;
    for (const QString& Name : FIndexFieldNames.split(u';', Qt::SkipEmptyParts))
        IndexDefs.push_back(S.Defs.IndexOf(Name.trimmed()));
    // True when the index names at least the fields of the key, in the same order. With index
    // "OrderId;Line" and a key on OrderId, the details of one order stand together.
    const bool Prefix =
        IndexDefs.size() >= KeyDefs.size() && std::equal(KeyDefs.begin(), KeyDefs.end(), IndexDefs.begin());
    const auto CompareRowToKey = [&](int Row) {
        for (size_t I = 0; I < KeyDefs.size(); ++I) {
            const int C = vek_dbclient::CompareCells(S.Value(Row, KeyDefs[I]), Key[I]);
            if (C != 0) return C;
        }
        return 0;
    };
    if (Prefix) {
        // Two binary searches find the run: among the keys 3, 5, 5, 8 the key 5 gives the
        // positions 1 up to, but not including, 3.
        const auto Lo = std::partition_point(FSorted.begin(), FSorted.end(),
                                             [&](int Row) { return CompareRowToKey(Row) < 0; });
        const auto Hi =
            std::partition_point(Lo, FSorted.end(), [&](int Row) { return CompareRowToKey(Row) == 0; });
        FView.assign(Lo, Hi);
    } else {
        // Walking the sorted rows keeps the index order among those that match.
        for (int Row : FSorted)
            if (CompareRowToKey(Row) == 0) FView.push_back(Row);
    }
}

void TClientDataSet::MasterChanged() {
    if (!Active() || !FStore) return;
    const int OldState = FMasterState;
    // Copied, as BuildView overwrites the key before the two can be compared.
    const std::vector<Variant> OldKey = FMasterKey;
    const auto OldSize = View().size();
    BuildView(false);
    const bool Changed = OldState != FMasterState || OldSize != View().size() ||
                         OldKey.size() != FMasterKey.size() ||
                         !std::equal(OldKey.begin(), OldKey.end(), FMasterKey.begin(),
                                     [](const Variant& A, const Variant& B) { return VarSameValue(A, B); });
    // Without a change the detail keeps its cursor while the master scrolls or refreshes;
    // otherwise it goes to its first row.
    if (Changed) Resync(0);
}

Variant TClientDataSet::GetRecordValue(int Pos, int DefIndex) const {
    // Pos is a place in the view and RowAt turns it into the row number. Anything out of range, or
    // a blob field, reads as null instead of raising.
    if (!FStore || Pos < 0 || Pos >= ViewCount() || DefIndex < 0 || DefIndex >= FStore->Defs.Count() ||
        FStore->IsBlob[size_t(DefIndex)])
        return Variant::Null();
    return FStore->Value(RowAt(Pos), DefIndex);
}

QByteArray TClientDataSet::GetRecordBlob(int Pos, int DefIndex) const {
    if (!FStore || Pos < 0 || Pos >= ViewCount() || DefIndex < 0 || DefIndex >= FStore->Defs.Count() ||
        !FStore->IsBlob[size_t(DefIndex)])
        return QByteArray();
    return FStore->Blob(RowAt(Pos), DefIndex);
}

TBookmark TClientDataSet::BookmarkAt(int Pos) const {
    if (Pos < 0 || Pos >= ViewCount()) return TBookmark();
    // The bookmark holds the row number, so it still finds its record after the index or the
    // master key has changed.
    const qint32 Row = RowAt(Pos);
    return TBookmark(reinterpret_cast<const char*>(&Row), sizeof(Row));
}

int TClientDataSet::PositionOf(const TBookmark& Bookmark) const {
    // A bookmark of another size, or one for a row the store does not have, gives -1, as does a
    // row that is not in the view.
    if (!FStore || Bookmark.size() != sizeof(qint32)) return -1;
    qint32 Row = 0;
    // Copied byte by byte since the data of a byte array need not be aligned for an integer.
    std::memcpy(&Row, Bookmark.constData(), sizeof(Row));
    if (Row < 0 || Row >= FStore->RowCount) return -1;
    const std::vector<int>& Shown = View();
    if (Shown.size() <= 32) {
        for (size_t I = 0; I < Shown.size(); ++I)
            if (Shown[I] == Row) return int(I);
        return -1;
    }
    // For larger views a table from row to position is filled once and then answers at once. It
    // has to be marked invalid whenever the view or the number of rows changes.
    if (!FPositionsValid) {
        // Rows left at -1 are those the view does not show.
        FPositionOfRow.assign(size_t(FStore->RowCount), -1);
        for (size_t I = 0; I < Shown.size(); ++I) FPositionOfRow[size_t(Shown[I])] = int(I);
        FPositionsValid = true;
    }
    return FPositionOfRow[size_t(Row)];
}

// --- writing -----------------------------------------------------------------------------------------

QByteArray TClientDataSet::SaveToBytes() {
    // Writes every stored row in storage order, whatever the index and the master show. Without a
    // store just the definitions are written.
    const TFieldDefs& Defs = FStore ? FStore->Defs : *FieldDefs();
    std::vector<const vek_dbclient::FieldTypeName*> Types;
    for (int I = 0; I < Defs.Count(); ++I) {
        // All the types are looked up before any output, so a field the packet cannot hold is
        // refused at once.
        const vek_dbclient::FieldTypeName* T = vek_dbclient::PacketTypeOf(Defs[I]->DataType());
        if (T == nullptr)
            throw EDatabaseError(
                QStringLiteral("Field '%1' has a type the data packet cannot hold").arg(Defs[I]->Name()));
        Types.push_back(T);
    }
    QByteArray Out;
    QXmlStreamWriter W(&Out);
    W.setAutoFormatting(true);
    W.setAutoFormattingIndent(1);
    W.writeStartDocument();
    W.writeStartElement(QStringLiteral("DATAPACKET"));
    W.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    W.writeStartElement(QStringLiteral("METADATA"));
    W.writeStartElement(QStringLiteral("FIELDS"));
    for (int I = 0; I < Defs.Count(); ++I) {
        const TFieldDef* Def = Defs[I];
        if (!vek_dbclient::XmlCanHold(Def->Name()))
            throw EDatabaseError(QStringLiteral("Field name '%1' cannot be written to XML").arg(Def->Name()));
        W.writeStartElement(QStringLiteral("FIELD"));
        W.writeAttribute(QStringLiteral("attrname"), Def->Name());
        W.writeAttribute(QStringLiteral("fieldtype"), QString::fromUtf16(Types[size_t(I)]->Name));
        // The empty SUBTYPE in the table stands for an absent attribute, so it is not written.
        if (Types[size_t(I)]->SubType != nullptr && *Types[size_t(I)]->SubType != 0)
            W.writeAttribute(QStringLiteral("SUBTYPE"), QString::fromUtf16(Types[size_t(I)]->SubType));
        if (Def->DataType() == ftString || Def->DataType() == ftWideString)
            W.writeAttribute(QStringLiteral("WIDTH"), QString::number(Def->Size()));
        if (Def->DataType() == ftBCD || Def->DataType() == ftFMTBcd) {
            if (Def->Precision() > 0)
                W.writeAttribute(QStringLiteral("WIDTH"), QString::number(Def->Precision()));
            W.writeAttribute(QStringLiteral("DECIMALS"), QString::number(Def->Size()));
        }
        if (Def->Required()) W.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
        W.writeEndElement();
    }
    W.writeEndElement(); // FIELDS
    // Read skips this element, as ReadMetadata looks for FIELDS alone.
    W.writeEmptyElement(QStringLiteral("PARAMS"));
    W.writeEndElement(); // METADATA
    W.writeStartElement(QStringLiteral("ROWDATA"));
    std::vector<QString> Names;
    // The names are encoded once here and not again for every row.
    for (int I = 0; I < Defs.Count(); ++I) Names.push_back(EncodePacketName(Defs[I]->Name()));
    const int Rows = FStore ? FStore->RowCount : 0;
    for (int Row = 0; Row < Rows; ++Row) {
        W.writeStartElement(QStringLiteral("ROW"));
        for (int I = 0; I < Defs.Count(); ++I) {
            const TFieldType Type = Defs[I]->DataType();
            QString Text;
            if (FStore->IsBlob[size_t(I)]) {
                const QByteArray& Bytes = FStore->Blob(Row, I);
                // An empty blob is left out and reads back as empty, because a new row starts with
                // empty byte arrays.
                if (Bytes.isEmpty()) continue;
                Text = Type == ftMemo || Type == ftWideMemo ? BlobBytesToText(Type, Bytes)
                                                            : QString::fromLatin1(Bytes.toBase64());
            } else {
                // A null is written by leaving its attribute out, while an empty text is written
                // as an empty attribute; reading a string field keeps the two apart.
                if (FStore->IsNullAt(Row, I)) continue;
                const Variant V = FStore->Value(Row, I);
                Text = vek_dbclient::CellText(Type, V);
            }
            if (!vek_dbclient::XmlCanHold(Text))
                throw EDatabaseError(
                    QStringLiteral("Row %1, field '%2': the value holds characters XML cannot carry")
                        .arg(Row + 1)
                        .arg(Defs[I]->Name()));
            W.writeAttribute(Names[size_t(I)], Text);
        }
        W.writeEndElement();
    }
    W.writeEndElement(); // ROWDATA
    W.writeEndElement(); // DATAPACKET
    W.writeEndDocument();
    return Out;
}

void TClientDataSet::SaveToStream(TStream* Stream) {
    if (Stream == nullptr) throw EDatabaseError(QStringLiteral("No stream to save the data packet to"));
    Stream->WriteBuffer(SaveToBytes());
}

void TClientDataSet::SaveToFile(const QString& AFileName) {
    const QString Name = AFileName.isEmpty() ? FFileName : AFileName;
    if (Name.isEmpty()) throw EDatabaseError(QStringLiteral("Missing file name for the data packet"));
    // The whole packet is built before the file is touched, so a value that cannot be written
    // leaves the existing file as it was.
    WriteFileAtomically(Name, SaveToBytes());
}

void RegisterDBClasses() {
    RegisterClasses(
        {TClientDataSet::StaticClass(),   TDataSource::StaticClass(),        TStringField::StaticClass(),
         TWideStringField::StaticClass(), TIntegerField::StaticClass(),      TSmallintField::StaticClass(),
         TAutoIncField::StaticClass(),    TLargeintField::StaticClass(),     TFloatField::StaticClass(),
         TCurrencyField::StaticClass(),   TBCDField::StaticClass(),          TFMTBCDField::StaticClass(),
         TBooleanField::StaticClass(),    TDateField::StaticClass(),         TTimeField::StaticClass(),
         TDateTimeField::StaticClass(),   TSQLTimeStampField::StaticClass(), TMemoField::StaticClass(),
         TWideMemoField::StaticClass(),   TBlobField::StaticClass(),         TGraphicField::StaticClass()});
}

} // namespace vekora
