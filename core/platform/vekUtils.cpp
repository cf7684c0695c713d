#include "core/platform/vekUtils.h"

#include "core/platform/vekTempFiles.h"
#include "core/report/vekClass.h"
#include "core/report/vekReport.h"
#include "core/xml/vekXMLSerializer.h"
#include "rtl/Collection.h"
#include "rtl/ComponentStream.h"
#include "rtl/Conversions.h"
#include "rtl/FloatDecimal.h"
#include "rtl/IniFiles.h"
#include "rtl/OutputFiles.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace vekora {

namespace {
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
} // namespace

namespace {
namespace vekUtilsImpl {

QString FormSection(const QWidget* Form) {
    // The section names the class as the program knows it, without the library's namespace.
    QString Name = QString::fromLatin1(Form->metaObject()->className());
    Name.remove(QStringLiteral("vekora::"));
    return QStringLiteral("Form.") + Name;
}

} // namespace vekUtilsImpl
} // namespace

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
    // A window never placed before is left to the system, which centres a dialog over its owner; a
    // move to its unshown position would pin it to the screen's top-left corner for good.
    const bool Placed =
        Ini->ValueExists(Section, QStringLiteral("Left")) || Ini->ValueExists(Section, QStringLiteral("Top"));
    int Left = Ini->ReadInteger(Section, QStringLiteral("Left"), Form->x());
    int Top = Ini->ReadInteger(Section, QStringLiteral("Top"), Form->y());
    // A damaged settings file must not make a window vanish: no size below one pixel.
    int Width = qMax(1, Ini->ReadInteger(Section, QStringLiteral("Width"), Form->width()));
    int Height = qMax(1, Ini->ReadInteger(Section, QStringLiteral("Height"), Form->height()));
    // Nor larger than the screen it opens on, nor off it: a window of 40000 pixels a side takes
    // gigabytes to paint, and one far away cannot be reached.
    QScreen* Screen = QGuiApplication::screenAt(QPoint(Left, Top));
    if (Screen == nullptr) Screen = Form->screen();
    if (Screen == nullptr) Screen = QGuiApplication::primaryScreen();
    if (Screen != nullptr) {
        const QRect Area = Screen->availableGeometry();
        Width = qMin(Width, qMax(1, Area.width()));
        Height = qMin(Height, qMax(1, Area.height()));
        // A window partly on the screen stays where it was put; one whose corner is off it comes back.
        if (Placed && !Area.contains(QPoint(Left, Top))) {
            Left = qBound(Area.left(), Left, Area.left() + Area.width() - Width);
            Top = qBound(Area.top(), Top, Area.top() + Area.height() - Height);
        }
    }
    if (Placed) Form->move(Left, Top);
    Form->resize(Width, Height);
}

TvekRectArea::TvekRectArea(const TvekComponent* Component)
    : X(Component->AbsLeft()), Y(Component->AbsTop()), X1(Component->AbsLeft() + Component->Width()),
      Y1(Component->AbsTop() + Component->Height()) {}

TvekRect vekRect(long double ALeft, long double ATop, long double ARight, long double ABottom) {
    return TvekRect{double(ALeft), double(ATop), double(ARight), double(ABottom)};
}

TvekPoint vekPoint(long double X, long double Y) {
    return TvekPoint{double(X), double(Y)};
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
    // The usual case, a plain number such as every stored coordinate, is read without making strings;
    // anything else takes the general way below.
    if (S.size() <= 40) {
        char Ascii[40];
        int N = 0, Digits = 0;
        bool Point = false, Plain = true;
        for (qsizetype I = 0; I < S.size() && Plain; ++I) {
            const char16_t C = S[I].unicode();
            if (C >= u'0' && C <= u'9') {
                Ascii[N++] = char(C);
                ++Digits;
            } else if ((C == u'.' || C == u',') && !Point) {
                Point = true;
                Ascii[N++] = '.';
            } else if (C == u'-' && I == 0) {
                Ascii[N++] = '-';
            } else {
                Plain = false;
            }
        }
        double Value = 0;
        if (Plain && Digits > 0) {
            const auto R = std::from_chars(Ascii, Ascii + N, Value);
            if (R.ec == std::errc() && R.ptr == Ascii + N && std::isfinite(Value)) return Value;
        }
    }
    QString Text;
    Text.reserve(S.size());
    for (QChar C : S) {
        if (C == u' ') continue;
        Text += (C == u'.' || C == u',') ? FormatSettings.DecimalSeparator : C;
    }
    return StrToFloat(Text);
}

