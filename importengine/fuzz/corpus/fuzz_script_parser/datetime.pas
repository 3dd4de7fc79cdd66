var
  d, t: TDateTime;
  y, m, dd, h, mi, s, ms: Word;
begin
  d := EncodeDate(2023, 5, 3);
  log(FloatToStr(d));
  log(DateToStr(d));
  log(FormatDateTime('yyyy-mm-dd', d));
  log(FormatDateTime('dddd d mmmm yy', d));
  DecodeDate(d + 30, y, m, dd);
  log(IntToStr(y) + '/' + IntToStr(m) + '/' + IntToStr(dd));
  log(IntToStr(DayOfWeek(d)));
  if TryEncodeDate(2023, 2, 29, d) then log('bad') else log('no 29 February in 2023');
  log(DateToStr(d));
  if TryEncodeDate(2024, 2, 29, d) then log(DateToStr(d));
  t := EncodeTime(13, 45, 30, 250);
  DecodeTime(t, h, mi, s, ms);
  log(IntToStr(h) + ':' + IntToStr(mi) + ':' + IntToStr(s) + '.' + IntToStr(ms));
  log(FormatDateTime('hh:nn:ss.zzz', t) + ' ' + FormatDateTime('h:nn am/pm', t));
  log(FormatDateTime('dd/mm/yyyy hh:nn', d + t));
  log(IntToStr(DateTimeToUnix(EncodeDate(1970, 1, 2))));
  log(DateToStr(UnixToDateTime(86400 * 365)));
  log(DateToStr(StrToDate('3/5/2023')) + ' ' + DateToStr(StrToDate('31-12-99')));
  if TryEncodeTime(24, 0, 0, 0, t) then log('bad') else log('no hour 24');
  log(FormatDateTime('"day" d', d));
  d := EncodeDate(2023, 13, 1);
end.
