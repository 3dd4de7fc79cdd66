var
  i, n: Integer;
  s: String;
begin
  for i := 1 to 3 do
    if i = 2 then log('two') else log(IntToStr(i));
  s := '';
  for i := 5 downto 1 do
  begin
    if i = 4 then continue;
    if i = 2 then break;
    s := s + IntToStr(i);
  end;
  log(s);
  n := 0;
  while n < 100 do
    n := n + 30;
  log(IntToStr(n));
  n := 0;
  repeat
    n := n + 1;
    if n = 2 then continue;
  until n >= 3;
  log(IntToStr(n));
  for i := 3 to 1 do log('never');
  for i := 0 to 7 do
    case i of
      0: log('zero');
      1, 2: log('one or two');
      3..5: log('three to five');
    else
      log('other ' + IntToStr(i));
    end;
  s := 'b';
  case s of
    'a': log('is a');
    'b': begin log('is b'); log('still b') end;
  end;
  case True of
    False: log('false');
    True: log('true');
  end;
end.
