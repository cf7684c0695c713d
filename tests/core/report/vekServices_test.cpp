/*
 * These tests cover the registry that export filters enter, the factories that compressors and
 * crypters install, and the base classes for filters, designer, wizard and preview. Small
 * subclasses give the abstract services just enough behaviour to be seen at work: the compressor
 * and crypter put a marker before their data, so the saved bytes show which service ran and in
 * what order. CompressorClass, CrypterClass and the filter list are shared by the whole program. A
 * test that installs something there therefore takes it out again before it ends, and the filter
 * test compares against what was listed when it began.
 */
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
    // The lambda passed to the base is a factory for this same class, so constructing an instance
    // by hand is enough to make CompressorClass usable while it lives.
    TvekServicesTestCompressor()
        : TvekCustomCompressor(nullptr, [] { return new TvekServicesTestCompressor(); }) {}
};

// Counts the factories freed while they run: the instance a factory makes installs a factory anew.
struct TFactoryWitness {
    // Static, so that a destructor can ask whether its own witness is the one inside the factory
    // now being called.
    static inline const TFactoryWitness* Running = nullptr;
    static inline int FreedWhileRunning = 0;
    // Copies and temporaries of a witness die as factories are passed about. Their addresses
    // differ from Running, so they are not counted.
    ~TFactoryWitness() {
        if (Running == this) ++FreedWhileRunning;
    }
};
template <class T> auto vekWitnessedFactory() {
    // The witness is captured by value and so lives inside the closure: it is destroyed exactly
    // when the closure is. Its address therefore stands for the factory itself.
    return [W = TFactoryWitness()]() {
        TFactoryWitness::Running = &W;
        T* Made = new T();
        TFactoryWitness::Running = nullptr;
        return Made;
    };
}

// Packs by a marker before the text; unpacks only what carries it.
class TMarkingCompressor : public TvekCustomCompressor {
public:
    TMarkingCompressor() : TvekCustomCompressor(nullptr, vekWitnessedFactory<TMarkingCompressor>()) {}
    // The first 4 bytes are the marker: "ZIP:abc" puts "abc" into Stream and returns true, while
    // "abc" writes nothing and returns false.
    bool Decompress(TStream* Source) override {
        const QByteArray Data = Source->ReadRemaining();
        if (!Data.startsWith("ZIP:")) return false;
        Stream->WriteBuffer(Data.mid(4));
        return true;
    }
    void Compress(TStream* Dest) override { Dest->WriteBuffer("ZIP:" + Stream->ReadRemaining()); }
};

// Flips every byte by the key's first one, after a marker.
class TFlippingCrypter : public TvekCustomCrypter {
public:
    TFlippingCrypter() : TvekCustomCrypter(nullptr, vekWitnessedFactory<TFlippingCrypter>()) {}
    // XOR with the same byte undoes itself, so this one function both encrypts and decrypts. Byte
    // 0x61 with key byte 0x70 becomes 0x11, and 0x11 with 0x70 is 0x61 again. Data is a copy, so
    // the caller's bytes stay as they were. The key must not be empty.
    static QByteArray Flip(QByteArray Data, const QByteArray& Key) {
        for (char& C : Data) C = char(C ^ Key.at(0));
        return Data;
    }
    bool Decrypt(TStream* Source, const QByteArray& Key) override {
        const QByteArray Data = Source->ReadRemaining();
        // The key is tested before Flip runs, because Flip reads its first byte.
        if (!Data.startsWith("ENC:") || Key.isEmpty()) return false;
        Stream->WriteBuffer(Flip(Data.mid(4), Key));
        return true;
    }
    void Crypt(TStream* Dest, const QByteArray& Key) override {
        Dest->WriteBuffer("ENC:" + Flip(Stream->ReadRemaining(), Key));
    }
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
        // Relies on new filters being listed after those already there: with 3 listed before and A
        // and B added, the first 3 go and A, B remain.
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
    // Deleting a filter that was never listed must leave the entries of the others alone.
    delete Hidden;
    EXPECT_EQ(Listed(), std::vector<TvekCustomExportFilter*>{B});
    // The next ordinary filter registers again.
    auto* C = new TvekServicesTestFilter(nullptr);
    EXPECT_FALSE(C->NoRegister());
    EXPECT_EQ(Listed().size(), 2u);
    // These filters were made without an owner, so the test frees them, and their entries must go
    // with them.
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
    // Properties ahead of ShowDialog are cut off before comparing, so the check fixes the names
    // and their order from ShowDialog on.
    for (const TPropInfo* P : GetPropInfos(TvekCustomExportFilter::StaticClass())) Published << P->Name();
    EXPECT_EQ(Published.mid(Published.indexOf("ShowDialog")),
              QStringList({"ShowDialog", "FileName", "ExportNotPrintable", "UseFileCache", "DefaultPath",
                           "ShowProgress", "OverwritePrompt", "CreationTime", "DataOnly", "OnBeginExport"}));
}