int vekUsableCores() {
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (sched_getaffinity(0, sizeof Set, &Set) == 0)
        if (const int Count = CPU_COUNT(&Set); Count > 0) return Count;
    return std::max(1, int(std::thread::hardware_concurrency()));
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
    // Raw characters and local positions: every printed text object with an expression is scanned here.
    const QChar* S = Str.constData();
    const qsizetype N = Str.size();
    const bool HasOpen = !OpenBracket.isEmpty();
    const bool HasClose = !CloseBracket.isEmpty();
    const QChar Open0 = HasOpen ? OpenBracket[0] : QChar();
    const QChar Close0 = HasClose ? CloseBracket[0] : QChar();
    const auto At = [S, N](qsizetype Pos, const QString& Bracket) {
        return Bracket.size() == 1 || QStringView(S + Pos, N - Pos).startsWith(Bracket);
    };
    int First = I;
    qsizetype Pos = qsizetype(I) - 2; // 0-based, before the first character
    do {
        ++Pos;
        const QChar C = S[Pos];
        if (A && B) {
            // The first character decides most positions without a comparison of the rest.
            if (HasOpen && C == Open0 && At(Pos, OpenBracket)) {
                if (Depth == 0) First = int(Pos) + 1;
                ++Depth;
            } else if (HasClose && C == Close0 && At(Pos, CloseBracket)) {
                --Depth;
            }
        }
        if (A && C == u'"') B = !B;
        if (B && C == u'\'') A = !A;
    } while (Depth != 0 && Pos + 1 < N);
    I = First;
    J = int(Pos) + 1;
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

namespace {
namespace vekUtilsImpl {

// Keeps the registered modules and drops each one as it is freed, so the list never holds a dangling
// pointer.
class TvekModuleWatcher : public TComponent {
    VEK_CLASS(TvekModuleWatcher, TComponent)
public:
    TvekModuleWatcher() : TComponent(nullptr) {}
    std::vector<TComponent*> Modules;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        inherited::Notification(AComponent, Operation);
        if (Operation == opRemove) std::erase(Modules, AComponent);
    }
};

TvekModuleWatcher& ModuleWatcher() {
    // Never freed: modules that outlive static destruction must still find it.
    static auto* Watcher = new TvekModuleWatcher;
    return *Watcher;
}

// Names compare ignoring the case of ASCII letters only, as component names do.
bool SameModuleName(const QString& A, const QString& B) {
    if (A.size() != B.size()) return false;
    for (qsizetype I = 0; I < A.size(); ++I) {
        char16_t X = A[I].unicode(), Y = B[I].unicode();
        if (X >= u'a' && X <= u'z') X -= 32;
        if (Y >= u'a' && Y <= u'z') Y -= 32;
        if (X != Y) return false;
    }
    return true;
}

TvekReport* AsReport(TComponent* Component) {
    return Is<TvekReport>(Component) ? static_cast<TvekReport*>(Component) : nullptr;
}

// The report a report object belongs to (the report itself for a report), or nil.
TvekComponent* ReportOf(TComponent* Component) {
    return Is<TvekComponent>(Component) ? static_cast<TvekComponent*>(Component)->Report() : nullptr;
}

// The item's text properties of the 8-bit, wide and variant kinds with the escape U+0001 + ch turned
// back into ch + 0x80; an unchanged text is not written back.
void DecodeHighCharacters(TPersistent* Item) {
    auto Decode = [](const QString& Text) {
        QString Result;
        Result.reserve(Text.size());
        for (qsizetype I = 0; I < Text.size(); ++I) {
            if (Text[I] == QChar(1) && I + 1 < Text.size()) {
                Result += QChar(Text[I + 1].unicode() + 0x80);
                ++I;
            } else {
                Result += Text[I];
            }
        }
        return Result;
    };
    for (const TPropInfo* P : GetPropList(Item->ClassType(), {tkString, tkLString, tkWString, tkVariant})) {
        if (P->Kind() == tkVariant) {
            const Variant Value = GetVariantProp(Item, P->Name());
            if (!Value.IsString()) continue;
            const QString Text = Value.ToString();
            const QString Decoded = Decode(Text);
            if (Decoded != Text) SetVariantProp(Item, P->Name(), Variant(Decoded));
        } else {
            const QString Text = GetStrProp(Item, P->Name());
            const QString Decoded = Decode(Text);
            if (Decoded != Text) SetStrProp(Item, P->Name(), Decoded);
        }
    }
}

} // namespace vekUtilsImpl
} // namespace

