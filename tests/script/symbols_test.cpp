// Symbols and values: conversions by kind, host value events, the symbol table and registrations,
// and script routines (call protocol, recursion with saved locals, clearing of locals, depth limit).

#include "script_builders.h"
#include <gtest/gtest.h>

using namespace vekora;

using namespace sb;

namespace {

// Each row builds a fresh variable of one kind, assigns through SetValue and compares the stored
// FValue, so the conversion is checked where the value goes in, not where it is read. 2.5 put into
// an fvtInt variable is stored as 2, and a date put into an fvtFloat variable is expected back as
// a date. fvtChar and fvtEnum take an integer as it comes.
TEST(SymbolValues, VariablesConvertByTheirKind) {
    struct Case {
        TtlVarType Typ;
        Variant In;
        Variant Expected;
    };
    const std::vector<Case> Cases = {
        {fvtInt, Variant("12"), Variant(12)},
        {fvtInt, Variant(2.5), Variant(2)},
        {fvtInt, Variant(qint64(7)), Variant(7)},
        {fvtBool, Variant(1), Variant(true)},
        {fvtBool, Variant(0), Variant(false)},
        {fvtFloat, Variant::FromDate(45000.5), Variant::FromDate(45000.5)},
        {fvtFloat, Variant(3), Variant(3.0)},
        {fvtFloat, Variant("1.5"), Variant(1.5)},
        {fvtString, Variant(5), Variant("5")},
        {fvtString, Variant(true), Variant("True")},
        {fvtInt64, Variant(7), Variant(qint64(7))},
        {fvtVariant, Variant("x"), Variant("x")},
        {fvtChar, Variant(65), Variant(65)},
        {fvtEnum, Variant(2), Variant(2)},
    };
    for (const auto& C : Cases) {
        TtlVariable Var("v", C.Typ, QString());
        Var.SetValue(C.In);
        EXPECT_TRUE(VarSameValue(Var.FValue, C.Expected))
            << "kind " << C.Typ << " from " << C.In.ToString().toStdString() << " gave "
            << Var.FValue.ToString().toStdString() << " of type " << Var.FValue.VarType();
    }
    // Text that is no number and Null both raise for an integer variable; neither is quietly
    // stored as 0.
    TtlVariable Int("i", fvtInt, QString());
    EXPECT_THROW(Int.SetValue(Variant("abc")), EVariantTypeCastError);
    EXPECT_THROW(Int.SetValue(Variant::Null()), EVariantTypeCastError);

    // The value has to go in before FIsReadOnly is set. Afterwards SetValue neither raises nor
    // stores, so the 2 is dropped and FValue stays 1.
    TtlVariable Const("c", fvtInt, QString());
    Const.SetValue(Variant(1));
    Const.FIsReadOnly = true;
    Const.SetValue(Variant(2));
    EXPECT_EQ(Const.FValue.ToInt(), 1);
}

// This class keeps its value in FStr, already converted to text, and GetValue answers from there.
// Null becomes the empty text here, while an integer variable refuses it with an exception.
TEST(SymbolValues, StringVariablesHoldTheTextForm) {
    TtlStringVariable Str("s", fvtString, QString());
    Str.SetValue(Variant(12));
    EXPECT_EQ(Str.FStr, "12");
    EXPECT_TRUE(VarSameValue(Str.GetValue(), Variant("12")));
    Str.SetValue(Variant::Null());
    EXPECT_EQ(Str.FStr, "");
}

// The event runs on each read and gets the stored value as Old. A Null answer means that the host
// has nothing to say and the stored value counts; another answer is what the reader gets.
TEST(SymbolValues, HostValueEventOverridesUnlessItAnswersNull) {
    TtlVariable Var("Total", fvtInt, QString());
    Var.SetValue(Variant(5));
    // Captured by reference below, so the test can change what the handler answers between two
    // reads without installing a new handler.
    Variant Answer = Variant::Null();
    QString SeenName;
    Var.FOnGetVarValue = [&](const QString& Name, TtlVarType, const Variant& Old) {
        SeenName = Name;
        EXPECT_EQ(Old.ToInt(), 5);
        return Answer;
    };
    EXPECT_EQ(Var.GetValue().ToInt(), 5);
    EXPECT_EQ(SeenName, "Total");
    Answer = Variant(8);
    EXPECT_EQ(Var.GetValue().ToInt(), 8);

    TtlStringVariable Str("s", fvtString, QString());
    Str.FStr = "stored";
    // The handler answers Null just when Old is the text in FStr. If the string variable passed on
    // anything else as the old value, the read would give "other" and the test would fail.
    Str.FOnGetVarValue = [](const QString&, TtlVarType, const Variant& Old) {
        return Old.ToString() == "stored" ? Variant::Null() : Variant("other");
    };
    EXPECT_EQ(Str.GetValue().ToString(), "stored");
}

// The same type name, TFoo, is given to each kind, but it shows up for fvtClass and fvtEnum alone.
// The other kinds in the table answer with a fixed name, and a constructor is reported as Variant.
TEST(SymbolValues, FullTypeNames) {
    const std::vector<std::pair<TtlVarType, QString>> Cases = {
        {fvtInt, "Integer"},   {fvtBool, "Boolean"},        {fvtFloat, "Extended"}, {fvtChar, "Char"},
        {fvtString, "String"}, {fvtClass, "TFoo"},          {fvtArray, "Array"},    {fvtVariant, "Variant"},
        {fvtEnum, "TFoo"},     {fvtConstructor, "Variant"}, {fvtInt64, "Int64"}};
    for (const auto& [Typ, Name] : Cases)
        EXPECT_EQ(TtlCustomVariable("x", Typ, "TFoo").GetFullTypeName(), Name);
}

TEST(SymbolTable, NamesIgnoreCaseAndTheNewestHides) {
    TtlScript Parent;
    TtlScript Child;
    // The link is what lets Find go on to the outer script when the name is not in the child's own
    // table; FindLocal stops at that table.
    Child.FParent = &Parent;
    auto* Outer = new TtlVariable("Value", fvtInt, QString());
    Parent.Add("Value", Outer);
    EXPECT_EQ(Child.Find("VALUE"), Outer);
    EXPECT_EQ(Child.FindLocal("value"), nullptr);
    // The two names differ only in case and so are one name to the table. Both entries stay in it,
    // and a lookup gives the one added last.
    auto* First = new TtlVariable("x", fvtInt, QString());
    auto* Second = new TtlVariable("X", fvtInt, QString());
    Child.Add("x", First);
    Child.Add("X", Second);
    EXPECT_EQ(Child.FindLocal("x"), Second);
    // Remove takes the entry out of the table without destroying it, so the caller has to delete
    // it afterwards. First, hidden until now, is found again.
    Child.Remove(Second);
    EXPECT_EQ(Child.FindLocal("x"), First);
    delete Second;
    EXPECT_EQ(Child.Find("missing"), nullptr);
    // An index past the end raises, unlike a missing name, for which Find returns null.
    EXPECT_THROW(Child.GetItem(5), EListError);
    // The table is sorted by name.
    Child.Add("b", new TtlVariable("b", fvtInt, QString()));
    // Added after "b" but expected at index 0, so the entry must be put in its sorted place and
    // not at the end.
    Child.Add("a", new TtlVariable("a", fvtInt, QString()));
    EXPECT_EQ(Child.GetItem(0)->FName, "a");
}

// The result must equal QString::toUpper for plain ASCII names, the empty name and names with
// other letters. The ß shows why a letter-by-letter mapping is not enough: "Größe" becomes
// "GRÖSSE", one character longer.
TEST(SymbolTable, UpperNamesMatchTheFullCaseMapping) {
    for (const QString& Name : {QString("abc"), QString("ABC"), QString("a_1Z"), QString(""),
                                QString::fromUtf8("Größe"), QString::fromUtf8("ÄÖÜ")})
        EXPECT_EQ(tlUpperName(Name), Name.toUpper()) << Name.toStdString();
    // A name that is already in upper case must come back sharing the same string data, with no
    // new copy made.
    const QString Upper("ALREADY_UPPER");
    EXPECT_TRUE(tlUpperName(Upper).isSharedWith(Upper));
}

// The binding modules register thousands of symbols at once; the table must come out as if each had
// been added alone: sorted, the newest of a name first, and newer than what the script held before.
TEST(SymbolTable, LibraryRegistrationKeepsTheOrderOfDefinition) {
    TtlScript S;
    auto* Mine = new TtlVariable("Copy", fvtInt, QString());
    S.Add("Copy", Mine);
    // Mine was added before this call, so the library's routine of the same name is the newer one
    // and has to hide it.
    S.AddRTTI();
    TtlCustomVariable* Library = S.Find("copy");
    ASSERT_NE(Library, nullptr);
    EXPECT_NE(Library, Mine);
    EXPECT_NE(dynamic_cast<TtlMethodHelper*>(Library), nullptr);
    // What a name finds is the first of its entries in the table, and the table is sorted.
    QString Previous;
    // Counts the distinct names compared below. The final check for more than 100 keeps the test
    // from passing on a table that is empty or nearly so.
    int Checked = 0;
    for (int I = 0; I < S.Count(); ++I) {
        TtlCustomVariable* V = S.GetItem(I);
        // GetItem may give null for an entry. Previous keeps the last real name then, so the order
        // is still compared across the gap.
        if (V == nullptr) continue;
        EXPECT_LE(Previous, V->FUppercaseName) << V->FName.toStdString();
        // Entries of one name stand next to each other and a lookup gives the first of them. The
        // later ones are hidden, so only the start of each run is compared with FindLocal.
        if (V->FUppercaseName != Previous) {
            EXPECT_EQ(S.FindLocal(V->FName), V) << V->FName.toStdString();
            ++Checked;
        }
        Previous = V->FUppercaseName;
    }
    EXPECT_GT(Checked, 100);
    int At = 0;
    while (At < S.Count() && S.GetItem(At) != Library) ++At;
    // Keeps the next GetItem within the table. The older entry must come directly behind the
    // library's: hidden, but neither dropped nor moved elsewhere.
    ASSERT_LT(At + 1, S.Count());
    EXPECT_EQ(S.GetItem(At + 1), Mine);
    // A later definition hides the library's again.
    auto* Later = new TtlVariable("COPY", fvtInt, QString());
    S.Add("COPY", Later);
    EXPECT_EQ(S.Find("Copy"), Later);
}

TEST(SymbolTable, OwnersRemoveTheirRegistrationsAndClearKeepsBindings) {
    TtlScript S;
    // Only the addresses of these two variables matter: they tell the owners apart, and both
    // values are 0.
    int HostA = 0, HostB = 0;
    // SetAddedBy marks the registrations that follow, not those already made, so each group needs
    // its own call first. Integer gets the RTTI mark, which is what lets it survive Clear below.
    S.SetAddedBy(tlAddedByRTTI());
    S.AddType("Integer", fvtInt);
    S.SetAddedBy(&HostA);
    S.AddVariable("a1", "Integer", Variant(1));
    S.AddVariable("a2", "Integer", Variant(2));
    S.SetAddedBy(&HostB);
    S.AddVariable("b1", "Integer", Variant(3));
    S.SetAddedBy(nullptr);
    S.AddVariable("mine", "Integer", Variant(4));
    // Takes out what was registered under this owner, a1 and a2, and leaves b1, which carries the
    // other host's mark.
    S.RemoveItems(&HostA);
    EXPECT_EQ(S.Find("a1"), nullptr);
    EXPECT_EQ(S.Find("a2"), nullptr);
    EXPECT_NE(S.Find("b1"), nullptr);
    // Clear drops the host's b1 as well as "mine", which has no owner.
    S.Clear();
    EXPECT_EQ(S.Find("b1"), nullptr);
    EXPECT_EQ(S.Find("mine"), nullptr);
    EXPECT_NE(S.Find("Integer"), nullptr);
}

TEST(SymbolTable, Registrations) {
    TtlScript S;
    S.AddType("Integer", fvtInt);
    S.AddType("Integer", fvtString); // ignored
    EXPECT_EQ(S.Find("integer")->FTyp, fvtInt);

    // Enum values count up from 0 in the order of the list, and blanks around a name are cut off,
    // as with " Green ". The names of a set get powers of two instead, 1, 2 and 4, so that fsBold
    // + fsUnderline is 5 and still tells which two are meant.
    S.AddEnum("TColor", "Red, Green ,Blue");
    S.AddEnumSet("TStyles", "fsBold,fsItalic,fsUnderline");
    const std::vector<std::pair<QString, int>> Values = {{"Red", 0},    {"Green", 1},    {"Blue", 2},
                                                         {"fsBold", 1}, {"fsItalic", 2}, {"fsUnderline", 4}};
    for (const auto& [Name, Value] : Values) {
        TtlCustomVariable* V = S.Find(Name);
        ASSERT_NE(V, nullptr) << Name.toStdString();
        EXPECT_EQ(V->GetValue().ToInt(), Value) << Name.toStdString();
        EXPECT_TRUE(V->FIsReadOnly);
        EXPECT_EQ(V->FTyp, fvtEnum);
    }
    EXPECT_EQ(S.Find("TColor")->FTyp, fvtEnum);

    // The constant is converted to its declared type on registration, so the text "10" is held as
    // the number 10. The later SetValue is ignored without an exception.
    S.AddConst("Max", "Integer", Variant("10"));
    TtlCustomVariable* Max = S.Find("Max");
    EXPECT_TRUE(VarSameValue(Max->GetValue(), Variant(10)));
    Max->SetValue(Variant(11));
    EXPECT_EQ(Max->GetValue().ToInt(), 10);

    S.AddVariable("Count", "Integer", Variant(1));
    // A second registration under a taken name changes nothing, so Count still holds 1.
    // SetVariables is the way to change it, and it creates the variable when the name is unknown,
    // as with Fresh.
    S.AddVariable("Count", "Integer", Variant(2));
    EXPECT_EQ(S.GetVariables("count").ToInt(), 1);
    S.SetVariables("Count", Variant(3));
    EXPECT_EQ(S.GetVariables("Count").ToInt(), 3);
    S.SetVariables("Fresh", Variant("new"));
    EXPECT_EQ(S.GetVariables("Fresh").ToString(), "new");
    EXPECT_TRUE(S.GetVariables("Nothing").IsNull());
    EXPECT_EQ(S.GetProgName(), "");
}

// Routines built through the API as the compiler builds them.
class RoutineTest : public ::testing::Test {
protected:
    RoutineTest() {
        // Kept as a pointer besides its entry in S, because LogStmt names the routine by its
        // object and not by looking it up.
        Logger = new LogProc(Log);
        S.Add("Log", Logger);
    }
    // Builds a call of Log with one argument, the expression made from Toks. P is the program that
    // the statement belongs to, either the main script or a routine's own.
    TtlCallStmt* LogStmt(TtlScript* P, std::initializer_list<Tok> Toks) {
        return Call(P, Dsg(P, {{Logger, {E(P, Toks)}}}));
    }
    // Text and char locals need the class that keeps its value in FStr; the other kinds use the
    // plain one. ClearLocalVariablesResetsLocalsAfterEachCall tells the two apart when it reads
    // the values back.
    static TtlVariable* Local(TtlScript* L, const QString& Name, TtlVarType Typ) {
        TtlVariable* V = (Typ == fvtString || Typ == fvtChar) ? new TtlStringVariable(Name, Typ, QString())
                                                              : new TtlVariable(Name, Typ, QString());
        L->Add(Name, V);
        return V;
    }

