# features_hostile_tst_typed_values_kept and
# features_hostile_tst_restock_same_total_again
# are programs of their own, so that adding them leaves the other programs'
# batches as they were.
