#pragma once

// The enumerations of the import engine. The order of the values is their
// ordinal value: definitions and hosts store some of them as numbers.
namespace zelmo::importengine
{

enum impFieldType { iftString, iftInteger, iftFloat, iftBoolean, iftDate, iftNull };

enum impFileType { ftExcel, ftCSV, ftFix };

// Readers: our own workbook readers stand in for the two workbook engines a
// definition can name; the text readers are whole file, memory map and stream.
enum impEngine { eeXlsRW, eeCx, eeFileRead, eeMemoryMap, eeAuto, eeStreamReader };

enum impNewrecConditionType {
    nrctRegex,
    nrctAlways,
    nrctChange,
    nrctNever,
    nrctEmpty,
    nrctEveryNthLine,
    nrctNotEmpty
};

enum impNewrecOperator { nroAnd, nroOr };

enum impHelpersWhen {
    hwNone,
    hwAfterHeaderRead,
    hwAfterRead,
    hwBeforePost,
    hwUserDefined,
    hwBeforeCheckActive
};

enum impHelpersType {
    htRegex,
    htLower,
    htUpper,
    htTrim,
    htRound2,
    htRound8,
    htEval,
    htRegexEval,
    htRegexElse,
    htUserDefined,
    htLookup,
    htSplit,
    htLeftPad,
    htRightPad,
    htConcat,
    htCode,
    htLog,
    htTableLookup
};

enum impCheckType { ctNone, ctRegex, ctChange };

enum impFailAction { faNull, faEmpty, faIgnoreRec, faIgnoreZone, faIgnoreTab, faFatalError, faAbortFile };

enum impProgressEventType {
    petStatusupdate,
    petNewfile,
    petNewtab,
    petNewline,
    petHeadersFound,
    petNetworkTransfer,
    petEndFile,
    petEndTab
};

enum impProcessResultStatus {
    prsOk,
    prsUserAbort,
    prsHeadersNotFound,
    prsFatalError,
    prsNothingImported,
    prsFileLoadError
};

enum impKeyType { ktNone, ktPrimary, ktUnique, ktFallback };

enum impZoneType { ztNone, ztData, ztSheetSwitch, ztTable };

enum impResetEvent { ireNewFile, ireNewTab };

enum impSectionType { istHeaders, istBody, istHeadersOrBody };

enum impTransformerActions { itaNone, itaSkipLine };

} // namespace zelmo::importengine