    // function Fact(n: Integer): Integer;
    // var k: Integer;
    // begin k := n; if n <= 1 then Result := 1 else Result := Fact(n - 1) * k * (n div n); end;
    TtlProcVariable* MakeFact() {
        auto* F = new TtlProcVariable("Fact", fvtInt, "Integer", &S, true);
        S.Add("Fact", F);
        auto* N = new TtlParamItem("n", fvtInt, "Integer", false, false);
        F->AddParam(N);
        TtlScript* L = F->FProgram;
        TtlVariable* K = Local(L, "k", fvtInt);
        // Looked up, not created: a routine built with true as its last argument already has
        // Result in its local table.
        TtlCustomVariable* Result = L->FindLocal("Result");
        auto* If = new TtlIfStmt(L, QString(), "3:3");
        If->FCondition = E(L, {V(L, N), O("<="), C(1)});
        If->Add(Assign(L, Dsg(L, {{Result}}), E(L, {C(1)})));
        // k and n stand to the right of the recursive call and so are read after it. In Fact(3)
        // the inner calls set k to 2 and then 1, and only with k put back to 3 is the result 2 * 3
        // = 6. n div n is 1 and leaves the product alone while still reading n.
        If->FElseStmt->Add(Assign(L, Dsg(L, {{Result}}),
                                  E(L, {D(L, {{F, {E(L, {V(L, N), O("-"), C(1)})}}}), O("*"), V(L, K), O("*"),
                                        O("("), V(L, N), O("div"), V(L, N), O(")")})));
        Block(L->FStatement, {Assign(L, Dsg(L, {{K}}), E(L, {V(L, N)})), If});
        return F;
    }

