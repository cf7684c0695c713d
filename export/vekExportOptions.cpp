/*
 * Reflects over an export filter's properties so that they can be listed and set as text. Listing
 * and setting both start from OptionProps, so an option that is listed can also be found by name.
 * For each property KindOf words what it takes, ValueOf reads its present value and RefusalOf says
 * why it may not be set here. Setting looks the name up, turns refused options away and hands the
 * text to Apply, which converts by the property's type kind and calls the setter only after its
 * checks. Rejected text ends in Wrong, which quotes it next to KindOf's wording.
 */
#include "export/vekExportOptions.h"

#include "core/platform/vekUtils.h"
#include "export/vekExportImage.h"
#include "rtl/Conversions.h"
#include "rtl/TypInfo.h"
#include <QtCore/QStringList>
#include <climits>
#include <cmath>

namespace vekora {

namespace {
namespace vek_export_options {

// Fields the image exports' dialog reads back that their classes do not publish.
const std::vector<const TPropInfo*>& ImageDialogFields() {
    // Built once, on the first call. List has to be static too: the result holds bare pointers to
    // entries that List owns, and they would dangle if it were a local.
    static const std::vector<const TPropInfo*> Fields = [] {
        static TPropertyBuilder::TList List;
        using C = TvekCustomImageExport;
        TPropertyBuilder P(C::StaticClass(), List);
        P.Prop("Resolution", &C::Resolution, &C::Resolution).Default(96);
        P.Prop("SeparateFiles", &C::SeparateFiles, &C::SeparateFiles).Default(true);
        std::vector<const TPropInfo*> Result;
        for (const auto& Field : List) Result.push_back(Field.get());
        return Result;
    }();
    return Fields;
}

// Properties declared above the export filter base are dropped, and so are events, class-typed
// properties and read-only ones, since text cannot set them here. The dialog's fields go last, and
// only for image exports.
std::vector<const TPropInfo*> OptionProps(TvekCustomExportFilter* Filter) {
    std::vector<const TPropInfo*> Props;
    // The component's own Name and Tag are no export options.
    for (const TPropInfo* P : GetPropInfos(Filter->ClassType()))
        if (P->DeclaringClass()->InheritsFrom(TvekCustomExportFilter::StaticClass()) &&
            P->Kind() != tkMethod && P->Kind() != tkClass && !P->IsReadOnly())
            Props.push_back(P);
    if (Filter->InheritsFrom(TvekCustomImageExport::StaticClass()))
        for (const TPropInfo* P : ImageDialogFields()) Props.push_back(P);
    return Props;
}

// Integer options whose values outside a range make no sense for the export.
struct TRange {
    const char* Name;
    // Both ends are inclusive. A Max of INT_MAX counts as no upper limit when KindOf words the
    // range.
    qint64 Min, Max;
};
const TRange kRanges[] = {
    {"Resolution", 1, INT_MAX}, // dots per inch: 0 would draw nothing, a negative value is no size
    {"JPEGQuality", 0, 100},
    {"Quality", 0, 100},
};

// The match is by name alone, whatever filter declares the property. Null means that only the
// width of the integer type limits the value.
const TRange* RangeOf(const TPropInfo* P) {
    for (const TRange& R : kRanges)
        if (P->Name().compare(QLatin1String(R.Name), Qt::CaseInsensitive) == 0) return &R;
    return nullptr;
}

// Options a program without a desktop does not set, and why.
QString RefusalOf(const QString& Name) {
    static const struct {
        const char* Name;
        const char* Reason;
    } kRefused[] = {
        {"OpenAfterExport", "it opens the file with the desktop's program after the export"},
        {"OpenExcelAfterExport", "it opens the file with the desktop's program after the export"},
        {"OverwritePrompt", "it makes the save dialog ask before a file is replaced; no dialog is shown"},
        {"ShowDialog", "it shows the options dialog; the options are set by name instead"},
        {"ShowProgress", "it shows a progress window"},
        {"FileName", "the output file is named by -o"},
        {"DefaultPath", "the output file is named by -o"},
        {"CreationTime", "the export sets it to the time it runs"},
    };
    // An empty result means the option may be set. Refused options are still listed, together with
    // their reason.
    for (const auto& R : kRefused)
        if (Name.compare(QLatin1String(R.Name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(R.Reason);
    return QString();
}

bool IsBoolean(const TTypeInfo* Type) {
    return Type == TypeInfoBoolean();
}

// Date-times are floats by kind, so only a type name tells them apart. The walk starts at the
// declared type and follows its bases, so a type derived from TDateTime counts as well.
bool IsDateTime(const TPropInfo* P) {
    for (const TTypeInfo* T = P->PropType(); T != nullptr; T = T->BaseType)
        if (T->Name == u"TDateTime" || T->Name == u"TDate" || T->Name == u"TTime") return true;
    return false;
}

QString KindOf(const TPropInfo* P) {
    const TTypeInfo* Type = P->PropType()->Underlying();
    const QString Names = Type->EnumNames.join(QStringLiteral(", "));
    switch (Type->Kind) {
    case tkEnumeration:
        if (IsBoolean(Type)) return QStringLiteral("Boolean (True or False)");
        return QStringLiteral("%1: one of %2").arg(P->TypeName(), Names);
    case tkSet:
        return QStringLiteral("%1: set of %2")
            .arg(P->TypeName(), Type->CompType->EnumNames.join(QStringLiteral(", ")));
    case tkInteger:
    case tkInt64:
        // Resolution reads "Integer from 1", while an integer Quality reads "Integer from 0 to
        // 100".
        if (const TRange* R = RangeOf(P))
            return R->Max == INT_MAX ? QStringLiteral("Integer from %1").arg(R->Min)
                                     : QStringLiteral("Integer from %1 to %2").arg(R->Min).arg(R->Max);
        return QStringLiteral("Integer");
    case tkFloat: return IsDateTime(P) ? QStringLiteral("date-time") : QStringLiteral("Float");
    case tkChar:
    case tkWChar: return QStringLiteral("character");
    default: return QStringLiteral("string");
    }
}

QString ValueOf(TvekCustomExportFilter* Filter, const TPropInfo* P) {
    const TTypeInfo* Type = P->PropType()->Underlying();
    switch (Type->Kind) {
    case tkEnumeration: return GetEnumName(Type, P->GetOrd(Filter));
    case tkSet: return SetToString(Type, P->GetOrd(Filter), true);
    case tkInteger:
    case tkInt64: return QString::number(P->GetOrd(Filter));
    case tkChar:
    case tkWChar: return QString(QChar(char16_t(P->GetOrd(Filter))));
    case tkFloat: return FloatToStr(P->GetFloat(Filter));
    default: return P->GetValue(Filter).ToString();
    }
}

// Quotes the text as the caller gave it, before trimming. It never returns, so code after a call
// to it can rely on the check having passed.
[[noreturn]] void Wrong(const TPropInfo* P, const QString& Text) {
    throw EvekExportOptionError(QStringLiteral("%1 takes %2, not '%3'").arg(P->Name(), KindOf(P), Text));
}

// Numbers, names and sets are read from the trimmed T, while characters and strings use Text
// itself, so that blanks in them survive. Text that fails a check throws before the setter is
// called, which leaves the property as it was.
void Apply(TvekCustomExportFilter* Filter, const TPropInfo* P, const QString& Text) {
    const TTypeInfo* Type = P->PropType()->Underlying();
    const QString T = Text.trimmed();
    qint64 Ordinal = 0;
    switch (Type->Kind) {
    case tkEnumeration:
        if (IsBoolean(Type)) {
            // Only the two names and their ordinals: "maybe" or "2" is a mistake, not True.
            if (T.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || T == u"1")
                Ordinal = 1;
            else if (T.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || T == u"0")
                Ordinal = 0;
            else
                Wrong(P, Text);
        } else if (!TryStrToInt64(T, Ordinal)) {
            // Text that is not a number is looked up as a value name, and a negative result means
            // there is no such name. Numbers skip this and are held to the type's own bounds
            // instead.
            Ordinal = GetEnumValue(Type, T);
            if (Ordinal < 0) Wrong(P, Text);
        } else if (Ordinal < Type->MinValue || Ordinal > Type->MaxValue) {
            Wrong(P, Text);
        }
        P->SetOrd(Filter, Ordinal);
        return;
    case tkSet:
        // A plain number stands for the whole set as a bit mask. With three elements the limit is
        // 1 << 3 = 8, so 0 to 7 pass and 8 is rejected.
        if (!TryStrToInt64(T, Ordinal)) {
            try {
                Ordinal = StringToSet(Type, T);
            } catch (const Exception&) {
                Wrong(P, Text);
            }
        } else if (Ordinal < 0 || Ordinal >= (qint64(1) << Type->CompType->EnumNames.size())) {
            Wrong(P, Text);
        }
        P->SetOrd(Filter, Ordinal);
        return;
    case tkInteger:
    case tkInt64: {
        if (!TryStrToInt64(T, Ordinal)) Wrong(P, Text);
        const TRange* R = RangeOf(P);
        // A range from the table replaces the type's limits: "0" for Resolution fails against 1.
        // Without an entry, a 32-bit property still rejects 3000000000, which fits the 64-bit
        // Ordinal but not the property.
        const qint64 Min = R != nullptr ? R->Min : Type->Kind == tkInteger ? INT_MIN : LLONG_MIN;
        const qint64 Max = R != nullptr ? R->Max : Type->Kind == tkInteger ? INT_MAX : LLONG_MAX;
        if (Ordinal < Min || Ordinal > Max) Wrong(P, Text);
        P->SetOrd(Filter, Ordinal);
        return;
    }
    case tkChar:
    case tkWChar:
        // The size counts UTF-16 units, so a character that needs a surrogate pair is rejected. A
        // single blank is accepted because Text is not trimmed.
        if (Text.size() != 1) Wrong(P, Text);
        P->SetOrd(Filter, Text.at(0).unicode());
        return;
    case tkFloat: {
        double Value = 0;
        try {
            Value = vekStrToFloat(T);
        } catch (const Exception&) {
            Wrong(P, Text);
        }
        // Empty text is refused whatever the conversion made of it, and so are infinities and NaN.
        if (T.isEmpty() || !std::isfinite(Value)) Wrong(P, Text);
        P->SetFloat(Filter, Value);
        return;
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: P->SetStr(Filter, Text); return;
    // Kinds without a case of their own get the text as a Variant, and the conversion is left to
    // the property.
    default: P->SetValue(Filter, Variant(Text)); return;
    }
}

} // namespace vek_export_options
} // namespace

std::vector<TvekExportOption> vekExportOptions(TvekCustomExportFilter* Filter) {
    using namespace vek_export_options;
    std::vector<TvekExportOption> Options;
    for (const TPropInfo* P : OptionProps(Filter))
        Options.push_back({P->Name(), KindOf(P), ValueOf(Filter, P), RefusalOf(P->Name())});
    return Options;
}

void vekSetExportOption(TvekCustomExportFilter* Filter, const QString& Name, const QString& Text) {
    using namespace vek_export_options;
    const std::vector<const TPropInfo*> Props = OptionProps(Filter);
    const TPropInfo* Prop = nullptr;
    // The loop runs on after a match, so the last one wins: a dialog field would take precedence
    // over a published property of the same name.
    for (const TPropInfo* P : Props)
        if (P->Name().compare(Name, Qt::CaseInsensitive) == 0) Prop = P;
    if (Prop == nullptr) throw EvekExportOptionError(QStringLiteral("there is no option '%1'").arg(Name));
    // Checked only once the property is found, so an unknown name is reported as missing and the
    // message shows the property's own spelling.
    if (const QString Reason = RefusalOf(Prop->Name()); !Reason.isEmpty())
        throw EvekExportOptionError(QStringLiteral("%1 is not set here: %2").arg(Prop->Name(), Reason));
    try {
        Apply(Filter, Prop, Text);
    } catch (const EvekExportOptionError&) {
        // These errors already name the option and derive from Exception, so they have to be
        // caught first to pass through unchanged.
        throw;
    } catch (const Exception&) {
        // Other exceptions derived from Exception, raised by a conversion or a setter, become the
        // same option error, so callers have one type to catch for a bad value.
        Wrong(Prop, Text);
    }
}

} // namespace vekora
