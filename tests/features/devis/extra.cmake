# features_devis_tst_conversion_hostile stays a program of its own.
# features_devis_tst_conversion_autre_appareil stays a program of its own.
