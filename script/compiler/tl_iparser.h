#pragma once
// The lexer of every script language. It holds the source text and a current position and offers token
// readers that the grammar interpreter calls as it runs the grammar's rules; there is no token stream.
// Every reader starts at the current position and, when it reads something, leaves the position after
// it; a reader that finds nothing of its kind returns an empty text (callers restore positions
// themselves when a rule fails). All settings come from the grammar's `parser` element (ApplySetting).
//
// Positions are 1-based indexes into the text, in UTF-16 code units; Size()+1 is the end of the text.
// GetXYPosition gives them as "line:col", both counted from 1.

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <bitset>

namespace vekora {

class TtlXMLItem;

class TtlParser {
public:
    TtlParser();

    // Every setting back to its default (keywords emptied); the text and the position stay.
    void Clear();
    // Applies one child of a grammar's `parser` element: Name is the element name (any case), Value its
    // `text` attribute. Returns false for names that are not lexer settings (`keywords`, `errors`, and
    // `declarevars`, which belongs to the compiler).
    bool ApplySetting(const QString& Name, const QString& Value);
    // Takes a grammar's `parser` element: adds the names of its `keywords` children to the keywords and
    // applies every setting child. Call Clear first when switching languages.
    void LoadSettings(const TtlXMLItem* ParserElement);

    // Settings.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
    QString CommentBlock1() const { return FCommentBlock1; }
    // "open,close"; the markers are the first two comma-separated items, each only when present.
    void SetCommentBlock1(const QString& Value);
    QString CommentBlock2() const { return FCommentBlock2; }
    void SetCommentBlock2(const QString& Value);
    QString CommentLine1() const { return FCommentLine1; }
    void SetCommentLine1(const QString& Value) { FCommentLine1 = Value; }
    QString CommentLine2() const { return FCommentLine2; }
    void SetCommentLine2(const QString& Value) { FCommentLine2 = Value; }
    QString HexSequence() const { return FHexSequence; }
    void SetHexSequence(const QString& Value) { FHexSequence = Value; }
    // The identifier character set becomes exactly the characters of Value (each taken modulo 256).
    void ConstructCharset(const QString& Value);
    // Adds the characters #128 to #255 to the identifier set (the scripts' extended character set).
    void AddExtendedCharset();
    bool InIdentifierCharset(QChar C) const { return C.unicode() < 256 && FIdentifierCharset[C.unicode()]; }
    QString SkipChar() const { return FSkipChar; }
    void SetSkipChar(const QString& Value) { FSkipChar = Value; }
    bool SkipEOL() const { return FSkipEOL; }
    void SetSkipEOL(bool Value) { FSkipEOL = Value; }
    bool SpecStrChar() const { return FSpecStrChar; }
    void SetSpecStrChar(bool Value) { FSpecStrChar = Value; }
    QString StringQuotes() const { return FStringQuotes; }
    void SetStringQuotes(const QString& Value) { FStringQuotes = Value; }

    // Keywords, kept sorted without regard to case.
    const QStringList& Keywords() const { return FKeywords; }
    void AddKeyword(const QString& Word);
    // With CaseSensitive an exact match, otherwise without regard to case.
    bool IsKeyWord(const QString& Word) const;

    // Text and position.
    void SetText(const QString& Value);
    QString Text() const { return FText.left(FSize); }
    int Size() const { return FSize; }
    int Position() const { return FPosition; }
    // Clamped to 1..Size()+1.
    void SetPosition(int Value);
    // Where the token being read begins (set when blanks have been skipped).
    int LastPosition() const { return FLastPosition; }

    // Token readers.
    // Skips blanks, comments and line continuations.
    void SkipSpaces();
    // Skips blanks, then one or more line-end characters; true when there was a line end.
    bool GetEOL();
    // One punctuation character (codes 33-47, 58-64, 91-96, 123-126), without blank skipping.
    QString GetChar();
    // One word of identifier characters, keywords included.
    QString Ident();
    // An identifier that is not a keyword; after a keyword the result is empty but the position stays
    // after the word.
    QString GetIdent();
    QString GetWord();
    // A string literal of quoted and "#code" pieces, returned joined and enclosed in single quotes.
    QString GetString();
    // An unsigned number; hexadecimal numbers come back with the prefix "$" in every language.
    QString GetNumber();
    // The raw text of a report reference, read after its opening bracket, up to the matching closing
    // bracket (which is left in place).
    QString GetVKString();

    // The first block comment (lowest position) that the readers met without its end: 0 when none,
    // else its 1-based position. SetText forgets it. (A string without its end simply is no string.)
    int UnclosedPosition() const { return FUnclosedPosition; }

    // Positions.
    QString GetXYPosition() const;
    // The plain position of (column X, line Y); -1 when the line does not exist.
    int GetPlainPosition(const QPoint& Point) const;

private:
    QChar At(int Pos) const { return Pos >= 1 && Pos <= FSize ? FText[Pos - 1] : QChar(); }
    bool TextAt(int Pos, const QString& Marker) const;
    // Whether a line comment begins at Pos with Marker.
    bool CommentLineAt(int Pos, const QString& Marker) const;
    bool IsBlank(QChar C) const;
    bool ReadUnsignedInteger();
    bool ReadUnsignedReal();
    bool ReadQuotedPiece(QString& Piece);
    bool ReadControlCharPiece(QString& Piece);
    static void SplitCommentBlock(const QString& Value, QString& Open, QString& Close);
    void NoteUnclosed(int Pos);

    bool FCaseSensitive = false;
    QString FCommentBlock1, FCommentBlock11, FCommentBlock12;
    QString FCommentBlock2, FCommentBlock21, FCommentBlock22;
    QString FCommentLine1, FCommentLine2;
    QString FHexSequence;
    std::bitset<256> FIdentifierCharset;
    QStringList FKeywords;
    QSet<QString> FKeywordsExact;
    QSet<QString> FKeywordsFolded;
    int FLastPosition = 1;
    int FPosition = 1;
    int FSize = 0;
    QString FSkipChar;
    bool FSkipEOL = true;
    QString FStringQuotes;
    QString FText;
    QList<int> FYList;
    bool FSpecStrChar = false;
    int FUnclosedPosition = 0;
};

} // namespace vekora
