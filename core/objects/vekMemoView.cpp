/*
 * Turns the template of a text object into the text it prints and writes the result as attributes
 * for a prepared page. BeforePrint saves the template lines, GetData replaces expressions by
 * formatted values and settles highlight, repeated text and overflow, and AfterPrint puts the
 * template back for the next record. ExtractMacros later fills in the page total and copy name,
 * which GetData leaves as markers. The template is split into pieces once and reused while lines
 * and delimiters stay the same. FValue carries the last calculated value from the formatting step
 * to the highlight condition.
 */
#include "core/objects/vekMemoView.h"

#include "core/data/vekDataSets.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekStyles.h"
#include "core/xml/vekXML.h"
#include "rtl/Conversions.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"
#include "rtl/FormatFloat.h"
#include <cmath>

namespace vekora {

namespace {

// The views point at literals, which live as long as the program, so a flag costs no allocation.
QStringView vekMemoFlag(bool B) {
    return B ? QStringView(u"1") : QStringView(u"0");
}

bool vekMemoFloatDiffers(double A, double B) {
    return std::fabs(A - B) > 0.0001;
}

// Whether a format's conversions ask for an integer (%d, %u): its literal text ("%2.2f EUR") does not.
bool vekMemoIntegerFormat(const QString& F) {
    // Each percent sign is followed past its width and precision to the conversion letter. "%2.2f"
    // ends at f and does not count, "%5d" ends at d and does. In "%%d" the second percent sign is
    // taken as the letter, so the d behind it is plain text.
    for (qsizetype I = 0; I < F.size(); ++I) {
        if (F[I] != u'%') continue;
        ++I;
        while (I < F.size() &&
               (F[I].isDigit() || F[I] == u'-' || F[I] == u'.' || F[I] == u':' || F[I] == u'*'))
            ++I;
        // The format ends inside a conversion, so there is no letter to judge.
        if (I >= F.size()) break;
        const char16_t Type = F[I].toLower().unicode();
        if (Type == u'd' || Type == u'u') return true;
    }
    return false;
}

// A value that is a number equal to zero (strings never are).
bool vekMemoIsZero(const Variant& V) {
    // A text "0" is therefore kept when zeros are hidden, as are null and empty values.
    if (V.IsString() || V.IsNull() || V.IsEmpty()) return false;
    try {
        return V.ToDouble() == 0;
    } catch (const std::exception&) {
        // A value that cannot be read as a number is not zero and stays visible.
        return false;
    }
}

QString vekMemoPlainText(const Variant& V) {
    try {
        return VarToStr(V);
    } catch (const std::exception&) {
        // A value without a text form prints as nothing instead of stopping the report.
        return QString();
    }
}

// Replaces every occurrence of Macro (letter case ignored) by Value.
bool vekMemoReplaceAll(QString& S, const QString& Macro, const QString& Value) {
    // Macro must not be empty: an empty one matches at each position and the loop would not end.
    bool Any = false;
    qsizetype From = 0;
    for (;;) {
        const qsizetype At = S.indexOf(Macro, From, Qt::CaseInsensitive);
        if (At < 0) break;
        S.replace(At, Macro.size(), Value);
        // The search goes on behind the inserted text, so a Value that itself contains Macro is
        // not replaced again.
        From = At + Value.size();
        Any = true;
    }
    return Any;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TvekFormat

void TvekFormat::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("DecimalSeparator"), &TvekFormat::DecimalSeparator, &TvekFormat::DecimalSeparator);
    P.Prop(QStringLiteral("ThousandSeparator"), &TvekFormat::ThousandSeparator,
           &TvekFormat::ThousandSeparator);
    P.Prop(QStringLiteral("FormatStr"), &TvekFormat::FormatStr, &TvekFormat::FormatStr);
    P.Prop(QStringLiteral("Kind"), &TvekFormat::Kind, &TvekFormat::Kind).Default(fkText);
}

// The four fields are copied; a source of another class, or null, changes nothing.
void TvekFormat::Assign(TPersistent* Source) {
    auto* F = dynamic_cast<TvekFormat*>(Source);
    if (F == nullptr || F == this) return;
    DecimalSeparator = F->DecimalSeparator;
    ThousandSeparator = F->ThousandSeparator;
    FormatStr = F->FormatStr;
    Kind = F->Kind;
}

// ---------------------------------------------------------------------------------------------------
// TvekCustomMemoView

TvekCustomMemoView::TvekCustomMemoView(TComponent* AOwner) : TvekStretcheable(AOwner) {
    // Text objects write their own differences.
    SetvkComponentStyle(vkComponentStyle() - TvekComponentStyle{csDefaultDiff});
    // The parent's font, and ParentFont, come from the base constructor.
    FLastValue = Variant::Null();
}

TvekCustomMemoView::~TvekCustomMemoView() = default;

void TvekCustomMemoView::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("FirstParaBreak"), &TvekCustomMemoView::FirstParaBreak,
           &TvekCustomMemoView::SetFirstParaBreak)
        .Default(false);
    P.Prop(QStringLiteral("LastParaBreak"), &TvekCustomMemoView::LastParaBreak,
           &TvekCustomMemoView::SetLastParaBreak)
        .Default(false);
    PublishCursor(P);
    PublishTagStr(P);
    PublishURL(P);
}

