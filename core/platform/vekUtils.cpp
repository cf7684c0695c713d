#include "core/platform/vekUtils.h"

#include "rtl/Conversions.h"
#include "rtl/FloatDecimal.h"
#include "rtl/IniFiles.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QWidget>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

namespace vekUtilsImpl {

constexpr long double AreaTolerance = 0.0001L;

// Fixed-point text of Value with Decimals digits after Sep; halves round away from zero on the
// value's 15 significant digits, so 2.345 gives 2.35 as the user reads it.
QString FixedText(double Value, int Decimals, QChar Sep) {
    const QString Special = FloatSpecialText(Value);
    if (!Special.isEmpty()) return Special;
    Decimals = qBound(0, Decimals, 64);
    TFloatDecimal D = FloatToDecimal(Value);
    const int Keep = D.Exponent + Decimals; // digits of D.Digits that stay
    if (Keep < 0) {
        D.Digits.clear();
    } else if (Keep < static_cast<int>(D.Digits.size())) {
        const bool Up = D.Digits[Keep] >= '5';
        D.Digits.resize(Keep);
        if (Up) {
            int I = Keep - 1;
            while (I >= 0 && D.Digits[I] == '9') D.Digits[I--] = '0';
            if (I >= 0) {
                ++D.Digits[I];
            } else {
                D.Digits.insert(D.Digits.begin(), '1');
                ++D.Exponent;
            }
        }
    }
    while (!D.Digits.empty() && D.Digits.back() == '0') D.Digits.pop_back();
    if (D.Digits.empty()) D.Exponent = 0;

    auto DigitAt = [&D](int Pos) -> char { // Pos 0 is the first digit after "0."
        return Pos >= 0 && Pos < static_cast<int>(D.Digits.size()) ? D.Digits[Pos] : '0';
    };
    QString Result;
    if (D.Negative && !D.Digits.empty()) Result += u'-';
    if (D.Exponent <= 0)
        Result += u'0';
    else
        for (int Pos = 0; Pos < D.Exponent; ++Pos) Result += QLatin1Char(DigitAt(Pos));
    if (Decimals > 0) {
        Result += Sep;
        for (int Pos = D.Exponent; Pos < D.Exponent + Decimals; ++Pos) Result += QLatin1Char(DigitAt(Pos));
    }
    return Result;
}

bool IsHexDigit(QChar C) {
    return C.unicode() < 128 && std::isxdigit(C.unicode());
}

} // namespace vekUtilsImpl

namespace vekUtilsImpl {

QString FormSection(const QWidget* Form) {
    return QStringLiteral("Form.") + QString::fromLatin1(Form->metaObject()->className());
}

} // namespace vekUtilsImpl

void vekSaveFormPosition(TCustomIniFile* Ini, QWidget* Form) {
    const QString Section = vekUtilsImpl::FormSection(Form);
    Ini->WriteInteger(Section, QStringLiteral("Left"), Form->x());
    Ini->WriteInteger(Section, QStringLiteral("Top"), Form->y());
    Ini->WriteInteger(Section, QStringLiteral("Width"), Form->width());
    Ini->WriteInteger(Section, QStringLiteral("Height"), Form->height());
    Ini->WriteBool(Section, QStringLiteral("Maximized"), Form->isMaximized());
    Ini->WriteBool(Section, QStringLiteral("Visible"), Form->isVisible());
}

void vekRestoreFormPosition(TCustomIniFile* Ini, QWidget* Form) {
    const QString Section = vekUtilsImpl::FormSection(Form);
    if (Ini->ReadBool(Section, QStringLiteral("Maximized"), false)) {
        Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
        return;
    }
    const int Left = Ini->ReadInteger(Section, QStringLiteral("Left"), Form->x());
    const int Top = Ini->ReadInteger(Section, QStringLiteral("Top"), Form->y());
    // A damaged settings file must not make a window vanish: no size below one pixel.
    const int Width = qMax(1, Ini->ReadInteger(Section, QStringLiteral("Width"), Form->width()));
    const int Height = qMax(1, Ini->ReadInteger(Section, QStringLiteral("Height"), Form->height()));
    Form->move(Left, Top);
    Form->resize(Width, Height);
}

