# Reads the product description QM_PRODUCT (Key=Value lines, # comments) and
# writes ${QM_GENERATED_DIR}/qm_product.h, the macros that the settings
# record, the fixed product file names and the resource scripts take. Stops
# the configuration, naming the file and line, on a line that is not
# Key=Value, an unknown or repeated key, a missing key, a file name the
# installer could not use, or a value over its length limit.

cmake_policy(VERSION 3.25)   # IN_LIST, also when run alone (cmake -P)

# The keys by kind. Names: plain file names of at most 49 characters (the
# catalogue's limit). Texts: \n, \xNN and \\ are escapes. Files: paths
# relative to the description, which must exist.
set(qm_name_keys MainExeName FirstVolumeName ArchiveName ShellProgramName
    RegistryScriptName RegistryScriptCopyName DriverName TaskManagerName
    TaskManagerBackupName WindowsHelperName)
set(qm_text_keys TitleText FooterText MsgConfirmExit MsgTerminated MsgWrongDisk MsgInstalled)
set(qm_plain_keys ProductName Publisher Version MakerRegistryKey DestinationSubkey
    MakerFolder ManifestName ShortcutName DefaultDestination)
set(qm_colour_keys GradientTopColor GradientBottomColor TitleColor)
set(qm_file_keys LogoBitmap LogoBitmap150 LogoBitmap200 LicenseText Icon)
set(qm_all_keys ${qm_name_keys} ${qm_text_keys} ${qm_plain_keys} ${qm_colour_keys} ${qm_file_keys} DiskCount)

function(qm_product_fail line message)
  message(FATAL_ERROR "${QM_PRODUCT}:${line}: ${message}")
endfunction()

# A C string literal of `value`; with `escapes`, the description's text
# escapes become CR LF, octal bytes and a backslash.
function(qm_c_literal out value escapes)
  string(REPLACE "\\" "\\\\" v "${value}")
  string(REPLACE "\"" "\\\"" v "${v}")
  if(escapes)
    # \\ kept aside as a line end, which a value (one line) cannot hold.
    string(REPLACE "\\\\\\\\" "\n" v "${v}")
    string(REPLACE "\\\\n" "\\r\\n" v "${v}")
    string(REGEX MATCHALL "\\\\\\\\x[0-9A-Fa-f][0-9A-Fa-f]" hexes "${v}")
    foreach(h IN LISTS hexes)
      string(SUBSTRING "${h}" 3 2 digits)
      math(EXPR byte "0x${digits}")
      math(EXPR o1 "${byte} / 64")
      math(EXPR o2 "(${byte} / 8) % 8")
      math(EXPR o3 "${byte} % 8")
      string(REPLACE "${h}" "\\${o1}${o2}${o3}" v "${v}")
    endforeach()
    string(REPLACE "\n" "\\\\" v "${v}")
  endif()
  set(${out} "\"${v}\"" PARENT_SCOPE)
endfunction()

# The length of a text once its escapes are taken.
function(qm_text_length out value)
  string(REPLACE "\\\\" "_" v "${value}")
  string(REPLACE "\\n" "__" v "${v}")
  string(REGEX REPLACE "\\\\x[0-9A-Fa-f][0-9A-Fa-f]" "_" v "${v}")
  string(LENGTH "${v}" n)
  set(${out} ${n} PARENT_SCOPE)
endfunction()

get_filename_component(qm_product_dir "${QM_PRODUCT}" DIRECTORY)
file(READ "${QM_PRODUCT}" qm_raw)
string(REPLACE "\r\n" "\n" qm_raw "${qm_raw}")
# Line by line, the text taken as it is (as a list, a backslash that ends
# a line would join the next line to it).
string(APPEND qm_raw "\n")
set(qm_line 0)
while(NOT qm_raw STREQUAL "")
  math(EXPR qm_line "${qm_line} + 1")
  string(FIND "${qm_raw}" "\n" end)
  string(SUBSTRING "${qm_raw}" 0 ${end} raw)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${qm_raw}" ${end} -1 qm_raw)
  string(STRIP "${raw}" stripped)
  if(stripped STREQUAL "" OR stripped MATCHES "^#")
    continue()
  endif()
  string(FIND "${raw}" "=" eq)
  if(eq LESS 1)
    qm_product_fail(${qm_line} "not a Key=Value line")
  endif()
  string(SUBSTRING "${raw}" 0 ${eq} key)
  string(STRIP "${key}" key)
  math(EXPR after "${eq} + 1")
  string(SUBSTRING "${raw}" ${after} -1 value)
  if(NOT key IN_LIST qm_all_keys)
    qm_product_fail(${qm_line} "unknown key ${key}")
  endif()
  if(DEFINED qm_value_${key})
    qm_product_fail(${qm_line} "${key} given a second time")
  endif()
  set(qm_value_${key} "${value}")
  set(qm_line_${key} ${qm_line})
