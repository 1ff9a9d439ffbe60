-- The two-player tutorial's steps. The two-player tutorial level comes later; until then a
-- two-player game has no steps to walk through.
tutorial = {}
