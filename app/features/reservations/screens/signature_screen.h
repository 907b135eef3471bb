#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>
#include <functional>

class ActionTile;
class BusyButton;
class SignaturePad;

// The page on which the tenant signs the rental contract. "Valider la
// signature" turns the drawing into a PNG, hands it to `onSigned` when given,
// closes the page and opens the export sheet of the signed contract. Nothing
// is sent to the backend or kept.
//
// Object names for tests: "pad", "effacer", "valider".
class SignatureScreen : public QWidget {
    Q_OBJECT
public:
    using OnSigned = std::function<void(const QByteArray& png)>;

    SignatureScreen(QJsonObject record, QString ownerName, OnSigned onSigned = {}, QWidget* parent = nullptr);

    SignaturePad* pad() const { return m_pad; }
    BusyButton* validateButton() const { return m_validate; }
    bool isBusy() const { return m_busy; }

    void _validate();

private:
    void setBusy(bool busy);

    QJsonObject m_record;
    QString m_ownerName;
    OnSigned m_onSigned;
    SignaturePad* m_pad;
    BusyButton* m_validate;
    bool m_busy = false;
};

// The "Infos" tab's tile that fetches the owner's name and opens the
// signature page for the reservation.
class SignatureScreenLauncher : public QWidget {
    Q_OBJECT
public:
    explicit SignatureScreenLauncher(QWidget* parent = nullptr);

    void setRecord(const QJsonObject& record) { m_record = record; }
    ActionTile* tile() const { return m_tile; }
    bool isBusy() const;

    QCoro::Task<> _open();

private:
    QJsonObject m_record;
    ActionTile* m_tile;
};
