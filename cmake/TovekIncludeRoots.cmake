# Include roots. The machine, the host, the data build, the tests and the
# benchmarks see the whole tree. A program sees only what a DOS program has: the
# bus header and its own library folders, each through a root of links that holds
# nothing else, so that an include across the seam does not compile.
# TOVEK_SOURCE_DIR is the tree's top folder.
set(TOVEK_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)
function(tovek_include_root name)
  set(root ${TOVEK_INCLUDE_ROOTS}/${name})
  file(REMOVE_RECURSE ${root})
  foreach(entry ${ARGN})
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${TOVEK_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
endfunction()

tovek_include_root(bus machine/bus.h)
add_library(bus INTERFACE)
target_include_directories(bus INTERFACE ${TOVEK_INCLUDE_ROOTS}/bus)
