#pragma once

#include <QString>

// How failures read on screen. An ApiException's text form is
// "ApiException(<status>): <message>".

// Leaves the backend's message alone: drops the first "ApiException(", the ")"
// that closes it and a leading "<status>: ".
//   "ApiException(409): Créneau déjà pris" -> "Créneau déjà pris"
QString cleanErrorText(const QString& errorText);

// "Erreur : " followed by the failure's own text, uncleaned.
QString erreurMessage(const QString& errorText);
