// The base classes as scripts use them: string lists, lists and streams through a compiled script, and
// through `vekora script`.

#include "rtl/Handles.h"
#include "script/bindings/tl_iclassesrtti.h"
#include "script/bindings/tl_iinirtti.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <gtest/gtest.h>
#include <utility>

using namespace vekora;

namespace classesrtti_test {

// Compiles and runs a Pascal program with the base classes added; empty text when it ran.
QString RunClassesScript(TtlScript& S, const QStringList& Lines) {
    S.AddRTTI();
    S.Add(QString(), new TtlClassesFunctions(&S));
    S.Add(QString(), new TtlIniFunctions(&S));
    S.SetSyntaxType(QStringLiteral("PascalScript"));
    S.SetLines(Lines);
    if (!S.Compile()) return S.ErrorPos() + QStringLiteral(": ") + S.ErrorMsg();
    S.Execute();
    return QString();
}

QString RunClassesCli(const QStringList& Args, int& ExitCode, QString& Err) {
    QProcess P;
    P.start(QStringLiteral(VEKORA_BINARY_DIR "/cli/vekora"), Args);
    if (!P.waitForFinished(120000)) P.kill();
    ExitCode = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    Err = QString::fromUtf8(P.readAllStandardError());
    return QString::fromUtf8(P.readAllStandardOutput());
}

} // namespace classesrtti_test

using namespace classesrtti_test;

// Sorting and Find with the var index, a stream round trip of Latin-1 bytes and of string-list text,
// TList indexes and Remove of an absent item.
TEST(ClassesRTTI, ScriptThroughCommandLine) {
    int Code = 0;
    QString Err;
    QStringList Args{QStringLiteral("script"),
                     QStringLiteral(VEKORA_TEST_DATA "/script/bindings/classes.pas")};
    for (const char* Name : {"sorted", "Found", "Idx", "cls", "Written", "Got", "buf", "back", "listres"})
        Args << QStringLiteral("--eval") << QString::fromLatin1(Name);
    const QString Out = RunClassesCli(Args, Code, Err);
    EXPECT_EQ(Code, 0) << Err.toStdString();
    EXPECT_EQ(Out.toStdString(), "apple,fig,pear\nFalse\n1\nTStringList\n3\n3\nh\u00e9l\ntwo/2\n010-1\n");
}

TEST(ClassesRTTI, StreamReadStopsAtTheEndAndWriteAtTheText) {
    TtlScript S;
    ASSERT_EQ(RunClassesScript(S, {"var M: TMemoryStream; b: String; w, r, p, z: Integer;", "begin",
                                   "  M := TMemoryStream.Create;", "  w := M.Write('abc', 50);",
                                   "  z := M.Write('abc', -4);", "  M.Seek(1, soFromBeginning);",
                                   "  r := M.Read(b, 10);", "  p := M.Position;", "  M.Free;", "end."}),
              QString());
    const std::pair<const char*, Variant> Expected[] = {
        {"w", Variant(3)}, {"z", Variant(0)}, {"r", Variant(2)}, {"b", Variant("bc")}, {"p", Variant(3)}};
    for (const auto& [Name, Value] : Expected)
        EXPECT_EQ(S.GetVariables(QLatin1String(Name)).ToString(), Value.ToString()) << Name;
}

// Platform errors become script errors instead of crashes.
TEST(ClassesRTTI, BadArgumentsRaiseScriptErrors) {
    const char* Bodies[] = {"L := TStringList.Create; L.Delete(5);",
                            "L := TStringList.Create; L.Duplicates := 7;",
                            "M := TMemoryStream.Create; M.Seek(0, 9);",
                            "M := TFileStream.Create('/nonexistent/dir/x', fmOpenRead);"};
    for (const char* Body : Bodies) {
        TtlScript S;
        EXPECT_ANY_THROW({
            ASSERT_EQ(RunClassesScript(
                          S, {"var L: TStringList; M: TStream;", "begin", QString::fromLatin1(Body), "end."}),
                      QString());
        }) << Body;
    }
}

// A Variant keeps the handle of an object the script freed: using it names the variable and says the
// object is gone, whether a member, the default property or a with statement's object is reached.
TEST(ClassesRTTI, FreedObjectInAVariantIsNamedWhenUsed) {
    const std::pair<const char*, const char*> Uses[] = {
        {"v.Add('x');", "v: "},
        {"n := v.Count;", "v: "},
        {"v[0] := 'x';", "v: "},
        {"with v do Add('x');", "the with object: "},
    };
    for (const auto& [Use, Holder] : Uses) {
        TtlScript S;
        try {
            RunClassesScript(S, {"var v: Variant; n: Integer;", "begin", "  v := TStringList.Create;",
                                 "  v.Free;", QStringLiteral("  %1").arg(QLatin1String(Use)), "end."});
            ADD_FAILURE() << Use << " ran";
        } catch (const EInvalidPointer& E) {
            EXPECT_TRUE(E.Message().startsWith(QLatin1String(Holder))) << E.Message().toStdString();
            EXPECT_TRUE(E.Message().contains(QStringLiteral("freed"))) << E.Message().toStdString();
        }
        EXPECT_TRUE(S.ErrorPos().startsWith(QStringLiteral("5:"))) << Use;
    }
}

