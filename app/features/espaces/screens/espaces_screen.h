#pragma once

#include "core/providers/provider.h"
#include "features/espaces/espace_record.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QWidget>

class ErrorView;
class QLabel;
class QStackedWidget;
class EspacesEmptyState;
template <class Record> class RecordList;

// One segment of the channel switch: its label with the count, its icon in the
// colour of its state (kept in step with the theme).
class CanalSegment : public QPushButton {
    Q_OBJECT
public:
    CanalSegment(const QString& canal, const QString& label, char32_t icon, QWidget* parent = nullptr);
    QString canal() const { return m_canal; }
    // The label, followed by " (<count>)" when a count is given.
    void setCount(std::optional<int> count);
    void setSelected(bool selected);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintIcon();

    QString m_canal;
    QString m_label;
    char32_t m_icon;
};

// One choice of the creation chooser: a tinted tile with an icon, a bold
// title, a muted description and a chevron; a click anywhere on it is `clicked`.
class ChoiceTile : public QFrame {
    Q_OBJECT
public:
    ChoiceTile(char32_t icon, const QString& tone, const QString& title, const QString& description,
               QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// "Mes espaces": the organisation's spaces of one channel at a time (management
// spaces or marketplace listings), a switch between the two with their counts,
// the way to each space's detail, and the creation of either kind.
class EspacesScreen : public QWidget {
    Q_OBJECT
public:
    explicit EspacesScreen(QWidget* parent = nullptr);

    // "app" or "tavik".
    QString canal() const { return m_canal; }
    CanalSegment* segment(const QString& canal) const;
    // The spaces listed now, in order (none unless the list shows).
    QList<EspaceRecord> records() const;
    RecordList<EspaceRecord>* list() const { return m_list; }
    // The body shown now: "loading", "error", "empty" or "list".
    QString bodyState() const;

    void _select(const QString& canal);
    void _refresh();
    QCoro::Task<> _chooseCreation();
    QCoro::Task<> _create(QString canal);
    QCoro::Task<> _openDetail(EspaceRecord espace);

private:
    void _show();

    QString m_canal;
    Binding<AsyncValue<QList<EspaceRecord>>> m_rows;
    CanalSegment* m_app;
    CanalSegment* m_tavik;
    QStackedWidget* m_body;
    QWidget* m_loading;
    ErrorView* m_error;
    EspacesEmptyState* m_empty;
    RecordList<EspaceRecord>* m_list;
};

// What a channel without spaces shows, with a button that creates one of that channel.
class EspacesEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EspacesEmptyState(QWidget* parent = nullptr);
    void setCanal(const QString& canal);
    QString title() const;

signals:
    void create(const QString& canal);

private:
    QString m_canal;
    class IconLabel* m_icon;
    QLabel* m_title;
    QLabel* m_text;
    QPushButton* m_button;
};
