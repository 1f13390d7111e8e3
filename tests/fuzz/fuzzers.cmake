# One engine_fuzz(name sources...) line per fuzz target.
engine_fuzz(path_text path_text_fuzz.cpp)
engine_fuzz(keyword_reader keyword_reader_fuzz.cpp)
target_link_libraries(keyword_reader_fuzz PRIVATE fxhostcore)
engine_fuzz(targa targa_fuzz.cpp)
engine_fuzz(sgi sgi_fuzz.cpp)
engine_fuzz(jpeg jpeg_fuzz.cpp)
engine_fuzz(scene scene_fuzz.cpp)
