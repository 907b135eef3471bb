#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QVariant>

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

private:
    QCoro::Task<QVariant> open(bool sheet, bool dismissible);

    QLabel* m_title;
    QVBoxLayout* m_column;
    QHBoxLayout* m_actions;
};
