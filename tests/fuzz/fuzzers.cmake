# One engine_fuzz(name sources...) line per fuzz target.
engine_fuzz(path_text path_text_fuzz.cpp)
