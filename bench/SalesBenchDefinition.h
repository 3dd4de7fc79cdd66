#pragma once

// The realistic definition both import benchmarks run: the digital
// distributor's 12 columns found by their headers, three helpers and one
// check. A benchmark may put extra elements (scripts) inside the zone,
// between the head and the tail.
namespace salesbench
{

inline const char *definitionHead = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<importdefinition>
  <filter name="Digital distributor (bench)" type="csv" engine="stream.utf8" delim="$59" strsep="&quot;" maxheader="5"/>
  <zones>
    <zone name="Sales" level="sales" col="A" ghregex="^Reporting Date$">
      <field name="saledate" col="auto" ghregex="^Reporting Date$"/>
      <field name="str1" col="auto" ghregex="^Sale Month$"/>
      <field name="source" col="auto" ghregex="^Store$"/>
      <field name="artists" col="auto" ghregex="^Artist$"/>
      <field name="title" col="auto" ghregex="^Title$"><helper type="trim" when="afterread"/></field>
      <field name="isrc" col="auto" ghregex="^ISRC$" optional="1"/>
      <field name="upc" col="auto" ghregex="^UPC$"><helper type="lpad" when="afterread" fill="0" length="13"/></field>
      <field name="units" col="auto" ghregex="^Quantity$" checktype="regex" checkregex="^-?\d+$" onfail="null"/>
      <field name="str2" col="auto" ghregex="^Song/Album$"/>
      <field name="country" col="auto" ghregex="^Country of Sale$"><helper type="uppercase" when="afterread"/></field>
      <field name="drm" col="auto" ghregex="^Songwriter Royalties Withheld$"/>
      <field name="amount" col="auto" ghregex="^Earnings"/>
      <newrec><condition type="always"/></newrec>
)xml";

inline const char *definitionTail = R"xml(    </zone>
  </zones>
</importdefinition>
)xml";

} // namespace salesbench
