# features_hostile_tst_typed_values_kept,
# features_hostile_tst_option_copy_unread_catalogue,
# features_hostile_tst_sign_out_counts_viewed_writes,
# features_hostile_tst_restock_same_total_again and
# features_hostile_tst_split_sales_whole
# are programs of their own, so that adding them leaves the other programs'
# batches as they were.
