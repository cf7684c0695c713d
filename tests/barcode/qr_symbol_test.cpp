// The QR generator of the 2-D barcode object: its options, when it encodes again, what it shows for a
// text it cannot encode, and a corpus of texts drawn and read back by zxing-cpp.

#include "barcode/vekBarcodeQR.h"
#include "core/platform/Graphics.h"
#include "tests/support/BarcodeReader.h"
#include <QtGui/QImage>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// Draws the symbol as the object does, on white paper with a margin of four modules.
QImage Render(TvekBarcodeQR& QR, double Scale = 1) {
    // Render changes the generator it is handed: the text stays off and the margin stays set after
    // the call, so later checks in a test see both. SetQuiteZone takes pixels, hence the factor
    // PixelSize, read anew at each call; it is not SetQuietZone, which adds whole modules to the
    // image itself.
    QR.SetShowText(false);
    QR.SetQuiteZone(4 * QR.PixelSize());
    // int() cuts off any fraction, as zoom 0.75 can produce, and the added pixel makes up for it,
    // so the last column and row still land on the canvas.
    const int Width = int(QR.GetWidth() * QR.Zoom() * Scale) + 1,
              Height = int(QR.GetHeight() * QR.Zoom() * Scale) + 1;
    // A square of the longer side holds the symbol even when a quarter turn swaps its width and
    // height.
    TBitmapCanvas Canvas(std::max(Width, Height), std::max(Width, Height));
    EXPECT_TRUE(Canvas.BeginScene());
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    QR.Draw2DBarcode(&Canvas, Scale, Scale, 0, 0, false);
    Canvas.EndScene();
    return Canvas.Image();
}

vek_test::TBarcodeRead Read(TvekBarcodeQR& QR, double Scale = 1) {
    return vek_test::ReadBarcode(Render(QR, Scale), vek_test::BarcodeHints("QRCode"));
}

// A reader's text without a leading byte-order mark.
QString WithoutBom(QString Text) {
    // The qrUTF8BOM corpus case needs this, as its expected text has no mark. One mark at the
    // start is dropped; a text without it passes unchanged.
    if (Text.startsWith(QChar(0xFEFF))) Text.remove(0, 1);
    return Text;
}

QString Levels(TQRErrorLevels Level) {
    // The enumeration value is the index, so this relies on the order ecL, ecM, ecQ, ecH counting
    // from 0.
    return QString(QLatin1String("LMQH").at(int(Level)));
}

} // namespace

TEST(QRGenerator, NewGeneratorShowsTheDefaultTextInVersionOne) {
    TvekBarcodeQR QR;
    EXPECT_EQ(QR.Encoding(), qrAuto);
    EXPECT_EQ(QR.QuietZone(), 0);
    EXPECT_EQ(QR.ErrorLevels(), ecL);
    EXPECT_EQ(QR.PixelSize(), 4);
    EXPECT_EQ(QR.PixelHeight(), 4);
    EXPECT_EQ(QR.Codepage(), 0);
    EXPECT_TRUE(QR.ErrorText().isEmpty());
    EXPECT_EQ(QR.SymbolWidth(), 21);
    EXPECT_EQ(QR.SymbolHeight(), 21);
    EXPECT_EQ(QR.BytesPerRow(), 3);
    // A row packs 21 modules at one bit each into 3 bytes, and 21 rows make 63. The 3 bits left
    // over are the low ones of each row's last byte, and the mask 0x07 checks that they stay
    // clear.
    ASSERT_EQ(QR.Image().size(), 63u);
    for (int Row = 0; Row < 21; ++Row) EXPECT_EQ(QR.Image()[std::size_t(Row * 3 + 2)] & 0x07, 0) << Row;
    // The finder pattern's corner is the first module.
    EXPECT_TRUE(QR.IsDark(0, 0));
    // No text was set, so what the reader finds is the default one.
    const auto Result = Read(QR);
    EXPECT_TRUE(Result.Found) << Result.Error.toStdString();
    EXPECT_EQ(Result.Text, QStringLiteral("12345678"));
}

