# features_hostile_tst_typed_values_kept
# features_hostile_tst_split_sales_whole
# are programs of their own, so that adding them leaves the other programs'
# batches as they were.
