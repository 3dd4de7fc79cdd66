#pragma once

#include "appcore/core/Variant.h"

#include <QMetaObject>
#include <QWidget>

#include <functional>

namespace zelmo::ui
{

class MdiArea;

// Whether `config.listmultiinstances` lets a window class open more than
// once; NULL counts as false.
bool listMultiInstances(const Variant &configFlag);

// Unless `multipleInstances`, brings the first open window of `windowClass`
// (or of a class derived from it) to the front and returns it; otherwise,
// or when none is open, adds the window made by `create` to the area, shows
// it and returns it. The window's own errors reach the caller. Record cards
// are not opened this way.
QWidget *OpenSingleInstanceForm(MdiArea &area, const QMetaObject &windowClass, bool multipleInstances,
                                const std::function<QWidget *()> &create);

template <class Window> Window *OpenSingleInstanceForm(MdiArea &area, bool multipleInstances)
{
    return static_cast<Window *>(
        OpenSingleInstanceForm(area, Window::staticMetaObject, multipleInstances, [] { return new Window; }));
}

} // namespace zelmo::ui