endwhile()
foreach(key IN LISTS qm_all_keys)
  if(NOT DEFINED qm_value_${key})
    message(FATAL_ERROR "${QM_PRODUCT}: the key ${key} is missing")
  endif()
endforeach()

# The checks of each kind. A file name is checked as the catalogue checks
# its names (CatalogNameFault in format/catalog_format.cpp, which a test
# holds this copy to): control characters; the superscript digits one, two
# and three of the Windows Latin code page after COM and LPT.
set(qm_controls "")
foreach(code RANGE 1 31)
  string(ASCII ${code} ch)
  string(APPEND qm_controls "${ch}")
endforeach()
string(ASCII 185 178 179 qm_superscripts)
foreach(key IN LISTS qm_name_keys)
  set(v "${qm_value_${key}}")
  string(LENGTH "${v}" n)
  if(n EQUAL 0)
    qm_product_fail(${qm_line_${key}} "${key}: the file name is empty")
  elseif(n GREATER 49)
    qm_product_fail(${qm_line_${key}} "${key}: the file name is longer than 49 characters")
  elseif(v MATCHES "[${qm_controls}]")
    qm_product_fail(${qm_line_${key}} "${key}: the file name contains a control character")
  elseif(v MATCHES "[\\\\/:=<>\"|?*]")
    qm_product_fail(${qm_line_${key}} "${key}: the file name contains one of \\ / : = < > \" | ? *")
  elseif(v MATCHES "[. ]$")
    qm_product_fail(${qm_line_${key}} "${key}: the file name ends in a dot or a space")
  endif()
  string(TOUPPER "${v}" upper)
  # The system takes the name before the first dot, trailing blanks dropped.
  string(REGEX REPLACE "\\..*$" "" stem "${upper}")
  string(REGEX REPLACE " +$" "" stem "${stem}")
  if(stem MATCHES "^(CON|PRN|AUX|NUL|(COM|LPT)[0-9${qm_superscripts}]|CONIN\\$|CONOUT\\$)$")
    qm_product_fail(${qm_line_${key}} "${key}: ${stem} is a reserved device name")
  endif()
endforeach()
foreach(key IN LISTS qm_text_keys qm_plain_keys)
  qm_text_length(n "${qm_value_${key}}")
  set(limit 255)
  if(key STREQUAL "DefaultDestination")
    set(limit 254)   # what the destination entry takes
  elseif(key STREQUAL "ShortcutName")
    set(limit 250)   # the shortcut's file name, with ".LNK", in 254 units
  endif()
  if(n EQUAL 0)
    qm_product_fail(${qm_line_${key}} "${key} is empty")
  elseif(n GREATER limit)
    qm_product_fail(${qm_line_${key}} "${key} is longer than ${limit} characters")
  endif()
endforeach()
foreach(key IN LISTS qm_colour_keys)
  if(NOT qm_value_${key} MATCHES "^0x00[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$")
    qm_product_fail(${qm_line_${key}} "${key}: not a colour 0x00BBGGRR")
  endif()
endforeach()
if(NOT qm_value_DiskCount MATCHES "^[1-6]$")
  qm_product_fail(${qm_line_DiskCount} "DiskCount: not a number of disks from 1 to 6")
