// The export string table: its rows as stored, and the texts filters fetch through the resource store.

#include "core/platform/vekRes.h"
#include "export/vekExportLibrary.h"
#include "export/vekrcExports.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QXmlStreamReader>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

struct TRow {
    QString Name, Text;
};

// Reads the stored table with Qt's XML reader, independent of the store's own reader.
std::vector<TRow> ReadRows(QString* RootCodePage = nullptr) {
    QByteArray Table = vekrcExportsTable();
    // Qt's reader knows XML 1.0 only; the table's 1.1 declaration is the one difference.
    Table.replace("version=\"1.1\"", "version=\"1.0\"");
    QXmlStreamReader Xml(Table);
    std::vector<TRow> Rows;
    while (!Xml.atEnd()) {
        if (Xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (Xml.name() == u"Resources" && RootCodePage != nullptr)
            *RootCodePage = Xml.attributes().value(QStringLiteral("CodePage")).toString();
        if (Xml.name() == u"StrRes")
            Rows.push_back({Xml.attributes().value(QStringLiteral("Name")).toString(),
                            Xml.attributes().value(QStringLiteral("Text")).toString()});
    }
    EXPECT_FALSE(Xml.hasError()) << Xml.errorString().toStdString();
    return Rows;
}

} // namespace

TEST(ExportResources, TableHoldsEveryKeyOnceInStoredOrder) {
    const QByteArray Table = vekrcExportsTable();
    ASSERT_TRUE(Table.startsWith("<?xml version=\"1.1\" encoding=\"utf-8\"?>"));
    QString CodePage;
    const std::vector<TRow> Rows = ReadRows(&CodePage);
    EXPECT_EQ(CodePage, u"1252");
    ASSERT_EQ(Rows.size(), 245u);
    QStringList Names;
    for (const TRow& Row : Rows) {
        EXPECT_FALSE(Names.contains(Row.Name)) << Row.Name.toStdString();
        Names << Row.Name;
        EXPECT_FALSE(Row.Text.isEmpty()) << Row.Name.toStdString();
        for (QChar C : Row.Text) EXPECT_LT(C.unicode(), 128) << Row.Name.toStdString();
    }
    EXPECT_EQ(Names.first(), u"8000");
    EXPECT_EQ(Names.last(), u"9201");
    // Groups keep their order: the numbered keys of one dialog stay together.
    EXPECT_EQ(Names.indexOf(u"8801"), Names.indexOf(u"8800") + 1);
    EXPECT_EQ(Names.indexOf(u"SimpleTextExport"), Names.indexOf(u"8802") + 1);
    EXPECT_LT(Names.indexOf(u"8708"), Names.indexOf(u"RTFexport"));
    EXPECT_LT(Names.indexOf(u"HTMLNavTotal"), Names.indexOf(u"8800"));
}

TEST(ExportResources, StoreGivesTheFiltersTexts) {
    vekRegisterExportLibrary();
    const struct {
        QString Key, Text;
    } Cases[] = {
        {"8801", "Text file (*.txt)|*.txt"},
        {"8302", " Export properties  "},
        {"8601", " Image settings "},
        {"8106", ".xls"},
        {"8707", "Adobe PDF file (*.pdf)|*.pdf"},
        {"9002", "Don't split"},
        {"8979", "Authentification"},
        {"JPEGexportFilter", "Jpeg image (*.jpg)|*.jpg"},
        {"GifexportFilter", "Gif file (*.gif)|*.gif"},
        {"ODSExportFilter", "Open Document Spreadsheet file (*.ods)|*.ods"},
        {"XlsXMLexport", "Excel table (XML)"},
        {"ProgressWait", "Please wait"},
        {"HTMLNavTotal", "Total pages"},
        // The PNG filter's texts, which the image filters need like every other filter.
        {"PNGexport", "PNG image"},
        {"PNGexportFilter", "PNG image (*.png)|*.png"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(vekResources().Get(Case.Key), Case.Text) << Case.Key.toStdString();
    EXPECT_EQ(vekGet(8801), u"Text file (*.txt)|*.txt");
    // The core table is still there, and a missing key still gives itself.
    EXPECT_EQ(vekGet(1), u"OK");
    EXPECT_EQ(vekResources().Get(QStringLiteral("NoSuchExportKey")), u"NoSuchExportKey");
}

TEST(ExportResources, RegisteringTwiceKeepsTheStoreAsItWas) {
    vekRegisterExportLibrary();
    const int Count = vekResources().Count();
    vekResources().Add(QStringLiteral("8800"), QStringLiteral("Changed by a language file"));
    vekRegisterExportLibrary();
    EXPECT_EQ(vekResources().Count(), Count);
    EXPECT_EQ(vekGet(8800), u"Changed by a language file");
    vekResources().Add(QStringLiteral("8800"), QStringLiteral("Export to Text"));
}
