# features_hostile_tst_typed_values_kept
# is a program of its own, so that adding it leaves the other programs'
# batches as they were.
