#pragma once
// A report built from a template in one call: load the template, bind the datasets and variables a
// program gives, build. The command line's build, render and export and any program use it alike.

#include "core/data/vekDBSet.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "rtl/db/DB.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace vekora {

// A dataset the template's expressions read under Name. The program keeps it alive while the built
// report exists.
struct TvekNamedDataSet {
    QString Name;
    TDataSet* DataSet = nullptr;
    // "FIELD=Shown name" lines: expressions may name a field by its shown name as well as its own.
    QStringList FieldAliases;
};

// What a build is given besides the template.
struct TvekBuildInput {
    QString Template;
    std::vector<TvekNamedDataSet> DataSets;
    // NAME, TEXT pairs: each variable shows TEXT as it stands, line breaks and quotes included.
    std::vector<std::pair<QString, QString>> Variables;
    // Megabytes of pages kept in memory, the rest in a temporary file; 0 keeps them all.
    int MaxMemory = 0;
    // A program without a user to answer (the command line) builds silently.
    TvekSilentMode SilentMode = simSilent;
    // A program without a display (the command line) shows no progress window; repainting it took a
    // share of every page. The progress events still fire.
    bool ShowProgress = true;
};

// A variable's expression that gives Text itself: a quoted string, or, for a text of several lines,
// the text as it stands (the report takes such a value literally).
QString vekVariableOfText(const QString& Text);

class TvekTemplateBuild {
public:
    enum TOutcome {
        // The report holds its prepared pages.
        boBuilt,
        // The template did not load whole (a file that is not one, a damaged one, a bad value).
        boNotLoaded,
        // The build failed (a missing dataset, an expression that does not compute).
        boNotBuilt,
    };

    TvekTemplateBuild();
    ~TvekTemplateBuild();
    TvekTemplateBuild(const TvekTemplateBuild&) = delete;
    TvekTemplateBuild& operator=(const TvekTemplateBuild&) = delete;

    // Loads, binds and builds. Errors() says why when the outcome is not boBuilt. Call it once.
    TOutcome Build(const TvekBuildInput& Input);
    TvekReport& Report() { return *FReport; }
    const QStringList& Errors() const { return FErrors; }

private:
    void Bind(const TvekBuildInput& Input);

    // The report's links to the program's datasets; they go after the report that reads them.
    std::vector<std::unique_ptr<TvekDBDataset>> FLinks;
    std::unique_ptr<TvekReport> FReport;
    QStringList FErrors;
};

} // namespace vekora
