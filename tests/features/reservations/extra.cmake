# features_reservations_tst_paiement_liste_relue stays a program of its own.
# features_reservations_tst_paiement_forme_relue stays a program of its own.
# features_reservations_tst_paiement_autre_appareil stays a program of its own.
