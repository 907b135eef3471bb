/*
 * Words the exception as a single line headed "Échec" and hands it to the snack bar as an error.
 */
#include "features/pos/screens/screen_texts.h"

#include "core/errors.h"
#include "core/format/money_formatter.h"
#include "ui/widgets/snack_bar.h"

namespace pos_screens {

void echec(std::exception_ptr error) {
    showSnackBar(failureLine(QStringLiteral("Échec"), error), SnackKind::Error);
}

} // namespace pos_screens
