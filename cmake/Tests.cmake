# The test programs. Natively they link Debian's GoogleTest; a cross build
# compiles GoogleTest from Debian's source package with its own compiler.
# GoogleTest itself is built without link-time optimisation (the settings
# stay inside the function).
function(vantoki_add_googletest)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE OFF)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO OFF)
  add_subdirectory(/usr/src/googletest/googletest
                   ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endfunction()

find_package(GTest QUIET)
if(NOT GTest_FOUND)
  vantoki_add_googletest()
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

set(VANTOKI_TEST_PROGRAMS)

# add_suite(NAME COUNT COMMAND...): an end-to-end suite (a Python module
# that runs its cases through testing/host_runner.py) as COUNT tests,
# NAME.1 to NAME.COUNT, each running every COUNT-th case (--shard K/N), so
# that a parallel ctest runs a long suite side by side. The tests' names
# are left in suite_tests_NAME.
function(add_suite name count)
  set(names)
  foreach(shard RANGE 1 ${count})
    add_test(NAME ${name}.${shard} COMMAND ${ARGN} --shard ${shard}/${count})
    list(APPEND names ${name}.${shard})
  endforeach()
  set(suite_tests_${name} ${names} PARENT_SCOPE)
endfunction()

# vantoki_test_program(NAME): where the objects are fat (see
# -ffat-lto-objects in CMakeLists.txt), the test program NAME links their
# machine code: without -fno-lto, GCC's linker would optimise their other
# form again. Elsewhere it links as the plug-in and the host do.
function(vantoki_test_program name)
  if(VANTOKI_FAT_OBJECTS)
    set_target_properties(${name} PROPERTIES
      INTERPROCEDURAL_OPTIMIZATION OFF
      INTERPROCEDURAL_OPTIMIZATION_RELEASE OFF
      INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO OFF)
    target_link_options(${name} PRIVATE -fno-lto)
  endif()
endfunction()

# vantoki_test(NAME SOURCES...): one test program, run as one test.
function(vantoki_test name)
  add_executable(${name} ${ARGN})
  vantoki_test_program(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE vantoki_core vantoki_host_protocol
                        vantoki_this_process GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set(VANTOKI_TEST_PROGRAMS ${VANTOKI_TEST_PROGRAMS} ${name} PARENT_SCOPE)
endfunction()

vantoki_test(text_test
  text/byte_buffer_test.cpp
  text/text_string_test.cpp
  text/line_reader_test.cpp
  text/settings_file_test.cpp)
vantoki_test(stream_test
  stream/file_stream_test.cpp
  stream/stream_filter_test.cpp
  stream/buffered_filter_test.cpp)
vantoki_test(headline_test
  headline/block_search_test.cpp
  headline/find_marker_test.cpp
  headline/extract_headline_test.cpp)
vantoki_test(plugin_test
  plugin/exports_test.cpp
  plugin/headline_request_test.cpp
  plugin/settings_step_test.cpp
  plugin/bad_input_test.cpp)

vantoki_test(host_support_test
  host/system/text_conversion_test.cpp
  testing/this_process_test.cpp
  host/base64_test.cpp
  host/display_text_test.cpp
  host/utc_time_test.cpp
  host/utf8_test.cpp
  host/web/download_test.cpp
  host/web/download_pool_test.cpp
  host/web/retry_after_test.cpp
  host/web/page_fetch_test.cpp
  host/page/encoding_guess_test.cpp
  host/page/page_encoding_test.cpp
  host/cli/options_test.cpp
  host/cli/pages_file_test.cpp
  host/cli/usage_test.cpp
  host/web/validators_test.cpp)
target_link_libraries(host_support_test PRIVATE vantoki_host_cli)
if(NOT WIN32)
  target_sources(host_support_test PRIVATE host/cli/locations_posix_test.cpp)
endif()

# The host's system services: a body's content codings, and for following
# pages locks, atomic replacement, what stands at a path, the private files
# of pages, the clock, SHA-1 and links; with the failures and files that
# only POSIX lets a test make (a read-only folder, a full disk, FIFOs, a
# bind mount) and Windows' device names.
vantoki_test(host_system_test
  host/system/atomic_file_test.cpp
  host/system/charset_conversion_test.cpp
  host/system/content_coding_test.cpp
  host/system/file_lock_test.cpp
  host/system/file_paths_test.cpp
  host/system/private_file_test.cpp
  host/system/sha1_test.cpp
  host/system/url_resolve_test.cpp
  host/system/utc_clock_test.cpp)
if(WIN32)
  target_sources(host_system_test PRIVATE
    host/system/file_paths_windows_test.cpp)
else()
  target_sources(host_system_test PRIVATE
    host/system/atomic_file_posix_test.cpp
    host/system/file_paths_posix_test.cpp)
endif()

# What the host makes of pages for a feed, and what it keeps across runs.
vantoki_test(host_feed_test
  host/follow/atom_feed_test.cpp
  host/follow/followed_page_test.cpp
  host/follow/page_memory_test.cpp
  host/page/html_text_test.cpp
  host/page/landmark_copy_test.cpp
  host/page/page_scan_test.cpp
  host/follow/state_file_bound_test.cpp
  host/follow/state_file_test.cpp
  host/follow/state_journal_test.cpp
  host/follow/state_json_test.cpp
  host/follow/state_reader_test.cpp)
target_link_libraries(host_feed_test PRIVATE vantoki_host_cli)
if(NOT WIN32)
  target_sources(host_feed_test PRIVATE host/follow/state_file_posix_test.cpp)
endif()

# The rounds' choices of lines and outcomes, the rounds over fake pages
# and a fake plug-in, and what the output prints.
vantoki_test(host_run_test
  host/run/round_choices_test.cpp
  host/run/rounds_test.cpp
  host/run/output_test.cpp)
target_link_libraries(host_run_test PRIVATE vantoki_host_cli)

# A 100 MB page; too slow for memcheck, so it leaves the list that the
# memcheck run goes through.
vantoki_test(large_page_test plugin/large_page_test.cpp)
list(REMOVE_ITEM VANTOKI_TEST_PROGRAMS large_page_test)

# Failing allocations are injected by replacing malloc, which glibc allows
# (and a sanitizer's own allocator does not).
if(NOT WIN32 AND NOT VANTOKI_FUZZ)
  vantoki_test(out_of_memory_test testing/out_of_memory_test.cpp)
  target_link_libraries(out_of_memory_test PRIVATE vantoki_malloc_hooks)
endif()

# Under Wine the test programs run with a Japanese ANSI code page (932),
# as the plug-in does on a Japanese system (see scripts/wine-run.sh).
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set_tests_properties(${VANTOKI_TEST_PROGRAMS} large_page_test PROPERTIES
    ENVIRONMENT "VANTOKI_WINE_LOCALE=ja")
endif()

# Every test program, one per line, for scripts/test-win32-emulated.sh,
# which runs them under emulation.
string(REPLACE ";" "\n" program_lines
       "${VANTOKI_TEST_PROGRAMS};large_page_test")
file(WRITE ${CMAKE_BINARY_DIR}/test-programs.txt "${program_lines}\n")

# A plug-in that logs each call a host makes and passes it on to the real
# one, for the tests that count them.
add_library(vantoki_logging SHARED testing/logging_plugin.cpp)
target_link_libraries(vantoki_logging PRIVATE vantoki_host_protocol)
set_target_properties(vantoki_logging PROPERTIES PREFIX "")
if(WIN32)
  target_sources(vantoki_logging PRIVATE testing/logging_plugin.def)
else()
  set_target_properties(vantoki_logging PROPERTIES SUFFIX ".so")
  target_link_options(vantoki_logging PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/plugin/exports.map)
endif()

# The host with pages over HTTP(S), against a server of the test's own on
# 127.0.0.1 (Debian's Python). The peak memory of a 50 MB page is bounded in
# the plain native build: 40 MB, below a page held whole, with room for a
# busy machine; the sanitizers and Wine have their own.
set(http_test_arguments
  --host $<TARGET_FILE:vantoki-host> --plugin $<TARGET_FILE:vantoki>
  --logging-plugin $<TARGET_FILE:vantoki_logging>
  --source ${CMAKE_SOURCE_DIR} --version ${PROJECT_VERSION})
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(APPEND http_test_arguments --emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
elseif(NOT VANTOKI_FUZZ)
  list(APPEND http_test_arguments --memory-bound 40)
endif()
add_suite(host_http 3
  /usr/bin/python3 ${CMAKE_SOURCE_DIR}/host/cli/http_test.py
  ${http_test_arguments})

# The host's Atom feeds, read by Debian's feedparser: a small program
# prints feeds of fixtures that the test writes.
add_executable(atom_feed_print testing/atom_feed_print.cpp)
vantoki_test_program(atom_feed_print)
target_link_libraries(atom_feed_print PRIVATE vantoki_host_cli)
set(atom_test_arguments --printer $<TARGET_FILE:atom_feed_print>)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(APPEND atom_test_arguments --emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
add_test(NAME atom_feed_reader
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/host/follow/atom_feed_test.py
          ${atom_test_arguments})

# The export table of the product.
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(dll_format pei-i386)
  else()
    set(dll_format pei-x86-64)
  endif()
  add_test(NAME dll_exports
    COMMAND sh ${CMAKE_SOURCE_DIR}/plugin/dll_exports_test.sh
            ${CMAKE_OBJDUMP} $<TARGET_FILE:vantoki> ${dll_format})
else()
  add_test(NAME so_exports
    COMMAND sh ${CMAKE_SOURCE_DIR}/plugin/so_exports_test.sh
            $<TARGET_FILE:vantoki>)
endif()

# The command-line host end to end, on the sample page and on fixtures
# (Debian's Python runs the cases).
set(host_test_arguments
  --host $<TARGET_FILE:vantoki-host> --source ${CMAKE_SOURCE_DIR}
  --version ${PROJECT_VERSION})
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(APPEND host_test_arguments --emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
# The tree's own system settings folder (CMakeLists.txt): Windows has none.
if(NOT WIN32)
  list(APPEND host_test_arguments
       --system-folder ${VANTOKI_SYSTEM_SETTINGS_FOLDER})
endif()
add_suite(host 2
  /usr/bin/python3 ${CMAKE_SOURCE_DIR}/host/cli/host_test.py
  ${host_test_arguments})

# scripts/show-sample.sh builds with a bounded number of jobs.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME show_sample
    COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/show-sample-test.sh
            ${CMAKE_SOURCE_DIR})
endif()

# cmake --install into an empty folder, then the installed host on the
# installed sample page, and the manual page.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME install_tree
    COMMAND sh ${CMAKE_SOURCE_DIR}/host/cli/install_test.sh ${CMAKE_BINARY_DIR}
            ${CMAKE_SOURCE_DIR})
endif()

# The runs of each host target's short run, where it is not the default.
set(VANTOKI_FUZZ_RUNS_url 60000)
set(VANTOKI_FUZZ_RUNS_header 80000)
set(VANTOKI_FUZZ_RUNS_download 120000)
set(VANTOKI_FUZZ_RUNS_pages 20000)
set(VANTOKI_FUZZ_RUNS_text 60000)
set(VANTOKI_FUZZ_RUNS_scan 25000)
set(VANTOKI_FUZZ_RUNS_writers 10000)
set(VANTOKI_FUZZ_RUNS_state 18000)
# The conversion target asks the plug-in for every input: fewer runs.
set(VANTOKI_FUZZ_RUNS_charset 10000)

# A short, repeatable run of each fuzz target from its seeds. libFuzzer
# writes the inputs it finds into the first folder: a scratch folder in the
# build, emptied before each run, so the committed seeds stay as they are
# and every run starts alike. scripts/fuzz.sh runs the targets for longer.
if(VANTOKI_FUZZ)
  foreach(fuzzer ${VANTOKI_FUZZERS})
    string(REGEX REPLACE "_fuzz(er)?$" "" subject ${fuzzer})
    set(seeds ${CMAKE_SOURCE_DIR}/fuzz/seeds/${subject})
    if(subject STREQUAL "scan")
      # The page fuzzer's pages, read the same way (a count byte, a page).
      list(APPEND seeds ${CMAKE_SOURCE_DIR}/fuzz/seeds/page)
    endif()
    if(subject MATCHES "^(page|settings|scan)$")
      list(APPEND seeds ${CMAKE_SOURCE_DIR}/examples)
    endif()
    # A fixed count of runs, so that each run of the test is alike.
    set(fuzz_runs 40000)
    if(subject STREQUAL "headline")
      set(fuzz_runs 10000)
    elseif(DEFINED VANTOKI_FUZZ_RUNS_${subject})
      set(fuzz_runs ${VANTOKI_FUZZ_RUNS_${subject}})
    endif()
    # The seed folders, one per line, for scripts/fuzz.sh as well.
    string(REPLACE ";" "\n" seed_lines "${seeds}")
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz-seeds/${fuzzer} "${seed_lines}\n")
    # A target's dictionary of byte strings, where it has one.
    set(dictionary)
    if(EXISTS ${CMAKE_SOURCE_DIR}/fuzz/${subject}.dict)
      set(dictionary -dict=${CMAKE_SOURCE_DIR}/fuzz/${subject}.dict)
    endif()
    set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${fuzzer})
    add_test(NAME ${fuzzer}_smoke
      COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && shift && exec \"$@\"" smoke
              ${corpus} $<TARGET_FILE:${fuzzer}> -seed=1 -runs=${fuzz_runs}
              -max_len=4096 ${dictionary} ${corpus} ${seeds}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endforeach()
endif()

if(VANTOKI_MEMCHECK)
  find_program(VALGRIND valgrind REQUIRED)
  # A report's frames name the function that was called and the file and
  # line of the code itself, inlined or not. Leaving out the names of the
  # inlined functions saves about a tenth of each start: the host suites
  # start the host under valgrind about 250 times, at about a second each.
  set(memcheck ${VALGRIND} --quiet --error-exitcode=99 --leak-check=full
      --errors-for-leak-kinds=definite,indirect --read-inline-info=no)
  # The out-of-memory test brings its own malloc: valgrind tracks the
  # C library's allocator beneath it instead of replacing it.
  list(APPEND memcheck --soname-synonyms=somalloc=nouserintercepts)
  # What valgrind reports that is no fault of ours: the dynamic loader's
  # word-wise compare, and the plug-in's load abandoned at an interrupt.
  list(APPEND memcheck
       --suppressions=${CMAKE_SOURCE_DIR}/testing/memcheck.supp)
  foreach(program ${VANTOKI_TEST_PROGRAMS})
    add_test(NAME memcheck.${program} COMMAND ${memcheck} $<TARGET_FILE:${program}>)
  endforeach()
  # The host's end-to-end cases, every run of the host under valgrind:
  # execute and load through the real exports of the shared library. The
  # checker is a shell script that runs the command it is given.
  string(REPLACE ";" "\" \"" memcheck_words "${memcheck}")
  file(WRITE ${CMAKE_BINARY_DIR}/memcheck-wrapper.sh
       "#!/bin/sh\nexec \"${memcheck_words}\" \"$@\"\n")
  add_suite(memcheck.host 4
    /usr/bin/python3 ${CMAKE_SOURCE_DIR}/host/cli/host_test.py
    ${host_test_arguments}
    --wrapper ${CMAKE_BINARY_DIR}/memcheck-wrapper.sh --wrapper-error 99)
  # Following pages over HTTP (state, feeds, downloads side by side on
  # threads of their own, newsboat reading the feed), every run of the
  # host under valgrind.
  add_suite(memcheck.host_http 3
    /usr/bin/python3 ${CMAKE_SOURCE_DIR}/host/cli/http_test.py
    ${http_test_arguments}
    --wrapper ${CMAKE_BINARY_DIR}/memcheck-wrapper.sh --wrapper-error 99
    Following)
  # The runs under valgrind take longest: a parallel ctest starts them
  # first (until its own record of the tests' times says otherwise), so
  # that the short tests fill the cores beside them.
  list(TRANSFORM VANTOKI_TEST_PROGRAMS PREPEND memcheck. OUTPUT_VARIABLE
       memcheck_tests)
  set_tests_properties(${memcheck_tests} PROPERTIES COST 100)
  set_tests_properties(${suite_tests_memcheck.host}
                       ${suite_tests_memcheck.host_http} PROPERTIES COST 1000)
endif()
