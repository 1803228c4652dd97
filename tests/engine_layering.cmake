# The engine knows no game: no file under src/platform/ includes a game folder or names a
# thing of the game in a string (a scene, a component, a tag, an effect, a clip, a style).
# The game's names are gathered from the game's own sources, so new ones are covered too.
#   cmake -DSOURCE_DIR=<repository> -P tests/engine_layering.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
set(game_folders core art vehicle hud world actors garage menus promo scenes app)

# Names the engine itself defines and the game merely uses.
set(engine_names MainCamera Untagged)

# 1. The game's names: its component classes, and the name-like strings its scenes use.
set(names)
foreach(folder ${game_folders})
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${folder}/*.hpp ${SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(f ${files})
    file(READ ${f} text)
    string(REGEX MATCHALL "class [A-Za-z_][A-Za-z0-9_]* (final )?: public" found "${text}")
    foreach(m ${found})
      string(REGEX REPLACE "class ([A-Za-z0-9_]+).*" "\\1" n "${m}")
      list(APPEND names ${n})
    endforeach()
    if(folder STREQUAL "scenes")
      string(REGEX MATCHALL "\"[A-Za-z][A-Za-z0-9]+\"" found "${text}")
      foreach(m ${found})
        string(REPLACE "\"" "" n "${m}")
        string(LENGTH "${n}" len)
        # Names are written as names: a capital after the first letter or a digit
        # ("forestPreview", "MainMenu", "tree0") or a capitalised word ("Player"). Words in
        # capitals are texts on screen, and plain lower-case words ("lock") are words.
        if(len GREATER 3 AND n MATCHES "[a-z]" AND (n MATCHES "^.+[A-Z0-9]" OR n MATCHES "^[A-Z][a-z]+$"))
          list(APPEND names ${n})
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(REMOVE_ITEM names ${engine_names})

# 2. Every engine source against them.
file(GLOB_RECURSE engine_files ${SOURCE_DIR}/src/platform/*.hpp ${SOURCE_DIR}/src/platform/*.cpp)
set(faults)
foreach(f ${engine_files})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
  file(STRINGS ${f} lines)
  set(no 0)
  foreach(line IN LISTS lines)
    math(EXPR no "${no} + 1")
    foreach(folder ${game_folders})
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]+[\"<]${folder}/")
        list(APPEND faults "${rel}:${no}: includes the game folder ${folder}/")
      endif()
    endforeach()
    # Only string literals of code count: a comment may speak of anything, and include
    # paths were looked at above.
    if(line MATCHES "^[ \t]*#[ \t]*include")
      continue()
    endif()
    string(REGEX REPLACE "//.*$" "" code "${line}")
    string(REGEX MATCHALL "\"[^\"]*\"" literals "${code}")
    foreach(lit ${literals})
      string(REGEX MATCHALL "[A-Za-z][A-Za-z0-9]+" wordsIn "${lit}")
      foreach(w ${wordsIn})
        list(FIND names "${w}" at)
        if(NOT at EQUAL -1)
          list(APPEND faults "${rel}:${no}: names the game's \"${w}\"")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " report "${faults}")
  message(FATAL_ERROR "the engine knows the game in ${count} places:\n  ${report}")
endif()
message(STATUS "src/platform/ knows no game")
