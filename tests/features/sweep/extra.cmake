# Programs of their own, so that they leave the batches as they are:
# features_sweep_tst_sweep_espaces features_sweep_tst_sweep_evenement
# features_sweep_tst_sweep_menu features_sweep_tst_sweep_reservations
# features_sweep_tst_sweep_finance
