// The script XML document and items as scripts see them: built, saved, read back, and kept safe when
// items are freed by their tree.

#include "script/bindings/tl_iclassesrtti.h"
#include "script/runtime/tl_xml.h"
#include <QtCore/QProcess>
#include <gtest/gtest.h>

using namespace vekora;

namespace xmlrtti_test {

// Compiles and runs a Pascal program with the base classes; the error text of compiling or running,
// empty when it ran through.
QString RunXmlScript(TtlScript& S, const QStringList& Lines) {
    S.AddRTTI();
    S.Add(QString(), new TtlClassesFunctions(&S));
    S.SetSyntaxType(QStringLiteral("PascalScript"));
    S.SetLines(Lines);
    if (!S.Compile()) return S.ErrorPos() + QStringLiteral(": ") + S.ErrorMsg();
    try {
        S.Execute();
    } catch (const Exception& E) {
        return E.ClassName() + QStringLiteral(": ") + E.Message();
    }
    return QString();
}

} // namespace xmlrtti_test

using namespace xmlrtti_test;

TEST(XmlRTTI, ScriptBuildsAndReadsADocumentThroughCommandLine) {
    QProcess P;
    QStringList Args{QStringLiteral("script"), QStringLiteral(VEKORA_TEST_DATA "/script/bindings/xml.pas")};
    // COUNT is one of the report functions every script sees.
    for (const char* Name : {"rootname", "itemcount", "names", "attr", "parentname", "found", "data"})
        Args << QStringLiteral("--eval") << QString::fromLatin1(Name);
    P.start(QStringLiteral(VEKORA_BINARY_DIR "/cli/vekora"), Args);
    ASSERT_TRUE(P.waitForFinished(120000));
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(P.readAllStandardOutput()).toStdString(),
              "report\n3\nband,page,footer\nA <b> & \"c\"\nreport/report\n2-1\n42\n");
}

// Items freed by their tree (Clear, loading, the document's end) leave dead handles: using one is a
// clear error. The root belongs to its document and can be neither freed nor moved on its own.
TEST(XmlRTTI, FreedItemsAndTheRootAreGuarded) {
    struct Case {
        const char* Body;
        const char* Error; // expected start of the error; empty when the script runs
    };
    const Case Cases[] = {
        {"I := D.Root.Add; D.Root.Clear; I.Name := 'x';", "EInvalidPointer"},
        {"I := D.Root.Add; D.Free; D := nil; s := I.Name;", "EInvalidPointer"},
        {"I := D.Root; D.Free; D := nil; s := I.Name;", "EInvalidPointer"},
        {"D.Root.Free;", "EInvalidOperation"},
        {"J := TtlXMLItem.Create; J.AddItem(D.Root);", "EListError"},
        {"I := D.Root.Add; I.AddItem(D.Root);", "EListError"},
        {"I := D.Root.Add; I.Add.AddItem(I);", "EListError"},
        {"s := D.Root[3].Name;", "EListError"},
        {"D.SaveToStream(nil);", "EAccessViolation"},
        {"I := D.Root.Add; I.Free; s := IntToStr(D.Root.Count);", ""},
        {"I := TtlXMLItem.Create; D.Root.AddItem(I); I := D.Root[0]; s := I.Parent.Name;", ""},
    };
    for (const Case& C : Cases) {
        TtlScript S;
        const QString Err = RunXmlScript(S, {"var D: TtlXMLDocument; I, J: TtlXMLItem; s: String;", "begin",
                                             "  J := nil; D := TtlXMLDocument.Create;", "  try",
                                             "    " + QString::fromLatin1(C.Body), "  finally",
                                             "    if D <> nil then D.Free;", "    if J <> nil then J.Free;",
                                             "  end;", "end."});
        if (*C.Error == 0)
            EXPECT_EQ(Err.toStdString(), "") << C.Body;
        else
            EXPECT_TRUE(Err.startsWith(QLatin1String(C.Error))) << C.Body << " -> " << Err.toStdString();
    }
}

TEST(XmlRTTI, DocumentRootRefusesToMoveInTheHostToo) {
    TtlXMLDocument Doc;
    TtlXMLItem Other;
    EXPECT_THROW(Other.AddItem(Doc.Root()), EListError);
    EXPECT_THROW(Doc.Root()->SetParent(&Other), EListError);
    EXPECT_EQ(Doc.Root()->Parent(), nullptr);
    EXPECT_EQ(Other.Count(), 0);
}
