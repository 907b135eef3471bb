# cmake -DOUTPUT=<file.cpp> -DSOURCES=<a|b|...> -DNAMES=<name|...> -P test_batch.cmake
#
# Writes one translation unit holding several test programs (tests/CMakeLists.txt):
# every header the tests include comes first, then each test file inside a
# namespace of its own, its QTEST_MAIN giving a function instead of main(), and
# a main() that runs the test named by its first argument. Made at build time,
# so a test that includes one more header is batched with it.
string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" names "${NAMES}")
set(includes)
foreach(source ${sources})
    get_filename_component(dir ${source} DIRECTORY)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
        if(line MATCHES "\\.moc\"")
            continue()
        endif()
        # A header beside the test is named by its full path: the batch lives elsewhere.
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            set(beside ${dir}/${CMAKE_MATCH_1})
            if(EXISTS ${beside} AND NOT IS_DIRECTORY ${beside})
                set(line "#include \"${beside}\"")
            endif()
        endif()
        list(APPEND includes "${line}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES includes)
list(JOIN includes "\n" text)
string(APPEND text [[

#include <QtTest/qtest.h>
#include <cstdio>
#include <cstring>
#include <string>

// Qt's test main, as a function of the test's namespace.
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...) \
    int testMain(int argc, char* argv[]) { \
        TESTLIB_SELFCOVERAGE_START(#TestObject) \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        __VA_ARGS__ \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    }
]])
set(dispatch)
set(index 0)
foreach(source ${sources})
    list(GET names ${index} name)
    string(APPEND text "\nnamespace batch_${index} {\n#include \"${source}\"\n} // namespace batch_${index}\n")
    string(APPEND dispatch "    if (std::strcmp(test, \"${name}\") == 0)\n        return batch_${index}::testMain(argc, argv);\n")
    math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "
// The test named by the first argument, given the other arguments.
int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, \"usage: %s <test> [QtTest options]\\n\", argv[0]);
        return 2;
    }
    const char* test = argv[1];
    // The test sees the program path it had as a program of its own: the
    // application's name (and so its data folders) comes from it.
    std::string self = argv[0];
    self = self.substr(0, self.find_last_of('/') + 1) + test;
    argv[1] = self.data();
    --argc;
    ++argv;
${dispatch}    std::fprintf(stderr, \"no test named %s\\n\", test);
    return 2;
}
")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
