#pragma once

#include "core/providers/provider.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

class BusyButton;
class QLabel;
class QLineEdit;
class QPushButton;

// The QR code of a booking link, to put on the venue's wall: the code, the
// poster's title and the owner's number, and the A5 poster saved ("Partager")
// or printed ("Télécharger").
//
// Object names for tests: "qrImage", "titreAffiche", "numero", "partager", "telecharger".
class _BookingQrSheet : public SheetScaffold {
    Q_OBJECT
public:
    _BookingQrSheet(QString url, QString espaceNom, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    QCoro::Task<> _pdf(bool share);

private:
    void setBusy(bool busy);

    QString m_url;
    QString m_espaceNom;
    QLineEdit* m_title;
    QLineEdit* m_phone;
    QPushButton* m_share;
    BusyButton* m_download;
    bool m_busy = false;
    Binding<AsyncValue<QJsonObject>> m_branding;
};

// Opens the sheet over the current page; it stays until dismissed.
void openBookingQrSheet(QString url, QString espaceNom);
