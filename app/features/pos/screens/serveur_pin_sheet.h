#pragma once

#include "features/pos/pos_models.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QList>
#include <optional>

class PinPad;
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

    int choisi() const { return m_choisi; }
    QString digits() const;
    bool wrongPin() const;
    bool throttled() const;

    // Wrong PINs in a row tolerated before the keypad waits, and the first wait;
    // the misses are counted with every other PIN pad of the till.
    static constexpr int kFreeTries = 5;
    static int& firstWaitMs();
    static int& missesInARow();

private:
    void refresh();

    QList<Serveur> m_serveurs;
    int m_choisi = -1;
    QList<QPushButton*> m_chips;
    PinPad* m_pad;
};
