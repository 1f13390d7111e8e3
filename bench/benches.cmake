# One engine_bench(name sources...) line per benchmark binary.
engine_bench(render render_bench.cpp)
engine_bench(foundation foundation_bench.cpp)
target_link_libraries(foundation_bench PRIVATE fxhostcore)
engine_bench(geometry geometry_bench.cpp)
engine_bench(warp warp_bench.cpp)
engine_bench(scene scene_bench.cpp)
engine_bench(objects objects_bench.cpp)
# Clipper is the region union's peer here, never part of the engine.
find_package(PkgConfig REQUIRED)
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
target_link_libraries(geometry_bench PRIVATE PkgConfig::POLYCLIPPING)
engine_bench(document document_bench.cpp)
