#pragma once

#include <QString>
#include <exception>

// What the till's home pages say the same way.
namespace pos_screens {
// Reports a failed action in an error snack.
void echec(std::exception_ptr error);
} // namespace pos_screens
