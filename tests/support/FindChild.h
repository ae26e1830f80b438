#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The child of parent named name, of type T; a missing one ends the test
// program, naming it.
template <typename T> T* FindChild(const QObject* parent, const QString& name)
{
    T* child = parent->findChild<T*>(name);
    if (!child)
        qFatal("component %s not found", qPrintable(name));
    return child;
}

template <typename T> T* FindChild(const QObject* parent, const char* name)
{
    return FindChild<T>(parent, QString::fromLatin1(name));
}
