#pragma once
// What every sample template is built with: a template under construction whose objects get the
// class's base name and the first free number, and helpers for bands, texts, captions and tables.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "demo/vekDemoData.h"
#include "rtl/DateUtils.h"
#include <QtCore/QDir>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <type_traits>
#include <vector>

namespace vekora {

namespace vekDemoGenReports {

inline const double kWidth = 190 * vk01cm; // A4 less 10 mm margins
inline const TAlphaColor kNavy = 0xFF1F3A5F;
inline const TAlphaColor kPale = 0xFFE8F0F8;
inline const TAlphaColor kGrey = 0xFF808080;

// One template under construction; objects get the class's base name and the first free number.
struct TSample {
    TvekReport R;
    TDataModule3* D;
    TvekReportPage* Page = nullptr;
    double NextBandTop = 0;

    TSample(TDataModule3* AData, const QString& Title, const QStringList& Description) : D(AData) {
        R.ReportOptions()->Name = Title;
        R.ReportOptions()->Author = QStringLiteral("Vekora demo");
        R.ReportOptions()->CreateDate = EncodeDate(2026, 1, 1);
        for (const QString& Line : Description) R.ReportOptions()->Description()->Add(Line);
        NewPage();
    }

    template <class T> T* Make(TvekComponent* Parent) {
        auto* Obj = new T(&R);
        Obj->SetParent(Parent);
        Obj->CreateUniqueName();
        return Obj;
    }

    TvekReportPage* NewPage() {
        Page = Make<TvekReportPage>(&R);
        Page->SetDefaults();
        Page->SetPaperSize(9);
        NextBandTop = 20;
        return Page;
    }

    void Use(TvekDataSet* DS) {
        if (DS != nullptr && R.DataSets()->Find(DS) == nullptr) R.DataSets()->Add(DS);
    }

    template <class B> B* Band(double Height, TvekDataSet* DS = nullptr, TvekReportPage* On = nullptr) {
        auto* Band = Make<B>(On != nullptr ? On : Page);
        Band->SetBounds(0, NextBandTop, kWidth, Height);
        NextBandTop += Height + 24;
        if constexpr (std::is_base_of_v<TvekDataBand, B>) {
            if (DS != nullptr) {
                Use(DS);
                Band->SetDataSet(DS);
            }
        }
        return Band;
    }

    TvekMemoView* Text(TvekComponent* Parent, double L, double T, double W, double H, const QString& S,
                       float Size = 10, TFontStyles Style = {}, TvekHAlign Align = haLeft) {
        auto* M = Make<TvekMemoView>(Parent);
        M->SetBounds(L, T, W, H);
        M->SetText(S);
        M->SetHAlign(Align);
        if (Size != 10 || Style != TFontStyles()) {
            M->Font()->SetSize(Size);
            M->Font()->SetStyle(Style);
            M->SetParentFont(false);
        }
        return M;
    }

    // Gives the band made last a new height; the next band keeps its distance below it.
    void SetLastBandHeight(TvekBand* B, double Height) {
        NextBandTop += Height - B->Height();
        B->SetHeight(Height);
    }

    // Makes a text object as tall as its font needs for one line, descenders included, and answers
    // that height. The object's own text may be an expression, so a sample with tall and deep letters
    // is measured in its place.
    double FitHeight(TvekMemoView* M) {
        const QString Saved = M->Text();
        M->SetText(QStringLiteral("\u00c9gjpqy"));
        const double H = std::ceil(M->CalcHeight());
        M->SetText(Saved);
        M->SetHeight(std::max(H, M->Height()));
        return M->Height();
    }

    // Lines of text stacked from Top down, each as tall as its font needs: per line a text, a size
    // and a style. Answers the bottom of the last line.
    double Lines(TvekComponent* Parent, double L, double Top, double W,
                 const std::vector<std::tuple<QString, float, TFontStyles>>& Rows) {
        double Y = Top;
        for (const auto& [S, Size, Style] : Rows) Y += FitHeight(Text(Parent, L, Y, W, 1, S, Size, Style));
        return Y;
    }

    // A bold white caption on the accent colour.
    TvekMemoView* Caption(TvekComponent* Parent, double L, double T, double W, double H, const QString& S) {
        TvekMemoView* M = Text(Parent, L, T, W, H, S, 10, {fsBold});
        M->Font()->SetColor(0xFFFFFFFF);
        M->SetColor(kNavy);
        M->SetVAlign(vaCenter);
        return M;
    }

    // The report title band with the title on top; Extra units below it are free for more objects.
    TvekReportTitle* Title(const QString& S, double Extra = 0) {
        auto* B = Band<TvekReportTitle>(40 + Extra);
        Text(B, 0, 4, kWidth, 30, S, 18, {fsBold}, haCenter)->Font()->SetColor(kNavy);
        return B;
    }

    // Column captions on a header band: pairs of a width and a text.
    void Columns(TvekBand* B, const std::vector<std::pair<double, QString>>& Cols) {
        double X = 0;
        for (const auto& [W, S] : Cols) {
            Caption(B, X, 0, W, B->Height(), S);
            X += W;
        }
    }

    // Data cells of a band: pairs of a width and an expression text; Zebra shades every other row.
    void Cells(TvekBand* B, const std::vector<std::pair<double, QString>>& Cols, bool Zebra = false) {
        double X = 0;
        for (const auto& [W, S] : Cols) {
            TvekMemoView* M = Text(B, X, 0, W, B->Height(), S);
            M->SetVAlign(vaCenter);
            if (Zebra) {
                // Every other row on a pale fill, in the row's own font.
                M->Highlight()->SetCondition(QStringLiteral("<Line> mod 2 = 0"));
                M->Highlight()->SetColor(kPale);
                M->Highlight()->SetFont(M->Font());
            }
            X += W;
        }
    }

    // A page header of captions over a zebra-striped master band: per column a width, a caption and
    // the field of DataSet it shows (the dataset's user name goes in front).
    TvekMasterData* Table(TvekDBDataset* DS, double RowHeight,
                          const std::vector<std::tuple<double, QString, QString>>& Cols) {
        std::vector<std::pair<double, QString>> Captions, Fields;
        for (const auto& [W, Caption, Field] : Cols) {
            Captions.push_back({W, Caption});
            Fields.push_back({W, QStringLiteral("[%1.\"%2\"]").arg(DS->UserName(), Field)});
        }
        Columns(Band<TvekPageHeader>(22), Captions);
        auto* B = Band<TvekMasterData>(RowHeight, DS);
        Cells(B, Fields, true);
        return B;
    }

    void PageFooter() {
        auto* B = Band<TvekPageFooter>(24);
        auto* L = Make<TvekLineView>(B);
        L->SetBounds(0, 2, kWidth, 0);
        Text(B, 0, 4, kWidth / 2, 18, R.ReportOptions()->Name, 8)->Font()->SetColor(kGrey);
        Text(B, kWidth / 2, 4, kWidth / 2, 18, QStringLiteral("Page [Page#] of [TotalPages#]"), 8, {},
             haRight);
        R.EngineOptions()->DoublePass = true;
    }

    void Save(const QString& Dir, int Number) {
        R.SaveToFile(QDir(Dir).filePath(QStringLiteral("%1.vk3").arg(Number)));
    }
};

inline QString F(const char* DataSet, const char* Field) {
    return QStringLiteral("[%1.\"%2\"]").arg(QLatin1String(DataSet), QLatin1String(Field));
}

} // namespace vekDemoGenReports

} // namespace vekora
