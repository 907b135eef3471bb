#pragma once

#include "core/modules/feature_flags.h"
#include "core/providers/provider.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

class AsyncStateView;
class QPushButton;
class QToolButton;
template <class Record> class RecordList;

// "Liens de réservation": the organisation's booking links as painted cards
// (status badge, view and booking counters, mode; "Partager" and disable on an
// active link), the creation form behind "Nouveau lien", and the way to the
// occupation check and, with the deposit module on, to the deposits held.
//
// Object names for tests: "occupation", "sequestres", "nouveauLien", "liens",
// "creerLien" (the empty view's button); painted parts "partager", "desactiver".
class BookingLinkScreen : public QWidget {
    Q_OBJECT
public:
    explicit BookingLinkScreen(QWidget* parent = nullptr);

    RecordList<QJsonObject>* list() const { return m_list; }
    AsyncStateView* states() const { return m_states; }

    QCoro::Task<> _openForm();
    QCoro::Task<> _disable(QJsonObject link);

private:
    void show(const AsyncValue<QList<QJsonObject>>& value);
    void activated(int row);
    void refresh();

    RecordList<QJsonObject>* m_list;
    AsyncStateView* m_states;
    QToolButton* m_deposits;
    Binding<AsyncValue<QList<QJsonObject>>> m_links;
    Binding<AsyncValue<FeatureMap>> m_features;
};

namespace booking_link_screen {

// The share sheet of a link: its address, then WhatsApp, the system's sharing
// (the clipboard on a desktop), the QR sheet and copying. Completes once the
// sheet is shown.
QCoro::Task<> shareBookingLink(QWidget* context, QJsonObject link);

} // namespace booking_link_screen