// DataLink chooses between the full list of the text object and the shorter one of the system
// text. What the shorter list leaves out, such as LineSpacing or Clipped, still exists in the
// object but is not published. The order of the calls is the order in which the properties are
// declared.
void TvekCustomMemoView::PublishMemoProperties(TPropertyBuilder& P, bool DataLink) {
    using M = TvekCustomMemoView;
    P.Prop(QStringLiteral("AutoWidth"), &M::AutoWidth, &M::SetAutoWidth).Default(false);
    if (DataLink) {
        P.Prop(QStringLiteral("AllowExpressions"), &M::AllowExpressions, &M::SetAllowExpressions)
            .Default(true);
        P.Prop(QStringLiteral("AllowHTMLTags"), &M::AllowHTMLTags, &M::SetAllowHTMLTags).Default(false);
    }
    P.Prop(QStringLiteral("CharSpacing"), &M::CharSpacing, &M::SetCharSpacing)
        .Stored(&M::IsCharSpacingStored);
    if (DataLink) P.Prop(QStringLiteral("Clipped"), &M::Clipped, &M::SetClipped).Default(true);
    PublishColor(P);
    if (DataLink) PublishDataLink(P);
    P.Prop(QStringLiteral("DisplayFormat"), &M::DisplayFormat, &M::SetDisplayFormat);
    if (DataLink) {
        P.Prop(QStringLiteral("ExpressionDelimiters"), &M::ExpressionDelimiters, &M::SetExpressionDelimiters)
            .Stored(&M::IsDelimitersStored);
        P.Prop(QStringLiteral("FlowTo"), &M::FlowTo, &M::SetFlowTo);
    }
    P.Prop(QStringLiteral("Font"), &TvekComponent::Font, &TvekComponent::SetFont)
        .Stored(&TvekComponent::IsFontStored);
    PublishFrame(P);
    P.Prop(QStringLiteral("GapX"), &M::GapX, &M::SetGapX).Stored(&M::IsGapXStored);
    P.Prop(QStringLiteral("GapY"), &M::GapY, &M::SetGapY).Stored(&M::IsGapYStored);
    P.Prop(QStringLiteral("HAlign"), &M::HAlign, &M::SetHAlign).Default(haLeft);
    P.Prop(QStringLiteral("HideZeros"), &M::HideZeros, &M::SetHideZeros).Default(false);
    P.Prop(QStringLiteral("Highlight"), &M::Highlight, &M::SetHighlight).Stored(&M::IsHighlightStored);
    if (DataLink)
        P.Prop(QStringLiteral("LineSpacing"), &M::LineSpacing, &M::SetLineSpacing)
            .Stored(&M::IsLineSpacingStored);
    P.Prop(QStringLiteral("Memo"), &M::Memo, &M::SetMemo);
    if (DataLink)
        P.Prop(QStringLiteral("ParagraphGap"), &M::ParagraphGap, &M::SetParagraphGap)
            .Stored(&M::IsParagraphGapStored);
    P.Prop(QStringLiteral("ParentFont"), &TvekComponent::ParentFont, &TvekComponent::SetParentFont)
        .Default(true);
    P.Prop(QStringLiteral("Rotation"), &M::Rotation, &M::SetRotation).Default(0);
    P.Prop(QStringLiteral("RTLReading"), &M::RTLReading, &M::SetRTLReading).Default(false);
    P.Prop(QStringLiteral("Style"), &M::Style, &M::SetStyle);
    P.Prop(QStringLiteral("SuppressRepeated"), &M::SuppressRepeated, &M::SetSuppressRepeated).Default(false);
    if (DataLink) {
        P.Prop(QStringLiteral("Underlines"), &M::Underlines, &M::SetUnderlines).Default(false);
        P.Prop(QStringLiteral("WordBreak"), &M::WordBreak, &M::SetWordBreak).Default(false);
    }
    // The system text lists its properties by name; the text object keeps VAlign last.
    if (!DataLink) P.Prop(QStringLiteral("VAlign"), &M::VAlign, &M::SetVAlign).Default(vaTop);
    P.Prop(QStringLiteral("WordWrap"), &M::WordWrap, &M::SetWordWrap).Default(true);
    if (DataLink) {
        P.Prop(QStringLiteral("Wysiwyg"), &M::Wysiwyg, &M::SetWysiwyg).Default(true);
        P.Prop(QStringLiteral("VAlign"), &M::VAlign, &M::SetVAlign).Default(vaTop);
    }
}

