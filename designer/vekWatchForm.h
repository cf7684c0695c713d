#pragma once
// The watch window: a list of expressions, each with its value while the script runs. A watch's check
// mark enables it; a disabled watch is not evaluated.

#include "core/platform/vekForm.h"
#include <QtCore/QStringList>
#include <functional>
#include <vector>

class QToolButton;

namespace vekora {

class TtlScript;
class TvekListBox;

class TvekWatchForm : public TvekForm {
    Q_OBJECT
public:
    explicit TvekWatchForm(QWidget* AOwner);

    TtlScript* FScript = nullptr;
    // Set by the owner while the script runs or stands at a line.
    bool FScriptRunning = false;
    // The expressions, in their order.
    const QStringList& Watches() const { return FWatches; }
    // The list as the settings keep it: the expressions, one per line.
    QString WatchText() const;
    // Restored watches come back enabled.
    void SetWatchText(const QString& Text);
    void UpdateWatches();
    // The value text of one expression, or "not accessible" while no script runs.
    QString CalcWatch(const QString& Expression) const;
    bool WatchEnabled(int Index) const;
    void SetWatchEnabled(int Index, bool Value);

    void AddWatch();
    void DeleteWatch();
    void EditWatch();
    // What asks for an expression: a watch-mode evaluate window shown modally (a test answers itself).
    // Returns false when cancelled.
    std::function<bool(QString& Expression)> OnAskExpression;

    QToolButton* AddB;
    QToolButton* DeleteB;
    QToolButton* EditB;
    TvekListBox* WatchLB;

    // Refuses the user's closes, the close button's and Escape's alike: the window stays until its
    // owner hides it.
    bool CloseQuery() override;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    bool AskExpression(QString& Expression);
    QStringList FWatches;
    // One flag per watch.
    std::vector<bool> FEnabled;
    bool FUpdating = false;
};

} // namespace vekora
