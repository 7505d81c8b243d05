# The layers of the system, from the bottom up. This list is the one statement of the layer rule:
# the build adds the folders in this order, gives each library only its own layer and the layers
# below as include roots, and the layering check (cmake/CheckLayers.cmake) fails on an include
# that runs upwards. Arrows run one way: installer -> database -> config -> foundation -> platform,
# and inside a subsystem in the order given here. installer/base holds what the installer's steps,
# pages and main window all stand on: the install parameters, the export kinds and the page protocol.
set(ORL_LAYER_DIRS
  platform
  foundation/base foundation/system foundation/translation foundation/ui
  config/model config/store config/forms
  database/core database/drivers database/exchange
  installer/base installer/steps installer/pages installer/main)

# Sideways reaches a layer may make to a layer above it in the list, as "<from>=<to>" pairs. Keep
# it short: every entry is a place where the order above does not say the whole truth.
set(ORL_LAYER_SIDEWAYS)

# System headers that only platform/ may include: everything above it speaks the system's own terms
# (registry keys, share modes, special folders), never the operating system's. Tests, benchmarks
# and fuzz targets may use them to drive real processes.
set(ORL_PLATFORM_ONLY_HEADERS
  unistd.h fcntl.h execinfo.h dirent.h pwd.h grp.h signal.h poll.h dlfcn.h spawn.h termios.h
  syslog.h utime.h "sys/.*" "linux/.*")

# orl_layer_index(<path> <out>): the index in ORL_LAYER_DIRS of the deepest layer folder that holds
# <path> (relative to the repository), or -1.
function(orl_layer_index path out)
  set(best -1)
  set(best_length 0)
  set(index 0)
  foreach(dir IN LISTS ORL_LAYER_DIRS)
    string(LENGTH "${dir}" length)
    if((path STREQUAL dir OR path MATCHES "^${dir}/") AND length GREATER best_length)
      set(best ${index})
      set(best_length ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()
