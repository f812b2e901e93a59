# pinbloom_add_test(name SOURCES a.cpp ... LIBS lib ...)
# Every test runs headless and with its own data and asset directories, so no
# test ever reads or writes a real user's files.
function(pinbloom_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test pinbloom_warnings ${T_LIBS})
    target_compile_definitions(${name} PRIVATE
        PINBLOOM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        PINBLOOM_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
    add_test(NAME ${name} COMMAND ${name})
    set(home ${CMAKE_BINARY_DIR}/test-home/${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;PINBLOOM_ASSET_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
