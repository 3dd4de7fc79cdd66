// libFuzzer entry point: an xlsx workbook (zip, shared strings, styles, sheets).
#include "FuzzWorkbook.h"

#include "importengine/readers/XlsxWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return zelmo::fuzz::readWholeWorkbook<zelmo::readers::XlsxWorkbook>(data, size, ".xlsx");
}
