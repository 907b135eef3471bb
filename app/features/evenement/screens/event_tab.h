#pragma once

#include "core/providers/provider.h"
#include "features/evenement/screens/event_widgets.h"
#include "ui/list/list_view.h"

#include <QJsonObject>
#include <QWidget>

// A list as one block of a tab's scrolling column: as tall as its rows, only
// the rows in view painted.
template <class T> class BlockList : public RecordList<T> {
public:
    BlockList(std::unique_ptr<const RowPainter<T>> painter, const QString& objectName,
              QWidget* parent = nullptr)
        : RecordList<T>(std::move(painter), parent) {
        this->setObjectName(objectName);
        this->setRowGap(kGap);
        this->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        this->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(&this->model(), &QAbstractItemModel::modelReset, this,
                         [this] { this->updateGeometry(); });
    }
    QSize sizeHint() const override {
        return {300, this->count() * (this->painter().size(this->font()).height() + kGap)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kGap = 10;
};

// A tab of the reservation detail built here. The detail page sets its
// properties "reservationId" and "record" each time the record loads; the
// tab starts following its list once it is shown with an id.
class EventTab : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString reservationId READ reservationId WRITE setReservationId)
    Q_PROPERTY(QJsonObject record READ record WRITE setRecord)
public:
    EventTab(const QString& reservationId, const QJsonObject& record, QWidget* parent = nullptr);

    const QString& reservationId() const { return m_reservationId; }
    void setReservationId(const QString& id);
    const QJsonObject& record() const { return m_record; }
    void setRecord(const QJsonObject& record);
    event_widgets::TabStates* states() const { return m_states; }

protected:
    // Follows the member of `family` for the reservation id with `binding`.
    template <class T, class F>
    void followList(Binding<AsyncValue<QList<T>>>& binding,
                    const FutureProviderFamily<QList<T>, QString>& family, F onValue) {
        if (binding.isBound()) {
            binding.update();
            return;
        }
        binding.bind(
            this, family, [this] { return m_reservationId; }, std::move(onValue));
    }
    // Shows loading or the error; true when the value holds data to show.
    template <class T> bool showState(const AsyncValue<T>& value) {
        switch (value.display()) {
        case AsyncDisplay::Loading:
            m_states->showLoading();
            return false;
        case AsyncDisplay::Error:
            m_states->showError(value.error());
            return false;
        default:
            return true;
        }
    }
    // Binds to (or moves to) the list of the reservation; called once shown with an id.
    virtual void follow() = 0;
    // The record changed: redraw what depends on it.
    virtual void recordChanged() {}
    void showEvent(QShowEvent* event) override;

private:
    void maybeFollow();

    QString m_reservationId;
    QJsonObject m_record;
    event_widgets::TabStates* m_states;
};
