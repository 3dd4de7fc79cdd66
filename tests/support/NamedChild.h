#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace zelmo::test
{

// A window's widget found by its object name: windows keep their parts
// private, tests reach them the way a user's settings and translations do.
template <class T> T *namedChild(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no " << name << " in " << window.objectName().toStdString();
    return found;
}

template <class T> T *namedChild(const QObject *window, const char *name)
{
    return namedChild<T>(*window, name);
}

template <class T, class W> T *namedChild(const std::unique_ptr<W> &window, const char *name)
{
    return namedChild<T>(*window, name);
}

} // namespace zelmo::test