TEST(QRGenerator, PublishesItsOptionsInOrderAndTheyReachTheSymbol) {
    QStringList Names;
    for (const TPropInfo* Prop : GetPropInfos(TvekBarcodeQR::StaticClass())) Names << Prop->Name();
    // Stops the test before Names.size() - 5 could go negative. Only the last five names are
    // compared, so properties listed ahead of them do not matter.
    ASSERT_GE(Names.size(), 5);
    EXPECT_EQ(Names.mid(Names.size() - 5),
              QStringList({"Encoding", "QuietZone", "ErrorLevels", "PixelSize", "Codepage"}));
    TvekBarcodeQR QR;
    SetEnumProp(&QR, QStringLiteral("Encoding"), QStringLiteral("qrAlphanumeric"));
    SetEnumProp(&QR, QStringLiteral("ErrorLevels"), QStringLiteral("ecH"));
    SetOrdProp(&QR, QStringLiteral("QuietZone"), 3);
    SetOrdProp(&QR, QStringLiteral("PixelSize"), 5);
    SetOrdProp(&QR, QStringLiteral("Codepage"), 1252);
    EXPECT_EQ(QR.Encoding(), qrAlphanumeric);
    EXPECT_EQ(QR.ErrorLevels(), ecH);
    EXPECT_EQ(GetEnumProp(&QR, QStringLiteral("ErrorLevels")), QStringLiteral("ecH"));
    // The zone counts on both sides, 2 * 3 modules. The symbol itself stays at version 1: eight
    // alphanumeric characters take 4 + 9 + 44 = 57 bits, and level H leaves 72 there.
    EXPECT_EQ(QR.SymbolWidth(), 21 + 6);
    EXPECT_EQ(QR.PixelHeight(), 5);
    EXPECT_EQ(QR.Codepage(), 1252);
}

TEST(QRGenerator, QuietZoneIsPartOfTheImage) {
    TvekBarcodeQR QR;
    QR.SetQuietZone(2);
    ASSERT_EQ(QR.SymbolWidth(), 25);
    for (int I = 0; I < 25; ++I)
        for (int Ring = 0; Ring < 2; ++Ring) {
            EXPECT_FALSE(QR.IsDark(Ring, I));
            EXPECT_FALSE(QR.IsDark(24 - Ring, I));
            EXPECT_FALSE(QR.IsDark(I, Ring));
            EXPECT_FALSE(QR.IsDark(I, 24 - Ring));
        }
    EXPECT_TRUE(QR.IsDark(2, 2));
    // Both values are out of range and are ignored rather than clamped: the zone stays at 2 and
    // the width at 25.
    QR.SetQuietZone(-1);
    QR.SetQuietZone(101);
    EXPECT_EQ(QR.QuietZone(), 2);
    EXPECT_EQ(QR.SymbolWidth(), 25);
}

TEST(QRGenerator, EncodesAgainOnlyWhenSomethingChanged) {
    TvekBarcodeQR QR;
    auto Count = [&] { return QR.QRCode().EncodeCount(); };
    int Before = Count();
    QR.SetErrorLevels(ecL); // the level re-encodes even unchanged
    EXPECT_EQ(Count(), Before + 1);
    Before = Count();
    // Each of these four repeats the value already in force, so the count must not move, unlike
    // for the level above.
    QR.SetEncoding(qrAuto);
    QR.SetCodepage(0);
    QR.SetQuietZone(0);
    QR.SetText(QStringLiteral("12345678"));
    EXPECT_EQ(Count(), Before);
    // The pixel size changes how large a module is drawn, not which modules are dark, so the
    // symbol is kept. It sets width and height together.
    QR.SetPixelSize(6);
    EXPECT_EQ(Count(), Before);
    EXPECT_EQ(QR.PixelWidth(), 6);
    EXPECT_EQ(QR.PixelHeight(), 6);
    // Three real changes, one encoding each. Before is still the right base, because the calls
    // since it was taken left the count alone.
    QR.SetText(QStringLiteral("HELLO"));
    QR.SetEncoding(qrISO88591);
    QR.SetCodepage(1252);
    EXPECT_EQ(Count(), Before + 3);
}

TEST(QRGenerator, EmptyTextGivesAnEmptyVersionOneSymbol) {
    TvekBarcodeQR QR;
    QR.SetText(QString());
    EXPECT_TRUE(QR.ErrorText().isEmpty());
    EXPECT_EQ(QR.SymbolWidth(), 21);
    const auto Result = Read(QR);
    // Found together with an empty text tells a valid symbol holding no characters from an image
    // in which nothing was recognised.
    EXPECT_TRUE(Result.Found) << Result.Error.toStdString();
    EXPECT_TRUE(Result.Text.isEmpty());
}

