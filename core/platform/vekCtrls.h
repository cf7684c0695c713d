#pragma once
// A scrolling window with its own scroll bars (the base of the preview's page area), a splitter that
// reports its movement, an edit with a small "..." button, and the plain-text box every editor uses.

#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolButton>
#include <functional>

class QPainter;

namespace vekora {

class TvekScrollWin : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TvekScrollWin(QWidget* Parent = nullptr);

    int HorzPosition() const;
    void SetHorzPosition(int Value);
    int VertPosition() const;
    void SetVertPosition(int Value);
    int HorzRange() const { return FHorzRange; }
    void SetHorzRange(int Value);
    int VertRange() const { return FVertRange; }
    void SetVertRange(int Value);
    // Shows a bar whose range exceeds the client extent (small step: a fifth of the extent, page: the
    // extent, position clamped) and hides it otherwise.
    void UpdateScrollBars();
    QRect ClientRect() const;

protected:
    // Called after a scroll position changed, and to paint the content (descendants override them).
    virtual void OnHScrollChange() {}
    virtual void OnVScrollChange() {}
    virtual void DoContentPaint(QPainter& Painter);

    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void scrollContentsBy(int DX, int DY) override;

private:
    int FHorzRange = 0;
    int FVertRange = 0;
};

class TvekSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TvekSplitter(Qt::Orientation Orientation, QWidget* Parent = nullptr);
    // Fired while the splitter is being dragged.
    std::function<void(TvekSplitter* Sender)> OnMove;
};

// The small button of TvekEditWithButton: three grey dots in place of a caption.
class TvekEditButton : public QToolButton {
    Q_OBJECT
public:
    explicit TvekEditButton(QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;
};

class TvekEditWithButton : public QLineEdit {
    Q_OBJECT
public:
    explicit TvekEditWithButton(QWidget* Parent = nullptr);
    TvekEditButton* Button() const { return FButton; }
    std::function<void(TvekEditWithButton* Sender)> OnButtonClick;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    TvekEditButton* FButton;
};

// The plain-text box of every editor and dialog. A paste from a clipboard that offers no format at all
// (an empty X clipboard, or an owner that lists nothing) is nothing to paste: Qt's own paste reads the
// first format of that empty list and crashes.
class TvekPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TvekPlainTextEdit(QWidget* Parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData* Source) const override;
    void insertFromMimeData(const QMimeData* Source) override;
};

} // namespace vekora