void TvekMemoView::DeclareProperties(TPropertyBuilder& P) {
    PublishMemoProperties(P, true);
}

void TvekSysMemoView::DeclareProperties(TPropertyBuilder& P) {
    PublishMemoProperties(P, false);
}

void TvekCustomMemoView::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // FFlowTo points to another object that this one does not own. Without this reset GetData
    // would write into an object that is gone.
    if (Operation == opRemove && FFlowTo != nullptr && AComponent == FFlowTo) FFlowTo = nullptr;
}

// GetData decides whether the highlight is active, so the answer belongs to the record calculated
// last.
TvekFont* TvekCustomMemoView::CurrentFont() const {
    return FHighlight->Active() ? FHighlight->Font() : Font();
}

void TvekCustomMemoView::BeforePrint() {
    inherited::BeforePrint();
    // The same template as for the last copy stays saved, and known plain or not.
    if (!IsDataField() && !FMemo->SameLines(FTempMemo)) {
        // GetData is about to overwrite the template with values. Without the saved copy, "[Name]"
        // would turn into the first record's name and stay that name for the records after it.
        FTempMemo = FMemo->Items();
        FTempPlain = TvekWideStrings::IsPlain(FTempMemo);
    }
}

void TvekCustomMemoView::AfterPrint() {
    // The test matches the one in BeforePrint: for a data field no template was saved, and
    // restoring would bring back lines from some earlier state.
    if (!IsDataField()) FMemo->Restore(FTempMemo, FTempPlain);
    inherited::AfterPrint();
}

// Formats Value by Format, or by the object's own display format when Format is null. An exception
// during conversion or formatting is swallowed and the value then prints as plain text, so a wrong
// format does not stop the report.
QString TvekCustomMemoView::FormatData(const Variant& Value, TvekFormat* Format) {
    if (Format == nullptr) Format = FDisplayFormat.get();
    // Null gives an empty text for each kind, so a null boolean shows neither of its two words.
    if (Value.IsNull()) return QString();
    try {
        switch (Format->Kind) {
        case fkText: return VarToStr(Value);
        case fkNumeric: {
            const QString& F = Format->FormatStr;
            QString Result;
            // Three ways to format a number: "#,##0.00" and "0.00" are picture formats, "%d" needs
            // an integer argument, and others such as "%2.2f" need a floating one. The zero counts
            // only at the start, because "%10.2f" holds one too.
            if (F.contains(u'#') || F.startsWith(u'0'))
                Result = FormatFloat(F, Value.ToDouble());
            else if (vekMemoIntegerFormat(F))
                Result = vekora::Format(F, {Variant(qint64(Value.ToInt64()))});
            else
                Result = vekora::Format(F, {Variant(Value.ToDouble())});
            const QChar LocaleDecimal = FormatSettings.DecimalSeparator;
            const QChar LocaleThousand = FormatSettings.ThousandSeparator;
            // The decimal position is found before the thousands are replaced. For "1,234.50" with
            // '.' for thousands and ',' for decimals it is 5; the text becomes "1.234.50" and then
            // "1.234,50". Searched afterwards, a whole number such as "1.234" would have its
            // thousands mark taken for the decimal one. Each replacement is one character for one,
            // so the position stays valid.
            qsizetype DecimalAt = -1;
            if (Format->DecimalSeparator.size() == 1 && Format->DecimalSeparator[0] != LocaleDecimal)
                DecimalAt = Result.lastIndexOf(LocaleDecimal);
            if (Format->ThousandSeparator.size() == 1 && Format->ThousandSeparator[0] != LocaleThousand)
                Result.replace(LocaleThousand, Format->ThousandSeparator[0]);
            if (DecimalAt >= 0) Result[DecimalAt] = Format->DecimalSeparator[0];
            return Result;
        }
        case fkDateTime: return FormatDateTime(Format->FormatStr, Value.ToDateTime());
        case fkBoolean: {
            // The text for false comes first: "No,Yes" gives "No" for false and "Yes" for true.
            // Without a comma the whole string stands for false, and true prints nothing.
            const qsizetype Comma = Format->FormatStr.indexOf(u',');
            const QString False = Comma < 0 ? Format->FormatStr : Format->FormatStr.left(Comma);
            const QString True = Comma < 0 ? QString() : Format->FormatStr.mid(Comma + 1);
            return Value.ToBool() ? True : False;
        }
        }
    } catch (const std::exception&) {
    }
    // Reached when the conversion or the formatting threw, for example for a text that is not a
    // number under a numeric format.
    return vekMemoPlainText(Value);
}

