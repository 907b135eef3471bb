# features_devis_tst_probe_conversion stays a program of its own.
