#pragma once

#include "app/Application.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// A test main that runs the test object under the program's own application
// object (Brazilian settings, Qt's texts in Portuguese), headless. The user's
// settings (QSettings: recent files, last folder) and data (drafts, locks,
// journals) go to temporary folders, never to the user's own.
#define OFERTIS_GUI_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QTemporaryDir userData;                                                                    \
        qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));                              \
        Application app(argc, argv);                                                               \
        QTemporaryDir userSettings;                                                                \
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings.path());    \
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, userSettings.path());       \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