TEST(VekServices, CompressorClassComesBackWhenItsInstanceGoes) {
    // Holds only if no compressor from an earlier test is still installed, since the variable is
    // global.
    ASSERT_FALSE(CompressorClass);
    {
        TvekServicesTestCompressor First;
        ASSERT_TRUE(CompressorClass);
        {
            // When the inner instance goes, the outer one still lives, so the class must stay set;
            // it is cleared only after both are gone.
            TvekServicesTestCompressor Second;
            EXPECT_TRUE(CompressorClass);
        }
        EXPECT_TRUE(CompressorClass);
    }
    EXPECT_FALSE(CompressorClass);
}

// A template goes through the compressor and crypter the program installed and comes back; the
// factory that made an instance is never freed while it runs, and factories that give no instance
// leave templates plain.
TEST(VekServices, TemplatesPassThroughTheInstalledCompressorAndCrypter) {
    // A service reads what it is given to the end, also when it finds nothing of its own there.
    const auto RoundTrip = [](QByteArray& Written, bool Packed = true) {
        TvekReport Saved;
        Saved.ReportOptions()->Name = QStringLiteral("packed");
        Saved.ReportOptions()->Compressed = Packed;
        Saved.ReportOptions()->Password = Packed ? QStringLiteral("pw") : QString();
        TMemoryStream Out;
        Saved.SaveToStream(&Out);
        Written = Out.Bytes();
        TvekReport Loaded;
        // Hands over the password in advance, so that loading does not have to ask for it.
        Loaded.ReportOptions()->HiddenPassword = QStringLiteral("pw");
        // Saving left the position at the end, so the stream is rewound or the load would find
        // nothing to read.
        Out.SetPosition(0);
        Loaded.LoadFromStream(&Out);
        EXPECT_TRUE(Loaded.Errors()->Text().isEmpty()) << Loaded.Errors()->Text().toStdString();
        return Loaded.ReportOptions()->Name;
    };
    {
        TMarkingCompressor Compressor;
        TFlippingCrypter Crypter;
        TFactoryWitness::FreedWhileRunning = 0;
        QByteArray Written;
        EXPECT_EQ(RoundTrip(Written), "packed");
        // The order of the markers shows that the text is encrypted first and the result
        // compressed; loading has to undo the two in reverse.
        EXPECT_TRUE(Written.startsWith("ZIP:ENC:"));
        EXPECT_FALSE(Written.contains("packed"));
        EXPECT_EQ(TFactoryWitness::FreedWhileRunning, 0);
        // Both services are still installed but unused in saving, so the load must cope with text
        // that carries neither marker.
        EXPECT_EQ(RoundTrip(Written, false), "packed");
        EXPECT_TRUE(Written.contains("packed"));
    }
    CrypterClass = nullptr; // a crypter leaves its factory behind
    TvekCustomCompressor NoCompressor(nullptr, [] { return nullptr; });
    CrypterClass = [] { return nullptr; };
    QByteArray Written;
    EXPECT_EQ(RoundTrip(Written), "packed");
    EXPECT_TRUE(Written.contains("packed"));
    // The variable outlives the test, so a factory left here would reach the templates of later
    // tests.
    CrypterClass = nullptr;
}

TEST(VekServices, DesignerWizardAndPreviewBases) {
    // Declared outside the block so that it outlives the designer and the wizard, which both point
    // at it.
    TvekReport R;
    {
        TvekCustomDesigner D(nullptr, &R, true);
        EXPECT_TRUE(D.IsPreviewDesigner());
        EXPECT_EQ(D.Report(), &R);
        EXPECT_EQ(D.Objects()->Count(), 0);
        // Clearing the flag first makes sure that the true seen in the report afterwards came from
        // the designer.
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
