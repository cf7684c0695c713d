#pragma once
// The lines editor: a plain text box over a list of lines. The caller puts the lines in with SetLines,
// shows the dialog and on OK takes them back with Lines; the lines come back as they went in.

#include "core/platform/vekForm.h"

class QPlainTextEdit;
class QToolButton;

namespace vekora {

class TStrings;

class TvekStringsEditorForm : public TvekForm {
public:
    explicit TvekStringsEditorForm(QWidget* AOwner);

    void SetLines(TStrings* Source);
    // Replaces the lines of Target with the box's lines, split at line feeds.
    void GetLines(TStrings* Target) const;

    QPlainTextEdit* Memo;
    QToolButton* OkB;
    QToolButton* CancelB;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};

// A list of lines as a text box shows it: every line ends with a line feed, as every line of a
// text object ends with CR LF.
QString vekJoinEditorLines(const QStringList& Lines);
// The reverse, split at line feeds: an empty text has no line; one final line feed ends the last line,
// so "a\nb\n\n" is "a", "b", "" and "\n" one empty line. A last line without its line feed counts too.
QStringList vekSplitEditorLines(const QString& Text);

} // namespace vekora
