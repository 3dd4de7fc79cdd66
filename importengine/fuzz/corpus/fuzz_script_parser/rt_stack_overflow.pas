function Deep(n: Integer): Integer;
begin
  Result := Deep(n + 1);
end;

begin
  log(IntToStr(Deep(0)));
end.
