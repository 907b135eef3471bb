#pragma once

#include <QString>
#include <exception>

// What the till's home pages say the same way.
namespace pos_screens {

// `value` in whole FCFA, with its unit.
QString montant(double value);
// Reports a failed action in an error snack.
void echec(std::exception_ptr error);

} // namespace pos_screens
