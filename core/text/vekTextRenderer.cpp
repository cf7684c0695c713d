/*
 * Lays out a text with formatting tags inside a rectangle and draws it on a canvas. The renderer's
 * constructor does the whole layout: it measures the base font, splits the text into paragraphs,
 * breaks each into lines of words made of single-style runs, then gives lines and words their
 * places. Drawing and the size queries only read that result, so changing the text, font or
 * rectangle later does not lay it out again. Runs, words and lines reach the shared canvas, font
 * and metrics through their owners up to the renderer. The canvas and font must outlive it, as
 * drawing uses them again.
 */
#include "core/text/vekTextRenderer.h"

#include "core/platform/AlphaColors.h"
#include <QtGui/QPainter>
#include <cmath>

namespace vekora {

TStyleDescriptor StyleDescriptor(TFontStyles Style, TAlphaColor Color, TSubStyle SubType) {
    return TStyleDescriptor{Style, Color, SubType};
}

// ---------------------------------------------------------------------------------------------------
// TRun

TRun::TRun(const QString& AText, TWord* AWord, const TStyleDescriptor& AStyle)
    : Text(AText), Style(AStyle), Word(AWord) {
    // The width is measured once, in the run's own style. Code that shortens Text afterwards must
    // measure again, as WrapLines does when it breaks a word.
    auto F = GetFont(false);
    Width = Renderer()->MeasureWithFont(Text, *F);
}

// The way to the renderer goes run, word, line, paragraph, so a word moved to another line needs
// SetLine before its runs are asked for anything.
TAdvancedTextRenderer* TRun::Renderer() const {
    return Word->Renderer();
}

// The line's Top is set only after wrapping, so this holds from AdjustParagraphLines on. With a
// line height of 20, a subscript sits 9 lower and a superscript 3 higher than normal text.
float TRun::Top() const {
    float T = Word->Top();
    const float H = Renderer()->FontLineHeight;
    if (Style.SubType == ssSubscript)
        T += 0.45f * H;
    else if (Style.SubType == ssSuperscript)
        T -= 0.15f * H;
    return T;
}

std::unique_ptr<TvekFont> TRun::GetFont(bool DisableUnderlines) const {
    const TvekFont* Base = Renderer()->Font;
    auto F = std::make_unique<TvekFont>();
    F->SetPixelsPerInch(Base->PixelsPerInch());
    F->SetName(Base->Name());
    F->SetColor(Style.Color);
    // Subscripts and superscripts share one reduced size: a base size of 10 gives 6.
    F->SetSize(Style.SubType == ssNormal ? Base->Size() : Base->Size() * 0.6f);
    TFontStyles S = Style.Style;
    // Drawing leaves underline and strikeout out of the font because TLine::Draw paints them as
    // continuous lines across runs and the gaps between words.
    if (DisableUnderlines) S = S - TFontStyles{fsUnderline, fsStrikeout};
    F->SetStyle(S);
    return F;
}

void TRun::Draw() {
    TCanvas* C = Renderer()->Canvas;
    auto F = GetFont(true);
    F->AssignToCanvas(C);
    const float T = Top();
    // The huge rectangle only gives the starting corner: with wrapping off and leading alignment
    // the text begins at Left and T and is not cut or moved by the box.
    C->FillText(QRectF(Left, T, 10000, 10000), Text, false, 1, {}, TTextAlign::Leading, TTextAlign::Leading);
}

// ---------------------------------------------------------------------------------------------------
// TWord

TAdvancedTextRenderer* TWord::Renderer() const {
    return Line->Renderer();
}

float TWord::GetWidth() {
    // A negative Width means "not summed yet". Whoever adds, removes or changes a run must set it
    // back to -1, or the old sum is kept.
    if (Width < 0) {
        Width = 0;
        for (auto& R : Runs) Width += R->Width;
    }
    return Width;
}

float TWord::Top() const {
    return Line->Top;
}

QString TWord::Text() const {
    QString S;
    for (auto& R : Runs) S += R->Text;
    return S;
}

// Places the runs side by side from the word's Left, so it must run after the last shift of the
// word.
void TWord::AdjustRuns() {
    float X = Left;
    for (auto& R : Runs) {
        R->Left = X;
        X += R->Width;
    }
}

void TWord::Draw() {
    for (auto& R : Runs) R->Draw();
}

// ---------------------------------------------------------------------------------------------------
// TLine

TAdvancedTextRenderer* TLine::Renderer() const {
    return Paragraph->Renderer;
}

float TLine::Left() const {
    return Words.empty() ? 0 : Words.front()->Left;
}

QString TLine::Text() const {
    QStringList L;
    for (auto& W : Words) L << W->Text();
    return L.join(u' ');
}

TStyleDescriptor TLine::Style() const {
    // A line without words has no style to report. Otherwise the first run's style is the one in
    // force where the line's text begins.
    if (Words.empty() || Words.front()->Runs.empty()) return NullStyle;
    return Words.front()->Runs.front()->Style;
}

bool TLine::IsLast() const {
    return !Paragraph->Lines.empty() && Paragraph->Lines.back().get() == this;
}

// Works in three passes: words are set from zero, shifted for the alignment, then moved to the
// rectangle's left edge. Tabs are consumed on the way, so a second call on the same line would
// lose their gaps.
void TLine::AlignWords(TvekHAlign Align) {
    TAdvancedTextRenderer* R = Renderer();
    float X = 0;
    for (size_t I = 0; I < Words.size();) {
        TWord* W = Words[I].get();
        W->Left = X;
        if (W->IsTab()) {
            X = TAdvancedTextRenderer::GetTabPosition(X);
            Words.erase(Words.begin() + ptrdiff_t(I));
            continue;
        }
        X += W->GetWidth() + R->SpaceWidth;
        ++I;
    }
    // The width includes a space after the last word: words of 30 and 40 with a space of 5 give
    // 80.
    Width = X;
    const float AreaWidth = float(R->DisplayRect.width());
    if (Align == haBlock && Words.size() > 1) {
        // With an area of 100 and a width of 80, two words get 20 more between them. A single word
        // is left alone, since there is no gap to divide by.
        const float Add = (AreaWidth - Width) / float(Words.size() - 1);
        for (size_t K = 0; K < Words.size(); ++K) Words[K]->Left += float(K) * Add;
    } else if (Align == haCenter) {
        for (auto& W : Words) W->Left += (AreaWidth - Width) / 2;
    } else if (Align == haRight) {
        // The space after the last word is taken off here so that the word touches the right edge:
        // width 80 and space 5 in an area of 100 shift by 25, and text ending at 75 ends at 100.
        for (auto& W : Words) W->Left += AreaWidth - (Width - R->SpaceWidth);
    }
    for (auto& W : Words) {
        W->Left += float(R->DisplayRect.left());
        // Run positions are derived from the word's final Left, so this comes after the shift to
        // the rectangle.
        W->AdjustRuns();
    }
}

// Joins neighbouring runs that carry Style into one span, across words too, so the gap between two
// underlined words is covered. Words at 0 to 30 and 35 to 75 give a single span from 0 to 75. The
// spans have no height and keep only the line's Top, which must be set beforehand.
void TLine::PrepareUnderlines(std::vector<QRectF>& List, TFontStyle Style) {
    List.clear();
    bool Open = false;
    float From = 0, To = 0;
    for (auto& W : Words)
        for (auto& R : W->Runs) {
            if (R->Style.Style.Contains(Style)) {
                if (!Open) From = R->Left;
                Open = true;
                To = R->Left + R->Width;
            } else if (Open) {
                List.emplace_back(QPointF(From, Top), QPointF(To, Top));
                Open = false;
            }
        }
    // A span still open at the end of the line is closed here; the style's continuation on the
    // next line makes its own span.
    if (Open) List.emplace_back(QPointF(From, Top), QPointF(To, Top));
}

void TLine::MakeUnderlines() {
    PrepareUnderlines(Underlines, fsUnderline);
    PrepareUnderlines(Strikeouts, fsStrikeout);
}

void TLine::Draw() {
    for (auto& W : Words) W->Draw();
    if (Underlines.empty() && Strikeouts.empty()) return;
    TAdvancedTextRenderer* R = Renderer();
    TCanvas* C = R->Canvas;
    const float H = R->FontLineHeight, D = 0.1f * H;
    // A tenth of the font size, rounded, but at least 1: size 12 gives 1 and size 18 gives 2.
    const float Thickness = std::max(1.0f, std::nearbyint(0.1f * R->Font->Size()));
    C->Stroke.Kind = bkSolid;
    C->Stroke.Dash = sdSolid;
    C->Stroke.Thickness = Thickness;
    C->Stroke.Color = R->Font->Color();
    // A line of odd thickness is centred on half a pixel so that it fills whole pixel rows instead
    // of blurring over two.
    const float AdjY = (int(Thickness) % 2 == 1) ? 0.5f : 0;
    for (const QRectF& S : Underlines) {
        // For a line at 100 with height 20, D is 2 and the underline lies at 118, plus the half
        // pixel for an odd thickness.
        const float Y = std::nearbyint(float(S.top()) + H - D) + AdjY;
        C->DrawLine(QPointF(S.left() + D, Y), QPointF(S.right() + D, Y), 1);
    }
    for (const QRectF& S : Strikeouts) {
        // The same shift as the underline's, so that both lines of a run cover the same span.
        const float Y = std::nearbyint(float(S.top()) + H / 2) + AdjY;
        C->DrawLine(QPointF(S.left() + D, Y), QPointF(S.right() + D, Y), 1);
    }
}

// ---------------------------------------------------------------------------------------------------
// TParagraph

bool TParagraph::IsLast() const {
    return !Renderer->Paragraphs.empty() && Renderer->Paragraphs.back().get() == this;
}

// Breaks the paragraph into lines in one walk over its characters. Style is the formatting in
// force at its start, and the returned one is that at its end, so a tag left open carries on into
// the next paragraph. Run collects characters of one style, Word collects runs, and a finished
// word is tested against the limit and moved to a new line when it does not fit.
TStyleDescriptor TParagraph::WrapLines(TStyleDescriptor Style) {
    TAdvancedTextRenderer* R = Renderer;
    const int P = OriginalCharIndex;
    // Half a unit is held back and the rest cut to a whole number: a width of 100 gives a limit of
    // 99.
    const float Limit = std::trunc(float(R->DisplayRect.width()) - 0.5f);
    // The 1-based position in the whole text of the character at paragraph index I (0-based).
    auto Pos1 = [P](int I) { return P + I + 1; };

    Lines.push_back(std::make_unique<TLine>(this, P));
    // Line and Word are plain pointers to objects owned by the vectors. They stay valid when a
    // vector grows or a word changes lines, because only the owning pointers move.
    TLine* Line = Lines.back().get();
    Line->Words.push_back(std::make_unique<TWord>(Line));
    TWord* Word = Line->Words.back().get();
    QString Run;
    float LineWidth = 0;
    int WordStart = P;
    bool HasText = false; // the word holds more than leading blanks
    // The line begun after a word that overflowed alone stays, even empty at the end: stored templates'
    // heights count it.
    TLine* Overflowed = nullptr;

    // Turns the collected characters into a run in the current Style. It must be called before
    // Style changes, or characters read earlier would take the new formatting.
    auto FlushRun = [&]() {
        if (Run.isEmpty()) return;
        Word->Runs.push_back(std::make_unique<TRun>(Run, Word, Style));
        Word->Width = -1;
        Run.clear();
    };
    // Only Line and LineWidth move on; Word still points to the old word until NewWord is called
    // or that word is moved over.
    auto NewLine = [&](int Start) {
        Lines.push_back(std::make_unique<TLine>(this, Start));
        Line = Lines.back().get();
        LineWidth = 0;
    };
    // Ends the current word; with Force the next word starts a new line whatever the width.
    auto EndWord = [&](bool Force, int NextStart) {
        FlushRun();
        const float WordWidth = Word->GetWidth();
        // The space after the word counts in the test. With a limit of 99 and a space of 5, words
        // of 60 and 32 reach 102 and break, although the second would end at 97.
        LineWidth += WordWidth + R->SpaceWidth;
        if (Limit < LineWidth || Force) {
            // With something before it on the line, a word or a tab, the word moves down whole.
            // Alone, it stays where it is, as moving it would only leave an empty line.
            if (Line->Words.size() > 1) {
                std::unique_ptr<TWord> Moved = std::move(Line->Words.back());
                Line->Words.pop_back();
                NewLine(WordStart);
                // The word must know its new line before anything asks it for its renderer or its
                // top.
                Moved->SetLine(Line);
                Line->Words.push_back(std::move(Moved));
                LineWidth = WordWidth + R->SpaceWidth;
                // A forced end closes the moved word's line as well, so the rest of a broken word
                // gets a line of its own.
                if (Force) NewLine(NextStart);
            } else {
                NewLine(NextStart);
                if (!Force) Overflowed = Line;
            }
        }
    };
    // Appends to the current Line, so any needed line break must come first.
    auto NewWord = [&](int Start) {
        Line->Words.push_back(std::make_unique<TWord>(Line));
        Word = Line->Words.back().get();
        WordStart = Start;
        HasText = false;
    };

    const int N = int(Text.size());
    bool EndsInTag = false; // the paragraph's last character closes a tag
    for (int I = 0; I < N; ++I) {
        const QChar C = Text[I];
        int TagLength = 0;
        TStyleDescriptor NewStyle;
        if (R->HtmlTags && C == u'<' && R->MatchTag(Text, I, Style, TagLength, NewStyle)) {
            // A tag ends the run but not the word: a word with one bold letter in it holds several
            // runs and still wraps as a unit.
            FlushRun();
            Style = NewStyle;
            I += TagLength - 1;
            EndsInTag = I >= N - 1;
            continue;
        }
        if (C == u' ' || C == u'\t') {
            // Of two blanks between words, the first ends the word before and the second becomes
            // the start of the next, so its width is kept.
            if (!HasText && C == u' ') {
                Run += C; // blanks before the word's text belong to it
                continue;
            }
            // A blank that ends the paragraph is part of its last word, as measured and aligned.
            if (HasText && C == u' ' && I == N - 1) Run += C;
            if (HasText || !Run.isEmpty())
                EndWord(false, Pos1(I + 1));
            else if (Word->Runs.empty()) {
                // Only a tab gets here, since a blank before any text was taken above. Word is
                // cleared because the object it points to is gone.
                Line->Words.pop_back();
                Word = nullptr;
                if (C == u'\t') {
                    // A tab after a blank or a tab ends an empty word, whose space counts: where that
                    // fills the line, the tab starts the next one and the word after it stays tabbed.
                    LineWidth += R->SpaceWidth;
                    if (Limit < LineWidth) {
                        if (!Line->Words.empty()) {
                            NewLine(WordStart);
                            LineWidth = R->SpaceWidth;
                        } else {
                            NewLine(Pos1(I + 1));
                        }
                    }
                }
            }
            if (C == u'\t') {
                if (Word != nullptr && !HasText && Word->Runs.empty()) Line->Words.pop_back();
                Line->Words.push_back(std::make_unique<TTab>(Line));
                // Uses the same tab stops as AlignWords, so the width tested here agrees with the
                // place the next word gets.
                LineWidth = TAdvancedTextRenderer::GetTabPosition(LineWidth);
            }
            NewWord(Pos1(I + 1));
            continue;
        }
        Run += C;
        HasText = true;
        // WordWrap governs only this break inside a word; breaks between words are made in EndWord
        // either way.
        if (R->WordWrap) {
            const int Chars = int(Word->Text().size() + Run.size());
            // Counting characters at the width of a "W" spares measuring short words. With a limit
            // of 99 and a "W" of 10, measuring starts at the tenth character. Asking for more than
            // one character makes sure something remains on the line after the break.
            if (float(Chars) * R->SymbolWidth >= Limit && Chars > 1) {
                // Width can only be read from finished runs. From here on letters are flushed one
                // at a time, so the last run may hold just the newest letter.
                FlushRun();
                // In an area no wider than a "W" a word's first letter alone reaches the limit: the
                // word breaks after it, whatever the letters measure, so every letter takes a line.
                const bool AfterFirstLetter =
                    Chars == 2 && R->SymbolWidth >= Limit && !Word->Text().front().isSpace();
                if (Word->GetWidth() > Limit || AfterFirstLetter) {
                    // Too wide: the last character starts the next line; a word keeps at least one.
                    TRun* Last = Word->Runs.back().get();
                    Last->Text.chop(1);
                    // Copied now because the run may be destroyed by the next step.
                    const TStyleDescriptor LastStyle = Last->Style;
                    if (Last->Text.isEmpty())
                        Word->Runs.pop_back();
                    else
                        Last->Width = R->MeasureWithFont(Last->Text, *Last->GetFont());
                    Word->Width = -1;
                    // The shortened word is closed and a fresh line begun before the removed
                    // letter starts its new word there. A tenth letter that takes the word past
                    // the limit leaves nine on the old line.
                    EndWord(true, Pos1(I));
                    NewWord(Pos1(I));
                    const TStyleDescriptor Keep = Style;
                    Style = LastStyle;
                    Run = C;
                    FlushRun();
                    Style = Keep;
                    HasText = true;
                }
            }
        }
    }
    if (HasText || !Run.isEmpty() || (Word != nullptr && !Word->Runs.empty())) {
        // The last word has no blank to end it, so the fitting test is made here once more. A word
        // whose letters were already flushed by a closing tag is caught by the condition above.
        FlushRun();
        const float WordWidth = Word->GetWidth();
        LineWidth += WordWidth + R->SpaceWidth;
        if (Limit < LineWidth && Line->Words.size() > 1) {
            std::unique_ptr<TWord> Moved = std::move(Line->Words.back());
            Line->Words.pop_back();
            NewLine(WordStart);
            Moved->SetLine(Line);
            Line->Words.push_back(std::move(Moved));
        } else if (Limit < LineWidth && !EndsInTag) {
            // A word closed by a tag ends the paragraph with no blank or letter after it: no line
            // is begun after it.
            NewLine(Pos1(N));
            Overflowed = Line;
        }
    } else if (Word != nullptr && Word->Runs.empty() && !Line->Words.empty() &&
               Line->Words.back().get() == Word) {
        // A paragraph that is empty or ends in a blank or tab leaves a word without runs; it is
        // removed, while its line remains and keeps its height.
        Line->Words.pop_back();
    }
    // A line left empty after a break at the end is no line (a paragraph keeps at least one), but for
    // the one that follows a word too wide for the area.
    while (Lines.size() > 1 && Lines.back()->Words.empty() && Lines.back().get() != Overflowed)
        Lines.pop_back();
    return Style;
}

void TParagraph::AlignLines(bool AForceJustify) {
    for (auto& L : Lines) {
        TvekHAlign A = Renderer->HorzAlign;
        // The last line of a paragraph is not stretched, except in the last paragraph of the text
        // when forced justification is asked for.
        if (A == haBlock && L->IsLast() && !(IsLast() && AForceJustify)) A = haLeft;
        L->AlignWords(A);
    }
}

void TParagraph::Draw() {
    for (auto& L : Lines) L->Draw();
}

// ---------------------------------------------------------------------------------------------------
// TAdvancedTextRenderer

TAdvancedTextRenderer::TAdvancedTextRenderer(TCanvas* ACanvas, const QString& AText, TvekFont* AFont,
                                             const QRectF& ADisplayRect, TvekHAlign AHorzAlign,
                                             TvekVAlign AVertAlign, float ALineHeight, int AAngle,
                                             bool AWordWrap, bool AForceJustify, bool AHtmlTags,
                                             bool APDFMode, float AScaleFactor)
    : Text(AText), Canvas(ACanvas), Font(AFont), DisplayRect(ADisplayRect), HorzAlign(AHorzAlign),
      VertAlign(AVertAlign), LineHeight(ALineHeight), Angle(AAngle), ForceJustify(AForceJustify),
      HtmlTags(AHtmlTags), WordWrap(AWordWrap), PDFMode(APDFMode), ScaleFactor(AScaleFactor) {
    FastRender = dynamic_cast<TvekFastCanvasLayer*>(ACanvas);
    // A scale close to zero is raised: 0.05 becomes 0.1.
    if (std::fabs(ScaleFactor) < 0.09f) ScaleFactor = 0.1f;
    FontLineHeight = float(Font->GetHeight()) + 2;
    // A line height of zero means "take the font's". Any other value replaces the font's height
    // too, so raised text and underlines follow the given spacing.
    if (LineHeight == 0)
        LineHeight = FontLineHeight;
    else
        FontLineHeight = LineHeight;
    // The blank's width is what it adds between two letters: 25 for "W W" and 10 for "W" give 5.
    // This and SymbolWidth must be known before wrapping starts.
    SpaceWidth =
        MeasureWithFont(QStringLiteral("W W"), *Font) - 2 * MeasureWithFont(QStringLiteral("W"), *Font);
    SymbolWidth = MeasureWithFont(QStringLiteral("W"), *Font);
    const QRectF Given = DisplayRect;
    // Rotated text is laid out around the origin so that Draw only has to turn it and move it to
    // the centre. For 90 degrees, a 200 by 50 rectangle becomes 50 by 200, starting at -25, -100.
    // Negative angles are first brought into 0 to 359, so -90 counts as 270.
    if (Angle != 0) {
        double W = DisplayRect.width(), H = DisplayRect.height();
        const int A = ((Angle % 360) + 360) % 360;
        if ((A >= 90 && A < 180) || (A >= 270 && A < 360)) std::swap(W, H);
        DisplayRect = QRectF(-W / 2, -H / 2, W, H);
    }
    SplitToParagraphs();
    AdjustParagraphLines();
    // Drawing clips to the caller's rectangle and takes the rotation centre from it, so it is put
    // back once the layout is done.
    DisplayRect = Given;
}

TAdvancedTextRenderer::~TAdvancedTextRenderer() = default;

float TAdvancedTextRenderer::MeasureWithFont(const QString& AText, const TvekFont& AFont) {
    // The canvas keeps this font after the call, which is why each run assigns its own font again
    // before it draws.
    AFont.AssignToCanvas(Canvas);
    return MeasureTextWidth(AText);
}

float TAdvancedTextRenderer::MeasureTextWidth(const QString& AText) {
    if (AText.isEmpty()) return 0;
    // Blanks at the ends count: they are measured between two marks.
    if (AText.front().isSpace() || AText.back().isSpace()) {
        QRectF R1(0, 0, 10000, 10000), R2(0, 0, 10000, 10000);
        Canvas->MeasureText(R1, u'|' + AText + u'|', false, {}, TTextAlign::Leading, TTextAlign::Leading);
        Canvas->MeasureText(R2, QStringLiteral("||"), false, {}, TTextAlign::Leading, TTextAlign::Leading);
        // Taking off the two marks leaves the text with its outer blanks: 20 for the marked text
        // and 8 for the marks alone give 12.
        return float(R1.width() - R2.width());
    }
    QRectF R(0, 0, 10000, 10000);
    Canvas->MeasureText(R, AText, false, {}, TTextAlign::Leading, TTextAlign::Leading);
    return float(R.width());
}

float TAdvancedTextRenderer::GetTabPosition(float Pos) {
    if (Pos < 0) return 0;
    // The next multiple of 64 strictly after Pos: 0 gives 64, 64 gives 128 and 70 gives 128, so a
    // tab never has zero width.
    return 64 * (std::trunc(Pos / 64) + 1);
}

bool TAdvancedTextRenderer::MatchTag(const QString& AText, int I, const TStyleDescriptor& Current,
                                     int& Length, TStyleDescriptor& NewStyle) const {
    // Twelve characters cover the longest text compared below, and lower case makes the tags match
    // in either case. On a false result the caller ignores NewStyle and keeps the "<" as text.
    const QString Rest = AText.mid(I, 12).toLower();
    NewStyle = Current;
    struct TvekRendererTag {
        const char16_t* Tag;
        int Kind; // 0 add style, 1 remove style, 2 sub type
        TFontStyle Style;
        TSubStyle Sub;
    };
    static const TvekRendererTag Tags[] = {
        {u"<b>", 0, fsBold, ssNormal},           {u"<i>", 0, fsItalic, ssNormal},
        {u"<u>", 0, fsUnderline, ssNormal},      {u"</b>", 1, fsBold, ssNormal},
        {u"</i>", 1, fsItalic, ssNormal},        {u"</u>", 1, fsUnderline, ssNormal},
        {u"<strike>", 0, fsStrikeout, ssNormal}, {u"</strike>", 1, fsStrikeout, ssNormal},
        {u"<sub>", 2, fsBold, ssSubscript},      {u"<sup>", 2, fsBold, ssSuperscript},
        {u"</sub>", 2, fsBold, ssNormal},        {u"</sup>", 2, fsBold, ssNormal},
    };
    // Each entry includes its ">", so no tag is the beginning of another and the order of the
    // table does not matter.
    for (const auto& T : Tags) {
        const QString Tag = QString::fromUtf16(T.Tag);
        if (!Rest.startsWith(Tag)) continue;
        if (T.Kind == 0)
            NewStyle.Style.Include(T.Style);
        else if (T.Kind == 1)
            NewStyle.Style.Exclude(T.Style);
        else
            NewStyle.SubType = T.Sub;
        Length = int(Tag.size());
        return true;
    }
    if (Rest.startsWith(u"</font>")) {
        // Colours are not stacked: the closing tag goes back to the base font's colour, whatever
        // was set before.
        NewStyle.Color = Font->Color();
        Length = 7;
        return true;
    }
    if (Rest.startsWith(u"<font color") && AText.size() > I + 11) {
        const qsizetype Eq = AText.indexOf(u'=', I + 11);
        const qsizetype Close = AText.indexOf(u'>', I + 11);
        // The "=" must come before the first ">", otherwise it belongs to later text and this is
        // no tag.
        if (Eq < 0 || Close < 0 || Eq > Close) return false;
        QString Value = AText.mid(Eq + 1, Close - Eq - 1).trimmed();
        if (Value.size() >= 2 && Value.startsWith(u'"') && Value.endsWith(u'"'))
            Value = Value.mid(1, Value.size() - 2);
        // A colour that cannot be read makes no tag; the text prints as it stands.
        try {
            NewStyle.Color = StringToAlphaColor(Value);
        } catch (const std::exception&) {
            return false;
        }
        // Counts from "<" to ">" inclusive: for <font color="red"> the ">" is at index 17 and the
        // length is 18.
        Length = int(Close - I + 1);
        return true;
    }
    return false;
}

void TAdvancedTextRenderer::SplitToParagraphs() {
    TStyleDescriptor Style = StyleDescriptor(Font->Style(), Font->Color(), ssNormal);
    int Offset = 0;
    const QStringList Pieces = Text.split(u'\n');
    for (const QString& Raw : Pieces) {
        QString Piece = Raw;
        if (Piece.endsWith(u'\r')) Piece.chop(1);
        Paragraphs.push_back(std::make_unique<TParagraph>(Piece, this, Offset));
        Style = Paragraphs.back()->WrapLines(Style);
        // The offset follows the original text: Raw still has its carriage return, and 1 is added
        // for the line feed. In "ab\r\ncd" the second paragraph starts at 4.
        Offset += int(Raw.size()) + 1;
    }
    while (!Paragraphs.empty() && Paragraphs.back()->IsEmpty()) Paragraphs.pop_back();
}

// Runs after all paragraphs are wrapped, since the vertical start needs the total number of lines
// and forced justification needs to know the last paragraph. An area of 100 with three lines of 16
// starts at 26 when centred and at 51 at the bottom.
void TAdvancedTextRenderer::AdjustParagraphLines() {
    int Count = 0;
    for (auto& P : Paragraphs) Count += int(P->Lines.size());
    const float Total = float(Count) * LineHeight;
    const float AreaHeight = float(DisplayRect.height());
    float Top = float(DisplayRect.top());
    if (VertAlign == vaCenter)
        Top += (AreaHeight - Total) / 2;
    else if (VertAlign == vaBottom)
        Top += AreaHeight - Total - 1;
    for (auto& P : Paragraphs) {
        P->AlignLines(ForceJustify);
        for (auto& L : P->Lines) {
            L->Top = Top;
            Top += LineHeight;
            // Comes last because the spans are built from the run positions set by AlignLines and
            // from the Top just given.
            L->MakeUnderlines();
        }
    }
}

void TAdvancedTextRenderer::Draw() {
    QPainter* Painter = Canvas->Painter();
    if (Painter == nullptr) return;
    const TMatrix Saved = Canvas->Matrix();
    const int State = Canvas->SaveState();
    // The clip is set before the rotation, so it follows the caller's upright rectangle, with a
    // small margin at the top and right.
    Canvas->IntersectClipRect(QRectF(QPointF(DisplayRect.left(), DisplayRect.top() - ScaleFactor),
                                     QPointF(DisplayRect.right() + 2, DisplayRect.bottom())));
    if (Angle != 0) {
        TMatrix M = CreateRotationMatrix(float(-Angle * M_PI / 180.0));
        // The layout is centred on the origin, so this translation brings its middle to the centre
        // of the rectangle, on top of any shift the canvas already had.
        M.M[2][0] = Saved.M[2][0] + float(DisplayRect.center().x());
        M.M[2][1] = Saved.M[2][1] + float(DisplayRect.center().y());
        Canvas->SetMatrix(M);
    }
    for (auto& P : Paragraphs) P->Draw();
    Canvas->RestoreState(State);
    Canvas->SetMatrix(Saved);
}

// Returns the height of the whole lines that fit. CharsFit takes the text position stored with the
// first line left over, and Style the formatting that line starts with, so that the rest can be
// continued elsewhere.
float TAdvancedTextRenderer::CalcHeight(int& CharsFit, TStyleDescriptor& Style) {
    Style = NullStyle;
    const float AreaHeight = float(DisplayRect.height());
    if (LineHeight > AreaHeight) {
        CharsFit = 0;
        return 0;
    }
    int Count = 0;
    for (auto& P : Paragraphs)
        for (auto& L : P->Lines) {
            // With lines of 16 in an area of 40, the third would reach 48, so the result is 32.
            if (float(Count + 1) * LineHeight > AreaHeight) {
                CharsFit = L->OriginalCharIndex;
                if (HtmlTags) Style = L->Style();
                return float(Count) * LineHeight;
            }
            ++Count;
        }
    // Everything fits, so the whole text counts, tags and line ends included.
    CharsFit = int(Text.size());
    return float(Count) * LineHeight;
}

float TAdvancedTextRenderer::CalcHeight() {
    int CharsFit = 0;
    TStyleDescriptor Style;
    return CalcHeight(CharsFit, Style);
}

float TAdvancedTextRenderer::CalcWidth() {
    float W = 0;
    for (auto& P : Paragraphs)
        for (auto& L : P->Lines) W = std::max(W, L->Width);
    return W + SpaceWidth;
}

} // namespace vekora
