/*
 * Turns a template into prepared pages: it wraps the program's datasets in links, loads the
 * template, applies the caller's options, binds data and variables, then prepares. The links are
 * owned here while the report's dataset list only points at them, so they must outlive the report.
 * Errors raised as exceptions and errors the report collects both end up in FErrors.
 */
#include "engine/vekTemplateBuild.h"

#include "rtl/SysUtils.h"

namespace vekora {

QString vekVariableOfText(const QString& Text) {
    if (Text.contains(u'\n') || Text.contains(u'\r')) return Text;
    QString Quoted = Text;
    // Doubling the quotes keeps them inside the string literal: O'Brien becomes 'O''Brien', and an
    // empty text becomes ''.
    Quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + Quoted + u'\'';
}

TvekTemplateBuild::TvekTemplateBuild() : FReport(std::make_unique<TvekReport>(nullptr)) {}

TvekTemplateBuild::~TvekTemplateBuild() {
    // The report goes first, while the links its dataset list points at still exist.
    FReport.reset();
}

TvekTemplateBuild::TOutcome TvekTemplateBuild::Build(const TvekBuildInput& Input) {
    FErrors.clear();
    // The links get their names before the template loads, since bands look up their datasets by
    // name during loading.
    for (const TvekNamedDataSet& Named : Input.DataSets) {
        auto Link = std::make_unique<TvekDBDataset>(nullptr);
        Link->SetUserName(Named.Name);
        Link->SetDataSet(Named.DataSet);
        for (const QString& Line : Named.FieldAliases) Link->FieldAliases()->Add(Line);
        FLinks.push_back(std::move(Link));
    }

    TvekReport& R = *FReport;
    // Set before loading as well, so the caller's mode already holds while the template is read.
    R.EngineOptions()->NewSilentMode = Input.SilentMode;
    try {
        R.LoadFromFile(Input.Template, true);
    } catch (const Exception& E) {
        FErrors << E.Message();
        return boNotLoaded;
    }
    // A template that did not load whole would build an empty or partial report.
    if (R.Errors()->Count() > 0) {
        for (int I = 0; I < R.Errors()->Count(); ++I) FErrors << R.Errors()->Get(I);
        return boNotLoaded;
    }
    // The template's own options do not decide how the program runs it.
    R.EngineOptions()->NewSilentMode = Input.SilentMode;
    R.SetShowProgress(Input.ShowProgress);
    if (Input.MaxMemory > 0) {
        R.EngineOptions()->UseFileCache = true;
        R.EngineOptions()->MaxMemSize = Input.MaxMemory;
    }
    Bind(Input);

    bool Built = false;
    try {
        Built = R.PrepareReport(true);
    } catch (const Exception& E) {
        // Added to the report's own list, so the loop below returns this message together with
        // those collected before the exception.
        R.Errors()->Add(E.Message());
    }
    if (Built) return boBuilt;
    for (int I = 0; I < R.Errors()->Count(); ++I) FErrors << R.Errors()->Get(I);
    return boNotBuilt;
}

void TvekTemplateBuild::Bind(const TvekBuildInput& Input) {
    // A dataset the template lists by name takes the program's; any other joins the list, so
    // expressions can name its fields.
    for (const auto& Link : FLinks) {
        TvekReportDataSets* List = FReport->DataSets();
        bool Listed = false;
        // The search stops at the first entry that holds this link. An entry of the same name that
        // already has another dataset keeps it, and the link is then added as a new entry.
        for (int I = 0; I < List->Count() && !Listed; ++I) {
            TvekDataSetItem* Item = List->Items(I);
            if (Item->DataSet() == nullptr &&
                Item->DataSetName().compare(Link->UserName(), Qt::CaseInsensitive) == 0)
                Item->SetDataSet(Link.get());
            Listed = Item->DataSet() == Link.get();
        }
        if (!Listed) List->Add(Link.get());
    }
    for (const auto& [Name, Text] : Input.Variables)
        FReport->Variables()->SetVariable(Name, vekVariableOfText(Text));
}

} // namespace vekora