namespace {

// An expression's trailing " #Kformat" names the format for its value; the rest is calculated.
// Nil when there is none.
std::unique_ptr<TvekFormat> vekMemoInlineFormat(const QString& Expression, QString& Expr) {
    // Worked example: "Price #n%2,2f" gives the expression "Price" and the format part "n%2,2f".
    // The n makes it numeric, the comma becomes the decimal separator and is turned into a point,
    // and FormatStr is "%2.2f". With a point as the locale's decimal separator, 1234.5 then prints
    // as "1234,50".
    Expr = Expression;
    const qsizetype Sharp = Expression.contains(u'#') ? Expression.indexOf(QStringLiteral(" #")) : -1;
    // A closing parenthesis behind the mark shows that " #" stands inside a call, as in "Pos(' #',
    // S)", so the whole text is the expression.
    if (Sharp < 0 || Expression.mid(Sharp + 2).contains(u')')) return nullptr;
    Expr = Expression.left(Sharp);
    QString F = Expression.mid(Sharp + 2);
    auto Inline = std::make_unique<TvekFormat>();
    // The first letter alone picks the kind, in either case, and is then cut off: "ddd.mm.yyyy" is
    // a date with the format "dd.mm.yyyy". Other letters, or none, mean text.
    const QChar K = F.isEmpty() ? QChar() : F[0].toUpper();
    if (K == u'N')
        Inline->Kind = fkNumeric;
    else if (K == u'D' || K == u'T')
        Inline->Kind = fkDateTime;
    else if (K == u'B')
        Inline->Kind = fkBoolean;
    else
        Inline->Kind = fkText;
    if (Inline->Kind == fkNumeric)
        for (QChar& C : F)
            if (C == u',' || C == u'-' || C == u'.') {
                Inline->DecimalSeparator = QString(C);
                C = u'.';
            }
    Inline->FormatStr = F.mid(1, 255);
    return Inline;
}

bool vekMemoHasBreak(const QString& S) {
    // Most characters lie between CR and the line separator: two comparisons each.
    for (const QChar C : S) {
        // GetData asks this about the finished text: a break inside a value means that the text
        // has to be split into lines again.
        const char16_t U = C.unicode();
        if (U <= u'\r' ? (U == u'\r' || U == u'\n' || U == 0) : U == 0x2028) return true;
    }
    return false;
}

} // namespace

// The text as GetData rewrites it: the literal runs between the expressions, and each expression with
// its inline format. A search resumes behind the value it put in, so where the expressions lie depends
// on the template alone.
struct TvekCustomMemoView::TTemplatePieces {
    struct TPiece {
        QString Literal; // what stands before the expression
        QString Expr;
        std::unique_ptr<TvekFormat> Inline;
    };
    // Lines and Delimiters are what the pieces were made from; TemplatePieces compares them with
    // the current ones to see whether the pieces still hold.
    QList<TvekWideStrings::TWString> Lines;
    QString Delimiters;
    // The text holds the opening delimiter: it is set again, rewritten or not.
    bool Rewrites = false;
    std::vector<TPiece> Pieces;
    // What stands behind the last expression, or the whole text when there is none.
    QString Tail;
    // The tail ended with the line break that closes the text, and it is left out of Tail.
    bool TailBreak = false;
};

