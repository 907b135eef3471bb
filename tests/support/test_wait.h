#pragma once

#include <QTest>
#include <utility>

// How long a test waits for something to happen. A wait ends as soon as its
// condition holds, so its limit costs nothing when the test passes; the limit
// only says when to give up, and a machine busy with builds and other tests,
// running the sanitizer build, can take many times its quiet pace. One limit
// serves every wait, rather than each test's guess.
namespace testenv {

// 30 s, times TAVIK_TEST_WAIT_SCALE when set (a decimal number, e.g. 3 on a
// very slow machine).
int waitTimeout();

// Runs the event loop until `condition` holds; false when waitTimeout() passed first.
template <typename Condition> bool waitFor(Condition condition) {
    return QTest::qWaitFor(std::move(condition), waitTimeout());
}

} // namespace testenv

// QtTest's own checks that wait give up after 5 s: they wait waitTimeout() instead.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, (testenv::waitTimeout()))
#define QTRY_VERIFY2(expr, messageExpression)                                                                \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, (testenv::waitTimeout()))
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, (testenv::waitTimeout()))
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, (testenv::waitTimeout()))
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, (testenv::waitTimeout()))
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, (testenv::waitTimeout()))
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, (testenv::waitTimeout()))
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, (testenv::waitTimeout()))
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, (testenv::waitTimeout()))
