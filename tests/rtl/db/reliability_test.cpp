// Data packets from hostile places: only regular files are read, and field names are found by an
// index that survives renaming.

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/db/DBClient.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vekora;

namespace db_reliability_test {

TEST(DataFiles, OnlyRegularFilesAreReadAndAFifoDoesNotBlock) {
    QTemporaryDir Dir;
    const QString Pipe = Dir.filePath(QStringLiteral("packet.xml"));
    // The loop needs the FIFO in place; a path with nothing at it could fail to open for another
    // reason and prove nothing.
    ASSERT_EQ(mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
    // An ordinary open for reading on a FIFO without a writer waits for one, and /dev/zero has no
    // end, so a loader without the check would hang or fill memory here.
    for (const QString& File : {Pipe, QStringLiteral("/dev/zero"), Dir.path()}) {
        TClientDataSet DS(nullptr);
        try {
            DS.LoadFromFile(File);
            ADD_FAILURE() << File.toStdString() << " was read";
        } catch (const EFOpenError& E) {
            EXPECT_TRUE(E.Message().contains(File)) << E.Message().toStdString();
        }
        EXPECT_THROW(ReadFileBytes(File), EFOpenError) << File.toStdString();
    }
    // Writing to a device stays possible; only reading insists on a regular file.
    EXPECT_NO_THROW(TFileStream(QStringLiteral("/dev/null"), fmOpenWrite));
}

TEST(FieldDefs, NamesAreFoundIgnoringCaseAfterAddsAndRenames) {
    TFieldDefs Defs;
    for (int I = 0; I < 1000; ++I) Defs.Add(QStringLiteral("Field%1").arg(I), ftInteger);
    EXPECT_EQ(Defs.IndexOf(QStringLiteral("FIELD999")), 999);
    EXPECT_EQ(Defs.IndexOf(QStringLiteral("field0")), 0);
    EXPECT_EQ(Defs.IndexOf(QStringLiteral("Field1000")), -1);
    // The refused duplicate must leave the list as it was: the next successful Add is expected at
    // index 1000, right behind the first thousand.
    EXPECT_THROW(Defs.Add(QStringLiteral("fIeLd5"), ftString), EDatabaseError);

    // Lookups have already run, so the rename has to reach a name that was indexed before: the old
    // one stops matching and can be added again.
    Defs.Items(5)->SetName(QStringLiteral("Renamed"));
    EXPECT_EQ(Defs.IndexOf(QStringLiteral("renamed")), 5);
    EXPECT_EQ(Defs.IndexOf(QStringLiteral("Field5")), -1);
    EXPECT_NO_THROW(Defs.Add(QStringLiteral("Field5"), ftString));
    EXPECT_EQ(Defs.IndexOf(QStringLiteral("Field5")), 1000);
    // Two definitions renamed to one name: the first is found, as a search from the start would.
    Defs.Items(7)->SetName(QStringLiteral("Twice"));
    // Item 7 takes the name before item 3 does, so order of renaming and order of position
    // disagree; position 3 must win.
    Defs.Items(3)->SetName(QStringLiteral("TWICE"));
    EXPECT_EQ(Defs.IndexOf(QStringLiteral("twice")), 3);

    Defs.Clear();
    EXPECT_EQ(Defs.IndexOf(QStringLiteral("Field0")), -1);
    EXPECT_NO_THROW(Defs.Add(QStringLiteral("Field0"), ftInteger));
}

TEST(FieldDefs, AWidePacketLoadsWithEveryField) {
    QByteArray Xml = "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (int I = 0; I < 3000; ++I)
        Xml += "<FIELD attrname=\"F" + QByteArray::number(I) + "\" fieldtype=\"i4\"/>";
    // The row puts F2999 before F0 and leaves out the other 2998 fields, so values have to be
    // matched by attribute name, not by place.
    Xml += "</FIELDS></METADATA><ROWDATA><ROW F2999=\"7\" F0=\"1\"/></ROWDATA></DATAPACKET>";
    TClientDataSet DS(nullptr);
    DS.LoadFromBytes(Xml, QStringLiteral("wide.xml"));
    ASSERT_EQ(DS.FieldCount(), 3000);
    EXPECT_EQ(DS.FieldByName(QStringLiteral("f2999"))->AsString(), QStringLiteral("7"));
    EXPECT_EQ(DS.Fields()->Fields(0)->AsString(), QStringLiteral("1"));
}

} // namespace db_reliability_test
