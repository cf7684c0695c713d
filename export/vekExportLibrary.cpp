/*
 * Registers the export filter classes and creates the filters a program offers.
 * vekRegisterExportLibrary puts the classes into the by-name registry; vekExportFilterClasses
 * looks the menu's names up there and appends classes given to vekRegisterExportFilterClass, and
 * vekCreateExportFilters makes one filter of each. Registration has to come first, since a menu
 * name without a registered class is passed over without an error.
 */
#include "export/vekExportLibrary.h"

#include "core/platform/vekRes.h"
#include "export/vekExportCSV.h"
#include "export/vekExportHTML.h"
#include "export/vekExportImage.h"
#include "export/vekExportODF.h"
#include "export/vekExportRTF.h"
#include "export/vekExportText.h"
#include "export/vekExportXML.h"
#include "export/vekrcExports.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include <algorithm>

namespace vekora {

namespace {

// The export menu: the order in which programs create the filters.
const char* const kMenuOrder[] = {
    "TvekSimpleTextExport", "TvekHTMLExport", "TvekJPEGExport", "TvekGIFExport", "TvekPNGExport",
    "TvekTIFFExport",       "TvekBMPExport",  "TvekXMLExport",  "TvekRTFExport", "TvekPDFExport",
    "TvekCSVExport",        "TvekODTExport",  "TvekODSExport",
};

// A static inside the function is built on the first call, so a class may be registered from
// static initialisers, whatever order those run in.
std::vector<TClass>& ExtraClasses() {
    static std::vector<TClass> Classes;
    return Classes;
}

bool IsFilterClass(TClass Class) {
    return Class != nullptr && Class->InheritsFrom(TvekCustomExportFilter::StaticClass());
}

} // namespace

void vekRegisterExportFilterClass(TClass FilterClass) {
    if (!IsFilterClass(FilterClass))
        throw Exception(QStringLiteral("%1 is no export filter class")
                            .arg(FilterClass != nullptr ? FilterClass->ClassName() : QStringLiteral("nil")));
    RegisterClass(FilterClass);
    std::vector<TClass>& Classes = ExtraClasses();
    // A class registered twice stays listed once, at its first place.
    if (std::find(Classes.begin(), Classes.end(), FilterClass) == Classes.end())
        Classes.push_back(FilterClass);
}

std::vector<TClass> vekExportFilterClasses() {
    std::vector<TClass> Classes;
    for (const char* Name : kMenuOrder) {
        const TClass Class = GetClass(QString::fromLatin1(Name));
        // TvekPDFExport stands in the menu order but is not among the classes
        // vekRegisterExportLibrary registers, so it shows up here only when registered elsewhere.
        if (IsFilterClass(Class) && Class->CanCreate()) Classes.push_back(Class);
    }
    // A menu class also given to vekRegisterExportFilterClass is already in the list and keeps its
    // menu place.
    for (TClass Class : ExtraClasses())
        if (Class->CanCreate() && std::find(Classes.begin(), Classes.end(), Class) == Classes.end())
            Classes.push_back(Class);
    return Classes;
}

QString vekExportFilterName(const TvekCustomExportFilter* Filter) {
    if (Filter->ClassNameIs(QStringLiteral("TvekJPEGExport"))) return QStringLiteral("jpeg");
    QString Name = Filter->DefaultExt.toLower();
    if (Name.startsWith(u'.')) Name.remove(0, 1);
    return Name;
}

QStringList vekExportFilterAliases(const TvekCustomExportFilter* Filter) {
    const QString Name = vekExportFilterName(Filter);
    if (Name == u"jpeg") return {QStringLiteral("jpg")};
    if (Name == u"html") return {QStringLiteral("htm")};
    if (Name == u"tif") return {QStringLiteral("tiff")};
    return {};
}

std::vector<TvekCustomExportFilter*> vekCreateExportFilters(TComponent* Owner) {
    std::vector<TvekCustomExportFilter*> Filters;
    // The cast holds because each listed class has passed IsFilterClass, on lookup or at
    // registration.
    for (TClass Class : vekExportFilterClasses())
        Filters.push_back(static_cast<TvekCustomExportFilter*>(Class->Create(Owner)));
    return Filters;
}

void vekRegisterExportLibrary() {
    static bool Done = false;
    if (Done) return;
    // Set before the work starts, so a call that comes back here during registration returns at
    // once.
    Done = true;
    vekrcExportsAddTable(vekResources());
    RegisterClasses(
        {TvekSimpleTextExport::StaticClass(), TvekHTMLExport::StaticClass(), TvekJPEGExport::StaticClass(),
         TvekGIFExport::StaticClass(), TvekPNGExport::StaticClass(), TvekTIFFExport::StaticClass(),
         TvekBMPExport::StaticClass(), TvekXMLExport::StaticClass(), TvekRTFExport::StaticClass(),
         TvekCSVExport::StaticClass(), TvekODTExport::StaticClass(), TvekODSExport::StaticClass()});
}

} // namespace vekora