TEST(QRGenerator, TextItCannotEncodeSetsTheErrorTextAndKeepsTheSymbol) {
    // The long texts are one byte over what version 40 holds. At L it has 2956 data codewords, or
    // 23648 bits: 2953 bytes take 4 + 16 + 23624 = 23644, and one more byte makes 23652. The other
    // rows hold a character that the forced encoding has no code for.
    const struct {
        QString Before, Text;
        TQRCodeEncoding Encoding;
        TQRErrorLevels Level;
        QString Error;
    } Cases[] = {
        {"SHOWN BEFORE", QString(2954, u'a'), qrAuto, ecL, QStringLiteral("The text is too big.")},
        {"SHOWN BEFORE", QString(1274, u'a'), qrAuto, ecH, QStringLiteral("The text is too big.")},
        {"1234", QStringLiteral("12a3"), qrNumeric, ecL, QRUnencodableMessage()},
        {"ABC", QStringLiteral("abc"), qrAlphanumeric, ecM, QRUnencodableMessage()},
        {"AB", QStringLiteral("A\u20acB"), qrISO88591, ecQ, QRUnencodableMessage()},
        {QStringLiteral("\u70b9"), QStringLiteral("Kanji only: \u70b9"), qrShift_JIS, ecH,
         QRUnencodableMessage()},
    };
    for (const auto& Case : Cases) {
        const std::string Name = Case.Text.left(12).toStdString();
        TvekBarcodeQR QR;
        QR.SetErrorLevels(Case.Level);
        QR.SetText(Case.Before);
        // Setting the encoding after the text encodes Before again under it. The check that
        // follows thus proves that Before is valid in the case's own encoding, and any later error
        // comes from Case.Text.
        QR.SetEncoding(Case.Encoding);
        ASSERT_TRUE(QR.ErrorText().isEmpty()) << Name;
        QR.SetText(Case.Text);
        EXPECT_EQ(QR.ErrorText(), Case.Error) << Name;
        // A failed encoding leaves the last good symbol in place, so the picture still reads as
        // the earlier text while ErrorText reports the new one.
        EXPECT_EQ(Read(QR).Text, Case.Before) << Name;
        // A text it can encode clears the error again.
        QR.SetEncoding(qrAuto);
        QR.SetText(QStringLiteral("123"));
        EXPECT_TRUE(QR.ErrorText().isEmpty()) << Name;
        EXPECT_EQ(Read(QR).Text, QStringLiteral("123")) << Name;
    }
}

TEST(QRGenerator, AssignCopiesOptionsAndShowsTheCopiedText) {
    TvekBarcodeQR Source;
    Source.SetText(QStringLiteral("\u0416\u0438\u0437\u043d\u044c"));
    Source.SetCodepage(1251);
    Source.SetErrorLevels(ecH);
    Source.SetQuietZone(1);
    Source.SetEncoding(qrAuto);
    Source.SetPixelSize(3);
    TvekBarcodeQR Copy;
    Copy.Assign(&Source);
    EXPECT_EQ(Copy.Codepage(), 1251);
    EXPECT_EQ(Copy.ErrorLevels(), ecH);
    EXPECT_EQ(Copy.QuietZone(), 1);
    EXPECT_EQ(Copy.PixelSize(), 3);
    // Compares the packed modules, so the copy must have encoded the copied text under the copied
    // level, code page and zone. Its pixel size does not show here and is checked separately.
    EXPECT_EQ(Copy.Image(), Source.Image());
    EXPECT_EQ(Read(Copy).Text, Source.Text());
}

TEST(QRGenerator, ReadsBackAtEveryRotationAndBelowScaleOne) {
    TvekBarcodeQR QR;
    QR.SetText(QStringLiteral("Turned and shrunk"));
    for (int Rotation : {0, 90, 180, 270}) {
        QR.SetRotation(Rotation);
        // The previous round left the zoom at 0.75, so it is set back before the full-size
        // reading.
        QR.SetZoom(1);
        EXPECT_EQ(Read(QR).Text, QStringLiteral("Turned and shrunk")) << Rotation;
        QR.SetZoom(0.75); // three pixels a module, drawn through the bitmap
        EXPECT_EQ(Read(QR).Text, QStringLiteral("Turned and shrunk")) << Rotation << " zoomed";
    }
}

