#pragma once

#include "features/pos/pos_models.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QTimer>
#include <optional>

class QLabel;
class QPushButton;
class QWidget;

// A server picks their name and types their 4-digit PIN on the keypad; the
// fourth digit checks it against that server's salted hash. After five wrong
// PINs in a row the keypad waits, longer after each further miss, so that a
// PIN cannot be walked through at the till.
class _ServeurPinSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit _ServeurPinSheet(QList<Serveur> serveurs, QWidget* parent = nullptr);

    // Shows the sheet; the signed-in server, or none when it was closed.
    static QCoro::Task<std::optional<Serveur>> signIn(QList<Serveur> serveurs);

    void choisir(int index);
    void _appendDigit(const QString& digit);
    void _backspace();
    void _validate();

    int choisi() const { return m_choisi; }
    QString digits() const { return m_digits; }
    bool wrongPin() const { return m_wrong; }
    bool throttled() const { return m_wait.isActive(); }

    // Wrong PINs in a row tolerated before the keypad waits, and the first wait.
    static constexpr int kFreeTries = 5;
    static int& firstWaitMs();
    // The misses in a row, kept across sheets so that closing one does not start afresh.
    static int& missesInARow();

private:
    void refresh();

    QList<Serveur> m_serveurs;
    int m_choisi = -1;
    QString m_digits;
    bool m_wrong = false;
    QList<QPushButton*> m_chips;
    QWidget* m_pad;
    QList<QLabel*> m_dots;
    QLabel* m_error;
    QLabel* m_waitLine;
    QTimer m_wait;
};
