# One engine_bench(name sources...) line per benchmark binary.