// Returns the cached pieces while template and delimiters are unchanged, and otherwise makes new
// ones. A new object replaces the old and the old is not altered, so a caller that still holds it
// can finish its loop. The check for shared string data comes first because it avoids comparing
// characters.
std::shared_ptr<const TvekCustomMemoView::TTemplatePieces> TvekCustomMemoView::TemplatePieces() {
    if (FPieces != nullptr &&
        (FPieces->Delimiters.isSharedWith(FExpressionDelimiters) ||
         FPieces->Delimiters == FExpressionDelimiters) &&
        FMemo->SameLines(FPieces->Lines))
        return FPieces;
    auto P = std::make_shared<TTemplatePieces>();
    P->Lines = FMemo->Items();
    P->Delimiters = FExpressionDelimiters;
    // The delimiters are one string split at its first comma: "[,]" gives "[" and "]". Without a
    // comma the closing one is empty.
    const qsizetype Comma = FExpressionDelimiters.indexOf(u',');
    const QString Open = (Comma < 0 ? FExpressionDelimiters : FExpressionDelimiters.left(Comma)).left(255);
    const QString Close = (Comma < 0 ? QString() : FExpressionDelimiters.mid(Comma + 1)).left(255);
    const QString S = Text();
    P->Rewrites = !Open.isEmpty() && S.contains(Open);
    int Done = 0; // characters of S already taken into pieces
    if (P->Rewrites) {
        int I = 0, J = 0;
        QString Inner;
        // Positions from the search count from 1, Done counts characters. In "Sum: [Total] EUR"
        // the bracket opens at I = 6 and closes at J = 12, so the literal is the 5 characters
        // "Sum: ", Done becomes 12 and the tail is " EUR".
        while (vekFindBracketed(S, Open, Close, Done + 1, I, J, Inner)) {
            TTemplatePieces::TPiece Piece;
            Piece.Literal = S.mid(Done, I - 1 - Done);
            Piece.Inline = vekMemoInlineFormat(Inner, Piece.Expr);
            P->Pieces.push_back(std::move(Piece));
            Done = J;
        }
    }
    P->Tail = S.mid(Done);
    // Text() ends its lines with CR LF. Taking the last break off lets GetData set a one-line
    // result without splitting it.
    P->TailBreak = P->Tail.endsWith(QLatin1String("\r\n"));
    if (P->TailBreak) P->Tail.chop(2);
    FPieces = std::move(P);
    return FPieces;
}

// For a single expression outside the template; its inline format is split off anew on each call,
// as nothing is cached here.
QString TvekCustomMemoView::CalcAndFormat(const QString& Expression) {
    QString Expr;
    const std::unique_ptr<TvekFormat> Inline = vekMemoInlineFormat(Expression, Expr);
    return CalcFormatted(vekCalcHost(this), Expr, Inline.get());
}

// Leaves the raw value in FValue besides returning its text. The two macros are put back in square
// brackets whatever the object's delimiters are, because ExtractMacros looks for exactly that
// form. Without a host the value is null and the text empty.
QString TvekCustomMemoView::CalcFormatted(IvekCalcHost* Host, const QString& Expr, TvekFormat* Inline) {
    // Two macros are left for the final pass; names of another length or end are neither.
    const bool MacroEnd = !Expr.isEmpty() && Expr.back() == u'#';
    if (MacroEnd && Expr.size() == 11 && Expr.compare(QLatin1String("TOTALPAGES#"), Qt::CaseInsensitive) == 0)
        FValue = QStringLiteral("[TotalPages#]");
    else if (MacroEnd && Expr.size() == 9 &&
             Expr.compare(QLatin1String("COPYNAME#"), Qt::CaseInsensitive) == 0)
        FValue = QStringLiteral("[CopyName#]");
    else if (Host != nullptr)
        FValue = Host->Calc(Expr);
    else
        FValue = Variant::Null();
    // The text is dropped but FValue keeps the zero, so a highlight condition can still test it.
    if (FHideZeros && vekMemoIsZero(FValue)) return QString();
    return FormatData(FValue, Inline);
}

