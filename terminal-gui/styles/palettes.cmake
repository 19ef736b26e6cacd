# The three built-in themes share one set of sheet templates (sheets/*.css.in); each theme is
# a palette. The base folder ":/styles/" carries the grey palette, the themes "green" and
# "quorvel" their own colours under ":/styles/<theme>/".
set(ZEDI_TERMINAL_THEMES base green quorvel)
set(ZEDI_TERMINAL_SHEETS_DIR ${CMAKE_CURRENT_LIST_DIR}/sheets)

macro(zedi_terminal_palette theme)
  if("${theme}" STREQUAL "green")
    set(BG "#1f2b22")        # window background
    set(PANEL "#2b3b2f")     # dialogs and bars
    set(FG "#e6f2e8")        # text
    set(MUTED "#9fb5a4")     # secondary text
    set(BUTTON "#35503c")    # button face
    set(BUTTON_HI "#4a6e53") # pressed or hovered
    set(CHECKED "#5f9e3a")   # checked / active
    set(BORDER "#6a8a70")
    set(ACCENT "#8fd16a")
    set(ALARM "#d23b2e")
    set(WARN "#e0b020")
    set(RING "#ff8a1a")   # ringing flash
  elseif("${theme}" STREQUAL "quorvel")
    set(BG "#14202e")
    set(PANEL "#1d2e42")
    set(FG "#e8eef6")
    set(MUTED "#98a8bc")
    set(BUTTON "#2a4060")
    set(BUTTON_HI "#3a5a84")
    set(CHECKED "#2f7fd0")
    set(BORDER "#5a7396")
    set(ACCENT "#6fb6ff")
    set(ALARM "#e0443a")
    set(WARN "#f0b428")
    set(RING "#ff7a1a")
  else()
    set(BG "#2b2b2b")
    set(PANEL "#383838")
    set(FG "#f0f0f0")
    set(MUTED "#b0b0b0")
    set(BUTTON "#4a4a4a")
    set(BUTTON_HI "#5e5e5e")
    set(CHECKED "#3a8a3a")
    set(BORDER "#7a7a7a")
    set(ACCENT "#9ad06a")
    set(ALARM "#d03030")
    set(WARN "#e8b020")
    set(RING "#ff7a00")
  endif()
endmacro()

# Every sheet of sheets/ goes into every theme: the 26 sheets of the terminal GUI and
# "25_conference.css", the conference window's sheet, which the conference GUI loads from the
# same ":/styles/" folder as the others.
# zedi_terminal_styles(<output folder> <qrc variable> <files variable>): writes every sheet for
# every theme and a resource file listing them; sets <qrc variable> to that file and
# <files variable> to the sheets.
function(zedi_terminal_styles out qrc_var files_var)
  file(GLOB templates RELATIVE ${ZEDI_TERMINAL_SHEETS_DIR} CONFIGURE_DEPENDS ${ZEDI_TERMINAL_SHEETS_DIR}/*.css.in)
  list(SORT templates)
  set(entries)
  set(files)
  foreach(theme ${ZEDI_TERMINAL_THEMES})
    zedi_terminal_palette(${theme})
    if("${theme}" STREQUAL "base")
      set(sub "")
    else()
      set(sub "${theme}/")
    endif()
    foreach(t ${templates})
      string(REGEX REPLACE "\\.in$" "" name ${t})
      configure_file(${ZEDI_TERMINAL_SHEETS_DIR}/${t} ${out}/${sub}${name} @ONLY)
      string(APPEND entries "    <file>${sub}${name}</file>\n")
      list(APPEND files ${out}/${sub}${name})
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${out}/terminal_styles.qrc
    CONTENT "<RCC>\n  <qresource prefix=\"/styles\">\n${entries}  </qresource>\n</RCC>\n")
  set(${qrc_var} ${out}/terminal_styles.qrc PARENT_SCOPE)
  set(${files_var} ${files} PARENT_SCOPE)
endfunction()
