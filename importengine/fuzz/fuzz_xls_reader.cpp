// libFuzzer entry point: a BIFF8 workbook (.xls): compound file, records, shared strings.
#include "FuzzWorkbook.h"

#include "importengine/readers/XlsWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return zelmo::fuzz::readWholeWorkbook<zelmo::readers::XlsWorkbook>(data, size, ".xls");
}