TEST(QRCorpus, TextsOfEveryKindReadBackAtEveryLevel) {
    // Expected differs from Text where the text carries &ECInn; tags: they switch the character
    // set and are not part of what is read. For example x&ECI26;é&ECI03;ü&ECI22;Ж comes back as
    // xéüЖ.
    const struct {
        QString Text;
        TQRCodeEncoding Encoding;
        int CodePage;
        QString Expected;
    } Cases[] = {
        {"0123456789012345678901234567890", qrAuto, 0, "0123456789012345678901234567890"},
        {"HELLO WORLD $%*+-./:", qrAuto, 0, "HELLO WORLD $%*+-./:"},
        {"Hello, World! {x} ~ [y] (z) <a@b.c>", qrAuto, 0, "Hello, World! {x} ~ [y] (z) <a@b.c>"},
        {"12345", qrAlphanumeric, 0, "12345"},
        {"MIXED 123", qrUTF8NoBOM, 0, "MIXED 123"},
        {QStringLiteral("&ECI26;Gr\u00fc\u00dfe, \u20ac100"), qrAuto, 0,
         QStringLiteral("Gr\u00fc\u00dfe, \u20ac100")},
        {QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"), qrAuto, 65001,
         QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440")},
        {QStringLiteral("x&ECI26;\u00e9&ECI03;\u00fc&ECI22;\u0416"), qrAuto, 0,
         QStringLiteral("x\u00e9\u00fc\u0416")},
        {QStringLiteral("\u0421\u044a\u0435\u0448\u044c"), qrAuto, 1251,
         QStringLiteral("\u0421\u044a\u0435\u0448\u044c")},
        {QStringLiteral("\u65e5\u672c\u8a9e\u306e\u70b9"), qrShift_JIS, 0,
         QStringLiteral("\u65e5\u672c\u8a9e\u306e\u70b9")},
        {QStringLiteral("&ECI20;\u65e5\u672c\u8a9e ABC"), qrAuto, 0,
         QStringLiteral("\u65e5\u672c\u8a9e ABC")},
        {QStringLiteral("\u4e2d\u6587\u5b57"), qrAuto, 936, QStringLiteral("\u4e2d\u6587\u5b57")},
        {QStringLiteral("&ECI28;\u4e2d\u6587"), qrAuto, 0, QStringLiteral("\u4e2d\u6587")},
        {QStringLiteral("&ECI30;\ud55c\uad6d\uc5b4"), qrAuto, 0, QStringLiteral("\ud55c\uad6d\uc5b4")},
        {QStringLiteral("&ECI25;\u03a9\u2248\u20ac"), qrAuto, 0, QStringLiteral("\u03a9\u2248\u20ac")},
        {QStringLiteral("Gr\u00fc\u00dfe"), qrUTF8BOM, 0, QStringLiteral("Gr\u00fc\u00dfe")},
    };
    for (const auto& Case : Cases)
        for (TQRErrorLevels Level : {ecL, ecM, ecQ, ecH}) {
            const std::string Name = Case.Expected.toStdString() + " at " + Levels(Level).toStdString();
            // A new generator for each symbol, with the options set before the text, so the last
            // call encodes under all of them. The ASSERT on the error text matters: after a
            // failure the reader would see an older symbol.
            TvekBarcodeQR QR;
            QR.SetErrorLevels(Level);
            QR.SetEncoding(Case.Encoding);
            QR.SetCodepage(Case.CodePage);
            QR.SetText(Case.Text);
            ASSERT_TRUE(QR.ErrorText().isEmpty()) << Name << ": " << QR.ErrorText().toStdString();
            const auto Result = Read(QR);
            EXPECT_TRUE(Result.Found) << Name << ": " << Result.Error.toStdString();
            EXPECT_EQ(WithoutBom(Result.Text), Case.Expected) << Name;
        }
}

TEST(QRCorpus, EciSegmentsThatMovedToALargerVersionReadBack) {
    // Sixty one-letter segments outgrow version 10 once their counts take 16 bits there.
    QString Text, Expected;
    for (int I = 0; I < 60; ++I) {
        Text += QString(QChar(u'a' + I % 26)) + QStringLiteral("&ECI03;");
        Expected += QChar(u'a' + I % 26);
    }
    TvekBarcodeQR QR;
    QR.SetText(Text);
    ASSERT_TRUE(QR.ErrorText().isEmpty());
    // At level L a segment costs 12 bits for the ECI, 4 for the mode, 8 for the count and 8 for
    // the letter. Sixty of them take about 1920 bits and seem to fit the 2192 of version 10. With
    // 16-bit counts they take about 2400, which needs the 2592 of version 11.
    EXPECT_EQ(QR.SymbolWidth(), 17 + 4 * 11);
    const auto Result = Read(QR);
    EXPECT_TRUE(Result.Found) << Result.Error.toStdString();
    EXPECT_EQ(Result.Text, Expected);
}

namespace {

// How many characters of one kind version V holds at a level, from the data codewords of the version
// and the standard's bit costs: mode indicator, count, and the characters' packing.
int Holds(const QString& Kind, int V, TQRErrorLevels Level) {
    const int Capacity =
        8 * TVersion::GetVersionForNumber(V)->DataCodewords(TErrorCorrectionLevel::ForLevel(Level));
    // Bits needed for N characters in a single segment. Version 1 at L offers 152 bits: 41 digits
    // take 4 + 10 + 130 + 7 = 151, while 42 take 154, so it holds 41.
    auto Cost = [&](int N) -> int {
        if (Kind == "numeric")
            return 4 + CharacterCountBits(TMode::Numeric, V) + 10 * (N / 3) +
                   (N % 3 == 2   ? 7
                    : N % 3 == 1 ? 4
                                 : 0);
        if (Kind == "alphanumeric")
            return 4 + CharacterCountBits(TMode::Alphanumeric, V) + 11 * (N / 2) + 6 * (N % 2);
        if (Kind == "byte") return 4 + CharacterCountBits(TMode::Byte, V) + 8 * N;
        if (Kind == "kanji") return 4 + CharacterCountBits(TMode::Kanji, V) + 13 * N;
        return 4 + 8 + 4 + CharacterCountBits(TMode::Byte, V) +
               16 * N; // one ECI segment, two UTF-8 bytes each
    };
    // The cost grows with N, so the first length that does not fit ends the search. No terminator
    // is counted, as a full symbol may leave it out.
    int N = 0;
    while (Cost(N + 1) <= Capacity) ++N;
    return N;
}

} // namespace

TEST(QRCorpus, VersionBoundariesReadBackAtEveryLevel) {
    // Each text repeats one character, so it stays in a single segment and the cost formula
    // applies. Q is no digit and q is not in the alphanumeric set, so automatic mode has to pick
    // the mode that Kind names.
    const struct {
        QString Kind;
        QChar Fill;
        TQRCodeEncoding Encoding;
        int CodePage;
    } Kinds[] = {
        {"numeric", u'7', qrAuto, 0},
        {"alphanumeric", u'Q', qrAuto, 0},
        {"byte", u'q', qrAuto, 0},
        {"eci-utf8", QChar(0x00e9), qrAuto, 65001},
        {"kanji", QChar(0x70b9), qrShift_JIS, 0},
    };
    for (const auto& Kind : Kinds)
        for (TQRErrorLevels Level : {ecL, ecM, ecQ, ecH})
            // The largest text of versions 1, 9, 26 and 40, and one character more.
            for (int V : {1, 9, 26, 40}) {
                // Versions 9 and 26 are the last ones before the count field widens, so their N +
                // 1 texts also cross into the longer count.
                const int N = Holds(Kind.Kind, V, Level);
                for (int Length : {N, N + 1}) {
                    const std::string Name = Kind.Kind.toStdString() + " " + std::to_string(Length) + " at " +
                                             Levels(Level).toStdString() + ", version " + std::to_string(V);
                    TvekBarcodeQR QR;
                    QR.SetErrorLevels(Level);
                    QR.SetEncoding(Kind.Encoding);
                    QR.SetCodepage(Kind.CodePage);
                    QR.SetPixelSize(V >= 26 ? 4 : 3);
                    QR.SetText(QString(Length, Kind.Fill));
                    // There is no version 41, so this text must be refused, and with no new symbol
                    // there is nothing to read.
                    if (V == 40 && Length > N) {
                        EXPECT_EQ(QR.ErrorText(), QRTextTooBigMessage()) << Name;
                        continue;
                    }
                    ASSERT_TRUE(QR.ErrorText().isEmpty()) << Name;
                    // For instance, one character too many for version 9 must give version 10,
                    // which is 17 + 40 = 57 modules wide.
                    const int Expected = Length == N ? V : V + 1;
                    EXPECT_EQ(QR.SymbolWidth(), 17 + 4 * Expected) << Name;
                    const auto Result = Read(QR);
                    EXPECT_TRUE(Result.Found) << Name << ": " << Result.Error.toStdString();
                    EXPECT_EQ(Result.Text, QString(Length, Kind.Fill)) << Name;
                }
            }
}
