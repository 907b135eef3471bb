# core_session_tst_session_boundaries is a program of its own, so that adding it
# leaves the other programs' batches as they were.
