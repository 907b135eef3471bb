# features_hostile_tst_typed_values_kept
# features_hostile_tst_stored_address_kept
# are programs of their own, so that adding them leaves the other programs'
# batches as they were.
