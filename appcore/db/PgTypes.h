/*
 * Gives names to PostgreSQL's fixed type numbers, so that code binding values can declare their
 * type without bare literals. The values must equal the server's own catalog entries; 0 is absent
 * because it means "let the server infer".
 */
#pragma once

// Type OIDs of the built-in server types the layer maps (pg_type.dat).
namespace zelmo::db::pgtype
{

constexpr unsigned int Bool = 16;
constexpr unsigned int Name = 19;
constexpr unsigned int Int8 = 20;
constexpr unsigned int Int2 = 21;
constexpr unsigned int Int4 = 23;
constexpr unsigned int Text = 25;
constexpr unsigned int Oid = 26;
constexpr unsigned int Float4 = 700;
constexpr unsigned int Float8 = 701;
constexpr unsigned int Int2Array = 1005;
constexpr unsigned int Int4Array = 1007;
constexpr unsigned int Int8Array = 1016;
constexpr unsigned int Bpchar = 1042;
constexpr unsigned int Varchar = 1043;
constexpr unsigned int Date = 1082;
constexpr unsigned int Timestamp = 1114;
constexpr unsigned int TimestampTz = 1184;
constexpr unsigned int Numeric = 1700;

} // namespace zelmo::db::pgtype
