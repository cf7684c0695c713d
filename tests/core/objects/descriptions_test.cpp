// Every object class the designer lists describes itself with a text of the resource table, never
// with the bare key.

#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekRes.h"
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

TEST(VekObjectDescriptions, EveryClassHasItsText) {
    // A row pairs a factory with the text its object must return. The lambdas capture nothing and
    // return the common base pointer, so one table can hold unrelated classes, and no object
    // exists until the loop calls Make.
    struct Case {
        std::function<TvekComponent*()> Make;
        const char* Text;
    };
    const Case Cases[] = {
        {[] { return new TvekReportPage(nullptr); }, "Report page"},
        {[] { return new TvekDataPage(nullptr); }, "Data page"},
        {[] { return new TvekDialogPage(nullptr); }, "Dialog form"},
        {[] { return new TvekMasterData(nullptr); }, "Data band"},
        {[] { return new TvekMemoView(nullptr); }, "Text object"},
        {[] { return new TvekSysMemoView(nullptr); }, "System text"},
        {[] { return new TvekLineView(nullptr); }, "Line object"},
        {[] { return new TvekShapeView(nullptr); }, "Shape object"},
        {[] { return new TvekPictureView(nullptr); }, "Picture object"},
        {[] { return new TvekSubreport(nullptr); }, "Subreport object"},
        {[] { return new TvekDMPMemoView(nullptr); }, "Dot-matrix Text object"},
        {[] { return new TvekDMPLineView(nullptr); }, "Dot-matrix Line object"},
        {[] { return new TvekDMPCommand(nullptr); }, "Dot-matrix Command object"},
    };
    for (const Case& C : Cases) {
        // Make returns a raw pointer that nothing else in this test holds; the unique_ptr deletes
        // it at the end of the pass through the base type.
        std::unique_ptr<TvekComponent> Obj(C.Make());
        EXPECT_EQ(Obj->GetDescription(), QString::fromLatin1(C.Text)) << Obj->ClassName().toStdString();
    }
}

// A translated table changes the descriptions of the text objects too.
TEST(VekObjectDescriptions, TextObjectsFollowTheResourceTable) {
    // Res refers to the shared table, so both changes reach later users in the same run until the
    // old texts are put back.
    TvekResources& Res = vekResources();
    const QString Text = Res.Get("obText"), SysText = Res.Get("obSysText");
    EXPECT_EQ(Text, "Text object");
    EXPECT_EQ(SysText, "System text");
    Res.Add("obText", "Textobjekt");
    Res.Add("obSysText", "Systemtext");
    TvekMemoView Memo(nullptr);
    TvekSysMemoView Sys(nullptr);
    // Both descriptions are read while the translated entries are in place. The comparison waits
    // until after the restore, and the bar keeps the two texts apart in a failure message.
    const QString Translated = Memo.GetDescription() + "|" + Sys.GetDescription();
    Res.Add("obText", Text);
    Res.Add("obSysText", SysText);
    EXPECT_EQ(Translated, "Textobjekt|Systemtext");
}
