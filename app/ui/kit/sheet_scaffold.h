#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QVariant>

class QAbstractScrollArea;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The content of a bottom sheet or a dialog: a title, a column for the
// content and, at the bottom, a row of actions at the trailing end. It closes
// its own route, never whatever stands above it.
//
//   auto* sheet = new SheetScaffold(u"Nouvel équipement"_s);
//   sheet->column()->addWidget(field);
//   QPushButton* save = sheet->addAction(u"Enregistrer"_s);
//   connect(save, &QPushButton::clicked, sheet, [sheet] { sheet->close(true); });
//   const QVariant result = co_await sheet->openAsSheet();
class SheetScaffold : public QFrame {
    Q_OBJECT
public:
    explicit SheetScaffold(const QString& title = {}, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    QVBoxLayout* column() const { return m_column; }
    // A button in the action row; `variant` as the style sheet knows it ("text", "outlined", "" filled).
    QPushButton* addAction(const QString& text, const QString& variant = QStringLiteral("text"));
    QPushButton* addAction(QPushButton* button);

    // Shown by the navigator above the current page; resolves with the result
    // given to close(), or an empty value when dismissed.
    QCoro::Task<QVariant> openAsSheet(bool dismissible = true);
    QCoro::Task<QVariant> openAsDialog(bool dismissible = true);
    // Closes this sheet's route with `result`.
    bool close(const QVariant& result = {});

    // A handle at the top whose drag sets the sheet's height, as a share of the
    // window's: it opens at `open` and stays between `least` and `most`; let go
    // well below `least`, a dismissible sheet closes without a result.
    void setDraggable(double open, double least, double most);
    // The sheet's height as a share of the window's; 0 when not draggable.
    double heightShare() const;
    // `list` drags the draggable sheet too: a drag on it resizes the sheet first
    // and scrolls the list with what is left, down from the list's top only; the
    // wheel grows the sheet before it scrolls, and shrinks it from the list's top.
    // A drag never taps the row it started on.
    void dragAlsoBy(QAbstractScrollArea* list);

private:
    class DragHandle;
    class ListDrag;
    QCoro::Task<QVariant> open(bool sheet, bool dismissible);
    void dragTo(double share);
    void dragEnded(double share);

    QLabel* m_title;
    QVBoxLayout* m_column;
    QHBoxLayout* m_actions;
    double m_least = 0;
    double m_most = 1;
    bool m_dismissible = true;
};

// A column that scrolls inside `into` (a sheet's column) once the sheet is as
// tall as the window lets it be, so its fields keep their height; the sheet
// asks for the whole content's height.
QVBoxLayout* scrollingColumn(QVBoxLayout* into);