void vekRegisterModule(TComponent* Module) {
    if (Module == nullptr || vekIsModule(Module)) return;
    auto& Watcher = vekUtilsImpl::ModuleWatcher();
    Watcher.Modules.push_back(Module);
    Module->FreeNotification(&Watcher);
}

void vekUnregisterModule(TComponent* Module) {
    if (!vekIsModule(Module)) return;
    auto& Watcher = vekUtilsImpl::ModuleWatcher();
    std::erase(Watcher.Modules, Module);
    Module->RemoveFreeNotification(&Watcher);
}

bool vekIsModule(const TComponent* Component) {
    const auto& Modules = vekUtilsImpl::ModuleWatcher().Modules;
    return Component != nullptr && std::find(Modules.begin(), Modules.end(), Component) != Modules.end();
}

TComponent* vekFindModule(const QString& Name) {
    if (Name.isEmpty()) return nullptr;
    for (TComponent* Module : vekUtilsImpl::ModuleWatcher().Modules)
        if (vekUtilsImpl::SameModuleName(Module->Name(), Name)) return Module;
    return nullptr;
}

QString vekGetFullName(TComponent* Root, TComponent* Comp) {
    if (Comp == nullptr) return QString();
    TComponent* Owner = Comp->Owner();
    if (Owner == nullptr || Owner == Root) return Comp->Name();
    if (vekUtilsImpl::AsReport(Root) != nullptr && Owner == Root->Owner()) return Comp->Name();
    // Objects of one report find each other by plain name, whichever of them is being written.
    TvekComponent* Report = vekUtilsImpl::ReportOf(Comp);
    if (Report != nullptr && Report == vekUtilsImpl::ReportOf(Root)) return Comp->Name();
    if (vekIsModule(Owner) && !Owner->Name().isEmpty()) return Owner->Name() + u'.' + Comp->Name();
    return QString();
}

TComponent* vekFindComponent(TComponent* Owner, const QString& Name) {
    if (Name.isEmpty()) return nullptr;
    const qsizetype Dot = Name.indexOf(u'.');
    if (Dot < 0) {
        if (Owner == nullptr) return nullptr;
        if (TComponent* Found = Owner->FindComponent(Name)) return Found;
        if (vekUtilsImpl::AsReport(Owner) != nullptr && Owner->Owner() != nullptr)
            return Owner->Owner()->FindComponent(Name);
        return nullptr;
    }
    try {
        TComponent* Module = vekFindModule(Name.left(Dot));
        if (Module == nullptr) return nullptr;
        const QString Rest = Name.mid(Dot + 1, 255);
        const qsizetype Dot2 = Rest.indexOf(u'.');
        if (Dot2 < 0) return Module->FindComponent(Rest);
        TComponent* Child = Module->FindComponent(Rest.left(Dot2));
        return Child != nullptr ? Child->FindComponent(Rest.mid(Dot2 + 1)) : nullptr;
    } catch (const Exception&) {
        throw EClassNotFound(QStringLiteral("Missing ") + Name);
    }
}

void vekWriteCollection(TCollection* Collection, TWriter* Writer, TvekComponent* Owner) {
    if (Owner == nullptr || !Owner->IsWriting()) {
        Writer->WriteCollection(Collection);
        return;
    }
    TvekComponent* Report = Owner->Report() != nullptr ? Owner->Report() : Owner;
    TvekXMLSerializer Serializer(nullptr);
    Serializer.SetOwner(Report);
    Writer->WriteListBegin();
    for (int I = 0; I < Collection->Count(); ++I) {
        Writer->WriteListBegin();
        Writer->WriteString(Serializer.ObjToXML(Collection->Items(I)));
        Writer->WriteListEnd();
    }
    Writer->WriteListEnd();
}

