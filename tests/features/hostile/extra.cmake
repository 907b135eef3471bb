# features_hostile_tst_names_left_open and features_hostile_tst_typed_values_kept
# are programs of their own, so that adding them leaves the other programs'
# batches as they were.