// Lists the expressions in the text and returns true, or returns false with Names empty when the
// object depends on more than its text's expressions. A '[' in TagStr or URL rules it out, as an
// expression there is not among the pieces. An expression used twice is listed twice, and a text
// with expressions turned off gives true and an empty list.
bool TvekCustomMemoView::DataReads(QStringList& Names) {
    Names.clear();
    if (FFlowTo != nullptr || FSuppressRepeated || TagStr().contains(u'[') || URL().contains(u'['))
        return false;
    // A data field is read from the object's own dataset, which may be any kind of dataset.
    if (IsDataField()) return false;
    if (FAllowExpressions) {
        const std::shared_ptr<const TTemplatePieces> P = TemplatePieces();
        if (P->Rewrites)
            for (const TTemplatePieces::TPiece& Piece : P->Pieces) {
                const QString& E = Piece.Expr;
                // The two macros left for the final pass are not read.
                if (E.compare(QLatin1String("TOTALPAGES#"), Qt::CaseInsensitive) != 0 &&
                    E.compare(QLatin1String("COPYNAME#"), Qt::CaseInsensitive) != 0)
                    Names.append(E);
            }
    }
    return true;
}

// The order of the steps matters: the value is calculated first, then offered to the script for
// the highlight condition; repeated text is judged on the finished, formatted text, and the
// overflow is taken from what is left after that.
void TvekCustomMemoView::GetData() {
    inherited::GetData();
    IvekCalcHost* Host = vekCalcHost(this);
    if (IsDataField()) {
        TvekDataSet* DS = DataSet();
        if (DS->IsBlobField(DataField())) {
            DS->AssignBlobTo(DataField(), FMemo.get());
        } else {
            FValue = DS->GetValue(DataField());
            // A text format takes the dataset's own display text; the other kinds format the raw
            // value. The zero test below looks at the value, so a zero shown as "0.00" is hidden
            // as well.
            SetText(FDisplayFormat->Kind == fkText ? DS->GetDisplayText(DataField()) : FormatData(FValue));
            if (FHideZeros && vekMemoIsZero(FValue)) SetText(QString());
        }
    } else if (FAllowExpressions) {
        // Held by this call: a script run by an expression may change the text, and the pieces with it.
        const std::shared_ptr<const TTemplatePieces> P = TemplatePieces();
        if (P->Rewrites) {
            QString S;
            // A text that is one expression takes its value as it is, without a copy.
            for (const TTemplatePieces::TPiece& Piece : P->Pieces) {
                if (!Piece.Literal.isEmpty()) S += Piece.Literal;
                S += CalcFormatted(Host, Piece.Expr, Piece.Inline.get());
            }
            if (!P->Tail.isEmpty()) S += P->Tail;
            // The usual case is a one-line template such as "[Name]" whose value has no break, so
            // the result can be stored as it is. If a value brings a break with it, the final CR
            // LF goes back on and SetText takes the whole text.
            if (P->TailBreak && !vekMemoHasBreak(S)) {
                // One line, as splitting the text would give it: an empty line is not a null one.
                static const QChar None;
                if (S.isNull()) S = QString(&None, 0);
                FMemo->SetOneLine(S);
            } else {
                SetText(P->TailBreak ? S + QLatin1String("\r\n") : S);
            }
        }
    }
    // Must come before the condition is calculated, which may refer to this value. In a text like
    // "[A] [B]" it is the value of B, the expression calculated last.
    if (Host != nullptr) Host->SetLocalValue(FValue);
    // Reset first, so that the previous record's highlight does not carry over when there is no
    // condition or no host.
    FHighlight->SetActive(false);
    if (!FHighlight->Condition().isEmpty() && Host != nullptr) {
        try {
            FHighlight->SetActive(Host->Calc(FHighlight->Condition()).ToBool());
        } catch (const std::exception&) {
            // A condition that fails to calculate, or is not a boolean, counts as false.
            FHighlight->SetActive(false);
        }
    }
    // Texts A, A, B print as A, nothing, B. FLastValue starts as null, which is not a string, so
    // the first text is shown whatever it is.
    if (FSuppressRepeated) {
        const QString T = Text();
        if (FLastValue.IsString() && FLastValue.ToString() == T)
            SetText(QString());
        else
            FLastValue = T;
    }
    // A link to itself is ignored, since the object would overwrite its own text.
    if (FFlowTo != nullptr && FFlowTo != this) {
        InitPart();
        DrawPart();
        FFlowTo->SetText(FPartMemo);
        // The text handed over is already calculated. With expressions left on, brackets that came
        // out of the data would be evaluated as expressions in the target.
        FFlowTo->SetAllowExpressions(false);
    }
}

