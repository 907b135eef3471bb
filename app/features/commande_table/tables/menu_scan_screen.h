#pragma once

#include <QCoroTask>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

struct AppColorsData;
class CodeScanner;
class QLabel;
class QToolButton;
class ProgressRing;
class _MenuScanView;

// The waiter's scanner: reads a table's QR code (its menu link), fetches the
// table's orders and opens them; back from the table, the camera runs again.
//
// Object names: "torche", "changerCamera", "vueScan", "chargement", "message".
class MenuScanScreen : public QWidget {
    Q_OBJECT
public:
    explicit MenuScanScreen(QWidget* parent = nullptr);
    ~MenuScanScreen() override;

    // The table's token in a scanned code: what follows "/menu/" in a link
    // (without query, fragment or one trailing "/"), or a bare token; none for
    // the till's "TAVIK_TABLE_" codes, other links and empty codes.
    static std::optional<QString> _extractToken(const QString& code);
    void _onDetect(const QStringList& codes);

    bool isBusy() const { return m_busy; }
    // The message shown in place of the hint, empty when none.
    QString message() const { return m_message.value_or(QString()); }
    CodeScanner* scanner() const { return m_scanner.get(); }

protected:
    // A hidden scanner (another tab of the main screen) neither films nor
    // takes a hand-held scanner's keys; shown again, it starts again.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<> openTable(QString token);
    void refresh();
    QString messageSheet(const AppColorsData& colors) const;

    std::unique_ptr<CodeScanner> m_scanner;
    bool m_busy = false;
    bool m_stoppedWhileHidden = false;
    std::optional<QString> m_lastCode;
    std::optional<QString> m_message;

    QToolButton* m_torch;
    _MenuScanView* m_view;
    ProgressRing* m_spinner;
    QLabel* m_messageLabel;
};
