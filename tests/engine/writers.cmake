# Tests of the vCard, event, recurrence and to-do writers and their text helpers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ICAL REQUIRED IMPORTED_TARGET libical)

add_executable(engine_writer_tests
    ${CMAKE_CURRENT_LIST_DIR}/writertest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/proptext_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recurrence_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/icalcheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cardreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convertedtexts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vcard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vevent_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vtodo_test.cpp
)
target_link_libraries(engine_writer_tests PRIVATE tarnwick_engine tnef_fixture PkgConfig::ICAL GTest::gtest_main
    tarnwick_warnings)
gtest_discover_tests(engine_writer_tests)

# The converted files of the real samples against the facts of their manifest.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME converted_facts_test COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/converted_facts_test.py)
set_tests_properties(converted_facts_test PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT
    "TARNWICK_EXTRACT=$<TARGET_FILE:tarnwick-extract>;TARNWICK_CONFIGURED_CORPUS_DIR=${TARNWICK_CORPUS_DIR};PYTHONPATH=${PROJECT_SOURCE_DIR}/tests")

# Writes the fuzzer's seed streams for these writers (fuzz/engine/seeds/): make-writer-seeds FOLDER.
add_executable(make-writer-seeds ${CMAKE_CURRENT_LIST_DIR}/make_writer_seeds.cpp)
target_link_libraries(make-writer-seeds PRIVATE tnef_fixture tarnwick_warnings)