// Replaces the markers that CalcFormatted left in the text, so FTotalPages and FCopyNo must be set
// before the call. With 12 pages, "of [TotalPages#]" becomes "of 12".
void TvekCustomMemoView::ExtractMacros() {
    if (!FAllowExpressions) return;
    // Both macros end so, within one line; most texts have neither, and are left without joining their
    // lines and searching them for each.
    const auto HasMacroEnd = [](const QString& Line) {
        // The search starts at 1 so that a character stands before the bracket found.
        for (qsizetype At = Line.indexOf(u']', 1); At > 0; At = Line.indexOf(u']', At + 1))
            if (Line[At - 1] == u'#') return true;
        return false;
    };
    bool Any = false;
    for (int I = 0; I < FMemo->Count() && !Any; ++I) Any = HasMacroEnd(FMemo->Get(I));
    if (!Any) return;
    QString S = Text();
    bool Changed = vekMemoReplaceAll(S, QStringLiteral("[TOTALPAGES#]"), QString::number(FTotalPages));
    if (S.contains(QStringLiteral("[COPYNAME#]"), Qt::CaseInsensitive)) {
        // The name comes from a global variable with the copy number at its end, CopyName2 for
        // copy 2. Without a host or such a variable the marker is replaced by an empty text.
        Variant V;
        QString Name;
        if (IvekCalcHost* Host = vekCalcHost(this))
            if (Host->GetGlobalVariable(QStringLiteral("CopyName") + QString::number(FCopyNo), V))
                Name = vekMemoPlainText(V);
        // The replacement stands before the "||": the other way round, a page total already
        // replaced would skip it.
        Changed = vekMemoReplaceAll(S, QStringLiteral("[COPYNAME#]"), Name) || Changed;
    }
    if (Changed) SetText(S);
}

QString TvekCustomMemoView::GetComponentText() {
    QString S = Text();
    if (FAllowExpressions) {
        const qsizetype At = S.indexOf(QStringLiteral("[TOTALPAGES]"), 0, Qt::CaseInsensitive);
        // 12 is the length of "[TOTALPAGES]". The first occurrence alone is replaced, in a copy;
        // the object's own text stays.
        if (At >= 0) S.replace(At, 12, QString::number(FTotalPages));
    }
    return S;
}

