// The export library's registry of filter classes: what programs and the command line can create.

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "export/vekExportCSV.h"
#include "export/vekExportHTML.h"
#include "export/vekExportLibrary.h"
#include "export/vekExportODF.h"
#include "export/vekExportRTF.h"
#include "export/vekExportText.h"
#include "export/vekExportXML.h"
#include "rtl/Component.h"
#include "rtl/SysUtils.h"
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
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

// A file name without a folder goes into the filter's default folder, for every table-like format; without
// a file name and a stream there is nothing to start.
template <class T> QString WriteIntoDefaultFolder(const QString& Name, const QString& Folder, bool& Refused) {
    std::unique_ptr<T> Filter(TvekCustomExportFilter::CreateNoRegister<T>());
    Filter->ShowProgress = false;
    Refused = !Filter->Start();
    Filter->FileName = Name;
    Filter->DefaultPath = Folder;
    if (!Filter->Start()) return QStringLiteral("no start");
    TvekReportPage Page(nullptr);
    Page.SetPaperSize(9);
    TvekMemoView Memo(&Page);
    Memo.SetBounds(10, 10, 100, 20);
    Memo.Memo()->SetText(QStringLiteral("kept"));
    Filter->StartPage(&Page, 0);
    Filter->ExportObject(&Memo);
    Filter->FinishPage(&Page, 0);
    Filter->Finish();
    return Filter->FileName;
}

TEST(ExportLibrary, ABareFileNameGoesIntoTheDefaultFolder) {
    vekRegisterExportLibrary();
    QTemporaryDir Dir, Elsewhere;
    // The working folder is another one, which must stay empty.
    const QString Current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Elsewhere.path()));
    const struct {
        const char* Name;
        QString (*Write)(const QString&, const QString&, bool&);
    } Formats[] = {{"out.txt", &WriteIntoDefaultFolder<TvekSimpleTextExport>},
                   {"out.csv", &WriteIntoDefaultFolder<TvekCSVExport>},
                   {"out.xls", &WriteIntoDefaultFolder<TvekXMLExport>},
                   {"out.rtf", &WriteIntoDefaultFolder<TvekRTFExport>},
                   {"out.html", &WriteIntoDefaultFolder<TvekHTMLExport>},
                   {"out.ods", &WriteIntoDefaultFolder<TvekODSExport>},
                   {"out.odt", &WriteIntoDefaultFolder<TvekODTExport>}};
    for (const auto& F : Formats) {
        const QString Name = QString::fromLatin1(F.Name);
        bool Refused = false;
        const QString Written = F.Write(Name, Dir.path(), Refused);
        EXPECT_TRUE(Refused) << F.Name;
        EXPECT_EQ(QFileInfo(Written).absoluteFilePath(), QDir(Dir.path()).filePath(Name)) << F.Name;
        EXPECT_GT(QFileInfo(Dir.filePath(Name)).size(), 0) << F.Name;
        EXPECT_FALSE(QFileInfo::exists(Elsewhere.filePath(Name))) << F.Name;
    }
    QDir::setCurrent(Current);
}
