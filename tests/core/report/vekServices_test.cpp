#include "core/report/vekServices.h"

#include "core/designer/vekDsgnIntf.h"

#include "core/report/vekReport.h"
#include "rtl/StringList.h"
#include <algorithm>
#include <gtest/gtest.h>

using namespace vekora;

namespace {
class TvekServicesTestFilter : public TvekCustomExportFilter {
public:
    explicit TvekServicesTestFilter(TComponent* AOwner) : TvekCustomExportFilter(AOwner) {}
};

class TvekServicesTestCompressor : public TvekCustomCompressor {
public:
    TvekServicesTestCompressor()
        : TvekCustomCompressor(nullptr, [] { return new TvekServicesTestCompressor(); }) {}
};

// The filters the registry lists.
std::vector<TvekCustomExportFilter*> vekServicesListed() {
    std::vector<TvekCustomExportFilter*> Result;
    for (int I = 0; I < vekExportFilters()->Count(); ++I)
        Result.push_back(vekExportFilters()->GetExportFilterItem(I)->Filter);
    return Result;
}
} // namespace

TEST(VekServices, ExportFiltersListThemselvesWhileTheyLive) {
    const std::vector<TvekCustomExportFilter*> Before = vekServicesListed();
    const auto Listed = [&Before]() {
        std::vector<TvekCustomExportFilter*> Now = vekServicesListed();
        Now.erase(Now.begin(), Now.begin() + qsizetype(Before.size()));
        return Now;
    };
    auto* A = new TvekServicesTestFilter(nullptr);
    auto* B = new TvekServicesTestFilter(nullptr);
    auto* Hidden = TvekCustomExportFilter::CreateNoRegister<TvekServicesTestFilter>();
    EXPECT_EQ(Listed(), (std::vector<TvekCustomExportFilter*>{A, B}));
    EXPECT_TRUE(Hidden->NoRegister());
    EXPECT_EQ(Hidden->Owner(), nullptr);
    delete A;
    EXPECT_EQ(Listed(), std::vector<TvekCustomExportFilter*>{B});
    delete Hidden;
    EXPECT_EQ(Listed(), std::vector<TvekCustomExportFilter*>{B});
    // The next ordinary filter registers again.
    auto* C = new TvekServicesTestFilter(nullptr);
    EXPECT_FALSE(C->NoRegister());
    EXPECT_EQ(Listed().size(), 2u);
    delete B;
    delete C;
    EXPECT_TRUE(Listed().empty());
}

TEST(VekServices, ExportFilterBaseAcceptsEveryCallButExportObject) {
    TvekServicesTestFilter F(nullptr);
    EXPECT_TRUE(F.ShowDialog);
    EXPECT_TRUE(F.UseFileCache);
    EXPECT_TRUE(F.ShowProgress);
    EXPECT_FALSE(F.OverwritePrompt);
    EXPECT_EQ(F.Files(), nullptr);
    EXPECT_EQ(F.ShowModal(), mrOk);
    EXPECT_TRUE(F.Start());
    EXPECT_NO_THROW(F.StartPage(nullptr, 0));
    EXPECT_NO_THROW(F.FinishPage(nullptr, 0));
    EXPECT_NO_THROW(F.Finish());
    EXPECT_THROW(F.ExportObject(nullptr), EAbstractError);
    EXPECT_TRUE(TvekCustomExportFilter::GetDescription().isEmpty());
    F.SetFiles(new TStringList); // owned: freed with the filter

    QStringList Published;
    for (const TPropInfo* P : GetPropInfos(TvekCustomExportFilter::StaticClass())) Published << P->Name();
    EXPECT_EQ(Published.mid(Published.indexOf("ShowDialog")),
              QStringList({"ShowDialog", "FileName", "ExportNotPrintable", "UseFileCache", "DefaultPath",
                           "ShowProgress", "OverwritePrompt", "CreationTime", "DataOnly", "OnBeginExport"}));
}

TEST(VekServices, CompressorClassComesBackWhenItsInstanceGoes) {
    ASSERT_FALSE(CompressorClass);
    {
        TvekServicesTestCompressor First;
        ASSERT_TRUE(CompressorClass);
        {
            TvekServicesTestCompressor Second;
            EXPECT_TRUE(CompressorClass);
        }
        EXPECT_TRUE(CompressorClass);
    }
    EXPECT_FALSE(CompressorClass);
}

TEST(VekServices, DesignerWizardAndPreviewBases) {
    TvekReport R;
    {
        TvekCustomDesigner D(nullptr, &R, true);
        EXPECT_TRUE(D.IsPreviewDesigner());
        EXPECT_EQ(D.Report(), &R);
        EXPECT_EQ(D.Objects()->Count(), 0);
        D.SetModified(false);
        EXPECT_FALSE(R.Modified());
        D.SetModified(true);
        EXPECT_TRUE(D.Modified());
        EXPECT_TRUE(R.Modified());
        EXPECT_THROW(D.GetCode(), EAbstractError);
        EXPECT_THROW(D.UpdateDataTree(), EAbstractError);

        TvekCustomWizard W(&D);
        EXPECT_EQ(W.Designer, &D);
        EXPECT_EQ(W.Report, &R);
        EXPECT_THROW(W.Execute(), EAbstractError);
    }
    TvekCustomPreview P;
    EXPECT_THROW(P.Init(), EAbstractError);
    EXPECT_THROW(P.InternalOnProgress(&R, ptRunning, 1), EAbstractError);
}
