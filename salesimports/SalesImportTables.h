#pragma once

#include <QString>

#include <vector>

namespace zelmo::salesimports
{

// A chosen statement file and what its pre-import found (the files table).
struct SalesImportFile {
    int idfile = 0;
    QString Filename{}; // full path
    int nbLines = 0;
    QString ErrorMessage{};
    double Montant = 0;
    QString ActiveZones{};
    int filenumber = -1; // position in the engine's file list
    // SHA-256 of the file's bytes (hex) as the pre-import read it; empty for
    // what is not a regular file. Kept with the import to recognise the same
    // statement when it comes again.
    QString sha256{};
    // The fingerprint of the records read from the file, whatever their
    // order or line ends (RecordsFingerprint); empty when it brought none.
    // Kept with the import to recognise the statement saved again.
    QString recordsHash{};
};

// A sheet read by the pre-import (the sheets table).
struct SalesImportTab {
    int idtab = 0;
    int idFile = -1;
    QString name;
    QString lasterror;
    QString activezones;
    double amount = 0;
    int filenumber = 0;
    int SubSheetIndex = 0;
};

// Texts longer than a column of the two tables are cut to it.
QString cutToWidth(const QString &text, int width);

} // namespace zelmo::salesimports
