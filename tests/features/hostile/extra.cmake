# features_hostile_tst_typed_values_kept,
# features_hostile_tst_sign_out_write_in_flight,
# features_hostile_tst_restock_meets_till_sync,
# features_hostile_tst_option_copies_overlap,
# features_hostile_tst_option_copy_unread_catalogue,
# features_hostile_tst_sign_out_counts_viewed_writes,
# features_hostile_tst_restock_same_total_again,
# features_hostile_tst_split_sales_whole,
# features_hostile_tst_stored_address_kept,
# features_hostile_tst_names_before_other_words,
# features_hostile_tst_occupation_space_name,
# features_hostile_tst_reply_cut_whole_characters,
# features_hostile_tst_gate_unseen_agent,
# features_hostile_tst_unseen_required_names,
# features_hostile_tst_retry_turned_away,
# features_hostile_tst_document_names_apart,
# features_hostile_tst_edits_lost_in_turn,
# features_hostile_tst_settings_set_again,
# features_hostile_tst_listing_photos_told,
# features_hostile_tst_promotion_state_told and
# features_hostile_tst_file_names_apart
# are programs of their own, so that adding them leaves the other programs'
# batches as they were.
