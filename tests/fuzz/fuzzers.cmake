# One engine_fuzz(name sources...) line per fuzz target.
