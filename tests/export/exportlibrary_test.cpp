// The export library's registry of filter classes: what programs and the command line can create.

#include "core/designer/vekDsgnIntf.h"
#include "export/vekExportLibrary.h"
#include "rtl/Component.h"
#include "rtl/SysUtils.h"
#include <QtCore/QStringList>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

class TvekTestSheetExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekTestSheetExport, TvekCustomExportFilter)
public:
    explicit TvekTestSheetExport(TComponent* AOwner) : TvekCustomExportFilter(AOwner) { DefaultExt = ".XSh"; }
    void ExportObject(TvekComponent*) override {}
};

class TvekTestPlainExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekTestPlainExport, TvekCustomExportFilter)
public:
    explicit TvekTestPlainExport(TComponent* AOwner) : TvekCustomExportFilter(AOwner) {
        DefaultExt = "plain";
    }
    void ExportObject(TvekComponent*) override {}
};

QStringList RegisteredNames() {
    QStringList Names;
    for (int I = 0; I < vekExportFilters()->Count(); ++I)
        Names << vekExportFilters()->GetExportFilterItem(I)->Filter->ClassName();
    return Names;
}

} // namespace

TEST(ExportLibrary, FilterClassesAreCreatedInRegistrationOrderAndJoinTheRegistry) {
    vekRegisterExportLibrary();
    vekRegisterExportFilterClass(TvekTestSheetExport::StaticClass());
    vekRegisterExportFilterClass(TvekTestPlainExport::StaticClass());
    vekRegisterExportFilterClass(TvekTestSheetExport::StaticClass()); // once only
    EXPECT_EQ(GetClass(QStringLiteral("tvektestsheetexport")), TvekTestSheetExport::StaticClass());

    const std::vector<TClass> Classes = vekExportFilterClasses();
    ASSERT_GE(Classes.size(), 2u);
    EXPECT_EQ(Classes[Classes.size() - 2], TvekTestSheetExport::StaticClass());
    EXPECT_EQ(Classes.back(), TvekTestPlainExport::StaticClass());

    const QStringList Before = RegisteredNames();
    {
        TComponent Owner(nullptr);
        const std::vector<TvekCustomExportFilter*> Filters = vekCreateExportFilters(&Owner);
        ASSERT_EQ(Filters.size(), Classes.size());
        EXPECT_EQ(Filters.back()->Owner(), &Owner);
        EXPECT_EQ(vekExportFilterName(Filters[Filters.size() - 2]), u"xsh");
        EXPECT_EQ(vekExportFilterName(Filters.back()), u"plain");
        const QStringList After = RegisteredNames();
        ASSERT_EQ(After.size(), Before.size() + int(Filters.size()));
        EXPECT_EQ(After.last(), u"TvekTestPlainExport");
        EXPECT_EQ(After[After.size() - 2], u"TvekTestSheetExport");
    }
    // Freed with their owner, they leave the registry.
    EXPECT_EQ(RegisteredNames(), Before);
}

TEST(ExportLibrary, OnlyFilterClassesRegister) {
    EXPECT_THROW(vekRegisterExportFilterClass(TComponent::StaticClass()), Exception);
    EXPECT_THROW(vekRegisterExportFilterClass(nullptr), Exception);
}
