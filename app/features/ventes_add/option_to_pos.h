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

// Puts the option into the till's catalogue on the backend (created, or
// changed when the till already sells it) and then into the device copy of
// the till's products, in place or at the end. So it is still there after
// the next read of the catalogue from the backend. Throws when the backend
// refuses or cannot be reached; the device copy is then left as it was.
QCoro::Task<> ajouter(OptionAdditionnelle option);

} // namespace option_to_pos
