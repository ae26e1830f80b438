#pragma once

#include "app/Application.h"

#include <QTest>

// A test main that runs the test object under the program's own application
// object (Brazilian settings, Qt's texts in Portuguese), headless.
#define OFERTIS_GUI_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        Application app(argc, argv);                                                               \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
