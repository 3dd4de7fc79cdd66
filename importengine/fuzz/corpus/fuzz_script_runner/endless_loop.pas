var s: String;
begin
  s := 'ab';
  while true do
    s := s + s;
end.