// Appends what differs from AComponent to the attributes of the base class. If AComponent is not a
// text object, the text and the paragraph marks are still handled, but no other attributes of this
// class. The call also moves the paragraph state on, see its end.
QString TvekCustomMemoView::Diff(TvekComponent* AComponent) {
    QString Result = inherited::Diff(AComponent);
    auto* S = Is<TvekCustomMemoView>(AComponent) ? static_cast<TvekCustomMemoView*>(AComponent) : nullptr;
    QString U;
    // The text goes out without its closing CR LF: a single line is taken as it is, several are
    // joined and lose their last two characters.
    if (FMemo->Count() == 1)
        U = FMemo->Get(0);
    else if (FMemo->Count() > 1)
        U = Text().chopped(2);
    // One block for what a printed text mostly writes (its text, and the highlight of every other
    // row) instead of a new one for each attribute.
    constexpr qsizetype TextAttr = 5, HighlightAttr = 21; // ` u=""`, ` Highlight.Active="1"`
    const bool HighlightDiffers = S != nullptr && FHighlight->Active() != S->FHighlight->Active();
    Result.reserve(Result.size() + TextAttr + U.size() + (HighlightDiffers ? HighlightAttr : 0));
    if (S != nullptr) {
        if (FAutoWidth != S->FAutoWidth)
            vekAppendAttr(Result, QLatin1String("AutoWidth"), vekMemoFlag(FAutoWidth));
        if (vekMemoFloatDiffers(FCharSpacing, S->FCharSpacing))
            vekAppendAttr(Result, QLatin1String("CharSpacing"), FloatToStr(FCharSpacing));
        if (vekMemoFloatDiffers(FGapX, S->FGapX))
            vekAppendAttr(Result, QLatin1String("GapX"), FloatToStr(FGapX));
        if (vekMemoFloatDiffers(FGapY, S->FGapY))
            vekAppendAttr(Result, QLatin1String("GapY"), FloatToStr(FGapY));
        if (FHAlign != S->FHAlign)
            vekAppendAttr(Result, QLatin1String("HAlign"), QString::number(int(FHAlign)));
        // Just the outcome for this record is written, not the condition.
        if (HighlightDiffers)
            vekAppendAttr(Result, QLatin1String("Highlight.Active"), vekMemoFlag(FHighlight->Active()));
        if (vekMemoFloatDiffers(FLineSpacing, S->FLineSpacing))
            vekAppendAttr(Result, QLatin1String("LineSpacing"), FloatToStr(FLineSpacing));
    }
    // The text is passed on without comparing it with S. Free text goes through vekAppendXMLAttr,
    // here and for the display format below, while numbers and flags use vekAppendAttr.
    vekAppendXMLAttr(Result, QLatin1String("u"), U);
    if (S != nullptr) {
        if (vekMemoFloatDiffers(FParagraphGap, S->FParagraphGap))
            vekAppendAttr(Result, QLatin1String("ParagraphGap"), FloatToStr(FParagraphGap));
        if (FRotation != S->FRotation)
            vekAppendAttr(Result, QLatin1String("Rotation"), QString::number(FRotation));
        if (FRTLReading != S->FRTLReading)
            vekAppendAttr(Result, QLatin1String("RTLReading"), vekMemoFlag(FRTLReading));
        if (FUnderlines != S->FUnderlines)
            vekAppendAttr(Result, QLatin1String("Underlines"), vekMemoFlag(FUnderlines));
        if (FVAlign != S->FVAlign)
            vekAppendAttr(Result, QLatin1String("VAlign"), QString::number(int(FVAlign)));
        if (FWordWrap != S->FWordWrap)
            vekAppendAttr(Result, QLatin1String("WordWrap"), vekMemoFlag(FWordWrap));
        TvekFormat* F = FDisplayFormat.get();
        TvekFormat* G = S->FDisplayFormat.get();
        if (F->Kind != G->Kind)
            vekAppendAttr(Result, QLatin1String("DisplayFormat.Kind"), QString::number(int(F->Kind)));
        if (F->DecimalSeparator != G->DecimalSeparator)
            vekAppendXMLAttr(Result, QLatin1String("DisplayFormat.DecimalSeparator"), F->DecimalSeparator);
        if (F->ThousandSeparator != G->ThousandSeparator)
            vekAppendXMLAttr(Result, QLatin1String("DisplayFormat.ThousandSeparator"), F->ThousandSeparator);
        if (F->FormatStr != G->FormatStr)
            vekAppendXMLAttr(Result, QLatin1String("DisplayFormat.FormatStr"), F->FormatStr);
    }
    if (FFirstParaBreak) vekAppendAttr(Result, QLatin1String("FirstParaBreak"), QStringLiteral("1"));
    if (FLastParaBreak) vekAppendAttr(Result, QLatin1String("LastParaBreak"), QStringLiteral("1"));
    // A continued part starts mid-paragraph.
    FFirstParaBreak = FLastParaBreak;
    // A second call therefore gives another result than the first: call Diff once for each printed
    // part, in order. A part that ends with LastParaBreak set makes the next one write
    // FirstParaBreak.
    FLastParaBreak = false;
    return Result;
}

void TvekCustomMemoView::SetStyle(const QString& Value) {
    // The name is kept even when no report or style is found for it. The look is copied at this
    // moment, so a later change to the style does not reach the object by itself.
    FStyle = Value;
    auto* R = dynamic_cast<TvekReport*>(Report());
    if (R == nullptr) return;
    if (auto* Styles = dynamic_cast<TvekStyles*>(R->Styles())) ApplyStyle(Styles->Find(Value));
}

void TvekCustomMemoView::ApplyStyle(TvekStyleItem* Style) {
    // An unknown style name ends here and leaves the object's look as it was.
    if (Style == nullptr) return;
    SetColor(Style->Color());
    Font()->Assign(Style->Font());
    // A style may come without a frame, and the object's own frame then stays. Assign also copies
    // the four lines with their individual looks.
    if (Style->Frame() != nullptr) Frame()->Assign(Style->Frame());
}

QString TvekCustomMemoView::GetDescription() {
    return vekResources().Get(QStringLiteral("obText"));
}

QString TvekSysMemoView::GetDescription() {
    return vekResources().Get(QStringLiteral("obSysText"));
}

} // namespace vekora
