# Programs of their own, so that they leave the batches as they are:
# core_api_tst_write_key_trials
# core_api_tst_view_pending_keys
# core_api_tst_update_route_reads