// A member the class lacks, on an object variable still nil when the script compiles: refused, unless
// class late binding is on; then it is resolved when it runs, here as a component the object owns.
TEST(ClassesRTTI, ClassLateBindingResolvesAMemberOfANilObjectWhenItRuns) {
    const QStringList Lines = {"var o, c: TComponent; s: String;",
                               "begin",
                               "  o := TComponent.Create(nil); c := TComponent.Create(o);",
                               "  c.Name := 'Child';",
                               "  s := o.Child.Name;",
                               "  o.Free;",
                               "end."};
    TtlScript Early;
    EXPECT_EQ(RunClassesScript(Early, Lines), QStringLiteral("5:15: Undeclared identifier: 'Child'"));
    TtlScript Late;
    Late.SetUseClassLateBinding(true);
    EXPECT_EQ(RunClassesScript(Late, Lines), QString());
    EXPECT_EQ(Late.GetVariables("s").ToString(), QStringLiteral("Child"));
}

// WriteTStrings keys (cleared or not), ReadTStrings back, values only, and the ini text through a stream.
TEST(IniRTTI, StringListsAndStreamsThroughCommandLine) {
    int Code = 0;
    QString Err;
    QStringList Args{QStringLiteral("script"), QStringLiteral(VEKORA_TEST_DATA "/script/bindings/ini.pas")};
    for (const char* Name : {"keys", "stale", "back", "vals", "streamed", "absent"})
        Args << QStringLiteral("--eval") << QString::fromLatin1(Name);
    const QString Out = RunClassesCli(Args, Code, Err);
    EXPECT_EQ(Code, 0) << Err.toStdString();
    EXPECT_EQ(Out.toStdString(), "Items0,Items1,Items2,Count\nold4\na,b=c,d\n1,2\n3|b=c\nkeep\n");
}

TEST(IniRTTI, BaseClassCannotBeCreatedAndNilListsRaise) {
    for (const char* Body : {"I := TCustomIniFile.Create('x.ini');",
                             "J := TMemIniFile.Create('/nonexistent/x.ini'); J.ReadSections(nil);"}) {
        TtlScript S;
        EXPECT_ANY_THROW({
            ASSERT_EQ(RunClassesScript(S, {"var I: TCustomIniFile; J: TMemIniFile;", "begin",
                                           QString::fromLatin1(Body), "end."}),
                      QString());
        }) << Body;
    }
}

// Wrappers made by scripts start at 0 and keep what the script writes, in Single precision.
TEST(ClassesRTTI, GeometryWrappers) {
    TtlScript S;
    ASSERT_EQ(RunClassesScript(S, {"var R: TtlRectF; M: TtlMatrix; V: TtlVector; a, b: Extended;", "begin",
                                   "  R := TtlRectF.Create; M := TtlMatrix.Create; V := TtlVector.Create;",
                                   "  a := R.Left + R.Top + R.Right + R.Bottom + M.m22 + V.pW;",
                                   "  R.Right := 2.5; M.m32 := 0.1; b := R.Right + M.m32;",
                                   "  R.Free; M.Free; V.Free;", "end."}),
              QString());
    EXPECT_EQ(S.GetVariables("a").ToDouble(), 0.0);
    EXPECT_DOUBLE_EQ(S.GetVariables("b").ToDouble(), 2.5 + double(0.1f));
}

// The child list of display objects: order, moves, parent changes and freeing with the parent; members
// without meaning here raise a clear error.
TEST(ClassesRTTI, FmxObjectChildren) {
    TtlScript S;
    ASSERT_EQ(
        RunClassesScript(
            S, {"var P, A, B, C: TFmxObject; L: TList; order, idx, err: String;", "begin",
                "  P := TFmxObject.Create(nil); A := TFmxObject.Create(nil); A.Name := 'A';",
                "  B := TFmxObject.Create(nil); B.Name := 'B'; C := TFmxObject.Create(nil); C.Name := 'C';",
                "  P.AddObject(A); P.AddObject(B); C.Parent := P; A.BringToFront; P.Exchange(B, C);",
                "  L := TList.Create; P.AddObjectsToList(L);",
                "  order := TFmxObject(L[0]).Name + TFmxObject(L[1]).Name + TFmxObject(L[2]).Name;",
                "  C.Index := 5; P.RemoveObject(B);",
                "  idx := IntToStr(A.Index) + IntToStr(C.Index) + IntToStr(B.Index);",
                "  try P.AddObject(P); except err := err + '|' + ExceptionMessage; end;",
                "  L.Free; B.Free; P.Free;", "end."}),
        QString());
    EXPECT_EQ(S.GetVariables("order").ToString().toStdString(), "CBA");
    EXPECT_EQ(S.GetVariables("idx").ToString().toStdString(), "01-1");
    EXPECT_EQ(S.GetVariables("err").ToString().toStdString(),
              "|Cannot add an object to itself or to its children");
}

