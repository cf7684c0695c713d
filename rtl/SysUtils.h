#pragma once
// Exceptions and the process-wide number and date settings of the run-time layer.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <exception>

namespace vekora {

// Base of every exception the library raises. It carries a class name (so that scripts can report
// "EConvertError" and the like) and a message.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message = QString());
    ~Exception() override = default;

    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message);
    const char* what() const noexcept override { return FWhat.constData(); }

private:
    QString FMessage;
    QByteArray FWhat;
};

#define VEK_DECLARE_EXCEPTION(Name, Base)                                                                    \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        QString ClassName() const override { return QStringLiteral(#Name); }                                 \
    };

VEK_DECLARE_EXCEPTION(EConvertError, Exception)
VEK_DECLARE_EXCEPTION(EVariantError, Exception)
VEK_DECLARE_EXCEPTION(EListError, Exception)
VEK_DECLARE_EXCEPTION(EAbstractError, Exception)
VEK_DECLARE_EXCEPTION(EStreamError, Exception)
VEK_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VEK_DECLARE_EXCEPTION(EReadError, EStreamError)
VEK_DECLARE_EXCEPTION(EWriteError, EStreamError)
VEK_DECLARE_EXCEPTION(EIntOverflow, Exception)
VEK_DECLARE_EXCEPTION(EOverflow, Exception)
VEK_DECLARE_EXCEPTION(EInvalidOp, Exception)
VEK_DECLARE_EXCEPTION(EOutOfMemory, Exception)

// Integer division by zero.
class EDivByZero : public Exception {
public:
    explicit EDivByZero(const QString& message = QStringLiteral("Division by zero")) : Exception(message) {}
    QString ClassName() const override { return QStringLiteral("EDivByZero"); }
};

// Floating-point division by zero.
class EZeroDivide : public Exception {
public:
    explicit EZeroDivide(const QString& message = QStringLiteral("Floating point division by zero"))
        : Exception(message) {}
    QString ClassName() const override { return QStringLiteral("EZeroDivide"); }
};

// The longest text a script or an expression builds, in UTF-16 units (512 MiB). No report prints a text
// near this size, and a text doubled in a loop stops here, long before it takes the machine's memory.
inline constexpr qint64 vekMaxStringLength = qint64(1) << 28;
[[noreturn]] void vekRaiseStringTooLong(qint64 Length);
// Raises EOutOfMemory when a text of Length units would be longer than the limit.
inline void vekCheckStringLength(qint64 Length) {
    if (Length > vekMaxStringLength) [[unlikely]]
        vekRaiseStringTooLong(Length);
}

// Number, date and currency conventions used by every conversion and format routine. One process-wide
// object, FormatSettings, is initialised from the process locale at start; tests pin it.
struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';
    QString ShortDateFormat = QStringLiteral("M/d/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    QString ShortTimeFormat = QStringLiteral("h:nn AMPM");
    QString LongTimeFormat = QStringLiteral("h:nn:ss AMPM");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString ShortMonthNames[12];
    QString LongMonthNames[12];
    QString ShortDayNames[7]; // Sunday first
    QString LongDayNames[7];
    QString CurrencyString = QStringLiteral("$");
    quint8 CurrencyFormat = 0; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    quint8 NegCurrFormat = 0;  // 0 "($1)" ... 15, as the classic table
    quint8 CurrencyDecimals = 2;
    quint16 TwoDigitYearCenturyWindow = 50;

    TFormatSettings();
    // The settings of the C locale: "." and ",", US month and day names, M/d/yyyy.
    static TFormatSettings Invariant();
    // The settings a user of the process locale expects (LC_NUMERIC, LC_TIME, LC_MONETARY).
    static TFormatSettings FromLocale();
};

extern TFormatSettings FormatSettings;

} // namespace vekora
