#pragma once

#include <QJsonObject>
#include <QString>

namespace zelmo::test
{

// A workbook as python3-openpyxl reads it: {"sheets": [{"name", "freeze",
// "widths": {"A": w}, "cells": {"A1": {"v", "cached", "t", "fmt", "bold"}}}]}.
// "v" is the stored value (a formula's text for a formula), "cached" the
// value a formula carries, "t" openpyxl's data type, "fmt" the number format.
// An empty object, and a test failure, when the file cannot be read.
QJsonObject readWorkbookBack(const QString &file);

} // namespace zelmo::test
