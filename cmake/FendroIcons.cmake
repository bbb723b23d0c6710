# Bitmaps rendered from the SVG sources with rsvg-convert (Debian: librsvg2-bin), for the
# places that want exact pixels: menus and docks, the page icons on Windows (whose Qt has no
# Qt Svg), the Windows icon resource.
find_program(FENDRO_RSVG_CONVERT rsvg-convert REQUIRED)

# fendro_render_png(SVG PNG SIZE): a rule that makes PNG, SIZE pixels square, from SVG.
function(fendro_render_png svg png size)
  cmake_path(GET png PARENT_PATH dir)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${FENDRO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
    DEPENDS ${svg}
    VERBATIM)
endfunction()
