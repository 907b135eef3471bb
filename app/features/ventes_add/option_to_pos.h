#pragma once

#include "features/devis/option_additionnelle.h"
#include "features/pos/pos_models.h"

#include <QCoroTask>
#include <QJsonObject>

// An add-on option sold at the till: a product of till "default".
namespace option_to_pos {

// "opt_" and the option's id, its name and client price, category service,
// stock not tracked; the option's cost stays off the till.
Produit produitFor(const OptionAdditionnelle& option);

// Whether the option is being put into the till now (ajouter waits for its answer).
bool enCours(const OptionAdditionnelle& option);

// Puts the option into the till's catalogue on the backend (created, or
// changed when the till already sells it) and then into the device copy of
// the till's products, in place or at the end. So it is still there after
// the next read of the catalogue from the backend. Throws when the backend
// refuses or cannot be reached; the device copy is then left as it was.
// Refused (session::requireAccount) while another user is viewed or no account
// is signed in; everything goes under the session it is called in, and is
// given up (SessionMovedException) once that session is set aside. Decided
// only on the backend's catalogue: when it cannot be read, nothing is sent and
// the failure is thrown. A call for an option already under way (enCours)
// sends nothing and returns at once.
QCoro::Task<> ajouter(OptionAdditionnelle option);

} // namespace option_to_pos