endif()
if(NOT qm_value_Version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  qm_product_fail(${qm_line_Version} "Version: not four numbers a.b.c.d")
endif()
if(NOT qm_value_ManifestName MATCHES "^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*$")
  qm_product_fail(${qm_line_ManifestName} "ManifestName: not words of letters, digits, _ and - parted by dots")
endif()
foreach(key IN LISTS qm_file_keys)
  set(path "${qm_product_dir}/${qm_value_${key}}")
  if(NOT EXISTS "${path}")
    qm_product_fail(${qm_line_${key}} "${key}: ${path} does not exist")
  endif()
  get_filename_component(qm_file_${key} "${path}" ABSOLUTE)
endforeach()

# The macros.
set(out "// Generated by the build from ${QM_PRODUCT}; edit that file instead.\n")
string(APPEND out "// Plain macros, since the resource compiler reads this file too.\n#pragma once\n\n")
foreach(key IN LISTS qm_name_keys qm_plain_keys qm_text_keys)
  set(escapes OFF)
  if(key IN_LIST qm_text_keys)
    set(escapes ON)
  endif()
  qm_c_literal(lit "${qm_value_${key}}" ${escapes})
  string(APPEND out "#define QM_${key} ${lit}\n")
endforeach()
foreach(key IN LISTS qm_colour_keys)
  string(APPEND out "#define QM_${key} ${qm_value_${key}}\n")
endforeach()
string(APPEND out "#define QM_DiskCount ${qm_value_DiskCount}\n")
string(REPLACE "." ", " numbers "${qm_value_Version}")
string(APPEND out "#define QM_VersionNumbers ${numbers}\n")
# The shell program's name as the 95 family's entry spells it: its
# extension in capitals.
string(REGEX MATCH "\\.[^.]*$" ext "${qm_value_ShellProgramName}")
string(REGEX REPLACE "\\.[^.]*$" "" stem "${qm_value_ShellProgramName}")
string(TOUPPER "${ext}" ext)
string(APPEND out "#define QM_ShellProgramIniName \"${stem}${ext}\"\n")
# The folders the installer proposes under the system's own Program Files
# folder: when DefaultDestination lies under "<drive>:\Program Files\" (in any
# case), every folder below it (a maker's "Maker\Product" keeps both);
# otherwise its last folder alone.
string(REGEX REPLACE "\\\\+" "\\\\" folder "${qm_value_DefaultDestination}")
string(REGEX REPLACE "\\\\$" "" folder "${folder}")
string(TOUPPER "${folder}" upper)
if(upper MATCHES "^[A-Z]:\\\\PROGRAM FILES\\\\")
  string(LENGTH "${CMAKE_MATCH_0}" start)
  string(SUBSTRING "${folder}" ${start} -1 folder)
else()
  string(REGEX REPLACE "^.*[\\\\:]" "" folder "${folder}")
endif()
if(folder STREQUAL "")
  qm_product_fail(${qm_line_DefaultDestination} "DefaultDestination names no folder of its own")
endif()
if(folder MATCHES "(^|\\\\)(\\.+)(\\\\|$)")
  qm_product_fail(${qm_line_DefaultDestination} "DefaultDestination: the folder ${CMAKE_MATCH_2} names no folder of its own")
endif()
qm_c_literal(lit "${folder}" OFF)
string(APPEND out "#define QM_DefaultDestinationFolder ${lit}\n")
# The manifests the resource scripts take, made from resources/*.manifest.in.
string(APPEND out "#define QM_SetupManifestFile \"${QM_GENERATED_DIR}/setup.manifest\"\n")
string(APPEND out "#define QM_UninstallManifestFile \"${QM_GENERATED_DIR}/uninstall.manifest\"\n")
foreach(key IN LISTS qm_file_keys)
  string(APPEND out "#define QM_${key}File \"${qm_file_${key}}\"\n")
endforeach()

# The product record the two programs carry (format/product_record.h):
# the names the tools learn from them.
# These keys, in this order, are ProductRecordKeys in format/product_record.h
# too; the test ProductRecordTest.TheBuildsRecordIsTheDescriptionsNames
# holds the two alike.
set(record "QMNAMES 1\n")
foreach(key ProductName MainExeName FirstVolumeName ArchiveName ShellProgramName RegistryScriptName
            DriverName TaskManagerName WindowsHelperName)
  string(APPEND record "${key}=${qm_value_${key}}\n")
endforeach()
file(WRITE "${QM_GENERATED_DIR}/product_record.txt.tmp" "${record}")
file(COPY_FILE "${QM_GENERATED_DIR}/product_record.txt.tmp" "${QM_GENERATED_DIR}/product_record.txt" ONLY_IF_DIFFERENT)
file(REMOVE "${QM_GENERATED_DIR}/product_record.txt.tmp")
string(APPEND out "#define QM_ProductRecordFile \"${QM_GENERATED_DIR}/product_record.txt\"\n")

file(WRITE "${QM_GENERATED_DIR}/qm_product.h.tmp" "${out}")
file(COPY_FILE "${QM_GENERATED_DIR}/qm_product.h.tmp" "${QM_GENERATED_DIR}/qm_product.h" ONLY_IF_DIFFERENT)
file(REMOVE "${QM_GENERATED_DIR}/qm_product.h.tmp")
if(NOT CMAKE_SCRIPT_MODE_FILE)   # also run alone (cmake -P) by the tests
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QM_PRODUCT}")
endif()
