#pragma once

#include "core/providers/async_value.h"
#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "features/payout/screens/payout_dialogs.h"
#include "ui/kit/async_state_view.h"
#include "ui/list/list_view.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

// What the payout screens' pages share: their card lists, their reload and
// how a value still loading or failed is shown.
namespace payout_page {

// A list of cards in a page that scrolls as one (as tall as all its rows),
// `gap` pixels apart; `text` is a card's text for screen readers and type-ahead.
RecordList<QJsonObject>* cardList(std::unique_ptr<const RowPainter<QJsonObject>> painter,
                                  const QString& objectName, int gap,
                                  std::function<QString(const QJsonObject&)> text, QWidget* parent);

// Runs `reload` on the Refresh key (F5) over `screen`.
void reloadOnRefreshKey(QWidget* screen, std::function<void()> reload);

// Calls `show` with the provider's value now and after each change, while `owner` lives.
template <class T>
Subscription watch(const FutureProvider<T>& provider, QObject* owner,
                   std::function<void(const AsyncValue<T>&)> show) {
    return providers().listen(provider, owner, std::move(show), ListenOptions{.fireImmediately = true});
}

// Shows loading, or `errorPrefix` and the failure's text; true when the value
// has no data to show.
template <class T>
bool showPending(AsyncStateView* states, const AsyncValue<T>& value, const QString& errorPrefix) {
    if (value.display() == AsyncDisplay::Error) {
        states->showError(errorPrefix + payout_dialogs::failureText(value.error()));
        return true;
    }
    if (value.display() != AsyncDisplay::Data) {
        states->showLoading();
        return true;
    }
    return false;
}

} // namespace payout_page