void vekReadCollection(TCollection* Collection, TReader* Reader, TvekComponent* Owner) {
    if (Reader->NextValue() == vaCollection) {
        Reader->ReadCollection(Collection);
        for (int I = 0; I < Collection->Count(); ++I)
            vekUtilsImpl::DecodeHighCharacters(Collection->Items(I));
        return;
    }
    TvekComponent* Report = Owner == nullptr ? nullptr : Owner->Report() != nullptr ? Owner->Report() : Owner;
    TvekReport* TheReport = vekUtilsImpl::AsReport(Report);
    TvekXMLSerializer* Serializer = TheReport != nullptr ? TheReport->XMLSerializer() : nullptr;
    std::unique_ptr<TvekXMLSerializer> Own;
    if (Serializer == nullptr) {
        Own = std::make_unique<TvekXMLSerializer>(nullptr);
        Own->SetOwner(Report);
        Serializer = Own.get();
    }
    // Read a second time (a damaged or doubled stream), the old items go: references of theirs waiting
    // for fix-up must go first.
    if (!Own) {
        QSet<const TPersistent*> Old;
        for (int I = 0; I < Collection->Count(); ++I) Old.insert(Collection->Items(I));
        Serializer->DropFixupsOf(Old);
    }
    Collection->Clear();
    Reader->ReadListBegin();
    while (!Reader->EndOfList()) {
        Reader->ReadListBegin();
        TCollectionItem* Item = Collection->Add();
        const QString Attributes = Reader->ReadString();
        if (Own)
            Serializer->ReadPersistentStr(Report, Item, Attributes);
        else
            Serializer->XMLToObj(Attributes, Item);
        Reader->ReadListEnd();
    }
    Reader->ReadListEnd();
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

namespace {
namespace vek_temp_files {

// A temporary file this process made: its name and the file itself, so that a file another program
// made under the same name after ours was removed is never taken for ours.
struct TMadeFile {
    QByteArray Name;
    dev_t Device;
    ino_t Inode;
};

bool IsStill(const TMadeFile& File) {
    struct stat St {};
    return ::lstat(File.Name.constData(), &St) == 0 && St.st_dev == File.Device && St.st_ino == File.Inode;
}

struct TMadeFiles {
    std::mutex Lock;
    std::vector<TMadeFile> Files;
    // Past this many, the list forgets the files already gone before it grows.
    size_t PruneAt = 64;
    // Set once the files were removed for the process's end: none is made after that.
    bool Ended = false;

    // The caller holds Lock.
    void Add(TMadeFile File) {
        if (Files.size() >= PruneAt) {
            std::erase_if(Files, [](const TMadeFile& F) { return !IsStill(F); });
            PruneAt = std::max<size_t>(64, Files.size() * 2);
        }
        Files.push_back(std::move(File));
    }
};

TMadeFiles& MadeFiles() {
    static TMadeFiles Made;
    return Made;
}

} // namespace vek_temp_files
} // namespace

QString GetTempFile() {
    // mkstemp creates the file exclusively with a fresh name, so no other process can slip a file or
    // a link in between choosing the name and opening it.
    // The process id in the name keeps the files of concurrent runs apart.
    QByteArray Template =
        QFile::encodeName(GetTemporaryFolder() + QStringLiteral("vek_%1_XXXXXX").arg(qint64(::getpid())));
    // Made and listed under the lock: a stop that removes the files meanwhile cannot miss this one.
    vek_temp_files::TMadeFiles& Made = vek_temp_files::MadeFiles();
    const std::lock_guard<std::mutex> Guard(Made.Lock);
    if (Made.Ended) throw EFOpenError(QStringLiteral("No temporary file is made: the program is ending"));
    const int Fd = mkstemp(Template.data());
    if (Fd < 0)
        throw EFOpenError(QStringLiteral("Cannot create a temporary file in \"%1\". %2")
                              .arg(GetTemporaryFolder(), QString::fromLocal8Bit(std::strerror(errno))));
    struct stat St {};
    const bool Known = ::fstat(Fd, &St) == 0;
    // Listed as this run's, so that a later run removes it if this one is killed.
    RecordTemporary(Fd, Template);
    ::close(Fd);
    if (Known) Made.Add({Template, St.st_dev, St.st_ino});
    return QFile::decodeName(Template);
}

namespace {
namespace vek_temp_files {

int RemoveMadeFiles(bool End) {
    TMadeFiles& Made = MadeFiles();
    const std::lock_guard<std::mutex> Guard(Made.Lock);
    int Removed = 0;
    for (const TMadeFile& File : Made.Files)
        if (IsStill(File) && ::unlink(File.Name.constData()) == 0) ++Removed;
    Made.Files.clear();
    Made.Ended = Made.Ended || End;
    return Removed;
}

} // namespace vek_temp_files
} // namespace

int vekRemoveTempFiles() {
    return vek_temp_files::RemoveMadeFiles(false);
}

int vekEndTempFiles() {
    return vek_temp_files::RemoveMadeFiles(true);
}

int vekRemoveStaleTempFiles() {
    return RemoveStaleTemporaries();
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

} // namespace vekora
