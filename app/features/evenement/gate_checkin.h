#pragma once

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

struct AppColorsData;

// The outcome of one check at the gate, shown on the result card.
struct _ScanResult {
    bool success = false;
    QString name;
    std::optional<QString> badge;
    std::optional<QString> details;
    bool staff = false;
    bool operator==(const _ScanResult&) const = default;
};

// The checks of staff, supplier and ticket office codes on the device: each
// reads the list stored under the code's reservation, records the arrival (and,
// for staff, the departure; for a ticket, its use) in the stored objects and
// writes the whole list back, all in one transaction of the store.
namespace gate_checkin {

struct CheckIn {
    _ScanResult result;
    bool arrival = false; // a first scan: an arrival was recorded
};

// "PERS_<reservation id>_<member id>", at local time `now`.
CheckIn personnel(const QString& code, const QDateTime& now);
// "PREST_<reservation id>_<supplier id>", at local time `now`.
CheckIn prestataire(const QString& code, const QDateTime& now);

// "TKT_<first 8 characters of the reservation id>_…", a ticket sold by a
// reservation's ticket office on this device: admitted once, then refused as
// already used. None when no ticket office on the device sold it.
std::optional<CheckIn> ticket(const QString& code, const QDateTime& now);

// The result of a backend answer to an online check ("succes" must be the boolean true).
_ScanResult fromAnswer(const QJsonValue& answer);
// The same for a ticket code ("TKT_…") not checked on the device: a refusal
// that names nobody and gives no reason but the code being unknown ("Badge
// inconnu") says so in a ticket's words (tickets live on the device that sold
// them, so it may come from another one), not a badge's, unless a ticket
// office of the device did sell tickets the code may name (two it cannot tell
// apart); any other reason ("Événement inconnu") is the backend's own, shown
// as it is.
_ScanResult fromTicketAnswer(const QString& code, const QJsonValue& answer);
// The result of a failed online check.
_ScanResult networkFailure(std::exception_ptr error);

// An online check of `code` by `agent`: the backend's answer, or the
// failure's result (a lost answer says the entry may have been recorded). A
// scan whose answer was lost may have let the guest in: it is kept on the
// device ("portail_scan_perdu/<code>", from before it leaves until an
// answer), so that the backend's "Déjà entré" to the next scan of that code,
// after a restart too, says the guest may have entered by that scan, to be
// checked (a refusal: the answer bears no time, the guest may have come in
// through another gate), once. A code this device saw admitted before
// ("portail_entre/<code>", kept too) stays plainly refused, and a lost answer
// to its scan says that earlier entry.
QCoro::Task<_ScanResult> checkOnline(QString code, QString agent);

// The chip of a result's badge: its label and colour.
QString badgeLabel(const QString& badge);
QColor badgeColour(const QString& badge, const AppColorsData& colors);

} // namespace gate_checkin
