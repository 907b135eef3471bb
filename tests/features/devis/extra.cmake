# features_devis_tst_conversion_hostile stays a program of its own.
