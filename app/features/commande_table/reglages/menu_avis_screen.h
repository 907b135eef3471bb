#pragma once

#include "core/providers/provider_container.h"
#include "ui/list/list_view.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

class AsyncStateView;
class QLabel;
class QToolButton;
class QVBoxLayout;

// Five stars in a row, the first `note` filled, in the reviews' gold.
class _Stars : public QWidget {
public:
    _Stars(int note, int size, QWidget* parent = nullptr);
    int note() const { return m_note; }
    void setNote(int note);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_note;
    int m_size;
};

// What the customers of one space think: the average note, the number of
// reviews and the latest reviews, read only. The list's refresh (F5 or the
// app bar's button) reads them again.
class MenuAvisScreen : public QWidget {
    Q_OBJECT
public:
    explicit MenuAvisScreen(QString espaceId, QWidget* parent = nullptr);

    void _refresh();
    AsyncStateView* states() const { return m_states; }
    ListView* list() const;
    QLabel* moyenne() const { return m_moyenne; }
    QLabel* phrase() const { return m_phrase; }
    _Stars* stars() const { return m_stars; }
    QLabel* derniersTitre() const { return m_derniers; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(const AsyncValue<QJsonObject>& value);

    QString m_espaceId;
    Binding<AsyncValue<QJsonObject>> m_avis;
    AsyncStateView* m_states;
    RecordList<QJsonObject>* m_list;
    QLabel* m_moyenne;
    QLabel* m_phrase;
    _Stars* m_stars;
    QLabel* m_derniers;
    QToolButton* m_refresh;
    QVBoxLayout* m_column;
};
