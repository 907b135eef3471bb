/*
 * Maps a team member's JSON keys to the fields of EquipeMembre through one lenient table. The
 * defaults differ in effect: without "statut" a member reads as "PENDING", so estActif() is false,
 * while without "actif" that flag is true.
 */
#include "core/models/equipe_membre.h"

#include "core/json/json_fields.h"

using json::field;
using namespace Qt::StringLiterals;

namespace {

// What the backend sends: a value of another kind reads as absent.
const json::Table<EquipeMembre> kMembre{
    "EquipeMembre",
    {
        field(u"id"_s, &EquipeMembre::id, json::PlainText{}).orDefault(QString()),
        field(u"nom"_s, &EquipeMembre::nom).orDefault(QString()),
        field(u"code"_s, &EquipeMembre::code).orDefault(QString()),
        field(u"statut"_s, &EquipeMembre::statut).orDefault(u"PENDING"_s),
        json::enumField(u"role"_s, &EquipeMembre::role, employee_role::codec(EmployeeRole::serveur)),
        TAVIK_FIELDS(EquipeMembre, telephone),
        field(u"actif"_s, &EquipeMembre::actif).orDefault(true),
    },
    json::Mode::Lenient};

} // namespace

TAVIK_JSON_IO(EquipeMembre, kMembre)