// Kept animations start again and stop at their end, a style resource is found in the object tree,
// an object with its children goes through a stream and back, and the trigger calls (nothing carries
// a trigger) run without an error.
TEST(ClassesRTTI, FmxObjectAnimationsStylesAndStreams) {
    TtlScript S;
    ASSERT_EQ(
        RunClassesScript(
            S,
            {"var P, A, Q, R: TFmxObject; M: TMemoryStream; L: TList;",
             "  started, stopped, found, missing, loaded, cloned: String;",
             "begin",
             "  P := TFmxObject.Create(nil); P.Tag := 1;",
             "  A := TFmxObject.Create(nil); A.Name := 'Knob'; A.Tag := 7; P.AddObject(A);",
             "  P.AnimateFloatWait('Tag', 40, 0.05, atIn, itLinear);",
             "  P.Tag := 5; P.StartAnimation('tag'); started := IntToStr(P.Tag);",
             "  P.StopAnimation('Tag'); stopped := IntToStr(P.Tag);",
             "  P.StartAnimation('Width'); P.StopAnimation('Width');",
             "  found := P.FindStyleResource('KNOB').Name;",
             "  if P.FindStyleResource('none') = nil then missing := 'nil';",
             "  M := TMemoryStream.Create; P.SaveToBinStream(M); M.Position := 0;",
             "  Q := TFmxObject.Create(nil); Q.LoadFromStream(M);",
             "  L := TList.Create; Q.AddObjectsToList(L);",
             "  loaded := IntToStr(Q.Tag) + ',' + IntToStr(L.Count) + ',' + TFmxObject(L[0]).Name + ',' +",
             "    IntToStr(TFmxObject(L[0]).Tag);",
             "  M.Position := 0; R := TFmxObject.Create(nil); R.CloneChildFromStream(M);",
             "  L.Clear; R.AddObjectsToList(L); cloned := IntToStr(L.Count) + ',' + "
             "IntToStr(TFmxObject(L[0]).Tag);",
             "  P.StartTriggerAnimation(P, 'IsMouseOver=true'); P.StartTriggerAnimationWait(P, "
             "'IsMouseOver=true');",
             "  P.StopTriggerAnimation(P, 'IsMouseOver=true'); P.ApplyTriggerEffect(P, 'IsMouseOver=true');",
             "  L.Free; M.Free; Q.Free; R.Free;",
             "end."}),
        QString());
    EXPECT_EQ(S.GetVariables("started").ToString().toStdString(), "1");
    EXPECT_EQ(S.GetVariables("stopped").ToString().toStdString(), "40");
    EXPECT_EQ(S.GetVariables("found").ToString().toStdString(), "Knob");
    EXPECT_EQ(S.GetVariables("missing").ToString().toStdString(), "nil");
    EXPECT_EQ(S.GetVariables("loaded").ToString().toStdString(), "40,1,Knob,7");
    // The stream's object is the new child, its own child below it.
    EXPECT_EQ(S.GetVariables("cloned").ToString().toStdString(), "2,40");

    // Started again, the animation moves the property on its own as the program runs.
    auto* P = dynamic_cast<TFmxObject*>(tlObjectOf(S.GetVariables("P")));
    ASSERT_NE(P, nullptr);
    P->StartAnimation(QStringLiteral("Tag"));
    EXPECT_EQ(P->Tag(), 1);
    QElapsedTimer Clock;
    Clock.start();
    while (P->Tag() != 40 && Clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(P->Tag(), 40);
    delete P;

    // A stream that holds no object is refused with a script error.
    TtlScript Bad;
    EXPECT_ANY_THROW(RunClassesScript(
        Bad, {"var P: TFmxObject; M: TMemoryStream;", "begin", "  P := TFmxObject.Create(nil);",
              "  M := TMemoryStream.Create; M.Write('xyz', 3); M.Position := 0;",
              "  try P.LoadFromStream(M); finally M.Free; P.Free; end;", "end."}));
}