bool TvekRectArea::InterceptsX(const TvekRectArea* Area) const {
    return Area->X < X1 - vekUtilsImpl::AreaTolerance && Area->X1 > X + vekUtilsImpl::AreaTolerance;
}

bool TvekRectArea::InterceptsY(const TvekRectArea* Area) const {
    return Area->Y < Y1 - vekUtilsImpl::AreaTolerance && Area->Y1 > Y + vekUtilsImpl::AreaTolerance;
}

TvekRectArea* TvekRectArea::InterceptX(const TvekRectArea* Area) const {
    if (!InterceptsX(Area)) return nullptr;
    return new TvekRectArea(Max(X, Area->X), 0, Min(X1, Area->X1), 0);
}

TvekRectArea* TvekRectArea::InterceptY(const TvekRectArea* Area) const {
    if (!InterceptsY(Area)) return nullptr;
    return new TvekRectArea(0, Max(Y, Area->Y), 0, Min(Y1, Area->Y1));
}

double vekStrToFloat(const QString& S) {
    QString Text;
    Text.reserve(S.size());
    for (QChar C : S) {
        if (C == u' ') continue;
        Text += (C == u'.' || C == u',') ? FormatSettings.DecimalSeparator : C;
    }
    return StrToFloat(Text);
}

bool vekIsValidFloat(const QString& S) {
    try {
        vekStrToFloat(S);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

QString vekFloatToStr(double D) {
    if (D == std::trunc(D)) return FloatToStr(D);
    return vekUtilsImpl::FixedText(D, 2, FormatSettings.DecimalSeparator);
}

QString vkFloat2Str(double Value, int Prec, QChar Sep) {
    return vekUtilsImpl::FixedText(Value, Prec, Sep);
}

QString HTMLRGBColor(quint32 Color) {
    if (Color == 0) return QStringLiteral("#FFFFFF");
    return QStringLiteral("#%1%2%3")
        .arg((Color >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((Color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(Color & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

void vekSetCommaText(const QString& Text, TStrings* List, QChar Comma) {
    List->Clear();
    qsizetype P = 0;
    while (P < Text.size()) {
        qsizetype Next = Text.indexOf(Comma, P);
        if (Next < 0) Next = Text.size();
        List->Add(Text.mid(P, Next - P));
        P = Next + 1;
    }
}

QString vekStreamToString(TStream* Stream) {
    Stream->SetPosition(0);
    return QString::fromLatin1(Stream->ReadRemaining().toHex().toUpper());
}

void vekStringToStream(const QString& S, TStream* Stream) {
    QByteArray Bytes(S.size() / 2, '\0');
    for (qsizetype I = 0; I < Bytes.size(); ++I) {
        if (vekUtilsImpl::IsHexDigit(S[2 * I]) && vekUtilsImpl::IsHexDigit(S[2 * I + 1]))
            Bytes[I] = static_cast<char>(QStringView(S).mid(2 * I, 2).toUInt(nullptr, 16));
    }
    Stream->SetPosition(0);
    Stream->WriteBuffer(Bytes);
}

void vekParsePageNumbers(const QString& PageNumbers, TStrings* List, int Total) {
    List->Clear();
    QString S = PageNumbers;
    S.remove(u' ');
    if (S.isEmpty()) return;
    if (S.endsWith(u'-')) S += QString::number(Total);
    S += u',';

    qsizetype Start = 0;
    int First = 1;
    bool Range = false;
    for (qsizetype I = 0; I < S.size(); ++I) {
        if (S[I] == u',') {
            const int Last = StrToInt(S.mid(Start, I - Start));
            Start = I + 1;
            if (Range) {
                // Only the pages that exist are listed, so "1-2000000000" costs no more than "1-".
                for (int Page = qMax(First, 1), To = qMin(Last, Total); Page <= To; ++Page)
                    List->Add(QString::number(Page));
            } else if (Last >= 1 && Last <= Total) {
                List->Add(QString::number(Last));
            }
            Range = false;
        } else if (S[I] == u'-') {
            Range = true;
            First = StrToInt(S.mid(Start, I - Start));
            Start = I + 1;
        }
    }
}

QString vekGetBrackedVariableW(const QString& Str, const QString& OpenBracket, const QString& CloseBracket,
                               int& I, int& J) {
    J = I;
    if (Str.isEmpty() || J > Str.size() || I < 1) return QString();
    bool A = true; // outside single quotes
    bool B = true; // outside double quotes
    int Depth = 0;
    --J;
    do {
        ++J;
        const qsizetype At = J - 1; // 0-based
        if (A && B) {
            if (!OpenBracket.isEmpty() && QStringView(Str).mid(At).startsWith(OpenBracket)) {
                if (Depth == 0) I = J;
                ++Depth;
            } else if (!CloseBracket.isEmpty() && QStringView(Str).mid(At).startsWith(CloseBracket)) {
                --Depth;
            }
        }
        if (A && Str[At] == u'"') B = !B;
        if (B && Str[At] == u'\'') A = !A;
    } while (Depth != 0 && J < Str.size());
    const int From = I + static_cast<int>(OpenBracket.size());
    const int Count = J - I - static_cast<int>(OpenBracket.size());
    const QString Result = Count > 0 ? Str.mid(From - 1, Count) : QString();
    if (I != J) J += static_cast<int>(CloseBracket.size()) - 1;
    return Result;
}

quint32 vekStreamCRC32(TStream* Stream) {
    const qint64 Saved = Stream->Position();
    Stream->SetPosition(0);
    uLong Crc = crc32(0L, Z_NULL, 0);
    QByteArray Buffer(64 * 1024, Qt::Uninitialized);
    qint64 Left = Stream->Size();
    while (Left > 0) {
        const qint64 Got = Stream->Read(Buffer.data(), qMin<qint64>(Buffer.size(), Left));
        if (Got <= 0) break;
        Crc = crc32(Crc, reinterpret_cast<const Bytef*>(Buffer.constData()), static_cast<uInt>(Got));
        Left -= Got;
    }
    Stream->SetPosition(Saved);
    return static_cast<quint32>(Crc);
}

void vekErrorMsg(const QString& Text) {
    MessageDlg(Text, mtError, mbOK, 0);
}

void vekInfoMsg(const QString& Text) {
    MessageDlg(Text, mtInformation, mbOK, 0);
}

TModalResult vekConfirmMsg(const QString& Text, TMsgDlgButtons Buttons) {
    return MessageDlg(Text, mtConfirmation, Buttons, 0);
}

void vekCommonErrorHandler(TvekSilentMode Mode, const QString& Text) {
    switch (Mode) {
    case simMessageBoxes: vekErrorMsg(Text); break;
    case simSilent: break;
    case simReThrow: throw Exception(Text);
    }
}

QString GetTemporaryFolder() {
    QString Folder = QDir::tempPath();
    if (!Folder.endsWith(u'/')) Folder += u'/';
    return Folder;
}

QString GetTempFile() {
    // mkstemp creates the file exclusively with a fresh name, so no other process can slip a file or
    // a link in between choosing the name and opening it.
    QByteArray Template = QFile::encodeName(GetTemporaryFolder() + QStringLiteral("vek_XXXXXX"));
    const int Fd = mkstemp(Template.data());
    if (Fd < 0)
        throw EFOpenError(QStringLiteral("Cannot create a temporary file in \"%1\". %2")
                              .arg(GetTemporaryFolder(), QString::fromLocal8Bit(std::strerror(errno))));
    ::close(Fd);
    return QFile::decodeName(Template);
}

QString vekCreateTempFile(const QString& TempDir) {
    Q_UNUSED(TempDir);
    return GetTempFile();
}

QString GetAppPath() {
    return QString();
}

QString vekUnixPath2WinPath(const QString& Path) {
    return Path;
}
