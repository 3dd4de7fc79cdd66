var
  i: Integer;
  d: Double;
begin
  log(IntToStr(2 + 3 * 4));
  log(IntToStr((2 + 3) * 4));
  log(IntToStr(17 div 5) + ' ' + IntToStr(17 mod 5) + ' ' + IntToStr(-17 div 5) + ' ' + IntToStr(-17 mod 5));
  log(FloatToStr(7 / 2));
  log(FloatToStr(1 / 3));
  log(IntToStr(1 shl 4) + ' ' + IntToStr(256 shr 2));
  log(IntToStr(6 and 3) + ' ' + IntToStr(6 or 3) + ' ' + IntToStr(6 xor 3) + ' ' + IntToStr(not 0));
  i := -5;
  log(IntToStr(-i) + ' ' + IntToStr(+i));
  d := i;
  d := d * 1.5;
  log(FloatToStr(d));
  log(FloatToStr(1.5e3) + ' ' + IntToStr($FF));
  log(FloatToStr(0.1 + 0.2));
  i := 2147483647;
  i := i + 1;
  log(IntToStr(i));
end.
