# The byte helpers of the scripts that write resource script fragments
# (png_icon.cmake, rle4_bitmaps.cmake): bytes are strings of hex digits,
# two a byte, in the order they are stored.
#   include(${CMAKE_CURRENT_LIST_DIR}/resource_bytes.cmake)

# The little-endian number of `count` bytes at byte `offset` of `hex`.
function(qm_le_number out hex offset count)
  set(digits "")
  foreach(k RANGE 1 ${count})
    math(EXPR at "(${offset} + ${count} - ${k}) * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    string(APPEND digits "${byte}")
  endforeach()
  math(EXPR value "0x${digits}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# `value` (0 or more) as `count` little-endian bytes, in hex: its low
# `count` bytes, the least significant first.
function(qm_le_bytes out value count)
  set(hex "")
  foreach(k RANGE 1 ${count})
    math(EXPR byte "${value} % 256" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR value "${value} / 256")
    string(SUBSTRING "${byte}" 2 -1 byte)
    string(LENGTH "${byte}" length)
    if(length EQUAL 1)
      set(byte "0${byte}")
    endif()
    string(APPEND hex "${byte}")
  endforeach()
  set(${out} ${hex} PARENT_SCOPE)
endfunction()

# A resource of `type` and `id` with the bytes `hex`, as strings of hex
# escapes, 32 bytes a line (a resource script's raw data: the strings are
# not ended by a zero).
function(qm_raw_resource out id type hex)
  set(script "${id} ${type}\nBEGIN\n")
  string(LENGTH "${hex}" digits)
  set(at 0)
  while(at LESS digits)
    string(SUBSTRING "${hex}" ${at} 64 piece)
    string(REGEX REPLACE "(..)" "\\\\x\\1" piece "${piece}")
    string(APPEND script "  \"${piece}\"\n")
    math(EXPR at "${at} + 64")
  endwhile()
  string(APPEND script "END\n")
  set(${out} "${script}" PARENT_SCOPE)
endfunction()
