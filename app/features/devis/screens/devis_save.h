#pragma once

#include "features/devis/devis.h"

#include <QCoroTask>
#include <functional>

// Stores a quote through the device's list (inserted, or replacing the one of
// its id), then runs `then`. A failure is told in a red "Erreur : …" snack bar
// and `then` does not run; the caller need not wait.
QCoro::Task<> saveDevis(Devis devis, std::function<void()> then = {});
