#pragma once

#include <QString>

namespace zelmo::royaltystatements
{

// A header value as one RFC 2047 encoded-word ("=?UTF-8?B?...?=") when it
// holds a character below 32 or above 127; unchanged otherwise (empty stays
// empty).
QString EncodeMimeHeader(const QString &text);

// An attachment name safe for every mail reader: accented letters folded to
// plain ones, every other character below 32 or above 127 replaced by "_".
QString SanitizeAttachmentName(const QString &text);

// The text of a JSON value: surrounding double quotes removed (when the text
// has both), then \b \f \n \r \t \" \\ \/ and \uXXXX (surrogate pairs
// included) decoded, each escape read once from left to right.
QString UnescapeJsonString(const QString &text);

} // namespace zelmo::royaltystatements