    TtlScript S;
    QStringList Log;
    LogProc* Logger;
};

TEST_F(RoutineTest, RecursiveFunctionRestoresLocalsAtEveryDepth) {
    TtlProcVariable* Fact = MakeFact();
    for (const auto& [N, Expected] : std::vector<std::pair<int, int>>{{1, 1}, {5, 120}, {10, 3628800}}) {
        EXPECT_EQ(S.CallFunction("Fact", VarArrayOf({Variant(N)})).ToInt(), Expected) << N;
        // Checked after each outermost call: the routine is no longer marked as running, and no
        // set of saved locals is left behind for the next call to pick up.
        EXPECT_FALSE(Fact->FExecuting);
        EXPECT_TRUE(Fact->FVarsStack.empty());
    }
    // Called from an expression of the main block, with the main program marked.
    auto* R = new TtlVariable("r", fvtInt, QString());
    S.Add("r", R);
    S.FStatement->Add(Assign(&S, Dsg(&S, {{R}}), E(&S, {D(&S, {{Fact, {E(&S, {C(6)})}}})})));
    S.Execute();
    EXPECT_EQ(R->FValue.ToInt(), 720);
}

TEST_F(RoutineTest, ByReferenceLocalPassedToItselfKeepsTheInnerResult) {
    // procedure Deep(var x: Integer; depth: Integer);
    // var y, other: Integer;
    // begin other := depth * 100; y := 0;
    //   if depth > 0 then begin Deep(y, depth - 1); x := y + 1 end else x := 1;
    //   Log(other) end;
    auto* P = new TtlProcVariable("Deep", fvtInt, QString(), &S, false);
    S.Add("Deep", P);
    // The last argument makes x a var parameter, so assigning to it writes to the caller's
    // variable; depth is passed by value.
    auto* X = new TtlParamItem("x", fvtInt, QString(), false, true);
    auto* Depth = new TtlParamItem("depth", fvtInt, QString(), false, false);
    P->AddParam(X);
    P->AddParam(Depth);
    TtlScript* L = P->FProgram;
    TtlVariable* Y = Local(L, "y", fvtInt);
    TtlVariable* Other = Local(L, "other", fvtInt);
    auto* If = new TtlIfStmt(L, QString(), "1:1");
    If->FCondition = E(L, {V(L, Depth), O(">"), C(0)});
    // The routine passes its own local y by reference to itself, while the inner call uses and
    // resets the same variable object. Restoring the locals on return must not undo what the inner
    // call wrote through x, or the next line would add 1 to the old 0.
    Block(If, {Call(L, Dsg(L, {{P, {E(L, {V(L, Y)}), E(L, {V(L, Depth), O("-"), C(1)})}}})),
               Assign(L, Dsg(L, {{X}}), E(L, {V(L, Y), O("+"), C(1)}))});
    If->FElseStmt->Add(Assign(L, Dsg(L, {{X}}), E(L, {C(1)})));
    // "other" is set before the recursion and logged after it, so each level must get its own
    // value back. The deepest call ends first, which gives the order 0, 100, 200, 300.
    Block(L->FStatement, {Assign(L, Dsg(L, {{Other}}), E(L, {V(L, Depth), O("*"), C(100)})),
                          Assign(L, Dsg(L, {{Y}}), E(L, {C(0)})), If, LogStmt(L, {V(L, Other)})});
    auto* G = new TtlVariable("g", fvtInt, QString());
    G->SetValue(Variant(0));
    S.Add("g", G);
    // Starts at depth 3. Depth 0 sets x to 1 and each level above adds 1 to its y, so the values
    // are 1, 2, 3 and finally 4 in g.
    S.FStatement->Add(Call(&S, Dsg(&S, {{P, {E(&S, {V(&S, G)}), E(&S, {C(3)})}}})));
    S.Execute();
    EXPECT_EQ(G->FValue.ToInt(), 4);
    EXPECT_EQ(Log, QStringList({"0", "100", "200", "300"}));
}

TEST_F(RoutineTest, CallFunctionVariants) {
    MakeFact();
    auto* Twice = new TtlProcVariable("Twice", fvtInt, QString(), &S, false);
    S.Add("Twice", Twice);
    auto* X = new TtlParamItem("x", fvtInt, QString(), false, true);
    Twice->AddParam(X);
    Twice->FProgram->FStatement->Add(Assign(Twice->FProgram, Dsg(Twice->FProgram, {{X}}),
                                            E(Twice->FProgram, {V(Twice->FProgram, X), O("*"), C(2)})));

    // A named variable, because CallFunction1 writes by-reference results back into the array: 21
    // comes back as 42. Twice is a procedure, so the call itself answers Null.
    Variant Args = VarArrayOf({Variant(21)});
    EXPECT_TRUE(S.CallFunction1("Twice", Args).IsNull());
    EXPECT_EQ(Args.GetElement({0}).ToInt(), 42);
    EXPECT_TRUE(S.CallFunction("Log", VarArrayOf({Variant(1)})).IsNull()); // not a script routine
    EXPECT_TRUE(S.CallFunction("nothing", Variant()).IsNull());
    // Fact has one parameter. A surplus argument raises; it is not dropped.
    EXPECT_THROW(S.CallFunction("Fact", VarArrayOf({Variant(1), Variant(2)})), EListError);
    EXPECT_TRUE(S.CallFunction2(nullptr, Variant()).IsNull());

    // Search in the parents only on request.
    TtlScript Child;
    Child.FParent = &S;
    EXPECT_TRUE(Child.CallFunction("Fact", VarArrayOf({Variant(3)})).IsNull());
    EXPECT_EQ(Child.CallFunction("Fact", VarArrayOf({Variant(3)}), true).ToInt(), 6);
}

TEST_F(RoutineTest, ClearLocalVariablesResetsLocalsAfterEachCall) {
    // function P: Integer; with locals of every resettable kind, assigned and then kept or cleared.
    auto* P = new TtlProcVariable("P", fvtInt, QString(), &S, true);
    S.Add("P", P);
    TtlScript* L = P->FProgram;
    struct LocalCase {
        const char* Name;
        TtlVarType Typ;
        Variant Assigned;
        Variant AfterCall;
    };
    // Not each kind is reset. The Boolean and the Int64 are expected to keep what was assigned, a
    // char becomes the text "0" and a Variant becomes Null.
    const std::vector<LocalCase> Locals = {
        {"i", fvtInt, Variant(5), Variant(0)},
        {"b", fvtBool, Variant(true), Variant(true)},
        {"f", fvtFloat, Variant(2.5), Variant(0.0)},
        {"c", fvtChar, Variant("x"), Variant("0")},
        {"s", fvtString, Variant("text"), Variant("")},
        {"v", fvtVariant, Variant(7), Variant::Null()},
        {"l", fvtInt64, Variant(qint64(9)), Variant(qint64(9))},
    };
    // Filled in the order of Locals, so that one index serves both lists in the check below.
    std::vector<TtlVariable*> Vars;
    for (const LocalCase& Lc : Locals) {
        TtlVariable* V = Local(L, Lc.Name, Lc.Typ);
        Vars.push_back(V);
        L->FStatement->Add(Assign(L, Dsg(L, {{V}}), E(L, {C(Lc.Assigned)})));
    }
    TtlCustomVariable* Result = L->FindLocal("Result");
    L->FStatement->Add(Assign(L, Dsg(L, {{Result}}), E(L, {C(33)})));
    S.SetClearLocalVars(true);
    S.FStatement->Add(Call(&S, Dsg(&S, {{P}})));
    S.Execute();
    for (size_t I = 0; I < Locals.size(); ++I) {
        // A string variable has its value in FStr, so FValue would be the wrong field to read. The
        // Is test has to come before the static_cast, which checks nothing itself.
        const Variant Now = Vars[I]->Is(tlscStringVariable)
                                ? Variant(static_cast<TtlStringVariable*>(Vars[I])->FStr)
                                : Vars[I]->FValue;
        EXPECT_TRUE(VarSameValue(Now, Locals[I].AfterCall))
            << Locals[I].Name << " holds " << Now.ToString().toStdString() << " of type " << Now.VarType();
    }
    // Result is left out of the clearing, since the caller still needs it after the body has
    // ended.
    EXPECT_EQ(Result->FValue.ToInt(), 33);

    // Without the option the locals keep their values.
    S.SetClearLocalVars(false);
    S.Execute();
    EXPECT_EQ(Vars[0]->FValue.ToInt(), 5);
}

TEST_F(RoutineTest, RunawayRecursionRaisesStackOverflow) {
    // function Down(n: Integer): Integer; begin Result := Down(n + 1) end;
    auto* F = new TtlProcVariable("Down", fvtInt, QString(), &S, true);
    S.Add("Down", F);
    auto* N = new TtlParamItem("n", fvtInt, QString(), false, false);
    F->AddParam(N);
    TtlScript* L = F->FProgram;
    L->FStatement->Add(Assign(L, Dsg(L, {{L->FindLocal("Result")}}),
                              E(L, {D(L, {{F, {E(L, {V(L, N), O("+"), C(1)})}}})}), "2:3"));
    // Written out with a catch, since EXPECT_THROW would not give access to the exception. The
    // class name scripts see, EStackOverflow, differs from that of the C++ type.
    try {
        S.CallFunction("Down", VarArrayOf({Variant(0)}));
        FAIL() << "no error";
    } catch (const EtlStackOverflow& Err) {
        EXPECT_EQ(Err.Message(), "Stack overflow");
        EXPECT_EQ(Err.ClassName(), "EStackOverflow");
    }
    EXPECT_FALSE(F->FExecuting);
    EXPECT_TRUE(F->FVarsStack.empty());
    // The depth count is back to zero: a deep but finite recursion still works.
    MakeFact();
    // 12! is 479001600 and still fits a 32-bit Integer; 13! would not.
    EXPECT_EQ(S.CallFunction("Fact", VarArrayOf({Variant(12)})).ToInt(), 479001600);
}

TEST_F(RoutineTest, FlagsAreRestoredWhenTheBodyRaises) {
    auto* F = new TtlProcVariable("Bad", fvtInt, QString(), &S, true);
    S.Add("Bad", F);
    TtlScript* L = F->FProgram;
    TtlScript* SeenRunning = nullptr;
    QString SeenName;
    // A symbol whose GetValue runs in the middle of the routine's body. It notes which program and
    // routine name are current and then raises. Running and Name refer to variables of the test,
    // so what was seen is still there after the exception has passed.
    struct Probe : TtlCustomVariable {
        Probe(TtlScript* AMain, TtlScript*& ARunning, QString& AName)
            : TtlCustomVariable("Probe", fvtInt, QString()), Main(AMain), Running(ARunning), Name(AName) {}
        Variant GetValue() override {
            Running = Main->FProgRunning;
            Name = Main->GetProgName();
            // Dividing the two Variants raises EZeroDivide, so the body is left by an exception
            // and not by its normal end.
            return Variant(1) / Variant(0);
        }
        TtlScript* Main;
        TtlScript*& Running;
        QString& Name;
    };
    auto* Pr = new Probe(&S, SeenRunning, SeenName);
    S.Add("Probe", Pr);
    L->FStatement->Add(Call(L, Dsg(L, {{Pr}}), "7:3"));
    S.FStatement->Add(Call(&S, Dsg(&S, {{F}}), "1:1"));
    EXPECT_THROW(S.Execute(), EZeroDivide);
    EXPECT_EQ(SeenRunning, L);
    EXPECT_EQ(SeenName, "Bad");
    EXPECT_EQ(S.FProgRunning, nullptr);
    EXPECT_FALSE(F->FExecuting);
    EXPECT_FALSE(L->FIsRunning);
    EXPECT_EQ(L->FProgName, "");
    // Unlike the running flags, the error positions stay after the exception. Each program holds
    // the place of its own statement: 1:1 for the call in the main block and 7:3 for the one
    // inside Bad.
    EXPECT_EQ(S.FErrorPos, "1:1");
    EXPECT_EQ(L->FErrorPos, "7:3");
}

TEST(SymbolLifetime, ProcedureParametersAreFreedOnce) {
    // Each parameter sits in the routine's list and in its local table; the sanitizer build fails on a
    // second free.
    auto* S = new TtlScript();
    auto* P = new TtlProcVariable("P", fvtInt, QString(), S, true);
    for (const char* Name : {"a", "b", "c"})
        P->AddParam(new TtlParamItem(Name, fvtInt, QString(), false, false));
    S->Add("P", P);
    EXPECT_EQ(P->FProgram->Count(), 4); // Result and the three parameters
    // Result is in the table but is no parameter, so it is not counted here.
    EXPECT_EQ(P->GetNumberOfRequiredParams(), 3);
    // The delete is the real test, which is why no expectation follows. S was made with new so
    // that it is destroyed inside the test body.
    delete S;
}

} // namespace
