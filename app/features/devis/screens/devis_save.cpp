/*
 * Saves a quote through the devisProvider notifier, then continues or reports the failure.
 */
#include "features/devis/screens/devis_save.h"

#include "core/errors.h"
#include "core/providers/provider_container.h"
#include "ui/widgets/snack_bar.h"

QCoro::Task<> saveDevis(Devis devis, std::function<void()> then) {
    const std::shared_ptr<DevisNotifier> notifier = providers().read(devisProvider.notifier());
    std::exception_ptr failure;
    try {
        co_await notifier->enregistrer(devis);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        showSnackBar(erreurMessage(failure), SnackKind::Error);
        co_return;
    }
    // Runs outside the try, so an exception from then is not reported as a failed save.
    if (then)
        then();
}
