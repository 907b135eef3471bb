# features_pos_tst_pos_sync_hostile is a program of its own, so that adding it
# leaves the other programs' batches as they were.
