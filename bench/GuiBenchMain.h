#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>

// The main of a benchmark that needs an application object of type App: on
// Qt's offscreen platform unless another is asked for, the user's settings
// (recent files, last folder) and data (drafts, locks) in temporary folders.
template <typename App> int RunGuiBenchmarks(int argc, char** argv)
{
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    const QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
