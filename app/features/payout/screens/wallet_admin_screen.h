#pragma once

#include "core/providers/provider_container.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QWidget>
#include <memory>

class AsyncStateView;
class ErrorView;
class PageScaffold;
class QLabel;
class QStackedWidget;
template <class Record> class RecordList;

// The platform administrators' wallets page: the commission revenue and the
// organisations' totals, and the withdrawal requests to execute, each marked
// paid (with the transfer's reference) or failed (the funds going back).
class WalletAdminScreen : public QWidget {
    Q_OBJECT
public:
    explicit WalletAdminScreen(QWidget* parent = nullptr);

    RecordList<QJsonObject>* payouts() const { return m_payouts; }
    void _marquerPaye(const QJsonObject& payout);
    void _marquerEchoue(const QJsonObject& payout);

private:
    void showOverview(const AsyncValue<QJsonObject>& value);
    void showPayouts(const AsyncValue<QJsonArray>& value);
    void copyNumber(const QJsonObject& payout);
    // Both marks: one request per payout at a time, then both blocks again.
    void mark(const QJsonObject& payout, bool paid);

    PageScaffold* m_page;
    QStackedWidget* m_overview;
    ErrorView* m_overviewError;
    QList<QLabel*> m_amounts;
    AsyncStateView* m_payoutStates;
    RecordList<QJsonObject>* m_payouts;
    std::shared_ptr<QSet<QString>> m_marking = std::make_shared<QSet<QString>>();
    QList<Subscription> m_watching;
};
