// libFuzzer entry point: an OpenDocument spreadsheet (zip, content.xml with repeats).
#include "FuzzWorkbook.h"

#include "importengine/readers/OdsWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return zelmo::fuzz::readWholeWorkbook<zelmo::readers::OdsWorkbook>(data, size, ".ods");
}
