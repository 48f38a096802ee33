# Temporary: stand-ins for core stages that are not on main yet, so that the window's
# programs link. Each goes as soon as the real source file is there.
function(pcbprint_add_pending_stages target)
  foreach(stage filters/black_widening filters/edge_smoothing
                filters/short_black_runs filters/spike_separation
                filters/white_widening output/printing)
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/src/${stage}.cpp")
      get_filename_component(file "${stage}" NAME)
      target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/qt/pending/${file}.cpp")
    endif()
  endforeach()
endfunction()
