#!/usr/bin/python3
"""Writes the sales statement of gen_sales.py (its CSV) as an ods sheet,
streaming, so that a million-row ods costs little memory to make (building
the document in memory, as odfpy does, takes many gigabytes at that size).
Cells get the types the xlsx has: dates, numbers (decimal comma read), texts.

    sales_csv_to_ods.py /tmp/sales-data/sales_1m.csv /tmp/sales-data/sales_1m.ods
"""
import csv
import sys
import zipfile
from xml.sax.saxutils import escape

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">
<office:body><office:spreadsheet><table:table table:name="Sales">
"""
TAIL = "</table:table></office:spreadsheet></office:body></office:document-content>\n"
DATES = {0}
NUMBERS = {7, 8, 11, 12}


def cell(i, v):
    if i in DATES and v:
        return f'<table:table-cell office:value-type="date" office:date-value="{v}"><text:p>{v}</text:p></table:table-cell>'
    if i in NUMBERS and v:
        n = v.replace(",", ".")
        return f'<table:table-cell office:value-type="float" office:value="{n}"><text:p>{v}</text:p></table:table-cell>'
    if not v:
        return "<table:table-cell/>"
    return f'<table:table-cell office:value-type="string"><text:p>{escape(v)}</text:p></table:table-cell>'


def main(source, target):
    with open(source, newline="", encoding="utf-8") as f, zipfile.ZipFile(target, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        entry = zipfile.ZipInfo("content.xml", (2024, 1, 1, 0, 0, 0))
        entry.compress_type = zipfile.ZIP_DEFLATED
        with z.open(entry, "w", force_zip64=True) as out:
            out.write(HEAD.encode())
            reader = csv.reader(f, delimiter=";")
            header = next(reader)
            out.write(("<table:table-row>" + "".join(cell(-1, h) for h in header) + "</table:table-row>\n").encode())
            for row in reader:
                out.write(("<table:table-row>" + "".join(cell(i, v) for i, v in enumerate(row))
                           + "</table:table-row>\n").encode())
            out.write(TAIL.encode())


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
